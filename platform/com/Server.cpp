/*
 * Runs the in-process server: it hands out class factories, creates objects through them, writes
 * and deletes their registry keys, and runs unit setup and teardown. A host asks for a class
 * object by id and then has that factory create the object. Whether the library may unload depends
 * on the live-object count and one lock count shared by all factories. Registration and
 * unregistration both derive their key names from the current factories and type library, so these
 * must be set up first and be the same for both.
 */
#include "platform/com/Server.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

#include "platform/com/Dispatch.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"

namespace corvinel::com {

namespace {

// Shared by all factories and atomic, because LockServer changes it without a mutex.
std::atomic<long> g_locks{0};

std::string ClassKey(const ClassId& clsid) { return "CLSID\\" + clsid.ToString(); }

// Library "CorvinelLib" and class "SearchManager" give "CorvinelLib.SearchManager"; without a
// library name the class name stands alone.
std::string ProgId(const TTypeLibraryInfo& lib, const TFactoryInfo& info) {
  return lib.name.empty() ? info.className : lib.name + "." + info.className;
}

std::string Version(const TTypeLibraryInfo& lib) {
  return std::to_string(lib.major) + "." + std::to_string(lib.minor);
}

const char* ThreadingName(TThreadingModel m) {
  switch (m) {
    case TThreadingModel::Apartment: return "Apartment";
    case TThreadingModel::Both: return "Both";
    case TThreadingModel::Free: return "Free";
    case TThreadingModel::Single: break;
  }
  // Null tells RegisterServer to leave the ThreadingModel value out.
  return nullptr;
}

// HKEY_CLASSES_ROOT in the machine store of the file-backed registry.
class TClassesRoot {
 public:
  TClassesRoot() : reg_(sys::TRootKey::LocalMachine) {}
  // Creates the key and sets its default value and any named ones.
  void Write(const std::string& key, std::string_view defaultValue,
             std::initializer_list<std::pair<const char*, std::string>> values = {}) {
    if (!reg_.OpenKey(Path(key), true)) throw Exception("Cannot create key " + key);
    reg_.WriteString("", defaultValue);
    for (const auto& [name, value] : values) reg_.WriteString(name, value);
    reg_.CloseKey();
  }
  void Delete(const std::string& key) { reg_.DeleteKey(Path(key)); }

