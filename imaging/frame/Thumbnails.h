#pragma once
// The page thumbnail strip: the pages of one multi-page TIFF file (FileName), or the first pages
// of a list of page files (LoadPageFiles), shown as a grid of small pictures with the caption
// "Page <n>" under each. One page is selected; a press on another page tells the owner which
// one (OnThumbClick), and with AutoMove a drag tells it where a page was dropped (OnThumbMove).
//
// The strip is a scroll area that holds one paint surface ("FPaint") as large as the whole grid.
// Each thumbnail is rendered once into an image of exactly ThumbNailWidth x ThumbNailHeight (the
// page is stretched to that box); repaints only compose the stored thumbnails. Pages are read on
// demand: the ones in view when they are painted, the rest a few at a time from a timer, so long
// documents neither freeze the screen nor hold more than the small pictures in memory.
#include <QImage>
#include <QScrollArea>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/gui/QtBitmap.h"

class QTimer;

namespace corvinel {

class TVelmorThumbNails;

// One page of the strip.
struct TThumbRecord {
  // Where the thumbnail's picture comes from.
  enum class TState : uint8_t {
    Blank,    // no picture given: drawn white
    None,     // the page could not be read (or reading was cancelled): drawn as a black box
    Pending,  // not read yet: Source/SourcePage are read when it is first needed
    Ready,    // Bitmap holds the thumbnail
  };
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // on the surface; zero until laid out
  bool Selected = false;                             // drawn highlighted
  TState State = TState::Blank;
  QImage Bitmap;                  // ThumbNailWidth x ThumbNailHeight when Ready
  std::filesystem::path Source;   // Pending: the TIFF file to read
  int SourcePage = 0;             // Pending: its 0-based page
  TState OnError = TState::None;  // Pending: what an unreadable page becomes
};

// (Sender, Progress in percent, what is being done in lower case, CancelProcess).
using TILMesProgress = std::function<void(TVelmorThumbNails& Sender, int16_t Progress,
                                          const std::string& PMessage, bool& CancelProcess)>;
// (Sender, Filename, Page 0-based, TifComp, TifCompStr): a page other than the highlighted one
// was pressed. The strip always passes TTiffCompression::None and an empty text.
using TOnThumbClick =
    std::function<void(TVelmorThumbNails& Sender, const std::string& Filename, int16_t Page,
                       image::TTiffCompression TifComp, const std::string& TifCompStr)>;
// (Sender, Index of the dragged page, Count = target index - Index).
using TThumbMoveEvent =
    std::function<void(TVelmorThumbNails& Sender, int32_t Index, int32_t Count)>;

class TVelmorThumbNails : public QScrollArea {
  Q_OBJECT

 public:
  explicit TVelmorThumbNails(QWidget* parent = nullptr);
  ~TVelmorThumbNails() override;

  // ---- properties ----
  bool AutoMove() const { return autoMove_; }
  void SetAutoMove(bool Value) { autoMove_ = Value; }
  // The TIFF file shown. Setting it (also to the same name) reloads every page; an empty or
  // missing name empties the strip; a file that is not a TIFF file leaves it empty.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& Value);
  int32_t ThumbNailSpace() const { return space_; }  // gap around thumbnails; caption band
  void SetThumbNailSpace(int32_t Value);             // lays out again
  int32_t ThumbNailWidth() const { return width_; }
  void SetThumbNailWidth(int32_t Value);  // reloads FileName when changed
  int32_t ThumbNailHeight() const { return height_; }
  void SetThumbNailHeight(int32_t Value);  // reloads FileName when changed

  // ---- events ----
  TILMesProgress OnProgress;
  TOnThumbClick OnThumbClick;
  TThumbMoveEvent OnThumbMove;
  std::function<void(TVelmorThumbNails& Sender)> OnClick;     // a click on the surface
  std::function<void(TVelmorThumbNails& Sender)> OnDblClick;  // a double click on the surface

