// The TIFF import into the file of the current page.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <random>

#include "imaging/scan/ScanNumbering.h"
#include "imaging/scan/TiffImport.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/system/System.h"
#include "tests/support/FileLimit.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using image::TBitmap;
using image::TPixelFormat;
using image::TTiffCompression;
using image::TTiffFile;
using testing::TTempFolder;
namespace fs = std::filesystem;

TBitmap Mono(uint32_t marks) {
  TBitmap page(48, 32, TPixelFormat::Mono);
  for (uint32_t x = 0; x < marks; ++x) page.SetInk(x, 1);
  return page;
}

TBitmap Grey(uint8_t value) {
  TBitmap page(20, 10, TPixelFormat::Grey8);
  page.Line(3)[4] = value;
  return page;
}

image::TTiffPageOptions At(TTiffCompression compression, double dpi) {
  image::TTiffPageOptions o;
  o.Compression = compression;
  o.XResolution = o.YResolution = dpi;
  return o;
}

using TTiff = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

// A bilevel page of `width` x `height` written by libtiff itself: every line `line`, with the
// tags given, its data as raw bytes when `raw` is set (a page that need not decode).
void WriteLibtiffPage(TIFF* tif, uint32_t width, uint32_t height, uint16_t compression,
                      const char* pageName = nullptr, const std::string* raw = nullptr,
                      uint8_t line = 0) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  if (pageName) TIFFSetField(tif, TIFFTAG_PAGENAME, pageName);
  if (raw) {
    TIFFWriteRawStrip(tif, 0, const_cast<char*>(raw->data()), tmsize_t(raw->size()));
  } else {
    std::vector<uint8_t> bytes((width + 7) / 8, line);
    for (uint32_t y = 0; y < height; ++y) TIFFWriteScanline(tif, bytes.data(), y, 0);
  }
  TIFFWriteDirectory(tif);
}

// The pages of a file as they stand in it: each one's name and its first strip's data.
std::vector<std::string> RawPages(const std::string& file, int first, int pages) {
  std::vector<std::string> raw;
  TTiff tif(TIFFOpen(file.c_str(), "r"), &TIFFClose);
  EXPECT_TRUE(tif) << file;
  if (!tif) return raw;
  for (int i = first; i < first + pages; ++i) {
    EXPECT_TRUE(TIFFSetDirectory(tif.get(), tdir_t(i)));
    const char* name = nullptr;
    TIFFGetField(tif.get(), TIFFTAG_PAGENAME, &name);
    std::string data(size_t(TIFFRawStripSize(tif.get(), 0)), '\0');
    TIFFReadRawStrip(tif.get(), 0, data.data(), tmsize_t(data.size()));
    raw.push_back(std::string(name ? name : "") + "|" + data);
  }
  return raw;
}

std::string Bytes(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(sys::ReadFile(file, bytes)) << file;
  return bytes;
}

// The names in a folder that a write leaves only when it is cut short.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".~") != std::string::npos)
      names.push_back(e.path().filename());
  return names;
}

// Grey noise: a page of some size however it is compressed.
TBitmap Noise() {
  TBitmap noise(600, 600, TPixelFormat::Grey8);
  std::mt19937 random(7);
  for (uint32_t y = 0; y < noise.Height(); ++y)
    for (uint32_t x = 0; x < noise.Width(); ++x) noise.Line(y)[x] = uint8_t(random());
  return noise;
}

struct TImport : ::testing::Test {
  TTempFolder Folder;
  std::string Target = (Folder / "D0000001.001").string();
  std::string Multi = (Folder / "multi.tif").string();
  std::string Colour = (Folder / "grey.tif").string();
  void SetUp() override {
    TTiffFile(Target).AppendPage(Mono(1), At(TTiffCompression::Group4, 200));
    for (uint32_t i = 2; i <= 4; ++i)
      TTiffFile(Multi).AppendPage(Mono(i), At(TTiffCompression::PackBits, 300));
    TTiffFile(Colour).AppendPage(Grey(77), At(TTiffCompression::None, 150));
  }
};

