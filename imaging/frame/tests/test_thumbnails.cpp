// The page thumbnail strip: layout, loading, selection, mouse, editing; and the About box.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include <gtest/gtest.h>

#include "imaging/frame/AboutBox.h"
#include "imaging/frame/Thumbnails.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using corvinel::Exception;
using corvinel::TFileVersion;
using corvinel::TfrmAbout;
using corvinel::TThumbRecord;
using corvinel::TVelmorThumbNails;
using corvinel::image::TTiffFile;
using corvinel::image::TTiffPageOptions;
using TState = TThumbRecord::TState;

namespace {

using TempFolder = corvinel::testing::TTempFolder;

// A bilevel page, all white or all black.
QImage Page(bool black, int w = 160, int h = 200) {
  // Bit 0 is white and bit 1 is black, so code that later calls setPixel(x, y, 1) on such a page
  // draws ink.
  QImage page(w, h, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(black ? 1 : 0);
  return page;
}

// A TIFF file whose page i is black where dark(i), else white.
fs::path WriteTiff(const fs::path& file, int pages, const std::function<bool(int)>& dark) {
  // The background reads nothing back here: a test tells pages apart by their blackness, so
  // dark(i) is called once per page with its zero-based index.
  TTiffFile tiff(file);
  for (int i = 0; i < pages; ++i)
    tiff.AppendPage(corvinel::image::FromQImage(Page(dark(i))), TTiffPageOptions{});
  return file;
}

// The result runs from 0 (black) to 255 (white). An image without pixels gives 0.0 / 0, which is
// NaN, and NaN fails both the "greater than 250" and the "less than 5" checks, so a missing bitmap
// can't pass for a white or a black page.
double MeanGrey(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
  return sum / (image.width() * image.height());
}

// Shows the strip with exactly this client (viewport) width.
void SetClientWidth(TVelmorThumbNails& strip, int clientWidth, int height = 300) {
  // The strip is shown first so that the widths of strip and viewport are real. Their difference
  // is what frame and scroll bar take, and adding it to the wanted width leaves exactly that width
  // for the viewport. The height is that of the whole widget, so the viewport may be lower.
  strip.show();
  strip.resize(clientWidth + strip.width() - strip.viewport()->width(), height);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(strip.ClientWidth(), clientWidth);
}

// Builds the event as Qt would deliver it: a move names no button but reports the held one, a
// release names its button but reports none held. sendEvent calls the widget directly, without the
// event queue, so the strip's reaction can be checked on return.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : button;
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), which, held,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Centre of page Index on the surface.
QPoint Centre(const TVelmorThumbNails& strip, int index) {
  // With the default sizes page 0 spans 30 to 110 across and 30 to 130 down, so its centre is (70,
  // 80).
  const TThumbRecord& r = strip.Record(index);
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Records what the strip reports, in order, for comparison with whole lists. The handlers capture
// this object by pointer, so it must stay alive and in place for as long as events are sent to the
// strip.
struct Clicks {
  std::vector<int> Pages;
  std::vector<std::string> Files;
  std::vector<std::pair<int, int>> Moves;
  void Attach(TVelmorThumbNails& strip) {
    strip.OnThumbClick = [this](TVelmorThumbNails&, const std::string& file, int16_t page,
                                corvinel::image::TTiffCompression, const std::string& text) {
      Pages.push_back(page);
      Files.push_back(file);
      EXPECT_EQ(text, "");
    };
    strip.OnThumbMove = [this](TVelmorThumbNails&, int32_t index, int32_t count) {
      Moves.emplace_back(index, count);
    };
  }
};

// The folder is declared before the strip, so the strip is destroyed first and its file's folder
// still exists at that moment.
class ThumbnailsTest : public ::testing::Test {
 protected:
  TempFolder temp;
  TVelmorThumbNails strip;

  // Every call uses the same path, doc.tif. The strip then has its records and captions, but the
  // pictures stay pending until FinishLoading, painting or the event loop reads them.
  fs::path Load(
      int pages, const std::function<bool(int)>& dark = [](int) { return false; }) {
    const fs::path file = WriteTiff(temp.Path() / "doc.tif", pages, dark);
    strip.SetFileName(file.string());
    return file;
  }
};

}  // namespace

TEST_F(ThumbnailsTest, DefaultsAndSurfaceName) {
  EXPECT_FALSE(strip.AutoMove());
  EXPECT_EQ(strip.ThumbNailSpace(), 30);
  EXPECT_EQ(strip.ThumbNailWidth(), 80);
  EXPECT_EQ(strip.ThumbNailHeight(), 100);
  EXPECT_EQ(strip.SelectedIndex(), -1);
  EXPECT_EQ(strip.PageText(), "Page");
  ASSERT_NE(strip.Surface(), nullptr);
  EXPECT_EQ(strip.Surface()->objectName(), "FPaint");
  EXPECT_EQ(strip.Surface()->width(), 110);
}

TEST_F(ThumbnailsTest, LayoutFollowsTheClientWidth) {
  struct Case {
    int clientWidth, columns;
  };
  // The expected counts match (width - 25) / 110 rounded down, but at least 1, where 110 is a
  // thumbnail of 80 plus a space of 30. So 244 gives 219 / 110 = 1 and 245 gives 220 / 110 = 2;
  // 100 and 134 would give 0 and are raised to 1.
  for (const Case& c : {Case{100, 1}, Case{134, 1}, Case{135, 1}, Case{244, 1}, Case{245, 2},
                        Case{250, 2}, Case{300, 2}, Case{355, 3}}) {
    SCOPED_TRACE(c.clientWidth);
    SetClientWidth(strip, c.clientWidth);
    EXPECT_EQ(strip.Columns(), c.columns);
  }
  // Page 3 at a client width of 250: second row, first column.
  Load(3);
  // The width changes after loading, so the existing records must be laid out again.
  SetClientWidth(strip, 250);
  const TThumbRecord& third = strip.Record(2);
  // Columns are 80 + 30 = 110 apart and rows 100 + 30 = 130 apart, both starting at 30. Index 2
  // falls in column 0 of row 1: left 30, top 30 + 130 = 160.
  EXPECT_EQ(third.Left, 30);
  EXPECT_EQ(third.Top, 160);
  EXPECT_EQ(third.Right, 110);
  EXPECT_EQ(third.Bottom, 260);
  EXPECT_EQ(strip.Record(1).Left, 140);
  EXPECT_EQ(strip.Surface()->width(), 230);
  EXPECT_EQ(strip.Surface()->height(), 2 * 130 + 60);
}

// Without pages, one column counts no row and leaves only the 60 at the bottom, while several
// columns are as high as one full row: 30 + 100 + 60 = 190. Width 200 gives one column and 400
// gives three.
TEST_F(ThumbnailsTest, EmptyStripHeight) {
  SetClientWidth(strip, 200);
  EXPECT_EQ(strip.Surface()->height(), 60);  // one column
  SetClientWidth(strip, 400);
  EXPECT_EQ(strip.Surface()->height(), 30 + 100 + 60);  // more columns
}

TEST_F(ThumbnailsTest, LoadsEveryPageWithCaptions) {
  SetClientWidth(strip, 250);
  // Only the middle page is black, so pictures stored under the wrong index would show up in the
  // grey checks below.
  const fs::path file = Load(3, [](int i) { return i == 1; });
  EXPECT_EQ(strip.FileName(), file.string());
  ASSERT_EQ(strip.Count(), 3);
  EXPECT_EQ(strip.PageCount(), 3);
  EXPECT_EQ(strip.SelectedIndex(), -1);
  // Captions count from 1 while records count from 0, and they are there before a single picture
  // has been read.
  EXPECT_EQ(strip.Caption(0), "Page 1");
  EXPECT_EQ(strip.Caption(2), "Page 3");
  strip.FinishLoading();
  EXPECT_EQ(strip.PendingCount(), 0);
  for (int i = 0; i < 3; ++i) {
    const TThumbRecord& r = strip.Record(i);
    ASSERT_EQ(r.State, TState::Ready);
    EXPECT_EQ(r.Bitmap.size(), QSize(80, 100));
  }
  // The limits 250 and 5 leave a little room around pure white and pure black for the scaling.
  EXPECT_GT(MeanGrey(strip.Record(0).Bitmap), 250);
  EXPECT_LT(MeanGrey(strip.Record(1).Bitmap), 5);
}

TEST_F(ThumbnailsTest, MissingEmptyAndForeignFilesEmptyTheStrip) {
  Load(4);
  strip.SelectThumb(2);
  strip.SetFileName((temp.Path() / "gone.tif").string());
  EXPECT_EQ(strip.Count(), 0);
  EXPECT_EQ(strip.SelectedIndex(), 2);  // a missing file keeps the selection index
  // Not the height of a strip that never had a file, which EmptyStripHeight expects to be 60 or
  // 190.
  EXPECT_EQ(strip.Surface()->height(), 1);

  Load(2);
  strip.SetFileName("");
  EXPECT_EQ(strip.Count(), 0);

  // This file exists and has the right extension, so only its content can give it away. The strip
  // must end up empty without throwing.
  const fs::path text = temp.Path() / "notes.tif";
  std::ofstream(text) << "this is not a tiff file";
  strip.SetFileName(text.string());
  EXPECT_EQ(strip.Count(), 0);
  EXPECT_EQ(strip.SelectedIndex(), -1);
}

TEST_F(ThumbnailsTest, VanishedOrCancelledPagesAreBlackBoxes) {
  const fs::path file = Load(3);
  // The page count was taken in SetFileName, so the three records remain although their pages can
  // no longer be read. They end as None with a null bitmap, unlike the unreadable files given to
  // LoadPageFiles, which end as Blank.
  fs::remove(file);  // disappears before its pages are read
  strip.FinishLoading();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(strip.Record(i).State, TState::None);
  EXPECT_TRUE(strip.Record(0).Bitmap.isNull());

  std::vector<int16_t> progress;
  strip.OnProgress = [&](TVelmorThumbNails& sender, int16_t percent, const std::string& message,
                         bool& cancel) {
    EXPECT_EQ(&sender, &strip);
    // Lowering the message must not change it, so this demands a message that is already in lower
    // case, whatever its words are.
    EXPECT_EQ(message, corvinel::ui::FromQString(corvinel::ui::ToQString(message).toLower()));
    progress.push_back(percent);
    // Calls 1 and 2 are the start and end of the first page, 0 and 100. Call 3 is the start of the
    // second page and cancels it, so no 100 follows. Calls 4 and 5 belong to the third page:
    // cancelling drops one page, not the rest of the load.
    cancel = progress.size() == 3;  // the second page's start
  };
  Load(3);
  strip.FinishLoading();
  EXPECT_EQ(strip.Record(0).State, TState::Ready);
  EXPECT_EQ(strip.Record(1).State, TState::None);
  EXPECT_EQ(strip.Record(2).State, TState::Ready);
  EXPECT_EQ(progress, (std::vector<int16_t>{0, 100, 0, 0, 100}));
}

TEST_F(ThumbnailsTest, PagesAreReadOnDemandAndThenInTheBackground) {
  // Two columns and a height of 200 bring two rows into view, with tops at 30 and 160, so pages 0
  // to 3 are at least partly visible. Page 39 is in row 19, far below.
  SetClientWidth(strip, 250, 200);
  Load(40);
  EXPECT_EQ(strip.PendingCount(), 40);
  strip.SelectThumb(1);
  const QImage shot = strip.grab().toImage();  // what is in view is read to be painted
  EXPECT_EQ(strip.Record(0).State, TState::Ready);
  EXPECT_EQ(strip.Record(3).State, TState::Ready);
  EXPECT_EQ(strip.Record(39).State, TState::Pending);
  // Setting this variable to a folder keeps the picture for looking at. The result of save is
  // ignored, so a folder that can't be written doesn't fail the test.
  if (const char* shots = std::getenv("CORVINEL_SHOTS"))
    shot.save(QString::fromLocal8Bit(shots) + "/thumbnails.png");
  // Page 1 white in its frame, with the highlight around page 2.
  const QPoint offset = strip.viewport()->mapTo(&strip, QPoint(0, 0));
  // The three positions are the centre of page 0, one pixel left of its edge at 30 (the black
  // frame), and two pixels left of page 1's edge at 140 (the highlight).
  EXPECT_EQ(shot.pixel(offset + QPoint(70, 80)), qRgb(255, 255, 255));
  EXPECT_EQ(shot.pixel(offset + QPoint(29, 80)), qRgb(0, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(offset + QPoint(138, 80))),
            strip.palette().color(QPalette::Highlight));
  QElapsedTimer clock;
  // Nothing asks for the remaining pages here; running the event loop alone must read them. The
  // limit of 20 seconds turns a stalled load into a failed check instead of an endless loop.
  clock.start();
  while (strip.PendingCount() > 0 && clock.elapsed() < 20000) QApplication::processEvents();
  EXPECT_EQ(strip.PendingCount(), 0);
  EXPECT_EQ(strip.Record(39).State, TState::Ready);
}

TEST_F(ThumbnailsTest, ThumbnailSizeReloadsSpaceOnlyLaysOut) {
  SetClientWidth(strip, 250);
  Load(2);
  strip.FinishLoading();
  strip.SetThumbNailSpace(10);
  EXPECT_EQ(strip.PendingCount(), 0);
  // Space 10 plus one column step of 80 + 10.
  EXPECT_EQ(strip.Record(1).Left, 10 + 90);
  strip.SetThumbNailWidth(40);
  EXPECT_EQ(strip.PendingCount(), 2);  // every page is read again
  strip.FinishLoading();
  EXPECT_EQ(strip.Record(0).Bitmap.size(), QSize(40, 100));
  strip.SetThumbNailHeight(0);  // no zero-sized pictures
  EXPECT_EQ(strip.ThumbNailHeight(), 1);
  EXPECT_GE(strip.Columns(), 1);
}

TEST_F(ThumbnailsTest, PageFilesAddTheirFirstPages) {
  const fs::path a = WriteTiff(temp.Path() / "D0000042.001", 1, [](int) { return true; });
  // The first page is white and the second black, so a white thumbnail proves which of the two was
  // read.
  const fs::path b = WriteTiff(temp.Path() / "D0000042.002", 2, [](int i) { return i == 1; });
  const fs::path broken = temp.Path() / "D0000042.003";
  // Just the first three bytes of a TIFF header. Like the file that doesn't exist, it must still
  // get a record, so that later pages keep their place and their number.
  std::ofstream(broken) << "II*";
  strip.LoadPageFiles({a, b, broken, temp.Path() / "D0000042.004"});
  ASSERT_EQ(strip.Count(), 4);
  EXPECT_EQ(strip.FileName(), "");
  strip.FinishLoading();
  EXPECT_LT(MeanGrey(strip.Record(0).Bitmap), 5);
  EXPECT_GT(MeanGrey(strip.Record(1).Bitmap), 250);  // only the first page of the file
  EXPECT_EQ(strip.Record(2).State, TState::Blank);
  EXPECT_EQ(strip.Record(3).State, TState::Blank);
  EXPECT_EQ(strip.Caption(3), "Page 4");
  // AddThumb settles the record at once, without FinishLoading: a null image becomes Blank, a real
  // one Ready.
  strip.AddThumb(QImage());
  EXPECT_EQ(strip.Record(4).State, TState::Blank);
  strip.AddThumb(Page(true));
  EXPECT_EQ(strip.Record(5).State, TState::Ready);
}

TEST_F(ThumbnailsTest, ReplaceThumbShowsTheEditedPage) {
  Load(3);
  strip.FinishLoading();
  strip.ReplaceThumb(1, Page(true));
  EXPECT_LT(MeanGrey(strip.Record(1).Bitmap), 5);
  EXPECT_GT(MeanGrey(strip.Record(0).Bitmap), 250);
  // One below the first index and one past the last. SwapThumbs gets a valid first index, so its
  // second one must be checked too, and the count afterwards shows that no failed call removed a
  // page.
  for (int bad : {-1, 3}) {
    EXPECT_THROW(strip.ReplaceThumb(bad, Page(true)), Exception);
    EXPECT_THROW(strip.DeleteThumb(bad), Exception);
    EXPECT_THROW(strip.SwapThumbs(0, bad), Exception);
    EXPECT_THROW((void)strip.Record(bad), Exception);
  }
  EXPECT_EQ(strip.Count(), 3);
}

TEST_F(ThumbnailsTest, DeleteKeepsTheIndexNotThePage) {
  Load(7);
  strip.SelectThumb(3);
  // Deleting page 0 moves the highlighted record from 3 to 2, but SelectedIndex stays 3. Index and
  // highlight can therefore name different pages, and code that needs the marked page must look at
  // Selected.
  strip.DeleteThumb(0);
  EXPECT_EQ(strip.SelectedIndex(), 3);
  EXPECT_TRUE(strip.Record(2).Selected);  // the highlight stays with the former fourth page
  EXPECT_FALSE(strip.Record(3).Selected);
  // Six pages are left, so 5 is the last one. Deleting the selected page itself clears the index.
  strip.SelectThumb(5);
  strip.DeleteThumb(5);
  EXPECT_EQ(strip.SelectedIndex(), -1);
  EXPECT_EQ(strip.Count(), 5);
}

TEST_F(ThumbnailsTest, SwapMovesTheSelection) {
  Load(4, [](int i) { return i == 2; });
  strip.FinishLoading();
  strip.SelectThumb(2);
  // The selected page is the second argument here; its index, highlight and picture must all
  // arrive at 1 together.
  strip.SwapThumbs(1, 2);
  EXPECT_EQ(strip.SelectedIndex(), 1);
  EXPECT_TRUE(strip.Record(1).Selected);
  EXPECT_FALSE(strip.Record(2).Selected);
  EXPECT_LT(MeanGrey(strip.Record(1).Bitmap), 5);  // the picture moved with it
}

TEST_F(ThumbnailsTest, SelectionScrollsIntoView) {
  // A width of 150 gives one column, so page i has its top at 30 + 130 * i and the positions below
  // can be worked out by hand.
  SetClientWidth(strip, 150, 158);
  Load(20);
  QScrollBar* bar = strip.verticalScrollBar();
  strip.SelectThumb(19);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_GT(bar->value(), 0);
  strip.SelectThumb(10);  // above the view
  // Page 10 has its top at 1330, so the bar goes to 1330 - 100 + 30 = 1260 and the page above
  // stays partly in view.
  EXPECT_EQ(bar->value(), strip.Record(10).Top - 100 + 30);
  strip.SelectThumb(0);
  EXPECT_EQ(bar->value(), 0);
  strip.SelectThumb(3);  // below the view
  // Page 3 ends at 30 + 390 + 100 = 520, so the view's lower edge comes to rest at 580, 60 below
  // the page.
  EXPECT_EQ(bar->value(), strip.Record(3).Bottom - strip.viewport()->height() + 60);
  // The index is taken without a range check, and the old highlight goes although no page receives
  // the new one.
  strip.SelectThumb(99);  // nothing visible
  EXPECT_EQ(strip.SelectedIndex(), 99);
  for (int i = 0; i < strip.Count(); ++i) EXPECT_FALSE(strip.Record(i).Selected);
}

TEST_F(ThumbnailsTest, PressingAPageReportsItOnce) {
  SetClientWidth(strip, 250);
  const fs::path file = Load(4);
  Clicks clicks;
  clicks.Attach(strip);
  QWidget* surface = strip.Surface();

  Mouse(surface, QEvent::MouseButtonPress, Centre(strip, 2));
  Mouse(surface, QEvent::MouseButtonRelease, Centre(strip, 2));
  // The reported page is the zero-based index, not the number in the caption.
  EXPECT_EQ(clicks.Pages, std::vector<int>{2});
  EXPECT_EQ(clicks.Files, std::vector<std::string>{file.string()});
  EXPECT_TRUE(strip.Record(2).Selected);
  EXPECT_FALSE(strip.Dragging());

  // The highlighted page again: nothing.
  Mouse(surface, QEvent::MouseButtonPress, Centre(strip, 2));
  Mouse(surface, QEvent::MouseButtonRelease, Centre(strip, 2));
  EXPECT_EQ(clicks.Pages.size(), 1u);

  // Outside every page: no selection index, the old highlight stays.
  Mouse(surface, QEvent::MouseButtonPress, {5, 5});
  Mouse(surface, QEvent::MouseButtonRelease, {5, 5});
  EXPECT_EQ(strip.SelectedIndex(), -1);
  EXPECT_TRUE(strip.Record(2).Selected);

  // A page before the highlighted one.
  Mouse(surface, QEvent::MouseButtonPress, Centre(strip, 0));
  Mouse(surface, QEvent::MouseButtonRelease, Centre(strip, 0));
  EXPECT_EQ(clicks.Pages, (std::vector<int>{2, 0}));
  EXPECT_TRUE(clicks.Moves.empty());  // AutoMove is off
}

TEST_F(ThumbnailsTest, DragDropsOnTheGridCell) {
  SetClientWidth(strip, 300);
  Load(5);
  Clicks clicks;
  clicks.Attach(strip);
  QWidget* surface = strip.Surface();

  // Without AutoMove: no cursor, no move event.
  Mouse(surface, QEvent::MouseButtonPress, Centre(strip, 0));
  Mouse(surface, QEvent::MouseMove, {260, 60});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Mouse(surface, QEvent::MouseButtonRelease, {260, 60});
  EXPECT_TRUE(clicks.Moves.empty());

  // From here on the same gesture is a drag: the strip sets an override cursor on the move and
  // must take it back on release. That cursor belongs to the whole application, so one left behind
  // would also be seen by later tests.
  strip.SetAutoMove(true);
  Mouse(surface, QEvent::MouseButtonPress, Centre(strip, 1));
  Mouse(surface, QEvent::MouseMove, {260, 60});
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  Mouse(surface, QEvent::MouseButtonRelease, {260, 60});  // first row, past the columns
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The pair is the dragged index and the distance, not the target. Page 1 is dropped on cell 2,
  // which gives 2 - 1 = 1.
  EXPECT_EQ(clicks.Moves, (std::vector<std::pair<int, int>>{{1, 1}}));

  // Over the dragged page itself: nothing.
  Mouse(surface, QEvent::MouseButtonPress, Centre(strip, 3));
  Mouse(surface, QEvent::MouseButtonRelease, Centre(strip, 3));
  EXPECT_EQ(clicks.Moves.size(), 1u);
  EXPECT_FALSE(strip.Dragging());
}

TEST_F(ThumbnailsTest, DropTargetCountsGridCells) {
  SetClientWidth(strip, 300, 400);
  Load(5);
  struct Case {
    int x, y, target;
  };
  // The targets inside the strip match column (x - 30) / 110 and row (y - 30) / 130, cut to whole
  // numbers, with two columns per row. So (140, 170) is column 1 of row 1, cell 3, and (260, 40)
  // is column 2 of row 0, counted on as cell 2. (150, 300) gives cell 5, past the last page. The
  // last three points would give 2, 0 and 4 by this rule, so they test the outer limits.
  for (const Case& c :
       {Case{260, 40, 2}, Case{5, 5, 0}, Case{125, 140, 0}, Case{140, 170, 3}, Case{150, 300, -1},
        Case{280, 40, -1}, Case{-1, 40, -1}, Case{40, 400, -1}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(strip.DropTarget(c.x, c.y), c.target);
  }
}

TEST_F(ThumbnailsTest, AutoScrollWhileDraggingBelowTheView) {
  SetClientWidth(strip, 150, 158);
  Load(10);
  strip.SetAutoMove(true);
  QWidget* surface = strip.Surface();
  Mouse(surface, QEvent::MouseButtonPress, Centre(strip, 0));
  // The point is below the visible part, so the move itself scrolls a first step of 12 and sets
  // the direction.
  Mouse(surface, QEvent::MouseMove, {50, 400});
  EXPECT_EQ(strip.ScrollDirection(), 1);
  EXPECT_EQ(strip.verticalScrollBar()->value(), 12);
  QElapsedTimer clock;
  clock.start();
  // No more mouse events are sent, so reaching 36 takes steps made by the running event loop. The
  // time limit keeps a dead timer from hanging the test.
  while (strip.verticalScrollBar()->value() < 36 && clock.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GE(strip.verticalScrollBar()->value(), 36);  // the timer keeps stepping
  Mouse(surface, QEvent::MouseButtonRelease, {50, 400});
  EXPECT_EQ(strip.ScrollDirection(), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(RenderThumb, ThinStrokesStayVisibleAsGrey) {
  QImage page = Page(false, 1700, 2200);
  // The page shrinks by 1700 / 80 = 21.25 across, so the rule falls into thumbnail column 850 /
  // 21.25 = 40. Averaged over that width it darkens white by about 12, to a grey near 243; picking
  // single pixels would give pure black or lose the line.
  for (int y = 0; y < page.height(); ++y) page.setPixel(850, y, 1);  // a one-pixel rule
  const QImage thumb = TVelmorThumbNails::RenderThumb(page, 80, 100);
  ASSERT_EQ(thumb.size(), QSize(80, 100));
  int darkest = 255;
  for (int x = 0; x < 80; ++x) darkest = std::min(darkest, qGray(thumb.pixel(x, 50)));
  EXPECT_LT(darkest, 250);
  EXPECT_GT(darkest, 0);
  // A page smaller than the box is stretched; a colour page keeps colour.
  QImage colour(10, 10, QImage::Format_RGB32);
  colour.fill(qRgb(200, 0, 0));
  const QImage big = TVelmorThumbNails::RenderThumb(colour, 80, 100);
  EXPECT_EQ(big.size(), QSize(80, 100));
  EXPECT_EQ(qRed(big.pixel(40, 50)), 200);
  // Stretching an all-black page must not mix in lighter pixels at its edges, so the mean has to
  // be exactly 0.
  EXPECT_EQ(MeanGrey(TVelmorThumbNails::RenderThumb(Page(true, 7, 9), 80, 100)), 0);
}

// A fax page of fine ink: every page pixel counts in its thumbnail.
QImage Speckled(int w, int h) {
  QImage page = Page(false, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x * 7 + y * 13) % 5 == 0 || (x + y * 3) % 11 == 0) page.setPixel(x, y, 1);
  return page;
}

TEST(RenderThumb, UnequalResolutionIsMadeSquareFirst) {
  const QImage page = Speckled(170, 110);
  // The direction with the lower resolution is stretched and the other kept: 110 * 204 / 98 =
  // 228.98 gives 229 rows, and 170 * 204 / 98 = 353.9 gives 354 columns. A stretched page comes
  // back as 8-bit grey; an untouched one must equal the input, format included.
  const struct Case {
    double x, y;
    QSize size;
    bool grey;
  } cases[] = {
      {204, 98, QSize(170, 229), true},    // taller by 204/98, rounded
      {98, 204, QSize(354, 110), true},    // wider
      {200, 200, QSize(170, 110), false},  // untouched
      {0, 0, QSize(170, 110), false},      // no resolution tags
      {1e9, 1, QSize(170, 110), false},    // hostile tags: not stretched into the gigabytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const QImage square = TVelmorThumbNails::EqualizeResolution(page, c.x, c.y);
    EXPECT_EQ(square.size(), c.size);
    EXPECT_EQ(square.format() == QImage::Format_Grayscale8, c.grey);
    if (!c.grey) {
      EXPECT_EQ(square, page);
    }
  }
}

TEST_F(ThumbnailsTest, FaxPagesAreMadeSquareBeforeTheyShrink) {
  const QImage fax = Speckled(170, 110), square = Speckled(150, 150);
  const fs::path file = temp.Path() / "fax.tif";
  // The writer is still open when the strip reads the file by name, so appended pages must be
  // readable from disk before this object is destroyed.
  TTiffFile tiff(file);
  tiff.AppendPage(corvinel::image::FromQImage(fax), {.XResolution = 204, .YResolution = 98});
  tiff.AppendPage(corvinel::image::FromQImage(square), {.XResolution = 200, .YResolution = 200});
  strip.SetFileName(file.string());
  strip.FinishLoading();
  // The expected picture is made with the strip's own two functions, so the exact comparison tests
  // that the file's resolution reaches them and that squaring comes before shrinking.
  const QImage stretched =
      TVelmorThumbNails::RenderThumb(TVelmorThumbNails::EqualizeResolution(fax, 204, 98), 80, 100);
  ASSERT_NE(stretched, TVelmorThumbNails::RenderThumb(fax, 80, 100));  // the case tells them apart
  EXPECT_EQ(strip.Record(0).Bitmap, stretched);
  EXPECT_EQ(strip.Record(1).Bitmap, TVelmorThumbNails::RenderThumb(square, 80, 100));
}

// ---- the About box ----

namespace {

TFileVersion Version(int major, int minor, int release, int build) {
  return {uint32_t(major) << 16 | uint32_t(minor), uint32_t(release) << 16 | uint32_t(build)};
}

fs::path WriteModule(const fs::path& file, size_t before, const std::string& block,
                     size_t after = 100) {
  // The fixed seed gives the same filler bytes on every run, so a failure can be repeated. The
  // block starts exactly at offset "before".
  std::mt19937 random(7);
  std::string bytes;
  for (size_t i = 0; i < before; ++i) bytes.push_back(char(random()));
  bytes += block;
  for (size_t i = 0; i < after; ++i) bytes.push_back(char(random()));
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

}  // namespace

TEST(AboutBox, VersionTextOfModuleFiles) {
  TempFolder temp;
  const std::string block = TfrmAbout::VersionBlock(Version(6, 1, 0, 42));
  struct Case {
    const char* name;
    size_t before;
    std::string block;
    std::string expected;
  };
  std::string broken = block;
  // Flipping one bit leaves the block's length and the rest of its content alone, so only the
  // check can reject it.
  broken.back() ^= 1;  // check word off
  // The second case starts the block ten bytes before the 1 MiB mark, so a search that reads 1 MiB
  // at a time has to join two pieces. The last case fills 16-bit parts to their maximum.
  const std::vector<Case> cases = {
      {"plain", 5000, block, "6.1.0.42"},
      {"across a read chunk", (1u << 20) - 10, block, "6.1.0.42"},
      {"broken check", 5000, broken, ""},
      {"cut short", 10, block.substr(0, block.size() - 2), ""},
      {"no version", 5000, "", ""},
      {"wide words", 0, TfrmAbout::VersionBlock(Version(65535, 2, 300, 65535)),
       "65535.2.300.65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block that lacks its last two bytes is recognised by its size and gets no filler, so the
    // file really ends inside the block.
    const fs::path file = WriteModule(temp.Path() / "lib.so", c.before, c.block,
                                      c.block.size() == block.size() - 2 ? 0 : 100);
    EXPECT_EQ(TfrmAbout::VersionTextOf(file), c.expected);
  }
  // A fake block before the real one does not hide it.
  WriteModule(temp.Path() / "two.so", 10, broken + std::string(50, 'x') + block);
  EXPECT_EQ(TfrmAbout::VersionTextOf(temp.Path() / "two.so"), "6.1.0.42");
  EXPECT_EQ(TfrmAbout::VersionTextOf(temp.Path() / "missing.so"), "");
}

TEST(AboutBox, ReadsItsOwnModule) {
  const std::string path = TfrmAbout::GetModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(fs::path(path).is_absolute());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_LE(path.size(), 260u);
  const TFileVersion v = TfrmAbout::BuiltInVersion();
  // Takes the words apart again, upper half by shift and lower half by mask. Comparing with the
  // built-in version means the test needs no change when the version does.
  const std::string expected = std::to_string(v.MS >> 16) + "." + std::to_string(v.MS & 0xFFFF) +
                               "." + std::to_string(v.LS >> 16) + "." +
                               std::to_string(v.LS & 0xFFFF);
  EXPECT_EQ(TfrmAbout::GetVersionText(), expected);
}

TEST(AboutBox, FormTexts) {
  TfrmAbout box;
  EXPECT_EQ(box.windowTitle(), "About Velmor Imaging");
  EXPECT_EQ(box.size(), QSize(306, 155));
  EXPECT_EQ(box.Label8->text(), "Build:");
  EXPECT_TRUE(box.Label8->font().bold());
  EXPECT_TRUE(box.lblBuild->font().bold());
  // pixelSize is -1 for a font set in points, so this also demands that the size is given in
  // pixels.
  EXPECT_EQ(box.Label1->font().pixelSize(), 23);
  EXPECT_TRUE(box.Label1->text().startsWith("Velmor Imaging"));
  EXPECT_EQ(box.Label6->text(), "Velmor Software");
  EXPECT_FALSE(box.Label3->text().contains("://"));
  EXPECT_TRUE(box.Label3->font().underline());
  for (QLabel* label : {box.Label1, box.Label8, box.lblBuild, box.Label2, box.Label6, box.Label3})
    EXPECT_EQ(box.findChild<QLabel*>(label->objectName()), label);
}

TEST(AboutBox, ShowAboutPutsTheBuildAndRunsModally) {
  corvinel::testing::TScriptedGuiResponder ui;
  corvinel::ui::TScopedUi scope(ui);
  std::string shown;
  // The answer runs while the box is open, which is the moment to copy the label's text. The cast
  // relies on the dialog of this name being a TfrmAbout.
  ui.AnswerModal("frmAbout", [&](QDialog& dialog) {
    shown = corvinel::ui::FromQString(static_cast<TfrmAbout&>(dialog).lblBuild->text());
    return int(corvinel::ui::mrOK);
  });
  corvinel::ShowImagingAbout();
  EXPECT_EQ(shown, TfrmAbout::GetVersionText());
  EXPECT_FALSE(shown.empty());
  ASSERT_EQ(ui.MessageCount(), 1u);
  EXPECT_EQ(ui.Messages()[0].Kind, corvinel::ui::TUiMessage::TKind::Modal);
  // Without an answer the responder throws; the box is still released (the sanitizer checks).
  EXPECT_THROW(corvinel::ShowImagingAbout(), Exception);
}

TEST(AboutBox, WebAddressOpensAsHttp) {
  std::vector<std::string> opened;
  // OpenUrl gives access to one shared handler. It is replaced so that no browser starts, and must
  // be put back before returning, because the replacement refers to the local list of this test.
  auto saved = TfrmAbout::OpenUrl();
  TfrmAbout::OpenUrl() = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  {
    TfrmAbout box;
    box.show();
    // The first address comes from a real press and release on the label with the form's own text,
    // the second from calling the click handler directly with a changed text. Both labels lack a
    // scheme, and the handler has to add it.
    Mouse(box.Label3, QEvent::MouseButtonPress, {3, 3});
    Mouse(box.Label3, QEvent::MouseButtonRelease, {3, 3});
    box.Label3->setText("www.example.org");
    box.Label3Click();
  }
  TfrmAbout::OpenUrl() = saved;
  EXPECT_EQ(opened, (std::vector<std::string>{"http://www.velmor.com", "http://www.example.org"}));
}
