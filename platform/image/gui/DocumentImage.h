#pragma once
// The document image control: one page of a TIFF file shown at a scale in a scroll area, with
// best fit, fit width, zoom to a rectangle, panning and a rubber band drawn over the page.
// Coordinates in signals are in the viewport's pixels. Pages stay in the 1-bit convention of
// QtBitmap.h; the display of bilevel pages is grey-scaled below 100 %.
#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <filesystem>
#include <functional>

#include "platform/image/gui/QtBitmap.h"

class QPainter;

namespace corvinel::image {

// Mouse modes; the numbers are those the image frame stores.
enum class TControlMode : uint8_t { None = 0, Magnify = 1, Pan = 2, RubberBand = 3 };

class TDocumentImage : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TDocumentImage(QWidget* parent = nullptr);
  ~TDocumentImage() override;

  // ---- the page ----
  // Loads page `page` (0-based) of a TIFF file at `percent`; throws Exception on a bad file.
  void LoadPage(const std::filesystem::path& file, int page, double percent);
  // The same at the scale that fits the page to the control, so the page is scaled only once.
  enum class TFit : uint8_t { BestFit, FitWidth };
  void LoadPageFitted(const std::filesystem::path& file, int page, TFit fit);
  // Page `page` of `file` read already (by the fetch that checked it), with the file's page
  // count and the page's description: the next LoadPage or LoadPageFitted of that file and page
  // shows it instead of reading the file again; any other load, or a Clear, forgets it.
  void SetReadPage(const std::filesystem::path& file, int page, QImage image,
                   const TTiffPageInfo& info, int pageCount);
  // Shows an image that has no file (scanned, or made by the caller).
  void SetImage(const QImage& image);
  void Clear();
  bool HasPage() const { return !page_.isNull(); }
  const QImage& PageImage() const { return page_; }
  const std::filesystem::path& FileName() const { return file_; }
  int CurrentPage() const { return currentPage_; }
  int PageCount() const { return pageCount_; }  // TIFF pages of the loaded file
  const TTiffPageInfo& PageInfo() const { return info_; }

  // TIFF page navigation inside the loaded file (the scale stays).
  void FirstPage() { GotoPage(0); }
  void LastPage() { GotoPage(pageCount_ - 1); }
  void GotoPage(int page);

  // ---- editing; the shown page changes, the file only through SavePage ----
  void Rotate(int degrees);  // 90, 180 or 270 clockwise; new area white
  void Invert();
  // Replaces the shown page by an edited one (deskew); the file stays the page's file.
  void ReplacePage(const QImage& image);
  // Writes the shown page back into its file in place, keeping its resolution; the compression
  // is `compression`. Throws Exception when there is no file.
  void SavePage(TTiffCompression compression);
  void SwapPages(int a, int b);  // TIFF pages of the loaded file; the shown page is reloaded

  // ---- scale ----
  double ScalePercent() const { return scale_; }
  void SetScalePercent(double percent);  // kept between 1 and 1600
  void BestFit();
  void FitWidth();
  // Zooms so that `rect` (viewport pixels) fills the viewport, and scrolls it into view.
  void ZoomToRect(const QRect& rect);

  // ---- scrolling ----
  QPoint ScrollPosition() const;
  void SetScrollPosition(const QPoint& position);  // kept inside the range
  QSize ScrollRange() const;                       // the largest positions
  // Page coordinates of a viewport point at the current scale and scroll position.
  QPointF ToPage(const QPoint& viewportPoint) const;
  // The viewport point of a page point (the inverse of ToPage), to the nearest pixel.
  QPoint ToViewport(const QPointF& pagePoint) const;

  // ---- mouse ----
  TControlMode ControlMode() const { return mode_; }
  void SetControlMode(TControlMode mode);
  QRect RubberBand() const { return band_; }  // empty when none is being drawn

  // What the owner paints over the page on each repaint, in viewport pixels (the image
  // frame's selection); empty for nothing.
  using TOverlay = std::function<void(QPainter&)>;
  void SetOverlay(TOverlay overlay);

 signals:
  void FinishedLoadSave();
  // A rubber band released in rubber-band mode, in viewport pixels: its left(), top(), right()
  // and bottom() are the two corners (so right() - left() is the dragged width).
  void Rubberband(QRect rect);
  void ScaleChanged(double percent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void ReadPage(const std::filesystem::path& file, int page);  // no display yet
  void KeepSpare(QImage old);  // the memory the next page is read into
  double FitScale(TFit fit) const;
  void UpdateDisplay();
  void UpdateScrollBars();
  QPoint PageOrigin() const;  // where the page's top-left is drawn in the viewport

  std::filesystem::path file_;
  QImage page_;
  QImage shown_;  // page_ at scale_
  QImage spare_;  // a page no longer shown, whose memory the next page reuses
  TTiffPageInfo info_;
  int currentPage_ = 0;
  int pageCount_ = 0;
  double scale_ = 100;
  struct TReadAlready {
    std::filesystem::path file;
    int page = 0;
    QImage image;
    TTiffPageInfo info;
    int pageCount = 0;
  } read_;  // SetReadPage's page; its image null when none
  TControlMode mode_ = TControlMode::None;
  QPoint pressAt_;
  QPoint pressScroll_;
  bool dragging_ = false;
  QRect band_;
  TOverlay overlay_;
};

}  // namespace corvinel::image
