#pragma once
// A control as a host gets one: made through a class factory, with an event sink advised to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/com/Dispatch.h"
#include "platform/com/Server.h"

namespace corvinel::testing {

// The control a factory makes for iid, as T; null, with a failure recorded, when it fails.
template <class T>
std::shared_ptr<T> CreateControl(com::TClassFactory& factory, const com::InterfaceId& iid) {
  std::shared_ptr<com::TDispatchObject> object;
  EXPECT_EQ(factory.CreateInstance(nullptr, iid, object), com::S_OK);
  auto control = std::dynamic_pointer_cast<T>(object);
  EXPECT_TRUE(control);
  return control;
}

// The same through the class factory registered for clsid.
template <class T>
std::shared_ptr<T> CreateControl(const com::ClassId& clsid, const com::InterfaceId& iid) {
  std::shared_ptr<com::TClassFactory> factory;
  EXPECT_EQ(com::GetClassObject(clsid, com::IID_IClassFactory, factory), com::S_OK);
  return factory ? CreateControl<T>(*factory, iid) : nullptr;
}

// Advises a sink that hands every event to handler; the sink stays alive with the result.
inline std::shared_ptr<com::TFunctionSink> AdviseSink(com::TDispatchObject& control,
                                                      const com::InterfaceId& eventsIid,
                                                      com::TFunctionSink::THandler handler,
                                                      std::uint32_t& cookie) {
  auto sink = std::make_shared<com::TFunctionSink>(std::move(handler));
  com::TConnectionPoint* point = control.FindConnectionPoint(eventsIid);
  EXPECT_TRUE(point);
  if (point) {
    EXPECT_EQ(point->Advise(sink, cookie), com::S_OK);
  }
  return sink;
}

}  // namespace corvinel::testing
