#pragma once
// The image frame: one document image control with its tool bar, menus and actions, the
// download panels and the page list. A host sets the client, the image id and the switches,
// runs LoadImage (the page fetch into the page cache) and shows a page with DisplayPage; the
// frame then pages, zooms, rotates, inverts and saves edits into the page files itself. What
// a library above adds (printing, Save As, Send...) comes in through the extensions given to the
// constructor (ImageFrameExtension.h).
//
// The frame belongs to its host (a Qt parent); the client and the thumbnail strip belong to
// the host too and must outlive the frame's use of them.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "imaging/cache/PageCache.h"
#include "imaging/frame/ImageFrameExtension.h"
#include "imaging/ocr/gui/OCRDocuImage.h"

class QAction;
class QLabel;
class QMenuBar;
class QProgressBar;
class QTimer;
class QFrame;
class QPainter;
class QMouseEvent;
class QPoint;

namespace corvinel {
class TSearchManagerClient;
class TIndex;
namespace image {
class TDocumentImage;
}
namespace ui {
class TUiToolBar;
class TUiPopupMenu;
}  // namespace ui
}  // namespace corvinel

namespace corvinel {

class TVelmorThumbNails;
class TGraphicRect;
class TPrintImage;  // of the output extension
class TfrmMagnify;
class TScanOptions;
class TfrmBatchScanning;

// Zoom types of the frame: what scale a page gets when it is shown.
enum TZoomType : uint8_t {
  ztFitWidth = 0,
  ztBestFit = 1,
  ztZoom1 = 2,
  ztZoom2 = 3,
  ztZoom3 = 4,
  ztZoom4 = 5,
  ztFree = 6,
};

class TfraImage : public QWidget, private IPageFetchView {
  Q_OBJECT
  // The switches a host that holds only the widget sets through Qt's property system; the OCR
  // menu follows when OCREnabled is set, so it goes last.
  Q_PROPERTY(bool ShowOCR MEMBER ShowOCR)
  Q_PROPERTY(bool ShowOCRPaste MEMBER ShowOCRPaste)
  Q_PROPERTY(bool OCREnabled READ OCREnabled WRITE SetOCREnabled)
  // Scan and Redaction: the actions follow on UpdateActions.
  Q_PROPERTY(bool CanScan MEMBER CanScan)
  Q_PROPERTY(bool ScanVisible MEMBER ScanVisible WRITE SetScanVisible)
  Q_PROPERTY(bool CanRedact MEMBER CanRedact)
  Q_PROPERTY(QString IniFileName READ IniFileNameText WRITE SetIniFileNameText)

 public:
  using TNotifyEvent = std::function<void(TfraImage& Sender)>;
  using TPageEvent = std::function<void(TfraImage& Sender, int32_t PageIndex)>;
  using TPagePairEvent = std::function<void(TfraImage& Sender, int32_t A, int32_t B)>;

  // Extensions add to the frame what a library above it offers (ImageFrameExtension.h).
  explicit TfraImage(QWidget* Parent = nullptr, TImageFrameExtensions Extensions = {});
  ~TfraImage() override;

  // ---- components ----
  TOCRDocuImage* ImageHandler = nullptr;
  QLabel* lblMessage = nullptr;
  QLabel* lblPage = nullptr;
  ui::TUiToolBar* ToolBar = nullptr;
  QLabel* panDownloading = nullptr;
  QFrame* panProgress = nullptr;
  QLabel* panProgressCaption = nullptr;  // the caption of panProgress
  QProgressBar* gagProgress = nullptr;
  ui::TUiPopupMenu* mnuPopUp = nullptr;
  QMenuBar* mnuImage = nullptr;
  QTimer* RefreshTimer = nullptr;

  // The frame's actions by objectName ("actPageNext"); null for an unknown name.
  QAction* Action(const std::string& Name) const;

