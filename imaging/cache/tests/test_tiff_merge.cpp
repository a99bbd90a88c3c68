// The byte-for-byte TIFF merge: offsets patched exactly, first pages chained, the inputs'
// bytes otherwise unchanged, and files that libtiff reads page by page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/cache/TiffMerge.h"
#include "platform/image/TiffFile.h"
#include "platform/system/System.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

uint16_t U16(const std::string& b, size_t at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }
uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(U16(b, at)) | (uint32_t(U16(b, at + 2)) << 16);
}
void Add16(std::string& b, uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); }
void Add32(std::string& b, uint32_t v) {
  Add16(b, uint16_t(v & 0xFFFF)), Add16(b, uint16_t(v >> 16));
}

// A little-endian one-strip bilevel TIFF of exactly Size bytes with its IFD at offset 8 and
// out-of-line resolutions; the strip is filled with Fill.
std::string OneStripTiff(size_t Size, uint8_t Fill, uint32_t Width = 64, uint32_t Height = 32) {
  const uint32_t stripBytes = (Width + 7) / 8 * Height;
  const uint16_t entries = 12;
  const uint32_t rationals = 8 + 2 + 12 * entries + 4;
  const uint32_t strip = rationals + 16;
  std::string b = "II";
  Add16(b, 42);
  Add32(b, 8);
  Add16(b, entries);
  auto entry = [&b](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Add16(b, tag), Add16(b, type), Add32(b, count), Add32(b, value);
  };
  entry(256, 4, 1, Width);
  entry(257, 4, 1, Height);
  entry(258, 3, 1, 1);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 0);
  entry(273, 4, 1, strip);
  entry(277, 3, 1, 1);
  entry(278, 4, 1, Height);
  entry(279, 4, 1, stripBytes);
  entry(282, 5, 1, rationals);
  entry(283, 5, 1, rationals + 8);
  entry(296, 3, 1, 2);
  Add32(b, 0);
  for (int i = 0; i < 2; ++i) Add32(b, 200), Add32(b, 1);
  b.append(stripBytes, char(Fill));
  b.resize(Size, '\0');
  return b;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TiffMerge : public ::testing::Test {
 protected:
  void SetUp() override { sys::SetRoot(Root.Path()); }
  void TearDown() override { sys::SetRoot({}); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Root / name, std::ios::binary) << bytes;
    return (Root / name).string();
  }
  std::string Merge(const std::vector<std::string>& files) {
    TMergeTiff merge;
    merge.Files = files;
    merge.OutputFile = (Root / "out.tif").string();
    merge.Merge();
    return Read(merge.OutputFile);
  }
  testing::TTempFolder Root;
  testing::TScriptedResponder Ui;
  ui::TScopedUi Scoped{Ui};
};

TEST_F(TiffMerge, ThreeFilesAreChainedWithTheirOffsetsRaised) {
  const std::string inputs[] = {OneStripTiff(1000, 0x00), OneStripTiff(2000, 0xFF),
                                OneStripTiff(3000, 0x0F)};
  const std::string out =
      Merge({Write("a.001", inputs[0]), Write("a.002", inputs[1]), Write("a.003", inputs[2])});
  ASSERT_EQ(out.size(), 6000u);
  const size_t next = 8 + 2 + 12 * 12;  // the next-IFD field of an IFD at 8
  EXPECT_EQ(U32(out, next), 1008u);
  EXPECT_EQ(U32(out, 1000 + next), 3008u);
  EXPECT_EQ(U32(out, 3000 + next), 0u);
  const uint32_t W[] = {0, 1000, 3000};
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const size_t base = W[f];
    const size_t strip = 8 + 2 + 12 * 5 + 8;  // StripOffsets' value field
    const size_t xres = 8 + 2 + 12 * 9 + 8;   // XResolution's offset field
    EXPECT_EQ(U32(out, base + strip), U32(inputs[f], strip) + W[f]);
    EXPECT_EQ(U32(out, base + xres), U32(inputs[f], xres) + W[f]);
    // the values pointed at keep their bytes
    EXPECT_EQ(out.substr(base + U32(inputs[f], xres), 16),
              inputs[f].substr(U32(inputs[f], xres), 16));
    // the header of a later input stays as it was
    EXPECT_EQ(out.substr(base, 8), inputs[f].substr(0, 8));
  }
  // libtiff reads three pages, each its input's strip
  image::TTiffFile merged(Root / "out.tif");
  ASSERT_EQ(merged.PageCount(), 3);
  EXPECT_FALSE(merged.ReadPage(0).IsNull());
  EXPECT_NE(merged.ReadPage(1).Pixel(0, 0), merged.ReadPage(0).Pixel(0, 0));
}

