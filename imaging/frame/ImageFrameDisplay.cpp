// The image frame's display: showing a page, paging, zoom and the thumbnail link.
#include "imaging/frame/ImageFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "imaging/frame/AboutBox.h"
#include "imaging/frame/ImageFrameParts.h"
#include "imaging/frame/SelectionRect.h"
#include "imaging/frame/Thumbnails.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/ToolBar.h"

namespace corvinel {

namespace fs = std::filesystem;
using ui::FromQString;
using ui::ToQString;
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Display

int32_t TfraImage::PageCount() const {
  // In a multi-page file the count comes from the image control, so it is that of the file loaded
  // last; otherwise each list entry counts as one page, missing files included.
  if (MultiPage) return ImageHandler->PageCount();
  return static_cast<int32_t>(PageFiles.size());
}

bool TfraImage::FileExists(const std::string& Entry) const { return IsFile(Entry); }

// Puts the frame in its no-image state before a page is loaded or when none is left. The scroll
// position is left alone while destroying_ is set; DisplayPage clears that flag before it calls
// here.
void TfraImage::ClearPage() {
  ImageHandler->setToolTip(kNoImage);
  lblMessage->setText(kNoImage);
  if (!destroying_) ImageHandler->SetScrollPosition(QPoint(0, 0));
  lblMessage->show();
  if (hasImage_) SetHasImage(false);
  if (thumbsShown_) lblPage->clear();
  ImageHandler->ClearImage();
  Enable("actSave", false);
}

// Loads one page file at the current zoom and returns whether a page is shown. currentFile_ keeps
// the entry as listed, while workFile_ is the file that saved edits are written to, so the two
// differ when a cache folder is set.
bool TfraImage::LoadEntry(const std::string& Entry) {
  currentFile_ = Entry;
  std::string file = Entry;
  if (!cacheFolder_.empty()) {
    workFile_ = (fs::path(cacheFolder_) / fs::path(Entry).filename()).string();
    std::error_code ec;
    // An entry that already lies in the cache folder is its own work file and must not be copied
    // onto itself. A work file that does not exist yet compares as different and gets copied.
    if (!fs::equivalent(fs::path(Entry), fs::path(workFile_), ec))
      fs::copy_file(Entry, workFile_, fs::copy_options::overwrite_existing, ec);
    file = workFile_;
  } else {
    // Without a page cache the edits go into the page file itself.
    workFile_ = Entry;
  }
  lblMessage->hide();
  // The control stays hidden while its page is replaced, so each way out of this method has to
  // show it again, the failure path included.
  ImageHandler->hide();
  double scale = std::trunc(ImageHandler->ScalePercent());
  // Indexed by the zoom type itself, so it relies on ztZoom1 to ztZoom4 being 2 to 5, and its
  // figures must match those in ApplyZoom. With any other type the control's present scale is
  // carried over to the new page, cut to a whole percent.
  static const double kTypeScale[] = {0, 0, 100, 50, 33, 25};
  if (zoomType_ >= ztZoom1 && zoomType_ <= ztZoom4) scale = kTypeScale[zoomType_];
  // The page the fetch read when it checked the download is shown as read, while its file is
  // the one it was read from.
  if (const TReadPage read = std::exchange(readPage_, {});
      read.File == fs::path(Entry) && read.Current())
    ImageHandler->SetReadPage(file, 0, image::ToQImage(read.Pixels), read.Info, read.PageCount);
  try {
    // A fitted page is read and scaled once, at the fitting scale.
    using TFit = image::TDocumentImage::TFit;
    if (zoomType_ == ztBestFit) ImageHandler->LoadPageFitted(file, 0, TFit::BestFit);
    else if (zoomType_ == ztFitWidth) ImageHandler->LoadPageFitted(file, 0, TFit::FitWidth);
    else ImageHandler->LoadPage(file, 0, scale);
  } catch (const std::exception& e) {
    // A cached page that cannot be read (cache files are not flushed to disk) comes again.
    if (FetchPageAgain(Entry)) return LoadEntry(Entry);
    // Reached when the page could not be fetched again; a successful fetch restarts the load from
    // the top, with a new copy into the cache.
    ImageHandler->show();
    ui::Ui().MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
    return false;
  }
  // As after any zoom of the page.
  if ((zoomType_ == ztBestFit || zoomType_ == ztFitWidth) && !editingPages_)
    QCoreApplication::processEvents();
  ImageHandler->show();
  return true;
}

// Marks the current page in the strip. With reloadThumbs_ set, the strip is first refilled with
// one thumb per list entry, which keeps thumb index and page index equal; the flag is then spent.
void TfraImage::SelectCurrentThumb() {
  if (!ThumbNails) return;
  if (reloadThumbs_) {
    ThumbNails->Clear();
    for (int32_t i = 0; i < static_cast<int32_t>(PageFiles.size()); ++i) LoadThumb(i);
  }
  ThumbNails->SelectThumb(CurrentPage);
  reloadThumbs_ = false;
}

// Tells a named page that cannot be shown, which gives its name in the message, from a blank entry
// or an index outside the list, which gives the plain no-image text.
void TfraImage::ShowMissing() {
  const bool inside = CurrentPage >= 0 && CurrentPage < static_cast<int32_t>(PageFiles.size());
  if (inside && !Trimmed(PageFiles[CurrentPage]).empty()) {
    const std::string text = "Missing " + PageFiles[CurrentPage];
    setToolTip(ToQString(text));
    lblMessage->setText(ToQString(text));
  } else {
    ImageHandler->setToolTip(kNoImage);
    lblMessage->setText(kNoImage);
  }
  lblMessage->show();
  ImageHandler->SetScrollPosition(QPoint(0, 0));
  if (CanShowThumbs && thumbsShown_ && ThumbNails &&
      (PageFiles.size() > 1 || (inside && !Trimmed(PageFiles[CurrentPage]).empty())))
    SelectCurrentThumb();
  // The flag is raised first so that SetHasImage(false) is called as a change from true to false,
  // although ClearPage may just have made the same call.
  hasImage_ = true;
  SetHasImage(false);
}

// Loads and shows the entry at CurrentPage. On entry CurrentPage is an index into PageFiles in
// both modes, so with MultiPage a caller sets it to the file's entry, usually 0, and goes to the
// wanted TIFF page afterwards with GotoPage.
void TfraImage::DisplayPage() {
  destroying_ = false;
  ClearPage();
  const bool inside = CurrentPage >= 0 && CurrentPage < static_cast<int32_t>(PageFiles.size());

  if (MultiPage) {
    if (inside && FileExists(PageFiles[CurrentPage])) {
      if (!LoadEntry(PageFiles[CurrentPage])) {
        hasImage_ = true;
        SetHasImage(false);
        return;
      }
      SetHasImage(true);
      // The handler runs before CurrentPage is reset below, so it still sees the list index here.
      if (OnPageShow) OnPageShow(*this);
      if (thumbsShown_ && ThumbNails) {
        ThumbNails->SetFileName(ScanFileName);
        ThumbNails->SelectThumb(0);
      }
      if (thumbsShown_ && CanShowThumbs) SelectCurrentThumb();
      ToolBar->SetButtonVisible("btnShowThumbs", false);
      CurrentPage = 0;  // from here it counts the file's TIFF pages
    } else {
      hasImage_ = true;
      SetHasImage(false);
    }
    return;
  }

  if (thumbsShown_ && !CanShowThumbs) ShowThumbs(false);
  // A file that exists but fails to load also falls through to ShowMissing, after LoadEntry has
  // shown the error.
  if (inside && FileExists(PageFiles[CurrentPage]) && LoadEntry(PageFiles[CurrentPage])) {
    if (thumbsShown_ && CanShowThumbs) SelectCurrentThumb();
    SetHasImage(true);
    if (OnPageShow) OnPageShow(*this);
    return;
  }
  ShowMissing();
}

// Inside a multi-page file a page change moves within the file already loaded; in a list of files
// it means loading another file.
void TfraImage::ShowCurrent() {
  if (MultiPage) GotoPage(CurrentPage);
  else DisplayPage();
}

// Goes to a page of the loaded file and ignores an index outside it, leaving CurrentPage as it
// was.
void TfraImage::GotoPage(int32_t PageIndex) {
  if (PageIndex < 0 || PageIndex >= PageCount()) return;
  ui::TBusyCursor busy;
  CurrentPage = PageIndex;
  if (PageIndex == 0) ImageHandler->FirstPage();
  else if (PageIndex == PageCount() - 1) ImageHandler->LastPage();
  else ImageHandler->GotoPage(PageIndex);
  // The strip follows the page the control really reached, not the one asked for.
  if (thumbsShown_ && ThumbNails) ThumbNails->SelectThumb(ImageHandler->CurrentPage());
  if (!BatchRunning && OnPageChange) OnPageChange(*this, CurrentPage);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TfraImage::actPageNextExecute() {
  const int32_t count = PageCount();
  ++CurrentPage;
  // Past the end it wraps round: with 3 pages, index 2 becomes 3 and then 0. An empty document
  // also ends at 0.
  if (CurrentPage >= count) CurrentPage = 0;
  ShowCurrent();
}

void TfraImage::actPageBackExecute() {
  const int32_t count = PageCount();
  --CurrentPage;
  // Before the first page it wraps to the last: with 3 pages, -1 becomes 2. The max keeps an empty
  // document at 0 instead of -1.
  if (CurrentPage < 0) CurrentPage = std::max(count - 1, 0);
  ShowCurrent();
}

void TfraImage::actFirstExecute() {
  if (PageCount() > 0) CurrentPage = 0;
  ShowCurrent();
}

void TfraImage::actLastExecute() {
  if (PageCount() > 0) CurrentPage = PageCount() - 1;
  ShowCurrent();
}

void TfraImage::actGotoPageExecute() {
  const int32_t count = PageCount();
  if (count <= 0) return;
  // The dialog counts from 1 and CurrentPage from 0: at index 4 it opens with 5, and an answer of
  // 8 sets index 7. Cancel returns the number passed in, so the comparison below covers it too.
  const int32_t page = GotoPageDialog(CurrentPage + 1, count);
  if (page != CurrentPage + 1) {
    CurrentPage = page - 1;
    ShowCurrent();
  }
}

// Asks for a page number counted from 1. Anything but OK gives back Page unchanged, so callers
// need no separate sign for a cancel.
int32_t GotoPageDialog(int32_t Page, int32_t PageCount) {
  QDialog dialog;
  dialog.setObjectName("frmGotoPage");
  dialog.setWindowTitle("Goto Page");
  dialog.setWindowFlag(Qt::Tool);
  dialog.resize(225, 92);
  auto* outer = new QHBoxLayout(&dialog);
  auto* group = new QGroupBox("Page", &dialog);
  group->setObjectName("GroupBox1");
  auto* spin = new QSpinBox(group);
  spin->setObjectName("spnPage");
  spin->setRange(1, std::max(PageCount, 1));
  // The upper limit is at least 1, which keeps the range valid for the clamp even when the page
  // count is 0.
  spin->setValue(std::clamp(Page, 1, std::max(PageCount, 1)));
  (new QVBoxLayout(group))->addWidget(spin);
  outer->addWidget(group);
  auto* buttons = new QVBoxLayout;
  auto* ok = new QPushButton("&OK", &dialog);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", &dialog);
  cancel->setObjectName("btnCancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
  ui::Connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(ui::mrOK); });
  ui::Connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(ui::mrCancel); });
  // Enter in the spin edit is OK.
  ui::Connect(spin, &QSpinBox::editingFinished, &dialog, [spin, ok] {
    // editingFinished also comes when the spin edit loses the focus; it still has the focus only
    // when Enter was pressed, so tabbing to Cancel does not jump to OK.
    if (spin->hasFocus()) ok->setFocus();
  });
  if (ui::ShowModal(dialog) != ui::mrOK) return Page;
  // The spin edit keeps its value between 1 and the page count, whatever was typed.
  return std::clamp(spin->value(), 1, std::max(PageCount, 1));
}

