/*
 * Builds a working viewer for each test: a temporary root, scripted UI services, a sample service
 * and the viewer control, made in that order and released in reverse. A test may change county
 * options with Setting, then calls Display, which goes through the control's dispatch interface
 * and has it load pages from the service. Other helpers read the outcome from the frame, the cache
 * folder or the service's list of requests. The option values are shared between the test and the
 * service's handler, so both take the same lock.
 */
#pragma once
// The image viewer control made through its class factory, its Display road against the
// service in this process in sample mode (real G4 pages), with scripted UI services.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "core/Order.h"
#include "imaging/ClassIds.h"
#include "imaging/VelmorTiffViewer.h"
#include "imaging/cache/PageCache.h"
#include "imaging/frame/ImageFrame.h"
#include "platform/com/Server.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleService.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

namespace fs = std::filesystem;

class ViewerTest : public ::testing::Test {
 protected:
  // The units are initialized once for the suite and finalized after its last test, when TearDown
  // has already released the control.
  static void SetUpTestSuite() {
    RegisterViewerUnit();
    com::Units().Initialize();
  }
  static void TearDownTestSuite() { com::Units().Finalize(); }

  // An image of the sample plant with exactly `pages` pages, else the first with more.
  static int32_t SampleImage(int pages) {
    static const tools::TSamplePlant plant;
    // Stays 0 when no image has enough pages, so callers can check for that. With counts 2, 6, 5
    // and 4, asking for 4 gives the fourth image, and asking for 3 gives the one with 6, the first
    // that is larger.
    int32_t more = 0;
    for (int i = 0; i < plant.Records().Count(); ++i) {
      const int32_t id = rtl::StrToInt(plant.Records().Items(i)->ImageID());
      const int count = plant.PageCount(id);
      if (count == pages) return id;
      if (count > pages && more == 0) more = id;
    }
    return more;
  }

  void SetUp() override {
    // A new folder is made on each call, so a test can run TearDown and SetUp to start over; ui_
    // and settings_ outlive that and are therefore cleared here.
    root_ = rootFolder_.emplace("corvinel-viewer").Path();
    scoped_ = std::make_unique<ui::TScopedUi>(ui_);
    ui_.Clear();
    settings_.clear();

    tools::TServiceOptions options;
    options.HoldLimit = std::chrono::milliseconds(2000);
    service_ = std::make_unique<tools::TService>(options);
    tools::InstallSampleMode(*service_, root_);
    // The county options come back as sent, overlaid with the test's values.
    service_->SetHandler("LOADCOUNTYOPTIONS", [this](const tools::TServiceRequest& r) {
      rtl::TStringList list;
      list.SetText(r.Body);
      std::lock_guard<std::mutex> hold(lock_);
      for (const auto& [name, value] : settings_) {
        // This marker takes the option out of the list, and a name that is not there is passed
        // over. Any other value is set under its name.
        if (value == "<none>") {
          const int i = list.IndexOfName(name);
          if (i >= 0) list.Delete(i);
        } else {
          list.SetValues(name, value);
        }
      }
      return tools::TServiceAnswer{200, "", list.Text()};
    });
    service_->Start();

    control_ = CreateControl<TVelmorTiffViewer>(CLSID_VelmorTiffViewer, IID_IVelmorTiffViewer);
    ASSERT_TRUE(control_);
    control_->Widget()->resize(700, 800);
    control_->Widget()->show();
  }

  void TearDown() override {
    // The control goes first, while the service it talks to still runs. service_ is null if SetUp
    // stopped before making it.
    control_.reset();
    if (service_) service_->Stop();
    service_.reset();
    scoped_.reset();
    rootFolder_.reset();
  }

  // Counts from the next LOADCOUNTYOPTIONS request on, so call it before the Display that should
  // see the value.
  void Setting(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> hold(lock_);
    settings_[name] = value;
  }

  // Display through the dispatch interface; the status it returned.
  com::HResult Display(int32_t imageID, const std::string& pages, std::string* error = nullptr) {
    com::TArguments args{com::Variant(imageID),
                         com::Variant::FromAnsi(pages),
                         com::Variant::FromAnsi(tools::kSampleCounty),
                         com::Variant::FromAnsi(service_->BaseURL("/link")),
                         com::Variant::FromAnsi(service_->BaseURL("/home")),
                         com::Variant::FromAnsi("u17"),
                         com::Variant::FromAnsi("Jane Examiner"),
                         com::Variant::FromAnsi("1001"),
                         com::Variant::FromAnsi("Smith & Co.")};
    com::DispId id = 0;
    EXPECT_EQ(control_->GetIDsOfNames(u"Display", id), com::S_OK);
    com::ExcepInfo excep;
    com::Variant result;
    const com::HResult hr = control_->Invoke(id, com::DISPATCH_METHOD, args, &result, &excep);
    if (error) *error = std::string(excep.description.begin(), excep.description.end());
    return hr;
  }

  TfraImage& Frame() { return *control_->fraImage(); }
  QAction* Act(const char* name) {
    // An unknown name is recorded as a failure but null is still returned, since ASSERT needs a
    // void function.
    QAction* a = Frame().Action(name);
    EXPECT_TRUE(a) << name;
    return a;
  }
  bool Enabled(const char* action) { return Act(action)->isEnabled(); }
  void Run(const char* action) {
    // Qt ignores trigger on a disabled action, so without this check a test would go on as if it
    // had run. A failed ASSERT leaves Run only, not the test that called it.
    ASSERT_TRUE(Act(action)->isEnabled()) << action;
    Act(action)->trigger();
  }
  std::string Text(const QLabel* label) { return ui::FromQString(label->text()); }
  std::string PageLabel() { return Text(Frame().lblPage); }
  std::string ShownFile() { return Frame().ImageHandler->FileName().filename().string(); }
  double Scale() { return Frame().ImageHandler->ScalePercent(); }

  fs::path CacheFolder() { return PageCacheRoot() / tools::kSampleCounty; }
  std::vector<std::string> PagesAsked() {
    std::vector<std::string> pages;
    // PageNo -1 asks for the number of pages and is left out. Repeats are kept in request order,
    // so a page fetched twice is seen twice.
    for (const auto& r : service_->Requests())
      if (r.Action == "GETIMAGEPAGE" && r.Param("PageNo") != "-1")
        pages.push_back(r.Param("PageNo"));
    return pages;
  }
  std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    for (const auto& f : Frame().PageFiles) names.push_back(fs::path(f).filename().string());
    return names;
  }

  std::optional<testing::TTempRoot> rootFolder_;
  fs::path root_;
  TScriptedGuiResponder ui_;
  std::unique_ptr<ui::TScopedUi> scoped_;
  std::unique_ptr<tools::TService> service_;
  std::shared_ptr<TVelmorTiffViewer> control_;
  std::mutex lock_;
  std::map<std::string, std::string> settings_;
};

}  // namespace corvinel::testing
