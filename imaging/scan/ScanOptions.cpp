/*
 * Ties a set of scan settings to an INI file for the lifetime of one object: construction reads
 * them and destruction writes back whatever the fields hold by then. ScanPageCountFor reduces the
 * page choice to a single count for a run. EnsureScannerSection works on a different section and
 * touches none of the fields.
 */
#include "imaging/scan/ScanOptions.h"

#include <utility>

#include "platform/scan/Twain.h"
#include "platform/system/System.h"

namespace corvinel {

namespace {
constexpr const char* S = kScanSettingsSection;

// 8-bit fields keep the low 8 bits of what the file holds.
uint8_t Low8(int value) { return static_cast<uint8_t>(value & 0xFF); }
}  // namespace

TScanOptions::TScanOptions(std::string IniFileName_) : IniFileName(std::move(IniFileName_)) {
  Load();
}

// An exception leaving a destructor would end the program, so a failed write is swallowed here.
TScanOptions::~TScanOptions() {
  try {
    Save();
  } catch (...) {
    // A destructor cannot report it; the caller that must know saves first.
  }
}

// A key absent from the file takes the default given here. These defaults equal the member
// initialisers in the class, so the two have to change together.
void TScanOptions::Load() {
  const sys::TIniFile ini(IniFileName);
  // A stored 258 reads as 2. A byte that names no listed choice is kept as it is;
  // ScanPageCountFor, for one, treats Pages above 1 like 2.
  Pages = Low8(ini.ReadInteger(S, "Pages", 0));
  NumberPages = ini.ReadInteger(S, "NumberPages", 1);
  AutoDeskew = ini.ReadBool(S, "AutoDeskew", false);
  AutoInvert = ini.ReadBool(S, "AutoInvert", false);
  SimulatedDuplex = ini.ReadBool(S, "SimulatedDuplex", false);
  SimulatedDuplexOrder = Low8(ini.ReadInteger(S, "SimulatedDuplexOrder", 0));
  BlankPageDetection = ini.ReadBool(S, "BlankPageDetection", false);
  BlankPageThreshold = ini.ReadInteger(S, "BlankPageThreshold", 20);
  UseTwainInterface = ini.ReadBool(S, "UseTwainInterface", true);
  PaperSize = Low8(ini.ReadInteger(S, "PaperSize", 0));
  DPI = ini.ReadInteger(S, "DPI", 300);
  UseADF = ini.ReadBool(S, "UseADF", true);
  UseOwnSettings = ini.ReadBool(S, "UseOwnSettings", false);
  ScannerType = Low8(ini.ReadInteger(S, "ScannerType", 0));
  ScanTo = Low8(ini.ReadInteger(S, "ScanTo", 0));
  DisplayWhileScan = ini.ReadBool(S, "DisplayWhileScan", false);
  ScanAndPrint = ini.ReadBool(S, "ScanAndPrint", false);
}

// Section and key names must match those in Load, or a setting is written but not read back.
void TScanOptions::Save() const {
  sys::TIniFile ini(IniFileName);
  ini.WriteInteger(S, "Pages", Pages);
  ini.WriteInteger(S, "NumberPages", NumberPages);
  ini.WriteBool(S, "AutoDeskew", AutoDeskew);
  ini.WriteBool(S, "AutoInvert", AutoInvert);
  ini.WriteBool(S, "SimulatedDuplex", SimulatedDuplex);
  ini.WriteInteger(S, "SimulatedDuplexOrder", SimulatedDuplexOrder);
  ini.WriteBool(S, "BlankPageDetection", BlankPageDetection);
  ini.WriteInteger(S, "BlankPageThreshold", BlankPageThreshold);
  ini.WriteBool(S, "UseTwainInterface", UseTwainInterface);
  ini.WriteInteger(S, "PaperSize", PaperSize);
  ini.WriteInteger(S, "DPI", DPI);
  ini.WriteBool(S, "UseADF", UseADF);
  ini.WriteInteger(S, "ScannerType", ScannerType);
  ini.WriteBool(S, "UseOwnSettings", UseOwnSettings);
  ini.WriteInteger(S, "ScanTo", ScanTo);
  ini.WriteBool(S, "DisplayWhileScan", DisplayWhileScan);
  ini.WriteBool(S, "ScanAndPrint", ScanAndPrint);
}

std::string TScanOptions::TwainSourceName() const {
  std::string source;
  try {
    source = scan::DefaultSource();
  } catch (...) {
    source.clear();  // an unreadable profile shows as no source
  }
  if (source.empty()) return "None";
  // Cuts the folder and then the last extension: "/x/scan.v2.ds" shows as "scan.v2".
  const size_t slash = source.find_last_of("\\/");
  std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

int32_t ScanPageCountFor(const TScanOptions& Options) {
  switch (Options.Pages) {
    case 0: return -1;
    case 1: return 1;
    // A NumberPages of 0 or less becomes 1, so it cannot be mistaken for the -1 that means all
    // pages.
    default: return Options.NumberPages > 0 ? Options.NumberPages : 1;
  }
}

void EnsureScannerSection(const std::string& IniFileName) {
  static const std::pair<const char*, int> keys[] = {{"ScanDensity", 16},  {"ScanContrast", 256},
                                                     {"ScanSource", 2},    {"ScanDestination", 1},
                                                     {"ScanDirection", 1}, {"ScanSize", 128}};
  sys::TIniFile ini(IniFileName);
  bool missing = false;
  // -1 stands for an absent key, so a key that really holds -1 counts as missing too.
  for (const auto& key : keys) missing |= ini.ReadInteger(kScannerSection, key.first, -1) == -1;
  // A complete section is left alone, which preserves values saved there earlier.
  if (!missing) return;
  for (const auto& key : keys) ini.WriteInteger(kScannerSection, key.first, key.second);
}

}  // namespace corvinel
