#pragma once
// One scan run without the screens: the scanner control's batch (scanner type 1, and any type
// but 0) or the TWAIN acquisition (type 0), page naming, the simulated duplex back pass, blank
// page removal and placement. The frame lends what needs its screens through IScanRunHost; the
// questions go through the prompt interface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/scan/ScanNumbering.h"
#include "imaging/scan/ScanOptions.h"

namespace corvinel {

namespace scan {
class TKScan;
class TSaneDevice;
}  // namespace scan

inline constexpr const char* kNoPagesInAdf = "No pages in ADF";
inline constexpr const char* kCancelBatchQuestion =
    "Cancel batch scan and lose all images scanned?";
inline constexpr int16_t kIgnoredScannerError = 20025;

class TScanRun;

class IScanRunHost {
 public:
  virtual ~IScanRunHost() = default;
  // The batch window of a scanner-control batch: shown at the start ("Scanning..."), its label,
  // closed at the end. While it is shown, ProcessMessages lets its buttons reach the run
  // (Pause, Resume, Cancel).
  virtual void BatchShow(TScanRun& Run) {}
  virtual void BatchLabel(const std::string& Text) {}
  virtual void BatchClose() {}
  virtual void ProcessMessages(TScanRun& Run) {}
  // The TWAIN path: a page that could not be named or written (the image control's error
  // event), and the duplex prompt (a message box by default).
  virtual void PageError(const std::string& Text) {}
  virtual void Prompt(const std::string& Text);
  // After each page is written: show it, print it.
  virtual void PageScanned(const std::string& FileName) {}
  // Invert and deskew a page in its file, as the options say.
  virtual void AdjustPage(const std::string& FileName, bool Invert, bool Deskew) {}
  // The scanner's own user interface before a TWAIN acquisition; false cancels it.
  virtual bool UserInterface(scan::TSaneDevice& Device) { return true; }
  // The scanner control's settings dialog.
  virtual void ScannerDialog(scan::TKScan& Scanner, scan::TSaneDevice& Device) {}
};

struct TScanRunResult {
  bool Completed = false;  // false: the run failed ("No pages in ADF") or was cancelled
  // The page list afterwards. The pages a failed run wrote before it failed join it too.
  std::vector<std::string> PageFiles;
  // The run's pages that joined it as page files of their own.
  std::vector<std::string> ScannedFiles;
  int32_t PagesAdded = 0;    // pages that joined the document, in whatever form
  bool IntoOneFile = false;  // they went into the document's one file of all its pages
  int32_t OldCount = 0;      // OnPageAdd fires for OldCount .. PageFiles.size() - 1
};

class TScanRun {
 public:
  TScanRun(TScanNumbering& Numbering, IScanRunHost& Host);
  ~TScanRun();

  // One run over the page list (entries " " or none: no document shown yet). IniFileName is
  // the frame's INI file (the scanner control's "Scan" section). OneFile: the document is its
  // first file, which holds all its pages (CurrentPage counts them); the pages go into it.
  // The new pages join the document at Options.ScanTo, one page as a batch; they are never
  // written into a file of the document itself (a scanner writes its page file anew).
  TScanRunResult ScanPages(const TScanOptions& Options, const std::vector<std::string>& PageFiles,
                           int32_t CurrentPage, const std::string& ScanFileName,
                           const std::string& IniFileName, bool OneFile = false);

  // The batch window's buttons.
  void Pause();
  void Resume();
  void Cancel();
  bool BatchPaused = false;
  bool BatchCancelled = false;
  bool BatchVisible() const { return batchVisible_; }

 private:
  void ScannerControlRun(const TScanOptions& Options, const std::string& IniFileName);
  void Batch(const TScanOptions& Options);
  void TwainRun(const TScanOptions& Options);
  std::string NamePage();
  // Puts the written pages into the document where the options say: into its one file, or as
  // page files of the list. Throws when they could not join it.
  void JoinPages(TScanRunResult& Result, uint8_t ScanTo, int32_t CurrentPage);

  TScanNumbering& n_;
  IScanRunHost& host_;
  std::unique_ptr<scan::TKScan> scanner_;
  std::vector<std::string> pageFiles_;
  std::vector<std::string> scanned_;
  std::string scanFileName_;
  std::string oneFile_;  // the document's one file, when it is one
  bool batchVisible_ = false;
  bool pageScanned_ = false;
};

}  // namespace corvinel
