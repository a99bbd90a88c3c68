// The image frame on its own: the rubber-band zoom limits, the modes, moving pages of a
// multi-page file, unreadable page files, edits and their save, the About box.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "client/SearchManagerClient.h"
#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/Thumbnails.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ImageFrameFixture.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

using ImageFrame = testing::ImageFrameTest;

TEST_F(ImageFrame, RubberBandZoomLimits) {
  frame_->PageFiles = {File("a.001", 1)};
  frame_->DisplayPage();
  const struct {
    int width, height;
    double scale;
    bool zooms;
  } cases[] = {
      {30, 10, 50, false},    {30, 10, 100, false},  {200, 200, 100, true}, {200, 200, 50, true},
      {200, 200, 150, false}, {600, 500, 150, true}, {600, 500, 250, true}, {600, 500, 310, false},
      {-200, 200, 50, false},  // a band dragged leftwards has a negative area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.scale));
    frame_->SetZoomType(ztZoom1);
    frame_->ImageHandler->SetScalePercent(c.scale);
    frame_->ImageHandlerRubberband(10, 10, 10 + c.width, 10 + c.height);
    EXPECT_EQ(frame_->ZoomType() == ztFree, c.zooms);
  }
  // Select mode ignores bands.
  frame_->SetZoomType(ztZoom1);
  frame_->Action("actModeSelect")->trigger();
  ASSERT_TRUE(frame_->SelectMode());
  frame_->ImageHandlerRubberband(0, 0, 400, 400);
  EXPECT_EQ(frame_->ZoomType(), ztZoom1);
}

TEST_F(ImageFrame, ModesAndTheirCheckMarks) {
  frame_->PageFiles = {File("a.001", 1)};
  frame_->DisplayPage();
  EXPECT_TRUE(frame_->Action("actModePan")->isChecked());
  frame_->Action("actModeRubber")->trigger();
  EXPECT_EQ(frame_->ImageHandler->ControlMode(), image::TControlMode::RubberBand);
  EXPECT_TRUE(frame_->Action("actModeRubber")->isChecked());
  EXPECT_FALSE(frame_->Action("actModePan")->isChecked());
  frame_->Action("actModeSelect")->trigger();
  EXPECT_TRUE(frame_->SelectMode());
  EXPECT_EQ(frame_->ImageHandler->ControlMode(), image::TControlMode::None);
  EXPECT_TRUE(frame_->Action("actModeSelect")->isChecked());
  frame_->Action("actModePan")->trigger();
  EXPECT_FALSE(frame_->SelectMode());
  EXPECT_TRUE(frame_->Action("actModePan")->isChecked());
  EXPECT_FALSE(frame_->Action("actModeSelect")->isChecked());
  // Losing the page goes back to panning.
  frame_->Action("actModeRubber")->trigger();
  frame_->PageFiles = {" "};
  frame_->DisplayPage();
  EXPECT_EQ(frame_->ImageHandler->ControlMode(), image::TControlMode::Pan);
}

TEST_F(ImageFrame, MovingPagesOfAMultiPageFile) {
  frame_->MultiPage = true;
  frame_->PageFiles = {File("scan.tif", 1, 3)};
  frame_->DisplayPage();
  ASSERT_TRUE(frame_->HasImage());
  EXPECT_EQ(frame_->PageCount(), 3);
  std::vector<std::string> seen;
  frame_->OnPageSwap = [&](TfraImage&, int32_t a, int32_t b) {
    seen.push_back("swap " + std::to_string(a) + "," + std::to_string(b));
  };
  frame_->OnPageMove = [&](TfraImage&, int32_t a, int32_t b) {
    seen.push_back("move " + std::to_string(a) + "," + std::to_string(b));
  };
  frame_->MovePage(0, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"swap 0,1", "swap 1,2", "move 0,2"}));
  // The first page (mark 1 row) is now the last.
  const image::TTiffFile tiff(frame_->PageFiles[0]);
  EXPECT_EQ(image::ToQImage(tiff.ReadPage(2)).pixelIndex(0, 0), 1);
  EXPECT_EQ(image::ToQImage(tiff.ReadPage(2)).pixelIndex(0, 1), 0);
  EXPECT_EQ(image::ToQImage(tiff.ReadPage(0)).pixelIndex(0, 1), 1);

  seen.clear();
  frame_->MovePage(2, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"swap 1,2", "swap 0,1", "move 2,0"}));
  for (auto [from, to] : {std::pair{0, 0}, {-1, 1}, {0, 3}}) {
    seen.clear();
    frame_->MovePage(from, to);
    EXPECT_TRUE(seen.empty()) << from << "->" << to;
  }

  // Paging a multi-page file walks its TIFF pages.
  frame_->Action("actLast")->trigger();
  EXPECT_EQ(frame_->ImageHandler->CurrentPage(), 2);
  EXPECT_EQ(PageLabel(), "3/3");
  frame_->Action("actPageNext")->trigger();
  EXPECT_EQ(frame_->ImageHandler->CurrentPage(), 0);
}

