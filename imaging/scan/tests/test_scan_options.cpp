// The scan options in their INI section, the scanner control's section and the source name.
#include <gtest/gtest.h>

#include <sstream>

#include "imaging/scan/ScanOptions.h"
#include "platform/scan/Twain.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TTempRoot;

// The keys of a section in the order the file holds them.
std::vector<std::string> KeysInFile(const std::filesystem::path& file, const std::string& section) {
  // The raw text is read because lookups by key through TIniFile would not show the order in which
  // the file holds them.
  std::string text;
  EXPECT_TRUE(sys::ReadFile(file, text));
  std::istringstream lines(text);
  std::vector<std::string> keys;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    // Without dropping the carriage return, a header from a file with CRLF line ends would not
    // equal the section name in brackets.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Every header line sets the flag anew, so the next section's header ends the collecting.
      inside = line == "[" + section + "]";
    } else if (inside && line.find('=') != std::string::npos) {
      // The key ends at the first equals sign, so a value may hold further ones.
      keys.push_back(line.substr(0, line.find('=')));
    }
  }
  return keys;
}

TEST(ScanOptions, EmptyFileGivesTheDefaults) {
  TTempRoot root;
  // The file does not exist yet in the new root, so each value below comes from the default the
  // constructor falls back on.
  const TScanOptions o((root / "scan.ini").string());
  EXPECT_EQ(o.ScannerType, 0);
  EXPECT_EQ(o.Pages, 0);
  EXPECT_EQ(o.NumberPages, 1);
  EXPECT_EQ(o.ScanTo, 0);
  EXPECT_FALSE(o.AutoDeskew);
  EXPECT_FALSE(o.AutoInvert);
  EXPECT_FALSE(o.BlankPageDetection);
  EXPECT_EQ(o.BlankPageThreshold, 20);
  EXPECT_FALSE(o.SimulatedDuplex);
  EXPECT_EQ(o.SimulatedDuplexOrder, 0);
  EXPECT_TRUE(o.UseTwainInterface);
  EXPECT_FALSE(o.UseOwnSettings);
  EXPECT_EQ(o.PaperSize, 0);
  EXPECT_EQ(o.DPI, 300);
  EXPECT_TRUE(o.UseADF);
  EXPECT_FALSE(o.DisplayWhileScan);
  EXPECT_FALSE(o.ScanAndPrint);
}

// The options are written when the object is destroyed, which is why it lives in a block of its
// own that closes before the file is read. Comparing whole vectors also catches a key that is
// missing, extra or written twice.
TEST(ScanOptions, FreeingWritesAllSeventeenKeysInOrder) {
  TTempRoot root;
  const auto file = root / "scan.ini";
  { TScanOptions o(file.string()); }
  const std::vector<std::string> expected = {"Pages",
                                             "NumberPages",
                                             "AutoDeskew",
                                             "AutoInvert",
                                             "SimulatedDuplex",
                                             "SimulatedDuplexOrder",
                                             "BlankPageDetection",
                                             "BlankPageThreshold",
                                             "UseTwainInterface",
                                             "PaperSize",
                                             "DPI",
                                             "UseADF",
                                             "ScannerType",
                                             "UseOwnSettings",
                                             "ScanTo",
                                             "DisplayWhileScan",
                                             "ScanAndPrint"};
  EXPECT_EQ(KeysInFile(file, "Scan Settings"), expected);
}

TEST(ScanOptions, ValuesComeBack) {
  TTempRoot root;
  const auto file = (root / "scan.ini").string();
  {
    // Each value set here differs from its default, so an option that was not saved or not read
    // back would show up as the default. The block must end before the file is read again, as the
    // destructor does the writing.
    TScanOptions o(file);
    o.ScannerType = 1;
    o.Pages = 2;
    o.NumberPages = 7;
    o.ScanTo = 2;
    o.AutoDeskew = o.AutoInvert = o.BlankPageDetection = o.SimulatedDuplex = true;
    o.SimulatedDuplexOrder = 1;
    o.BlankPageThreshold = 55;
    o.UseTwainInterface = false;
    o.UseOwnSettings = true;
    o.PaperSize = 1;
    o.DPI = 600;
    o.UseADF = false;
    o.DisplayWhileScan = o.ScanAndPrint = true;
  }
  const TScanOptions o(file);
  EXPECT_EQ(o.ScannerType, 1);
  EXPECT_EQ(o.Pages, 2);
  EXPECT_EQ(o.NumberPages, 7);
  EXPECT_EQ(o.ScanTo, 2);
  EXPECT_TRUE(o.AutoDeskew && o.AutoInvert && o.BlankPageDetection && o.SimulatedDuplex);
  EXPECT_EQ(o.SimulatedDuplexOrder, 1);
  EXPECT_EQ(o.BlankPageThreshold, 55);
  EXPECT_FALSE(o.UseTwainInterface);
  EXPECT_TRUE(o.UseOwnSettings);
  EXPECT_EQ(o.PaperSize, 1);
  EXPECT_EQ(o.DPI, 600);
  EXPECT_FALSE(o.UseADF);
  EXPECT_TRUE(o.DisplayWhileScan && o.ScanAndPrint);
  // Booleans are stored as the digits 0 and 1. The empty fallback tells a missing key apart from a
  // stored 0.
  EXPECT_EQ(sys::TIniFile(file).ReadString("Scan Settings", "UseADF", ""), "0");
  EXPECT_EQ(sys::TIniFile(file).ReadString("Scan Settings", "ScanAndPrint", ""), "1");
}

