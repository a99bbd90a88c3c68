/*
 * Shows document pages as a scrollable grid of scaled-down pictures, read from TIFF files bit by
 * bit so that the window stays responsive. A page enters as a record marked Pending; a
 * zero-interval timer or the painting of its place reads and scales it, and it then holds a
 * picture or its failure state. Layout gives each record its rectangle in surface coordinates, on
 * which painting, hit tests and drop targets rely. The drawEnabled_ flag holds layout and painting
 * back while the list is rebuilt. Mouse events from the inner surface drive selection, dragging
 * with automatic scrolling, and the owner's callbacks.
 */
#include "imaging/frame/Thumbnails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/rtl/Exception.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"

namespace corvinel {

namespace {

// Sizes beyond these would only waste memory; a zero size would divide by zero in the layout.
constexpr int32_t kMaxThumbSide = 2000;
constexpr int32_t kMaxSpace = 1000;
// Pixels per step, for scrolling during a drag and for the arrows of the bar alike.
constexpr int kAutoScrollStep = 12;
constexpr int kAutoScrollMs = 50;
// Time one timer tick may spend on reading pages before it returns to the event loop.
constexpr int kRenderBudgetMs = 30;
// A page stretched beyond this many pixels by its resolution tags is shrunk as it is.
constexpr int64_t kMaxEqualizedPixels = int64_t(64) << 20;

// Box average of a 1-bit page straight from its bits: no full-size grey copy of the page.
QImage ReduceBilevel(const QImage& page, int width, int height) {
  // Each source pixel is counted into the one target cell it falls in, and the cell's grey is its
  // share of dark pixels. With 10 source columns and 4 target columns, columns 0-2 go to cell 0,
  // 3-4 to cell 1, 5-7 to cell 2 and 8-9 to cell 3.
  const int w = page.width(), h = page.height();
  const bool lsb = page.format() == QImage::Format_MonoLSB;
  // Which bit value is dark: the colour table decides (bit 1 is black in our own pages).
  int darkBit = 1;
  // With fewer than two colours in the table there is nothing to compare, and bit 1 stays the dark
  // one.
  if (page.colorCount() >= 2) darkBit = qGray(page.color(1)) < qGray(page.color(0)) ? 1 : 0;
  std::vector<uint32_t> ink(size_t(width) * height, 0);
  std::vector<uint32_t> area(size_t(width) * height, 0);
  std::vector<int> column(w);
  // Worked out once per column, so the inner loop needs no division; the 64-bit product cannot
  // overflow on wide pages.
  for (int x = 0; x < w; ++x) column[x] = int(int64_t(x) * width / w);
  for (int y = 0; y < h; ++y) {
    const uchar* line = page.constScanLine(y);
    const size_t row = size_t(int64_t(y) * height / h) * width;
    for (int x = 0; x < w; ++x) {
      // The two formats differ only in bit order within a byte: pixel 10 lies in byte 1, at bit 2
      // in MonoLSB and at bit 5 in Mono.
      const int bit = lsb ? (line[x >> 3] >> (x & 7)) & 1 : (line[x >> 3] >> (7 - (x & 7))) & 1;
      ink[row + column[x]] += bit == darkBit;
      ++area[row + column[x]];
    }
  }
  QImage result(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    uchar* out = result.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * width + x;
      // A target pixel that no source pixel reaches (enlarging) takes its nearest source pixel.
      if (area[i] == 0) {
        // Enlarging 2 columns to 5 fills only cells 0 and 2; cell 1 then takes source column 0,
        // and cells 3 and 4 take column 1.
        const int sx = std::min(w - 1, int(int64_t(x) * w / width));
        const int sy = std::min(h - 1, int(int64_t(y) * h / height));
        out[x] = qGray(page.pixel(sx, sy));
      } else {
        // Half the area is added to round to the nearest grey: 3 dark pixels of 4 give (765 + 2) /
        // 4 = 191, hence a grey of 64.
        out[x] = uchar(255 - (255 * ink[i] + area[i] / 2) / area[i]);
      }
    }
  }
  return result;
}

}  // namespace