TEST_F(ImageFrame, MovingPagesOfAListOfPageFiles) {
  // The marks are the black rows at the top of each page.
  auto mark = [](const std::string& file) {
    const QImage page = image::ToQImage(image::TTiffFile(file).ReadPage(0));
    int rows = 0;
    while (rows < page.height() && page.pixelIndex(0, rows) == 1) ++rows;
    return rows;
  };
  frame_->PageFiles = {File("D0000007.001", 10), File("D0000007.002", 20), File("D0000007.003", 30),
                       " "};
  frame_->DisplayPage();
  std::vector<std::string> seen;
  frame_->OnPageSwap = [&](TfraImage&, int32_t a, int32_t b) {
    seen.push_back(std::to_string(a) + "," + std::to_string(b));
  };
  frame_->MovePage(0, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"0,1", "1,2"}));
  std::vector<int> marks;
  for (int i = 0; i < 3; ++i) marks.push_back(mark(frame_->PageFiles[i]));
  EXPECT_EQ(marks, (std::vector<int>{20, 30, 10}));
  // A blank entry names no file: moving it changes no page.
  frame_->MovePage(3, 2);
  EXPECT_EQ(mark(frame_->PageFiles[2]), 10);
  EXPECT_FALSE(fs::exists(frame_->PageFiles[0] + ".swap"));
}

TEST_F(ImageFrame, AnUnreadablePageFileIsToldAndNotShown) {
  const fs::path bad = root_ / "bad.001";
  { std::ofstream(bad) << "not a tiff"; }
  frame_->PageFiles = {bad.string()};
  frame_->DisplayPage();
  EXPECT_FALSE(frame_->HasImage());
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_NE(ui_.Texts()[0].find("bad.001"), std::string::npos) << ui_.Texts()[0];
  EXPECT_EQ(Message(), "Missing " + bad.string());
}

TEST_F(ImageFrame, LoadImageWithoutAClientIsRefused) {
  frame_->Client = nullptr;
  EXPECT_THROW(frame_->LoadImage(), Exception);
}

TEST_F(ImageFrame, AThumbnailStripThatGoesFirstIsForgotten) {
  auto strip = std::make_unique<TVelmorThumbNails>();
  frame_->SetThumbNails(strip.get());
  ASSERT_TRUE(strip->OnThumbClick);
  strip.reset();  // the host's strip goes before the frame
  EXPECT_EQ(frame_->ThumbNails, nullptr);
  frame_->ShowThumbs(true);
  EXPECT_FALSE(frame_->ThumbsShown());
  frame_.reset();  // must not reach into the freed strip
}