// ---------------------------------------------------------------------------------------------
// Zoom

void TfraImage::SetZoomType(uint8_t Value) {
  // Choosing the current type again does nothing, so a refit after a change of size has to go
  // through ApplyZoom or FitToControl.
  if (Value == zoomType_) return;
  zoomType_ = Value;
  ApplyZoom();
  // The type is free when none of these matches, and then all six marks go off.
  Check("actBestFit", Value == ztBestFit);
  Check("actFitWidth", Value == ztFitWidth);
  Check("actZoom1", Value == ztZoom1);
  Check("actZoom2", Value == ztZoom2);
  Check("actZoom3", Value == ztZoom3);
  Check("actZoom4", Value == ztZoom4);
}

// Gives the control the scale of the current type. A free zoom has none, so the caller that chose
// it sets the scale itself.
void TfraImage::ApplyZoom() {
  switch (zoomType_) {
    case ztFitWidth: ImageHandler->FitWidth(); break;
    case ztBestFit: ImageHandler->BestFit(); break;
    case ztZoom1: ImageHandler->SetScalePercent(100); break;
    case ztZoom2: ImageHandler->SetScalePercent(50); break;
    case ztZoom3: ImageHandler->SetScalePercent(33); break;
    case ztZoom4: ImageHandler->SetScalePercent(25); break;
    default: break;
  }
  // Pending events are handled here, so other handlers of the frame may run before this returns.
  // DeletePage holds editingPages_ to keep them out while its page list is half changed.
  if (!editingPages_) QCoreApplication::processEvents();
}