TEST(ScanOptions, HandEditedValues) {
  TTempRoot root;
  const auto file = (root / "scan.ini").string();
  sys::TIniFile ini(file);
  ini.WriteString("Scan Settings", "Pages", "258");       // 8-bit: 2
  ini.WriteString("Scan Settings", "ScannerType", "-1");  // 8-bit: 255
  ini.WriteString("Scan Settings", "AutoDeskew", "5");    // nonzero: true
  ini.WriteString("Scan Settings", "UseADF", "0");
  ini.WriteString("Scan Settings", "DPI", "abc");  // unreadable: the default
  // The constructor reads the file, so the edits above have to be in place before this line.
  const TScanOptions o(file);
  EXPECT_EQ(o.Pages, 2);
  EXPECT_EQ(o.ScannerType, 255);
  EXPECT_TRUE(o.AutoDeskew);
  EXPECT_FALSE(o.UseADF);
  EXPECT_EQ(o.DPI, 300);
}

// Pages selects the rule: 0 gives -1, a batch without a set count, whatever NumberPages says; 1
// gives a single page; 2 takes NumberPages but at least 1, so 0 still gives 1.
TEST(ScanOptions, NumberOfPagesGivesThePageCount) {
  TTempRoot root;
  TScanOptions o((root / "scan.ini").string());
  struct TCase {
    uint8_t Pages;
    int32_t NumberPages, Count;
  };
  for (const TCase& c :
       {TCase{0, 5, -1}, TCase{1, 5, 1}, TCase{2, 5, 5}, TCase{2, 1, 1}, TCase{2, 0, 1}}) {
    o.Pages = c.Pages;
    o.NumberPages = c.NumberPages;
    // The cast makes the message show a number, since a uint8_t would be streamed as a character.
    EXPECT_EQ(ScanPageCountFor(o), c.Count) << int(c.Pages) << " " << c.NumberPages;
  }
}

TEST(ScanOptions, TwainSourceNameIsTheShortName) {
  TTempRoot root;
  const TScanOptions o((root / "scan.ini").string());
  // This has to come before the first SetDefaultSource below, while no source is chosen.
  EXPECT_EQ(o.TwainSourceName(), "None");
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\WINDOWS\\twain_32\\vendor\\scanner.ds", "scanner"},
      {"test", "test"},
  };
  // The same options object follows each change, so the name is worked out on every call and not
  // kept from construction. Folder and extension are dropped from a path, and a plain name passes
  // unchanged.
  for (const auto& [entry, name] : cases) {
    scan::SetDefaultSource(entry);
    EXPECT_EQ(o.TwainSourceName(), name) << entry;
  }
}

TEST(ScannerSection, DefaultsAreWrittenWhenAnyKeyIsMissing) {
  TTempRoot root;
  const auto file = (root / "frame.ini").string();
  const std::vector<std::pair<std::string, int>> defaults = {
      {"ScanDensity", 16},    {"ScanContrast", 256}, {"ScanSource", 2},
      {"ScanDestination", 1}, {"ScanDirection", 1},  {"ScanSize", 128}};
  auto expectDefaults = [&] {
    const sys::TIniFile ini(file);
    // No default is -1, so a key that is missing fails the comparison.
    for (const auto& [key, value] : defaults) EXPECT_EQ(ini.ReadInteger("Scan", key, -1), value);
  };
  EnsureScannerSection(file);
  expectDefaults();

  sys::TIniFile ini(file);
  // 40 differs from the default 16, so it shows whether the next call leaves a complete section
  // alone.
  ini.WriteInteger("Scan", "ScanDensity", 40);
  EnsureScannerSection(file);  // all there: kept
  EXPECT_EQ(ini.ReadInteger("Scan", "ScanDensity", -1), 40);

  ini.DeleteKey("Scan", "ScanSize");
  EnsureScannerSection(file);  // one missing: all six anew
  // This covers more than the deleted ScanSize: ScanDensity, still 40 until now, must be back at
  // 16.
  expectDefaults();
}

}  // namespace
}  // namespace corvinel
