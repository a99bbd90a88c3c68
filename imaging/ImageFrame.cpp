/*
 * Shows the pages of a document in an image control and drives it from a tool bar, menus, mouse
 * and an optional thumbnail strip. LoadImage has a TPageFetcher fill the page list, with the frame
 * as its progress display; DisplayPage then loads the entry at CurrentPage through LoadEntry.
 * SetHasImage is the switch that brings the actions in line through UpdateActions. Edits change
 * the page in the control and go at once through MarkChanged, SaveChanges and SaveImage into
 * WorkFile. Client must be set before LoadImage, and several steps process pending events, so
 * handlers can run in between.
 */
#include "imaging/ImageFrame.h"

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

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "imaging/AboutBox.h"
#include "imaging/SelectionRect.h"
#include "imaging/Thumbnails.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"

namespace corvinel::imaging {

namespace fs = std::filesystem;
using ui::FromQString;
using ui::ToQString;

namespace {

constexpr const char* kNoImage = "No Image";

// Blank text gives an empty string, which is how the frame recognises a page entry without a file.
// For " a.tif\n" the first kept index is 1 and the last 5, so 5 - 1 + 1 = 5 characters remain.
std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The error_code overload turns a missing or unreachable path into false instead of an exception,
// so display code can ask about any entry.
bool IsFile(const std::string& name) {
  if (Trimmed(name).empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::path(name), ec);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TfraImage::TfraImage(QWidget* Parent) : QWidget(Parent), indexRecord_(std::make_unique<TIndex>()) {
  setObjectName("fraImage");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Has to come before BuildToolBar, BuildMenus and SetControlMode, which look the actions up by
  // name and use the result without a null check.
  BuildActions();

  mnuImage = new QMenuBar(this);
  mnuImage->setObjectName("mnuImage");
  // Keeps the menu bar a child of the frame on platforms that would otherwise move it into the
  // system's own menu bar, where hiding it here would not fit the hosts' forms.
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
  // Shares cell 0, 0 of the grid with ImageHandler. Sibling widgets stack in the order they are
  // created, so the label must be made first for the control to cover it. It comes into view while
  // LoadImage has the control hidden.
  panDownloading = new QLabel("Downloading ...", client);
  panDownloading->setObjectName("panDownloading");
  panDownloading->setAlignment(Qt::AlignCenter);
  QFont big = panDownloading->font();
  big.setPixelSize(25);
  panDownloading->setFont(big);
  grid->addWidget(panDownloading, 0, 0);

  ImageHandler = new image::TDocumentImage(client);
  ImageHandler->setObjectName("ImageHandler");
  ImageHandler->setFocusPolicy(Qt::StrongFocus);
  ImageHandler->setContextMenuPolicy(Qt::CustomContextMenu);
  grid->addWidget(ImageHandler, 0, 0);
  outer->addWidget(client, 1);

  // A child of the viewport, so the message lies over the page area and disappears together with
  // the control when that is hidden.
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
  gagProgress = new QProgressBar(panProgress);
  gagProgress->setObjectName("gagProgress");
  gagProgress->setRange(0, 100);
  gagProgress->setValue(0);
  progressLayout->addWidget(panProgressCaption);
  progressLayout->addWidget(gagProgress, 1);
  outer->addWidget(panProgress);

  RefreshTimer = new QTimer(this);
  RefreshTimer->setObjectName("RefreshTimer");
  // One tick a second. The timer is not started here; SetRefreshTimer does that during a fetch.
  RefreshTimer->setInterval(1000);
  connect(RefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTimer(); });

  BuildToolBar();
  BuildMenus();

  connect(ImageHandler, &image::TDocumentImage::FinishedLoadSave, this,
          [this] { ImageHandlerFinishedLoadSave(); });
  connect(ImageHandler, &image::TDocumentImage::Rubberband, this, [this](QRect r) {
    // The right and bottom of a QRect are the last pixels inside it. ImageHandlerRubberband builds
    // its rectangle from two corner points, which uses the same convention, so the area arrives
    // unchanged.
    ImageHandlerRubberband(r.left(), r.top(), r.right(), r.bottom());
  });
  connect(ImageHandler, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { mnuPopUp->Popup(ImageHandler->mapToGlobal(at)); });
  // A scroll area receives its mouse and wheel events on the viewport, so the filter has to sit
  // there and not on ImageHandler itself.
  ImageHandler->viewport()->installEventFilter(this);
  ImageHandler->SetOverlay([this](QPainter& Canvas) { PaintSelection(Canvas); });

  // Pan is the starting mode. The call needs both the control and the registered actions, so it
  // cannot move further up.
  SetControlMode(2);
  SetZoomType(ztBestFit);
  // The magnifier has no window here yet: its action and separator stay hidden.
  Action("actMagnify")->setVisible(false);
  ToolBar->SetButtonVisible("btnMagnify", false);
  ToolBar->SetButtonVisible("ToolSpace5", false);
  // One blank entry stands for having no document. DisplayPage finds no file for it, and
  // ShowMissing then writes kNoImage instead of "Missing" and a name.
  PageFiles = {" "};
  ClearSelection();
  Action("actScan")->setVisible(ScanVisible);
  ToolBar->SetButtonVisible("btnScan", ScanVisible);
}

TfraImage::~TfraImage() {
  // Keeps ClearPage from touching the scroll position during teardown. DisplayPage sets the flag
  // back to false.
  Destroying = true;
  // The strip belongs to the host and may go first or later: it must not call back.
  if (ThumbNails) {
    ThumbNails->OnThumbClick = nullptr;
    ThumbNails->OnThumbMove = nullptr;
  }
  RefreshTimer->stop();
  // The child widgets are deleted by the QWidget base destructor, after this class's members are
  // gone. A viewport event or a repaint arriving then would reach a frame without its selection,
  // so the filter and the overlay are detached here.
  ImageHandler->viewport()->removeEventFilter(this);
  ImageHandler->SetOverlay({});  // the control outlives this body for a moment
}

// Creates an action and registers it under its name, the key that Enable, Check, the tool bar and
// the menus use. A nonzero Tag is kept as the action's data. Names must be unique: a second action
// of the same name would take over the lookup of the first.
QAction* TfraImage::Act(const std::string& Name, const std::string& Caption,
                        const std::string& Hint, std::function<void()> OnExecute, int Tag) {
  QAction* a = ui::MakeAction(this, Name, Caption, Hint, std::move(OnExecute));
  if (Tag) a->setData(Tag);
  actions_[Name] = a;
  return a;
}

// Returns null for a name that BuildActions did not register.
QAction* TfraImage::Action(const std::string& Name) const {
  const auto it = actions_.find(Name);
  return it == actions_.end() ? nullptr : it->second;
}

// Name must be a registered action, since the result of the lookup is used directly. The same
// holds for Check.
void TfraImage::Enable(const char* Name, bool On) { Action(Name)->setEnabled(On); }
void TfraImage::Check(const char* Name, bool On) { Action(Name)->setChecked(On); }

void TfraImage::BuildActions() {
  // The returned handlers look the action up when they run. At the time they are made the action
  // is not yet in actions_, so a pointer taken here would be null. Keeping the bare name pointer
  // works because string literals live for the whole program.
  auto zoom = [this](const char* name) { return [this, name] { actZoomType(Action(name)); }; };
  auto mode = [this](const char* name) {
    return [this, name] { actModeChangeExecute(Action(name)); };
  };
  // Actions not built yet: present with their captions and enabling rules, no work yet.
  auto later = [] {};

  Act("actSaveAs", "Save As", "Save As.", later);
  Act("actScan", "Scan", "Scan.", later);
  Act("actPrint", "Print", "Print.", later);
  Act("actSelScan", "Select Scanner", "Select scanner.", later);
  Act("actZoomIn", "Zoom In", "Zoom in.", [this] { actZoomInExecute(); });
  Act("actZoomOut", "Zoom Out", "Zoom out.", [this] { actZoomOutExecute(); });
  Act("actBestFit", "Best Fit", "Best fit.", zoom("actBestFit"));
  Act("actFitWidth", "Fit Width", "Fit width.", zoom("actFitWidth"));
  Act("actZoom1", "1:1", "Zoom to 1:1.", zoom("actZoom1"));
  Act("actZoom2", "1:2", "Zoom to 1:2.", zoom("actZoom2"));
  Act("actZoom3", "1:3", "Zoom to 1:3.", zoom("actZoom3"));
  Act("actZoom4", "1:4", "Zoom to 1:4.", zoom("actZoom4"));
  for (const char* n : {"actBestFit", "actFitWidth", "actZoom1", "actZoom2", "actZoom3",
                        "actZoom4"})
    Action(n)->setCheckable(true);
  Act("actPageBack", "Page Back", "Back.", [this] { actPageBackExecute(); });
  Act("actPageNext", "Page Next", "Next.", [this] { actPageNextExecute(); });
  Act("actFirst", "First", "First.", [this] { actFirstExecute(); });
  Act("actLast", "Last", "Last.", [this] { actLastExecute(); });
  Act("actGotoPage", "Goto Page", "Goto page.", [this] { actGotoPageExecute(); });
  Act("actMagnify", "Magnify", "Magnifier.", mode("actMagnify"))->setCheckable(true);
  // Builds actRot90 to actRot270 and actRotateAll90 to actRotateAll270. BuildMenus and
  // UpdateActions spell these names out, so another angle has to be added there as well.
  for (int angle : {90, 180, 270}) {
    const std::string a = std::to_string(angle);
    Act("actRot" + a, "Rotate " + a, "Rotate " + a + ".",
        [this, angle] { actRotateExecute(angle); }, angle);
    Act("actRotateAll" + a, "Rotate All " + a, "Rotate All " + a + ".",
        [this, angle] { actRotateAllExecute(angle); }, angle);
  }
  Act("actMail", "Send", "Send image via email.", later);
  Act("actModePan", "Pan", "Pan mode.", mode("actModePan"))->setCheckable(true);
  Act("actModeRubber", "Rubber Band", "Rubberband mode.", mode("actModeRubber"))
      ->setCheckable(true);
  Act("actModeSelect", "Select", "Select Mode.", mode("actModeSelect"))->setCheckable(true);
  Act("actPrintViewed", "Viewed", "Print Viewed.", later);
  Act("actPrintAll", "All", "Print All.", later);
  Act("actPrintFirstAndLast", "First and Last", "Print First and Last.", later);
  Act("actPrintPages", "Pages", "Print Pages.", later);
  Act("actPrintCurrent", "Current Page", "Print Current Page.", later);
  Act("actInvert", "Invert", "Invert image.", [this] { actInvertExecute(); });
  Act("actDeskew", "Deskew", "Deskew image.", [this] { actDeskewExecute(); });
  Act("actDelete", "Delete", "Delete image.", [this] { actDeleteExecute(); });
  Act("actShowThumbs", "Show Thumbnails", "Show thumbnails.", [this] { actShowThumbsExecute(); })
      ->setCheckable(true);
  Act("actCopy", "Copy", "Copy.", [this] { actCopyExecute(); })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  // Starts disabled. An edit enables it, and afterwards it stays enabled only while Changed is
  // still set.
  Act("actSave", "Save", "Save Image.", [this] { actSaveExecute(); })->setEnabled(false);
  Act("actDoOCR", "OCR (Shift-F2)", "", later)->setVisible(false);
  Act("actOCRCopy", "Copy To Clipboard (Shift-C)", "", later);
  Act("actOCRCopyPaste", "Copy && Paste (Shift-V)", "", later);
  Act("actOCRCopyPasteName", "Copy && Paste Name (Shift-N)", "", later);
  for (const char* n : {"actOCRCopy", "actOCRCopyPaste", "actOCRCopyPasteName"}) {
    Action(n)->setEnabled(false);
    Action(n)->setVisible(false);
  }
  Act("actAbout", "About", "About Velmor Imaging.", [this] { actAboutExecute(); });
  Act("actRedac", "Redaction", "Redaction", later);
  Act("actAltPrint", "Alternate Print", "", later);
  for (auto& [name, action] : actions_) addAction(action);  // shortcuts work inside the frame
}

void TfraImage::BuildToolBar() {
  // The second argument of the calls below is the button's own name, separate from the action's.
  // SetButtonVisible and Button take that name, so renaming one means changing UpdateActions or
  // the constructor too.
  ToolBar->SetButtonSize(78, 26);
  ToolBar->AddButton(Action("actSaveAs"), "btnSaveAs");
  ToolBar->AddButton(Action("actScan"), "btnScan");
  ToolBar->AddButton(Action("actPrint"), "btnPrint");
  ToolBar->AddButton(Action("actAltPrint"), "btnAltPrint");
  ToolBar->SetButtonVisible("btnAltPrint", false);
  ToolBar->AddSeparator("ToolSpace2");
  ToolBar->AddButton(Action("actZoomIn"), "ZoomIn");
  ToolBar->AddButton(Action("actZoomOut"), "ZoomOut");
  ToolBar->AddButton(Action("actRot90"), "butRotate");
  ToolBar->AddButton(Action("actBestFit"), "btnBestFit");
  ToolBar->AddButton(Action("actFitWidth"), "btnBestWidth");
  ToolBar->AddSeparator("ToolSpace4");
  ToolBar->AddButton(Action("actFirst"), "tbFirst");
  ToolBar->AddButton(Action("actPageBack"), "PageBack");
  lblPage = new QLabel(ToolBar);
  lblPage->setObjectName("lblPage");
  lblPage->setAlignment(Qt::AlignCenter);
  lblPage->setMinimumWidth(60);
  ToolBar->addWidget(lblPage)->setObjectName("lblPage");
  ToolBar->AddButton(Action("actPageNext"), "PageNext");
  ToolBar->AddButton(Action("actLast"), "btLast");
  ToolBar->AddButton(Action("actGotoPage"), "tbGoto");
  ToolBar->AddSeparator("ToolSpace5");
  ToolBar->AddButton(Action("actMagnify"), "btnMagnify");
  ToolBar->AddSeparator("ToolSpace6");
  ToolBar->AddButton(Action("actShowThumbs"), "btnShowThumbs");
  ToolBar->AddButton(Action("actMail"), "btnMailImage");
  // Has no action behind it, so UpdateActions sets the button's visible and enabled state
  // directly.
  ToolBar->AddButton("btnMissingImg", "Report Missing Image", "Report I",
                     [this] { btnMissingImgClick(); });
  ToolBar->AddButton(Action("actSave"), "btnSave");
  ToolBar->AddButton(Action("actRedac"), "btnRedac");
}

void TfraImage::BuildMenus() {
  auto rotateItem = [this](QMenu* menu, const char* name, int angle) {
    // A separate item, because the shared action reads "Rotate 90" where this submenu wants the
    // bare number. Enable does not reach these items; they pass the click on to the shared action.
    QAction* item = menu->addAction(QString::number(angle));
    item->setObjectName(name);
    item->setToolTip(ToQString("Rotate " + std::to_string(angle) + "."));
    // The popup's items run the main menu's item of the same angle.
    connect(item, &QAction::triggered, this,
            [this, angle] { Action("actRot" + std::to_string(angle))->trigger(); });
  };

  // Most items here are the very action objects of the tool bar, so one call of Enable or Check
  // changes them in all places together.
  mnuPopUp = new ui::TUiPopupMenu("mnuPopUp", this);
  QMenu* zoom = mnuPopUp->addMenu("Zoom");
  zoom->addAction(Action("actZoomIn"));
  zoom->addAction(Action("actZoomOut"));
  QMenu* zoomTo = zoom->addMenu("Zoom To");
  for (const char* n : {"actZoom1", "actZoom2", "actZoom3", "actZoom4", "actBestFit",
                        "actFitWidth"})
    zoomTo->addAction(Action(n));
  QMenu* mode = mnuPopUp->addMenu("Mode");
  for (const char* n : {"actModePan", "actModeRubber", "actModeSelect"}) mode->addAction(Action(n));
  QMenu* rotate = mnuPopUp->addMenu("Rotate");
  rotateItem(rotate, "mnuPopRotate90", 90);
  rotateItem(rotate, "mnuPopRotate180", 180);
  rotateItem(rotate, "mnuPopRotate270", 270);
  QMenu* rotateAll = rotate->addMenu("Rotate All");
  for (const char* n : {"actRotateAll90", "actRotateAll180", "actRotateAll270"})
    rotateAll->addAction(Action(n));
  mnuPopUp->AddItem(Action("actMagnify"));
  mnuPopUp->AddSeparator();
  mnuPopUp->AddItem(Action("actInvert"));
  mnuPopUp->AddItem(Action("actDeskew"));
  mnuPopUp->AddSeparator();
  QMenu* print = mnuPopUp->addMenu("Print");
  for (const char* n : {"actPrintAll", "actPrintViewed", "actPrintFirstAndLast"})
    print->addAction(Action(n));
  mnuPopUp->AddItem(Action("actCopy"));
  mnuPopUp->AddSeparator();
  mnuPopUp->AddItem(Action("actAbout"));

  mnuPrintPopUp = new ui::TUiPopupMenu("mnuPrintPopUp", this);
  for (const char* n : {"actPrintAll", "actPrintCurrent", "actPrintViewed", "actPrintFirstAndLast"})
    mnuPrintPopUp->AddItem(Action(n));

  QMenu* file = mnuImage->addMenu("File");
  file->addAction(Action("actScan"));
  QMenu* filePrint = file->addMenu("Print");
  for (const char* n : {"actPrintAll", "actPrintViewed", "actPrintFirstAndLast"})
    filePrint->addAction(Action(n));
  file->addAction(Action("actMail"));
  // Another item of its own: it copies the text of actSaveAs once and forwards its click, so a
  // later change of that action's text or state does not show here.
  QAction* saveAs = file->addAction(Action("actSaveAs")->text());
  saveAs->setObjectName("mnuSaveAs");
  connect(saveAs, &QAction::triggered, Action("actSaveAs"), &QAction::trigger);
  QMenu* view = mnuImage->addMenu("View");
  view->addAction(Action("actFitWidth"));
  view->addAction(Action("actBestFit"));
  QMenu* viewZoom = view->addMenu("Zoom To");
  for (const char* n : {"actZoom1", "actZoom2", "actZoom3", "actZoom4"})
    viewZoom->addAction(Action(n));
  view->addAction(Action("actZoomIn"));
  view->addAction(Action("actZoomOut"));
  view->addSeparator();
  view->addAction(Action("actShowThumbs"));
  QMenu* modeMenu = mnuImage->addMenu("Mode");
  for (const char* n : {"actModePan", "actModeRubber", "actModeSelect"})
    modeMenu->addAction(Action(n));
  QMenu* imageMenu = mnuImage->addMenu("Image");
  for (const char* n : {"actRot90", "actRot180", "actRot270"}) imageMenu->addAction(Action(n));
  QMenu* imageAll = imageMenu->addMenu("Rotate All");
  for (const char* n : {"actRotateAll90", "actRotateAll180", "actRotateAll270"})
    imageAll->addAction(Action(n));
  imageMenu->addSeparator();
  imageMenu->addAction(Action("actDeskew"));
  imageMenu->addAction(Action("actInvert"));
  QMenu* ocr = mnuImage->addMenu("OCR");
  ocr->setObjectName("mnuOCR");
  ocr->addAction(Action("actDoOCR"));
  ocr->addSeparator();
  for (const char* n : {"actOCRCopy", "actOCRCopyPaste", "actOCRCopyPasteName"})
    ocr->addAction(Action(n));
  // The whole menu stays disabled and hidden. ShowOCR and ShowOCRPaste change the actions in it
  // but not the menu.
  ocr->setEnabled(false);
  ocr->menuAction()->setVisible(false);
  QMenu* help = mnuImage->addMenu("Help");
  QAction* about = help->addAction("About");
  about->setObjectName("mnuAbout");
  connect(about, &QAction::triggered, this, [this] { mnuAboutClick(); });
}

// ---------------------------------------------------------------------------------------------
// Page fetch

void TfraImage::LoadImage() {
  // The fetch calls back into ProcessMessages, so a click can reach LoadImage again while the
  // first call is still running. The flag refuses that second call.
  if (fetching_) throw Exception("The pages of a document are still being fetched.");
  if (!Client) throw Exception("The image frame has no service client.");
  fetching_ = true;
  // Resets the flag on every way out, an exception from the fetch included. Otherwise a failed
  // fetch would block later ones for good.
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{fetching_};

  // The frame passes itself in: the fetcher reports progress, asks for a page number and shows
  // errors through the small methods that follow LoadImage.
  TPageFetcher fetcher(*Client, *this);
  fetcher.ImageID = ImageID;
  fetcher.PageSelection = PageSelection;
  fetcher.CacheRoot = CacheRoot;

  ImageHandler->hide();
  FetchPage = 0;
  SetHasImage(false);
  // If the fetch throws, the copying further down does not run and the list stays empty, so the
  // old pages cannot be shown as the new document's.
  PageFiles.clear();
  // The strip showed the pages that just went: it follows the new document.
  if (ThumbsShown && ThumbNails) {
    ThumbNails->Clear();
    // SelectCurrentThumb picks this up and refills the strip from the new PageFiles when a page is
    // next displayed.
    ReloadThumbs = true;
  }
  RefreshTimerTag = 0;

  fetcher.LoadImage();

  // The results are copied only after the fetch has returned, so the frame does not show a
  // half-filled list. PageSelection is both input and result. A page is not displayed here:
  // DisplayPage is a separate call.
  PageFiles = fetcher.PageFiles();
  CacheFolder = fetcher.CacheFolder.string();
  PageSelection = fetcher.PageSelection;
  ImagePageCount = fetcher.ImagePageCount;
  FetchPage = fetcher.FetchPage;
  PrevFetchPage = fetcher.PrevFetchPage;
  SelectedPage = fetcher.SelectedPage;
  SelectedPageText = fetcher.SelectedPageText;
  MultiPage = fetcher.MultiPage;
  BookType = fetcher.BookType;
  BookNo = fetcher.BookNo;
  PageNo = fetcher.PageNo;
  DocumentNo = fetcher.DocumentNo;
  FiledDate = fetcher.FiledDate;
  ImagePath = fetcher.ImagePath;
  indexRecord_->Assign(fetcher.IndexRecord());
  // The fetch ends the timer itself; a fetch that failed before it got that far must not
  // leave it pumping either.
  RefreshTimer->stop();
  CurrentPage = 0;
}

void TfraImage::SetDownloadingCaption(const std::string& Text) {
  panDownloading->setText(ToQString(Text));
}
void TfraImage::SetProgressCaption(const std::string& Text) {
  panProgressCaption->setText(ToQString(Text));
}
void TfraImage::SetProgress(int32_t Percent) {
  // The value is clamped because the bar's range is 0 to 100. repaint draws at once, where update
  // would wait for the event loop, which a running fetch does not reach by itself.
  gagProgress->setValue(std::clamp(Percent, 0, 100));
  gagProgress->repaint();
}
void TfraImage::HideProgress() { panProgress->hide(); }
void TfraImage::SetRefreshTimer(bool On) {
  if (On) {
    // Starting sets the tick count back to 0, so RefreshTimerTag counts the seconds of the current
    // run, give or take delayed ticks.
    RefreshTimerTag = 0;
    RefreshTimer->start();
  } else {
    RefreshTimer->stop();
  }
}
void TfraImage::SetSaveAsEnabled(bool On) { Action("actSaveAs")->setEnabled(On); }
// Any pending input is handled here, in the middle of a fetch; fetching_ covers the case that it
// starts another one.
void TfraImage::ProcessMessages() { QCoreApplication::processEvents(); }
void TfraImage::FetchFinished() { FrameResize(); }
bool TfraImage::PromptPageNumber(const std::string& Caption, const std::string& Prompt,
                                 std::string& Text) {
  return ui::Ui().InputQuery(Caption, Prompt, Text);
}
void TfraImage::ShowError(const std::string& Text) { ui::Ui().ShowMessage(Text); }

void TfraImage::RefreshTimerTimer() {
  QCoreApplication::processEvents();
  ++RefreshTimerTag;
}

// ---------------------------------------------------------------------------------------------
// Action state

void TfraImage::SetHasImage(bool Value) {
  // An unchanged value does nothing at all, neither the action update nor the event. ShowMissing
  // and DisplayPage rely on this when they set the member to true first to force a full pass with
  // false.
  if (Value == HasImage) return;
  HasImage = Value;
  UpdateActions();
  if (OnHasImageChange) OnHasImageChange(*this);
}

// Brings the actions, buttons and mode in line with HasImage and the permission flags. It is
// reached through SetHasImage. Without an image it also ends select mode and returns to pan, so
// moving from a shown page to the next one drops a rubber band mode, because ClearPage passes
// through the state without an image.
void TfraImage::UpdateActions() {
  const bool has = HasImage;
  // Each step stands alone: one that fails (no client, a setting that is no Boolean) must not
  // leave the actions of the later steps in their old state.
  auto step = [](auto&& work) {
    try {
      work();
    } catch (const std::exception&) {
    }
  };
  step([&] {
    if (has) return;
    // Without a page there is nothing to select: select mode ends with its rectangle, so
    // that the next page is not panned and selected at once.
    ClearSelection();
    // The order counts: ClearSelection resets the cursor only while SelectMode is still on, and
    // SetControlMode reads SelectMode to decide which mode action is checked.
    SelectMode = false;
    SetControlMode(2);
  });
  step([&] {
    if (has) return;
    if (parentWidget()) ApplyZoom();
    // Paging is switched off first and then given back by ImageHandlerFinishedLoadSave if the list
    // has entries. With the second of two files missing, the label reads 2/2 and the user can
    // still page away from it.
    lblPage->clear();
    for (const char* n : {"actPageBack", "actPageNext", "actFirst", "actLast", "actGotoPage"})
      Enable(n, false);
    if (!(CurrentPage == 1 && !PageFiles.empty() && Trimmed(PageFiles[0]).empty()))
      ImageHandlerFinishedLoadSave();
  });
  step([&] {
    for (const char* n : {"actRot90", "actRot180", "actRot270", "actRotateAll90",
                          "actRotateAll180", "actRotateAll270"})
      Enable(n, has);
  });
  step([&] { panDownloading->setVisible(!has); });
  step([&] {
    // The missing-image report is for documents without a page on screen; a setting that
    // cannot be read keeps the button away.
    ToolBar->SetButtonVisible("btnMissingImg", false);
    ToolBar->Button("btnMissingImg")->setEnabled(false);
    // step catches this, so just the rest of this step is skipped and the button stays hidden and
    // disabled as set above.
    if (!Client) throw Exception("no client");
    const bool missing = rtl::StrToBool(Client->GetSettings().Values("EnableMissingImage"));
    ToolBar->SetButtonVisible("btnMissingImg", missing);
    ToolBar->Button("btnMissingImg")->setEnabled(missing && !has);
  });
  step([&] { Enable("actMail", has && CanEmailImage); });
  step([&] {
    for (const char* n : {"actBestFit", "actFitWidth", "actZoom1", "actZoom2", "actZoom3",
                          "actZoom4"})
      Enable(n, has);
  });
  step([&] {
    Enable("actPrint", has && CanPrintImage);
    for (const char* n : {"actPrintViewed", "actPrintAll", "actPrintFirstAndLast", "actPrintPages"})
      Enable(n, has && CanPrintImage);
  });
  step([&] {
    Action("actDoOCR")->setVisible(ShowOCR);
    Action("actOCRCopy")->setVisible(ShowOCR);
    Action("actOCRCopyPaste")->setVisible(ShowOCRPaste);
    Action("actOCRCopyPasteName")->setVisible(ShowOCRPaste);
  });
  step([&] {
    for (const char* n : {"actZoomIn", "actZoomOut", "actMagnify", "actModeRubber", "actModePan"})
      Enable(n, has);
    // The selected rectangle is what actCopy copies, so select mode and copying depend on the same
    // permission.
    Enable("actModeSelect", has && CanSaveImage);
  });
  step([&] { ImageHandler->setEnabled(has); });
  step([&] {
    Enable("actDeskew", has);
    Enable("actInvert", has);
  });
  step([&] { Enable("actShowThumbs", has && CanShowThumbs); });
  step([&] {
    Enable("actSaveAs", has && CanSaveImage);
    Enable("actCopy", has && CanSaveImage);
  });
  step([&] { Enable("actScan", CanScan && ScanVisible); });
  step([&] {
    if (ThumbNails) ThumbNails->SetAutoMove(true);
  });
  step([&] {
    Enable("actRedac", has && CanRedact);
    Action("actRedac")->setVisible(CanRedact);
    ToolBar->SetButtonVisible("btnRedac", CanRedact);
  });
}

void TfraImage::ImageHandlerFinishedLoadSave() {
  // CurrentPage counts from 0, the label from 1: index 2 of 5 pages reads 3/5.
  lblPage->setText(ToQString(std::to_string(CurrentPage + 1) + "/" + std::to_string(PageCount())));
  const bool any = !PageFiles.empty();
  // Next and back do not depend on the position, since both wrap around at the ends. First and
  // last follow them; going to a page by number needs at least two pages.
  Enable("actPageNext", any);
  Enable("actPageBack", any);
  Enable("actFirst", Action("actPageBack")->isEnabled());
  Enable("actLast", Action("actPageNext")->isEnabled());
  Enable("actGotoPage", PageCount() > 1);
}

// ---------------------------------------------------------------------------------------------
// Display

int32_t TfraImage::PageCount() const {
  // The meaning of CurrentPage changes with this: for a multi-page file it counts the TIFF pages
  // inside the loaded file, otherwise the entries of PageFiles.
  if (MultiPage) return ImageHandler->PageCount();
  return static_cast<int32_t>(PageFiles.size());
}

bool TfraImage::FileExists(const std::string& Entry) const { return IsFile(Entry); }

void TfraImage::ClearPage() {
  ImageHandler->setToolTip(kNoImage);
  lblMessage->setText(kNoImage);
  if (!Destroying) ImageHandler->SetScrollPosition(QPoint(0, 0));
  lblMessage->show();
  // Runs UpdateActions and OnHasImageChange before the next page is loaded, so a host sees a
  // change to false and back to true when one page replaces another.
  if (HasImage) SetHasImage(false);
  if (ThumbsShown) lblPage->clear();
  ImageHandler->Clear();
  Enable("actSave", false);
}

// Loads one page file into the control and returns false after telling the user if that fails. It
// sets WorkFile, the file that later edits are saved to.
bool TfraImage::LoadEntry(const std::string& Entry) {
  CurrentFile = Entry;
  std::string file = Entry;
  if (!CacheFolder.empty()) {
    // With a cache folder the edits go to a copy and the entry's own file stays untouched:
    // /pages/0001.tif with the folder /cache/77 becomes /cache/77/0001.tif. Only the file name is
    // kept, so the names within a document have to differ.
    WorkFile = (fs::path(CacheFolder) / fs::path(Entry).filename()).string();
    std::error_code ec;
    // An entry that already lies in the cache is its own work file and must not be copied onto
    // itself. If the work file does not exist yet, equivalent reports an error and returns false,
    // and the copy is made. An older copy is overwritten.
    if (!fs::equivalent(fs::path(Entry), fs::path(WorkFile), ec))
      fs::copy_file(Entry, WorkFile, fs::copy_options::overwrite_existing, ec);
    file = WorkFile;
  } else {
    // Without a page cache the edits go into the page file itself.
    WorkFile = Entry;
  }
  lblMessage->hide();
  ImageHandler->hide();
  // A free zoom carries over to the next page as a whole percentage. The fixed types replace it in
  // the line after the table.
  double scale = std::trunc(ImageHandler->ScalePercent());
  // Indexed by ZoomType itself, so it relies on ztZoom1 being 2 and ztZoom4 being 5, and its
  // values have to match the percentages in ApplyZoom.
  static const double kTypeScale[] = {0, 0, 100, 50, 33, 25};
  if (ZoomType >= ztZoom1 && ZoomType <= ztZoom4) scale = kTypeScale[ZoomType];
  try {
    ImageHandler->LoadPage(file, 0, scale);
  } catch (const std::exception& e) {
    // The control was hidden for the load and has to come back on the failing way out too.
    ImageHandler->show();
    ui::Ui().MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
    return false;
  }
  // The fit types depend on the size of the page, so they can be worked out only once it is
  // loaded. ApplyZoom also processes pending events here.
  if (ZoomType == ztFitWidth || ZoomType == ztBestFit) ApplyZoom();
  ImageHandler->show();
  return true;
}

void TfraImage::SelectCurrentThumb() {
  if (!ThumbNails) return;
  if (ReloadThumbs) {
    ThumbNails->Clear();
    // LoadThumb adds an entry for a missing file as well, so the index of a thumb equals the index
    // of its page in PageFiles.
    for (int32_t i = 0; i < static_cast<int32_t>(PageFiles.size()); ++i) LoadThumb(i);
  }
  ThumbNails->SelectThumb(CurrentPage);
  ReloadThumbs = false;
}

void TfraImage::ShowMissing() {
  const bool inside = CurrentPage >= 0 && CurrentPage < static_cast<int32_t>(PageFiles.size());
  // A named entry whose file is missing or could not be loaded is reported by name; a blank entry
  // or an index outside the list just reads "No Image".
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
  if (CanShowThumbs && ThumbsShown && ThumbNails &&
      (PageFiles.size() > 1 || (inside && !Trimmed(PageFiles[CurrentPage]).empty())))
    SelectCurrentThumb();
  // HasImage is usually false by now, since ClearPage ran first, and SetHasImage would return at
  // once. Setting it to true makes the call run UpdateActions, which rewrites the page label for
  // the missing page, and tell the host.
  HasImage = true;
  SetHasImage(false);
}

// Shows the entry of PageFiles at CurrentPage, or the reason why there is none. The old page is
// cleared first, so a failure cannot leave it on screen under the new number. A multi-page
// document loads its file here and pages inside it through GotoPage afterwards.
void TfraImage::DisplayPage() {
  Destroying = false;
  ClearPage();
  const bool inside = CurrentPage >= 0 && CurrentPage < static_cast<int32_t>(PageFiles.size());

  if (MultiPage) {
    if (inside && FileExists(PageFiles[CurrentPage])) {
      if (!LoadEntry(PageFiles[CurrentPage])) {
        // Same forcing as in ShowMissing: the failed load has to run a full update although
        // HasImage may be false already.
        HasImage = true;
        SetHasImage(false);
        return;
      }
      SetHasImage(true);
      // Called after SetHasImage, so the host finds the page loaded and the actions up to date.
      if (OnPageShow) OnPageShow(*this);
      if (ThumbsShown && ThumbNails) {
        ThumbNails->SetFileName(ScanFileName);
        ThumbNails->SelectThumb(0);
      }
      if (ThumbsShown && CanShowThumbs) SelectCurrentThumb();
      ToolBar->SetButtonVisible("btnShowThumbs", false);
      // Until this line CurrentPage picked the file in PageFiles. A second DisplayPage therefore
      // starts again at the file's first page.
      CurrentPage = 0;  // from here it counts the file's TIFF pages
    } else {
      HasImage = true;
      SetHasImage(false);
    }
    return;
  }

  // The permission for thumbnails may have been withdrawn while the strip was visible.
  if (ThumbsShown && !CanShowThumbs) ShowThumbs(false);
  // The file test comes first, so a missing file goes straight to ShowMissing, while an unreadable
  // one is first reported by LoadEntry in a message box.
  if (inside && FileExists(PageFiles[CurrentPage]) && LoadEntry(PageFiles[CurrentPage])) {
    if (ThumbsShown && CanShowThumbs) SelectCurrentThumb();
    SetHasImage(true);
    if (OnPageShow) OnPageShow(*this);
    return;
  }
  ShowMissing();
}

void TfraImage::ShowCurrent() {
  // A multi-page file is already in the control and just needs to turn to another page; separate
  // files have to be loaded one at a time.
  if (MultiPage)
    GotoPage(CurrentPage);
  else
    DisplayPage();
}

void TfraImage::GotoPage(int32_t PageIndex) {
  // An index outside the document changes nothing, which also covers a document without pages.
  if (PageIndex < 0 || PageIndex >= PageCount()) return;
  ui::TBusyCursor busy;
  CurrentPage = PageIndex;
  if (PageIndex == 0)
    ImageHandler->FirstPage();
  else if (PageIndex == PageCount() - 1)
    ImageHandler->LastPage();
  else
    ImageHandler->GotoPage(PageIndex);
  // The strip follows the page the control reports, not the one that was asked for.
  if (ThumbsShown && ThumbNails) ThumbNails->SelectThumb(ImageHandler->CurrentPage());
  if (!BatchRunning && OnPageChange) OnPageChange(*this, CurrentPage);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TfraImage::actPageNextExecute() {
  const int32_t count = PageCount();
  ++CurrentPage;
  // Wraps from the last page to the first: with 3 pages, index 2 becomes 3 and then 0. Without
  // pages it also ends at 0.
  if (CurrentPage >= count) CurrentPage = 0;
  ShowCurrent();
}

void TfraImage::actPageBackExecute() {
  const int32_t count = PageCount();
  --CurrentPage;
  // Wraps backwards: with 3 pages, index 0 becomes -1 and then 2. Without pages, max keeps the
  // index at 0 instead of -1.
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
  // The dialog counts from 1. On page 5 of 10 it receives 5; typing 8 gives index 7. Cancelling
  // returns the 5 it was given, so the page is not loaded again.
  const int32_t page = GotoPageDialog(CurrentPage + 1, count);
  if (page != CurrentPage + 1) {
    CurrentPage = page - 1;
    ShowCurrent();
  }
}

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
  // The upper end is at least 1, so a count of 0 still gives a valid range.
  spin->setRange(1, std::max(PageCount, 1));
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
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(ui::mrOK); });
  QObject::connect(cancel, &QPushButton::clicked, &dialog,
                   [&dialog] { dialog.done(ui::mrCancel); });
  // Enter in the spin edit is OK.
  QObject::connect(spin, &QSpinBox::editingFinished, &dialog, [spin, ok] {
    // editingFinished is also sent when the spin edit loses the focus. In that case it no longer
    // has it, and the focus stays where the user moved it, for instance on Cancel.
    if (spin->hasFocus()) ok->setFocus();
  });
  if (ui::Ui().ShowModal(dialog) != ui::mrOK) return Page;
  // The spin edit keeps its value between 1 and the page count, whatever was typed.
  return std::clamp(spin->value(), 1, std::max(PageCount, 1));
}

