/*
 * Loads the controls' shared library at run time and creates controls from it through its class
 * factories. Open looks up the three entry points by name and keeps the results; Create calls
 * through them, so it needs an Open that returned true. Close lets the library itself decide
 * whether it can go, so controls still held at that point keep it loaded.
 */
#include "tools/host/ControlLibrary.h"

#include <dlfcn.h>

#include <cstdio>

#include "tools/host/Say.h"

namespace corvinel::tools {

using namespace corvinel::com;

bool TControlLibrary::Open(const std::string& file) {
  // Calls are bound when first made: the library links with no undefined symbol, and binding
  // every call of it and its libraries up front was a good part of the host's start.
  handle_ = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle_) {
    std::fprintf(stderr, "corvinel-host: cannot load %s: %s\n", file.c_str(), dlerror());
    return false;
  }
  getClassObject_ = reinterpret_cast<TDllGetClassObjectProc>(dlsym(handle_, "DllGetClassObject"));
  canUnloadNow_ = reinterpret_cast<TDllCanUnloadNowProc>(dlsym(handle_, "DllCanUnloadNow"));
  auto services =
      reinterpret_cast<TCorvinelHostServicesProc>(dlsym(handle_, "CorvinelHostServices"));
  void* raw = nullptr;
  if (services && Succeeded(services(&raw))) host_ = static_cast<IHostServices*>(raw);
  if (!getClassObject_ || !canUnloadNow_ || !host_) {
    std::fprintf(stderr, "corvinel-host: %s lacks the library's entry points\n", file.c_str());
    return false;
  }
  return true;
}

void TControlLibrary::Close() {
  if (!handle_) return;
  // Asked before dlclose, since the answer comes from code inside the library. Any answer but S_OK
  // leaves it loaded: objects still held would otherwise point into unmapped code.
  if (canUnloadNow_() == S_OK) {
    dlclose(handle_);
    Say("library unloaded");
  } else {
    Say("library still in use; left loaded");
  }
  // Cleared in both cases, so a second Close returns at once.
  handle_ = nullptr;
}

std::shared_ptr<IControlHandle> TControlLibrary::Create(const ClassId& clsid, const char* name) {
  void* raw = nullptr;
  HResult hr = getClassObject_(&clsid, &IID_IClassFactory, &raw);
  if (Failed(hr)) {
    Say(std::string("no ") + name + " in the library: " + StatusText(hr));
    return nullptr;
  }
  auto factory = AdoptHandle<IClassFactoryHandle>(raw);
  ExcepInfo excep;
  // The factory's pointer now belongs to its handle; the same variable next receives the control.
  raw = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IDispatch, &raw, &excep);
  if (Failed(hr)) {
    Say(std::string("creating ") + name + " failed: " + StatusText(hr));
    return nullptr;
  }
  Say(std::string("created ") + name + " " + clsid.ToString());
  return AdoptHandle<IControlHandle>(raw);
}

}  // namespace corvinel::tools