TEST_F(TiffMerge, SingleInputIsACopyEndingTheChain) {
  std::string input = OneStripTiff(500, 0xAA);
  Add32(input, 0);  // make its next-IFD field non-zero below
  const size_t next = 8 + 2 + 12 * 12;
  input[next] = 0x10;
  const std::string out = Merge({Write("one.tif", input)});
  ASSERT_EQ(out.size(), input.size());
  EXPECT_EQ(U32(out, next), 0u);
  EXPECT_EQ(out.substr(0, next), input.substr(0, next));
  EXPECT_EQ(out.substr(next + 4), input.substr(next + 4));
}

TEST_F(TiffMerge, AMultiPageInputGivesOnlyItsFirstPage) {
  image::TTiffFile three(Root / "three.tif");
  for (int k = 0; k < 3; ++k) {
    image::TBitmap page(40, 20, image::TPixelFormat::Mono);
    page.SetInk(k, 0);
    three.AppendPage(page, {});
  }
  const std::string out =
      Merge({Write("a.tif", OneStripTiff(500, 0)), (Root / "three.tif").string(),
             Write("c.tif", OneStripTiff(600, 0xFF))});
  EXPECT_EQ(out.size(), 500 + fs::file_size(Root / "three.tif") + 600);
  image::TTiffFile merged(Root / "out.tif");
  ASSERT_EQ(merged.PageCount(), 3);  // the other two pages stay unlinked
  EXPECT_EQ(merged.ReadPage(1).Width(), 40u);
  EXPECT_EQ(merged.ReadPage(2).Width(), 64u);
}

TEST_F(TiffMerge, MissingEmptyAndBrokenInputs) {
  const std::string good = Write("good.tif", OneStripTiff(600, 0x55));
  const std::string empty = Write("empty.tif", "");
  const std::string bigEndian =
      Write("mm.tif", std::string("MM\0*\0\0\0\x08", 8) + std::string(40, '\xFF'));
  const std::string wild =
      Write("wild.tif", std::string("II*\0\xF0\xFF\xFF\x7F", 8) + std::string(20, '\0'));
  const std::string out = Merge({(Root / "missing.tif").string(), empty, good, bigEndian, wild});
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{"Error reading."});  // the empty one
  // the rest is appended whole; only what can be followed is linked
  EXPECT_EQ(out.size(), 600u + 48u + 28u);
  image::TTiffFile merged(Root / "out.tif");
  EXPECT_GE(merged.PageCount(), 1);
  Ui.Clear();
  EXPECT_TRUE(Merge({(Root / "missing.tif").string()}).empty());  // nothing read: empty output
  EXPECT_TRUE(Ui.Texts().empty());
}

// Inputs that open but cannot be read (a folder, a file whose read fails with an I/O error)
// show "Error reading." each and are left out; the rest is merged, and a merge that read
// nothing leaves no output file behind, not even an old one.
TEST_F(TiffMerge, InputsThatOpenButCannotBeReadAreSkipped) {
  fs::create_directories(Root / "folder.tif");
  const std::string unreadable[] = {(Root / "folder.tif").string(), "/proc/self/mem"};
  const std::string first = Write("a.tif", OneStripTiff(600, 0x00));
  const std::string second = Write("b.tif", OneStripTiff(700, 0xFF));
  const std::string out = Merge({first, unreadable[0], second, unreadable[1]});
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{"Error reading.", "Error reading."}));
  ASSERT_EQ(out.size(), 1300u);
  EXPECT_EQ(U32(out, 8 + 2 + 12 * 12), 608u);
  image::TTiffFile merged(Root / "out.tif");
  EXPECT_EQ(merged.PageCount(), 2);

  for (const std::string& input : unreadable) {
    SCOPED_TRACE(input);
    Ui.Clear();
    Write("out.tif", "an earlier merge");
    Merge({input});
    EXPECT_EQ(Ui.Texts(), std::vector<std::string>{"Error reading."});
    EXPECT_FALSE(fs::exists(Root / "out.tif"));
  }
}

}  // namespace
}  // namespace corvinel
