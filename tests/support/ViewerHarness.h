/*
 * Lets a test drive the viewer through its dispatch interface and its actions, then read the
 * outcome from the frame's labels, its image handler, the cache folder and the requests the
 * service received. SetUp prepares the service's handlers, starts it and only then makes the
 * control, because the calls to the control carry addresses taken from the running service. The
 * unit registration brackets the whole suite, while the service and the control are set up again
 * for each test.
 */
#pragma once
// The image viewer control on the control harness: its Display road against the service in
// sample mode on the test's root folder (real G4 pages); the test's settings are laid over the
// county options sent ("<none>" removes one).
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <memory>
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

class ViewerTest : public TControlHarness<TVelmorTiffViewer> {
 protected:
  // Runs once before the suite's first test, not per test, so each control made in SetUp lives
  // between this and the Finalize in TearDownTestSuite.
  static void SetUpTestSuite() {
    RegisterViewerUnit();
    com::Units().Initialize();
  }
  static void TearDownTestSuite() { com::Units().Finalize(); }

  // An image of the sample plant with exactly `pages` pages, else the first with more; one that
  // comes a page to a file.
  static int32_t SampleImage(int pages) {
    // Built on the first call and kept, so later calls in the same process search the same
    // records.
    static const tools::TSamplePlant plant;
    int32_t more = 0;
    for (int i = 0; i < plant.Records().Count(); ++i) {
      const int32_t id = rtl::StrToInt(plant.Records().Items(i)->ImageID());
      if (plant.ComesAsOneFile(id)) continue;
      const int count = plant.PageCount(id);
      if (count == pages) return id;
      // Keeps only the first larger image, with 0 meaning none yet. Asked for 3 pages over counts
      // 1, 5, 3 it notes the 5 but returns the 3; over 1, 5, 7 it returns the 5. The result is 0
      // when no image has enough pages.
      if (count > pages && more == 0) more = id;
    }
    return more;
  }

  void SetUp() override {
    TControlHarness::SetUp();
    tools::TService& service = MakeService(ServiceOptions());
    // Comes before the SetHandler call below, so that nothing installed here can take the place of
    // the test's overlay.
    tools::InstallSampleMode(service, root_->Path());
    // The county options come back as sent, overlaid with the test's values.
    service.SetHandler("LOADCOUNTYOPTIONS", SettingsOverlay("<none>"));
    StartService();

    MakeControl(CLSID_VelmorTiffViewer, IID_IVelmorTiffViewer);
    // A failure here leaves SetUp and the test body is skipped; the lines below dereference the
    // control.
    ASSERT_TRUE(control_);
    control_->Widget()->resize(700, 800);
    control_->Widget()->show();
  }

  // Display through the dispatch interface; the status it returned.
  com::HResult Display(int32_t imageID, const std::string& pages, std::string* error = nullptr) {
    // The values are positional. Only the image and its pages vary between tests; the rest are
    // fixed or come from the service started in SetUp.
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
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void.
    EXPECT_EQ(control_->GetIDsOfNames(u"Display", id), com::S_OK);
    com::ExcepInfo excep;
    com::Variant result;
    const com::HResult hr = control_->Invoke(id, com::DISPATCH_METHOD, args, &result, &excep);
    // Written on success too, so a text left from an earlier call does not linger in the caller's
    // string.
    if (error) *error = std::string(excep.description.begin(), excep.description.end());
    return hr;
  }

  TfraImage& Frame() { return *control_->fraImage(); }
  QAction* Act(const char* name) {
    QAction* a = Frame().Action(name);
    EXPECT_TRUE(a) << name;
    return a;
  }
  bool Enabled(const char* action) { return Act(action)->isEnabled(); }
  void Run(const char* action) {
    // An explicitly disabled QAction ignores trigger() silently, so without this check a test
    // would go on as if the action had run. The ASSERT leaves only Run, not the test that called
    // it.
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
    for (const auto& r : Requests("GETIMAGEPAGE"))
      if (r.Param("PageNo") != "-1") pages.push_back(r.Param("PageNo"));
    return pages;
  }
  std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    // Only the file name is kept, because the folder lies under a temporary root whose path
    // differs from run to run.
    for (const auto& f : Frame().PageFiles) names.push_back(fs::path(f).filename().string());
    return names;
  }
};

}  // namespace corvinel::testing
