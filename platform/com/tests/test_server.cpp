/*
 * Tests the in-process server from both ends: handing out class factories and objects by class id,
 * and writing or removing the registry entries that let a host find them. A made-up type library
 * declares eight controls, of which the fixture gives only the first three a factory; the rest
 * must be refused and stay out of the class entries. Unloading depends on counts of live objects
 * and server locks that are shared by the whole process, so a test has to release what it takes.
 * The last tests cover TUnitList, which starts units by stage and shuts them down in reverse.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Server.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel::com {
namespace {

const Guid kLibId = Guid::Parse("{A0C1E2F3-0000-4000-8000-00000000CAFE}");

// Makes a readable family of ids that differ only in the last byte. Only the low 8 bits of n
// count, and 254 (hex FE) would give the library's own id again.
Guid Id(int n) {
  Guid g = kLibId;
  g.Data4[7] = static_cast<std::uint8_t>(n);
  return g;
}

class TControl : public TDispatchObject {
 public:
  std::string Caption;

 protected:
  const TDispatchTable& Table() const override {
    static const TDispatchTable table = [] {
      TDispatchTable t("IControl");
      TDispatchBuilder<TControl>(t).Text("Caption", -518, &TControl::Caption);
      return t;
    }();
    return table;
  }
  // Every control here reports Id(1), whatever coclass its factory stands for, so CreateInstance
  // can be asked for Id(1) from any of the factories.
  InterfaceId DispatchInterface() const override { return Id(1); }
};

// The type library of the library: three controls with factories, five without.
TTypeLibraryInfo Library() {
  TTypeLibraryInfo lib;
  lib.name = "CorvinelLib";
  lib.libid = kLibId;
  const char* names[] = {"SearchManager",   "VelmorTiffViewer", "OrderForm",       "VelmorGrid",
                         "PhoneBookSelect", "OrderStatus",      "AssesorDataForm", "OrderLauncher"};
  int n = 10;
  for (const char* name : names) {
    // Each control uses three ids in a row: class, dispatch interface, event interface. The first
    // gets 10, 11 and 12 and the last 31, 32 and 33, which leaves 1 and the numbers from 200 up
    // free for other uses in the tests.
    lib.coclasses.push_back({name, Id(n), Id(n + 1), std::string("I") + name, Id(n + 2),
                             std::string("I") + name + "Events"});
    n += 3;
  }
  return lib;
}

std::shared_ptr<TClassFactory> Factory(const TCoClassInfo& c, int bitmap,
                                       TThreadingModel model = TThreadingModel::Single) {
  // The hex value 0x12000 is 73728 in decimal, the form in which the registration test finds it
  // under MiscStatus.
  return std::make_shared<TClassFactory>(
      TFactoryInfo{c.clsid, c.name, c.name + " Control", bitmap, 0x12000, model},
      [] { return std::make_shared<TControl>(); });
}

class ComServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = Library();
    server_.SetTypeLibrary(lib_);
    // Coclasses 0 to 2 get factories and 3 to 7 do not; the tests rely on these positions. Only
    // number 2 is apartment-threaded, the others keep the single-threaded default.
    server_.AddFactory(Factory(lib_.coclasses[0], 6));
    server_.AddFactory(Factory(lib_.coclasses[1], 1));
    server_.AddFactory(Factory(lib_.coclasses[2], 1, TThreadingModel::Apartment));
  }

  // The default value of a key under HKEY_CLASSES_ROOT, or "<missing>".
  static std::string Value(const std::string& key, const std::string& name = "") {
    sys::TRegistry reg(sys::TRootKey::LocalMachine);
    // The two marker texts keep a key that does not exist apart from one that exists without the
    // value asked for.
    if (!reg.OpenKeyReadOnly(std::string(kClassesRoot) + "\\" + key)) return "<missing>";
    return reg.ValueExists(name) ? reg.ReadString(name) : "<no value>";
  }
  static bool KeyExists(const std::string& key) {
    return sys::TRegistry(sys::TRootKey::LocalMachine)
        .KeyExists(std::string(kClassesRoot) + "\\" + key);
  }

  // Declared first, so it is set up before the server and torn down after it. The registry used by
  // these tests is kept in a folder beneath it.
  testing::TTempRoot dir_{"corvinel-com"};
  TTypeLibraryInfo lib_;
  TComServer server_;
};

TEST_F(ComServerTest, FactoriesCreateTheirControlsByClassId) {
  std::shared_ptr<TClassFactory> factory;
  // A factory can be requested as IClassFactory or IUnknown, but not as IDispatch, which belongs
  // to the objects it makes.
  ASSERT_EQ(server_.GetClassObject(lib_.coclasses[1].clsid, IID_IClassFactory, factory), S_OK);
  EXPECT_EQ(factory->Info().className, "VelmorTiffViewer");
  ASSERT_EQ(server_.GetClassObject(lib_.coclasses[0].clsid, IID_IUnknown, factory), S_OK);
  EXPECT_EQ(factory->Info().className, "SearchManager");

  std::shared_ptr<TDispatchObject> obj;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, obj), S_OK);
  SetProperty(*obj, "caption", Variant(u"SearchManager"));
  EXPECT_EQ(GetProperty(*obj, "Caption").ToAnsi(), "SearchManager");
  EXPECT_EQ(factory->CreateInstance(nullptr, Id(1), obj), S_OK);
  EXPECT_NE(obj, nullptr);

  // The object from the call before is still held here, so the null check proves that a failed
  // call clears the output instead of leaving the old object in it.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  // Any non-null outer object asks for aggregation, which the factory refuses; the address of a
  // plain int is enough for that.
  int outer = 0;
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, obj), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(server_.GetClassObject(lib_.coclasses[0].clsid, IID_IDispatch, factory), E_NOINTERFACE);
  EXPECT_EQ(factory, nullptr);
  // A class id can have only one factory, so a second registration throws and does not replace the
  // first.
  EXPECT_THROW(server_.AddFactory(Factory(lib_.coclasses[0], 6)), Exception);
}

TEST_F(ComServerTest, TheTypeLibrarysControlsWithoutAFactoryAreRefused) {
  for (std::size_t i = 3; i < lib_.coclasses.size(); ++i) {
    std::shared_ptr<TClassFactory> factory;
    EXPECT_EQ(server_.GetClassObject(lib_.coclasses[i].clsid, IID_IClassFactory, factory),
              CLASS_E_CLASSNOTAVAILABLE)
        << lib_.coclasses[i].name;
    EXPECT_EQ(factory, nullptr);
  }
  std::shared_ptr<TClassFactory> factory;
  // An id unknown to the type library gets the same status as a declared control without a
  // factory, and so does one whose factory has been removed.
  EXPECT_EQ(server_.GetClassObject(Id(200), IID_IClassFactory, factory), CLASS_E_CLASSNOTAVAILABLE);
  server_.RemoveFactory(lib_.coclasses[0].clsid);
  EXPECT_EQ(server_.GetClassObject(lib_.coclasses[0].clsid, IID_IClassFactory, factory),
            CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(ComServerTest, AFailingConstructionReturnsItsStatusAndText) {
  // The creator's exception must not leave CreateInstance: it becomes a status, with its message
  // in the error information.
  TClassFactory broken(
      TFactoryInfo{Id(201), "Broken", "Broken Control"},
      []() -> std::shared_ptr<TDispatchObject> { throw Exception("Cannot create the form"); });
  std::shared_ptr<TDispatchObject> obj;
  ExcepInfo excep;
  EXPECT_EQ(broken.CreateInstance(nullptr, IID_IDispatch, obj, &excep), E_UNEXPECTED);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(excep.code, E_UNEXPECTED);
  EXPECT_EQ(excep.description, u"Cannot create the form");
  // A factory without a creator function also fails with E_UNEXPECTED. No place for error text is
  // passed this time, which is allowed.
  TClassFactory empty(TFactoryInfo{Id(202), "Empty", ""}, nullptr);
  EXPECT_EQ(empty.CreateInstance(nullptr, IID_IDispatch, obj), E_UNEXPECTED);
}

TEST_F(ComServerTest, TheLibraryMayUnloadOnlyWithoutObjectsAndLocks) {
  ASSERT_EQ(server_.CanUnloadNow(), S_OK);
  std::shared_ptr<TClassFactory> factory;
  ASSERT_EQ(server_.GetClassObject(lib_.coclasses[2].clsid, IID_IClassFactory, factory), S_OK);
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);  // a factory alone holds nothing
  std::shared_ptr<TDispatchObject> a, b;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, a), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, b), S_OK);
  // The count is static and covers the whole process, so exactly 2 also means that no object from
  // elsewhere is still alive.
  EXPECT_EQ(TDispatchObject::LiveObjects(), 2);
  EXPECT_EQ(server_.CanUnloadNow(), S_FALSE);
  a.reset();
  EXPECT_EQ(server_.CanUnloadNow(), S_FALSE);
  b.reset();
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);

  // Locks are counted, so two locks need two releases before the library may unload. A release too
  // many is refused and leaves the count at 0, not at -1; otherwise the next lock would have no
  // effect.
  EXPECT_EQ(TClassFactory::LockServer(true), S_OK);
  EXPECT_EQ(TClassFactory::LockServer(true), S_OK);
  EXPECT_EQ(server_.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(TClassFactory::LockServer(false), S_OK);
  EXPECT_EQ(server_.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(TClassFactory::LockServer(false), S_OK);
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);
  EXPECT_EQ(TClassFactory::LockServer(false), E_UNEXPECTED);  // no lock to release
  EXPECT_EQ(TClassFactory::Locks(), 0);
}

TEST_F(ComServerTest, RegistrationWritesTheClassesAndTheTypeLibrary) {
  const std::string path = "C:\\Program Files\\Velmor\\Corvinel.ocx";
  ASSERT_EQ(server_.RegisterServer(path), S_OK);
  const std::string sm = "CLSID\\" + lib_.coclasses[0].clsid.ToString();
  const std::string libid = kLibId.ToString();
  EXPECT_EQ(Value(sm), "SearchManager Control");
  EXPECT_EQ(Value(sm + "\\InprocServer32"), path);
  EXPECT_EQ(Value(sm + "\\InprocServer32", "ThreadingModel"), "<no value>");  // single-threaded
  EXPECT_EQ(Value(sm + "\\ProgID"), "CorvinelLib.SearchManager");
  EXPECT_EQ(Value(sm + "\\TypeLib"), libid);
  EXPECT_EQ(Value(sm + "\\Version"), "1.0");
  EXPECT_TRUE(KeyExists(sm + "\\Control"));
  // The decimal text of the 0x12000 given to the factory.
  EXPECT_EQ(Value(sm + "\\MiscStatus\\1"), "73728");
  // The number after the comma is the bitmap number passed to Factory, 6 for this control.
  EXPECT_EQ(Value(sm + "\\ToolboxBitmap32"), path + ", 6");
  EXPECT_EQ(Value("CorvinelLib.SearchManager"), "SearchManager Control");
  EXPECT_EQ(Value("CorvinelLib.SearchManager\\CLSID"), lib_.coclasses[0].clsid.ToString());
  const std::string of = "CLSID\\" + lib_.coclasses[2].clsid.ToString();
  EXPECT_EQ(Value(of + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(Value(of + "\\ProgID"), "CorvinelLib.OrderForm");

  EXPECT_EQ(Value("TypeLib\\" + libid + "\\1.0"), "CorvinelLib Library");
  EXPECT_EQ(Value("TypeLib\\" + libid + "\\1.0\\0\\win32"), path);
  // The help folder is the library's path without its file name.
  EXPECT_EQ(Value("TypeLib\\" + libid + "\\1.0\\HELPDIR"), "C:\\Program Files\\Velmor");
  const std::string events = "Interface\\" + lib_.coclasses[0].eventsIid.ToString();
  EXPECT_EQ(Value(events), "ISearchManagerEvents");
  EXPECT_EQ(Value(events + "\\ProxyStubClsid32"), CLSID_PSDispatch.ToString());
  EXPECT_EQ(Value(events + "\\TypeLib"), libid);
  EXPECT_EQ(Value(events + "\\TypeLib", "Version"), "1.0");

  // A control without a factory is declared in the type library but not creatable.
  EXPECT_FALSE(KeyExists("CLSID\\" + lib_.coclasses[3].clsid.ToString()));
  EXPECT_FALSE(KeyExists("CorvinelLib.VelmorGrid"));
  // Interfaces are registered for every coclass in the type library, with or without a factory, so
  // this key exists although the class keys do not.
  EXPECT_EQ(Value("Interface\\" + lib_.coclasses[3].dispatchIid.ToString()), "IVelmorGrid");
}

TEST_F(ComServerTest, UnregistrationRemovesExactlyWhatRegistrationWrote) {
  // Entries of other programs and of the library's own settings stay.
  {
    sys::TRegistry reg(sys::TRootKey::LocalMachine);
    // Id(250) belongs to none of the eight controls, so unregistering must leave it alone even
    // though it sits under the same CLSID key.
    ASSERT_TRUE(reg.OpenKey(std::string(kClassesRoot) + "\\CLSID\\" + Id(250).ToString(), true));
    reg.WriteString("", "Other Control");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Velmor\\OCR", true));
    reg.WriteString("Path", "C:\\OCR");
  }
  ASSERT_EQ(server_.RegisterServer("C:\\Velmor\\Corvinel.ocx"), S_OK);
  ASSERT_EQ(server_.RegisterServer("C:\\Velmor\\Corvinel.ocx"), S_OK);  // again: no harm
  ASSERT_EQ(server_.UnregisterServer(), S_OK);

  // Runs over all eight controls, because those without a factory still had interface keys to
  // remove.
  for (const auto& c : lib_.coclasses) {
    EXPECT_FALSE(KeyExists("CLSID\\" + c.clsid.ToString())) << c.name;
    EXPECT_FALSE(KeyExists("CorvinelLib." + c.name)) << c.name;
    EXPECT_FALSE(KeyExists("Interface\\" + c.dispatchIid.ToString())) << c.name;
    EXPECT_FALSE(KeyExists("Interface\\" + c.eventsIid.ToString())) << c.name;
  }
  EXPECT_FALSE(KeyExists("TypeLib\\" + kLibId.ToString()));
  EXPECT_EQ(Value("CLSID\\" + Id(250).ToString()), "Other Control");
  sys::TRegistry reg(sys::TRootKey::LocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Velmor\\OCR"));
  EXPECT_EQ(reg.ReadString("Path"), "C:\\OCR");
  // Unregistering what is not there succeeds.
  EXPECT_EQ(server_.UnregisterServer(), S_OK);
}

TEST_F(ComServerTest, ARegistryThatCannotBeWrittenFailsRegistration) {
  // An empty path is refused as a bad argument, while a registry that cannot be written gives
  // SELFREG_E_CLASS.
  EXPECT_EQ(server_.RegisterServer(""), E_INVALIDARG);
  // A file where the registry's folder belongs.
  sys::WriteFileAtomic(dir_ / "registry", "not a folder");
  EXPECT_EQ(server_.RegisterServer("C:\\Velmor\\Corvinel.ocx"), SELFREG_E_CLASS);
  EXPECT_EQ(server_.UnregisterServer(), S_OK);  // nothing there to remove
}

TEST_F(ComServerTest, TheLibrarysEntryFunctionsServeTheOneServer) {
  // The free functions work on one process-wide server, not on the fixture's server_, so it needs
  // its own type library and factory.
  com::Server().SetTypeLibrary(lib_);
  com::Server().AddFactory(Factory(lib_.coclasses[0], 6));
  std::shared_ptr<TClassFactory> factory;
  EXPECT_EQ(GetClassObject(lib_.coclasses[0].clsid, IID_IClassFactory, factory), S_OK);
  EXPECT_EQ(GetClassObject(lib_.coclasses[4].clsid, IID_IClassFactory, factory),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(CanUnloadNow(), S_OK);
  EXPECT_EQ(RegisterServer("C:\\Velmor\\Corvinel.ocx"), S_OK);
  EXPECT_EQ(Value("CLSID\\" + lib_.coclasses[0].clsid.ToString() + "\\InprocServer32"),
            "C:\\Velmor\\Corvinel.ocx");
  EXPECT_EQ(UnregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists("CLSID\\" + lib_.coclasses[0].clsid.ToString()));
  // The shared server outlives this test; without clearing it, its factories would still be there
  // for later tests, and adding the same class id again would throw.
  com::Server().Clear();
}

TEST(UnitList, InitializesByStageAndFinalizesInReverse) {
  TUnitList units;
  std::vector<std::string> log;
  // The name is copied into both callbacks because they run long after this call has returned;
  // only the log is shared by reference.
  auto add = [&](const std::string& name, TUnitStage stage) {
    units.Add(
        name, stage, [&log, name] { log.push_back("init " + name); },
        [&log, name] { log.push_back("fini " + name); });
  };
  // Added out of order, as units of different folders register themselves.
  add("SearchManagerImpl", TUnitStage::Controls);
  add("DataObjects", TUnitStage::CoreRecords);
  add("VelmorTiffViewerImp", TUnitStage::Controls);
  add("LookupService", TUnitStage::LookupService);
  add("NickNames", TUnitStage::CoreRecords);
  add("LegalParser", TUnitStage::LegalParser);
  units.Initialize();
  units.Initialize();  // once only
  EXPECT_TRUE(units.Initialized());
  // Stage decides first and the order of adding only within a stage: LookupService was added
  // fourth but starts last, and NickNames, added fifth, starts second.
  EXPECT_EQ(log, (std::vector<std::string>{"init DataObjects", "init NickNames", "init LegalParser",
                                           "init SearchManagerImpl", "init VelmorTiffViewerImp",
                                           "init LookupService"}));
  log.clear();
  units.Finalize();
  units.Finalize();
  EXPECT_FALSE(units.Initialized());
  // The exact reverse of the start order, also within a stage. The second Finalize adds nothing,
  // so each unit is shut down once.
  EXPECT_EQ(log, (std::vector<std::string>{"fini LookupService", "fini VelmorTiffViewerImp",
                                           "fini SearchManagerImpl", "fini LegalParser",
                                           "fini NickNames", "fini DataObjects"}));
}

TEST(UnitList, AFailingInitUndoesTheUnitsBeforeItAndAFailingFiniStopsNoOther) {
  TUnitList units;
  std::vector<std::string> log;
  units.Add(
      "a", TUnitStage::CoreRecords, [&] { log.push_back("init a"); },
      [&] { log.push_back("fini a"); });
  units.Add(
      "b", TUnitStage::Ocr, [&] { log.push_back("init b"); },
      [&] { throw Exception("b cannot finish"); });
  // The stages put "c" third. Its init fails, so its own fini does not run; "b" and "a" are undone
  // in reverse order, and "d" is never started.
  units.Add(
      "c", TUnitStage::Controls, [&] { throw Exception("c cannot start"); },
      [&] { log.push_back("fini c"); });
  units.Add(
      "d", TUnitStage::LookupService, [&] { log.push_back("init d"); }, nullptr);
  try {
    units.Initialize();
    ADD_FAILURE();
  } catch (const Exception& e) {
    // The caller gets the error that stopped the start. The exception from the fini of "b" during
    // the undo neither replaces it nor keeps "a" from being undone.
    EXPECT_STREQ(e.what(), "c cannot start");
  }
  EXPECT_FALSE(units.Initialized());
  EXPECT_EQ(log, (std::vector<std::string>{"init a", "init b", "fini a"}));

  TUnitList second;
  log.clear();
  // Either callback may be null, and the unit still takes part with the other one.
  second.Add("a", TUnitStage::CoreRecords, nullptr, [&] { log.push_back("fini a"); });
  second.Add("b", TUnitStage::Ocr, nullptr, [&] { throw Exception("b cannot finish"); });
  second.Initialize();
  // The list is closed once it has been initialized, as a unit added now would have missed its
  // stage.
  EXPECT_THROW(second.Add("late", TUnitStage::Controls, nullptr, nullptr), Exception);
  // "b" is shut down first and throws, yet "a" still gets its turn before the error reaches the
  // caller, and the list counts as finalized afterwards.
  EXPECT_THROW(second.Finalize(), Exception);
  EXPECT_EQ(log, (std::vector<std::string>{"fini a"}));
  EXPECT_FALSE(second.Initialized());
}

}  // namespace
}  // namespace corvinel::com