TEST_F(TImport, EveryPageOfEveryFileIsAppended) {
  std::vector<int> progress;
  const auto r =
      ImportTiffFiles({Multi, Colour}, {Target}, 0, [&](int p) { progress.push_back(p); });
  EXPECT_EQ(r.PagesAdded, 4);
  EXPECT_EQ(r.TargetPageCount, 5);
  EXPECT_TRUE(r.Failures.empty());
  EXPECT_EQ(progress, (std::vector<int>{50, 100}));
  const TTiffFile out(Target);
  ASSERT_EQ(out.PageCount(), 5);
  for (int i = 0; i < 4; ++i) {
    const auto info = out.PageInfo(i);
    EXPECT_EQ(info.Compression, TTiffCompression::Group4) << i;
    EXPECT_DOUBLE_EQ(info.XResolution, i == 0 ? 200 : 300);
    const TBitmap page = out.ReadPage(i);
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(page.Index(x, 1), x < uint32_t(i + 1)) << i;
  }
  EXPECT_EQ(out.PageInfo(4).Compression, TTiffCompression::Lzw);
  EXPECT_EQ(out.ReadPage(4).Pixel(4, 3), image::Rgb(77, 77, 77));
}

TEST_F(TImport, NoDocumentNoImport) {
  struct TCase {
    std::vector<std::string> Pages;
    int32_t Current;
  };
  const TCase cases[] = {{{}, 0}, {{" "}, 0}, {{"   "}, 0}, {{Target}, 1}, {{Target}, -1}};
  for (const TCase& c : cases) {
    try {
      ImportTiffFiles({Multi}, c.Pages, c.Current);
      ADD_FAILURE() << c.Pages.size() << " " << c.Current;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "There is no document to import the pages into.");
    }
  }
  EXPECT_EQ(TTiffFile(Target).PageCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(Folder / " "));
}

TEST_F(TImport, BrokenFileAddsNothingAndTheOthersGoIn) {
  const std::string broken = (Folder / "broken.tif").string();
  sys::WriteFileAtomic(broken, "II*\0garbage");
  const std::string cut = (Folder / "cut.tif").string();
  std::string bytes;
  ASSERT_TRUE(sys::ReadFile(Multi, bytes));
  sys::WriteFileAtomic(cut, bytes.substr(0, bytes.size() * 2 / 3));
  const auto r =
      ImportTiffFiles({broken, Colour, cut, (Folder / "none.tif").string()}, {Target}, 0);
  EXPECT_EQ(r.PagesAdded, 1);
  EXPECT_EQ(r.TargetPageCount, 2);
  EXPECT_EQ(r.Failures.size(), 3u);
  EXPECT_EQ(TTiffFile(Target).PageCount(), 2);
}

// The target's own pages are copied as they stand (their tags and their compressed data, byte
// for byte), and the new pages follow in the order of the files and of their pages.
TEST_F(TImport, TheTargetsPagesStayAsTheyStandAndTheNewOnesFollowInOrder) {
  const std::string target = (Folder / "deed.tif").string();
  {
    TTiff tif(TIFFOpen(target.c_str(), "w"), &TIFFClose);
    ASSERT_TRUE(tif);
    WriteLibtiffPage(tif.get(), 64, 40, COMPRESSION_PACKBITS, "deed, page one", nullptr, 0xF0);
    WriteLibtiffPage(tif.get(), 100, 20, COMPRESSION_CCITTFAX3, "deed, page two", nullptr, 0x81);
  }
  const auto before = RawPages(target, 0, 2);
  const auto r = ImportTiffFiles({Colour, Multi}, {target}, 0);
  EXPECT_EQ(r.PagesAdded, 4);
  EXPECT_EQ(r.TargetPageCount, 6);
  EXPECT_EQ(RawPages(target, 0, 2), before);
  const TTiffFile out(target);
  EXPECT_EQ(out.PageInfo(0).Compression, TTiffCompression::PackBits);
  EXPECT_EQ(out.PageInfo(1).Compression, TTiffCompression::Group3);
  EXPECT_EQ(out.ReadPage(2).Pixel(4, 3), image::Rgb(77, 77, 77));
  for (int i = 3; i < 6; ++i) {
    const TBitmap page = out.ReadPage(i);
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(page.Index(x, 1), x < uint32_t(i - 1)) << i;
  }
  EXPECT_TRUE(Leftovers(Folder.Path()).empty());
}

