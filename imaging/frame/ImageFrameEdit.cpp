// The image frame's editing: rotate, invert, deskew, delete and move pages, and the save.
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
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "imaging/frame/AboutBox.h"
#include "imaging/frame/ImageFrameParts.h"
#include "imaging/frame/SelectionRect.h"
#include "imaging/frame/Thumbnails.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace fs = std::filesystem;
using ui::FromQString;
using ui::ToQString;
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Editing

void TfraImage::actRotateExecute(int Degrees) {
  ImageHandler->Rotate(Degrees);
  Enable("actSave", true);
  actSaveExecute();
}

void TfraImage::actRotateAllExecute(int Degrees) {
  ui::TBusyCursor busy;
  const int32_t remembered = CurrentPage;
  for (int32_t i = 0; i < static_cast<int32_t>(PageFiles.size()); ++i) {
    CurrentPage = i;
    if (!FileExists(PageFiles[i])) continue;
    DisplayPage();
    actRotateExecute(Degrees);
    actSaveExecute();
  }
  CurrentPage = remembered;
  DisplayPage();
}

void TfraImage::actInvertExecute() {
  ImageHandler->Invert();
  Enable("actSave", true);
  actSaveExecute();
}

void TfraImage::actSaveExecute() {
  MarkChanged(true);
  SaveChanges();
  Enable("actSave", changed_);  // a save that failed can be tried again
}

void TfraImage::MarkChanged(bool Value) {
  changed_ = Value;
  if (Value && thumbsShown_ && ThumbNails && CanShowThumbs && ImageHandler->HasPage()) {
    try {
      ThumbNails->ReplaceThumb(CurrentPage, ImageHandler->PageImage());
    } catch (const std::exception&) {
      // A strip that holds fewer pages than the list has nothing to redraw.
    }
  }
}

void TfraImage::SaveChanges() {
  if (!changed_ || workFile_.empty() || !IsFile(workFile_)) return;
  // Without a page in the control there is nothing to write; the page file stays as it is.
  if (PageCount() <= 0 || !ImageHandler->HasPage()) return;
  try {
    SaveImage();
  } catch (const std::exception& e) {
    // The shown page keeps the edit and stays changed; the file stays as it was.
    ui::Ui().MessageDlg(std::string("The page could not be saved. ") + e.what(),
                        ui::TMsgDlgType::mtError, ui::mbOK);
  }
}

void TfraImage::SaveImage() {
  const image::TTiffCompression compression =
      image::IsBilevel(ImageHandler->PageImage()) || ImageHandler->PageInfo().BitsPerPixel() <= 2
          ? image::TTiffCompression::Group4
          : image::TTiffCompression::PackBits;
  // The page is written into the file it was read from, another page of a multi-page file
  // keeps its own; a work file the control did not load is never overwritten with this page.
  if (!workFile_.empty() && fs::path(ImageHandler->FileName()) != fs::path(workFile_))
    throw Exception("The page shown was not read from " + workFile_);
  ImageHandler->SavePage(compression);
  changed_ = false;
}

void TfraImage::actDeleteExecute() {
  std::error_code ec;
  if (ScanFileName.empty() || !fs::remove(ScanFileName, ec) || ec) return;
  if (ThumbNails && thumbsShown_ && ThumbNails->Count() > 0) ThumbNails->DeleteThumb(0);
  if (!BatchRunning && OnPageDelete) OnPageDelete(*this, 0);
  if (PageCount() <= 0) {
    ClearPage();
    DisplayPage();
  } else {
    CurrentPage = 0;
  }
}