void TfraImage::actZoomType(QAction* Sender) {
  static const std::pair<const char*, uint8_t> kTypes[] = {
      {"actBestFit", ztBestFit}, {"actFitWidth", ztFitWidth}, {"actZoom1", ztZoom1},
      {"actZoom2", ztZoom2},     {"actZoom3", ztZoom3},       {"actZoom4", ztZoom4}};
  for (const auto& [name, type] : kTypes) {
    // The sender is matched by comparing action pointers; an action outside the table changes
    // nothing.
    if (Sender != Action(name)) continue;
    ui::TBusyCursor busy;
    SetZoomType(type);
    // A check mark the user clicked off stays on while its zoom type is the current one.
    Sender->setChecked(true);
    return;
  }
}

void TfraImage::actZoomInExecute() {
  ui::TBusyCursor busy;
  // Leaving the fit type first keeps the next resize from fitting the page again and undoing the
  // step.
  SetZoomType(ztFree);
  const double scale = ImageHandler->ScalePercent();
  // Steps from 100 run 125, 156, 195, 243, 303. The limit is tested before the step, so the last
  // one may pass 275.
  if (scale < 275) ImageHandler->SetScalePercent(std::trunc(scale * 1.25));
}

void TfraImage::actZoomOutExecute() {
  ui::TBusyCursor busy;
  SetZoomType(ztFree);
  const double scale = ImageHandler->ScalePercent();
  // Steps from 100 run 75, 56, 42, 31, 23, and there it stops, since 23 is no longer above 25.
  if (scale > 25) ImageHandler->SetScalePercent(std::trunc(scale * 0.75));
}