// The paint surface: paints the strip's grid and hands its mouse to the strip.
class TThumbSurface : public QWidget {
 public:
  explicit TThumbSurface(TVelmorThumbNails& strip) : QWidget(&strip), strip_(strip) {}

 protected:
  void paintEvent(QPaintEvent* event) override { strip_.PaintSurface(event->rect()); }
  void mousePressEvent(QMouseEvent* event) override {
    // Positions are relative to the whole surface, including its part scrolled out of view, and so
    // compare directly with the records' rectangles.
    const QPoint p = event->position().toPoint();
    strip_.SurfaceMouseDown(event->button(), p.x(), p.y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    strip_.SurfaceMouseMove(p.x(), p.y());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    // OnClick runs before SurfaceMouseUp, so the strip still counts as dragging while the handler
    // runs.
    if (event->button() == Qt::LeftButton && rect().contains(p) && strip_.OnClick)
      strip_.OnClick(strip_);
    strip_.SurfaceMouseUp(p.x(), p.y());
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (strip_.OnDblClick) strip_.OnDblClick(strip_);
    QWidget::mouseDoubleClickEvent(event);
  }

 private:
  TVelmorThumbNails& strip_;
};

TVelmorThumbNails::TVelmorThumbNails(QWidget* parent) : QScrollArea(parent) {
  // A fixed vertical bar keeps the client width, and with it the columns, steady.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The surface keeps the size Layout gives it; the scroll area must not stretch it to the
  // viewport.
  setWidgetResizable(false);
  auto* surface = new TThumbSurface(*this);
  surface->setObjectName("FPaint");
  surface->setGeometry(0, 0, 10, 10);
  surface_ = surface;
  setWidget(surface_);
  surface_->resize(width_ + 30, surface_->height());
  verticalScrollBar()->setSingleStep(kAutoScrollStep);

  renderTimer_ = new QTimer(this);
  // An interval of 0 fires whenever the event loop has nothing else to do; the timer stops itself
  // once no page is pending.
  renderTimer_->setInterval(0);
  ui::Connect(renderTimer_, &QTimer::timeout, this, [this] {
    RenderPending(kRenderBudgetMs);
    if (PendingCount() == 0) renderTimer_->stop();
  });
}

TVelmorThumbNails::~TVelmorThumbNails() {
  drawEnabled_ = false;
  // The drag cursor is set for the whole application and would outlive a strip destroyed in the
  // middle of a drag.
  SetDragCursor(false);
  renderTimer_->stop();
  records_.clear();
  delete scrollTimer_;
  scrollTimer_ = nullptr;
}

// ---- properties ----

void TVelmorThumbNails::SetFileName(const std::string& Value) {
  fileName_ = Value;
  std::error_code error;
  const std::filesystem::path path(Value);
  if (Value.empty() || !std::filesystem::is_regular_file(path, error)) {
    Clear();
    return;
  }
  Clear();
  // This must follow Clear, which switches drawing on again; it stays off until all records are in
  // place.
  drawEnabled_ = false;
  int pages = 0;
  try {
    pages = image::TTiffFile(path).PageCount();
  } catch (const Exception&) {
    pages = 0;  // not a TIFF file: the strip stays empty
  }
  // The page count is kept in 16 bits, so a longer file shows its first 32767 pages.
  pageCount_ = int16_t(std::min(pages, 32767));
  for (int p = 0; p < pageCount_; ++p) {
    TThumbRecord record;
    record.State = TThumbRecord::TState::Pending;
    record.Source = path;
    record.SourcePage = p;
    // A page of this file that cannot be read is painted black, while one from AddThumbFile turns
    // white.
    record.OnError = TThumbRecord::TState::None;
    records_.push_back(std::move(record));
  }
  nextPending_ = 0;
  selectedIndex_ = -1;
  drawEnabled_ = true;
  Layout();
  ScheduleRendering();
}

void TVelmorThumbNails::SetThumbNailSpace(int32_t Value) {
  Value = std::clamp(Value, 0, kMaxSpace);
  if (Value == space_) return;
  space_ = Value;
  // The gap does not affect the stored pictures, so new positions are enough and no page is read
  // again.
  Layout();
}

void TVelmorThumbNails::SetThumbNailWidth(int32_t Value) {
  Value = std::clamp(Value, 1, kMaxThumbSide);
  if (Value == width_) return;
  width_ = Value;
  // Pictures are stored at thumbnail size, so a new size means reading the pages again.
  Reload();
}

void TVelmorThumbNails::SetThumbNailHeight(int32_t Value) {
  Value = std::clamp(Value, 1, kMaxThumbSide);
  if (Value == height_) return;
  height_ = Value;
  Reload();
}

void TVelmorThumbNails::Reload() { SetFileName(fileName_); }

// ---- operations for the owner ----

void TVelmorThumbNails::AddThumb(const QImage& Page) {
  TThumbRecord record;
  if (!Page.isNull()) {
    // The page is scaled here and now; only the small picture is kept.
    record.Bitmap = RenderThumb(Page, width_, height_);
    record.State = TThumbRecord::TState::Ready;
  }
  records_.push_back(std::move(record));
  if (drawEnabled_) Layout();
}

void TVelmorThumbNails::AddThumbFile(const std::filesystem::path& File) {
  TThumbRecord record;
  record.State = TThumbRecord::TState::Pending;
  record.Source = File;
  record.SourcePage = 0;
  record.OnError = TThumbRecord::TState::Blank;
  records_.push_back(std::move(record));
  // Keeps the new record at or after the reading cursor, which would otherwise pass it by.
  nextPending_ = std::min(nextPending_, Count() - 1);
  if (drawEnabled_) Layout();
  ScheduleRendering();
}

void TVelmorThumbNails::LoadPageFiles(const std::vector<std::filesystem::path>& Files) {
  Clear();
  // With drawing off, AddThumbFile skips its layout, and the whole list is laid out once at the
  // end. The timer it starts cannot fire before control returns to the event loop.
  drawEnabled_ = false;
  for (const auto& file : Files) AddThumbFile(file);
  drawEnabled_ = true;
  Layout();
}

void TVelmorThumbNails::ReplaceThumb(int32_t Index, const QImage& Page) {
  CheckIndex(Index);
  TThumbRecord& record = records_[size_t(Index)];
  // A page still waiting to be read leaves the Pending state here, so its file can no longer
  // overwrite the new picture.
  record.Source.clear();
  if (Page.isNull()) {
    record.Bitmap = QImage();
    record.State = TThumbRecord::TState::Blank;
  } else {
    record.Bitmap = RenderThumb(Page, width_, height_);
    record.State = TThumbRecord::TState::Ready;
  }
  DrawThumbs();
}

void TVelmorThumbNails::DeleteThumb(int32_t Index) {
  CheckIndex(Index);
  records_.erase(records_.begin() + Index);
  if (selectedIndex_ > Count() - 1) selectedIndex_ = -1;
  // Later records move down by one. With the cursor at 7 and record 3 deleted, old record 7
  // becomes 6 and would be missed; going back to 3 costs only a pass over finished records.
  nextPending_ = std::min(nextPending_, Index);
  Layout();
}

void TVelmorThumbNails::SwapThumbs(int32_t IndexA, int32_t IndexB) {
  CheckIndex(IndexA);
  CheckIndex(IndexB);
  std::swap(records_[size_t(IndexA)], records_[size_t(IndexB)]);
  // The selection follows its picture, just as the Selected flag travels inside the record.
  if (selectedIndex_ == IndexA) selectedIndex_ = IndexB;
  else if (selectedIndex_ == IndexB) selectedIndex_ = IndexA;
  nextPending_ = std::min({nextPending_, IndexA, IndexB});
  // The swap also exchanged the stored rectangles, so they must be computed anew.
  Layout();
}

void TVelmorThumbNails::SelectThumb(int32_t Index) {
  selectedIndex_ = Index;
  // An Index outside the list, such as -1, leaves no record highlighted.
  for (int32_t i = 0; i < Count(); ++i) records_[size_t(i)].Selected = i == Index;
  // During a drag the strip must not move under the mouse; SurfaceMouseUp makes up for the
  // scrolling.
  if (Index >= 0 && Index < Count() && !dragging_) ScrollSelectionIntoView();
  DrawThumbs();
}

void TVelmorThumbNails::Clear() {
  drawEnabled_ = false;
  renderTimer_->stop();
  records_.clear();
  nextPending_ = 0;
  drawEnabled_ = true;
  surface_->resize(surface_->width(), 1);
  verticalScrollBar()->setRange(0, 0);
  surface_->update();
}

void TVelmorThumbNails::DrawThumbs() {
  if (!drawEnabled_ || DrawLocked || records_.empty()) return;
  // Qt composes the surface in its back buffer and shows it in one copy: no flicker.
  surface_->update();
}

// ---- state ----

const TThumbRecord& TVelmorThumbNails::Record(int32_t Index) const {
  // The reference holds only until the list is next changed.
  CheckIndex(Index);
  return records_[size_t(Index)];
}

std::string TVelmorThumbNails::Caption(int32_t Index) const {
  return pageText_ + " " + std::to_string(Index + 1);
}

int TVelmorThumbNails::ClientWidth() const { return viewport()->width(); }

int TVelmorThumbNails::Columns() const {
  // With a client width of 400, a gap of 30 and a width of 100 this is (400 - 10 - 15) / 130 = 2.
  // The minimum of 1 keeps a very narrow strip from dividing by zero in Layout.
  return std::max(1, (ClientWidth() - 10 - space_ / 2) / (space_ + width_));
}

int32_t TVelmorThumbNails::PendingCount() const {
  return int32_t(std::count_if(records_.begin(), records_.end(), [](const TThumbRecord& r) {
    return r.State == TThumbRecord::TState::Pending;
  }));
}

void TVelmorThumbNails::FinishLoading() {
  // Reads everything in one go, without a time budget. Render takes each record out of Pending
  // even on failure or cancel, so nothing is left for the timer.
  for (auto& record : records_)
    if (record.State == TThumbRecord::TState::Pending) Render(record);
  nextPending_ = Count();
  renderTimer_->stop();
  DrawThumbs();
}

int32_t TVelmorThumbNails::DropTarget(int X, int Y) const {
  const int P = ScrollPosition();
  // Y is a surface coordinate, so the visible band starts at the scroll position; a drop outside
  // it has no target.
  if (X < 0 || X >= ClientWidth() - 20 || Y < P || Y >= P + viewport()->height()) return -1;
  // Each cell takes in the gap to its right and below. With a gap of 30, thumbnails of 100 by 140
  // and 2 columns, the point (200, 250) gives 170 / 130 = 1 plus 220 / 170 = 1 row of 2, index 3.
  const int64_t index = int64_t((X - space_) / (space_ + width_)) +
                        int64_t((Y - space_) / (space_ + height_)) * Columns();
  return index >= 0 && index <= Count() - 1 ? int32_t(index) : -1;
}

QImage TVelmorThumbNails::RenderThumb(const QImage& Page, int Width, int Height) {
  Width = std::max(1, Width);
  Height = std::max(1, Height);
  if (Page.isNull()) {
    QImage white(Width, Height, QImage::Format_Grayscale8);
    white.fill(255);
    return white;
  }
  if (Page.format() == QImage::Format_Mono || Page.format() == QImage::Format_MonoLSB)
    return ReduceBilevel(Page, Width, Height);
  QImage source = Page;
  // Palette indexes cannot be blended, so smooth scaling needs real grey or colour values first.
  if (Page.depth() <= 8)
    source = Page.allGray() ? Page.convertToFormat(QImage::Format_Grayscale8)
                            : Page.convertToFormat(QImage::Format_RGB32);
  return source.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage TVelmorThumbNails::EqualizeResolution(const QImage& Page, double XRes, double YRes) {
  // Written as a negated comparison, the test also turns away a resolution that is not a number.
  if (Page.isNull() || !(XRes > 0) || !(YRes > 0) || XRes == YRes) return Page;
  // The axis with the lower resolution is stretched, never the other one shrunk. A page of 1728 by
  // 1100 pixels at 204 by 98 keeps its width and becomes 1100 * 204 / 98 = 2290 pixels high.
  const double widthFactor = YRes > XRes ? YRes / XRes : 1;
  const double heightFactor = XRes > YRes ? XRes / YRes : 1;
  const double width = std::round(Page.width() * widthFactor);
  const double height = std::round(Page.height() * heightFactor);
  // Compared as floating point before the conversion to int, which an extreme ratio could
  // overflow.
  if (width * height > double(kMaxEqualizedPixels)) return Page;  // hostile tags
  const int w = std::max(1, int(width)), h = std::max(1, int(height));
  if (Page.format() == QImage::Format_Mono || Page.format() == QImage::Format_MonoLSB)
    return ReduceBilevel(Page, w, h);
  return Page.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// ---- layout and painting ----

void TVelmorThumbNails::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The width decides the number of columns, so every thumbnail may have to move.
  Layout();
}

void TVelmorThumbNails::Layout() {
  if (!drawEnabled_) return;
  const int columns = Columns();
  for (int32_t i = 0; i < Count(); ++i) {
    TThumbRecord& r = records_[size_t(i)];
    // With 2 columns, a gap of 30 and thumbnails of 100 by 140, record 3 is in column 1 of row 1:
    // Left = 30 + 130 = 160, Top = 30 + 170 = 200.
    r.Left = space_ + (i % columns) * (space_ + width_);
    r.Top = space_ + (i / columns) * (space_ + height_);
    r.Right = r.Left + width_;
    r.Bottom = r.Top + height_;
  }
  // Five thumbnails in those 2 columns need 4 / 2 + 1 = 3 rows, hence 3 * 170 + 60 = 570 pixels.
  const int surfaceHeight = ((Count() - 1) / columns + 1) * (space_ + height_) + 2 * space_;
  surface_->resize(std::max(1, ClientWidth() - 20), surfaceHeight);
  // The bar's range follows at once, also while the strip is hidden.
  verticalScrollBar()->setRange(0, std::max(0, surfaceHeight - viewport()->height()));
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
  DrawThumbs();
}

bool TVelmorThumbNails::InView(const TThumbRecord& Record) const {
  const int P = ScrollPosition();
  // One gap of margin on both sides, because the caption lies in the gap below the picture.
  return Record.Bottom + space_ > P && Record.Top - space_ < P + viewport()->height();
}

void TVelmorThumbNails::PaintSurface(const QRect& Exposed) {
  QPainter painter(surface_);
  const QColor back = palette().color(QPalette::Window);
  painter.fillRect(Exposed, back);
  if (!drawEnabled_ || records_.empty()) return;
  painter.setFont(font());
  bool rendered = false;
  for (int32_t i = 0; i < Count(); ++i) {
    TThumbRecord& r = records_[size_t(i)];
    // The band spans everything drawn for a record, highlight and caption included, so exposing
    // any part of it repaints it whole.
    const QRect band(r.Left - 8, r.Top - 3, width_ + 16, r.Bottom + space_ - r.Top + 3);
    if (!band.intersects(Exposed)) continue;
    if (r.State == TThumbRecord::TState::Pending) {
      Render(r);  // a page in view is read now
      rendered = true;
    }
    // The highlight, or the strip's colour over an earlier one.
    const QRect outer(r.Left - 3, r.Top - 3, width_ + 6, height_ + 6);
    painter.fillRect(outer, r.Selected ? palette().color(QPalette::Highlight) : back);
    if (r.Selected) {
      painter.setPen(Qt::black);
      painter.setBrush(Qt::NoBrush);
      // A one-pixel pen covers one pixel more than the rectangle's size, hence the reduction by 1.
      painter.drawRect(outer.adjusted(0, 0, -1, -1));
    }
    // The one-pixel black frame around the thumbnail.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.Left - 1, r.Top - 1, width_ + 2, height_ + 2).adjusted(0, 0, -1, -1));
    // The caption under it.
    const QRect caption(r.Left - 8, r.Bottom + 4, width_ + 16, std::max(0, space_ - 4));
    painter.fillRect(caption, back);
    painter.setPen(Qt::black);
    painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     ui::ToQString(Caption(i)));
    const QRect box(r.Left, r.Top, width_, height_);
    switch (r.State) {
      case TThumbRecord::TState::Ready: painter.drawImage(box, r.Bitmap); break;
      case TThumbRecord::TState::Blank: painter.fillRect(box, Qt::white); break;
      // This is the None state, a page that failed or was cancelled; Pending does not get here, as
      // Render has just ended it.
      default: painter.fillRect(box, Qt::black); break;
    }
  }
  if (rendered && PendingCount() > 0) ScheduleRendering();
}

// ---- reading pages ----

void TVelmorThumbNails::Render(TThumbRecord& Record) {
  if (Record.State != TThumbRecord::TState::Pending) return;
  const TThumbRecord::TState failed = Record.OnError;
  // The failure state is set before any callback or reading. Every way out thus leaves the record
  // finished, and a repaint started by an OnProgress handler does not begin the same page again.
  Record.State = failed;
  Record.Bitmap = QImage();
  // The handler runs while a reference to this record is held, also from within painting, so it
  // must not add or remove records.
  if (Progress(0, "reading page")) {
    Record.Source.clear();
    return;  // cancelled: no picture
  }
  try {
    const image::TTiffFile tiff(Record.Source);
    const image::TTiffPageInfo info = tiff.PageInfo(Record.SourcePage);
    const QImage page = image::ToQImage(tiff.ReadPage(Record.SourcePage));
    Record.Bitmap =
        RenderThumb(EqualizeResolution(page, info.XResolution, info.YResolution), width_, height_);
    Record.State = TThumbRecord::TState::Ready;
  } catch (const std::exception&) {
    Record.State = failed;  // missing, vanished or unreadable page
  }
  Record.Source.clear();
  Progress(100, "reading page");
}

void TVelmorThumbNails::RenderPending(int BudgetMs) {
  if (records_.empty()) return;
  QElapsedTimer clock;
  clock.start();
  bool changed = false;
  // Time counts only after a page has been read, so even a page slower than the budget gets done
  // and each call makes progress.
  auto spent = [&] { return changed && clock.elapsed() >= BudgetMs; };
  // Pages in view first, then the rest in order.
  for (auto& record : records_) {
    if (spent()) break;
    if (record.State == TThumbRecord::TState::Pending && InView(record)) {
      Render(record);
      changed = true;
    }
  }
  // No record before nextPending_ is pending; methods that move records set it back to keep this
  // true.
  while (nextPending_ < Count() && !spent()) {
    TThumbRecord& record = records_[size_t(nextPending_)];
    if (record.State == TThumbRecord::TState::Pending) {
      Render(record);
      changed = true;
    }
    if (record.State != TThumbRecord::TState::Pending) ++nextPending_;
  }
  if (changed) DrawThumbs();
}

void TVelmorThumbNails::ScheduleRendering() {
  // Does not read anything itself, so it may be called as often as needed.
  if (!renderTimer_->isActive() && PendingCount() > 0) renderTimer_->start();
}

bool TVelmorThumbNails::Progress(int16_t Percent, const std::string& Message) {
  // Without a handler nothing can cancel the reading.
  if (!OnProgress) return false;
  bool cancel = false;
  OnProgress(*this, Percent, Message, cancel);
  return cancel;
}

// ---- selection and scrolling ----

int TVelmorThumbNails::ScrollPosition() const { return verticalScrollBar()->value(); }

void TVelmorThumbNails::SetScrollPosition(int P) { verticalScrollBar()->setValue(P); }

void TVelmorThumbNails::ScrollSelectionIntoView() {
  const int32_t i = selectedIndex_;
  if (i < 0 || i >= Count()) return;
  const TThumbRecord& r = records_[size_t(i)];
  const int P = ScrollPosition();
  const int H = viewport()->height();
  // The ends of the list go to the ends of the range; for the last record the bar cuts the value
  // down to its maximum.
  if (i == 0) SetScrollPosition(0);
  else if (i == Count() - 1) SetScrollPosition(r.Bottom);
  else if (r.Top < P) SetScrollPosition(r.Top - height_ + 30);
  else if (r.Bottom + space_ > P + H) SetScrollPosition(r.Bottom - H + 60);
}

void TVelmorThumbNails::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
}