TEST_F(ImageFrame, EditsOfAMultiPageFileAreWrittenToThePageShown) {
  frame_->MultiPage = true;
  const std::string file = File("scan.tif", 1, 3);
  frame_->PageFiles = {file};
  frame_->DisplayPage();
  ASSERT_TRUE(frame_->HasImage());
  frame_->GotoPage(1);
  frame_->Action("actRot90")->trigger();
  const image::TTiffFile tiff(file);
  ASSERT_EQ(tiff.PageCount(), 3);
  for (int p : {0, 2}) {
    EXPECT_EQ(tiff.PageInfo(p).Width, 200u) << p;
    EXPECT_EQ(tiff.PageInfo(p).Height, 300u) << p;
  }
  EXPECT_EQ(tiff.PageInfo(1).Width, 300u);
  EXPECT_EQ(tiff.PageInfo(1).Height, 200u);
  EXPECT_FALSE(frame_->Changed());
  EXPECT_FALSE(Enabled("actSave"));

  frame_->GotoPage(2);
  frame_->Action("actInvert")->trigger();
  EXPECT_EQ(image::ToQImage(tiff.ReadPage(2)).pixelIndex(150, 150), 1);  // white became ink
  EXPECT_EQ(image::ToQImage(tiff.ReadPage(0)).pixelIndex(150, 150), 0);
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

TEST_F(ImageFrame, AFailedSaveIsToldAndLosesNoFile) {
  const std::string file = File("p1.tif", 1);
  frame_->PageFiles = {file};
  frame_->DisplayPage();
  ASSERT_TRUE(frame_->HasImage());
  // The page file is spoilt behind the frame's back: the write-back cannot read it.
  { std::ofstream(file, std::ios::trunc) << "spoilt"; }
  frame_->Action("actRot90")->trigger();
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_NE(ui_.Texts()[0].find("could not be saved"), std::string::npos) << ui_.Texts()[0];
  EXPECT_TRUE(frame_->Changed());
  EXPECT_TRUE(Enabled("actSave"));  // it can be tried again
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(frame_->ImageHandler->PageImage().width(), 300);  // the shown page keeps the edit

  // With a sound file again the retry writes it.
  fs::remove(file);
  File("p1.tif", 1);
  frame_->Action("actSave")->trigger();
  EXPECT_FALSE(frame_->Changed());
  EXPECT_EQ(image::TTiffFile(file).PageInfo(0).Width, 300u);
}

TEST_F(ImageFrame, AnEditWithNoPagesLeftKeepsThePageFile) {
  const std::string file = File("p1.tif", 1);
  frame_->PageFiles = {file};
  frame_->DisplayPage();
  ASSERT_TRUE(frame_->HasImage());
  frame_->PageFiles.clear();  // the host emptied the list: the page count is 0
  frame_->Action("actInvert")->trigger();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(image::ReadQImage(file, 0).pixelIndex(150, 150), 0);  // not written either
}

}  // namespace
}  // namespace corvinel

namespace corvinel {
namespace {

// The About action of the pop-up menu and Help > About both show the imaging About box.
TEST_F(ImageFrame, AboutShowsTheAboutBox) {
  QAction* help = frame_->findChild<QAction*>("mnuAbout");
  ASSERT_NE(help, nullptr);
  for (QAction* command : {frame_->Action("actAbout"), help}) {
    SCOPED_TRACE(command->objectName().toStdString());
    std::string caption;
    ui_.AnswerModal("frmAbout", [&](QDialog& dialog) {
      caption = ui::FromQString(dialog.windowTitle());
      return int(ui::mrOK);
    });
    const size_t before = ui_.MessageCount();
    command->trigger();
    ASSERT_EQ(ui_.MessageCount(), before + 1);
    EXPECT_EQ(ui_.Messages().back().Kind, ui::TUiMessage::TKind::Modal);
    EXPECT_EQ(caption, "About Velmor Imaging");
  }
}

// A host that holds only the widget switches Scan and Redaction on through Qt's properties; the
// Scan action and button show and are enabled once the actions are brought up to date.
TEST_F(ImageFrame, HostsSwitchScanAndRedactionThroughProperties) {
  frame_->PageFiles = {File("D0000001.001", 1)};
  frame_->DisplayPage();
  QToolButton* scan = frame_->ToolBar->Button("btnScan");
  ASSERT_NE(scan, nullptr);
  EXPECT_FALSE(frame_->Action("actScan")->isEnabled());
  const std::string ini = (root_ / "viewer.ini").string();
  for (const char* name : {"CanScan", "ScanVisible", "CanRedact"})
    EXPECT_TRUE(frame_->setProperty(name, true)) << name;
  EXPECT_TRUE(frame_->setProperty("IniFileName", QString::fromStdString(ini)));
  ASSERT_TRUE(QMetaObject::invokeMethod(frame_.get(), "UpdateActions"));
  EXPECT_EQ(frame_->IniFile(), ini);
  EXPECT_EQ(frame_->property("IniFileName").toString().toStdString(), ini);
  EXPECT_TRUE(frame_->Action("actScan")->isEnabled());
  EXPECT_TRUE(frame_->Action("actRedac")->isEnabled());
  EXPECT_TRUE(frame_->ToolBar->ButtonVisible("btnScan"));
  EXPECT_TRUE(frame_->ToolBar->ButtonVisible("btnRedac"));
  // Off again: the button goes with it.
  EXPECT_TRUE(frame_->setProperty("ScanVisible", false));
  QMetaObject::invokeMethod(frame_.get(), "UpdateActions");
  EXPECT_FALSE(frame_->Action("actScan")->isEnabled());
  EXPECT_FALSE(frame_->ToolBar->ButtonVisible("btnScan"));
}

}  // namespace
}  // namespace corvinel
