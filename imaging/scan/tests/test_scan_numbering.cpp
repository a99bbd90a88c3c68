// Names of scanned page files: both styles, the document's own numbering, simulated duplex and
// the refusal of names that would write over a page.
#include <gtest/gtest.h>

#include "imaging/scan/ScanNumbering.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TTempFolder;

// The padded style appends the number to the base as an extension of at least three digits, so 7
// gives .007 and 1000 simply grows to four. The other style writes the digits over the end of the
// base name and then adds ScanExtension: SCAN0099 with 100 becomes SCAN0100. When the digits are
// longer than the name, as 12345 is against S, they replace the whole name but stop at the folder
// separator.
TEST(ScanNumbering, NamesInBothStyles) {
  struct TCase {
    bool Padded;
    std::string Base, Extension;
    int32_t Number;
    std::string Name;
  };
  const TCase cases[] = {
      {true, "/c/D0000123", "", 7, "/c/D0000123.007"},
      {true, "/c/D0000123", "", 42, "/c/D0000123.042"},
      {true, "/c/D0000123", "", 999, "/c/D0000123.999"},
      {true, "/c/D0000123", "", 1000, "/c/D0000123.1000"},  // no wrap to .000
      {false, "C:\\SCAN0000", "TIF", 12, "C:\\SCAN0012.TIF"},
      {false, "/s/SCAN0099", "tif", 100, "/s/SCAN0100.tif"},
      {false, "/s/S", "tif", 12345, "/s/12345.tif"},  // the folder stays
  };
  for (const TCase& c : cases) {
    TScanNumbering n;
    n.ScanNumberPadded = c.Padded;
    n.ScanBaseName = c.Base;
    n.ScanExtension = c.Extension;
    EXPECT_EQ(n.NumberedName(c.Number), c.Name);
  }
}

// The highest number among the pages decides the next one, not the last entry: .010 followed by
// .002 gives 11. A list that is empty or holds a single blank counts as a document without pages.
// The base is then the scan file without its extension, and numbering starts at 1.
TEST(ScanNumbering, TheDocumentsPagesGiveStyleAndFirstNumber) {
  struct TCase {
    std::vector<std::string> Pages;
    std::string ScanFile;
    bool Padded;
    std::string Base, Extension;
    int32_t Next;
  };
  const TCase cases[] = {
      {{"/c/D0000123.001", "/c/D0000123.002"}, "/c/x.tif", true, "/c/D0000123", "", 3},
      {{"/c/D0000123.010", "/c/D0000123.002"}, "", true, "/c/D0000123", "", 11},
      {{"/c/D0000123.999"}, "", true, "/c/D0000123", "", 1000},
      {{"/s/SCAN0001.TIF", "/s/SCAN0004.TIF"}, "", false, "/s/SCAN0001", "TIF", 5},
      {{" "}, "/s/new.tif", true, "/s/new", "", 1},
      {{}, "/s/new", true, "/s/new", "", 1},
  };
  for (const TCase& c : cases) {
    const TScanNumbering n = NumberingFor(c.Pages, c.ScanFile);
    EXPECT_EQ(n.ScanNumberPadded, c.Padded) << c.Pages.size();
    EXPECT_EQ(n.ScanBaseName, c.Base);
    EXPECT_EQ(n.ScanExtension, c.Extension);
    EXPECT_EQ(n.NextScanNumber, c.Next);
  }
  // With neither a page nor a scan file there is nothing to take a base name from, so the call
  // throws instead of returning a numbering.
  EXPECT_THROW(NumberingFor({" "}, ""), Exception);
}