// ---- mouse ----

void TVelmorThumbNails::SurfaceMouseDown(Qt::MouseButton Button, int X, int Y) {
  // Set before SelectThumb is called below, which then leaves the scroll position alone.
  if (Button == Qt::LeftButton) dragging_ = true;
  selectedIndex_ = -1;
  int32_t highlighted = -1;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TThumbRecord& r = records_[size_t(i)];
    // The old highlight must be noted before SelectThumb rewrites the flags; pressing the
    // thumbnail already highlighted then raises no OnThumbClick.
    if (r.Selected) highlighted = i;
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) SelectThumb(i);
  }
  if (selectedIndex_ != -1 && selectedIndex_ != highlighted && OnThumbClick)
    OnThumbClick(*this, fileName_, int16_t(selectedIndex_), image::TTiffCompression::None, {});
}

void TVelmorThumbNails::SurfaceMouseMove(int X, int Y) {
  (void)X;
  if (!autoMove_ || !dragging_ || selectedIndex_ == -1) return;
  SetDragCursor(true);
  // The mouse's distance from the top of the visible part: negative above it, more than the
  // viewport's height below it.
  const int D = Y - ScrollPosition();
  if (D < 0) scrollDirection_ = -1;
  else if (D > viewport()->height()) scrollDirection_ = 1;
  else scrollDirection_ = 0;
  if (scrollDirection_ != 0) {
    // The first step is immediate; the timer then repeats it every 50 ms. It reads
    // scrollDirection_ at each tick, so a change of direction needs no new timer.
    ScrollStep();
    if (!scrollTimer_) {
      scrollTimer_ = new QTimer(this);
      scrollTimer_->setInterval(kAutoScrollMs);
      ui::Connect(scrollTimer_, &QTimer::timeout, this, [this] { ScrollStep(); });
      scrollTimer_->start();
    }
  } else {
    delete scrollTimer_;
    scrollTimer_ = nullptr;
  }
}