// ---------------------------------------------------------------------------------------------
// Zoom

void TfraImage::SetZoomType(uint8_t Value) {
  // Choosing the current type again does nothing, so the scale is not applied twice.
  if (Value == ZoomType) return;
  ZoomType = Value;
  ApplyZoom();
  // The six actions are in no exclusive group, so their check marks are kept apart by hand. ztFree
  // matches none of them and clears all six.
  Check("actBestFit", Value == ztBestFit);
  Check("actFitWidth", Value == ztFitWidth);
  Check("actZoom1", Value == ztZoom1);
  Check("actZoom2", Value == ztZoom2);
  Check("actZoom3", Value == ztZoom3);
  Check("actZoom4", Value == ztZoom4);
}

void TfraImage::ApplyZoom() {
  switch (ZoomType) {
    case ztFitWidth:
      ImageHandler->FitWidth();
      break;
    case ztBestFit:
      ImageHandler->BestFit();
      break;
    case ztZoom1:
      ImageHandler->SetScalePercent(100);
      break;
    case ztZoom2:
      ImageHandler->SetScalePercent(50);
      break;
    case ztZoom3:
      ImageHandler->SetScalePercent(33);
      break;
    case ztZoom4:
      ImageHandler->SetScalePercent(25);
      break;
    // ztFree ends here: the control keeps the scale it has.
    default:
      break;
  }
  // Lets the new scale appear at once. Other handlers can run before this returns, so a caller
  // must not count on the page or mode being the same afterwards.
  QCoreApplication::processEvents();
}

