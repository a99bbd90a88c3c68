// Redaction without a GUI: the boxes of a drag, burning them into a page, the backup names and
// the backup-or-refuse step, and writing only the redacted page back into its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/scan/Redaction.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using image::TBitmap;
using image::TPixelFormat;
using image::TTiffCompression;
using image::TTiffFile;
using rtl::TRect;

// Compared whole with what Ui collected, so a change to the wording of the refusal has to be made
// here too.
constexpr const char* kRefused =
    "Changes NOT saved. Could not verify that the original image will not be lost.";

TEST(RedactBackupName, FollowsPrefixSuffixAndFolder) {
  // The first four fields are the arguments of RedactBackupName in their order; Backup is the full
  // path it has to return.
  struct TCase {
    const char *File, *Prefix, *Suffix, *Folder, *Backup;
  };
  // The default prefix original_ comes in only when prefix and suffix are both blank: "_old" alone
  // gives doc_old.tif. A blank suffix is still put in, which gives "original_doc .tif". The suffix
  // goes before the last dot, so a.b.tif with "-1" becomes a.b-1.tif. A blank folder means the
  // file's own, and a folder gives the same path with or without its closing slash.
  const TCase cases[] = {
      {"C:\\cache\\page.002", "", "", "", "C:\\cache\\original_page.002"},
      {"/d/doc.tif", "", "_old", "", "/d/doc_old.tif"},
      {"/d/doc.tif", "  ", " ", "", "/d/original_doc .tif"},  // blanks stay
      {"/d/doc.tif", "x_", "", "", "/d/x_doc.tif"},
      {"/d/doc.tif", "", "", "/b", "/b/original_doc.tif"},
      {"/d/doc.tif", "", "", "/b/", "/b/original_doc.tif"},
      {"/d/doc.tif", "", "", "  ", "/d/original_doc.tif"},
      {"C:\\cache\\doc.tif", "", "", "D:\\keep", "D:\\keep\\original_doc.tif"},
      {"/d/page", "", "", "", "/d/original_page"},
      {"/d/a.b.tif", "", "-1", "", "/d/a.b-1.tif"},
      {"doc.tif", "", "", "", "original_doc.tif"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RedactBackupName(c.File, c.Prefix, c.Suffix, c.Folder), c.Backup) << c.File;
}

TEST(DraggedBox, OrdersClipsAndKeepsOnePixelClicks) {
  struct TCase {
    int32_t StartX, StartY, EndX, EndY;
    bool OnPage;
    TRect Box;
  };
  // The page is 100 by 80 and a box includes its right and bottom pixels, so the largest corner is
  // 99,79: a drag from 90,50 to 150,120 ends there. Clipping alone would turn a drag wholly
  // outside into a line along the edge; such a drag has to return false instead.
  const TCase cases[] = {
      {10, 20, 30, 40, true, {10, 20, 30, 40}},
      {30, 40, 10, 20, true, {10, 20, 30, 40}},    // right to left, bottom to top
      {30, 20, -15, 40, true, {0, 20, 30, 40}},    // released left of the page
      {7, 9, 7, 9, true, {7, 9, 7, 9}},            // a click without moving
      {90, 50, 150, 120, true, {90, 50, 99, 79}},  // past the right and bottom edges
      {5, -8, 6, 3, true, {5, 0, 6, 3}},
      {120, 10, 130, 20, false, {}},  // wholly right of the page
      {10, 85, 20, 95, false, {}},    // wholly below it
  };
  for (const TCase& c : cases) {
    // No expected box has negative corners, so a call that returns true without filling the box
    // fails the comparison below.
    TRect box{-1, -1, -1, -1};
    EXPECT_EQ(DraggedBox(c.StartX, c.StartY, c.EndX, c.EndY, 100, 80, box), c.OnPage)
        << c.StartX << "," << c.StartY;
    // For a drag off the page only the return value counts; what the box then holds is left open.
    if (c.OnPage) {
      EXPECT_EQ(box, c.Box) << c.StartX << "," << c.StartY;
    }
  }
}

TEST(BlackBoxList, OwnsItsBoxesInOrder) {
  TBlackBoxList list;
  list.Add({1, 2, 3, 4});
  list.Add({5, 6, 7, 8});
  ASSERT_EQ(list.Count(), 2);
  // Items counts from 0, so index 1 is the box added second.
  EXPECT_EQ(list.Items(1).Rect, (TRect{5, 6, 7, 8}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// Ink of a bilevel page as rows of '#' and '.'.
std::vector<std::string> Rows(const TBitmap& page) {
  // One string per row lets a failed comparison show the page as a picture.
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < page.Height(); ++y) {
    std::string row;
    for (uint32_t x = 0; x < page.Width(); ++x) row += page.Index(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(ApplyBox, PreviewInvertsAndTheBurnBlacksEveryBox) {
  TBitmap page(12, 4, TPixelFormat::Mono);  // 12 bits: the box crosses a byte boundary
  page.SetInk(6, 1);
  page.SetInk(0, 3);
  // The boxes overlap in columns 8 to 9 of rows 1 to 2, where inverting twice and burning twice
  // give different results.
  const TRect a{5, 0, 9, 2}, b{8, 1, 10, 3};
  ApplyBox(page, a, false);
  ApplyBox(page, b, false);
  // In row 1 the first box turns columns 5 to 9 over, which clears the ink at 6; the second turns
  // 8 to 10 over, so 8 and 9 are white again and 10 is black.
  EXPECT_EQ(Rows(page), (std::vector<std::string>{".....#####..",  //
                                                  ".....#.#..#.",  //
                                                  ".....###..#.",  //
                                                  "#.......###."}));
  // The burn goes over the previewed page without undoing the preview first. It has to set black
  // whatever is there: another inversion would bring the white gaps back.
  ApplyBox(page, a, true);
  ApplyBox(page, b, true);
  EXPECT_EQ(Rows(page), (std::vector<std::string>{".....#####..",  //
                                                  ".....######.",  //
                                                  ".....######.",  //
                                                  "#.......###."}));
}

TEST(ApplyBox, DeeperPagesBurnBlackInTheirOwnDepth) {
  TBitmap grey(6, 3, TPixelFormat::Grey8);
  // Inverting takes the value from 255: 200 becomes 55, and the untouched white neighbour becomes
  // 0.
  grey.Line(1)[2] = 200;
  ApplyBox(grey, {2, 1, 3, 1}, false);
  EXPECT_EQ(grey.Line(1)[2], 55);
  EXPECT_EQ(grey.Line(1)[3], 0);
  ApplyBox(grey, {1, 0, 4, 2}, true);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 6; ++x)
      EXPECT_EQ(grey.Pixel(x, y), x >= 1 && x <= 4 ? 0u : image::Rgb(255, 255, 255)) << x << y;

  TBitmap colour(4, 2, TPixelFormat::Rgb888);
  // Sets only the first of each pixel's three bytes, the red one; the other two are expected to be
  // 0 on a new page.
  for (uint32_t x = 0; x < 4; ++x) colour.Line(0)[x * 3] = 0xC0;
  ApplyBox(colour, {1, 0, 2, 0}, true);
  EXPECT_EQ(colour.Pixel(0, 0), image::Rgb(0xC0, 0, 0));
  EXPECT_EQ(colour.Pixel(1, 0), 0u);
  EXPECT_EQ(colour.Pixel(2, 0), 0u);
  EXPECT_EQ(colour.Pixel(3, 0), image::Rgb(0xC0, 0, 0));

  TBitmap palette(3, 1, TPixelFormat::Indexed8);
  // There is no pure black here, so the burn has to pick the darkest entry, index 1. Index 0 is
  // yellow, which shows up a burn that merely writes 0.
  palette.Palette = {image::Rgb(250, 250, 0), image::Rgb(10, 10, 10), image::Rgb(255, 255, 255)};
  ApplyBox(palette, {0, 0, 1, 0}, true);
  EXPECT_EQ(palette.Index(0, 0), 1u);
  EXPECT_EQ(palette.Index(1, 0), 1u);
  EXPECT_EQ(palette.Index(2, 0), 0u);
}

// A file of three pages that differ in look, compression and resolution, in a fresh root.
class RedactFile : public testing::TTempRootTest {
 protected:
  void SetUp() override {
    TTiffFile tiff(File);
    tiff.AppendPage(Marked(3), Options(TTiffCompression::PackBits, 200));
    tiff.AppendPage(Marked(5), Options(TTiffCompression::Group4, 300));
    TBitmap grey(40, 30, TPixelFormat::Grey8);
    // Each column has its own grey, 100 to 139, so a shifted or wrongly burned pixel can be told
    // by its value.
    for (uint32_t y = 0; y < 30; ++y)
      for (uint32_t x = 0; x < 40; ++x) grey.Line(y)[x] = uint8_t(100 + x);
    tiff.AppendPage(grey, Options(TTiffCompression::Lzw, 150));
    // Taken once all three pages are in: the bytes show whether the file was touched at all, the
    // decoded pages whether a rewrite kept the others.
    Original = Contents(File);
    Before = TTiffFile(File).ReadAll();
  }
  static TBitmap Marked(uint32_t rows) {
    TBitmap page(64, 48, TPixelFormat::Mono);
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < 10; ++x) page.SetInk(x, y);
    return page;
  }
  static image::TTiffPageOptions Options(TTiffCompression c, double dpi) {
    image::TTiffPageOptions o;
    o.Compression = c;
    o.XResolution = o.YResolution = dpi;
    return o;
  }
  // The target of page Page with the frame's default settings.
  TRedactTarget Target(int32_t Page) const {
    TRedactTarget t;
    t.FileName = File.string();
    t.Page = Page;
    return t;
  }
  // Every page but Except reads back as before, with its compression and resolution.
  void ExpectOthersKept(int Except) const {
    const std::vector<image::TTiffPage> after = TTiffFile(File).ReadAll();
    // Guards the indexing of Before below. A failed ASSERT leaves only this helper, not the test
    // that called it.
    ASSERT_EQ(after.size(), Before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      if (int(i) == Except) continue;
      const TBitmap &a = after[i].Image, &b = Before[i].Image;
      ASSERT_EQ(a.Format(), b.Format()) << i;
      ASSERT_EQ(a.Width(), b.Width()) << i;
      for (uint32_t y = 0; y < a.Height(); ++y)
        for (uint32_t x = 0; x < a.Width(); ++x)
          ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << i << " at " << x << "," << y;
      // Compression and resolution are read from the file's own page entry, as equal pixels would
      // not show that a page had been encoded anew.
      const auto info = TTiffFile(File).PageInfo(int(i));
      EXPECT_EQ(info.Compression, Before[i].Options.Compression) << i;
      EXPECT_EQ(info.XResolution, Before[i].Options.XResolution) << i;
    }
  }

  // Members are initialised in the order they stand, after the base class, so root_ is ready here
  // and Ui exists before Scoped is built from it.
  fs::path File = root_.Path() / "doc.tif";
  std::string Original;
  std::vector<image::TTiffPage> Before;
  testing::TScriptedResponder Ui;
  ui::TScopedUi Scoped{Ui};
};

TEST_F(RedactFile, WritesOnlyThatPageAsBilevelGroup4AndKeepsTheBackup) {
  TBitmap page = TTiffFile(File).ReadPage(1);
  // The box lies clear of the page's own mark (columns 0 to 9, rows 0 to 4), so both can be
  // checked separately below.
  ApplyBox(page, {20, 10, 29, 19}, true);
  ASSERT_TRUE(SaveRedaction(Target(1), page));

  EXPECT_EQ(Contents(root_.Path() / "original_doc.tif"), Original);
  const TTiffFile out(File);
  const auto info = out.PageInfo(1);
  EXPECT_EQ(info.Compression, TTiffCompression::Group4);
  EXPECT_EQ(info.BitsPerSample, 1);
  // The three pages have 200, 300 and 150 dpi, so a resolution taken from a neighbour would show.
  EXPECT_EQ(info.XResolution, 300);
  const TBitmap redacted = out.ReadPage(1);
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const bool box = x >= 20 && x <= 29 && y >= 10 && y <= 19;
      const bool mark = x < 10 && y < 5;
      ASSERT_EQ(redacted.Index(x, y), unsigned(box || mark)) << x << "," << y;
    }
  ExpectOthersKept(1);
  // The exact listing also proves that no temporary file stays behind.
  EXPECT_EQ(Entries(root_.Path()), (std::vector<std::string>{"doc.tif", "original_doc.tif"}));
  EXPECT_TRUE(Ui.Texts().empty());
}

TEST_F(RedactFile, ASecondRedactionKeepsTheFirstBackup) {
  TBitmap page = TTiffFile(File).ReadPage(0);
  ApplyBox(page, {0, 0, 5, 5}, true);
  ASSERT_TRUE(SaveRedaction(Target(0), page));
  const std::string once = Contents(File);
  // Makes sure the first save changed the file; otherwise the backup check below could not tell a
  // first copy from a second one.
  ASSERT_NE(once, Original);
  ApplyBox(page, {30, 30, 40, 40}, true);
  ASSERT_TRUE(SaveRedaction(Target(0), page));
  EXPECT_EQ(Contents(root_.Path() / "original_doc.tif"), Original);
  EXPECT_EQ(TTiffFile(File).ReadPage(0).Index(35, 35), 1u);
}

TEST_F(RedactFile, NoBackupWritesThePageWithoutACopy) {
  TRedactTarget t = Target(2);
  t.NoBackup = true;
  // The same missing folder makes the save fail in WithoutAPossibleBackupNothingIsWritten; with
  // NoBackup set it must not matter.
  t.BackupFolder = (root_.Path() / "missing").string();
  TBitmap page = TTiffFile(File).ReadPage(2);
  ApplyBox(page, {0, 0, 3, 2}, true);
  ASSERT_TRUE(SaveRedaction(t, page));
  EXPECT_EQ(Entries(root_.Path()), (std::vector<std::string>{"doc.tif"}));
  // A grey page stays grey, burned black, written LZW.
  const TBitmap out = TTiffFile(File).ReadPage(2);
  EXPECT_EQ(out.Format(), TPixelFormat::Grey8);
  EXPECT_EQ(out.Pixel(3, 2), 0u);
  // Column 4 is the first one right of the box and keeps its 100 + 4.
  EXPECT_EQ(out.Pixel(4, 2), image::Rgb(104, 104, 104));
  EXPECT_EQ(TTiffFile(File).PageInfo(2).Compression, TTiffCompression::Lzw);
  ExpectOthersKept(2);
}

TEST_F(RedactFile, WithoutAPossibleBackupNothingIsWritten) {
  TRedactTarget t = Target(1);
  t.BackupFolder = (root_.Path() / "missing").string();
  TBitmap page = TTiffFile(File).ReadPage(1);
  // The box covers the whole 64 by 48 page, so any write would change the file.
  ApplyBox(page, {0, 0, 63, 47}, true);
  EXPECT_FALSE(SaveRedaction(t, page));
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{kRefused}));
  EXPECT_EQ(Contents(File), Original);
  // The missing folder is not created either.
  EXPECT_EQ(Entries(root_.Path()), (std::vector<std::string>{"doc.tif"}));
}

TEST_F(RedactFile, AnExistingBackupIsTrustedAsItIs) {
  // The content is no TIFF and differs from the page file, so the save can go on only if the
  // name's existence is enough.
  sys::WriteFileAtomic(root_.Path() / "doc_old.tif", "older copy");
  TRedactTarget t = Target(0);
  t.BackupSuffix = "_old";
  ASSERT_TRUE(SaveRedaction(t, TTiffFile(File).ReadPage(0)));
  EXPECT_EQ(Contents(root_.Path() / "doc_old.tif"), "older copy");
}

// Links planted at the temporary names of the backup and of the page's write send nothing
// anywhere: both files are written as files, the links' targets stay as they were.
TEST_F(RedactFile, LinksAtTheTemporaryNamesAreNeverWrittenThrough) {
  // The temporary name is the final name with ".~" and the process id; the save runs in this same
  // process, so the links sit exactly where it will write.
  const std::string pid = std::to_string(::getpid());
  const fs::path victim = root_.Path() / "victim";
  sys::WriteFileAtomic(victim, "someone else's file");
  fs::create_symlink(victim, root_.Path() / ("original_doc.tif.~" + pid));
  fs::create_symlink(victim, root_.Path() / ("doc.tif.~" + pid));
  TBitmap page = TTiffFile(File).ReadPage(1);
  ApplyBox(page, {20, 10, 29, 19}, true);
  ASSERT_TRUE(SaveRedaction(Target(1), page));
  EXPECT_EQ(Contents(victim), "someone else's file");
  const fs::path backup = root_.Path() / "original_doc.tif";
  // symlink_status does not follow links, so a link left at this name would be reported as one
  // even though its target is a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup)));
  EXPECT_EQ(Contents(backup), Original);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File)));
  EXPECT_EQ(TTiffFile(File).ReadPage(1).Index(25, 15), 1u);
  ExpectOthersKept(1);
}

TEST_F(RedactFile, AFailedWriteLeavesTheFileWhole) {
  TRedactTarget t = Target(3);  // no such page
  t.NoBackup = true;
  // Pages count from 0 and the file has three, so 3 is one past the end. This failure comes as an
  // exception, unlike the refused backup, which returns false with a message.
  EXPECT_THROW(WriteRedactedPage(t, TTiffFile(File).ReadPage(0)), Exception);
  EXPECT_EQ(Contents(File), Original);
  EXPECT_EQ(Entries(root_.Path()), (std::vector<std::string>{"doc.tif"}));
}

}  // namespace
}  // namespace corvinel
