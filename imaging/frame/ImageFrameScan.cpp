// Scanning into the frame's page files and the TIFF import.
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/ImageFrameParts.h"
#include "imaging/frame/ScanWindows.h"
#include "imaging/frame/Thumbnails.h"
#include "imaging/scan/ScanNumbering.h"
#include "imaging/scan/ScanOptions.h"
#include "imaging/scan/ScanRun.h"
#include "imaging/scan/TiffImport.h"
#include "platform/rtl/Exception.h"
#include "platform/scan/ScannerControl.h"
#include "platform/scan/Twain.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

using scan::TKScan;

namespace {

bool Contains(std::string Text, const char* Part) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return Text.find(Part) != std::string::npos;
}

// The scanner control's settings dialog over its device: what the control keeps in its section
// (source, resolution, pixel kind) goes into its settings, the rest stays with the open device.
void ScannerOptionsDialog(TKScan& Scanner, scan::TSaneDevice& Device, QWidget* Parent) {
  Device.Apply(Scanner.Settings());  // the dialog shows what the control scans with
  TfrmScannerOptions dialog(Device, Parent);
  std::map<std::string, std::string> changed;
  if (!dialog.Execute(changed)) return;
  for (const auto& [name, value] : changed) {
    if (name == "source") {
      Scanner.ScanSource = Contains(value, "flatbed") ? 1 : Contains(value, "duplex") ? 3 : 2;
      Scanner.ScanDuplex = Scanner.ScanSource == 3;
    } else if (name == "resolution") {
      Scanner.ScanResolution = std::max(1, int32_t(std::lround(std::atof(value.c_str()))));
    } else if (name == "mode") {
      Scanner.ScanMode = Contains(value, "colo") ? 2 : Contains(value, "gr") ? 1 : 0;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What a scan run asks of the frame

class TfraImage::TScanHost : public IScanRunHost {
 public:
  TScanHost(TfraImage& Frame, const TScanOptions& Options) : f_(Frame), o_(Options) {}

  void BatchShow(TScanRun& Run) override {
    // Owned by the image control, as the run's other windows are.
    auto* w = new TfrmBatchScanning(f_.ImageHandler);
    f_.BatchWindow = w;
    w->OnPause = [this, &Run] {
      Run.Pause();
      Sync(Run);
    };
    w->OnResume = [this, &Run] {
      Run.Resume();
      Sync(Run);
    };
    w->OnCancel = [this, &Run] {
      Run.Cancel();
      Sync(Run);
    };
    Sync(Run);
    w->show();
    w->BringToFront();
  }
  void BatchLabel(const std::string& Text) override {
    if (!f_.BatchWindow) return;
    f_.BatchWindow->lblMessage->setText(ui::ToQString(Text));
    f_.BatchWindow->BringToFront();
  }
  void BatchClose() override { delete f_.BatchWindow.data(); }
  void ProcessMessages(TScanRun& Run) override {
    Sync(Run);
    if (!Run.BatchPaused) {
      QCoreApplication::processEvents();
      return;
    }
    // Paused: wait for the user without spinning.
    QEventLoop wait;
    QTimer::singleShot(20, &wait, &QEventLoop::quit);
    wait.exec();
    Sync(Run);
  }
  void PageError(const std::string& Text) override {
    ui::Ui().MessageDlg(Text, ui::TMsgDlgType::mtError, ui::mbOK);
  }
  void PageScanned(const std::string& FileName) override {
    try {
      if (o_.DisplayWhileScan) {
        f_.lblMessage->hide();
        f_.ImageHandler->hide();
        f_.ImageHandler->LoadPage(FileName, 0, f_.ImageHandler->ScalePercent());
        f_.ImageHandler->show();
      }
      if (o_.ScanAndPrint) f_.OpenWindow(frame_window::PrintScanned, {FileName});
    } catch (const std::exception& e) {
      f_.ImageHandler->show();
      PageError(e.what());
    }
    QCoreApplication::processEvents();
  }
  void AdjustPage(const std::string& FileName, bool Invert, bool Deskew) override {
    f_.currentFile_ = f_.workFile_ = FileName;
    f_.ImageHandler->LoadPage(FileName, 0, f_.ImageHandler->ScalePercent());
    if (Invert) f_.actInvertExecute();
    if (Deskew) f_.actDeskewExecute();
  }
  bool UserInterface(scan::TSaneDevice& Device) override {
    TfrmScannerOptions dialog(Device, &f_);
    std::map<std::string, std::string> changed;
    return dialog.Execute(changed);
  }
  void ScannerDialog(TKScan& Scanner, scan::TSaneDevice& Device) override {
    ScannerOptionsDialog(Scanner, Device, &f_);
  }

 private:
  // The buttons follow the run: an error or the duplex prompt pauses it too.
  void Sync(const TScanRun& Run) {
    if (!f_.BatchWindow) return;
    f_.BatchWindow->butPause->setEnabled(!Run.BatchPaused);
    f_.BatchWindow->butResume->setEnabled(Run.BatchPaused);
  }

  TfraImage& f_;
  const TScanOptions& o_;
};

void TfraImage::ScanPages(TScanOptions& Options) {
  // A call that arrives while a run or an import pumps messages would work on a page list that
  // the running one replaces when it ends.
  if (BatchRunning) return;
  // A multi-page file counts its TIFF pages: a page written into it adds no entry.
  const int32_t before = PageCount();
  TScanHost host(*this, Options);
  const bool strip = thumbsShown_ && ThumbNails;
  lblPage->hide();
  BatchRunning = true;
  if (strip) ThumbNails->DrawLocked = true;
  setFocus();
  TScanRunResult result;
  try {
    TScanNumbering numbering = NumberingFor(PageFiles, ScanFileName);
    numbering.ScanPageCount = ScanPageCountFor(Options);
    TScanRun run(numbering, host);
    result = run.ScanPages(Options, PageFiles, CurrentPage, ScanFileName, IniFile(), MultiPage);
  } catch (const std::exception&) {
    // The run shows its own failures and puts the pages it wrote into the document; this is
    // what fails before it starts (no name for a page).
    delete BatchWindow.data();
    ui::Ui().ShowMessage(kNoPagesInAdf);
  }
  ImageHandler->show();
  if (strip && ThumbNails) ThumbNails->DrawLocked = false;
  BatchRunning = false;
  if (result.Completed || result.PagesAdded > 0) {
    // Pages scanned into no document are page files of their own.
    if (!result.IntoOneFile) MultiPage = false;
    EndScanRun(result.PageFiles, result.IntoOneFile ? before : result.OldCount);
  }
  lblPage->show();
}

void TfraImage::EndScanRun(const std::vector<std::string>& Files, int32_t OldCount) {
  reloadThumbs_ = true;
  const bool any =
      std::any_of(Files.begin(), Files.end(), [](const std::string& f) { return !IsBlankName(f); });
  if (any) {
    PageFiles = Files;
    if (MultiPage) {
      CurrentPage = 0;
      DisplayPage();  // the file is read again: its page count is the document's
    }
    for (int32_t i = OldCount; i < PageCount(); ++i)
      if (OnPageAdd) OnPageAdd(*this, i);
    CurrentPage = PageCount() - 1;
  }
  if (MultiPage && any) {
    GotoPage(CurrentPage);
  } else {
    DisplayPage();
    // The host's page list follows the page shown, as it does a page of a file of several.
    if (any && OnPageChange) OnPageChange(*this, CurrentPage);
  }
  if (ThumbNails && thumbsShown_ && CanShowThumbs) ThumbNails->DrawThumbs();
  if (parentWidget()) parentWidget()->setFocus();
}

void TfraImage::ScannerSetup(TScanOptions& Options) {
  // Any type but 0 drives the scanner control, as a run does.
  if (Options.ScannerType == 0) return;
  TKScan k;
  k.ShowSettingsDialog = [this](TKScan& Scanner, scan::TSaneDevice& Device) {
    ScannerOptionsDialog(Scanner, Device, this);
  };
  try {
    k.Action(TKScan::kReserve);
  } catch (const Exception&) {
    k.Action(TKScan::kReset);
    k.Action(TKScan::kReserve);
  }
  const std::string ini = IniFile();
  EnsureScannerSection(ini);
  auto names = [&] {
    k.IniFileName = ini;
    k.IniSectionName = kScannerSection;
  };
  names();
  try {
    k.Action(TKScan::kLoadSettings);
  } catch (const Exception&) {
    if (k.DeviceReserved()) k.Action(TKScan::kRelease);
    names();
    k.Action(TKScan::kLoadSettings);
    k.Action(TKScan::kReserve);
  }
  k.ActiveDialog = TKScan::kSettingsDialog;
  k.Action(TKScan::kShowDialog);
  k.Action(TKScan::kSaveSettings);
  if (k.DeviceReserved()) k.Action(TKScan::kRelease);
}

void TfraImage::actSelScanExecute() {
  QDialog picker(this);
  picker.setObjectName("frmSelectSource");
  picker.setWindowTitle("Select Source");
  auto* sources = new QListWidget(&picker);
  sources->setObjectName("lstSources");
  const std::string current = scan::DefaultSource();
  std::vector<std::string> names = scan::TwainSources();
  if (!current.empty() && current != "None" &&
      std::find(names.begin(), names.end(), current) == names.end())
    names.insert(names.begin(), current);
  for (const auto& name : names) {
    auto* item = new QListWidgetItem(ui::ToQString(name), sources);
    if (name == current) sources->setCurrentItem(item);
  }
  auto* select = new QPushButton("&Select", &picker);
  select->setObjectName("btnSelect");
  select->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", &picker);
  cancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(select);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&picker);
  layout->addWidget(new QLabel("Sources:", &picker));
  layout->addWidget(sources, 1);
  layout->addLayout(buttons);
  select->setEnabled(sources->currentItem() != nullptr);
  ui::Connect(sources, &QListWidget::currentItemChanged, &picker,
              [select](QListWidgetItem* Item) { select->setEnabled(Item != nullptr); });
  ui::Connect(sources, &QListWidget::itemDoubleClicked, &picker,
              [&picker] { picker.done(ui::mrOK); });
  ui::Connect(select, &QPushButton::clicked, &picker, [&picker] { picker.done(ui::mrOK); });
  ui::Connect(cancel, &QPushButton::clicked, &picker, [&picker] { picker.done(ui::mrCancel); });
  if (ui::ShowModal(picker) != ui::mrOK || !sources->currentItem()) return;
  scan::SetDefaultSource(ui::FromQString(sources->currentItem()->text()));
}

// ---------------------------------------------------------------------------------------------
// TIFF import

void TfraImage::ImportFiles() {
  TfrmImageImportSelect dialog(this);
  const std::vector<std::string> files = dialog.Execute();
  if (!files.empty()) ImportTiffFiles(files);
}

void TfraImage::ImportTiffFiles(const std::vector<std::string>& Files) {
  if (BatchRunning) return;
  // A document of one file of many pages takes the pages into that file; a document of page
  // files gets a page file per page, so that every page is one of the list.
  const int32_t oldCount = PageCount();
  const std::vector<std::string> target =
      MultiPage ? std::vector<std::string>{currentFile_} : PageFiles;
  const int32_t at = MultiPage ? 0 : CurrentPage;
  TImportResult result;
  {
    TfrmGaugeImage gauge(this);
    ImageHandler->hide();
    BatchRunning = true;
    const auto progress = [&gauge](int Position) { gauge.SetPosition(Position); };
    try {
      gauge.ShowText("Importing Files...");
      if (MultiPage) {
        result = corvinel::ImportTiffFiles(Files, target, at, progress);
      } else {
        TScanNumbering numbering = NumberingFor(PageFiles, ScanFileName);
        result = ImportTiffPageFiles(Files, target, at, numbering, progress);
      }
      gauge.HideGauge();
    } catch (const std::exception& e) {
      ImageHandler->show();
      BatchRunning = false;
      ui::Ui().ShowMessage(e.what());
      return;
    }
    ImageHandler->show();
    BatchRunning = false;
  }
  if (MultiPage) {
    if (LoadEntry(currentFile_)) ImageHandler->GotoPage(CurrentPage);
  } else {
    PageFiles.insert(PageFiles.end(), result.NewFiles.begin(), result.NewFiles.end());
    reloadThumbs_ = true;
  }
  for (int32_t i = oldCount; i < PageCount(); ++i)
    if (OnPageAdd) OnPageAdd(*this, i);
  if (PageCount() > oldCount) {
    if (MultiPage) {
      GotoPage(PageCount() - 1);
    } else {
      CurrentPage = PageCount() - 1;
      DisplayPage();
      if (OnPageChange) OnPageChange(*this, CurrentPage);
    }
  }
  if (!result.Failures.empty()) {
    std::string text = "These files could not be imported:";
    for (const auto& f : result.Failures) text += "\n" + f;
    ui::Ui().MessageDlg(text, ui::TMsgDlgType::mtError, ui::mbOK);
  }
  if (parentWidget()) parentWidget()->setFocus();
}

}  // namespace corvinel