void TfraImage::actZoomType(QAction* Sender) {
  static const std::pair<const char*, uint8_t> kTypes[] = {
      {"actBestFit", ztBestFit}, {"actFitWidth", ztFitWidth}, {"actZoom1", ztZoom1},
      {"actZoom2", ztZoom2},     {"actZoom3", ztZoom3},       {"actZoom4", ztZoom4}};
  for (const auto& [name, type] : kTypes) {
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
  // Switching to free zoom first stops the next resize from fitting the page again. It leaves the
  // scale alone, so the value read below is still the one on screen.
  SetZoomType(ztFree);
  const double scale = ImageHandler->ScalePercent();
  // Starting from 100 the steps are 125, 156, 195, 243 and 303, where the limit of 275 stops it.
  // The last step may thus go beyond the limit.
  if (scale < 275) ImageHandler->SetScalePercent(std::trunc(scale * 1.25));
}

void TfraImage::actZoomOutExecute() {
  ui::TBusyCursor busy;
  SetZoomType(ztFree);
  const double scale = ImageHandler->ScalePercent();
  // Starting from 100 the steps are 75, 56, 42, 31 and 23, which is no longer above 25 and ends
  // it.
  if (scale > 25) ImageHandler->SetScalePercent(std::trunc(scale * 0.75));
}

void TfraImage::ImageHandlerRubberband(int Left, int Top, int Right, int Bottom) {
  if (SelectMode) return;
  // Small drags count as slips of the mouse and do not zoom. Up to 100 percent an area of 400 is
  // enough, such as 20 by 20; above that it takes 250000, such as 500 by 500, and above 300
  // percent nothing zooms further. The product is formed in 64 bits so that large rectangles
  // cannot overflow.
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

// Refits without the event processing of ApplyZoom, because it runs inside the viewport's Resize
// event, which should be finished before others are handled.
void TfraImage::FitToControl() {
  if (ZoomType == ztFitWidth)
    ImageHandler->FitWidth();
  else if (ZoomType == ztBestFit)
    ImageHandler->BestFit();
}

void TfraImage::FrameResize() {
  if (ZoomType == ztFitWidth || ZoomType == ztBestFit) ApplyZoom();
}

void TfraImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FrameResize();
}

bool TfraImage::FrameMouseWheel(int Delta) {
  QScrollBar* bar = ImageHandler->verticalScrollBar();
  // A wheel turned away from the user gives a positive delta and scrolls up: one notch is 120, so
  // 300 becomes 180. The result stays between 0 and the bar's maximum.
  bar->setValue(std::clamp(bar->value() - Delta, 0, bar->maximum()));
  // Tells eventFilter to consume the event, even at the ends of the page, so the control does not
  // scroll a second time.
  return true;
}

bool TfraImage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ImageHandler->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
      // The control is laid out on its own too (shown after a load, or brought to the front
      // behind a tab): a fit zoom follows its size, not only the frame's.
      FitToControl();
      break;
    case QEvent::Wheel:
      return FrameMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      // The control handles its own modes too; the frame only listens.
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Viewport coordinates, the same ones in which PaintSelection draws, so the selection needs
      // no conversion on screen.
      const QPoint at = mouse->position().toPoint();
      if (event->type() == QEvent::MouseButtonPress)
        ImageHandlerMouseDown(mouse->button(), at.x(), at.y());
      else if (event->type() == QEvent::MouseMove)
        ImageHandlerMouseMove(at.x(), at.y());
      else
        ImageHandlerMouseUp(mouse->button(), at.x(), at.y());
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Modes

void TfraImage::SetControlMode(uint8_t Mode) {
  // The checks below give the numbers their meaning: 1 magnifier, 2 pan, 3 rubber band, and 0
  // select when SelectMode is on. The number is cast to the control's own mode type, so both have
  // to agree. SelectMode must be set before the call.
  controlMode_ = Mode;
  ImageHandler->SetControlMode(static_cast<image::TControlMode>(Mode));
  Check("actMagnify", Mode == 1);
  Check("actModePan", Mode == 2);
  Check("actModeRubber", false);
  Check("actModeSelect", false);
  if (!SelectMode) {
    Check("actModeRubber", Mode == 3);
  } else {
    Check("actModeSelect", Mode == 0);
    ImageHandler->viewport()->setCursor(Qt::ArrowCursor);
  }
}

void TfraImage::actModeChangeExecute(QAction* Sender) {
  ClearSelection();
  SelectMode = false;
  if (Sender == Action("actMagnify")) {
    Check("actMagnify", controlMode_ == 1);  // the magnifier has no window yet
  } else if (Sender == Action("actModePan")) {
    SetControlMode(2);
  } else if (Sender == Action("actModeRubber")) {
    SetControlMode(3);
  } else if (Sender == Action("actModeSelect")) {
    SetControlMode(0);
    // The first SetControlMode still saw SelectMode off and left actModeSelect unchecked. The
    // second call checks it and sets the arrow cursor.
    SelectMode = true;
    SetControlMode(0);
  }
}

// ---------------------------------------------------------------------------------------------
// Select mode and copy

void TfraImage::ImageHandlerMouseDown(Qt::MouseButton Button, int32_t X, int32_t Y) {
  // Starts a new rectangle or takes hold of the existing one. SelState carries the step: ssNone
  // turns into ssDrawing here and into ssInside on release, while moves with the button up switch
  // between corner, inside and outside.
  if (!SelectMode || Button != Qt::LeftButton) return;
  // A press outside drops the old rectangle and sets ssNone, so the same press already starts the
  // next one.
  if (SelState == ssOutside) ClearSelection();
  SelDragging = true;
  if (SelState == ssNone) {
    SelState = ssDrawing;
    SelX1 = SelX2 = X;
    SelY1 = SelY2 = Y;
    DrawRubberRect();
    return;
  }
  if (!Selection) return;
  // The corner may have to be picked again, as the last hover need not have been at this point.
  // DragCorner then moves the corner picked here.
  if (Selection->HitTest(X, Y))
    SelState = ssCorner;  // HitTest selected the corner
  else if (SelState != ssOutside)
    SelState = ssInside;
}

void TfraImage::ImageHandlerMouseMove(int32_t X, int32_t Y) { SelectionMouseMove(X, Y); }

void TfraImage::SelectionMouseMove(int32_t X, int32_t Y) {
  if (!SelectMode) return;
  if (!SelDragging) return SelectionHover(X, Y);
  switch (SelState) {
    case ssDrawing:
      // The calls must stay in pairs, as each one flips rubberShown_. This one takes the outline
      // away and the one after the new corner is set brings it back.
      DrawRubberRect();  // off at the old corner
      SelX2 = X;
      SelY2 = Y;
      DrawRubberRect();
      break;
    case ssInside:
      if (Selection) Selection->CenterOn(X, Y);
      break;
    case ssCorner:
      if (Selection) Selection->DragCorner(X, Y);
      break;
    default:
      break;
  }
}

void TfraImage::SelectionHover(int32_t X, int32_t Y) {
  if (!Selection) return;
  QWidget* canvas = ImageHandler->viewport();
  // Corners are tested before the inside, so that a point near a corner resizes the rectangle
  // instead of moving it.
  if (Selection->HitTest(X, Y)) {
    SelState = ssCorner;
    canvas->setCursor(Qt::SizeAllCursor);
  } else if (SelectMode) {
    const TBounds b = Selection->GetBounds();
    // Points exactly on an edge count as outside; with Left 10 and Right 50, X must be 11 to 49.
    if (X > b.Left && X < b.Right && Y > b.Top && Y < b.Bottom) {
      SelState = ssInside;
      canvas->setCursor(Qt::DragMoveCursor);
    } else {
      SelState = ssOutside;
      canvas->setCursor(Qt::ArrowCursor);
    }
  }
  Selection->Draw();
  if (!Selection->HandlesShown()) Selection->ShowHandles();
}

void TfraImage::ImageHandlerMouseUp(Qt::MouseButton Button, int32_t X, int32_t Y) {
  if (!SelectMode || Button != Qt::LeftButton) return;
  SelDragging = false;
  // Ending a move or a corner drag needs no more than the cleared drag flag, since the rectangle
  // was changed on the way.
  if (SelState != ssDrawing) return;
  // Takes the outline away for good; from here on the finished rectangle paints itself. A click
  // without a move gives a rectangle of no size, which actCopyExecute finds empty and does not
  // copy.
  DrawRubberRect();
  SelX2 = X;
  SelY2 = Y;
  Selection = std::make_unique<TGraphicRect>(ImageHandler);
  Selection->X1 = SelX1;
  Selection->X2 = SelX2;
  Selection->Y1 = SelY1;
  Selection->Y2 = SelY2;
  Selection->Draw();
  Selection->ShowHandles();
  SelState = ssInside;
}

void TfraImage::DrawRubberRect() {
  // Drawn by inverting: a second drawing takes it away again.
  rubberShown_ = !rubberShown_;
  // Only asks for a repaint. The two flips of one mouse move therefore end in a single painting.
  ImageHandler->viewport()->update();
}

void TfraImage::PaintSelection(QPainter& Canvas) const {
  if (rubberShown_ && SelState == ssDrawing) {
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    // Combined with white by exclusive or, each pixel is inverted, red turning into cyan for
    // example, so the outline stands out on light and dark pages alike.
    Canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    Canvas.setPen(QPen(Qt::white, 0));
    Canvas.setBrush(Qt::NoBrush);
    const QPoint corners[] = {{SelX1, SelY1}, {SelX2, SelY1}, {SelX2, SelY2}, {SelX1, SelY2}};
    Canvas.drawPolygon(corners, 4);
    Canvas.restore();
  }
  if (Selection) Selection->Paint(Canvas);
}

void TfraImage::ClearSelection() {
  // Needs SelectMode to be still on, which is why callers clear the selection before they switch
  // the mode off.
  if (SelectMode) ImageHandler->viewport()->setCursor(Qt::ArrowCursor);
  Selection.reset();
  SelState = ssNone;
  rubberShown_ = false;
  ImageHandler->viewport()->update();
}

void TfraImage::actCopyExecute() {
  if (!Selection) return;
  const QImage& page = ImageHandler->Page();
  if (!page.isNull()) {
    // The rectangle is in the control's client pixels. Mapping its corners through the control
    // adds the scroll position (and the margin of a page centred in a wider control), so the
    // copy is the area the user sees under the rectangle, not the one at the same offset from
    // the page's origin.
    const TBounds b = Selection->GetBounds();
    const QPointF from = ImageHandler->ToPage(QPoint(b.Left, b.Top));
    const QPointF to = ImageHandler->ToPage(QPoint(b.Right, b.Bottom));
    // The origin is rounded down and the size cut to whole pixels: from 10.6, 20.2 to 110.9, 70.9
    // the area starts at 10, 20 and measures 100 by 50.
    const QRect area(int(std::floor(from.x())), int(std::floor(from.y())),
                     int(std::trunc(to.x() - from.x())), int(std::trunc(to.y() - from.y())));
    const QRect inside = area.intersected(page.rect());
    // A rectangle wholly beside the page leaves the clipboard as it was; one that sticks out is
    // cut at the page's edge.
    if (!inside.isEmpty()) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->clear();
      clipboard->setImage(page.copy(inside));
    }
  }
  ClearSelection();
}

