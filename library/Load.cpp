// Load and unload of the library: the units of every linked layer and control initialize once,
// by stage, when the host loads the library, and finalize in reverse when it unloads it.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/SearchManagerClient.h"
#include "client/gui/DateForm.h"
#include "core/NickNames.h"
#include "library/Library.h"
#include "platform/com/Server.h"
#include "platform/system/System.h"
#include "platform/ui/QtUi.h"

namespace corvinel {

namespace {

// The log outlives the library's static objects (the unload writes to it): a plain pointer,
// freed at the end of the unload.
struct TLog {
  std::mutex lock;
  std::vector<std::string> lines;
};
TLog* g_log = nullptr;
TLog& Log() {
  if (!g_log) g_log = new TLog;
  return *g_log;
}
bool g_loaded = false;

const char* StageName(com::TUnitStage stage) {
  switch (stage) {
    case com::TUnitStage::CoreRecords: return "CoreRecords";
    case com::TUnitStage::Ocr: return "Ocr";
    case com::TUnitStage::MailService: return "MailService";
    case com::TUnitStage::LegalParser: return "LegalParser";
    case com::TUnitStage::OutsideServices: return "OutsideServices";
    case com::TUnitStage::Controls: return "Controls";
    case com::TUnitStage::LookupService: return "LookupService";
  }
  return "?";
}

std::string FactoryNames() {
  std::string names;
  for (const auto& f : com::Server().Factories()) {
    names += names.empty() ? "" : ",";
    names += f->Info().className;
  }
  return names.empty() ? "-" : names;
}

// Answers at once what a user would be asked, and keeps the question.
class TUnattendedUi : public ui::IUi {
 public:
  int MessageDlg(const std::string& Text, ui::TMsgDlgType Type, ui::TMsgDlgButtons Buttons,
                 const std::string& ObjectName, const std::string& Caption) override {
    const int result = (Buttons & ui::mbOK)       ? ui::mrOK
                       : (Buttons & ui::mbCancel) ? ui::mrCancel
                       : (Buttons & ui::mbNo)     ? ui::mrNo
                                                  : ui::mrCancel;
    Record((Caption.empty() ? ui::MsgDlgCaption(Type) : Caption) + ": " + Text);
    return result;
  }
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string&,
                  const std::string&) override {
    Record(Caption + ": " + Prompt + " (cancelled)");
    return false;
  }
  int ShowModal(ui::IModalForm& Form) override {
    Record(Form.Name() + ": dialog (cancelled)");
    return ui::mrCancel;
  }
  bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                  std::string&) override {
    Record(Caption + ": " + GroupCaption + " (cancelled)");
    return false;
  }
  void BeginBusy() override {}
  void EndBusy() override {}
  // Work for the user-interface thread still goes there (the mail thread's error box).
  void RunOnUiThread(const std::function<void()>& Action) override {
    ui::QtUiInstance().RunOnUiThread(Action);
  }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(messages_, {});
  }

 private:
  void Record(std::string line) {
    std::lock_guard<std::mutex> hold(lock_);
    messages_.push_back(std::move(line));
  }
  std::mutex lock_;
  std::vector<std::string> messages_;
};

TUnattendedUi& Unattended() {
  static TUnattendedUi answerer;
  return answerer;
}

// The library's own units, added after the linked units so that each stage's marker comes last
// in its stage: the load log then shows which factories existed when each stage was done.
void AddLibraryUnits() {
  auto& units = com::Units();
  units.Add(
      "CorvinelLib", com::TUnitStage::CoreRecords,
      [] {
        com::Server().SetTypeLibrary(CorvinelTypeLibrary());
        sys::TempFolder();  // the temporary-path object
        sys::SweepLeftoverFiles();
        GlobalNickNames();  // created empty; it loads on first use
        TSearchManagerClient::PurgeInternetCache();
        ui::InstallQtUi();
        RegisterClientForms();
        Trace("init CoreRecords: type library, temporary path, nickname table, cache purged");
      },
      [] {
        ui::SetUi(nullptr);
        ui::RegisterForm(ui::kDateFormName, {});
        ResetGlobalNickNames();
        com::Server().Clear();
        Trace("fini CoreRecords: factories left " + FactoryNames());
      });
  for (auto stage :
       {com::TUnitStage::CoreRecords, com::TUnitStage::Ocr, com::TUnitStage::MailService,
        com::TUnitStage::LegalParser, com::TUnitStage::OutsideServices, com::TUnitStage::Controls,
        com::TUnitStage::LookupService}) {
    const std::string name = StageName(stage);
    units.Add(
        "stage " + name, stage,
        [name] { Trace("stage " + name + ": factories " + FactoryNames()); },
        [name] { Trace("unload " + name + ": factories " + FactoryNames()); });
  }
}

}  // namespace

void Trace(const std::string& line) {
  TLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  log.lines.push_back(line);
  const std::string file = sys::GetEnv("CORVINEL_LOAD_TRACE");
  if (!file.empty()) std::ofstream(file, std::ios::app) << line << '\n';
}

std::vector<std::string> LoadLog() {
  TLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  return log.lines;
}

bool Loaded() { return g_loaded; }

bool LoadLibraryUnits() {
  try {
    RegisterControlUnits();
    AddLibraryUnits();
    com::Units().Initialize();
    g_loaded = true;
    Trace("loaded: factories " + FactoryNames());
  } catch (const std::exception& e) {
    Trace(std::string("load failed: ") + e.what());
    std::fprintf(stderr, "libcorvinel: load failed: %s\n", e.what());
  } catch (...) {
    Trace("load failed");
    std::fprintf(stderr, "libcorvinel: load failed\n");
  }
  return g_loaded;
}

void UnloadLibraryUnits() {
  // Registered twice (see ArmUnload): only the first call unloads.
  static std::atomic<bool> unloaded{false};
  if (unloaded.exchange(true)) return;
  g_loaded = false;
  try {
    com::Units().Finalize();
    Trace("unloaded");
  } catch (const std::exception& e) {
    Trace(std::string("unload failed: ") + e.what());
  } catch (...) {
    Trace("unload failed");
  }
  delete std::exchange(g_log, nullptr);
}

void ArmUnload() {
  // The statics of the linked control folders are made after the load ran (their objects come
  // later in the link) and so would be destroyed before an unload registered at load time. A
  // second registration once they all exist puts the unload ahead of them.
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(UnloadLibraryUnits); });
}

void SetUnattended(bool on) {
  if (on) ui::SetUi(&Unattended());
  else ui::InstallQtUi();
}

std::vector<std::string> TakeMessages() { return Unattended().Take(); }

}  // namespace corvinel

// Runs when the library is loaded. The unload is registered with atexit from here: such a handler of
// a shared library runs at dlclose and at exit, before the static objects made earlier (the unit
// list, the server) are destroyed, which a destructor function would not guarantee at exit.
__attribute__((constructor)) static void CorvinelLibraryLoad() {
  corvinel::LoadLibraryUnits();
  std::atexit(corvinel::UnloadLibraryUnits);
}

// At dlclose the destructor functions run before the library's static objects are destroyed,
// so the unload comes first there even when no entry point armed it (see ArmUnload).
__attribute__((destructor)) static void CorvinelLibraryUnload() { corvinel::UnloadLibraryUnits(); }
