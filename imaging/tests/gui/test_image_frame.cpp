// The image frame on its own: page lists with missing and blank entries, the action state
// without a page, the rubber-band zoom limits, moving pages of a multi-page file, the modes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QToolButton>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/SearchManagerClient.h"
#include "imaging/ImageFrame.h"
#include "imaging/Thumbnails.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

// A bilevel page of the given size with a black bar whose height tells the pages apart.
QImage Page(int width, int height, int mark) {
  // One bit per pixel: index 0 is white and 1 is black, so a pixelIndex of 1 in the tests below
  // means ink.
  QImage page(width, height, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(0);
  // Rows 0 to mark - 1 are inked over the left half. With mark 3 and width 200 that is x 0 to 99
  // in rows 0 to 2, so (0, 2) is ink for mark 3 but white for mark 2, and a point such as (150,
  // 150) is white whatever the mark.
  for (int y = 0; y < mark; ++y)
    for (int x = 0; x < width / 2; ++x) page.setPixel(x, y, 1);
  return page;
}

// Gives each test a shown frame with its own temporary root, a scripted responder in place of a
// user, and a client whose settings a test can rewrite. The frame holds only a plain pointer to
// client_, so the frame has to go before the client does.
class ImageFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side, and tests within one run, out of
    // each other's files.
    dir_ = fs::temp_directory_path() /
           ("corvinel-frame-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that crashed may have left a folder under the same process id.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    sys::SetRoot(dir_);
    // The responder is in place before the frame is built and is taken away only after the frame
    // is gone.
    scoped_ = std::make_unique<ui::TScopedUi>(ui_);
    client_.Settings.SetText("EnableMissingImage=TRUE\r\n");
    frame_ = std::make_unique<TfraImage>();
    frame_->resize(700, 900);
    frame_->show();
    frame_->Client = &client_;
    frame_->CanSaveImage = frame_->CanPrintImage = frame_->CanEmailImage = true;
    frame_->CanShowThumbs = true;
  }
  void TearDown() override {
    // Undoes SetUp in reverse order. A test may have reset frame_ itself already; resetting an
    // empty pointer does nothing.
    frame_.reset();
    scoped_.reset();
    sys::SetRoot({});
    // With an error code the removal does not throw, so a failed clean-up does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Writes a TIFF of 200x300 pages and returns its path. Each page gets one more row of ink than
  // the page before: File("scan.tif", 1, 3) has marks 1, 2 and 3. It only appends, so a file
  // already there under that name is not emptied first.
  std::string File(const std::string& name, int mark, int pages = 1) {
    const fs::path file = dir_ / name;
    image::TTiffFile tiff(file);
    for (int p = 0; p < pages; ++p) tiff.AppendPage(image::FromQImage(Page(200, 300, mark + p)), {});
    return file.string();
  }
  bool Enabled(const char* action) { return frame_->Action(action)->isEnabled(); }
  std::string Message() { return ui::FromQString(frame_->lblMessage->text()); }
  std::string PageLabel() { return ui::FromQString(frame_->lblPage->text()); }

  fs::path dir_;
  corvinel::testing::TScriptedGuiResponder ui_;
  std::unique_ptr<ui::TScopedUi> scoped_;
  TSearchManagerClient client_;
  std::unique_ptr<TfraImage> frame_;
};

TEST_F(ImageFrame, MissingAndBlankEntriesOfThePageList) {
  // Only the path is made up; no file is written there. The list therefore holds a good page, a
  // missing one, a good one and a blank one, and the label counts all four.
  const std::string gone = (dir_ / "gone.002").string();
  frame_->PageFiles = {File("a.001", 1), gone, File("c.003", 3), " "};
  frame_->DisplayPage();
  EXPECT_TRUE(frame_->HasImage());
  EXPECT_EQ(PageLabel(), "1/4");

  frame_->Action("actPageNext")->trigger();
  EXPECT_FALSE(frame_->HasImage());
  EXPECT_EQ(Message(), "Missing " + gone);
  EXPECT_FALSE(frame_->lblMessage->isHidden());
  EXPECT_EQ(PageLabel(), "2/4");
  // Without a page the page actions stay, the page-bound ones go, the report is usable.
  for (const char* a : {"actPageNext", "actPageBack", "actFirst", "actLast", "actGotoPage"})
    EXPECT_TRUE(Enabled(a)) << a;
  for (const char* a : {"actZoomIn", "actRot90", "actPrint", "actSaveAs", "actCopy"})
    EXPECT_FALSE(Enabled(a)) << a;
  // Usable here because SetUp switched EnableMissingImage on and no page is shown.
  EXPECT_TRUE(frame_->ToolBar->Button("btnMissingImg")->isEnabled());

  frame_->Action("actPageNext")->trigger();
  EXPECT_TRUE(frame_->HasImage());
  EXPECT_EQ(frame_->ImageHandler->FileName(), fs::path(frame_->PageFiles[2]));
  // Row 2 is inked only from mark 3 upwards; a.001 with mark 1 would give 0 here.
  EXPECT_EQ(frame_->ImageHandler->Page().pixelIndex(0, 2), 1);  // page 3's mark

  frame_->Action("actPageNext")->trigger();
  EXPECT_EQ(Message(), "No Image");
  EXPECT_FALSE(frame_->HasImage());
}

TEST_F(ImageFrame, ActionStateWithTheInitialBlankPage) {
  // A new frame holds one blank page and no page shown.
  EXPECT_EQ(frame_->PageFiles, (std::vector<std::string>{" "}));
  frame_->DisplayPage();
  EXPECT_EQ(Message(), "No Image");
  for (const char* a : {"actPageNext", "actPageBack", "actFirst", "actLast"})
    EXPECT_TRUE(Enabled(a)) << a;
  EXPECT_FALSE(Enabled("actGotoPage"));  // needs more than one page
  EXPECT_TRUE(frame_->ToolBar->ButtonVisible("btnMissingImg"));
  EXPECT_TRUE(frame_->ToolBar->Button("btnMissingImg")->isEnabled());
  // An unreadable setting ends the update quietly at that step.
  client_.Settings.SetText("EnableMissingImage=maybe\r\n");
  frame_->UpdateActions();
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

TEST_F(ImageFrame, CanSaveImageOffDisablesSaveAsCopyAndSelect) {
  // Set before DisplayPage, so that the action state worked out for the page already sees it.
  // Printing and the other modes hang on other conditions and must stay enabled.
  frame_->CanSaveImage = false;
  frame_->PageFiles = {File("a.001", 1)};
  frame_->DisplayPage();
  ASSERT_TRUE(frame_->HasImage());
  for (const char* a : {"actSaveAs", "actCopy", "actModeSelect"}) EXPECT_FALSE(Enabled(a)) << a;
  for (const char* a : {"actModePan", "actModeRubber", "actPrint"}) EXPECT_TRUE(Enabled(a)) << a;
}

TEST_F(ImageFrame, RubberBandZoomLimits) {
  frame_->PageFiles = {File("a.001", 1)};
  frame_->DisplayPage();
  // The same band can pass or fail with the scale: 200x200 zooms at 100 but not at 150, where
  // 600x500 still does. At 310 even the large band is refused, and 30x10 is too small at either
  // scale tried.
  const struct {
    int width, height;
    double scale;
    bool zooms;
  } cases[] = {
      {30, 10, 50, false},   {30, 10, 100, false},  {200, 200, 100, true}, {200, 200, 50, true},
      {200, 200, 150, false}, {600, 500, 150, true}, {600, 500, 250, true}, {600, 500, 310, false},
      {-200, 200, 50, false},  // a band dragged leftwards has a negative area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.scale));
    // A band that was accepted leaves ztFree behind, so each case starts again from a fixed zoom
    // type. The scale is set afterwards because the zoom type brings a scale of its own.
    frame_->SetZoomType(ztZoom1);
    frame_->ImageHandler->SetScalePercent(c.scale);
    frame_->ImageHandlerRubberband(10, 10, 10 + c.width, 10 + c.height);
    EXPECT_EQ(frame_->ZoomType() == ztFree, c.zooms);
  }
  // Select mode ignores bands.
  frame_->SetZoomType(ztZoom1);
  frame_->Action("actModeSelect")->trigger();
  ASSERT_TRUE(frame_->SelectMode());
  // 400x400 is larger than the 200x200 band that zooms at scale 100, so only select mode can be
  // the reason that nothing happens.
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
  // Selecting is a mode of the frame, not of the image control, which is given None meanwhile.
  EXPECT_EQ(frame_->ImageHandler->ControlMode(), image::TControlMode::None);
  EXPECT_TRUE(frame_->Action("actModeSelect")->isChecked());
  frame_->Action("actModePan")->trigger();
  EXPECT_FALSE(frame_->SelectMode());
  EXPECT_TRUE(frame_->Action("actModePan")->isChecked());
  EXPECT_FALSE(frame_->Action("actModeSelect")->isChecked());
  // Losing the page goes back to panning.
  frame_->Action("actModeRubber")->trigger();
  // The control is in RubberBand at this point, so the Pan expected below can only come from
  // losing the page.
  frame_->PageFiles = {" "};
  frame_->DisplayPage();
  EXPECT_EQ(frame_->ImageHandler->ControlMode(), image::TControlMode::Pan);
}

TEST_F(ImageFrame, MovingPagesOfAMultiPageFile) {
  frame_->MultiPage = true;
  frame_->PageFiles = {File("scan.tif", 1, 3)};
  frame_->DisplayPage();
  ASSERT_TRUE(frame_->HasImage());
  // The list has one entry; with MultiPage set the count comes from the pages inside the file.
  EXPECT_EQ(frame_->PageCount(), 3);
  std::vector<std::string> seen;
  frame_->OnPageSwap = [&](TfraImage&, int32_t a, int32_t b) {
    seen.push_back("swap " + std::to_string(a) + "," + std::to_string(b));
  };
  frame_->OnPageMove = [&](TfraImage&, int32_t a, int32_t b) {
    seen.push_back("move " + std::to_string(a) + "," + std::to_string(b));
  };
  frame_->MovePage(0, 2);
  // A move is carried out as swaps of neighbours, each reported, followed by one report of the
  // whole move. The marks go from 1, 2, 3 over 2, 1, 3 to 2, 3, 1.
  EXPECT_EQ(seen, (std::vector<std::string>{"swap 0,1", "swap 1,2", "move 0,2"}));
  // The first page (mark 1 row) is now the last.
  const image::TTiffFile tiff(frame_->PageFiles[0]);
  EXPECT_EQ(image::ToQImage(tiff.ReadPage(2)).pixelIndex(0, 0), 1);
  EXPECT_EQ(image::ToQImage(tiff.ReadPage(2)).pixelIndex(0, 1), 0);
  // The page with mark 2 now comes first, and its second row is inked.
  EXPECT_EQ(image::ToQImage(tiff.ReadPage(0)).pixelIndex(0, 1), 1);

  seen.clear();
  frame_->MovePage(2, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"swap 1,2", "swap 0,1", "move 2,0"}));
  // Moves that must do nothing: onto itself, from below the first page, and to index 3 where the
  // last is 2.
  for (auto [from, to] : {std::pair{0, 0}, {-1, 1}, {0, 3}}) {
    seen.clear();
    frame_->MovePage(from, to);
    EXPECT_TRUE(seen.empty()) << from << "->" << to;
  }

  // Paging a multi-page file walks its TIFF pages.
  frame_->Action("actLast")->trigger();
  EXPECT_EQ(frame_->ImageHandler->CurrentPage(), 2);
  EXPECT_EQ(PageLabel(), "3/3");
  // Next on the last page wraps round to the first.
  frame_->Action("actPageNext")->trigger();
  EXPECT_EQ(frame_->ImageHandler->CurrentPage(), 0);
}