// ---------------------------------------------------------------------------------------------
// Editing

void TfraImage::actRotateExecute(int Degrees) {
  // Edits work on the page in the control and are saved at once, so there is no separate step to
  // confirm them. Invert follows the same path.
  ImageHandler->Rotate(Degrees);
  Enable("actSave", true);
  actSaveExecute();
}

void TfraImage::actRotateAllExecute(int Degrees) {
  ui::TBusyCursor busy;
  const int32_t remembered = CurrentPage;
  for (int32_t i = 0; i < static_cast<int32_t>(PageFiles.size()); ++i) {
    // Set before DisplayPage, which loads this entry, and still needed after it, because
    // MarkChanged redraws the thumb with this index. Missing files are skipped.
    CurrentPage = i;
    if (!FileExists(PageFiles[i])) continue;
    DisplayPage();
    actRotateExecute(Degrees);
    actSaveExecute();
  }
  // The loop left another page in the control, so the page the user had open has to be loaded
  // again.
  CurrentPage = remembered;
  DisplayPage();
}

void TfraImage::actInvertExecute() {
  ImageHandler->Invert();
  Enable("actSave", true);
  actSaveExecute();
}

void TfraImage::actDeskewExecute() {
  // The image layer has no deskew yet: the page is saved as it stands.
  Enable("actSave", true);
  actSaveExecute();
}

