// The frame's extension seam: an extension's buttons and menu items land at their places among
// the frame's own, its actions follow the page, it paints over the page, takes the mouse before
// the frame, and opens the windows the frame's entry points ask for.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "imaging/frame/ImageFrameExtension.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/ui/ToolBar.h"
#include "tests/support/ImageFrameFixture.h"

namespace corvinel {
namespace {

// Adds a Stamp action with a button at every tool-bar place and an item in both menus; paints
// a red square over the page; takes the mouse while Claim is set; opens the windows in Opens.
class TStampExtension : public TImageFrameExtension {
 public:
  using TPlace = TImageFrameExtension::TPlace;

  // The answer of all three mouse overrides: true keeps the event from the frame, false lets the
  // frame handle it as well. The event is logged in Mouse either way.
  bool Claim = false;
  std::vector<std::string> Mouse;   // what reached the extension
  std::vector<std::string> Opened;  // name and arguments of each window opened
  std::vector<std::string> Opens = {frame_window::Print,        frame_window::PrintFiles,
                                    frame_window::SaveAs,       frame_window::Send,
                                    frame_window::RequestImage, frame_window::AltPrint,
                                    frame_window::PrintScanned};
  int Stamps = 0;

  void AddActions(TfraImage& Frame) override {
    // The handler captures this, so the action must not be triggered once the extension is gone.
    Frame.AddAction("actStamp", "Stamp", "Stamp the page.", [this] { ++Stamps; });
  }
  void AddToolButtons(TfraImage& Frame, TPlace Place) override {
    // One action serves every button, so the buttons can only be told apart by the name built from
    // Place.
    Frame.ToolBar->AddButton(Frame.Action("actStamp"), ButtonName(Place));
  }
  void AddMenuItems(TfraImage& Frame, TPlace Place, QMenu& Menu) override {
    Menu.addAction(Frame.Action("actStamp"));
  }
  void UpdateActions(TfraImage& Frame) override {
    Frame.Action("actStamp")->setEnabled(Frame.HasImage());
  }
  void PaintPage(TfraImage& Frame, QPainter& Canvas) override {
    Canvas.fillRect(QRect(10, 10, 20, 20), Qt::red);
  }
  // The button is ignored; only the kind of event and the position are logged.
  bool MouseDown(TfraImage&, Qt::MouseButton, int32_t X, int32_t Y) override {
    return Record("down", X, Y);
  }
  bool MouseMove(TfraImage&, int32_t X, int32_t Y) override { return Record("move", X, Y); }
  bool MouseUp(TfraImage&, Qt::MouseButton, int32_t X, int32_t Y) override {
    return Record("up", X, Y);
  }
  bool OpenWindow(TfraImage&, const std::string& Name,
                  const std::vector<std::string>& Arguments) override {
    // A name missing from Opens is refused and leaves no trace in Opened, so a test can shorten
    // Opens to play an extension that does not know a window.
    if (std::find(Opens.begin(), Opens.end(), Name) == Opens.end()) return false;
    std::string seen = Name;
    // Arguments are joined with single spaces: PrintFiles with a.tif and b.tif is logged as
    // "PrintFiles a.tif b.tif".
    for (const std::string& a : Arguments) seen += " " + a;
    Opened.push_back(seen);
    return true;
  }

  // Places other than these three share the default name, so a new tool-bar place needs its own
  // case before a test can look its button up.
  static std::string ButtonName(TPlace Place) {
    switch (Place) {
      case TPlace::ToolBarFirst: return "btnStampFirst";
      case TPlace::ToolBarAfterScan: return "btnStampAfterScan";
      case TPlace::ToolBarAfterThumbs: return "btnStampAfterThumbs";
      default: return "btnStamp";
    }
  }

