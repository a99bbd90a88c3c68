/*
 * Shows one page in a scroll area, holding both the page in full size (page_) and its scaled copy
 * (shown_), which is what gets painted. A load puts the page and its file details in place first,
 * then the scale, and then UpdateDisplay rebuilds shown_, sizes the scroll bars to it and asks for
 * a repaint. Code that changes page_ or scale_ has to end in UpdateDisplay, or the old picture
 * stays. Painting and both coordinate conversions start from PageOrigin, so mouse positions match
 * what is drawn.
 */
#include "platform/image/gui/DocumentImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/image/gui/DisplayScale.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/rtl/Exception.h"

namespace corvinel::image {

namespace {
// In percent. The lower limit also keeps ToPage from dividing by 0, as the fit arithmetic can give
// 0 or less.
constexpr double kMinScale = 1;
constexpr double kMaxScale = 1600;

// The rectangle between two corners, whichever way it was dragged.
QRect Band(QPoint a, QPoint b) {
  // QRect counts both corners as inside: a drag from (10, 5) to (4, 9) gives left 4 and right 10,
  // so width() is 7, one more than the distance dragged.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}
}  // namespace

TDocumentImage::TDocumentImage(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // Moves now arrive with no button held too, so mouseMoveEvent has to test dragging_.
  viewport()->setMouseTracking(true);
}

TDocumentImage::~TDocumentImage() = default;

void TDocumentImage::SetReadPage(const std::filesystem::path& file, int page, QImage image,
                                 const TTiffPageInfo& info, int pageCount) {
  read_ = {file, page, std::move(image), info, pageCount};
}

void TDocumentImage::ReadPage(const std::filesystem::path& file, int page) {
  // Emptied before the comparison, so a page that does not match is dropped as well. Paths are
  // compared as written: another spelling of the same file is read again.
  TReadAlready read = std::exchange(read_, {});
  if (!read.image.isNull() && read.file == file && read.page == page) {
    info_ = read.info;
    file_ = file;
    pageCount_ = read.pageCount;
    currentPage_ = page;
    KeepSpare(std::exchange(page_, std::move(read.image)));
    return;
  }
  // One open of the file gives the page count, the page and its description.
  TTiffPageReader tiff(file, page);  // throws for a page out of range
  // The members that describe the page change only after this has succeeded; if it throws, the
  // page shown before stays complete.
  QImage image = ReadQImage(tiff, std::move(spare_));
  info_ = tiff.Info();
  // GotoPage and SwapPages pass file_ itself as `file`, so file_ must not be cleared or changed
  // earlier in this method.
  file_ = file;
  pageCount_ = tiff.PageCount();
  currentPage_ = page;
  KeepSpare(std::exchange(page_, std::move(image)));
}

void TDocumentImage::KeepSpare(QImage old) {
  // Pages of a document are mostly of one size: the next bilevel one is decoded into the last
  // one's memory instead of fresh memory the system has to map and clear. Other pages are large
  // and rare, and are not kept.
  spare_ = IsBilevel(old) ? std::move(old) : QImage();
}

void TDocumentImage::LoadPage(const std::filesystem::path& file, int page, double percent) {
  ReadPage(file, page);
  scale_ = std::clamp(percent, kMinScale, kMaxScale);
  UpdateDisplay();
  emit FinishedLoadSave();
}

void TDocumentImage::LoadPageFitted(const std::filesystem::path& file, int page, TFit fit) {
  ReadPage(file, page);
  // The fit is worked out from page_, so the new page has to be read first.
  scale_ = std::clamp(FitScale(fit), kMinScale, kMaxScale);
  UpdateDisplay();
  emit FinishedLoadSave();
}

// Measures the whole control, not the viewport, so the result does not depend on whether scroll
// bars are showing. With a width of 1034, bars of 17 and a page 2000 wide, fit width gives (1034 -
// 34) / 2000 = 50 %.
double TDocumentImage::FitScale(TFit fit) const {
  if (fit == TFit::BestFit) return BestFitScale(size(), page_.size());
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return FitWidthScale(width(), bar, page_.width());
}

void TDocumentImage::SetImage(const QImage& image) {
  // Without a file name GotoPage and SwapPages do nothing and SavePage throws.
  file_.clear();
  KeepSpare(std::exchange(page_, image));
  info_ = {};
  pageCount_ = image.isNull() ? 0 : 1;
  currentPage_ = 0;
  UpdateDisplay();
}

void TDocumentImage::Clear() {
  read_ = {};
  SetImage(QImage());
  // The repaint SetImage asked for runs later, so it already finds the band gone.
  band_ = {};
}

void TDocumentImage::GotoPage(int page) {
  // LastPage without a page passes -1, which ends here.
  if (file_.empty() || page < 0 || page >= pageCount_) return;
  LoadPage(file_, page, scale_);
}

void TDocumentImage::Rotate(int degrees) {
  if (page_.isNull() || degrees % 90 != 0) return;
  // Rotating by whole quarter turns moves pixels only; a bilevel page stays bilevel.
  const bool bilevel = IsBilevel(page_);
  QImage rotated = (bilevel ? page_.convertToFormat(QImage::Format_Grayscale8) : page_)
                       .transformed(QTransform().rotate(degrees));
  page_ = bilevel ? ToBilevel(rotated) : rotated;
  UpdateDisplay();
}

void TDocumentImage::Invert() {
  if (page_.isNull()) return;
  // At 100 % shown_ shares its pixels with page_. Inverting gives page_ its own copy, so shown_
  // keeps the old pixels until UpdateDisplay.
  page_.invertPixels();
  UpdateDisplay();
}

void TDocumentImage::ReplacePage(const QImage& image) {
  if (page_.isNull() || image.isNull()) return;
  page_ = image;
  UpdateDisplay();
}

void TDocumentImage::SavePage(TTiffCompression compression) {
  if (file_.empty() || page_.isNull()) throw Exception("There is no page file to save into");
  TTiffFile(file_).WritePage(currentPage_, FromQImage(page_), compression);
  // Read back from the file, since the page may have been rotated or replaced since info_ was
  // filled.
  info_ = TTiffFile(file_).PageInfo(currentPage_);
  emit FinishedLoadSave();
}

void TDocumentImage::SwapPages(int a, int b) {
  if (file_.empty()) return;
  TTiffFile(file_).SwapPages(a, b);
  // The page number stays, so the picture changes if the shown page was one of the two. Edits not
  // saved are lost.
  LoadPage(file_, currentPage_, scale_);
}

void TDocumentImage::SetScalePercent(double percent) {
  percent = std::clamp(percent, kMinScale, kMaxScale);
  // Compared after clamping: asking for 2000 at 1600 does no work and emits no ScaleChanged.
  if (percent == scale_ && !shown_.isNull()) return;
  scale_ = percent;
  UpdateDisplay();
}

void TDocumentImage::BestFit() {
  // Without a page the fit is 0, which would be clamped to 1 and replace the current scale.
  if (page_.isNull()) return;
  SetScalePercent(FitScale(TFit::BestFit));
}

void TDocumentImage::FitWidth() {
  if (page_.isNull()) return;
  SetScalePercent(FitScale(TFit::FitWidth));
}

void TDocumentImage::ZoomToRect(const QRect& rect) {
  const QRect r = rect.normalized();
  if (page_.isNull() || r.width() <= 0 || r.height() <= 0) return;
  // Must come before the scale changes, as ToPage uses the current scale and scroll position.
  const QPointF topLeft = ToPage(r.topLeft());
  const QSize area = viewport()->size();
  // The tighter direction decides: a 200 x 100 band in an 800 x 600 viewport gives min(4, 6) = 4,
  // so 50 % becomes 200 %.
  const double factor =
      std::min(double(area.width()) / r.width(), double(area.height()) / r.height());
  SetScalePercent(scale_ * factor);
  // Uses scale_ as it was clamped, not the scale asked for, and runs once the scroll bars have
  // their new ranges. Page column 300 at 200 % scrolls to 600.
  SetScrollPosition(QPoint(int(topLeft.x() * scale_ / 100), int(topLeft.y() * scale_ / 100)));
}

QPoint TDocumentImage::ScrollPosition() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TDocumentImage::SetScrollPosition(const QPoint& position) {
  horizontalScrollBar()->setValue(position.x());  // the bars keep values inside their range
  verticalScrollBar()->setValue(position.y());
}

QSize TDocumentImage::ScrollRange() const {
  return {horizontalScrollBar()->maximum(), verticalScrollBar()->maximum()};
}

QPointF TDocumentImage::ToPage(const QPoint& viewportPoint) const {
  // With the page drawn from x = -100 at 50 %, viewport x 50 is page x 150 * 100 / 50 = 300.
  // Points beside the page give coordinates outside it.
  const QPoint p = viewportPoint - PageOrigin();
  return {p.x() * 100.0 / scale_, p.y() * 100.0 / scale_};
}

QPoint TDocumentImage::ToViewport(const QPointF& pagePoint) const {
  // Halves go to the even neighbour, as the system's rounding does.
  return PageOrigin() + QPoint(static_cast<int>(std::nearbyint(pagePoint.x() * scale_ / 100)),
                               static_cast<int>(std::nearbyint(pagePoint.y() * scale_ / 100)));
}

void TDocumentImage::SetControlMode(TControlMode mode) {
  mode_ = mode;
  // Ends a drag in progress without a Rubberband signal, as the release then finds dragging_
  // false.
  dragging_ = false;
  band_ = {};
  viewport()->setCursor(mode == TControlMode::Pan ? Qt::OpenHandCursor : Qt::ArrowCursor);
  viewport()->update();
}

void TDocumentImage::UpdateDisplay() {
  // Comes first because the scroll ranges and PageOrigin are taken from the size of shown_.
  shown_ = DisplayImage(page_, scale_);
  UpdateScrollBars();
  viewport()->update();
  emit ScaleChanged(scale_);
}

void TDocumentImage::UpdateScrollBars() {
  const QSize area = viewport()->size();
  const QSize content = shown_.size();
  horizontalScrollBar()->setPageStep(area.width());
  verticalScrollBar()->setPageStep(area.height());
  // A page 1700 wide in a viewport of 800 scrolls from 0 to 900; one that fits gets the range 0 to
  // 0, which hides the bar.
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - area.width()));
  verticalScrollBar()->setRange(0, std::max(0, content.height() - area.height()));
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

QPoint TDocumentImage::PageOrigin() const {
  // A page narrower than the viewport is centred; a wider one scrolls.
  const QSize area = viewport()->size();
  // The two directions are decided separately. A page 500 wide in a viewport of 800 starts at 150;
  // one scrolled by 120 starts at -120.
  const int x = shown_.width() < area.width() ? (area.width() - shown_.width()) / 2
                                              : -horizontalScrollBar()->value();
  const int y = shown_.height() < area.height() ? (area.height() - shown_.height()) / 2
                                                : -verticalScrollBar()->value();
  return {x, y};
}

void TDocumentImage::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  if (!shown_.isNull()) painter.drawImage(PageOrigin(), shown_);
  if (!band_.isNull()) {
    // The band is drawn over the page on each repaint, so nothing has to be erased.
    QPen pen(Qt::black, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(QColor(0, 120, 215, 40));
    painter.drawRect(band_);
  }
  // Drawn last, on top of page and band. After a band the painter still has its pen and brush, so
  // the overlay should set its own.
  if (overlay_) overlay_(painter);
}

void TDocumentImage::SetOverlay(TOverlay overlay) {
  overlay_ = std::move(overlay);
  viewport()->update();
}

void TDocumentImage::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The scale stays, even one chosen by a fit; just the scroll ranges follow the new size.
  UpdateScrollBars();
}

void TDocumentImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  pressAt_ = event->position().toPoint();
  pressScroll_ = ScrollPosition();
  dragging_ = true;
  if (mode_ == TControlMode::Pan) viewport()->setCursor(Qt::ClosedHandCursor);
  if (mode_ == TControlMode::RubberBand) band_ = QRect(pressAt_, pressAt_);
  QAbstractScrollArea::mousePressEvent(event);
}

void TDocumentImage::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    const QPoint at = event->position().toPoint();
    if (mode_ == TControlMode::Pan) {
      // Worked out from the press, not from the previous move, so steps cut off at the edge do not
      // add up. Pressed at x 300 with scroll 100, a move to 250 scrolls to 150.
      SetScrollPosition(pressScroll_ - (at - pressAt_));
    } else if (mode_ == TControlMode::RubberBand) {
      band_ = Band(pressAt_, at);
      viewport()->update();
    }
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void TDocumentImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    if (mode_ == TControlMode::Pan) viewport()->setCursor(Qt::OpenHandCursor);
    if (mode_ == TControlMode::RubberBand) {
      const QRect released = Band(pressAt_, event->position().toPoint());
      // Cleared before the signal, so a receiver finds RubberBand() empty. A click without a move
      // still emits a rectangle of 1 x 1.
      band_ = {};
      viewport()->update();
      emit Rubberband(released);
    }
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

// PageOrigin reads the scroll bars, so a repaint is enough to move the page.
void TDocumentImage::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace corvinel::image
