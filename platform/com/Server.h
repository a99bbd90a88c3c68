#pragma once
// The in-process server: the type library's description, the class factories, the object and
// lock counts, registration in the file-backed registry, and the units' initialization and
// finalization when the library is loaded and unloaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/com/Status.h"

namespace corvinel::com {

class TDispatchObject;
struct ExcepInfo;

// A coclass that the type library declares; a class without a factory cannot be created.
struct TCoClassInfo {
  std::string name;  // "SearchManager"
  ClassId clsid;
  InterfaceId dispatchIid;
  std::string dispatchName;  // "ISearchManager"
  InterfaceId eventsIid;     // null when the class has no events
  std::string eventsName;    // "ISearchManagerEvents"
};

struct TTypeLibraryInfo {
  std::string name;  // "CorvinelLib"; also the first part of every ProgID
  Guid libid;
  int major = 1;
  int minor = 0;
  std::string helpString;
  std::vector<TCoClassInfo> coclasses;
};

enum class TThreadingModel { Single, Apartment, Both, Free };

// What registration writes for a creatable control.
struct TFactoryInfo {
  ClassId clsid;
  std::string className;                                // the coclass name, "SearchManager"
  std::string description;                              // the class key's default value
  int toolboxBitmap = 1;                                // resource number after the server path
  std::uint32_t miscStatus = 0x12000;                   // simple frame + acts like label
  TThreadingModel threading = TThreadingModel::Single;  // Single writes no TThreadingModel
};

class TClassFactory {
 public:
  using TCreator = std::function<std::shared_ptr<TDispatchObject>()>;
  TClassFactory(TFactoryInfo info, TCreator creator);
  const TFactoryInfo& Info() const { return info_; }

  // CLASS_E_NOAGGREGATION when an outer object is given; E_NOINTERFACE when the new object does
  // not support iid (the object is released). When the creator throws, the status of its
  // EOleError (E_UNEXPECTED for any other exception) is returned and excep, when given, gets
  // the status and the message.
  HResult CreateInstance(const void* outer, const InterfaceId& iid,
                         std::shared_ptr<TDispatchObject>& object,
                         ExcepInfo* excep = nullptr) const;
  // Keeps the library loaded while a host holds the lock. E_UNEXPECTED for an unlock
  // without a lock.
  static HResult LockServer(bool lock);
  static long Locks();

 private:
  TFactoryInfo info_;
  TCreator creator_;
};

class TComServer {
 public:
  void SetTypeLibrary(TTypeLibraryInfo info) { typeLib_ = std::move(info); }
  const TTypeLibraryInfo& TypeLibrary() const { return typeLib_; }

  // Exception for a second factory of one class id.
  void AddFactory(std::shared_ptr<TClassFactory> factory);
  void RemoveFactory(const ClassId& clsid);
  void Clear();  // no factories, no type library
  const std::vector<std::shared_ptr<TClassFactory>>& Factories() const { return factories_; }

  // CLASS_E_CLASSNOTAVAILABLE for a class without a factory (the type library's other
  // controls included); E_NOINTERFACE unless iid is IClassFactory or IUnknown.
  HResult GetClassObject(const ClassId& clsid, const InterfaceId& iid,
                         std::shared_ptr<TClassFactory>& factory) const;
  // S_OK when no object is alive and no lock is held, else S_FALSE.
  HResult CanUnloadNow() const;
  // Writes the classes of the factories and the type library under HKEY_CLASSES_ROOT
  // ("Software\Classes" of the machine store). serverPath is the library file.
  // SELFREG_E_CLASS when the registry cannot be written.
  HResult RegisterServer(std::string_view serverPath) const;
  // Removes exactly what RegisterServer writes.
  HResult UnregisterServer() const;

 private:
  TTypeLibraryInfo typeLib_;
  std::vector<std::shared_ptr<TClassFactory>> factories_;
};

// Where HKEY_CLASSES_ROOT lives in the machine store.
constexpr std::string_view kClassesRoot = "\\Software\\Classes";

// The library's one server and the functions the exported entry points call.
TComServer& Server();
HResult GetClassObject(const ClassId& clsid, const InterfaceId& iid,
                       std::shared_ptr<TClassFactory>& factory);
HResult CanUnloadNow();
HResult RegisterServer(std::string_view serverPath);
HResult UnregisterServer();

// The stages of loading, in the order the units initialize.
enum class TUnitStage : int {
  CoreRecords = 100,      // temporary path, nickname table, pick-list cache sweep
  Ocr = 200,              // OCR settings and form list
  MailService = 300,      // mail-service interface
  LegalParser = 400,      // number-word table
  OutsideServices = 500,  // sanctions-list and data-collector interfaces
  Controls = 600,         // the controls' class factories, the viewer's persisted values
  LookupService = 700,    // title-plant lookup service and its data-service client
};

// Units' initialization and finalization: Initialize runs every unit's init once, by stage and
// then in the order added; Finalize runs the finalizations of the initialized units in reverse.
// When an init throws, the units already initialized are finalized and the exception goes on.
// A throwing finalization does not stop the others; the first exception is rethrown at the end.
class TUnitList {
 public:
  void Add(std::string name, TUnitStage stage, std::function<void()> init,
           std::function<void()> fini);
  void Initialize();
  void Finalize();
  bool Initialized() const { return initialized_; }
  void Clear();  // forgets the units (tests)

 private:
  struct TUnit {
    std::string name;
    TUnitStage stage;
    std::function<void()> init;
    std::function<void()> fini;
  };
  std::vector<TUnit> units_;
  std::vector<std::size_t> done_;  // indexes of initialized units, in order
  bool initialized_ = false;
};

TUnitList& Units();

}  // namespace corvinel::com