TEST_F(ImageFrame, AnUnreadablePageFileIsToldAndNotShown) {
  const fs::path bad = dir_ / "bad.001";
  { std::ofstream(bad) << "not a tiff"; }
  frame_->PageFiles = {bad.string()};
  frame_->DisplayPage();
  EXPECT_FALSE(frame_->HasImage());
  // An assertion that stops the test, since the next line indexes the first message.
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_NE(ui_.Texts()[0].find("bad.001"), std::string::npos) << ui_.Texts()[0];
  EXPECT_EQ(Message(), "Missing " + bad.string());
}

TEST_F(ImageFrame, LoadImageWithoutAClientIsRefused) {
  // Loading needs the client, whereas DisplayPage works without one, as a later test shows.
  frame_->Client = nullptr;
  EXPECT_THROW(frame_->LoadImage(), Exception);
}

TEST_F(ImageFrame, AThumbnailStripThatGoesFirstIsForgotten) {
  auto strip = std::make_unique<TVelmorThumbNails>();
  // The frame keeps a plain pointer to the strip and hooks its click handler; the strip stays
  // owned by the test.
  frame_->SetThumbNails(strip.get());
  ASSERT_TRUE(strip->OnThumbClick);
  strip.reset();  // the host's strip goes before the frame
  EXPECT_EQ(frame_->ThumbNails, nullptr);
  frame_->ShowThumbs(true);
  EXPECT_FALSE(frame_->ThumbsShown());
  frame_.reset();  // must not reach into the freed strip
}