// The names a run gives: `fronts` pages, then the back pass and `backs` pages.
std::vector<std::string> ScanRun(TScanNumbering& n, bool duplex, uint8_t order, bool deviceDuplex,
                                 int fronts, int backs, std::string& prompt,
                                 const std::vector<std::string>& pages = {}) {
  std::vector<std::string> names;
  // A count of 1 would send the page to the scan file itself. With -1 each page takes a numbered
  // name, so "/unused" must not turn up in the results.
  n.ScanPageCount = -1;
  n.StartRun(duplex, deviceDuplex);
  for (int i = 0; i < fronts; ++i) names.push_back(n.NextScanFileName("/unused", pages));
  // When no back pass is due the call returns false, so no backs are named and the prompt stays as
  // the caller passed it.
  if (n.StartBackPass(duplex, order, deviceDuplex, prompt)) {
    for (int i = 0; i < backs; ++i) {
      // A refusal is kept in the list as text, so a test sees at which position it came and that
      // the run can go on asking for names.
      try {
        names.push_back(n.NextScanFileName("/unused", pages));
      } catch (const EPageNameRefused& e) {
        names.push_back(std::string("refused ") + e.what());
      }
    }
  }
  return names;
}

// With duplex simulated, fronts step by two: 1, 3, 5. In reverse order the last sheet's back comes
// first and the numbers fall from 6 to 4 to 2; in the same order they rise from 2 to 4 to 6. Both
// fill the gaps the fronts left.
TEST(ScanNumbering, SimulatedDuplexNumbersBacksBetweenFronts) {
  struct TCase {
    uint8_t Order;
    bool DeviceDuplex;
    std::vector<std::string> Names;
    std::string Prompt;
    int32_t Scanned;
  };
  const TCase cases[] = {
      {0,
       false,
       {"/d/p.001", "/d/p.003", "/d/p.005", "/d/p.006", "/d/p.004", "/d/p.002"},
       "Insert document stack in reverse order.",
       6},
      {1,
       false,
       {"/d/p.001", "/d/p.003", "/d/p.005", "/d/p.002", "/d/p.004", "/d/p.006"},
       "Insert document stack in same order.",
       6},
      {0, true, {"/d/p.001", "/d/p.002", "/d/p.003"}, "", 3},  // the device turns the pages
  };
  for (const TCase& c : cases) {
    TScanNumbering n;
    n.ScanBaseName = "/d/p";
    std::string prompt;
    EXPECT_EQ(ScanRun(n, true, c.Order, c.DeviceDuplex, 3, 3, prompt), c.Names);
    EXPECT_EQ(prompt, c.Prompt);
    // The count runs over both passes: three fronts and three backs give 6, while a device that
    // turns the pages itself gets no back pass and stays at 3.
    EXPECT_EQ(n.ScannedCount, c.Scanned);
  }
}

TEST(ScanNumbering, BackPassStartsOncePerRun) {
  TScanNumbering n;
  n.ScanBaseName = "/d/p";
  std::string prompt;
  ScanRun(n, true, 0, false, 2, 2, prompt);
  // ScanRun has already taken this run's back pass, so a second request is turned down although
  // the duplex settings have not changed.
  EXPECT_FALSE(n.StartBackPass(true, 0, false, prompt));
  EXPECT_FALSE(TScanNumbering().StartBackPass(false, 0, false, prompt));
  n.StartRun(true, false);  // a new run may turn its stack again
  EXPECT_TRUE(n.StartBackPass(true, 0, false, prompt));
}