 private:
  static std::string Path(const std::string& key) { return std::string(kClassesRoot) + "\\" + key; }
  sys::TRegistry reg_;
};

// The folder part of a Windows or POSIX path.
std::string Folder(std::string_view path) {
  // Either separator counts, whichever comes last: "C:\Apps\server.dll" gives "C:\Apps", and a
  // bare file name gives an empty folder.
  const auto cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

}  // namespace

TClassFactory::TClassFactory(TFactoryInfo info, TCreator creator)
    : info_(std::move(info)), creator_(std::move(creator)) {}

HResult TClassFactory::CreateInstance(const void* outer, const InterfaceId& iid,
                                      std::shared_ptr<TDispatchObject>& object,
                                      ExcepInfo* excep) const {
  // Cleared before any check, so every failing return leaves the caller with a null object.
  object.reset();
  if (outer) return CLASS_E_NOAGGREGATION;
  std::shared_ptr<TDispatchObject> made;
  // Fills excep for a creator that fails or yields nothing. The aggregation and interface refusals
  // return their status directly and leave excep untouched.
  auto fail = [&](HResult code, std::string_view message) {
    if (excep) {
      excep->code = code;
      excep->source = text::AnsiToWide(info_.className);
      excep->description = text::AnsiToWide(message);
    }
    return code;
  };
  // No exception from the creator may reach the host, so each becomes a status. The order of the
  // handlers matters: std::bad_alloc is itself a std::exception and would end up as E_UNEXPECTED
  // if the general handler came first.
  try {
    made = creator_ ? creator_() : nullptr;
  } catch (const EOleError& e) {
    return fail(e.Code(), e.what());
  } catch (const std::bad_alloc&) {
    return fail(E_OUTOFMEMORY, StatusText(E_OUTOFMEMORY));
  } catch (const std::exception& e) {
    return fail(E_UNEXPECTED, e.what());
  } catch (...) {
    return fail(E_UNEXPECTED, StatusText(E_UNEXPECTED));
  }
  if (!made) return fail(E_UNEXPECTED, StatusText(E_UNEXPECTED));
  // On a refusal the local pointer gives up its reference on return; object is assigned only after
  // this check.
  if (!made->Supports(iid)) return E_NOINTERFACE;
  object = std::move(made);
  return S_OK;
}

HResult TClassFactory::LockServer(bool lock) {
  if (lock) {
    ++g_locks;
    return S_OK;
  }
  // The test and the decrement must act as one step. If two threads unlock a count of 1, one
  // stores 0; the other's exchange fails, reloads current as 0 and returns E_UNEXPECTED. A plain
  // decrement would leave -1.
  long current = g_locks.load();
  do {
    if (current <= 0) return E_UNEXPECTED;  // an unlock without a lock would hide a real one
  } while (!g_locks.compare_exchange_weak(current, current - 1));
  return S_OK;
}

long TClassFactory::Locks() { return g_locks.load(); }

void TComServer::AddFactory(std::shared_ptr<TClassFactory> factory) {
  if (!factory) throw Exception("No class factory given");
  // Ids must stay unique because GetClassObject takes the first match. A duplicate throws before
  // the list is changed.
  for (const auto& f : factories_) {
    if (f->Info().clsid == factory->Info().clsid) {
      throw Exception("A class factory for " + factory->Info().clsid.ToString() +
                      " is already registered");
    }
  }
  factories_.push_back(std::move(factory));
}

// An unknown id changes nothing. A caller that still holds the factory from GetClassObject keeps
// it alive after removal.
void TComServer::RemoveFactory(const ClassId& clsid) {
  std::erase_if(factories_, [&](const auto& f) { return f->Info().clsid == clsid; });
}

// The lock count is not reset here, since it belongs to the hosts that hold the locks.
void TComServer::Clear() {
  factories_.clear();
  typeLib_ = {};
}

HResult TComServer::GetClassObject(const ClassId& clsid, const InterfaceId& iid,
                                   std::shared_ptr<TClassFactory>& factory) const {
  factory.reset();
  for (const auto& f : factories_) {
    // The class is matched before the interface, so E_NOINTERFACE means that the class exists but
    // was asked for something other than its factory.
    if (f->Info().clsid != clsid) continue;
    if (iid != IID_IClassFactory && iid != IID_IUnknown) return E_NOINTERFACE;
    factory = f;
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HResult TComServer::CanUnloadNow() const {
  return TDispatchObject::LiveObjects() == 0 && TClassFactory::Locks() == 0 ? S_OK : S_FALSE;
}

// Writes the keys of each factory first, then those of the type library and its interfaces. A
// failure stops at that key and returns SELFREG_E_CLASS; keys already written are not rolled back.
HResult TComServer::RegisterServer(std::string_view serverPath) const {
  if (serverPath.empty()) return E_INVALIDARG;
  const std::string path(serverPath);
  try {
    TClassesRoot root;
    // A null libid means that no type library is set, and the TypeLib and Interface keys are then
    // skipped.
    const bool hasLib = !typeLib_.libid.IsNull();
    const std::string libid = typeLib_.libid.ToString();
    for (const auto& f : factories_) {
      const TFactoryInfo& info = f->Info();
      const std::string key = ClassKey(info.clsid);
      const std::string progId = ProgId(typeLib_, info);
      root.Write(key, info.description);
      if (const char* model = ThreadingName(info.threading)) {
        root.Write(key + "\\InprocServer32", path, {{"ThreadingModel", model}});
      } else {
        root.Write(key + "\\InprocServer32", path);
      }
      root.Write(key + "\\ProgID", progId);
      if (hasLib) root.Write(key + "\\TypeLib", libid);
      root.Write(key + "\\Version", Version(typeLib_));
      root.Write(key + "\\Control", "");
      root.Write(key + "\\MiscStatus", "0");
      // Written in decimal: the default 0x12000 becomes "73728".
      root.Write(key + "\\MiscStatus\\1", std::to_string(info.miscStatus));
      root.Write(key + "\\ToolboxBitmap32", path + ", " + std::to_string(info.toolboxBitmap));
      root.Write(progId, info.description);
      root.Write(progId + "\\CLSID", info.clsid.ToString());
    }
    if (hasLib) {
      // The version is part of the path, as in "TypeLib\{...}\1.0" for the default major and
      // minor.
      const std::string libKey = "TypeLib\\" + libid + "\\" + Version(typeLib_);
      root.Write(libKey,
                 typeLib_.helpString.empty() ? typeLib_.name + " Library" : typeLib_.helpString);
      root.Write(libKey + "\\0\\win32", path);
      root.Write(libKey + "\\FLAGS", "0");
      root.Write(libKey + "\\HELPDIR", Folder(path));
      // This covers the declared coclasses, including those without a factory, so their interfaces
      // are registered even though the classes cannot be created.
      for (const TCoClassInfo& c : typeLib_.coclasses) {
        for (const auto& [iid, name] :
             {std::pair{c.dispatchIid, c.dispatchName}, std::pair{c.eventsIid, c.eventsName}}) {
          // A class without events has a null eventsIid, which must not produce an Interface key.
          if (iid.IsNull()) continue;
          const std::string key = "Interface\\" + iid.ToString();
          root.Write(key, name);
          root.Write(key + "\\ProxyStubClsid32", CLSID_PSDispatch.ToString());
          root.Write(key + "\\TypeLib", libid, {{"Version", Version(typeLib_)}});
        }
      }
    }
  } catch (const std::exception&) {
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

// Rebuilds the key names from the present state instead of remembering what was written. A factory
// removed or a library renamed since registration would leave its old keys behind.
HResult TComServer::UnregisterServer() const {
  try {
    TClassesRoot root;
    for (const auto& f : factories_) {
      root.Delete(ClassKey(f->Info().clsid));
      root.Delete(ProgId(typeLib_, f->Info()));
    }
    if (!typeLib_.libid.IsNull()) {
      root.Delete("TypeLib\\" + typeLib_.libid.ToString());
      for (const TCoClassInfo& c : typeLib_.coclasses) {
        for (const InterfaceId& iid : {c.dispatchIid, c.eventsIid}) {
          if (!iid.IsNull()) root.Delete("Interface\\" + iid.ToString());
        }
      }
    }
  } catch (const std::exception&) {
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

TComServer& Server() {
  // Built on the first call, so code that runs during static initialization can already use it.
  static TComServer server;
  return server;
}

HResult GetClassObject(const ClassId& clsid, const InterfaceId& iid,
                       std::shared_ptr<TClassFactory>& factory) {
  return Server().GetClassObject(clsid, iid, factory);
}
HResult CanUnloadNow() { return Server().CanUnloadNow(); }
HResult RegisterServer(std::string_view serverPath) { return Server().RegisterServer(serverPath); }
HResult UnregisterServer() { return Server().UnregisterServer(); }

void TUnitList::Add(std::string name, TUnitStage stage, std::function<void()> init,
                    std::function<void()> fini) {
  // Initialize fixes its order once, so a unit added later would never have its init run.
  if (initialized_) throw Exception("Unit " + name + " added after the library was loaded");
  units_.push_back({std::move(name), stage, std::move(init), std::move(fini)});
}

void TUnitList::Initialize() {
  if (initialized_) return;
  // Indexes are sorted, not the units, so that units_ keeps its order and the entries in done_
  // stay valid. Stages 600, 100, 600 give the order 1, 0, 2; the stable sort keeps equal stages as
  // added.
  std::vector<std::size_t> order(units_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return units_[a].stage < units_[b].stage; });
  // Set before the loop because Finalize returns at once while this is false, and a failed init
  // relies on it for cleanup.
  initialized_ = true;
  for (std::size_t i : order) {
    try {
      if (units_[i].init) units_[i].init();
    } catch (...) {
      // Undo what was set up; the load fails with the init's exception.
      try {
        Finalize();
      } catch (...) {
      }
      // The inner handler has ended by now, so this rethrows the init's exception and not one from
      // Finalize.
      throw;
    }
    // Recorded only once init has returned, so the unit whose init threw does not get its fini
    // run.
    done_.push_back(i);
  }
}

void TUnitList::Finalize() {
  if (!initialized_) return;
  std::exception_ptr first;
  for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
    try {
      if (units_[*it].fini) units_[*it].fini();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  // The state is reset before the rethrow, so a second Finalize does nothing and Initialize can
  // run again.
  done_.clear();
  initialized_ = false;
  if (first) std::rethrow_exception(first);
}

// Runs no finalizations; call Finalize first if units are still initialized.
void TUnitList::Clear() {
  units_.clear();
  done_.clear();
  initialized_ = false;
}

TUnitList& Units() {
  static TUnitList units;
  return units;
}

}  // namespace corvinel::com
