#pragma once
// The scanner settings of the scan window and of a scan run, kept in the INI section
// "Scan Settings"; and the scanner control's section "Scan", which the frame only makes sure of.
#include <cstdint>
#include <string>

namespace corvinel {

inline constexpr const char* kScanSettingsSection = "Scan Settings";
inline constexpr const char* kScannerSection = "Scan";

class TScanOptions {
 public:
  explicit TScanOptions(std::string IniFileName);  // runs Load
  ~TScanOptions();                                 // runs Save
  TScanOptions(const TScanOptions&) = delete;
  TScanOptions& operator=(const TScanOptions&) = delete;

  void Load();
  // Throws Exception("Unable to write to <file>") when the file cannot be written.
  void Save() const;
  // The system's default TWAIN source as a short name ("None" when there is none).
  std::string TwainSourceName() const;

  std::string IniFileName;
  uint8_t ScannerType = 0;  // 0 TWAIN, 1 scanner control
  uint8_t Pages = 0;        // 0 all pages, 1 one page, 2 NumberPages pages
  int32_t NumberPages = 1;
  uint8_t ScanTo = 0;  // 0 append, 1 insert before current, 2 insert after current
  bool AutoDeskew = false;
  bool AutoInvert = false;
  bool BlankPageDetection = false;
  int32_t BlankPageThreshold = 20;  // tenths of a percent
  bool SimulatedDuplex = false;
  uint8_t SimulatedDuplexOrder = 0;  // 0 backs in reverse order, 1 in the same order
  bool UseTwainInterface = true;
  bool UseOwnSettings = false;
  uint8_t PaperSize = 0;  // 0 Letter, 1 Legal
  int32_t DPI = 300;
  bool UseADF = true;
  bool DisplayWhileScan = false;
  bool ScanAndPrint = false;
};

// The page count of a run from the Number of Pages choice: all pages -1 (until the feeder runs
// empty), one page 1, else NumberPages (at least 1).
int32_t ScanPageCountFor(const TScanOptions& Options);

// Writes the six keys of the scanner control's section with their defaults when any one is
// missing (all six, also those that were there).
void EnsureScannerSection(const std::string& IniFileName);

}  // namespace corvinel
