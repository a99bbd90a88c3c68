// The image frame with its output: the output's actions and the missing-image report follow
// the page list and the switches like the frame's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QToolButton>

#include "imaging/output/ImageFrameOutput.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/ui/ToolBar.h"
#include "tests/support/ImageFrameFixture.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

class ImageFrame : public testing::ImageFrameTest {
 protected:
  TImageFrameExtensions Extensions() override { return OutputExtensions(); }
};

TEST_F(ImageFrame, MissingAndBlankEntriesOfThePageList) {
  const std::string gone = (root_ / "gone.002").string();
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
  EXPECT_TRUE(frame_->ToolBar->Button("btnMissingImg")->isEnabled());

  frame_->Action("actPageNext")->trigger();
  EXPECT_TRUE(frame_->HasImage());
  EXPECT_EQ(frame_->ImageHandler->FileName(), fs::path(frame_->PageFiles[2]));
  EXPECT_EQ(frame_->ImageHandler->PageImage().pixelIndex(0, 2), 1);  // page 3's mark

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
  frame_->CanSaveImage = false;
  frame_->PageFiles = {File("a.001", 1)};
  frame_->DisplayPage();
  ASSERT_TRUE(frame_->HasImage());
  for (const char* a : {"actSaveAs", "actCopy", "actModeSelect"}) EXPECT_FALSE(Enabled(a)) << a;
  for (const char* a : {"actModePan", "actModeRubber", "actPrint"}) EXPECT_TRUE(Enabled(a)) << a;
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
    frame_->PageFiles = {" "};
    frame_->DisplayPage();
    ASSERT_FALSE(frame_->HasImage());
    for (const char* a : {"actMail", "actZoom1", "actPrint", "actInvert", "actSaveAs"})
      EXPECT_FALSE(Enabled(a)) << a;
  }
}

}  // namespace
}  // namespace corvinel