TEST_F(ImageFrame, EveryStepOfTheActionUpdateRunsWhenOneFails) {
  // The missing-image step cannot read its setting (no Boolean, or no client at all); the
  // steps after it still follow the page.
  for (const bool withClient : {true, false}) {
    SCOPED_TRACE(withClient ? "setting is no Boolean" : "no client");
    client_.Settings.SetText("EnableMissingImage=maybe\r\n");
    frame_->Client = withClient ? &client_ : nullptr;
    frame_->CanShowThumbs = true;
    frame_->PageFiles = {File("p1.tif", 1)};
    frame_->CurrentPage = 0;
    frame_->DisplayPage();
    ASSERT_TRUE(frame_->HasImage());
    for (const char* a : {"actMail", "actZoom1", "actPrint", "actZoomIn", "actModeSelect",
                          "actInvert", "actShowThumbs", "actSaveAs", "actCopy"})
      EXPECT_TRUE(Enabled(a)) << a;
    EXPECT_TRUE(frame_->ImageHandler->isEnabled());
    EXPECT_FALSE(frame_->ToolBar->ButtonVisible("btnMissingImg"));
    // The second half checks the other direction: actions enabled for the page before must be
    // switched off again although the same step still fails.
    frame_->PageFiles = {" "};
    frame_->DisplayPage();
    ASSERT_FALSE(frame_->HasImage());
    for (const char* a : {"actMail", "actZoom1", "actPrint", "actInvert", "actSaveAs"})
      EXPECT_FALSE(Enabled(a)) << a;
  }
}