void TfraImage::actSaveExecute() {
  // SaveChanges writes nothing unless the page is marked, so the order of these two calls matters.
  MarkChanged(true);
  SaveChanges();
  Enable("actSave", Changed);  // a save that failed can be tried again
}

void TfraImage::MarkChanged(bool Value) {
  Changed = Value;
  if (Value && ThumbsShown && ThumbNails && CanShowThumbs && ImageHandler->HasPage()) {
    try {
      // Takes the edited page from memory, so the thumb shows the edit before the file has been
      // written.
      ThumbNails->ReplaceThumb(CurrentPage, ImageHandler->Page());
    } catch (const std::exception&) {
      // A strip that holds fewer pages than the list has nothing to redraw.
    }
  }
}

void TfraImage::SaveChanges() {
  // Returning here leaves Changed set, and actSaveExecute then keeps the save action enabled.
  if (!Changed || WorkFile.empty() || !IsFile(WorkFile)) return;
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
  // Group 4 codes black and white only, so it is chosen for pages of two tones or at most 2 bits a
  // pixel. Other pages get PackBits, which loses nothing.
  const image::TTiffCompression compression = image::IsBilevel(ImageHandler->Page()) ||
                                                      ImageHandler->PageInfo().BitsPerPixel() <= 2
                                                  ? image::TTiffCompression::Group4
                                                  : image::TTiffCompression::PackBits;
  // The page is written into the file it was read from, another page of a multi-page file
  // keeps its own; a work file the control did not load is never overwritten with this page.
  if (!WorkFile.empty() && fs::path(ImageHandler->FileName()) != fs::path(WorkFile))
    throw Exception("The page shown was not read from " + WorkFile);
  ImageHandler->SavePage(compression);
  // Reached only if SavePage did not throw. After a failure Changed stays true, and so the save
  // can be repeated.
  Changed = false;
}

