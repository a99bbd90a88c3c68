// libcorvinel.so as a host sees it: loaded with dlopen, reached only through its entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFont>
#include <QWidget>

#include "library/ClassIds.h"
#include "platform/com/ComAdapter.h"
#include "platform/com/Server.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel::com {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty list, since the first getline already fails; Find
// then reports -1 for every prefix.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Index of the first line starting with prefix, or -1.
int Find(const std::vector<std::string>& lines, const std::string& prefix) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With a start position of 0, rfind can match only at the beginning, so this is a "starts
    // with" test: "stage Ocr:" does not match a line that merely holds those words further on.
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Each test loads the library into a fresh root folder and unloads it at the end.
class LibraryTest : public ::testing::Test {
 protected:
  // The environment must be complete before dlopen, because the units initialize inside the
  // library's constructor function and trace from there.
  void SetUp() override {
    setenv("CORVINEL_ROOT", root_.Path().c_str(), 1);
    trace_ = root_ / "load.trace";
    setenv("CORVINEL_LOAD_TRACE", trace_.c_str(), 1);
    cache_ = root_ / "c" / "Program Files" / "Velmor" / "Internet Cache";
    fs::create_directories(cache_ / "Kane");
    // One file lies directly in the cache folder and one in a subfolder, so that a test can tell
    // the purge of the first from the keeping of the second.
    std::ofstream(cache_ / "Kane_DocTypes.ult") << "stale pick list";
    std::ofstream(cache_ / "Kane" / "D0001234.001") << "page";
  }
  void TearDown() override {
    // The unload still appends to the trace file, so the variable that names the file is removed
    // only after it.
    Unload();
    unsetenv("CORVINEL_LOAD_TRACE");
  }