TEST_F(ImageFrame, EditsOfAMultiPageFileAreWrittenToThePageShown) {
  frame_->MultiPage = true;
  const std::string file = File("scan.tif", 1, 3);
  frame_->PageFiles = {file};
  frame_->DisplayPage();
  ASSERT_TRUE(frame_->HasImage());
  frame_->GotoPage(1);
  frame_->Action("actRot90")->trigger();
  // Opened right after the turn with no save in between, so the edit must already be in the file.
  // Only page 1 may have changed from 200x300 to 300x200.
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
  // The point lies right of the bar and was white on every page. The tiff object is older than
  // this edit, so ReadPage has to deliver the file's present content.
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
  // The turn itself works on the page in memory; only writing it back fails.
  frame_->Action("actRot90")->trigger();
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_NE(ui_.Texts()[0].find("could not be saved"), std::string::npos) << ui_.Texts()[0];
  EXPECT_TRUE(frame_->Changed());
  EXPECT_TRUE(Enabled("actSave"));  // it can be tried again
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(frame_->ImageHandler->Page().width(), 300);  // the shown page keeps the edit

  // With a sound file again the retry writes it.
  fs::remove(file);
  // The new file is 200 wide again, so the width of 300 below can come only from the retried save.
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
  // No DisplayPage follows the emptied list, so the action runs in the state left by the page
  // shown before.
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
    // The answer is queued before the trigger, because the modal dialog has to be closed while the
    // trigger is still running. The title is read inside the callback, while the dialog exists.
    ui_.AnswerModal("frmAbout", [&](QDialog& dialog) {
      caption = ui::FromQString(dialog.windowTitle());
      return int(ui::mrOK);
    });
    // Messages add up over both rounds, so each round compares with its own starting count.
    const size_t before = ui_.MessageCount();
    command->trigger();
    ASSERT_EQ(ui_.MessageCount(), before + 1);
    EXPECT_EQ(ui_.Messages().back().Kind, ui::TUiMessage::TKind::Modal);
    EXPECT_EQ(caption, "About Velmor Imaging");
  }
}

}  // namespace
}  // namespace corvinel