void TfraImage::actDeleteExecute() {
  std::error_code ec;
  // Gives up without a message if there is no scan file, if it did not exist or if it could not be
  // removed. The strip and the host hear only of a deletion that took place.
  if (ScanFileName.empty() || !fs::remove(ScanFileName, ec) || ec) return;
  if (ThumbNails && ThumbsShown && ThumbNails->Count() > 0) ThumbNails->DeleteThumb(0);
  if (!BatchRunning && OnPageDelete) OnPageDelete(*this, 0);
  // The count is asked after OnPageDelete, so it includes whatever the host's handler has changed.
  if (PageCount() <= 0) {
    ClearPage();
    DisplayPage();
  } else {
    CurrentPage = 0;
  }
}

void TfraImage::MovePage(int32_t FromIndex, int32_t ToIndex) {
  const int32_t count = PageCount();
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= count || ToIndex >= count ||
      FromIndex == ToIndex)
    return;
  const bool strip = ThumbNails && ThumbsShown;
  // The caller may have locked the strip already. Its state is put back at the end, and the strip
  // is redrawn here only if it was not locked before.
  const bool locked = strip && ThumbNails->DrawLocked;
  if (strip) ThumbNails->DrawLocked = true;
  auto swap = [&](int32_t a, int32_t b) {
    ImageHandler->SwapPages(a, b);
    if (strip) ThumbNails->SwapThumbs(a, b);
    if (!BatchRunning && OnPageSwap) OnPageSwap(*this, a, b);
  };
  if (FromIndex < ToIndex) {
    // Moves the page by swapping neighbours, which keeps the others in order. From 1 to 3, A B C D
    // becomes A C B D and then A C D B. OnPageSwap reports each of these steps, OnPageMove the
    // whole move once.
    for (int32_t b = FromIndex; b < ToIndex; ++b) swap(b, b + 1);
  } else {
    // The same towards the front: from 3 to 1, A B C D becomes A B D C and then A D B C.
    for (int32_t b = FromIndex; b > ToIndex; --b) swap(b - 1, b);
  }
  if (strip) {
    ThumbNails->DrawLocked = locked;
    if (!locked) ThumbNails->DrawThumbs();
  }
  if (!BatchRunning && OnPageMove) OnPageMove(*this, FromIndex, ToIndex);
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