  void Load() {
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps the library's symbols out of the test program's global lookup. A valid handle does not
    // prove that the units initialized: the constructor catches their exceptions and dlopen still
    // succeeds.
    handle_ = dlopen(CORVINEL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    getClassObject_ = Proc<TDllGetClassObjectProc>("DllGetClassObject");
    canUnloadNow_ = Proc<TDllCanUnloadNowProc>("DllCanUnloadNow");
    register_ = Proc<TDllRegisterServerProc>("DllRegisterServer");
    unregister_ = Proc<TDllUnregisterServerProc>("DllUnregisterServer");
    ASSERT_TRUE(getClassObject_ && canUnloadNow_ && register_ && unregister_);
  }
  // May be called twice: a test that unloads early leaves a null handle, and TearDown then closes
  // nothing. The entry pointers fetched by Load must not be called after this.
  void Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  template <class T>
  T Proc(const char* name) {
    // Null when the name is not exported. The cast is unchecked, so T has to be the real signature
    // of the entry point.
    return reinterpret_cast<T>(dlsym(handle_, name));
  }

  // A wrong result is recorded with EXPECT and the method goes on, because the ASSERT macros can
  // only be used in functions that return void.
  std::shared_ptr<IClassFactoryHandle> Factory(const ClassId& clsid) {
    void* raw = nullptr;
    EXPECT_EQ(getClassObject_(&clsid, &IID_IClassFactory, &raw), S_OK);
    return AdoptHandle<IClassFactoryHandle>(raw);
  }

  // Declared first and therefore destroyed last, after TearDown has closed the library that works
  // inside this folder.
  testing::TTempRoot root_{"corvinel-library"};
  fs::path trace_, cache_;
  void* handle_ = nullptr;
  TDllGetClassObjectProc getClassObject_ = nullptr;
  TDllCanUnloadNowProc canUnloadNow_ = nullptr;
  TDllRegisterServerProc register_ = nullptr;
  TDllUnregisterServerProc unregister_ = nullptr;
};

TEST_F(LibraryTest, ExportsTheEntryPointsAndNothingOfItsLayers) {
  Load();
  // Load has already looked up the four standard entry points, so this is the one export left to
  // check.
  EXPECT_NE(dlsym(handle_, "CorvinelHostServices"), nullptr);
  // corvinel::com::Server(), corvinel::com::Units() and a Qt-free layer function: private.
  for (const char* hidden :
       {"_ZN8corvinel3com6ServerEv", "_ZN8corvinel3com5UnitsEv", "_ZN8corvinel3sys4RootEv"}) {
    // dlsym takes the linker's names, hence the mangled spelling with a length before each part:
    // 8corvinel, 3com, 6Server. The search through a handle also covers the library's
    // dependencies, so null means that none of them exports the name.
    EXPECT_EQ(dlsym(handle_, hidden), nullptr) << hidden;
  }
}

TEST_F(LibraryTest, LoadSweepsTheTemporaryFilesOfWritersThatDied) {
  // A child that ends at once supplies a process id that belonged to a real process and is now
  // free. It leaves through _exit so that the test program's own exit handlers do not run a second
  // time in the child.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  // Waiting reaps the child; until then it would stay in the process table as a zombie and its id
  // would still be in use.
  int status = 0;
  ::waitpid(child, &status, 0);
  // The number after ".~" is the writer's process id: a child with id 4321 leaves
  // D0001234.001.~4321. The second file carries this test's own id, whose process is certainly
  // running.
  const fs::path dead = cache_ / "Kane" / ("D0001234.001.~" + std::to_string(child));
  const fs::path live = cache_ / "Kane" / ("D0001234.002.~" + std::to_string(::getpid()));
  std::ofstream(dead) << "half a page";
  std::ofstream(live) << "a page being written";
  // Both files have to exist by now, since the sweep runs during the load.
  Load();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
}

TEST_F(LibraryTest, UnitsInitializeByStageAtLoadAndFinalizeInReverseAtUnload) {
  Load();
  // The pick lists lying directly in the cache folder go; the page cache stays.
  EXPECT_FALSE(fs::exists(cache_ / "Kane_DocTypes.ult"));
  EXPECT_TRUE(fs::exists(cache_ / "Kane" / "D0001234.001"));
  // Unloaded here and not in TearDown, because the lines about finalizing are written during the
  // unload and are read next.
  Unload();

  const auto lines = ReadLines(trace_);
  std::ostringstream all;
  for (const auto& l : lines) all << l << "\n";
  // Adds the whole trace to the message of every failure below, which shows the actual order at
  // once.
  SCOPED_TRACE(all.str());
  const char* stages[] = {"CoreRecords",     "Ocr",      "MailService",  "LegalParser",
                          "OutsideServices", "Controls", "LookupService"};
  // Index 0 means that nothing was traced before the core records were set up. It is also the
  // lower bound from which the loop starts.
  ASSERT_EQ(Find(lines, "init CoreRecords"), 0);
  int previous = 0;
  for (const char* stage : stages) {
    const int at = Find(lines, std::string("stage ") + stage + ":");
    // The strict comparison catches two faults in one: a stage out of order, and a missing one,
    // for which Find gives -1.
    ASSERT_GT(at, previous) << stage;
    previous = at;
  }
  // "loaded:" is traced after Initialize has returned, so it must follow the last stage marker.
  const int loaded = Find(lines, "loaded:");
  ASSERT_GT(loaded, previous);
  // No factory exists before the controls' stage; after it every linked control has one.
  EXPECT_EQ(lines[Find(lines, "stage OutsideServices:")], "stage OutsideServices: factories -");
  // The loop above has asserted that the stage lines exist, so Find cannot give -1 as an index
  // here.
  EXPECT_NE(lines[Find(lines, "stage Controls:")].find("SearchManager"), std::string::npos);
  // Unloading: the stages in reverse, the core records last, then nothing more.
  previous = loaded;
  // Runs from index 6, LookupService, down to index 0, CoreRecords; previous starts at the
  // "loaded:" line, so every unload line must also come after the load.
  for (int i = 6; i >= 0; --i) {
    const int at = Find(lines, std::string("unload ") + stages[i] + ":");
    ASSERT_GT(at, previous) << stages[i];
    previous = at;
  }
  // The core unit was added before the marker of its own stage, so in reverse order it finalizes
  // after that marker.
  EXPECT_GT(Find(lines, "fini CoreRecords"), previous);
  // Both an exit handler and a destructor function call the unload. The flag in UnloadLibraryUnits
  // lets the first call through, so nothing is traced after this line.
  EXPECT_EQ(lines.back(), "unloaded");
}

TEST_F(LibraryTest, ClassObjectOnlyForCreatableControls) {
  Load();
  // A well-formed id that belongs to no control, as opposed to the declared controls without a
  // factory.
  const ClassId unknown = Guid::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // The rows separate two refusals: a class without a factory gives CLASS_E_CLASSNOTAVAILABLE,
  // while a known class asked for an interface its factory lacks gives E_NOINTERFACE.
  struct Case {
    const char* name;
    const ClassId* clsid;
    const InterfaceId* iid;
    HResult expected;
  } cases[] = {
      {"VelmorGrid", &CLSID_VelmorGrid, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"PhoneBookSelect", &CLSID_PhoneBookSelect, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"OrderStatus", &CLSID_OrderStatus, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"AssesorDataForm", &CLSID_AssesorDataForm, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"OrderLauncher", &CLSID_OrderLauncher, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"unknown class", &unknown, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"interface id as class", &IID_ISearchManager, &IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
      {"null class id", nullptr, &IID_IClassFactory, E_POINTER},
      {"null interface id", &CLSID_SearchManager, nullptr, E_POINTER},
      {"SearchManager as IDispatch", &CLSID_SearchManager, &IID_IDispatch, E_NOINTERFACE},
      {"SearchManager", &CLSID_SearchManager, &IID_IClassFactory, S_OK},
      {"SearchManager as IUnknown", &CLSID_SearchManager, &IID_IUnknown, S_OK},
      {"OrderForm", &CLSID_OrderForm, &IID_IClassFactory, S_OK},
      {"VelmorTiffViewer", &CLSID_VelmorTiffViewer, &IID_IClassFactory, S_OK},
  };
  for (const Case& c : cases) {
    void* raw = reinterpret_cast<void*>(0x1);  // must be cleared on failure
    EXPECT_EQ(getClassObject_(c.clsid, c.iid, &raw), c.expected) << c.name;
    // The pointer and the result must agree: non-null exactly on S_OK, so a host may test either
    // one.
    EXPECT_EQ(raw != nullptr, c.expected == S_OK) << c.name;
    AdoptHandle<IClassFactoryHandle>(raw);
  }
  // Kept out of the table because the loop hands over a valid place for the result in each row.
  EXPECT_EQ(getClassObject_(&CLSID_SearchManager, &IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(LibraryTest, RegisterWritesAndUnregisterRemovesTheRegistryEntries) {
  Load();
  sys::TRegistry reg(sys::TRootKey::LocalMachine);
  const std::string classes(kClassesRoot);
  // Somebody else's class stays untouched.
  ASSERT_TRUE(reg.OpenKey(classes + "\\CLSID\\{11111111-2222-3333-4444-555555555555}", true));
  reg.WriteString("", "Other Control");
  reg.CloseKey();

  ASSERT_EQ(register_(), S_OK);
  // The last part is the type library's major and minor version, 1 and 0. Below it come the
  // language, 0 for neutral, and the platform, win32.
  const std::string libKey = classes + "\\TypeLib\\" + LIBID_CorvinelLib.ToString() + "\\1.0";
  ASSERT_TRUE(reg.OpenKeyReadOnly(libKey + "\\0\\win32"));
  const fs::path server = reg.ReadString("");
  reg.CloseKey();
  // Checked separately because equivalent would also accept a relative path that happens to
  // resolve from the current folder.
  EXPECT_TRUE(server.is_absolute());
  // Compares the files themselves and not the spelling of their paths, so links or dots in a path
  // do not matter.
  EXPECT_TRUE(fs::equivalent(server, CORVINEL_LIBRARY_FILE));
  // Every declared interface, creatable or not, is described.
  for (const InterfaceId* iid :
       {&IID_ISearchManager, &DIID_ISearchManagerEvents, &IID_IVelmorTiffViewer,
        &DIID_IOrderFormEvents, &IID_IVelmorGrid, &IID_IOrderLauncher}) {
    EXPECT_TRUE(reg.KeyExists(classes + "\\Interface\\" + iid->ToString())) << iid->ToString();
  }
  // A class is registered exactly when the library can create it.
  EXPECT_FALSE(reg.KeyExists(classes + "\\CLSID\\" + CLSID_VelmorGrid.ToString()));
  const std::string smKey = classes + "\\CLSID\\" + CLSID_SearchManager.ToString();
  ASSERT_TRUE(reg.OpenKeyReadOnly(smKey + "\\InprocServer32"));
  EXPECT_TRUE(fs::equivalent(fs::path(reg.ReadString("")), server));
  // In COM a server without this value has its objects created in the process's main
  // single-threaded apartment.
  EXPECT_FALSE(reg.ValueExists("ThreadingModel"));
  reg.CloseKey();
  // The name key leads a host from "CorvinelLib.SearchManager" to the class id, so its text must
  // equal the id used above.
  ASSERT_TRUE(reg.OpenKeyReadOnly(classes + "\\CorvinelLib.SearchManager\\CLSID"));
  EXPECT_EQ(reg.ReadString(""), CLSID_SearchManager.ToString());
  reg.CloseKey();

  ASSERT_EQ(unregister_(), S_OK);
  EXPECT_FALSE(reg.KeyExists(classes + "\\TypeLib\\" + LIBID_CorvinelLib.ToString()));
  EXPECT_FALSE(reg.KeyExists(classes + "\\Interface\\" + IID_ISearchManager.ToString()));
  EXPECT_FALSE(reg.KeyExists(classes + "\\CLSID\\" + CLSID_SearchManager.ToString()));
  EXPECT_FALSE(reg.KeyExists(classes + "\\CorvinelLib.SearchManager"));
  // The removal takes out the library's own keys and leaves the shared CLSID branch with the
  // foreign class in it.
  EXPECT_TRUE(reg.KeyExists(classes + "\\CLSID\\{11111111-2222-3333-4444-555555555555}"));
  // Unregistering what is not there is no error.
  EXPECT_EQ(unregister_(), S_OK);
}

TEST_F(LibraryTest, CanUnloadNowWhileNothingIsHeld) {
  Load();
  EXPECT_EQ(canUnloadNow_(), S_OK);
  auto factory = Factory(CLSID_SearchManager);
  ASSERT_TRUE(factory);
  EXPECT_EQ(canUnloadNow_(), S_OK);  // a factory alone does not hold the library
  ASSERT_EQ(factory->LockServer(true), S_OK);
  // While the lock count is 1 the library must stay loaded, even with no control alive.
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  ASSERT_EQ(factory->LockServer(false), S_OK);
  // The count is already back at 0, so one more unlock is refused instead of taking it to -1; the
  // check below shows that the state is unharmed.
  EXPECT_EQ(factory->LockServer(false), E_UNEXPECTED);
  EXPECT_EQ(canUnloadNow_(), S_OK);

  void* raw = nullptr;
  // The first argument serves merely as some non-null outer object; asking for aggregation is
  // refused whatever it points to.
  EXPECT_EQ(factory->CreateInstance(&raw, IID_IDispatch, &raw, nullptr), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(raw, nullptr);
  // The interface is offered by the factory and not by the control, so asking the new control for
  // it fails.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &raw, nullptr), E_NOINTERFACE);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, nullptr, nullptr), E_POINTER);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &raw, nullptr), S_OK);
  auto control = AdoptHandle<IControlHandle>(raw);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  {
    // The inner block limits the life of this reference: its end releases the last hold on the
    // control, and the check after the block expects the library to be free again.
    auto dispatch = control->Dispatch();
    control.reset();  // the host's dispatch reference alone keeps the control
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
  }
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(LibraryTest, ControlTakesPropertiesByNameAndConnectsItsEvents) {
  Load();
  void* raw = nullptr;
  // The factory is a temporary that ends with this statement, so the control has to live on
  // without it.
  ASSERT_EQ(Factory(CLSID_SearchManager)->CreateInstance(nullptr, IID_IUnknown, &raw, nullptr),
            S_OK);
  auto control = AdoptHandle<IControlHandle>(raw);
  auto dispatch = control->Dispatch();
  // Put under one spelling and read under another: member names are matched without regard to
  // letter case.
  SetProperty(*dispatch, "homeuri", Variant(u"http://127.0.0.1:1/home"));
  EXPECT_EQ(GetProperty(*dispatch, "HomeURI").ToAnsi(), "http://127.0.0.1:1/home");
  EXPECT_THROW(SetProperty(*dispatch, "NoSuchProperty", Variant(1)), EOleError);

  // Ignores what it receives; this test is about the connection and not about the events.
  auto sink = std::make_shared<TFunctionSink>([](DispId, TArguments&) {});
  std::uint32_t cookie = 0;
  // The sink itself is fine, but the event interface belongs to another control, and this one has
  // no connection point for it.
  EXPECT_EQ(control->Advise(DIID_IOrderFormEvents, sink, cookie), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(control->Advise(DIID_ISearchManagerEvents, sink, cookie), S_OK);
  // Zero is what a host stores for "not connected", so a real connection must not return it.
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(control->Unadvise(DIID_ISearchManagerEvents, cookie), S_OK);
  // The cookie was used up by the first Unadvise; a second use finds no connection.
  EXPECT_EQ(control->Unadvise(DIID_ISearchManagerEvents, cookie), CONNECT_E_NOCONNECTION);
  EXPECT_NE(control->Widget(), nullptr);

  // The members as a property sheet lists them.
  const std::vector<TMemberInfo> members = control->Members();
  // The pointer returned refers into members, so that vector has to outlive its uses below.
  auto member = [&](const std::string& name) -> const TMemberInfo* {
    for (const TMemberInfo& m : members)
      if (m.name == name) return &m;
    return nullptr;
  };
  const TMemberInfo* home = member("HomeURI");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->readable && home->writable && !home->isMethod);
  DispId id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(u"HomeURI", id), S_OK);
  // The member list and the lookup by name must give the same id, or a property sheet would read a
  // different property than a script.
  EXPECT_EQ(home->id, id);
  const TMemberInfo* display = member("Display");
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(display->isMethod && !display->readable && !display->writable);
}

// Every control's Font is a font object over its own window's font, put by value or by
// reference, and a font object of one control can be given to another.
TEST_F(LibraryTest, EachControlsFontIsItsWindowsFont) {
  Load();
  struct Case {
    const char* name;
    const ClassId* clsid;
    // Points are pixels times 72 / 96: 13 pixels make 9.75, rounded to 10, and 10 pixels make 7.5,
    // rounded to 8.
    std::int32_t designSize;  // points of the design font at 96 pixels per inch
  } cases[] = {
      {"SearchManager", &CLSID_SearchManager, 10},       // 13 pixels
      {"VelmorTiffViewer", &CLSID_VelmorTiffViewer, 8},  // 10 pixels
      {"OrderForm", &CLSID_OrderForm, 10},               // 13 pixels
  };
  std::shared_ptr<IDispatch> previousFont;
  std::vector<std::shared_ptr<IControlHandle>> controls;  // keeps previousFont's window alive
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* raw = nullptr;
    ASSERT_EQ(Factory(*c.clsid)->CreateInstance(nullptr, IID_IUnknown, &raw, nullptr), S_OK);
    controls.push_back(AdoptHandle<IControlHandle>(raw));
    auto dispatch = controls.back()->Dispatch();
    QWidget* widget = controls.back()->Widget();
    ASSERT_NE(widget, nullptr);
    DispId id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(u"Font", id), S_OK);
    // -512 is the standard dispatch id of Font, which a host may use without looking up the name.
    EXPECT_EQ(id, -512);

    auto font = GetProperty(*dispatch, "Font").ToDispatch();
    ASSERT_TRUE(font);
    EXPECT_EQ(GetProperty(*font, "Name").ToAnsi(), "MS Sans Serif");
    EXPECT_EQ(GetProperty(*font, "Size").ToInt32(), c.designSize);

    // The window follows the object, and the object reads the window.
    SetProperty(*font, "Size", Variant(std::int32_t{14}));
    SetProperty(*font, "Bold", Variant(true));
    EXPECT_EQ(widget->font().pointSize(), 14);
    EXPECT_TRUE(widget->font().bold());
    // The other direction: the change is made on the window behind the object's back, and the
    // object must report it.
    QFont italic = widget->font();
    italic.setItalic(true);
    widget->setFont(italic);
    EXPECT_TRUE(GetProperty(*font, "Italic").ToBool());

    // Odd sizes are refused and change nothing.
    for (std::int32_t bad : {0, -8, 100000})
      EXPECT_THROW(SetProperty(*font, "Size", Variant(bad)), EOleError) << bad;
    // Still the 14 set above, so none of the three refused sizes reached the window.
    EXPECT_EQ(widget->font().pointSize(), 14);

    // Put by reference: the previous control's font (Arial 9) becomes this one's.
    if (previousFont) {
      // Invoke is called directly because the reference form of the put needs its own flag. The
      // window is at 14 points and bold here, so family, size and weight must all change for the
      // checks to pass.
      TArguments args{Variant(previousFont)};
      EXPECT_EQ(dispatch->Invoke(id, DISPATCH_PROPERTYPUTREF, args, nullptr, nullptr), S_OK);
      EXPECT_EQ(widget->font().family().toStdString(), "Arial");
      EXPECT_EQ(widget->font().pointSize(), 9);
      EXPECT_FALSE(widget->font().bold());
    }
    // Put by value; an empty reference is refused.
    SetProperty(*font, "Name", Variant(u"Arial"));
    SetProperty(*font, "Size", Variant(std::int32_t{9}));
    SetProperty(*font, "Bold", Variant(false));
    SetProperty(*dispatch, "Font", Variant(font));
    EXPECT_EQ(widget->font().family().toStdString(), "Arial");
    EXPECT_THROW(SetProperty(*dispatch, "Font", Variant(std::shared_ptr<IDispatch>())), EOleError);
    // The size set before the refused put is still there.
    EXPECT_EQ(widget->font().pointSize(), 9);
    // Left at Arial 9, not bold, which is what the next control expects to receive.
    previousFont = font;
  }
}

// Whether a shared library whose file name holds Name is mapped into this process.
bool Mapped(const std::string& Name) {
  // Each line of this list ends with the path of the mapped file, so part of a name is enough and
  // a version suffix does not matter.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(Name) != std::string::npos) return true;
  return false;
}

// The browser engine and the libraries behind it were most of a host's start: the controls are
// made and shown without it, and only a web page brings it in.
TEST_F(LibraryTest, ControlsAreMadeAndShownWithoutTheBrowserEngine) {
  // If the engine were mapped before the load, its presence at the end would say nothing about the
  // controls.
  ASSERT_FALSE(Mapped("libQt6WebEngineCore")) << "this test program must not link the engine";
  Load();
  std::vector<std::shared_ptr<IControlHandle>> controls;
  for (const ClassId* clsid : {&CLSID_OrderForm, &CLSID_SearchManager, &CLSID_VelmorTiffViewer}) {
    void* raw = nullptr;
    ASSERT_EQ(Factory(*clsid)->CreateInstance(nullptr, IID_IUnknown, &raw, nullptr), S_OK);
    controls.push_back(AdoptHandle<IControlHandle>(raw));
    ASSERT_NE(controls.back()->Widget(), nullptr);
    controls.back()->Widget()->show();
  }
  // Lets the windows handle their pending show and paint events, so that work put off until the
  // first showing is done before the check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(Mapped("libQt6WebEngineCore"));
  EXPECT_FALSE(Mapped("libcorvinel_webengine"));
}

TEST_F(LibraryTest, HostServicesReportTheLoad) {
  Load();
  // Looked up here because Load fetches just the four standard entry points.
  auto services = Proc<TCorvinelHostServicesProc>("CorvinelHostServices");
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services(nullptr), E_POINTER);
  void* raw = nullptr;
  ASSERT_EQ(services(&raw), S_OK);
  auto* host = static_cast<IHostServices*>(raw);
  const auto log = host->LoadLog();
  ASSERT_FALSE(log.empty());
  // LoadLibraryUnits writes this line after the units have initialized; after a failure the log
  // would end with "load failed" instead.
  EXPECT_EQ(log.back().rfind("loaded:", 0), 0u);
  host->SetUnattended(true);
  // Switching the answerer on asks nothing by itself, so no question has been kept yet.
  EXPECT_TRUE(host->TakeMessages().empty());
  host->SetUnattended(false);
}

}  // namespace
}  // namespace corvinel::com