// Zooms to the rectangle the user dragged, unless it is too small for the present scale. A drag of
// 300 by 200 has an area of 60000: at 100 percent it zooms, at 120 percent it is below 250000 and
// is ignored.
void TfraImage::ImageHandlerRubberband(int Left, int Top, int Right, int Bottom) {
  if (selectMode_) return;
  // Widened before multiplying so that a large rectangle cannot overflow an int. A rectangle
  // reversed in one direction gives a negative area and fails the first test.
  const int64_t area = int64_t(Right - Left) * int64_t(Bottom - Top);
  const double scale = ImageHandler->ScalePercent();
  if (area < 400) return;
  if (scale > 300) return;
  if (scale > 200 && area < 25000) return;
  if (scale > 100 && area < 250000) return;
  ui::TBusyCursor busy;
  SetZoomType(ztFree);
  ImageHandler->ZoomToRect(QRect(QPoint(Left, Top), QPoint(Right, Bottom)));
}

// Fits the page without handling pending events, unlike ApplyZoom, because it runs inside the
// viewport's own resize event.
void TfraImage::FitToControl() {
  if (zoomType_ == ztFitWidth) ImageHandler->FitWidth();
  else if (zoomType_ == ztBestFit) ImageHandler->BestFit();
}

void TfraImage::FrameResize() {
  if (zoomType_ == ztFitWidth || zoomType_ == ztBestFit) ApplyZoom();
}

void TfraImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FrameResize();
}

bool TfraImage::FrameMouseWheel(int Delta) {
  QScrollBar* bar = ImageHandler->verticalScrollBar();
  // A positive delta, the wheel turned away from the user, scrolls up: from 50 a delta of 120
  // gives -70, which is held at 0.
  bar->setValue(std::clamp(bar->value() - Delta, 0, bar->maximum()));
  return true;
}

// Offers the event to the extensions in their order and stops at the first that handles it. The
// last branch takes whatever is not a press or a move as a release, so the caller must pass only
// those three kinds.
bool TfraImage::ExtensionMouse(const QMouseEvent& Mouse, const QPoint& At) {
  for (const auto& e : extensions_) {
    bool handled = false;
    if (Mouse.type() == QEvent::MouseButtonPress)
      handled = e->MouseDown(*this, Mouse.button(), At.x(), At.y());
    else if (Mouse.type() == QEvent::MouseMove) handled = e->MouseMove(*this, At.x(), At.y());
    else handled = e->MouseUp(*this, Mouse.button(), At.x(), At.y());
    if (handled) return true;
  }
  return false;
}

