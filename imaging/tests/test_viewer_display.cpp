// The viewer control's Display road: pages into the cache through the client, page 1 shown,
// navigation, zoom and rotation with their enabled states, the page modes and the settings.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QSpinBox>
#include <QStyle>

#include <cstdio>
#include <cstdlib>

#include "imaging/frame/Thumbnails.h"
#include "platform/image/gui/DisplayScale.h"
#include "platform/image/gui/QtBitmap.h"
#include "tests/support/ViewerHarness.h"

namespace corvinel::testing {
namespace {

class ViewerDisplay : public ViewerTest {};

TEST_F(ViewerDisplay, AllPagesArriveInTheCacheAndPageOneIsShown) {
  const int32_t id = SampleImage(4);
  ASSERT_NE(id, 0);
  ASSERT_EQ(Display(id, "ALL"), com::S_OK);

  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1", "4", "2", "3"}));
  const std::string stem = "D" + TImageIds::IdToText(id) + ".";
  EXPECT_EQ(PageNames(),
            (std::vector<std::string>{stem + "001", stem + "002", stem + "003", stem + "004"}));
  for (int p = 1; p <= 4; ++p) {
    const fs::path file = CacheFolder() / (stem + "00" + std::to_string(p));
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(image::TTiffFile(file).PageInfo(0).Compression, image::TTiffCompression::Group4);
  }
  EXPECT_EQ(ui_.MessageCount(), 0u) << (ui_.Texts().empty() ? "" : ui_.Texts()[0]);

  // Page 1 in the image control, at fit width, with the page label and no download panel.
  auto& f = Frame();
  EXPECT_TRUE(f.HasImage());
  EXPECT_EQ(ShownFile(), stem + "001");
  EXPECT_EQ(PageLabel(), "1/4");
  EXPECT_TRUE(f.lblMessage->isHidden());
  EXPECT_TRUE(f.panDownloading->isHidden());
  EXPECT_FALSE(f.ImageHandler->isHidden());
  EXPECT_TRUE(f.panProgress->isHidden());
  EXPECT_EQ(Text(f.panProgressCaption), " Download completed.");
  EXPECT_EQ(f.gagProgress->value(), 100);
  EXPECT_EQ(f.ZoomType(), ztFitWidth);
  EXPECT_TRUE(Act("actFitWidth")->isChecked());
  EXPECT_FALSE(Act("actBestFit")->isChecked());
  EXPECT_FALSE(f.RefreshTimer->isActive());
  // What the index record said about the document.
  EXPECT_FALSE(f.DocumentNo().empty());
  EXPECT_EQ(f.DocumentNo(), f.IndexRecord().DocNo());
  EXPECT_NE(f.ImagePath().find(std::to_string(id)), std::string::npos);

  // The viewer's own switches: scanning and redaction off, thumbnails allowed; the scan and
  // save buttons hidden.
  EXPECT_FALSE(f.CanScan);
  EXPECT_FALSE(f.CanRedact);
  EXPECT_TRUE(f.CanShowThumbs);
  EXPECT_FALSE(f.ToolBar->ButtonVisible("btnScan"));
  EXPECT_FALSE(f.ToolBar->ButtonVisible("btnSave"));
  EXPECT_FALSE(f.ToolBar->ButtonVisible("btnRedac"));
  EXPECT_FALSE(f.ToolBar->ButtonVisible("btnMissingImg"));  // EnableMissingImage defaults off
  EXPECT_EQ(f.ThumbNails, control_->uthThumbs());
  EXPECT_TRUE(control_->uthThumbs()->isHidden());

  // Enabled with a page: the page-bound actions, by the built-in TRUE settings print, mail,
  // Save As, copy and select.
  for (const char* a :
       {"actZoomIn",   "actZoomOut",  "actBestFit",    "actFitWidth",    "actZoom1",
        "actRot90",    "actRot180",   "actRot270",     "actRotateAll90", "actInvert",
        "actDeskew",   "actModePan",  "actModeRubber", "actModeSelect",  "actPrint",
        "actPrintAll", "actMail",     "actSaveAs",     "actCopy",        "actShowThumbs",
        "actPageNext", "actPageBack", "actFirst",      "actLast",        "actGotoPage"})
    EXPECT_TRUE(Enabled(a)) << a;
  for (const char* a : {"actScan", "actRedac", "actSave"}) EXPECT_FALSE(Enabled(a)) << a;
  EXPECT_TRUE(Act("actModePan")->isChecked());
}

// The viewer's client asks without compression and names the order, company and user it was
// given; the page-view events carry the order's user.
TEST_F(ViewerDisplay, RequestsNameTheDisplayedOrderUncompressed) {
  const int32_t id = SampleImage(2);
  ASSERT_EQ(Display(id, "ALL"), com::S_OK);
  const auto requests = service_->Requests();
  ASSERT_FALSE(requests.empty());
  bool viewEvent = false;
  for (const auto& r : requests) {
    SCOPED_TRACE(r.Action);
    EXPECT_EQ(r.Param("Compression"), "");
    EXPECT_EQ(r.Param("OrderID"), "1001");
    EXPECT_EQ(r.Param("Company"), "Smith & Co.");
    EXPECT_EQ(r.Param("UserID"), "u17");
    EXPECT_EQ(r.Param("County"), tools::kSampleCounty);
    if (r.Action == "LOGEVENTS" && r.Body.find("VIEW") != std::string::npos) {
      viewEvent = true;
      EXPECT_NE(r.Body.find("\"Jane Examiner\""), std::string::npos) << r.Body;
    }
  }
  EXPECT_TRUE(viewEvent);
}

TEST_F(ViewerDisplay, NavigationWrapsAndGotoAsksForThePage) {
  const int32_t id = SampleImage(4);
  ASSERT_EQ(Display(id, "all"), com::S_OK);
  const std::string stem = "D" + TImageIds::IdToText(id) + ".";

  const struct {
    const char* action;
    const char* label;
  } steps[] = {
      {"actPageNext", "2/4"}, {"actPageNext", "3/4"},
      {"actLast", "4/4"},     {"actPageNext", "1/4"},  // past the last page: the first
      {"actPageBack", "4/4"},                          // before the first page: the last
      {"actFirst", "1/4"},    {"actPageBack", "4/4"},
  };
  for (const auto& s : steps) {
    Run(s.action);
    EXPECT_EQ(PageLabel(), s.label) << s.action;
    EXPECT_EQ(ShownFile(), stem + "00" + std::string(1, s.label[0])) << s.action;
    EXPECT_TRUE(Frame().HasImage());
  }

  // Goto Page: the dialog comes preset with the page shown and its limits; OK takes its value.
  int preset = 0, maximum = 0;
  ui_.AnswerModal("frmGotoPage", [&](QDialog& d) {
    auto* spin = d.findChild<QSpinBox*>("spnPage");
    preset = spin->value();
    maximum = spin->maximum();
    spin->setValue(2);
    return int(ui::mrOK);
  });
  Run("actGotoPage");
  EXPECT_EQ(preset, 4);
  EXPECT_EQ(maximum, 4);
  EXPECT_EQ(PageLabel(), "2/4");
  // Cancel keeps the page; a typed value past the end is held at the last page.
  ui_.AnswerModal("frmGotoPage", [](QDialog& d) {
    d.findChild<QSpinBox*>("spnPage")->setValue(3);
    return int(ui::mrCancel);
  });
  Run("actGotoPage");
  EXPECT_EQ(PageLabel(), "2/4");
  ui_.AnswerModal("frmGotoPage", [](QDialog& d) {
    d.findChild<QSpinBox*>("spnPage")->setValue(99);
    return int(ui::mrOK);
  });
  Run("actGotoPage");
  EXPECT_EQ(PageLabel(), "4/4");
}

TEST_F(ViewerDisplay, ZoomTypesAndSteps) {
  ASSERT_EQ(Display(SampleImage(2), "FIRSTLAST"), com::S_OK);
  const double fitWidth = Scale();
  EXPECT_GT(fitWidth, 1.0);
  EXPECT_LT(fitWidth, 100.0);

  const struct {
    const char* action;
    double scale;
  } types[] = {{"actZoom1", 100}, {"actZoom2", 50}, {"actZoom3", 33}, {"actZoom4", 25}};
  for (const auto& t : types) {
    Run(t.action);
    EXPECT_DOUBLE_EQ(Scale(), t.scale) << t.action;
    EXPECT_TRUE(Act(t.action)->isChecked());
    EXPECT_FALSE(Act("actFitWidth")->isChecked());
  }
  // The zoom type stays for the next page.
  Run("actPageNext");
  EXPECT_DOUBLE_EQ(Scale(), 25);

  Run("actZoom1");
  std::vector<double> in;
  for (int i = 0; i < 7; ++i) {
    Run("actZoomIn");
    in.push_back(Scale());
  }
  EXPECT_EQ(in, (std::vector<double>{125, 156, 195, 243, 303, 303, 303}));
  EXPECT_EQ(Frame().ZoomType(), ztFree);
  for (const char* a : {"actFitWidth", "actBestFit", "actZoom1"})
    EXPECT_FALSE(Act(a)->isChecked()) << a;

  Run("actZoom1");
  std::vector<double> out;
  for (int i = 0; i < 7; ++i) {
    Run("actZoomOut");
    out.push_back(Scale());
  }
  EXPECT_EQ(out, (std::vector<double>{75, 56, 42, 31, 23, 23, 23}));

  Run("actBestFit");
  EXPECT_TRUE(Act("actBestFit")->isChecked());
  EXPECT_LT(Scale(), fitWidth);  // a whole portrait page is smaller than its full width
  Run("actFitWidth");
  EXPECT_NEAR(Scale(), fitWidth, 0.01);
}

TEST_F(ViewerDisplay, RotationIsWrittenIntoTheCachedPage) {
  const int32_t id = SampleImage(2);
  ASSERT_EQ(Display(id, "FIRST"), com::S_OK);
  ASSERT_EQ(Frame().PageFiles.size(), 1u);
  const fs::path file = Frame().PageFiles[0];
  const image::TTiffPageInfo before = image::TTiffFile(file).PageInfo(0);
  ASSERT_GT(before.Height, before.Width);

  Run("actRot90");
  image::TTiffPageInfo after = image::TTiffFile(file).PageInfo(0);
  EXPECT_EQ(after.Width, before.Height);
  EXPECT_EQ(after.Height, before.Width);
  EXPECT_EQ(after.Compression, image::TTiffCompression::Group4);
  EXPECT_FALSE(Enabled("actSave"));  // saved at once
  EXPECT_FALSE(Frame().Changed());

  // Shown again, the page comes from the file rotated; a second Display takes it from the cache.
  Run("actFirst");
  EXPECT_EQ(Frame().ImageHandler->PageImage().width(), int(before.Height));
  service_->ClearRequests();
  ASSERT_EQ(Display(id, "FIRST"), com::S_OK);
  EXPECT_TRUE(PagesAsked().empty());
  EXPECT_EQ(Frame().ImageHandler->PageImage().width(), int(before.Height));

  Run("actRot270");
  after = image::TTiffFile(file).PageInfo(0);
  EXPECT_EQ(after.Width, before.Width);
}

TEST_F(ViewerDisplay, PageModes) {
  const int32_t id = SampleImage(4);
  const struct {
    const char* pages;
    std::vector<std::string> fetched;
    const char* answer;  // SELECT's page prompt
  } cases[] = {
      {"first", {"1"}, nullptr},
      {"FirstLast", {"1", "4"}, nullptr},
      {" FIRST", {"1", "4", "2", "3"}, nullptr},  // a leading blank is no mode word
      {"", {"1", "4", "2", "3"}, nullptr},
      {"select", {"3"}, "3"},
      {"SELECT", {"1", "4", "2", "3"}, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    TearDown();
    SetUp();
    if (c.answer) ui_.Answer(ui::kInputBoxName, ui::mrOK, c.answer);
    ASSERT_EQ(Display(id, c.pages), com::S_OK);
    EXPECT_EQ(PagesAsked(), c.fetched);
    EXPECT_EQ(Frame().PageFiles.size(), c.fetched.size());
    EXPECT_TRUE(Frame().HasImage());
    EXPECT_EQ(PageLabel(), "1/" + std::to_string(c.fetched.size()));
    // The fetch ended properly also in SELECT mode: no timer left pumping.
    EXPECT_FALSE(Frame().RefreshTimer->isActive());
    EXPECT_EQ(ui_.Pending(), 0u);
    if (c.answer) {
      ASSERT_EQ(ui_.MessageCount(), 1u) << ui_.Texts().back();
      EXPECT_EQ(ui_.Messages()[0].Caption, "Page Number");
      EXPECT_EQ(ui_.Messages()[0].Text, "Page number between 1 and 4?");
    }
  }
}

TEST_F(ViewerDisplay, OnePageDocumentDisablesGotoButKeepsPaging) {
  ASSERT_EQ(Display(SampleImage(1), "SELECT"), com::S_OK);
  EXPECT_EQ(ui_.MessageCount(), 0u);  // never asks for a page
  EXPECT_EQ(PageLabel(), "1/1");
  EXPECT_FALSE(Enabled("actGotoPage"));
  EXPECT_TRUE(Enabled("actPageNext"));
  Run("actPageNext");
  EXPECT_EQ(PageLabel(), "1/1");
  EXPECT_TRUE(Frame().HasImage());
}

TEST_F(ViewerDisplay, ADocumentWithoutPages) {
  // No such image: the count is 0, nothing is fetched, the frame says so.
  ASSERT_EQ(Display(999999, "ALL"), com::S_OK);
  auto& f = Frame();
  EXPECT_TRUE(PagesAsked().empty());
  EXPECT_FALSE(f.HasImage());
  EXPECT_EQ(Text(f.panDownloading), "No Image Found.");
  EXPECT_FALSE(f.panDownloading->isHidden());
  EXPECT_EQ(Text(f.lblMessage), "No Image");
  EXPECT_FALSE(f.RefreshTimer->isActive());
  for (const char* a : {"actZoomIn", "actRot90", "actPrint", "actMail", "actSaveAs", "actCopy",
                        "actModeSelect", "actShowThumbs", "actPageNext", "actGotoPage"})
    EXPECT_FALSE(Enabled(a)) << a;
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

TEST_F(ViewerDisplay, FailedRequestsAreShownInTheFrame) {
  service_->SetFailure("GETDOCINFOFROMIMGID", tools::ParseFailRule("status:500:Busy"));
  ASSERT_EQ(Display(SampleImage(2), "ALL"), com::S_OK);  // the host hears nothing of it
  ASSERT_GE(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Texts()[0].rfind("Error: ", 0), 0u) << ui_.Texts()[0];
  EXPECT_EQ(Text(Frame().panDownloading), "Not Downloaded.");
  EXPECT_FALSE(Frame().HasImage());
  EXPECT_FALSE(Frame().RefreshTimer->isActive());
}

TEST_F(ViewerDisplay, SettingsSwitchPrintMailAndSave) {
  Setting("CanPrintImage", "0");
  Setting("CanEmailImage", "false");
  Setting("CanSaveImage", "TRUE");
  Setting("EnableMissingImage", "1");
  ASSERT_EQ(Display(SampleImage(2), "ALL"), com::S_OK);
  auto& f = Frame();
  EXPECT_FALSE(f.CanPrintImage);
  EXPECT_FALSE(f.CanEmailImage);
  EXPECT_TRUE(f.CanSaveImage);
  for (const char* a : {"actPrint", "actPrintAll", "actPrintViewed", "actMail"})
    EXPECT_FALSE(Enabled(a)) << a;
  for (const char* a : {"actSaveAs", "actCopy", "actModeSelect"}) EXPECT_TRUE(Enabled(a)) << a;
  // The missing-image report is shown, but usable only while no page is shown.
  EXPECT_TRUE(f.ToolBar->ButtonVisible("btnMissingImg"));
  EXPECT_FALSE(f.ToolBar->Button("btnMissingImg")->isEnabled());

  TearDown();
  SetUp();
  Setting("CanSaveImage", "False");
  ASSERT_EQ(Display(SampleImage(2), "ALL"), com::S_OK);
  for (const char* a : {"actSaveAs", "actCopy", "actModeSelect"}) EXPECT_FALSE(Enabled(a)) << a;
  EXPECT_TRUE(Enabled("actPrint"));
}

TEST_F(ViewerDisplay, ASettingThatIsNoBooleanFailsDisplayAfterTheDownload) {
  Setting("CanPrintImage", "yes");
  const int32_t id = SampleImage(2);
  std::string error;
  EXPECT_NE(Display(id, "ALL", &error), com::S_OK);
  EXPECT_EQ(error, "'yes' is not a valid boolean value");
  EXPECT_EQ(Frame().PageFiles.size(), 2u);
  for (const auto& f : Frame().PageFiles) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_FALSE(Frame().HasImage());  // no page shown
  EXPECT_EQ(Frame().ThumbNails, nullptr);

  // A key the list lacks reads as the empty text and fails the same way.
  TearDown();
  SetUp();
  Setting("CanEmailImage", "<none>");
  EXPECT_NE(Display(id, "ALL", &error), com::S_OK);
  EXPECT_EQ(error, "'' is not a valid boolean value");
}

TEST_F(ViewerDisplay, ASecondDisplayShowsOnlyTheSecondDocument) {
  const int32_t a = SampleImage(4);
  const int32_t b = SampleImage(2);
  ASSERT_NE(a, b);
  ASSERT_EQ(Display(a, "ALL"), com::S_OK);
  Run("actLast");
  ASSERT_EQ(Display(b, "ALL"), com::S_OK);
  const std::string stem = "D" + TImageIds::IdToText(b) + ".";
  EXPECT_EQ(PageNames(), (std::vector<std::string>{stem + "001", stem + "002"}));
  EXPECT_EQ(PageLabel(), "1/2");
  EXPECT_EQ(ShownFile(), stem + "001");
  EXPECT_EQ(control_->Client()->County, tools::kSampleCounty);
  EXPECT_EQ(control_->Client()->Compression, 0);
  EXPECT_EQ(control_->Client()->Order->OrderInfo().Company(), "Smith & Co.");
}

TEST_F(ViewerDisplay, ADisplayArrivingDuringTheFetchIsRefused) {
  const int32_t a = SampleImage(4);
  const int32_t b = SampleImage(2);
  ASSERT_EQ(Display(a, "ALL"), com::S_OK);
  // The host calls again while the frame works on the next document (as messages are pumped).
  com::HResult nested = com::S_OK;
  std::string error;
  Frame().OnHasImageChange = [&](TfraImage& f) {
    if (f.Fetching() && nested == com::S_OK) nested = Display(a, "ALL", &error);
  };
  ASSERT_EQ(Display(b, "ALL"), com::S_OK);
  EXPECT_NE(nested, com::S_OK);
  EXPECT_EQ(error, "The pages of a document are still being fetched.");
  EXPECT_EQ(PageLabel(), "1/2");  // the outer call finished with its own document
  EXPECT_EQ(Frame().ImageID, b);
  Frame().OnHasImageChange = nullptr;
}

TEST_F(ViewerDisplay, ThumbnailsFollowThePage) {
  ASSERT_EQ(Display(SampleImage(4), "ALL"), com::S_OK);
  auto* strip = control_->uthThumbs();
  Run("actShowThumbs");
  EXPECT_TRUE(Act("actShowThumbs")->isChecked());
  EXPECT_FALSE(strip->isHidden());
  EXPECT_EQ(strip->Count(), 4);
  EXPECT_EQ(strip->SelectedIndex(), 0);
  Run("actPageNext");
  EXPECT_EQ(strip->SelectedIndex(), 1);
  // A click on a thumbnail shows that page.
  ASSERT_TRUE(strip->OnThumbClick);
  strip->OnThumbClick(*strip, "", 3, image::TTiffCompression::None, "");
  EXPECT_EQ(PageLabel(), "4/4");
  EXPECT_EQ(strip->SelectedIndex(), 3);
  Run("actShowThumbs");
  EXPECT_TRUE(strip->isHidden());
  EXPECT_EQ(strip->Count(), 0);
}

TEST_F(ViewerDisplay, EventsReachTheSinkAndKeyPressCanBeSwallowed) {
  // A key the form's own handler sees is ignored by it (the event comes back not accepted); a
  // swallowed key never reaches that handler (the event stays accepted).
  auto send = [this](const char* text) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
    QApplication::sendEvent(control_->Widget(), &key);
    return key.isAccepted();
  };
  EXPECT_FALSE(send("a"));  // no sink: nothing fired, the key goes on

  std::vector<com::DispId> fired;
  std::int16_t seenKey = 0;
  bool swallow = false;
  auto sink = std::make_shared<com::TFunctionSink>([&](com::DispId id, com::TArguments& args) {
    fired.push_back(id);
    if (id != evOnKeyPress) return;
    seenKey = args[0].ToInt16();
    if (swallow) args[0] = com::Variant(std::int16_t{0});
  });
  std::uint32_t cookie = 0;
  ASSERT_EQ(control_->FindConnectionPoint(DIID_IVelmorTiffViewerEvents)->Advise(sink, cookie),
            com::S_OK);
  EXPECT_FALSE(send("b"));
  EXPECT_EQ(seenKey, 'b');
  swallow = true;
  EXPECT_TRUE(send("c"));
  EXPECT_EQ(seenKey, 'c');
  EXPECT_EQ(std::count(fired.begin(), fired.end(), evOnKeyPress), 2);
  EXPECT_EQ(com::GetProperty(*control_, "Caption").ToAnsi(), "VelmorTiffViewer");
  EXPECT_EQ(control_->FindConnectionPoint(IID_IVelmorTiffViewer), nullptr);
  control_->Events().Unadvise(cookie);
}

TEST_F(ViewerDisplay, FivePagesFetchInOrderWithCaptionsAndViewEvents) {
  // The plant's documents are shorter: one of them is answered as five G4 pages.
  const int32_t id = SampleImage(2);
  static const tools::TSamplePlant plant;
  const std::string body = plant.PageImage(id, 1);
  ASSERT_FALSE(body.empty());
  service_->SetHandler("GETIMAGEPAGE", [body](const tools::TServiceRequest& r) {
    const int page = std::atoi(r.Param("PageNo").c_str());
    return tools::TServiceAnswer{200, "", page == -1 ? "5" : page >= 1 && page <= 5 ? body : ""};
  });
  // The progress caption as the fetch shows it between its steps (it pumps messages).
  std::vector<std::string> captions;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const std::string now = Text(Frame().panProgressCaption);
    if (captions.empty() || captions.back() != now) captions.push_back(now);
  });
  watch.start();
  ASSERT_EQ(Display(id, "ALL"), com::S_OK);
  watch.stop();

  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1", "5", "2", "3", "4"}));
  const std::string stem = "D" + TImageIds::IdToText(id) + ".";
  std::vector<std::string> expected;
  for (int p = 1; p <= 5; ++p) {
    expected.push_back(stem + "00" + std::to_string(p));
    EXPECT_TRUE(fs::is_regular_file(CacheFolder() / expected.back())) << expected.back();
  }
  EXPECT_EQ(PageNames(), expected);
  EXPECT_EQ(Frame().CacheFolder(), CacheFolder().string());