 private:
  bool Record(const char* What, int32_t X, int32_t Y) {
    Mouse.push_back(std::string(What) + " " + std::to_string(X) + "," + std::to_string(Y));
    return Claim;
  }
};

class FrameExtension : public testing::ImageFrameTest {
 protected:
  // The pointer is taken before the move, which leaves the local unique_ptr null. From then on the
  // returned list owns the extension and stamp_ only watches it.
  TImageFrameExtensions Extensions() override {
    auto stamp = std::make_unique<TStampExtension>();
    stamp_ = stamp.get();
    TImageFrameExtensions all;
    all.push_back(std::move(stamp));
    return all;
  }
  // A failed ASSERT returns from this helper only, and the calling test runs on.
  void ShowPage() {
    frame_->PageFiles = {File("a.001", 1)};
    frame_->DisplayPage();
    ASSERT_TRUE(frame_->HasImage());
  }
  // The button that caused the event is the left one for a press or release and none for a move.
  // The buttons held are reported only for the press, so a handler that checks them during the
  // drag sees none.
  void MouseAt(QEvent::Type Type, QPoint At) {
    QWidget* viewport = frame_->ImageHandler->viewport();
    const bool press = Type == QEvent::MouseButtonPress;
    QMouseEvent event(Type, QPointF(At), viewport->mapToGlobal(QPointF(At)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      press ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the result at once without running
    // the event loop.
    QApplication::sendEvent(viewport, &event);
  }
  void DragOnThePage() {
    MouseAt(QEvent::MouseButtonPress, {40, 40});
    MouseAt(QEvent::MouseMove, {120, 100});
    MouseAt(QEvent::MouseButtonRelease, {120, 100});
  }
  // Separators become "|", so a list comparison also notices a separator in the wrong place.
  static std::vector<std::string> Names(const QList<QAction*>& Items) {
    std::vector<std::string> names;
    for (QAction* a : Items)
      names.push_back(a->isSeparator() ? "|" : a->objectName().toStdString());
    return names;
  }
  // An absent name gives the list's size, not -1; callers compare with size() to detect it.
  static ptrdiff_t IndexOf(const std::vector<std::string>& List, const std::string& Name) {
    return std::find(List.begin(), List.end(), Name) - List.begin();
  }

  TStampExtension* stamp_ = nullptr;
};

TEST_F(FrameExtension, ButtonsAndMenuItemsLandAtTheirPlaces) {
  const std::vector<std::string> bar = frame_->ToolBar->Layout();
  ASSERT_FALSE(bar.empty());
  const struct {
    const char* Button;
    const char* After;  // empty: the bar's first
    const char* Before;
  } places[] = {
      {"btnStampFirst", "", "btnScan"},
      {"btnStampAfterScan", "btnScan", "ToolSpace2"},
      {"btnStampAfterThumbs", "btnShowThumbs", "btnSave"},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.Button);
    const ptrdiff_t at = IndexOf(bar, p.Button);
    // Stops here when the button is missing, because its neighbours are indexed from this position
    // next.
    ASSERT_LT(at, ptrdiff_t(bar.size()));
    if (*p.After) EXPECT_EQ(bar[size_t(at - 1)], p.After);
    else EXPECT_EQ(at, 0);
    EXPECT_EQ(bar[size_t(at + 1)], p.Before);
  }
  // The page's pop-up menu: before Copy; the main menu's File: right after Scan.
  const std::vector<std::string> popUp = Names(frame_->mnuPopUp->actions());
  EXPECT_EQ(popUp[size_t(IndexOf(popUp, "actCopy") - 1)], "actStamp");
  QMenu* file = frame_->mnuImage->actions().front()->menu();
  ASSERT_NE(file, nullptr);
  // The whole list is compared, so an extra, doubled or reordered item in the File menu fails too.
  EXPECT_EQ(Names(file->actions()), (std::vector<std::string>{"actScan", "actStamp"}));
  // The frame finds the extension's action by name, like its own.
  frame_->Action("actStamp")->setEnabled(true);
  // A disabled QAction ignores trigger(), and UpdateActions enables this one only with an image,
  // which this test never shows; hence the setEnabled before it.
  frame_->Action("actStamp")->trigger();
  EXPECT_EQ(stamp_->Stamps, 1);
  EXPECT_EQ(frame_->Extension<TStampExtension>(), stamp_);
}

TEST_F(FrameExtension, AFrameWithoutExtensionsHasNoOutput) {
  // Built directly rather than by the fixture, so the stamp extension is not in it.
  TfraImage bare;
  for (const char* a : {"actPrint", "actSaveAs", "actMail", "actAltPrint", "actStamp"})
    EXPECT_EQ(bare.Action(a), nullptr) << a;
  for (const char* b : {"btnPrint", "btnSaveAs", "btnMailImage", "btnMissingImg"})
    EXPECT_EQ(IndexOf(bare.ToolBar->Layout(), b), ptrdiff_t(bare.ToolBar->Layout().size())) << b;
  EXPECT_EQ(bare.PrintImage, nullptr);
  EXPECT_FALSE(bare.OpenWindow(frame_window::Print));
  bare.actPrintExecute();  // nothing to do it: nothing happens
  EXPECT_EQ(bare.Extension<TStampExtension>(), nullptr);
}

TEST_F(FrameExtension, ItsActionsFollowThePage) {
  // With this blank name the frame has no image. It is shown again after the real page to prove
  // that the action is also switched off, not just off at the start.
  frame_->PageFiles = {" "};
  frame_->DisplayPage();
  EXPECT_FALSE(frame_->Action("actStamp")->isEnabled());
  ShowPage();
  EXPECT_TRUE(frame_->Action("actStamp")->isEnabled());
  frame_->PageFiles = {" "};
  frame_->DisplayPage();
  EXPECT_FALSE(frame_->Action("actStamp")->isEnabled());
}

TEST_F(FrameExtension, ItPaintsOverThePageAndTheSelection) {
  ShowPage();
  frame_->Action("actModeSelect")->trigger();
  DragOnThePage();  // a selection from (40, 40) under the square's corner
  const QImage shown = frame_->ImageHandler->viewport()->grab().toImage();
  EXPECT_EQ(shown.pixel(15, 15), qRgb(255, 0, 0));
  // The square starts at 10 and is 20 wide, so it covers pixels 10 to 29 and this is its last
  // corner. Pixel 35 lies past it and before the selection's start at 40.
  EXPECT_EQ(shown.pixel(29, 29), qRgb(255, 0, 0));
  EXPECT_NE(shown.pixel(35, 35), qRgb(255, 0, 0));
}

TEST_F(FrameExtension, TheMouseReachesItFirstAndWhatItHandlesStopsThere) {
  ShowPage();
  frame_->Action("actModeSelect")->trigger();
  for (const bool claim : {true, false}) {
    SCOPED_TRACE(claim ? "handled" : "passed on");
    stamp_->Claim = claim;
    stamp_->Mouse.clear();
    // Drops any selection left by an earlier round, so the check below depends on this drag alone.
    frame_->ClearSelection();
    DragOnThePage();
    EXPECT_EQ(stamp_->Mouse,
              (std::vector<std::string>{"down 40,40", "move 120,100", "up 120,100"}));
    // Only a drag the extension passed on draws the frame's selection.
    EXPECT_EQ(frame_->Selection() != nullptr, !claim);
  }
}

TEST_F(FrameExtension, EntryPointsOpenTheirWindowsByName) {
  // The names are spelled out instead of taken from frame_window, so changing the text of a
  // constant fails here.
  const struct {
    std::function<void(TfraImage&)> Call;
    std::string Opened;
  } cases[] = {
      {[](TfraImage& f) { f.actPrintExecute(); }, "Print"},
      {[](TfraImage& f) { f.actAltPrintExecute(); }, "AltPrint"},
      {[](TfraImage& f) {
         f.PrintFileList({"a.tif", "b.tif"});
       },
       "PrintFiles a.tif b.tif"},
      {[](TfraImage& f) { f.PrintScannedPage(); }, "PrintScanned"},
      {[](TfraImage& f) { f.actSaveAsExecute(); }, "SaveAs"},
      {[](TfraImage& f) { f.actMailExecute(); }, "Send"},
      {[](TfraImage& f) { f.btnMissingImgClick(); }, "RequestImage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Opened);
    stamp_->Opened.clear();
    c.Call(*frame_);
    // Comparing the whole list also proves that each call opens one window, not several.
    EXPECT_EQ(stamp_->Opened, std::vector<std::string>{c.Opened});
  }
  // A window no extension knows is not opened.
  stamp_->Opens = {frame_window::Print};
  EXPECT_FALSE(frame_->OpenWindow(frame_window::Send));
  EXPECT_TRUE(frame_->OpenWindow(frame_window::Print, {"x"}));
  // Opened still holds the entry of the last case above, so only the newest one is checked.
  EXPECT_EQ(stamp_->Opened.back(), "Print x");
}

}  // namespace
}  // namespace corvinel
