/*
 * Builds the document frame's widgets, wires their signals, fetches a document's pages and passes
 * printing, saving and mailing on to the extensions. LoadImage empties the frame, lets a
 * TPageFetcher work with the frame as its partner for captions, progress and prompts, and then
 * takes over the results. Events are handled while a fetch runs, so fetching_ keeps a second one
 * from starting inside the first. FetchPageAgain uses the same flag to bring back a single page of
 * the cached document.
 */
#include "imaging/frame/ImageFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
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

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "imaging/frame/AboutBox.h"
#include "imaging/frame/ImageFrameParts.h"
#include "imaging/frame/Magnifier.h"
#include "imaging/frame/SelectionRect.h"
#include "imaging/frame/Thumbnails.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/system/System.h"
#include "platform/ui/Connect.h"
#include "platform/ui/Gauge.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace fs = std::filesystem;
using ui::FromQString;
using ui::ToQString;
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Construction

TfraImage::TfraImage(QWidget* Parent, TImageFrameExtensions Extensions)
    : QWidget(Parent),
      indexRecord_(std::make_unique<TIndex>()),
      extensions_(std::move(Extensions)) {
  setObjectName("fraImage");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // The actions come before the rest because the end of this constructor looks some up by name and
  // uses them without a null check.
  BuildActions();

  mnuImage = new QMenuBar(this);
  mnuImage->setObjectName("mnuImage");
  mnuImage->setNativeMenuBar(false);
  mnuImage->hide();  // the frame's main menu is not shown inside the hosts' forms

  ToolBar = new ui::TUiToolBar(this);
  ToolBar->setObjectName("ToolBar");
  outer->addWidget(ToolBar);

  // The image control and the download panel share the client area; the control lies on top.
  auto* client = new QWidget(this);
  client->setObjectName("ClientArea");
  auto* grid = new QGridLayout(client);
  grid->setContentsMargins(0, 0, 0, 0);
  panDownloading = new QLabel("Downloading ...", client);
  panDownloading->setObjectName("panDownloading");
  panDownloading->setAlignment(Qt::AlignCenter);
  QFont big = panDownloading->font();
  big.setPixelSize(25);
  panDownloading->setFont(big);
  grid->addWidget(panDownloading, 0, 0);

  ImageHandler = new TOCRDocuImage(client);
  ImageHandler->setObjectName("ImageHandler");
  ImageHandler->setFocusPolicy(Qt::StrongFocus);
  ImageHandler->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both widgets sit in cell 0,0, so hiding ImageHandler, as LoadImage does, uncovers the download
  // label.
  grid->addWidget(ImageHandler, 0, 0);
  outer->addWidget(client, 1);

  // As a child of the viewport with a layout of its own, the message stays centred in the visible
  // area at any size of the frame.
  lblMessage = new QLabel(kNoImage, ImageHandler->viewport());
  lblMessage->setObjectName("lblMessage");
  lblMessage->setAlignment(Qt::AlignCenter);
  QFont bold = lblMessage->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  lblMessage->setFont(bold);
  lblMessage->hide();
  auto* messageLayout = new QVBoxLayout(ImageHandler->viewport());
  messageLayout->addWidget(lblMessage);

  panProgress = new QFrame(this);
  panProgress->setObjectName("panProgress");
  panProgress->setFrameShadow(QFrame::Sunken);
  panProgress->setFrameShape(QFrame::Panel);
  auto* progressLayout = new QHBoxLayout(panProgress);
  progressLayout->setContentsMargins(2, 2, 2, 2);
  panProgressCaption = new QLabel(" Downloading", panProgress);
  panProgressCaption->setObjectName("panProgressCaption");
  // The caption changes twice a page. It keeps one width, that of the longest it shows, so that
  // the gauge beside it does not move, and paints its own background, so that the panel and the
  // frame under it are not painted again each time.
  const QFontMetrics captionMetrics(panProgressCaption->font());
  panProgressCaption->setFixedWidth(
      std::max(captionMetrics.horizontalAdvance(" Download completed."),
               captionMetrics.horizontalAdvance(" Downloading 9999\\9999")) +
      captionMetrics.averageCharWidth());
  panProgressCaption->setAutoFillBackground(true);
  gagProgress = new ui::TGauge(panProgress);
  gagProgress->setObjectName("gagProgress");
  gagProgress->setRange(0, 100);
  gagProgress->setValue(0);
  progressLayout->addWidget(panProgressCaption);
  progressLayout->addWidget(gagProgress, 1);
  outer->addWidget(panProgress);

  RefreshTimer = new QTimer(this);
  RefreshTimer->setObjectName("RefreshTimer");
  // One tick a second. The timer is idle until SetRefreshTimer starts it.
  RefreshTimer->setInterval(1000);
  ui::Connect(RefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTimer(); });

  BuildToolBar();
  BuildMenus();

  ui::Connect(ImageHandler, &image::TDocumentImage::FinishedLoadSave, this,
              [this] { ImageHandlerFinishedLoadSave(); });
  // QRect's right and bottom are the last pixels inside: a band from x 10 that is 5 wide arrives
  // as 10 and 14, not 15.
  ui::Connect(ImageHandler, &image::TDocumentImage::Rubberband, this, [this](QRect r) {
    ImageHandlerRubberband(r.left(), r.top(), r.right(), r.bottom());
  });
  ui::Connect(ImageHandler, &QWidget::customContextMenuRequested, this,
              [this](const QPoint& at) { mnuPopUp->Popup(ImageHandler->mapToGlobal(at)); });
  // In a scroll area the mouse and wheel events go to the viewport, so the filter belongs there
  // and not on the control.
  ImageHandler->viewport()->installEventFilter(this);
  // The frame's own menu is brought up to date first, so a host's handler already finds it
  // matching the new status.
  ImageHandler->OnOCRStatusChange = [this](QObject* Sender, TOCRStatus Status) {
    RefreshOCRMenu();
    if (OnOCRStatusChange) OnOCRStatusChange(Sender, Status);
  };
  ImageHandler->OnCopy = [this](QObject*) {
    if (OnCopy) OnCopy(*this);
  };
  ImageHandler->OnSelectModeChange = [this](QObject*) { SelectModeChanged(); };
  // The selection is painted first and the extensions follow in their order in the list, so a
  // later one draws over an earlier one.
  ImageHandler->SetOverlay([this](QPainter& Canvas) {
    PaintSelection(Canvas);
    for (const auto& e : extensions_) e->PaintPage(*this, Canvas);
  });

  SetControlMode(2);
  SetZoomType(ztBestFit);
  // The magnifier opens with a double click on the page; its action and separator stay hidden.
  magnifier_ = new TfrmMagnify(this);
  Action("actMagnify")->setVisible(false);
  ToolBar->SetButtonVisible("btnMagnify", false);
  ToolBar->SetButtonVisible("ToolSpace5", false);
  // Until the first load the list has one blank entry and is not empty; LoadImage replaces it.
  PageFiles = {" "};
  ClearSelection();
  // Brings the action and the button in line with the member's starting value.
  SetScanVisible(ScanVisible);
}