  // ---- the document ----
  TSearchManagerClient* Client = nullptr;
  int32_t ImageID = 0;
  uint8_t PageSelection = psAll;
  std::filesystem::path CacheRoot;          // empty: the page cache root under the root folder
  std::vector<std::string> PageFiles{" "};  // one file per page; a blank entry is a missing page
  bool MultiPage = false;                   // the shown file holds several TIFF pages
  std::string ScanFileName;
  const TIndex& IndexRecord() const { return *indexRecord_; }
  // What the last fetch found out about the document.
  int32_t ImagePageCount() const { return imagePageCount_; }
  int32_t SelectedPage() const { return selectedPage_; }
  const std::string& BookType() const { return bookType_; }
  const std::string& BookNo() const { return bookNo_; }
  const std::string& PageNo() const { return pageNo_; }
  const std::string& DocumentNo() const { return documentNo_; }
  const std::string& FiledDate() const { return filedDate_; }
  const std::string& ImagePath() const { return imagePath_; }
  // The county folder of the page cache; empty until LoadImage.
  const std::string& CacheFolder() const { return cacheFolder_; }

  // ---- the page shown ----
  int32_t CurrentPage = 0;
  bool HasImage() const { return hasImage_; }
  bool Changed() const { return changed_; }  // edits of the shown page not saved yet
  uint8_t ZoomType() const { return zoomType_; }

  // ---- select mode ----
  // Selection states: what the left button does next.
  enum : uint8_t { ssNone = 0, ssDrawing = 1, ssCorner = 2, ssInside = 3, ssOutside = 4 };
  bool SelectMode() const { return selectMode_; }
  // In the image control's client pixels; null when there is none.
  const TGraphicRect* Selection() const { return selection_.get(); }
  uint8_t SelState() const { return selState_; }

  // ---- switches (every one starts false) ----
  bool CanPrintImage = false;
  bool CanEmailImage = false;
  bool CanSaveImage = false;
  bool CanScan = false;
  bool ScanVisible = false;
  bool CanRedact = false;
  bool CanShowThumbs = false;
  bool ShowOCR = false;
  bool ShowOCRPaste = false;
  bool BatchRunning = false;

  // ---- thumbnails ----
  // The strip belongs to the host and may be destroyed before the frame.
  QPointer<TVelmorThumbNails> ThumbNails;
  bool ThumbsShown() const { return thumbsShown_; }

  // ---- events ----
  TPageEvent OnPageChange, OnPageDelete, OnPageAdd;
  TPagePairEvent OnPageMove, OnPageSwap;
  TNotifyEvent OnHasImageChange, OnPageShow, OnCopy;
  // After an OCR run and its form recognition both returned.
  TNotifyEvent OnOCRDone;
  TOCRStatusChange OnOCRStatusChange;

  // ---- OCR ----
  // The frame's switch for the OCR menu; it does not switch the image control's OCR.
  bool OCREnabled() const { return ocrEnabled_; }
  void SetOCREnabled(bool Value);
  void RefreshOCRMenu();
  void SelectModeChanged();
  void actDoOCRExecute();

  // ---- page fetch ----
  // Runs the whole fetch of ImageID in PageSelection through Client; shows its own errors.
  // Throws Exception when a fetch of this frame is still running (a call that arrived while
  // the fetch pumped messages) or when there is no client.
  void LoadImage();
  bool Fetching() const { return fetching_; }
  // A page of the cache that the page display could not read (Entry) is fetched again, once
  // per fetch of the document; true when it is there again.
  bool FetchPageAgain(const std::string& Entry);

  // ---- display and navigation ----
  void DisplayPage();
  void ClearPage();
  int32_t PageCount() const;
  void GotoPage(int32_t PageIndex);  // a TIFF page of a multi-page file
  void SetHasImage(bool Value);
  Q_INVOKABLE void UpdateActions();

  // ---- zoom ----
  void SetZoomType(uint8_t Value);
  void ApplyZoom();
  void ImageHandlerRubberband(int Left, int Top, int Right, int Bottom);

  // ---- modes ----
  void SetControlMode(uint8_t Mode);
  // The image control's mouse, in its client pixels; the frame's event filter feeds them.
  void ImageHandlerMouseDown(Qt::MouseButton Button, int32_t X, int32_t Y);
  void ImageHandlerMouseMove(int32_t X, int32_t Y);
  void ImageHandlerMouseUp(Qt::MouseButton Button, int32_t X, int32_t Y);
  void ClearSelection();
  // Puts the page area under the selection on the clipboard, then drops the selection.
  void actCopyExecute();