void TfraImage::SetThumbNails(TVelmorThumbNails* Strip) {
  ThumbNails = Strip;
  if (!Strip) return;
  // The handler keeps a pointer to the frame, which is why the destructor takes it out of the
  // strip again.
  Strip->OnThumbClick = [this](TVelmorThumbNails&, const std::string&, int16_t Page,
                               image::TTiffCompression, const std::string&) { ThumbClick(Page); };
  Strip->OnThumbMove = [](TVelmorThumbNails&, int32_t, int32_t) {};
}

void TfraImage::ThumbClick(int32_t Index) {
  // Keeps SelectCurrentThumb from clearing and refilling the strip while the strip is still inside
  // its own click handler.
  ReloadThumbs = false;
  CurrentPage = Index;
  DisplayPage();
}

void TfraImage::actShowThumbsExecute() { ShowThumbs(!ThumbsShown); }

void TfraImage::ShowThumbs(bool Value) {
  // Without a strip the request ends as off, whatever was asked for.
  ThumbsShown = Value && ThumbNails;
  if (ThumbsShown) {
    if (MultiPage) {
      ThumbNails->SetFileName(ScanFileName);
      ThumbNails->SelectThumb(CurrentPage);
    } else if (CurrentPage >= 0 && CurrentPage < static_cast<int32_t>(PageFiles.size()) &&
               !Trimmed(PageFiles[CurrentPage]).empty()) {
      // Refilled on each showing, so the strip matches the current list even if pages changed
      // while it was hidden. If the current entry is blank, the strip is left as it is.
      ThumbNails->Clear();
      for (int32_t i = 0; i < static_cast<int32_t>(PageFiles.size()); ++i) LoadThumb(i);
      ThumbNails->SelectThumb(CurrentPage);
    }
  }
  if (ThumbNails) {
    ThumbNails->setVisible(ThumbsShown);
    if (!ThumbsShown) ThumbNails->SetFileName("");
  }
  // A click has already flipped the check mark, so it is set to the real outcome, which may still
  // be off.
  Check("actShowThumbs", ThumbsShown);
}