// A scanned page is two-colour in group 4, as an import writes it: such a page goes in as it
// stands in its file, its data byte for byte (here bits in the reverse order, which a page
// written anew would not keep), never decoded and encoded again, into page files as into one
// file. The pages around it still read.
TEST_F(TImport, AGroup4PageGoesInAsItStandsInItsFile) {
  const std::string scanned = (Folder / "scanned.tif").string();
  {
    TTiff tif(TIFFOpen(scanned.c_str(), "w"), &TIFFClose);
    ASSERT_TRUE(tif);
    for (int i = 0; i < 3; ++i) {
      TIFFSetField(tif.get(), TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
      const std::string name = "scan " + std::to_string(i + 1);
      WriteLibtiffPage(tif.get(), 90, 30, COMPRESSION_CCITTFAX4, name.c_str(), nullptr,
                       uint8_t(0x11 << i));
    }
  }
  const auto source = RawPages(scanned, 0, 3);
  // Into a document of page files: a page file each, the same bytes.
  {
    TScanNumbering numbering = NumberingFor({Target}, "");
    const auto r = ImportTiffPageFiles({scanned}, {Target}, 0, numbering);
    ASSERT_EQ(r.NewFiles.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(RawPages(r.NewFiles[i], 0, 1)[0], source[i]) << i;
  }
  // Into a document of one file.
  const auto r = ImportTiffFiles({scanned, Multi}, {Target}, 0);
  EXPECT_EQ(r.PagesAdded, 6);
  ASSERT_EQ(r.TargetPageCount, 7);
  EXPECT_EQ(RawPages(Target, 1, 3), source);
  const TTiffFile out(Target);
  for (int i = 1; i <= 3; ++i) {
    const TBitmap page = out.ReadPage(i);
    ASSERT_EQ(page.Width(), 90u);
    const unsigned ink = 0x11u << (i - 1);  // a line's bytes, most significant bit first
    for (uint32_t x = 0; x < 8; ++x)
      EXPECT_EQ(page.Index(x, 29), (ink >> (7 - x)) & 1) << i << " " << x;
  }
  for (int i = 4; i < 7; ++i) {
    EXPECT_EQ(out.PageInfo(i).Compression, TTiffCompression::Group4);
    const TBitmap page = out.ReadPage(i);
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(page.Index(x, 1), x < uint32_t(i - 2)) << i;
  }
  EXPECT_EQ(out.ReadPage(0).Index(0, 1), 1u);
}

// However far an import gets, the target changes at its end or not at all: a failure on the
// way (the disk full, the caller giving up) leaves it as it was, and no temporary file.
TEST_F(TImport, AFailureOnTheWayLeavesTheTargetAsItWas) {
  const std::string large = (Folder / "large.tif").string();
  TTiffFile(large).AppendPage(Noise(), At(TTiffCompression::Lzw, 100));
  const std::string original = Bytes(Target);

  // The caller stops after the first file.
  EXPECT_THROW(
      ImportTiffFiles({Multi, Colour}, {Target}, 0, [](int) { throw Exception("stopped"); }),
      Exception);
  EXPECT_EQ(Bytes(Target), original);
  EXPECT_TRUE(Leftovers(Folder.Path()).empty());

  // No file may grow past a little more than the target: the small pages would fit, the large
  // one does not.
  try {
    const testing::TFileLimit limit(original.size() + 4096);
    ImportTiffFiles({Multi, large}, {Target}, 0);
    ADD_FAILURE() << "the import went through";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(Target), std::string::npos) << e.what();
  }
  EXPECT_EQ(Bytes(Target), original);
  EXPECT_TRUE(Leftovers(Folder.Path()).empty());
}

// Into page files, a file whose pages do not all fit on the disk adds nothing: the page files
// it wrote go again. The files before it keep their pages, and the failure is named with the
// file and its reason beside the other files that could not be imported.
TEST_F(TImport, APageFileImportThatRunsOutOfDiskKeepsOnlyWholeFiles) {
  const std::string broken = (Folder / "broken.tif").string();
  sys::WriteFileAtomic(broken, "II*\0garbage");
  const std::string mixed = (Folder / "mixed.tif").string();
  TTiffFile(mixed).AppendPage(Mono(5), At(TTiffCompression::Group4, 300));
  TTiffFile(mixed).AppendPage(Mono(6), At(TTiffCompression::Group4, 300));
  TTiffFile(mixed).AppendPage(Noise(), At(TTiffCompression::Lzw, 100));
  TScanNumbering numbering = NumberingFor({Target}, "");
  TImportResult r;
  {
    const testing::TFileLimit limit(16384);
    r = ImportTiffPageFiles({Multi, broken, mixed, Colour}, {Target}, 0, numbering);
  }
  EXPECT_EQ(r.PagesAdded, 4);
  ASSERT_EQ(r.NewFiles.size(), 4u);
  EXPECT_EQ(r.TargetPageCount, 5);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(TTiffFile(r.NewFiles[i]).ReadPage(0).Index(i + 1, 1), 1u);
  EXPECT_EQ(TTiffFile(r.NewFiles[3]).ReadPage(0).Pixel(4, 3), image::Rgb(77, 77, 77));
  ASSERT_EQ(r.Failures.size(), 2u);
  EXPECT_NE(r.Failures[0].find(broken), std::string::npos) << r.Failures[0];
  EXPECT_EQ(r.Failures[1].rfind(mixed + ": ", 0), 0u) << r.Failures[1];
  EXPECT_NE(r.Failures[1].find("File too large"), std::string::npos) << r.Failures[1];
  // Said of the page file that could not be written (mixed.tif's third page), never of the
  // temporary name it was being written under.
  EXPECT_NE(r.Failures[1].find("TIFF file " + (Folder / "D0000001.007").string() + ": "),
            std::string::npos)
      << r.Failures[1];
  EXPECT_EQ(r.Failures[1].find(".~"), std::string::npos) << r.Failures[1];
  // On disk: the sources, the document's page and the four new ones, nothing else.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Folder.Path())) names.push_back(e.path().string());
  std::vector<std::string> expected = {Target, Multi, Colour, broken, mixed};
  expected.insert(expected.end(), r.NewFiles.begin(), r.NewFiles.end());
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// A kill in the middle of an import leaves the target whole, as it was: the pages written so far
// are in the temporary file beside it, which the sweep of that folder takes once it is a day old.
TEST_F(TImport, AKillDuringTheImportLeavesTheTargetWhole) {
  const std::string original = Bytes(Target);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The first file is in; the import waits here for its end.
    ImportTiffFiles({Multi, Colour}, {Target}, 0, [&](int) {
      const char done = 1;
      if (::write(ready[1], &done, 1) != 1) ::_exit(2);
      for (;;) ::pause();
    });
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  char done = 0;
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(Bytes(Target), original);
  const fs::path left = Target + ".~" + std::to_string(child);
  ASSERT_EQ(Leftovers(Folder.Path()), std::vector<std::string>{left.filename().string()});
  EXPECT_EQ(TTiffFile(left).PageCount(), 4);  // the target's page and the first file's three
  fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(25));
  rtl::SweepFolderLeftovers(Folder.Path());
  EXPECT_TRUE(Leftovers(Folder.Path()).empty());
}

// A file goes in whole or not at all, also when it is whole on disk but one of its later pages
// cannot be decoded.
TEST_F(TImport, AFileWithAPageThatCannotBeDecodedAddsNothing) {
  const std::string broken = (Folder / "broken.tif").string();
  {
    TTiff tif(TIFFOpen(broken.c_str(), "w"), &TIFFClose);
    ASSERT_TRUE(tif);
    WriteLibtiffPage(tif.get(), 64, 40, COMPRESSION_CCITTFAX4);
    const std::string noCodes(64, '\0');  // no code of group 4 is all zero bits
    WriteLibtiffPage(tif.get(), 64, 40, COMPRESSION_CCITTFAX4, nullptr, &noCodes);
  }
  ASSERT_EQ(TTiffFile(broken).WholePageCount(), 2);
  const auto r = ImportTiffFiles({broken, Colour}, {Target}, 0);
  EXPECT_EQ(r.PagesAdded, 1);
  ASSERT_EQ(r.Failures.size(), 1u);
  EXPECT_NE(r.Failures[0].find("broken.tif"), std::string::npos) << r.Failures[0];
  EXPECT_EQ(TTiffFile(Target).PageCount(), 2);
  EXPECT_EQ(TTiffFile(Target).ReadPage(1).Pixel(4, 3), image::Rgb(77, 77, 77));
}

// A group 4 page whose data libtiff decodes only with complaints (cut short, garbled) is no whole
// page: its file adds nothing and is named. What libtiff says about a page's directory (a
// private tag it does not know) is no complaint about the page.
TEST_F(TImport, APageLibtiffDecodesOnlyWithComplaintsAddsNothing) {
  // A page of some detail in group 4, and its compressed data.
  const std::string whole = (Folder / "whole.tif").string();
  {
    TTiff tif(TIFFOpen(whole.c_str(), "w"), &TIFFClose);
    ASSERT_TRUE(tif);
    static const TIFFFieldInfo kPrivate[] = {
        {65000, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("Indexer")}};
    TIFFMergeFieldInfo(tif.get(), kPrivate, 1);
    TIFFSetField(tif.get(), 65000, "batch 7");
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, 400);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 300);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 300);
    std::vector<uint8_t> line(50);
    for (uint32_t y = 0; y < 300; ++y) {
      for (size_t x = 0; x < line.size(); ++x) line[x] = (x * 7 + y * 3) % 11 < 3 ? 0xF0 : 0;
      TIFFWriteScanline(tif.get(), line.data(), y, 0);
    }
  }
  const std::string data = RawPages(whole, 0, 1)[0].substr(1);  // no page name
  ASSERT_GT(data.size(), 1000u);
  std::string garbled = data;
  std::mt19937 random(11);
  for (size_t i = data.size() / 3; i < garbled.size(); ++i) garbled[i] = char(random());
  struct TCase {
    const char* Name;
    std::string Data;
  } const cases[] = {
      {"half", data.substr(0, data.size() / 2)},
      {"zeroed", data.substr(0, data.size() / 2) + std::string(data.size() - data.size() / 2, 0)},
      {"garbled", garbled},
  };
  for (const TCase& c : cases) {
    const std::string file = (Folder / (std::string(c.Name) + ".tif")).string();
    {
      TTiff tif(TIFFOpen(file.c_str(), "w"), &TIFFClose);
      ASSERT_TRUE(tif);
      WriteLibtiffPage(tif.get(), 64, 40, COMPRESSION_CCITTFAX4);
      WriteLibtiffPage(tif.get(), 400, 300, COMPRESSION_CCITTFAX4, nullptr, &c.Data);
    }
    ASSERT_EQ(TTiffFile(file).WholePageCount(), 2) << c.Name;
    const int before = TTiffFile(Target).PageCount();
    const auto r = ImportTiffFiles({file, whole}, {Target}, 0);
    EXPECT_EQ(r.PagesAdded, 1) << c.Name;
    ASSERT_EQ(r.Failures.size(), 1u) << c.Name;
    EXPECT_NE(r.Failures[0].find(file), std::string::npos) << r.Failures[0];
    EXPECT_NE(r.Failures[0].find("the page's data is damaged"), std::string::npos) << r.Failures[0];
    EXPECT_EQ(TTiffFile(Target).PageCount(), before + 1) << c.Name;
    // Into page files the same: only the whole file's page.
    TScanNumbering numbering = NumberingFor({Target}, "");
    const auto pages = ImportTiffPageFiles({file, whole}, {Target}, 0, numbering);
    EXPECT_EQ(pages.NewFiles.size(), 1u) << c.Name;
    EXPECT_EQ(pages.Failures.size(), 1u) << c.Name;
    for (const auto& f : pages.NewFiles) fs::remove(f);
  }
}

