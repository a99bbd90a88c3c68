#pragma once
// What passes between the library and its host through the C entry points. The library's objects
// live in std::shared_ptr; a C "void**" cannot carry one, so each object handed out is boxed in a
// small reference-counted handle (AddRef/Release, one reference for the receiver). The handles are
// abstract classes: the host calls into the library only through their virtual functions, so the
// library's own copies of the layers stay private to it. Header only, shared by both sides.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"

class QWidget;

namespace corvinel::com {

class IUnknownHandle {
 public:
  virtual std::uint32_t AddRef() = 0;
  // Frees the handle (and drops its hold on the object) when the count reaches 0.
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~IUnknownHandle() = default;
};

// What DllGetClassObject hands out for IID_IClassFactory or IID_IUnknown.
class IClassFactoryHandle : public IUnknownHandle {
 public:
  // object receives an IControlHandle. Statuses as TClassFactory::CreateInstance; E_POINTER for
  // a null object pointer.
  virtual HResult CreateInstance(const void* outer, const InterfaceId& iid, void** object,
                                 ExcepInfo* excep) = 0;
  virtual HResult LockServer(bool lock) = 0;
};

// A member of a control's dispatch interface as a host's property sheet lists it.
struct TMemberInfo {
  std::string name;
  DispId id = 0;
  bool isMethod = false;
  bool readable = false;  // a property with a get
  bool writable = false;  // a property with a put
};

// One control made by a factory.
class IControlHandle : public IUnknownHandle {
 public:
  // The members of the control's dispatch interface, in declaration order.
  virtual std::vector<TMemberInfo> Members() = 0;
  // The control's dispatch interface; keeps the control alive while the host holds it.
  virtual std::shared_ptr<IDispatch> Dispatch() = 0;
  // Connects a sink to the control's outgoing interface eventsIid (CONNECT_E_NOCONNECTION when
  // the control has no such interface).
  virtual HResult Advise(const InterfaceId& eventsIid, std::shared_ptr<IDispatch> sink,
                         std::uint32_t& cookie) = 0;
  virtual HResult Unadvise(const InterfaceId& eventsIid, std::uint32_t cookie) = 0;
  // The control's window for the host to place; null when it has none.
  virtual QWidget* Widget() = 0;
};

// What a host without a user at the screen needs of the library (CorvinelHostServices).
class IHostServices {
 public:
  // Unattended: every message box and prompt of the controls is answered at once (OK, or Cancel,
  // or No; prompts are cancelled) and recorded instead of waiting for a user.
  virtual void SetUnattended(bool on) = 0;
  // The messages recorded since the last call, as "Caption: Text" lines.
  virtual std::vector<std::string> TakeMessages() = 0;
  // What the library did at load ("init CoreRecords ...", one line per unit stage).
  virtual std::vector<std::string> LoadLog() = 0;

 protected:
  virtual ~IHostServices() = default;
};

// Releases a handle when the shared_ptr lets go of it.
template <class T>
std::shared_ptr<T> AdoptHandle(void* raw) {
  return std::shared_ptr<T>(static_cast<T*>(raw), [](T* h) {
    if (h) h->Release();
  });
}

}  // namespace corvinel::com

// The entry points (C linkage, the only symbols libcorvinel.so exports).
extern "C" {
using TDllGetClassObjectProc = corvinel::com::HResult (*)(const corvinel::com::Guid* clsid,
                                                          const corvinel::com::Guid* iid,
                                                          void** object);
using TDllCanUnloadNowProc = corvinel::com::HResult (*)();
using TDllRegisterServerProc = corvinel::com::HResult (*)();
using TDllUnregisterServerProc = corvinel::com::HResult (*)();
// object receives the library's IHostServices (not reference-counted; valid until unload).
using TCorvinelHostServicesProc = corvinel::com::HResult (*)(void** object);
}