TfraImage::~TfraImage() {
  destroying_ = true;
  // The strip belongs to the host and may go first or later: it must not call back.
  if (ThumbNails) {
    ThumbNails->OnThumbClick = nullptr;
    ThumbNails->OnThumbMove = nullptr;
  }
  RefreshTimer->stop();
  // The viewport is deleted by the base class after this destructor, and its last events must not
  // reach a filter whose members are gone.
  ImageHandler->viewport()->removeEventFilter(this);
  // The overlay captures this and walks extensions_, which is destroyed before the base class
  // deletes the control; a paint in between would use dead objects.
  ImageHandler->SetOverlay({});  // the control outlives this body for a moment
}

// ---------------------------------------------------------------------------------------------
// Page fetch

namespace {

// Holds a flag set for as long as it lives.
class TFlagOn {
 public:
  // Clears the flag at the end whatever it was before, so two of these must not be nested on one
  // flag; the callers test fetching_ first. Copying is barred because the copy's end would clear
  // the flag too early.
  explicit TFlagOn(bool& Flag) : flag_(Flag) { flag_ = true; }
  ~TFlagOn() { flag_ = false; }
  TFlagOn(const TFlagOn&) = delete;
  TFlagOn& operator=(const TFlagOn&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void TfraImage::LoadImage() {
  // A command handled by ProcessMessages can call this again in the middle of a fetch; it would
  // empty the page list under the running one.
  if (fetching_) throw Exception("The pages of a document are still being fetched.");
  if (!Client) throw Exception("The image frame has no service client.");
  // The flag also falls when the fetch throws, so a failed load does not block the next one.
  const TFlagOn fetching(fetching_);

  TPageFetcher fetcher(*Client, *this);
  fetcher.ImageID = ImageID;
  fetcher.PageSelection = PageSelection;
  fetcher.CacheRoot = CacheRoot;

  ImageHandler->hide();
  // The old document's state goes before the fetch starts. If the fetch throws, the copying
  // further down is skipped and the frame does not go on listing the old pages.
  fetchPage_ = 0;
  SetHasImage(false);
  PageFiles.clear();
  // The strip showed the pages that just went: it follows the new document.
  if (thumbsShown_ && ThumbNails) {
    ThumbNails->Clear();
    // The strip is only emptied here; the flag notes that it has yet to be filled from the new
    // document.
    reloadThumbs_ = true;
  }
  refreshTimerTag_ = 0;
  // With a new document, each page file may be fetched again once more.
  fetchedAgain_.clear();
  readPage_ = {};

  fetcher.LoadImage();
  readPage_ = fetcher.TakeShownPage();

  // The fetcher is local and ends with this call, so whatever the frame needs later is taken over
  // here.
  PageFiles = fetcher.PageFiles();
  cacheFolder_ = fetcher.CacheFolder.string();
  // Goes in as the wanted selection and comes back as the fetcher left it.
  PageSelection = fetcher.PageSelection;
  imagePageCount_ = fetcher.ImagePageCount;
  fetchPage_ = fetcher.FetchPage;
  prevFetchPage_ = fetcher.PrevFetchPage;
  selectedPage_ = fetcher.SelectedPage;
  selectedPageText_ = fetcher.SelectedPageText;
  MultiPage = fetcher.MultiPage;
  bookType_ = fetcher.BookType;
  bookNo_ = fetcher.BookNo;
  pageNo_ = fetcher.PageNo;
  documentNo_ = fetcher.DocumentNo;
  filedDate_ = fetcher.FiledDate;
  imagePath_ = fetcher.ImagePath;
  indexRecord_->Assign(fetcher.IndexRecord());
  // The fetch ends the timer itself; a fetch that failed before it got that far must not
  // leave it pumping either.
  RefreshTimer->stop();
  CurrentPage = 0;
}

// Tries to restore one page file of the loaded document and returns whether that worked. It
// refuses during a fetch, without a client and before a load has set the cache folder, so a caller
// has to be ready for false.
bool TfraImage::FetchPageAgain(const std::string& Entry) {
  if (fetching_ || !Client || cacheFolder_.empty()) return false;
  const fs::path file(Entry);
  std::error_code ec;
  // Compares the folders themselves and not their spelling: with the cache in /c/7, an entry
  // /c/7/3.tif passes and /c/8/3.tif does not. A folder that does not exist gives an error code
  // and counts as no match.
  if (!fs::equivalent(file.parent_path(), cacheFolder_, ec)) return false;
  // The entry is noted before the attempt, so a failed one uses up the single retry as well and a
  // page that stays unreadable cannot cause fetch after fetch.
  if (!fetchedAgain_.insert(Entry).second) return false;
  const TFlagOn fetching(fetching_);
  TPageFetcher fetcher(*Client, *this);
  fetcher.ImageID = ImageID;
  // No list is loaded on this path, so the fetcher is given the page count that LoadImage kept.
  fetcher.ImagePageCount = imagePageCount_;
  if (!fetcher.FetchAgain(file)) return false;
  readPage_ = fetcher.TakeShownPage();
  return true;
}

void TfraImage::SetDownloadingCaption(const std::string& Text) {
  panDownloading->setText(ToQString(Text));
}
void TfraImage::SetProgressCaption(const std::string& Text) {
  panProgressCaption->setText(ToQString(Text));
}
// Values outside the gauge's range are pulled in: 130 shows as 100 and -5 as 0.
void TfraImage::SetProgress(int32_t Percent) {
  // The bar paints itself at once when its value changes (QProgressBar::setValue).
  gagProgress->setValue(std::clamp(Percent, 0, 100));
}
void TfraImage::HideProgress() { panProgress->hide(); }
void TfraImage::SetRefreshTimer(bool On) {
  if (On) {
    // Counting starts anew, so refreshTimerTag_ tells the ticks since this start and not since an
    // earlier one.
    refreshTimerTag_ = 0;
    RefreshTimer->start();
  } else {
    RefreshTimer->stop();
  }
}
void TfraImage::SetSaveAsEnabled(bool On) {
  // Save As is the output extension's; a frame without one has none.
  if (QAction* saveAs = Action("actSaveAs")) saveAs->setEnabled(On);
}
// Runs whatever is waiting, user commands included, so the frame's state may have changed when it
// returns.
void TfraImage::ProcessMessages() { QCoreApplication::processEvents(); }
void TfraImage::FetchFinished() { FrameResize(); }
bool TfraImage::PromptPageNumber(const std::string& Caption, const std::string& Prompt,
                                 std::string& Text) {
  return ui::Ui().InputQuery(Caption, Prompt, Text);
}
void TfraImage::ShowError(const std::string& Text) { ui::Ui().ShowMessage(Text); }

// Keeps the window alive during a wait. The count goes up after the events are handled, so a
// handler run from here still sees the old value.
void TfraImage::RefreshTimerTimer() {
  QCoreApplication::processEvents();
  ++refreshTimerTag_;
}

// ---------------------------------------------------------------------------------------------
// Extensions and the output entry points

bool TfraImage::OpenWindow(const std::string& Name, const std::vector<std::string>& Arguments) {
  // The first extension that answers true ends the search, which makes the order given to the
  // constructor decide between two that know the same name. Without extensions the answer is
  // false.
  for (const auto& e : extensions_)
    if (e->OpenWindow(*this, Name, Arguments)) return true;
  return false;
}

// The result is dropped here and in the commands below: when no extension takes the name, the
// command does nothing and reports nothing.
void TfraImage::actPrintExecute() { OpenWindow(frame_window::Print); }
void TfraImage::actAltPrintExecute() { OpenWindow(frame_window::AltPrint); }
void TfraImage::PrintFileList(const std::vector<std::string>& Files) {
  OpenWindow(frame_window::PrintFiles, Files);
}
void TfraImage::PrintScannedPage() { OpenWindow(frame_window::PrintScanned); }
void TfraImage::actSaveAsExecute() { OpenWindow(frame_window::SaveAs); }
void TfraImage::actMailExecute() { OpenWindow(frame_window::Send); }
void TfraImage::btnMissingImgClick() { OpenWindow(frame_window::RequestImage); }

// A name set by the host wins; an empty one falls back to the file in the system's Windows folder.
// It is worked out on each call, so a later change of IniFileName takes effect at once.
std::string TfraImage::IniFile() const {
  if (!IniFileName.empty()) return IniFileName;
  return (sys::WindowsFolder() / "corvnl.ini").string();
}

// The member, the action and the button change together; setting ScanVisible alone would leave the
// other two as they were.
void TfraImage::SetScanVisible(bool Visible) {
  ScanVisible = Visible;
  Action("actScan")->setVisible(Visible);
  ToolBar->SetButtonVisible("btnScan", Visible);
}

QString TfraImage::IniFileNameText() const { return ui::ToQString(IniFileName); }
// Setting an empty text brings back IniFile's default.
void TfraImage::SetIniFileNameText(const QString& Name) { IniFileName = ui::FromQString(Name); }

}  // namespace corvinel