void TfraImage::LoadThumb(int32_t Index) {
  if (!ThumbNails) return;
  if (Index < 0 || Index >= static_cast<int32_t>(PageFiles.size()) || !IsFile(PageFiles[Index])) {
    // An empty thumb keeps the place of the missing page; leaving it out would shift the index of
    // those that follow.
    ThumbNails->AddThumb(QImage());
    return;
  }
  fs::path file = PageFiles[Index];
  if (!CacheFolder.empty()) {
    const fs::path copy = fs::path(CacheFolder) / file.filename();
    std::error_code ec;
    // An existing copy is kept, because it may hold edits that the thumb should show. LoadEntry,
    // in contrast, overwrites it.
    if (!fs::exists(copy, ec)) fs::copy_file(file, copy, ec);
    file = copy;
  }
  // The strip reads the page when it first needs it; an unreadable file gives an empty thumb.
  ThumbNails->AddThumbFile(file);
}

// ---------------------------------------------------------------------------------------------
// Buttons whose actions are not built yet

void TfraImage::btnMissingImgClick() {}

void TfraImage::actAboutExecute() { mnuAboutClick(); }

void TfraImage::mnuAboutClick() {
  // Runs from a Qt signal, and an exception must not travel through Qt's event loop, so it ends
  // here as a message.
  try {
    ShowImagingAbout();
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

}  // namespace corvinel::imaging