// The first write into a folder clears what writes killed there earlier left beside their
// files, or in place of a new page file, and nothing else.
TEST_F(TImport, TheWriteSweepsWhatKilledWritesLeftBesideTheTarget) {
  const fs::path docs = Folder / "docs";
  fs::create_directories(docs);
  const fs::path doc = docs / "doc.tif";
  fs::copy_file(Target, doc);
  const std::string dead = std::to_string(testing::DeadPid());
  const std::string live = std::to_string(::getppid());  // not this one's: its own write's name
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
  struct TCase {
    std::string Name;
    bool Gone;
    bool Page = true;  // a TIFF file, else a file of the user's
  } cases[] = {{"doc.tif.~" + dead, true},
               {"doc.tif.~" + live, false},
               {"new.tif.~" + dead, true},  // a page file killed in its first write
               {"notes.txt.~" + dead, false, false},
               {"doc.tif.~" + dead + ".txt", false}};
  for (const TCase& c : cases) {
    if (c.Page) fs::copy_file(Target, docs / c.Name);
    else sys::WriteFileAtomic(docs / c.Name, "the user's notes");
    fs::last_write_time(docs / c.Name, old);
  }
  ImportTiffFiles({Colour}, {doc.string()}, 0);
  for (const TCase& c : cases) EXPECT_EQ(fs::exists(docs / c.Name), !c.Gone) << c.Name;
  EXPECT_EQ(TTiffFile(doc).PageCount(), 2);
}

}  // namespace
}  // namespace corvinel