  // ---- editing ----
  void MovePage(int32_t FromIndex, int32_t ToIndex);
  // Deletes page Index of the document: a page that is a file of its own loses its file and its
  // entry; a page inside a file of several pages is taken out of that file, which stays. The
  // strip and OnPageDelete follow when the page count drops. False (the reason shown) when the
  // file could not be changed; nothing is deleted then.
  bool DeletePage(int32_t Index);
  void MarkChanged(bool Value);
  void SaveChanges();
  void SaveImage();

  // ---- thumbnails ----
  void SetThumbNails(TVelmorThumbNails* Strip);
  void ShowThumbs(bool Value);
  void LoadThumb(int32_t Index);

  // ---- the extensions (ImageFrameExtension.h) ----
  // An action the frame finds by Name (Action); extensions add theirs while the frame builds.
  QAction* AddAction(const std::string& Name, const std::string& Caption, const std::string& Hint,
                     std::function<void()> OnExecute, int Tag = 0);
  // The first extension of type T, or null.
  template <class T>
  T* Extension() const {
    for (const auto& e : extensions_)
      if (auto* found = dynamic_cast<T*>(e.get())) return found;
    return nullptr;
  }
  // Asks the extensions for the window Name (frame_window); false when none opened it.
  bool OpenWindow(const std::string& Name, const std::vector<std::string>& Arguments = {});

  // ---- output: printing, Save As, Send, missing image ----
  // Entry points the host and the control call by name; the output extension does the work
  // (without one they do nothing).
  // The print image of the output extension; null without one.
  TPrintImage* PrintImage = nullptr;
  void actPrintExecute();
  void actAltPrintExecute();
  // Prints every TIFF page of every file, in order, as one job on the selected printer.
  void PrintFileList(const std::vector<std::string>& Files);
  // Prints the print image as a job of its own between the INI margins.
  void PrintScannedPage();
  void actSaveAsExecute();
  void actMailExecute();
  void btnMissingImgClick();

  // ---- scanning and import (ImageFrameScan.cpp) ----
  // One scan run into the page files with Options; shows its own errors.
  void ScanPages(TScanOptions& Options);
  // The scanner control's own settings dialog (scanner type 1 only).
  void ScannerSetup(TScanOptions& Options);
  // Opens the scan window on the frame's pages (OpenWindow(frame_window::Scan)), then reports
  // the pages it added or deleted (OnPageAdd, OnPageDelete) and shows the current page.
  void actScanExecute();
  void actSelScanExecute();
  // Asks for TIFF files and imports them; ImportTiffFiles adds every page of Files to the file
  // of the current page.
  void ImportFiles();
  void ImportTiffFiles(const std::vector<std::string>& Files);
  // The batch window of the scanner-control batch running now; null otherwise.
  QPointer<TfrmBatchScanning> BatchWindow;

  // ---- redaction ----
  // Settings no host sets: where the untouched copy of a redacted page file goes.
  std::string RedactBackupPrefix, RedactBackupSuffix, RedactBackupFolder;
  bool RedactNoBackup = false;
  TNotifyEvent OnRedaction;  // after a redaction was saved
  const std::string& CurrentFile() const { return currentFile_; }
  // The redaction window on the page shown, from the extension that opens it.
  void actRedacExecute();

  // ---- magnifier and deskew (Magnifier.cpp, Deskew.cpp) ----
  // The INI file of the section "CORVINEL" (print choices, margins, magnifier scale); empty:
  // corvnl.ini in the Windows folder.
  std::string IniFileName;
  std::string IniFile() const;
  // ScanVisible with the Scan action and its tool button shown or hidden to match.
  void SetScanVisible(bool Visible);
  QString IniFileNameText() const;
  void SetIniFileNameText(const QString& Name);
  // Magnifier.
  TfrmMagnify* Magnifier() const { return magnifier_; }
  int32_t MagnifyClicks = 0;
  int32_t ScalePercent = 100;
  void ImageHandlerDblClick();
  // The magnifier part of a mouse move (pointer in the control's client pixels); false when
  // the pointer left the control and the move ends there.
  bool MagnifierMouseMove(int32_t X, int32_t Y);
  void LoadScalePercent();
  void SaveScalePercent();
  static int32_t ClampInt(int32_t Min, int32_t Value, int32_t Max);
  void actDeskewExecute();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // IPageFetchView: what the fetch shows.
  void SetDownloadingCaption(const std::string& Text) override;
  void SetProgressCaption(const std::string& Text) override;
  void SetProgress(int32_t Percent) override;
  void HideProgress() override;
  void SetRefreshTimer(bool On) override;
  void SetSaveAsEnabled(bool On) override;
  void ProcessMessages() override;
  void FetchFinished() override;
  bool PromptPageNumber(const std::string& Caption, const std::string& Prompt,
                        std::string& Text) override;
  void ShowError(const std::string& Text) override;