bool TfraImage::eventFilter(QObject* watched, QEvent* event) {
  // Events of other watched objects go straight to the base class; the positions used below are in
  // the viewport's pixels.
  if (watched != ImageHandler->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
      // The control is laid out on its own too (shown after a load, or brought to the front
      // behind a tab): a fit zoom follows its size, not only the frame's.
      ui::Guard([&] { FitToControl(); });
      break;
    case QEvent::Wheel: {
      // Starts as false so that a wheel step that fails before the assignment leaves the event to
      // the control.
      bool taken = false;
      ui::Guard(
          [&] { taken = FrameMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y()); });
      return taken;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      // The control handles its own modes too; the frame only listens. An extension that
      // handles the event takes it from both.
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      bool taken = false;
      ui::Guard([&] {
        // A text selection on the recognised page takes the event from everyone else.
        if ((taken = ImageHandler->SelectionMouseEvent(*static_cast<QMouseEvent*>(event)))) return;
        // Extensions come after the text selection and before the frame, whose own handlers never
        // set taken, so the control still gets the events they listen to.
        if ((taken = ExtensionMouse(*mouse, at))) return;
        if (event->type() == QEvent::MouseButtonPress)
          ImageHandlerMouseDown(mouse->button(), at.x(), at.y());
        else if (event->type() == QEvent::MouseMove) ImageHandlerMouseMove(at.x(), at.y());
        else ImageHandlerMouseUp(mouse->button(), at.x(), at.y());
      });
      if (taken) return true;
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

void TfraImage::SetThumbNails(TVelmorThumbNails* Strip) {
  ThumbNails = Strip;
  // The click handler below holds a plain pointer to this frame, so the strip must not report
  // clicks once the frame is gone.
  if (!Strip) return;
  Strip->OnThumbClick = [this](TVelmorThumbNails&, const std::string&, int16_t Page,
                               image::TTiffCompression, const std::string&) { ThumbClick(Page); };
  Strip->OnThumbMove = [](TVelmorThumbNails&, int32_t, int32_t) {};
}

void TfraImage::ThumbClick(int32_t Index) {
  // The click came from the strip as it stands, so it is not refilled while the page is shown.
  reloadThumbs_ = false;
  CurrentPage = Index;
  DisplayPage();
}

void TfraImage::actShowThumbsExecute() { ShowThumbs(!thumbsShown_); }

void TfraImage::ShowThumbs(bool Value) {
  // Without a strip the state stays off whatever was asked for, and the action's check mark at the
  // end follows this result.
  thumbsShown_ = Value && ThumbNails;
  if (thumbsShown_) {
    if (MultiPage) {
      // For a multi-page file the strip is given the file itself; a list of files is added thumb
      // by thumb. Calling this with true while the strip is shown refills it, as DeletePage does.
      ThumbNails->SetFileName(ScanFileName);
      ThumbNails->SelectThumb(CurrentPage);
    } else if (CurrentPage >= 0 && CurrentPage < static_cast<int32_t>(PageFiles.size()) &&
               !Trimmed(PageFiles[CurrentPage]).empty()) {
      ThumbNails->Clear();
      for (int32_t i = 0; i < static_cast<int32_t>(PageFiles.size()); ++i) LoadThumb(i);
      ThumbNails->SelectThumb(CurrentPage);
    }
  }
  if (ThumbNails) {
    ThumbNails->setVisible(thumbsShown_);
    if (!thumbsShown_) ThumbNails->SetFileName("");
  }
  Check("actShowThumbs", thumbsShown_);
}

void TfraImage::LoadThumb(int32_t Index) {
  if (!ThumbNails) return;
  if (Index < 0 || Index >= static_cast<int32_t>(PageFiles.size()) || !IsFile(PageFiles[Index])) {
    // A missing page still gets a thumb, an empty one, since skipping it would shift the index of
    // each thumb after it.
    ThumbNails->AddThumb(QImage());
    return;
  }
  fs::path file = PageFiles[Index];
  if (!cacheFolder_.empty()) {
    const fs::path copy = fs::path(cacheFolder_) / file.filename();
    std::error_code ec;
    // A copy already in the cache is kept, unlike in LoadEntry, which overwrites it. The path is
    // the one LoadEntry uses as work file, so the thumb shows edits saved there.
    if (!fs::exists(copy, ec)) fs::copy_file(file, copy, ec);
    file = copy;
  }
  // The strip reads the page when it first needs it; an unreadable file gives an empty thumb.
  ThumbNails->AddThumbFile(file);
}

}  // namespace corvinel
