// The read of a downloaded page made aside, a piece at a time in the fetch's waits: its outcome
// is the read of the file as it was when the read began, the same as the read made at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "imaging/cache/PageReads.h"
#include "platform/image/TiffFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UndecodableTiff.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

class PageReadsTest : public ::testing::Test {
 protected:
  // A TIFF file of `pages` bilevel pages of `width` x `height` pixels, as bytes.
  std::string Tiff(int pages, int width, image::TTiffCompression compression,
                   uint32_t height = 40) {
    const fs::path file = root_ / "made.tif";
    fs::remove(file);
    image::TTiffPageOptions options;
    options.Compression = compression;
    for (int i = 0; i < pages; ++i)
      image::TTiffFile(file).AppendPage(image::TBitmap(width, height, image::TPixelFormat::Mono),
                                        options);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::remove(file);
    return bytes;
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path file = root_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // The outcome of a read: the page count, or "failed: " and the message.
  static std::string Outcome(TPageReads& reads, const fs::path& file) {
    try {
      return std::to_string(reads.Pages(file));
    } catch (const std::exception& e) {
      return std::string("failed: ") + e.what();
    }
  }
  // The read started, piece by piece as the waits of the exchanges make it, until it is done.
  static bool WaitDone(TPageReads& reads) {
    for (int i = 0; i < 100000 && reads.Step(); ++i) {
    }
    return reads.Done();
  }

  testing::TTempFolder root_{"corvinel-page-reads"};
};

TEST_F(PageReadsTest, TheReadAsideGivesWhatTheReadHereGives) {
  using C = image::TTiffCompression;
  const struct {
    const char* name;
    std::string bytes;
    const char* outcome;  // what a read gives: the page count, or the start of the failure
  } cases[] = {
      {"a G4 page", Tiff(1, 1700, C::Group4), "1"},
      {"a G4 page of many pieces", Tiff(1, 2550, C::Group4, 3300), "1"},
      {"a file of three pages", Tiff(3, 64, C::Group4), "3"},
      {"an uncompressed page", Tiff(1, 30, C::None), "1"},
      {"a page no reader can decode", corvinel::testing::Undecodable(Tiff(1, 64, C::None)),
       "failed: TIFF file "},
      {"no TIFF file", "<html>Bad Gateway</html>", "failed: TIFF file "},
  };
  TPageReads aside(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Write("page.part", c.bytes);
    TPageReads here(false);
    const std::string expected = Outcome(here, file);
    EXPECT_EQ(expected.rfind(c.outcome, 0), 0u) << expected;

    aside.Start(file.string());
    ASSERT_TRUE(WaitDone(aside));
    // Gone before the outcome is asked for: it can only come from the read made aside.
    fs::remove(file);
    EXPECT_EQ(Outcome(aside, file), expected);
    EXPECT_FALSE(aside.Done());
  }
}

TEST_F(PageReadsTest, NotAsideTheReadIsMadeWhenAskedFor) {
  const fs::path file = Write("page.part", Tiff(1, 64, image::TTiffCompression::Group4));
  TPageReads here(false);
  here.Start(file.string());
  EXPECT_FALSE(here.Step());
  EXPECT_FALSE(here.Done());
  fs::remove(file);
  EXPECT_EQ(Outcome(here, file).rfind("failed: TIFF file ", 0), 0u);
  Write("page.part", Tiff(3, 64, image::TTiffCompression::Group4));
  EXPECT_EQ(Outcome(here, file), "3");
}

// A read begun aside and not done when its outcome is wanted is finished then, where it
// stopped; a read of another file started meanwhile replaces it.
TEST_F(PageReadsTest, AReadLeftHalfWayIsFinishedWhenAskedFor) {
  const fs::path big = Write("big.part", Tiff(1, 2550, image::TTiffCompression::Group4, 3300));
  const fs::path three = Write("three.part", Tiff(3, 64, image::TTiffCompression::Group4));
  TPageReads aside(true);
  aside.Start(big.string());
  EXPECT_TRUE(aside.Step());  // the file read in
  EXPECT_TRUE(aside.Step());  // some of its lines
  EXPECT_FALSE(aside.Done());
  fs::remove(big);  // what is left comes from the file as it was
  EXPECT_EQ(Outcome(aside, big), "1");
  EXPECT_FALSE(aside.Done());

  aside.Start(Write("big.part", Tiff(1, 2550, image::TTiffCompression::Group4, 3300)).string());
  EXPECT_TRUE(aside.Step());
  aside.Start(three.string());
  EXPECT_TRUE(WaitDone(aside));
  EXPECT_EQ(Outcome(aside, three), "3");
  EXPECT_FALSE(aside.Step());  // nothing started: nothing to do
}

// A dropped read's outcome is never given for a later page, a failure as little as a count.
TEST_F(PageReadsTest, ADroppedReadIsForgotten) {
  const fs::path bad = Write("bad.part", "no page");
  const fs::path three = Write("three.part", Tiff(3, 64, image::TTiffCompression::Group4));
  const fs::path one = Write("one.part", Tiff(1, 64, image::TTiffCompression::Group4));
  TPageReads aside(true);
  for (const fs::path& dropped : {bad, three}) {
    SCOPED_TRACE(dropped.filename().string());
    aside.Start(dropped.string());
    ASSERT_TRUE(WaitDone(aside));
    aside.Drop();
    EXPECT_FALSE(aside.Done());
    aside.Start(one.string());
    ASSERT_TRUE(WaitDone(aside));
    EXPECT_EQ(Outcome(aside, one), "1");
  }
  // Dropped at once, whatever it had done: the next page's outcome is its own.
  aside.Start(bad.string());
  aside.Drop();
  EXPECT_EQ(Outcome(aside, one), "1");
}

}  // namespace
}  // namespace corvinel