  // Each page is announced before its request; the last word is the completion.
  std::vector<std::string> downloading;
  for (const auto& c : captions)
    if (c.rfind(" Downloading ", 0) == 0) downloading.push_back(c);
  EXPECT_EQ(downloading,
            (std::vector<std::string>{" Downloading 1\\5", " Downloading 5\\5", " Downloading 2\\5",
                                      " Downloading 3\\5", " Downloading 4\\5"}));
  EXPECT_EQ(Text(Frame().panProgressCaption), " Download completed.");

  // One VIEW usage event per page, in the fetch order.
  std::vector<std::string> views;
  for (const auto& r : service_->Requests()) {
    if (r.Action != "LOGEVENTS" || r.Body.find("VIEW") == std::string::npos) continue;
    const std::string key = "ImageId " + std::to_string(id) + " Page ";
    const size_t at = r.Body.find(key);
    ASSERT_NE(at, std::string::npos) << r.Body;
    views.push_back(r.Body.substr(at + key.size(), 1));
  }
  EXPECT_EQ(views, (std::vector<std::string>{"1", "5", "2", "3", "4"}));
}

TEST_F(ViewerDisplay, ACachedDocumentIsNotTakenForTheMultiPageFileBeforeIt) {
  const int32_t id = SampleImage(4);
  ASSERT_EQ(Display(id, "ALL"), com::S_OK);
  Frame().MultiPage = true;  // what a multi-page document shown before leaves
  service_->ClearRequests();
  ASSERT_EQ(Display(id, "ALL"), com::S_OK);
  EXPECT_TRUE(PagesAsked().empty());
  EXPECT_FALSE(Frame().MultiPage);
  EXPECT_EQ(PageNames().size(), 4u);
  EXPECT_EQ(PageLabel(), "1/4");
  Run("actPageNext");
  EXPECT_EQ(PageLabel(), "2/4");
}

// What tiffinfo reports of a page file: "Image Width: 2550 Image Length: 3300" and the like.
std::string TiffInfo(const fs::path& file) {
  const std::string command = "tiffinfo '" + file.string() + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST_F(ViewerDisplay, RotationAndInversionAsTiffinfoReadsThePageFile) {
  if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "tiffinfo (libtiff-tools) is not installed";
  const int32_t id = SampleImage(2);
  ASSERT_EQ(Display(id, "FIRST"), com::S_OK);
  const fs::path file = Frame().PageFiles.at(0);
  const image::TTiffPageInfo before = image::TTiffFile(file).PageInfo(0);
  const std::string size = "Image Width: " + std::to_string(before.Width) +
                           " Image Length: " + std::to_string(before.Height);
  const std::string turned = "Image Width: " + std::to_string(before.Height) +
                             " Image Length: " + std::to_string(before.Width);
  ASSERT_NE(TiffInfo(file).find(size), std::string::npos) << TiffInfo(file);

  auto ink = [&] {
    const QImage page = image::ReadQImage(file, 0);
    long black = 0;  // a turn keeps every pixel, so the count is exact
    for (int y = 0; y < page.height(); ++y) {
      const uchar* line = page.constScanLine(y);
      const int whole = page.width() / 8;
      for (int b = 0; b < whole; ++b) black += __builtin_popcount(line[b]);
      for (int x = whole * 8; x < page.width(); ++x) black += page.pixelIndex(x, y);
    }
    return black;
  };
  const long inkBefore = ink();
  const struct {
    const char* action;
    const std::string* size;
    bool inverted;
  } steps[] = {{"actRot90", &turned, false},
               {"actInvert", &turned, true},
               {"actRot270", &size, true},
               {"actInvert", &size, false}};
  for (const auto& s : steps) {
    Run(s.action);
    const std::string info = TiffInfo(file);
    EXPECT_NE(info.find(*s.size), std::string::npos) << s.action << "\n" << info;
    EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: min-is-white"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    // Inverted, the sparse ink of a page becomes most of it.
    if (s.inverted) EXPECT_GT(ink(), 4 * inkBefore) << s.action;
    else EXPECT_EQ(ink(), inkBefore) << s.action;
  }
}

}  // namespace
}  // namespace corvinel::testing