  // ---- operations for the owner ----
  // Appends a page. A null image gives a white thumbnail.
  void AddThumb(const QImage& Page);
  // Appends the first page of a page file, read when it is first needed; a missing or unreadable
  // file gives a white thumbnail.
  void AddThumbFile(const std::filesystem::path& File);
  // Empties the strip and adds the first page of each file in order (a document of single-page
  // files, as the page cache holds them). FileName is not changed.
  void LoadPageFiles(const std::vector<std::filesystem::path>& Files);
  // Renders page Index again (after the page was edited), then repaints. Throws Exception for
  // an invalid index.
  void ReplaceThumb(int32_t Index, const QImage& Page);
  // Removes page Index; a selection now past the end becomes -1 (an earlier one is not shifted).
  // Throws Exception for an invalid index.
  void DeleteThumb(int32_t Index);
  // Exchanges two pages with their highlight; the selected index follows. Throws Exception for
  // an invalid index.
  void SwapThumbs(int32_t IndexA, int32_t IndexB);
  // Selects a page and scrolls it into view; any index is accepted (an invalid one selects
  // nothing visible).
  void SelectThumb(int32_t Index);
  // Removes every page (FileName is kept).
  void Clear();
  // Repaints the surface; nothing while DrawLocked, while loading, or without pages.
  virtual void DrawThumbs();

  // While true DrawThumbs does nothing: the owner sets it around batches of changes.
  bool DrawLocked = false;

  // ---- state ----
  int32_t Count() const { return int32_t(records_.size()); }
  const TThumbRecord& Record(int32_t Index) const;  // throws Exception for an invalid index
  int32_t SelectedIndex() const { return selectedIndex_; }
  int16_t PageCount() const { return pageCount_; }  // TIFF pages of FileName at its last load
  const std::string& PageText() const { return pageText_; }
  std::string Caption(int32_t Index) const;  // "Page " + (Index + 1)
  bool Dragging() const { return dragging_; }
  int32_t ScrollDirection() const { return scrollDirection_; }
  QWidget* Surface() const { return surface_; }
  int ClientWidth() const;  // the viewport's width
  int Columns() const;      // thumbnails per row at the current width, at least 1
  // Pages not read yet; they are read when painted or from the timer.
  int32_t PendingCount() const;
  // Reads every page not read yet now (the owner before printing or grabbing; tests).
  void FinishLoading();
  // The page a drop at surface point (X, Y) lands on, or -1.
  int32_t DropTarget(int X, int Y) const;

  // The thumbnail of a page: exactly Width x Height (stretched), bilevel and grey pages in grey
  // (ink averaged, so thin strokes stay visible). A null page gives a white picture.
  static QImage RenderThumb(const QImage& Page, int Width, int Height);
  // Square pixels before a page is shrunk: a page of unequal resolution (a 204 x 98 dpi fax) is
  // stretched along its coarser direction by the ratio of the two, rounded; a bilevel page
  // becomes grey on the way. Equal or missing resolutions leave the page as it is.
  static QImage EqualizeResolution(const QImage& Page, double XRes, double YRes);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TThumbSurface;
  void Reload();
  void Layout();
  void Render(TThumbRecord& Record);
  // Reads pending pages: those in view first, then in order, for about BudgetMs.
  void RenderPending(int BudgetMs);
  void ScheduleRendering();
  bool InView(const TThumbRecord& Record) const;
  void ReleaseRecords();
  void ScrollSelectionIntoView();
  void CheckIndex(int32_t Index) const;
  int ScrollPosition() const;
  void SetScrollPosition(int P);
  void ScrollStep();
  void SetDragCursor(bool On);
  bool Progress(int16_t Percent, const std::string& Message);
  void PaintSurface(const QRect& Exposed);
  void SurfaceMouseDown(Qt::MouseButton Button, int X, int Y);
  void SurfaceMouseMove(int X, int Y);
  void SurfaceMouseUp(int X, int Y);

  QWidget* surface_ = nullptr;  // FPaint
  QTimer* renderTimer_ = nullptr;
  QTimer* scrollTimer_ = nullptr;  // only while auto-scrolling
  std::string pageText_ = "Page";
  std::vector<TThumbRecord> records_;
  std::string fileName_;
  int32_t nextPending_ = 0;  // no pending page before this index
  bool drawEnabled_ = true;
  int16_t pageCount_ = 0;
  bool dragging_ = false;
  bool dragCursor_ = false;
  int32_t scrollDirection_ = 0;
  int32_t selectedIndex_ = -1;
  bool autoMove_ = false;
  int32_t space_ = 30;
  int32_t width_ = 80;
  int32_t height_ = 100;
};

}  // namespace corvinel