  void BuildActions();
  void BuildToolBar();
  void BuildMenus();
  void Enable(const char* Name, bool On);
  void Check(const char* Name, bool On);

  // Loads the entry's file (through the cache folder) into the image control; false when the
  // file could not be read (the reason is shown).
  bool LoadEntry(const std::string& Entry);
  bool FileExists(const std::string& Entry) const;
  void SelectCurrentThumb();
  void ShowMissing();
  void ImageHandlerFinishedLoadSave();
  void FrameResize();
  void FitToControl();  // fit width and best fit again, without pumping messages
  bool FrameMouseWheel(int Delta);
  // Offers a mouse event on the page (At in the control's client pixels) to the extensions;
  // true when one handled it.
  bool ExtensionMouse(const QMouseEvent& Mouse, const QPoint& At);
  void RefreshTimerTimer();
  // What a scan run asks of the frame (ImageFrameScan.cpp).
  class TScanHost;
  void EndScanRun(const std::vector<std::string>& Files, int32_t OldCount);

  // Action handlers.
  void actFirstExecute();
  void actPageBackExecute();
  void actPageNextExecute();
  void actLastExecute();
  void actGotoPageExecute();
  void ShowCurrent();  // DisplayPage, or GotoPage for a multi-page file
  void actZoomType(QAction* Sender);
  void actZoomInExecute();
  void actZoomOutExecute();
  void actRotateExecute(int Degrees);
  void actRotateAllExecute(int Degrees);
  void actInvertExecute();
  void actSaveExecute();
  void actDeleteExecute();
  void actShowThumbsExecute();
  void actModeChangeExecute(QAction* Sender);
  void SelectionMouseMove(int32_t X, int32_t Y);
  void SelectionHover(int32_t X, int32_t Y);
  void DrawRubberRect();
  void PaintSelection(QPainter& Canvas) const;
  void ThumbClick(int32_t Index);
  void actAboutExecute();
  void mnuAboutClick();  // shows the imaging About box

  // ---- state ----
  int refreshTimerTag_ = 0;  // ticks of the refresh timer since the last fetch started
  int32_t imagePageCount_ = 0;
  int32_t fetchPage_ = 0;
  int32_t prevFetchPage_ = 0;
  std::string selectedPageText_;
  int32_t selectedPage_ = 0;
  std::string bookType_, bookNo_, pageNo_, documentNo_, filedDate_, imagePath_;
  std::string cacheFolder_;
  std::string currentFile_;
  std::string workFile_;
  bool ocrEnabled_ = false;
  bool hasImage_ = false;
  bool changed_ = false;
  bool destroying_ = false;
  bool editingPages_ = false;  // a page edit is under way: no events run in its middle
  uint8_t zoomType_ = ztFitWidth;
  bool selectMode_ = false;
  std::unique_ptr<TGraphicRect> selection_;
  uint8_t selState_ = ssNone;
  bool selDragging_ = false;                               // the left button is held in select mode
  int32_t selX1_ = 0, selY1_ = 0, selX2_ = 0, selY2_ = 0;  // the rectangle being drawn
  bool reloadThumbs_ = false;
  bool thumbsShown_ = false;

  std::map<std::string, QAction*> actions_;
  std::unique_ptr<TIndex> indexRecord_;
  bool fetching_ = false;
  std::set<std::string> fetchedAgain_;  // FetchPageAgain's pages since the last fetch
  TReadPage readPage_;  // the page the last fetch read at its check, for its first display
  uint8_t controlMode_ = 0;
  bool rubberShown_ = false;          // the rectangle being drawn is on screen
  TfrmMagnify* magnifier_ = nullptr;  // a child of the frame
  TImageFrameExtensions extensions_;
};

// The "Goto Page" dialog: a page between 1 and PageCount; Page when cancelled.
int32_t GotoPageDialog(int32_t Page, int32_t PageCount);

}  // namespace corvinel
