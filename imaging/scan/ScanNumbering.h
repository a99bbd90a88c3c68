#pragma once
// The names of scanned page files: numbered after the document's own page files, so that new
// names sort after every name in the page list; simulated duplex numbering; the refusal of a
// name that would write over a page.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace corvinel {

// A page list entry without a file name: a missing page (" ") or no document.
bool IsBlankName(const std::string& Name);

// A page name that must not be written: one already in the page list or on disk, or one
// numbered below the first page of the run.
class EPageNameRefused : public Exception {
 public:
  EPageNameRefused(const std::string& message, std::string name)
      : Exception(message), name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

struct TScanNumbering {
  std::string ScanBaseName;      // stem with folder
  std::string ScanExtension;     // unpadded style: extension without the dot
  bool ScanNumberPadded = true;  // stem + "." + at least three digits
  int32_t ScanPageCount = 1;     // 1: one page into the scan file itself (numbered without one)
  int32_t NextScanNumber = 1;
  int32_t ScanNumberStep = 1;
  int32_t DuplexFirstNumber = 0;
  bool BackPassStarted = false;
  int32_t ScannedCount = 0;
  int32_t RunFirstNumber = 1;  // the first number of the current run

  // The start of a run: step 1, or 2 for simulated duplex on a device that scans one side.
  void StartRun(bool SimulatedDuplex, bool DeviceDuplex);
  // The name of number n in the numbering style.
  std::string NumberedName(int32_t n) const;
  // The file the next page goes to: the scan file itself for a one-page scan, else the next
  // numbered name (the number then moves on by the step, and the page counts as scanned).
  // Throws EPageNameRefused ("Page file already exists: " + name) for a numbered name already
  // in PageFiles or on disk, and ("Page number below the first page of the scan: " + name) for
  // a number below the run's first; the number moves on, so the next page gets the next name.
  std::string NextScanFileName(const std::string& ScanFileName,
                               const std::vector<std::string>& PageFiles);
  // Asked after a pass ends: true when the back pass starts now, with the prompt for the user
  // ("" for an order other than 0 or 1).
  bool StartBackPass(bool SimulatedDuplex, uint8_t Order, bool DeviceDuplex, std::string& Prompt);
};

// The numbering for a document: the stem and style of its numbered page files and one past the
// highest number among them and among the files of that stem in their folder (a page another
// run left there keeps its name); a document without numbered pages numbers after the scan
// file's stem. Throws Exception when neither gives a name.
TScanNumbering NumberingFor(const std::vector<std::string>& PageFiles,
                            const std::string& ScanFileName);
// The numbering of the pages scanned for a document that is one file of all its pages: page
// files of their own beside it (DocumentFile + ".scan.001"...), a name no page of a document
// and no cache file has, until they go into the file.
TScanNumbering NumberingForOneFile(const std::string& DocumentFile);

}  // namespace corvinel
