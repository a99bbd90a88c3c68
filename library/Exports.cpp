// The library's C entry points, each a thin wrapper over the component layer's server, and the
// handles that carry its shared objects through "void**".
#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <new>

#include "library/Library.h"
#include "platform/com/ComAdapter.h"
#include "platform/com/Server.h"

namespace corvinel::com {
namespace {

// Counts references for a handle that crosses the C boundary as a bare pointer. The count starts
// at 1, so whoever receives a new handle already owns one reference and must not call AddRef for
// it: AddRef gives 2, the next Release 1, the last one 0, which deletes the handle.
template <class Interface>
class THandle : public Interface {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    // The result is kept in a local because refs_ is gone once the handle deletes itself.
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~THandle() override = default;

 private:
  std::atomic<std::uint32_t> refs_{1};
};

class TControlHandle final : public THandle<IControlHandle> {
 public:
  explicit TControlHandle(std::shared_ptr<TDispatchObject> object) : object_(std::move(object)) {}
  std::vector<TMemberInfo> Members() override {
    std::vector<TMemberInfo> members;
    // A method reports neither readable nor writable; a property with a getter but no setter
    // reports true, then false.
    for (const TDispMember& m : object_->MemberTable().Members())
      members.push_back({m.name, m.id, m.isMethod, !m.isMethod && static_cast<bool>(m.get),
                         !m.isMethod && static_cast<bool>(m.put)});
    return members;
  }
  // The returned pointer shares ownership, so the object can outlive this handle.
  std::shared_ptr<IDispatch> Dispatch() override { return object_; }
  HResult Advise(const InterfaceId& eventsIid, std::shared_ptr<IDispatch> sink,
                 std::uint32_t& cookie) override {
    TConnectionPoint* point = object_->FindConnectionPoint(eventsIid);
    return point ? point->Advise(std::move(sink), cookie) : CONNECT_E_NOCONNECTION;
  }
  // The cookie must go back with the same events id it was issued under, since that id selects the
  // connection point.
  HResult Unadvise(const InterfaceId& eventsIid, std::uint32_t cookie) override {
    TConnectionPoint* point = object_->FindConnectionPoint(eventsIid);
    return point ? point->Unadvise(cookie) : CONNECT_E_NOCONNECTION;
  }
  // Null when the object is neither a form control nor itself a widget.
  QWidget* Widget() override { return ControlWidget(object_.get()); }

 private:
  std::shared_ptr<TDispatchObject> object_;
};

class TFactoryHandle final : public THandle<IClassFactoryHandle> {
 public:
  explicit TFactoryHandle(std::shared_ptr<TClassFactory> factory) : factory_(std::move(factory)) {}
  HResult CreateInstance(const void* outer, const InterfaceId& iid, void** object,
                         ExcepInfo* excep) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::shared_ptr<TDispatchObject> made;
    const HResult hr = factory_->CreateInstance(outer, iid, made, excep);
    if (Failed(hr)) return hr;
    // Whatever iid was asked for, the caller gets an IControlHandle and must cast the void* back
    // to exactly that type. If the allocation fails, *object stays null and the new object's
    // reference is dropped with the local.
    try {
      *object = static_cast<IControlHandle*>(new TControlHandle(std::move(made)));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Passes on the factory's own success code instead of a plain S_OK.
    return hr;
  }
  HResult LockServer(bool lock) override { return TClassFactory::LockServer(lock); }

 private:
  std::shared_ptr<TClassFactory> factory_;
};

class THostServices final : public IHostServices {
 public:
  void SetUnattended(bool on) override { corvinel::SetUnattended(on); }
  std::vector<std::string> TakeMessages() override { return corvinel::TakeMessages(); }
  std::vector<std::string> LoadLog() override { return corvinel::LoadLog(); }
};

// The library file's own path, for the registry's server entries.
std::string LibraryPath() {
  // Looks up the module holding this very function, which gives the library's path and not the
  // host program's.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LibraryPath), &info) || !info.dli_fname) return {};
  std::error_code ec;
  const auto path = std::filesystem::absolute(info.dli_fname, ec);
  // A name that can't be made absolute is returned as the loader gave it.
  return ec ? std::string(info.dli_fname) : path.string();
}

}  // namespace
}  // namespace corvinel::com

using namespace corvinel::com;

extern "C" {

// Clears *object before the other checks, so later failures leave it null. Exceptions become
// result codes because they must not cross into a C caller.
__attribute__((visibility("default"))) HResult DllGetClassObject(const Guid* clsid, const Guid* iid,
                                                                 void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!clsid || !iid) return E_POINTER;
  if (!corvinel::Loaded()) return E_UNEXPECTED;
  try {
    corvinel::ArmUnload();
    std::shared_ptr<TClassFactory> factory;
    const HResult hr = GetClassObject(*clsid, *iid, factory);
    if (Failed(hr)) return hr;
    *object = static_cast<IClassFactoryHandle*>(new TFactoryHandle(std::move(factory)));
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Answers without testing Loaded(), unlike the class-object and registration entry points.
__attribute__((visibility("default"))) HResult DllCanUnloadNow() {
  corvinel::ArmUnload();
  return CanUnloadNow();
}

__attribute__((visibility("default"))) HResult DllRegisterServer() {
  if (!corvinel::Loaded()) return E_UNEXPECTED;
  corvinel::ArmUnload();
  return RegisterServer(LibraryPath());
}

__attribute__((visibility("default"))) HResult DllUnregisterServer() {
  if (!corvinel::Loaded()) return E_UNEXPECTED;
  corvinel::ArmUnload();
  return UnregisterServer();
}

// Also skips the Loaded() test, so a host can read LoadLog() while the entry points that need a
// loaded library return E_UNEXPECTED.
__attribute__((visibility("default"))) HResult CorvinelHostServices(void** object) {
  if (!object) return E_POINTER;
  corvinel::ArmUnload();
  // Built on the first call and shared by all later ones; the caller gets a borrowed pointer and
  // must not delete it.
  static THostServices services;
  *object = static_cast<IHostServices*>(&services);
  return S_OK;
}

}  // extern "C"
