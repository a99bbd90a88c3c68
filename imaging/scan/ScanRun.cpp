/*
 * Carries one scan from choosing page names to a page list that includes the new pages. ScanPages
 * resets the state of the run and hands over to TwainRun or ScannerControlRun; both take names
 * through NamePage, which records them in scanned_. What was written is then flushed, sorted,
 * cleaned up and joined to the document by JoinPages. Pause, Resume and Cancel steer the loop in
 * Batch through BatchPaused and batchVisible_, which it checks after each ProcessMessages call.
 */
#include "imaging/scan/ScanRun.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "imaging/scan/ScannedPages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/scan/ScannerControl.h"
#include "platform/scan/Twain.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace fs = std::filesystem;
using scan::TKScan;

namespace {

// A name is recorded before its page is written, so a failed write leaves a name without a file;
// this drops such names.
std::vector<std::string> Written(const std::vector<std::string>& files) {
  std::vector<std::string> written;
  for (const auto& file : files) {
    std::error_code ec;
    if (fs::exists(file, ec)) written.push_back(file);
  }
  return written;
}

// The run writes its pages without a flush each (as a batch goes, most of the time would be the
// disk's); they reach the disk together once the scanner is done.
void FlushPages(const std::vector<std::string>& files) {
  // The reason in the message comes from errno, so no other call may come between the sync and
  // reading it.
  if (!rtl::SyncFiles(Written(files)))
    throw Exception("Could not save the scanned pages: " +
                    std::error_code(errno, std::generic_category()).message());
}

}  // namespace

void IScanRunHost::Prompt(const std::string& Text) { ui::Ui().ShowMessage(Text); }

TScanRun::TScanRun(TScanNumbering& Numbering, IScanRunHost& Host) : n_(Numbering), host_(Host) {}
TScanRun::~TScanRun() = default;

void TScanRun::Pause() {
  BatchPaused = true;
  // A TWAIN run has no scanner_, so there only the flag is set.
  if (scanner_) scanner_->Action(TKScan::kPause);
}

void TScanRun::Resume() { BatchPaused = false; }

// On a running batch this asks first, and a yes makes ScanPages delete the run's pages. On a
// paused batch it asks nothing and leaves BatchCancelled false: the batch ends and the pages
// scanned so far still join the document.
void TScanRun::Cancel() {
  if (!BatchPaused) {
    Pause();
    if (ui::Ui().MessageDlg(kCancelBatchQuestion, ui::TMsgDlgType::mtConfirmation, ui::mbYesNo) !=
        ui::mrYes) {
      // After a no, BatchPaused stays set and the batch waits for Resume.
      Pause();
      return;
    }
    BatchCancelled = true;
  }
  n_.ScannedCount = 0;
  batchVisible_ = false;
}

// A refused name throws before it is recorded. That matters because a cancel deletes every file in
// scanned_, and a refused name may belong to an existing page.
std::string TScanRun::NamePage() {
  std::string name = n_.NextScanFileName(scanFileName_, pageFiles_);
  scanned_.push_back(name);
  return name;
}

