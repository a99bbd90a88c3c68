// WholePageCount: the page count of a file that holds every page whole, found without decoding;
// files cut short anywhere (in a page's data, in the chain of pages, after the header) refused.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "tests/support/TempFolder.h"

namespace corvinel::image {
namespace {

namespace fs = std::filesystem;

void Put16(std::string& b, uint16_t v) {
  b += char(v & 0xFF);
  b += char(v >> 8);
}
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
}

// Pages of 8 x 2 uncompressed bilevel pixels, each page's directory in front of its pixels (as
// some scanners write them, so that a cut leaves the directories readable). `nextOfLast` is the
// offset the last directory gives for a next one: 0 ends the chain.
std::string FrontDirectoryTiff(int pages, uint32_t nextOfLast = 0) {
  constexpr uint32_t kDirectory = 2 + 8 * 12 + 4, kPixels = 2;
  std::string b = "II";
  Put16(b, 42);
  Put32(b, 8);
  for (int p = 0; p < pages; ++p) {
    const uint32_t at = uint32_t(b.size());
    const uint32_t pixels = at + kDirectory;
    const uint32_t next = p + 1 < pages ? pixels + kPixels : nextOfLast;
    Put16(b, 8);
    auto entry = [&b](uint16_t tag, uint16_t type, uint32_t value) {
      Put16(b, tag);
      Put16(b, type);
      Put32(b, 1);
      Put32(b, value);  // a SHORT sits in the low bytes
    };
    entry(256, 3, 8);        // width
    entry(257, 3, 2);        // length
    entry(258, 3, 1);        // bits per sample
    entry(259, 3, 1);        // no compression
    entry(262, 3, 0);        // white is zero
    entry(273, 4, pixels);   // strip offset
    entry(278, 3, 2);        // rows per strip
    entry(279, 4, kPixels);  // strip byte count
    Put32(b, next);
    b += std::string(kPixels, '\x0F');
  }
  return b;
}

// `pages` pages of 40 x 30 bilevel pixels written by libtiff as the options say: byte order
// ("w" little-endian, "wb" big-endian), strips of `rows` rows or 16 x 16 tiles, and compression.
std::string LibtiffWritten(const fs::path& file, const char* mode, int pages, bool tiled,
                           uint32_t rows, uint16_t compression) {
  TIFF* tif = TIFFOpen(file.c_str(), mode);
  if (!tif) return {};
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 40u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 30u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    std::vector<uint8_t> ink(16 * 16, 0x5A);
    if (tiled) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
      for (uint32_t y = 0; y < 30; y += 16)
        for (uint32_t x = 0; x < 40; x += 16) TIFFWriteTile(tif, ink.data(), x, y, 0, 0);
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
      for (uint32_t y = 0; y < 30; ++y) TIFFWriteScanline(tif, ink.data(), y, 0);
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class WholePageCount : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path file = dir_.Path() / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  }
  std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // A file as the TIFF layer writes it (directories behind the pixels), `pages` G4 pages.
  std::string Written(int pages) {
    const fs::path file = dir_.Path() / ("written" + std::to_string(pages));
    if (!fs::exists(file))
      for (int p = 0; p < pages; ++p) {
        TBitmap page(300, 200 + p, TPixelFormat::Mono);
        for (uint32_t y = 0; y < page.Height(); y += 3) page.SetInk(y % 300, y);
        TTiffFile(file).AppendPage(page, {});
      }
    return Read(file);
  }
  testing::TTempFolder dir_;
};

TEST_F(WholePageCount, WholeFilesGiveTheirPages) {
  const struct {
    const char* name;
    std::string bytes;
    int pages;
  } cases[] = {
      {"one written page", Written(1), 1},
      {"three written pages", Written(3), 3},
      {"directory in front", FrontDirectoryTiff(1), 1},
      {"two pages, directories in front", FrontDirectoryTiff(2), 2},
      {"big-endian, strips of 4 rows",
       LibtiffWritten(dir_ / "be", "wb", 2, false, 4, COMPRESSION_NONE), 2},
      {"tiles", LibtiffWritten(dir_ / "tiles", "w", 1, true, 0, COMPRESSION_NONE), 1},
      {"big-endian tiles, PackBits",
       LibtiffWritten(dir_ / "betiles", "wb", 3, true, 0, COMPRESSION_PACKBITS), 3},
      {"G4 in strips of 7 rows",
       LibtiffWritten(dir_ / "g4", "w", 2, false, 7, COMPRESSION_CCITTFAX4), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Write("whole", c.bytes);
    EXPECT_EQ(TTiffFile(file).WholePageCount(), c.pages);
    EXPECT_EQ(TTiffFile(file).PageCount(), c.pages);
  }
}

TEST_F(WholePageCount, FilesCutShortAreRefusedWithTheirName) {
  const std::string front = FrontDirectoryTiff(2);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"the header only", Written(1).substr(0, 8)},
      {"a written page cut in half", Written(1).substr(0, Written(1).size() / 2)},
      {"three written pages cut in the last", Written(3).substr(0, Written(3).size() * 5 / 6)},
      {"the last page's pixels cut", front.substr(0, front.size() - 1)},
      {"the second page's directory cut", front.substr(0, front.size() - 60)},
      {"a next page past the end", FrontDirectoryTiff(1, 5000)},
      {"no TIFF file", "<html>Bad Gateway</html>"},
      {"big-endian tiles cut in the last",
       [this] {
         const std::string b =
             LibtiffWritten(dir_ / "betiles", "wb", 3, true, 0, COMPRESSION_PACKBITS);
         return b.substr(0, b.size() * 5 / 6);
       }()},
      {"an uncompressed strip shorter than its rows, at the end of the file",
       [] {
         // libtiff reads such a count as wrong and takes the rows' size, past the end.
         std::string b = FrontDirectoryTiff(1);
         b.replace(8 + 2 + 7 * 12 + 8, 4, std::string("\x01\0\0\0", 4));
         return b.substr(0, b.size() - 1);
       }()},
      {"fewer strips than the rows need",
       [] {
         // PackBits in strips of one row: two strips, one given; libtiff leaves the other empty.
         std::string b = FrontDirectoryTiff(1);
         b.replace(8 + 2 + 3 * 12 + 8, 2, std::string("\x05\x80", 2));
         b.replace(8 + 2 + 6 * 12 + 8, 2, std::string("\x01\0", 2));
         return b;
       }()},
      {"the last page's pointer to a next one cut",
       [] {
         // A second directory at the very end, the same as the first but four bytes short.
         std::string b = FrontDirectoryTiff(1);
         const std::string directory = b.substr(8, 2 + 8 * 12);
         b.replace(8 + 2 + 8 * 12, 4, std::string("\x70\0\0\0", 4));  // next: at 112
         return b + directory;
       }()},
      {"a chain of pages that loops",
       [] {
         std::string b = FrontDirectoryTiff(2);
         b.replace(b.size() - 2 - 4, 4, std::string("\x08\0\0\0", 4));  // back to the first
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Write("cut", c.bytes);
    try {
      TTiffFile(file).WholePageCount();
      ADD_FAILURE() << "taken as whole";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()).rfind("TIFF file " + file.string() + ": ", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace corvinel::image