TEST(ScanNumbering, NamesOfPagesAreRefused) {
  TTempFolder folder;
  const std::string base = (folder / "D0000123").string();
  std::vector<std::string> pages;
  for (int i = 1; i <= 3; ++i) {
    pages.push_back(base + ".00" + std::to_string(i));
    sys::WriteFileAtomic(pages.back(), "page " + std::to_string(i));
  }
  TScanNumbering n = NumberingFor(pages, "");
  ASSERT_EQ(n.NextScanNumber, 4);
  // Two fronts, three backs in reverse order: the third back would number below the run.
  std::string prompt;
  // The fronts take 4 and 6. The backs then count down 7, 5, 3, and 3 belongs to a page the
  // document already has.
  const auto names = ScanRun(n, true, 0, false, 2, 3, prompt, pages);
  const std::vector<std::string> expected = {base + ".004", base + ".006", base + ".007",
                                             base + ".005",
                                             "refused Page file already exists: " + base + ".003"};
  EXPECT_EQ(names, expected);
  std::string text;
  ASSERT_TRUE(sys::ReadFile(base + ".003", text));
  EXPECT_EQ(text, "page 3");

  // A name in the list whose file is missing, and a file on disk the list does not hold.
  struct TCase {
    int32_t Number;
    bool InList;  // else a file on disk
    std::string Refused, Next;
  };
  for (const TCase& c : {TCase{8, true, base + ".008", base + ".009"},
                         TCase{9, false, base + ".009", base + ".010"}}) {
    // Each case works on a copy, so the numbers used up by one do not shift the other.
    TScanNumbering m = n;
    m.StartRun(false, false);
    // Set after StartRun, and both together, so that the run itself begins at the case's number.
    m.NextScanNumber = m.RunFirstNumber = c.Number;
    std::vector<std::string> list = pages;
    if (c.InList) list.push_back(c.Refused);
    else sys::WriteFileAtomic(c.Refused, "other");
    try {
      m.NextScanFileName("/unused", list);
      ADD_FAILURE() << c.Refused;
    } catch (const EPageNameRefused& e) {
      EXPECT_EQ(e.Name(), c.Refused);
    }
    // A refused name does not count as a scanned page, yet its number is used up: after .008 is
    // refused the next call gives .009. A caller can therefore simply ask again.
    EXPECT_EQ(m.ScannedCount, 0);
    EXPECT_EQ(m.NextScanFileName("/unused", list), c.Next);
  }
}

TEST(ScanNumbering, BacksNeverNumberBelowTheRun) {
  // A new document from 1: one front, two backs in reverse order; the second back would be 0.
  TTempFolder folder;
  // The front takes 1, the first back 2, and the next would step down to 0. That is below the
  // run's first number, so it is refused although no file of that name exists.
  TScanNumbering n = NumberingFor({" "}, (folder / "new.tif").string());
  std::string prompt;
  const auto names = ScanRun(n, true, 0, false, 1, 2, prompt);
  const std::string base = (folder / "new").string();
  EXPECT_EQ(names, (std::vector<std::string>{base + ".001", base + ".002",
                                             "refused Page number below the first page of the "
                                             "scan: " +
                                                 base + ".000"}));
}

TEST(ScanNumbering, PaddedNamesGoOnPastTheThousandth) {
  TTempFolder folder;
  const std::string base = (folder / "D0000123").string();
  // This file is what a number wrapped to three digits would hit. The page after .999 must become
  // .1000, neither refused because of .000 nor aimed at it.
  sys::WriteFileAtomic(base + ".000", "page zero");
  TScanNumbering n = NumberingFor({base + ".999"}, "");
  n.ScanPageCount = 5;
  n.StartRun(false, false);
  EXPECT_EQ(n.NextScanFileName("", {base + ".999"}), base + ".1000");
  EXPECT_EQ(n.NextScanFileName("", {base + ".999"}), base + ".1001");
}

TEST(ScanNumbering, OnePageGoesToTheScanFileItself) {
  TScanNumbering n;
  n.ScanBaseName = "/d/p";
  n.ScanPageCount = 1;
  n.StartRun(false, false);
  // The scan file is returned although the page list holds it, so the refusal of existing names
  // does not apply here. The number is not used up either and stays at 1.
  EXPECT_EQ(n.NextScanFileName("/d/scan.tif", {"/d/scan.tif"}), "/d/scan.tif");
  EXPECT_EQ(n.NextScanNumber, 1);
  // Without a scan file (as a host leaves it) the page takes the next number.
  for (const std::string blank : {"", "  "}) {
    TScanNumbering h = NumberingFor({"/d/D0000001.001", "/d/D0000001.002"}, blank);
    h.ScanPageCount = 1;
    h.StartRun(false, false);
    EXPECT_EQ(h.NextScanFileName(blank, {"/d/D0000001.001", "/d/D0000001.002"}), "/d/D0000001.003");
    EXPECT_EQ(h.ScannedCount, 1);
  }
}

}  // namespace
}  // namespace corvinel