bool TfraImage::DeletePage(int32_t Index) {
  if (Index < 0 || Index >= PageCount()) return false;
  // Input and timers wait for the whole delete: a click or a look in its middle would meet
  // the list half changed, the blank page between two pages shown.
  const QScopedValueRollback<bool> editing(editingPages_, true);
  // The image control still counts the pages of a file of several pages that is gone.
  if (MultiPage && (PageFiles.empty() || !hasImage_)) return false;
  const std::string file = MultiPage ? currentFile_ : PageFiles[size_t(Index)];
  // A page of its own goes with its file; one of several is taken out of the file.
  bool pageOfMany = false;
  try {
    if (IsFile(file)) {
      image::TTiffFile tiff(file);
      int32_t pages = 1;
      try {
        pages = tiff.PageCount();
      } catch (const std::exception&) {
        pages = 1;  // an unreadable file is one missing page
      }
      pageOfMany = pages > 1;
      if (pageOfMany) {
        tiff.DeletePage(MultiPage ? Index : 0);
      } else {
        std::error_code ec;
        if (!fs::remove(file, ec) || ec)
          throw Exception("Could not delete " + file + (ec ? ": " + ec.message() : ""));
      }
    }
  } catch (const std::exception& e) {
    ui::Ui().MessageDlg(std::string("The page could not be deleted. ") + e.what(),
                        ui::TMsgDlgType::mtError, ui::mbOK);
    return false;
  }
  const bool strip = ThumbNails && thumbsShown_;
  if (!MultiPage && pageOfMany) {
    // The entry stays and shows the file's next page.
    if (strip) ShowThumbs(true);
    DisplayPage();
    return true;
  }
  if (!MultiPage) PageFiles.erase(PageFiles.begin() + Index);
  else if (!pageOfMany) PageFiles.clear();  // the document's only file is gone
  if (strip && Index < ThumbNails->Count()) ThumbNails->DeleteThumb(Index);
  if (!BatchRunning && OnPageDelete) OnPageDelete(*this, Index);
  const int32_t remaining =
      MultiPage ? (pageOfMany ? image::TTiffFile(file).PageCount() : 0) : PageCount();
  int32_t current = CurrentPage > Index ? CurrentPage - 1 : CurrentPage;
  current = std::clamp(current, 0, std::max(remaining - 1, 0));
  if (remaining <= 0) {
    ClearPage();
    CurrentPage = 0;
    DisplayPage();
    return true;
  }
  if (MultiPage) {
    CurrentPage = 0;
    DisplayPage();  // reads the file again
    GotoPage(current);
  } else {
    CurrentPage = current;
    DisplayPage();
  }
  return true;
}

namespace {

// Two pages of a list of single-page files change places: the page order is the order of the
// names, so the files swap names (through a free name beside the first). A page that is missing
// takes the other's place as missing; a blank entry names no file and is left alone.
void SwapPageFiles(const std::string& A, const std::string& B) {
  if (Trimmed(A).empty() || Trimmed(B).empty() || A == B) return;
  const bool a = IsFile(A), b = IsFile(B);
  const fs::path spare = fs::path(A).concat(".swap");
  if (a) fs::rename(A, spare);
  try {
    if (b) fs::rename(B, A);
  } catch (...) {
    if (a) fs::rename(spare, A);  // neither page moves
    throw;
  }
  if (a) fs::rename(spare, B);
}

}  // namespace

void TfraImage::MovePage(int32_t FromIndex, int32_t ToIndex) {
  const int32_t count = PageCount();
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= count || ToIndex >= count ||
      FromIndex == ToIndex)
    return;
  const bool strip = ThumbNails && thumbsShown_;
  const bool locked = strip && ThumbNails->DrawLocked;
  if (strip) ThumbNails->DrawLocked = true;
  auto swap = [&](int32_t a, int32_t b) {
    if (MultiPage) ImageHandler->SwapPages(a, b);
    else SwapPageFiles(PageFiles[a], PageFiles[b]);
    if (strip) ThumbNails->SwapThumbs(a, b);
    if (!BatchRunning && OnPageSwap) OnPageSwap(*this, a, b);
  };
  if (FromIndex < ToIndex) {
    for (int32_t b = FromIndex; b < ToIndex; ++b) swap(b, b + 1);
  } else {
    for (int32_t b = FromIndex; b > ToIndex; --b) swap(b - 1, b);
  }
  if (strip) {
    ThumbNails->DrawLocked = locked;
    if (!locked) ThumbNails->DrawThumbs();
  }
  if (!BatchRunning && OnPageMove) OnPageMove(*this, FromIndex, ToIndex);
}

void TfraImage::actScanExecute() {
  const int32_t before = PageCount();
  if (!OpenWindow(frame_window::Scan, {ScanFileName, "Scan Images"})) return;
  // The window worked on the pages; a multi-page file's count is read from the file, since the
  // image control still counts the pages it loaded before.
  int32_t after = static_cast<int32_t>(PageFiles.size());
  if (MultiPage) {
    after = IsFile(currentFile_) ? image::TTiffFile(currentFile_).PageCount() : 0;
  }
  if (after > before) {
    for (int32_t i = before; i < after; ++i)
      if (OnPageAdd) OnPageAdd(*this, i);
  } else {
    for (int32_t i = before - 1; i >= after; --i)
      if (OnPageDelete) OnPageDelete(*this, i);
  }
  // The page shown stays as far as the document still reaches; a file of several pages is read
  // again before its page is shown.
  const int32_t page = std::clamp(CurrentPage, 0, std::max(after - 1, 0));
  CurrentPage = MultiPage ? 0 : page;
  DisplayPage();
  if (MultiPage && page > 0) GotoPage(page);
}

}  // namespace corvinel