void TVelmorThumbNails::ScrollStep() {
  // The bar keeps the position inside its range.
  SetScrollPosition(ScrollPosition() + scrollDirection_ * kAutoScrollStep);
}

void TVelmorThumbNails::SurfaceMouseUp(int X, int Y) {
  if (scrollDirection_ != 0) {
    scrollDirection_ = 0;
    delete scrollTimer_;
    scrollTimer_ = nullptr;
  }
  if (autoMove_ && selectedIndex_ != -1 && dragging_) {
    SetDragCursor(false);
    const int32_t target = DropTarget(X, Y);
    const int32_t from = selectedIndex_;
    // Ended before the callback, so that a selection the owner makes in it can scroll into view.
    dragging_ = false;
    // The owner gets the distance, not the target: from 2 to 5 is 3, from 2 to 0 is -2. The strip
    // does not reorder its records here.
    if (target != -1 && target - from != 0 && OnThumbMove) OnThumbMove(*this, from, target - from);
  }
  // Also without AutoMove: a strip left "dragging" would never scroll its selection again.
  dragging_ = false;
  ScrollSelectionIntoView();
}

void TVelmorThumbNails::SetDragCursor(bool On) {
  // Override cursors are stacked and each needs exactly one restore. Mouse moves ask for the
  // cursor again and again, and only the first request may push one.
  if (On == dragCursor_) return;
  dragCursor_ = On;
  if (On) {
    setCursor(Qt::DragMoveCursor);
    surface_->setCursor(Qt::DragMoveCursor);
    QApplication::setOverrideCursor(Qt::DragMoveCursor);
  } else {
    unsetCursor();
    surface_->unsetCursor();
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace corvinel