TScanRunResult TScanRun::ScanPages(const TScanOptions& Options,
                                   const std::vector<std::string>& PageFiles, int32_t CurrentPage,
                                   const std::string& ScanFileName, const std::string& IniFileName,
                                   bool OneFile) {
  TScanRunResult result;
  pageFiles_ = PageFiles;
  scanned_.clear();
  oneFile_.clear();
  BatchPaused = BatchCancelled = false;
  const auto first = std::find_if(PageFiles.begin(), PageFiles.end(),
                                  [](const std::string& f) { return !IsBlankName(f); });
  const bool shown = first != PageFiles.end();
  if (OneFile && shown) {
    oneFile_ = *first;
    // NumberingForOneFile returns a fresh numbering with a page count of 1, so the caller's count
    // is carried across. The assignment goes through the reference and changes the caller's
    // object.
    const int32_t count = n_.ScanPageCount;
    n_ = NumberingForOneFile(oneFile_);
    n_.ScanPageCount = count;
  }
  // A scanner writes its page file anew: a file of the document never takes a page itself.
  const bool ofDocument =
      !oneFile_.empty() ||
      (shown && std::find(PageFiles.begin(), PageFiles.end(), ScanFileName) != PageFiles.end());
  // An empty name makes NextScanFileName number even a one-page scan.
  scanFileName_ = ofDocument ? std::string() : ScanFileName;
  // A list with only blank entries counts as 0, since JoinPages replaces it instead of adding to
  // it.
  result.OldCount = shown ? int32_t(PageFiles.size()) : 0;
  result.IntoOneFile = !oneFile_.empty();
  result.PageFiles = PageFiles;
  bool failed = false;
  try {
    if (Options.ScannerType == 0) {
      n_.StartRun(Options.SimulatedDuplex, false);
      TwainRun(Options);
    } else {
      ScannerControlRun(Options, IniFileName);
    }
    // Pages of a cancelled batch are deleted below, so they are not flushed.
    if (!BatchCancelled) FlushPages(scanned_);
  } catch (const Exception&) {
    failed = true;
    // The pages already written stay, flushed as those of a run that ends well.
    const auto written = Written(scanned_);
    rtl::SyncFiles(written);
    rtl::SyncFolders(written);
  }
  // Release comes before the scanner object is destroyed, and only if the device was in fact
  // reserved, as the failure may have been in reserving it.
  if (scanner_ && scanner_->DeviceReserved()) scanner_->Action(TKScan::kRelease);
  scanner_.reset();
  if (failed) {
    batchVisible_ = false;
    // An exception can leave Batch before its own BatchClose. The host may also get this call
    // without a BatchShow, after a failed TWAIN run, or a second time, when the flush fails after
    // the batch.
    host_.BatchClose();
  } else if (BatchCancelled) {
    for (const auto& file : scanned_) {
      std::error_code ec;
      fs::remove(file, ec);
    }
    // The result still holds the original page list, with Completed false and no pages added.
    return result;
  }
  // Only pages that were written count.
  scanned_ = Written(scanned_);
  // Page order is name order: the backs of a duplex run come in between the fronts, so the
  // shifts of blank removal and the placement take the pages by name, not as they came.
  std::sort(scanned_.begin(), scanned_.end(), [](const std::string& a, const std::string& b) {
    // Shorter names go first so that "p.999" precedes "p.1000"; plain string order would swap
    // them.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  // A failed run's pages join the document as they came.
  if (!failed) {
    try {
      // Blank pages go first, so they are judged as scanned, before any inversion, and no dropped
      // page is adjusted.
      if (Options.BlankPageDetection)
        RemoveBlankPages(scanned_, n_.ScannedCount, Options.BlankPageThreshold);
      if (Options.AutoDeskew || Options.AutoInvert)
        for (const auto& file : scanned_)
          host_.AdjustPage(file, Options.AutoInvert, Options.AutoDeskew);
    } catch (const std::exception&) {
      failed = true;
      scanned_ = Written(scanned_);
    }
  }
  try {
    JoinPages(result, Options.ScanTo, CurrentPage);
  } catch (const std::exception&) {
    failed = true;  // the pages stay on disk
  }
  if (failed) ui::Ui().ShowMessage(kNoPagesInAdf);
  result.Completed = !failed;
  return result;
}

void TScanRun::JoinPages(TScanRunResult& Result, uint8_t ScanTo, int32_t CurrentPage) {
  if (scanned_.empty()) return;
  if (!oneFile_.empty()) {
    // The page list and ScannedFiles stay as they were; only the count tells that pages were
    // added.
    Result.PagesAdded = InsertScannedPages(oneFile_, scanned_, ScanTo, CurrentPage);
    return;
  }
  const std::vector<std::string>& pages = Result.PageFiles;
  // A list of nothing but blank entries is replaced, so its placeholders do not remain among the
  // pages.
  if (std::none_of(pages.begin(), pages.end(), [](const auto& f) { return !IsBlankName(f); })) {
    Result.PageFiles = scanned_;
  } else {
    Result.PageFiles = PlaceScannedPages(pages, scanned_, ScanTo, CurrentPage);
  }
  Result.ScannedFiles = scanned_;
  Result.PagesAdded = int32_t(scanned_.size());
  // The names the pages took (and those that moved for them) live in their folders.
  std::vector<std::string> named;
  for (const auto& page : Result.PageFiles)
    if (!IsBlankName(page)) named.push_back(page);
  rtl::SyncFolders(named);
}

void TScanRun::ScannerControlRun(const TScanOptions& Options, const std::string& IniFileName) {
  scanner_ = std::make_unique<TKScan>();
  TKScan& k = *scanner_;
  k.PageSync = rtl::TSync::Cache;
  k.OnPageEnd = [this](TKScan& s) {
    // Set even when the name is refused: Batch then counts a page and does not take the feeder for
    // empty.
    pageScanned_ = true;
    try {
      s.PEFileName = NamePage();
    } catch (const EPageNameRefused& e) {
      host_.BatchLabel(e.what());
      Pause();
    }
  };
  k.OnPageDone = [this](TKScan& s, int16_t&, std::string&) { host_.PageScanned(s.PEFileName); };
  k.OnError = [this](TKScan&, int16_t& number, std::string& text) {
    if (number == kIgnoredScannerError) return;
    host_.BatchLabel(text);
    Pause();
  };
  k.ShowSettingsDialog = [this](TKScan& s, scan::TSaneDevice& d) { host_.ScannerDialog(s, d); };
  // One reset and one more try; a second failure goes up to ScanPages and fails the run.
  try {
    k.Action(TKScan::kReserve);
  } catch (const Exception&) {
    k.Action(TKScan::kReset);
    k.Action(TKScan::kReserve);
  }
  // Has to precede kLoadSettings, which reads this section.
  EnsureScannerSection(IniFileName);
  k.IniFileName = IniFileName;
  k.IniSectionName = kScannerSection;
  k.Action(TKScan::kLoadSettings);
  n_.StartRun(Options.SimulatedDuplex, k.ScanDuplex);
  if (Options.UseOwnSettings || Options.UseTwainInterface) {
    k.ActiveDialog = TKScan::kSettingsDialog;
    k.Action(TKScan::kShowDialog);
    k.Action(TKScan::kSaveSettings);
  }
  k.Display = k.hDCCreate = true;
  if (n_.ScanPageCount == 1) {
    k.DeviceMethod = 0;
    // Duplex is off for this one scan, so a single page does not bring its back side along, and
    // the setting is restored afterwards.
    const bool duplex = k.ScanDuplex;
    k.ScanDuplex = false;
    k.Action(TKScan::kScan);
    k.ScanDuplex = duplex;
  } else {
    Batch(Options);
  }
}

void TScanRun::Batch(const TScanOptions& Options) {
  TKScan& k = *scanner_;
  batchVisible_ = true;
  host_.BatchShow(*this);
  host_.BatchLabel("Scanning...");
  k.DeviceMethod = 0;
  // A counted batch stops after its pages in each pass; without a feeder, "all" is the sheet
  // on the glass.
  const bool feeder = k.Settings().UseFeeder;
  // A count of 5 gives 5 per pass; "all" gives -1, no limit, with a feeder and 1 without.
  const int32_t perPass = n_.ScanPageCount > 0 ? n_.ScanPageCount : feeder ? -1 : 1;
  int32_t passPages = 0;
  while (batchVisible_) {
    host_.ProcessMessages(*this);
    // Cancel can run inside ProcessMessages, so the flag is checked again before the next scan.
    if (!batchVisible_) break;
    if (BatchPaused) continue;
    std::string prompt;
    const bool passDone = perPass > 0 && passPages >= perPass;
    if (!passDone) {
      host_.BatchLabel("Page " + std::to_string(n_.NextScanNumber));
      pageScanned_ = false;
      k.Action(TKScan::kScan);
      // Still false after the scan means no page came, so the pass is over unless an error paused
      // the batch.
      if (pageScanned_) {
        ++passPages;
        continue;
      }
    }
    if (BatchPaused) continue;  // a device error: the user decides
    if (n_.StartBackPass(Options.SimulatedDuplex, Options.SimulatedDuplexOrder, k.ScanDuplex,
                         prompt)) {
      // The back pass gets a full count of its own, and the pause holds it until the user has
      // turned the stack and resumes.
      passPages = 0;
      host_.BatchLabel(prompt);
      Pause();
      continue;
    }
    batchVisible_ = false;
  }
  host_.BatchClose();
}

void TScanRun::TwainRun(const TScanOptions& Options) {
  scan::TAcquireSettings s;
  s.Source = scan::DefaultSource();
  const bool showUi = Options.UseOwnSettings || Options.UseTwainInterface;
  // Area and resolution come from the options only when the scanner's own interface is not shown;
  // with it shown, the feeder flag is set whatever UseADF says.
  if (!showUi) {
    s.Area = scan::PaperArea(Options.PaperSize);
    s.Dpi = Options.DPI;
  }
  s.Flags = ((!showUi ? Options.UseADF : true) ? scan::kAcquireUseAdf : 0u) |
            (showUi ? scan::kAcquireShowUI : 0u);
  s.PageCount = n_.ScanPageCount;
  const auto page = [&](image::TBitmap& bitmap) {
    std::string name;
    try {
      name = NamePage();
      // Group 4 can only code bilevel images, so other pages use PackBits.
      const auto compression =
          bitmap.IsBilevel() ? image::TTiffCompression::Group4 : image::TTiffCompression::PackBits;
      scan::WriteTiffPage(name, bitmap, compression, true, s.Dpi, rtl::TSync::Cache);
    } catch (const Exception& e) {
      // The error goes to the host and the callback returns true as for a good page, so a single
      // bad page does not throw out of Acquire.
      host_.PageError(e.what());
      return true;
    }
    host_.PageScanned(name);
    return true;
  };
  const auto userInterface = [this](scan::TSaneDevice& d) { return host_.UserInterface(d); };
  scan::Acquire(s, page, userInterface);
  std::string prompt;
  if (n_.StartBackPass(Options.SimulatedDuplex, Options.SimulatedDuplexOrder, false, prompt)) {
    host_.Prompt(prompt);
    // The same settings serve the backs, but without showing the interface a second time.
    s.Flags &= ~unsigned(scan::kAcquireShowUI);
    scan::Acquire(s, page, userInterface);
  }
}

}  // namespace corvinel