namespace corvinel::testing {
namespace {

class NewDocument : public ViewerTest {
 protected:
  // The page fills the control's width less its scroll bars, as Fit Width makes it.
  void ExpectFitWidth() {
    image::TDocumentImage& control = *Frame().ImageHandler;
    ASSERT_TRUE(control.HasPage());
    const int bar = control.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &control);
    EXPECT_DOUBLE_EQ(Scale(),
                     image::FitWidthScale(control.width(), bar, control.PageImage().width()));
    EXPECT_GT(Scale() * control.PageImage().width() / 100, control.width() / 2);
  }
};

// Each newly opened document shows its first page at the zoom type, whatever came before.
TEST_F(NewDocument, FirstPageShowsAtTheZoomType) {
  const int32_t a = SampleImage(3), b = SampleImage(2);
  ASSERT_NE(a, b);
  for (const char* pages : {"ALL", "FIRST"}) {
    SCOPED_TRACE(pages);
    ASSERT_EQ(Display(a, pages), com::S_OK);
    EXPECT_TRUE(Act("actFitWidth")->isChecked());
    ExpectFitWidth();
    ASSERT_EQ(Display(b, pages), com::S_OK);
    ExpectFitWidth();
  }
  // A viewer behind another tab while the document opens is laid out only when it comes to the
  // front: the page then fits the control as it stands.
  control_->Widget()->hide();
  control_->Widget()->resize(900, 700);
  ASSERT_EQ(Display(b, "ALL"), com::S_OK);
  control_->Widget()->show();
  QApplication::processEvents();
  ExpectFitWidth();
  // Every Display starts at Fit Width, also after the user chose another zoom.
  Run("actBestFit");
  ASSERT_EQ(Display(a, "ALL"), com::S_OK);
  EXPECT_EQ(Frame().ZoomType(), ztFitWidth);
  EXPECT_TRUE(Act("actFitWidth")->isChecked());
  EXPECT_FALSE(Act("actBestFit")->isChecked());
  ExpectFitWidth();
}

// The thumbnail strip shows the pages of the document now open, and a click on one shows it.
TEST_F(NewDocument, ThumbnailStripFollowsTheDocument) {
  const struct { int pagesA, pagesB; } cases[] = {{3, 1}, {3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pagesB);
    TearDown();
    SetUp();
    const int32_t a = SampleImage(c.pagesA), b = SampleImage(c.pagesB);
    ASSERT_EQ(Display(a, "ALL"), com::S_OK);
    auto* strip = control_->uthThumbs();
    Run("actShowThumbs");
    ASSERT_EQ(strip->Count(), c.pagesA);
    ASSERT_EQ(Display(b, "ALL"), com::S_OK);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->Count(), c.pagesB);
    EXPECT_EQ(strip->SelectedIndex(), 0);
    const int last = c.pagesB - 1;
    strip->OnThumbClick(*strip, "", int16_t(last), image::TTiffCompression::None, "");
    EXPECT_EQ(PageLabel(), std::to_string(c.pagesB) + "/" + std::to_string(c.pagesB));
    EXPECT_TRUE(Frame().HasImage());
    EXPECT_TRUE(Frame().lblMessage->isHidden()) << Text(Frame().lblMessage);
    EXPECT_TRUE(Enabled("actPrint") || !Frame().CanPrintImage);
    EXPECT_TRUE(Enabled("actRot90"));
    EXPECT_EQ(ShownFile(), "D" + TImageIds::IdToText(b) + ".00" + std::to_string(c.pagesB));
  }
}

}  // namespace
}  // namespace corvinel::testing
