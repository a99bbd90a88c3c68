// TIFF pages over libtiff. libtiff's messages are collected per open file and end up in the
// Exception text, never on stderr.
#include "platform/image/TiffFile.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/rtl/Exception.h"

namespace corvinel::image {
namespace {

namespace fs = std::filesystem;

int CollectMessage(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* text = static_cast<std::string*>(user);
  char line[512];
  std::vsnprintf(line, sizeof line, fmt, ap);
  if (text->empty()) *text = line;  // the first error is the cause; the rest follow from it
  (void)module;
  return 1;                          // handled: nothing reaches the global handlers
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An open TIFF with its collected error text.
class TiffHandle {
 public:
  TiffHandle(const fs::path& path, const char* mode) : path_(path) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxPageBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, CollectMessage, &error_);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, IgnoreWarning, nullptr);
    tif_ = TIFFOpenExt(path.c_str(), mode, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) Fail(*mode == 'r' ? "cannot open the file" : "cannot create the file");
  }
  ~TiffHandle() {
    if (tif_) TIFFClose(tif_);
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;

  TIFF* get() const { return tif_; }
  // Closes now so that write errors of the last directory are seen.
  void Close() {
    if (tif_) {
      TIFFClose(tif_);
      tif_ = nullptr;
    }
    if (!error_.empty()) Fail("cannot write the file");
  }
  [[noreturn]] void Fail(const std::string& what) const {
    std::string message = "TIFF file " + path_.string() + ": " + what;
    if (!error_.empty()) message += " (" + error_ + ")";
    throw Exception(message);
  }

 private:
  fs::path path_;
  std::string error_;
  TIFF* tif_ = nullptr;
};

TTiffPageInfo ReadInfo(const TiffHandle& h) {
  TIFF* tif = h.get();
  TTiffPageInfo info;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.Width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.Height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &info.BitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &info.SamplesPerPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  info.Compression = static_cast<TTiffCompression>(compression);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &info.Photometric))
    info.Photometric = info.SamplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  float x = 0, y = 0;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x)) info.XResolution = x;
  if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) info.YResolution = y;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &info.ResolutionUnit);
  return info;
}

void SelectPage(const TiffHandle& h, int page) {
  if (page < 0 || !TIFFSetDirectory(h.get(), static_cast<tdir_t>(page)))
    h.Fail("no page " + std::to_string(page + 1));
}

int CountPages(const TiffHandle& h) {
  // TIFFNumberOfDirectories stops at loops and bad offsets; a file with none is no TIFF page file.
  const int n = static_cast<int>(TIFFNumberOfDirectories(h.get()));
  if (n <= 0) h.Fail("no pages");
  return n;
}

// Refuses a page whose pixels cannot be held, before anything is allocated for them.
void CheckSize(const TiffHandle& h, const TTiffPageInfo& info, uint64_t bitsPerPixel) {
  if (info.Width == 0 || info.Height == 0) h.Fail("the page has no pixels");
  if (info.Width > kMaxPageSide || info.Height > kMaxPageSide)
    h.Fail("the page is too large (" + std::to_string(info.Width) + " x " +
           std::to_string(info.Height) + ")");
  if (uint64_t(info.Width) * info.Height * bitsPerPixel / 8 > kMaxPageBytes)
    h.Fail("the page is too large (" + std::to_string(info.Width) + " x " +
           std::to_string(info.Height) + ")");
}

QVector<QRgb> BilevelTable() { return {qRgb(255, 255, 255), qRgb(0, 0, 0)}; }

// Value of the sample at x in a row of `bits`-bit samples, most significant bits first.
inline unsigned Sample(const uint8_t* row, uint32_t x, int bits) {
  if (bits == 8) return row[x];
  const uint32_t bit = x * bits;
  return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

QImage ReadStrips(const TiffHandle& h, const TTiffPageInfo& info) {
  TIFF* tif = h.get();
  const uint32_t w = info.Width, hgt = info.Height;
  const int bits = info.BitsPerSample;
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize <= 0) h.Fail("bad scan line size");
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));
  auto readLine = [&](uint32_t y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
      h.Fail("cannot read line " + std::to_string(y + 1) + " of the page");
  };

  if (info.SamplesPerPixel == 1 && bits == 1 && info.Photometric != PHOTOMETRIC_PALETTE) {
    QImage image(int(w), int(hgt), QImage::Format_Mono);
    if (image.isNull()) h.Fail("out of memory");
    image.setColorTable(BilevelTable());
    const bool invert = info.Photometric == PHOTOMETRIC_MINISBLACK;
    const size_t bytes = (w + 7) / 8;
    for (uint32_t y = 0; y < hgt; ++y) {
      readLine(y);
      uint8_t* dst = image.scanLine(int(y));
      for (size_t i = 0; i < bytes; ++i) dst[i] = invert ? uint8_t(~line[i]) : line[i];
    }
    return image;
  }
  if (info.SamplesPerPixel == 1 && info.Photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) h.Fail("the palette is missing");
    const int entries = 1 << bits;
    // Some writers store 8-bit colour map values; then no entry exceeds 255.
    bool eightBit = true;
    for (int i = 0; i < entries; ++i)
      if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBit = false;
    QVector<QRgb> table;
    for (int i = 0; i < entries; ++i)
      table.push_back(eightBit ? qRgb(r[i], g[i], b[i]) : qRgb(r[i] >> 8, g[i] >> 8, b[i] >> 8));
    QImage image(int(w), int(hgt), QImage::Format_Indexed8);
    if (image.isNull()) h.Fail("out of memory");
    image.setColorTable(table);
    for (uint32_t y = 0; y < hgt; ++y) {
      readLine(y);
      uint8_t* dst = image.scanLine(int(y));
      for (uint32_t x = 0; x < w; ++x) dst[x] = uint8_t(Sample(line.data(), x, bits));
    }
    return image;
  }
  if (info.SamplesPerPixel == 1) {  // grey, 2 to 8 bits
    QImage image(int(w), int(hgt), QImage::Format_Grayscale8);
    if (image.isNull()) h.Fail("out of memory");
    const unsigned max = (1u << bits) - 1;
    const bool invert = info.Photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < hgt; ++y) {
      readLine(y);
      uint8_t* dst = image.scanLine(int(y));
      for (uint32_t x = 0; x < w; ++x) {
        unsigned v = Sample(line.data(), x, bits) * 255 / max;
        dst[x] = uint8_t(invert ? 255 - v : v);
      }
    }
    return image;
  }
  // RGB, 8 bits per sample, samples side by side.
  const bool alpha = info.SamplesPerPixel == 4;
  QImage image(int(w), int(hgt), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (image.isNull()) h.Fail("out of memory");
  const size_t rowBytes = size_t(w) * info.SamplesPerPixel;
  for (uint32_t y = 0; y < hgt; ++y) {
    readLine(y);
    std::memcpy(image.scanLine(int(y)), line.data(), rowBytes);
  }
  return image;
}

// Everything else (tiles, JPEG, YCbCr, 16-bit, CMYK, separate planes) through libtiff's RGBA reader.
QImage ReadRgba(const TiffHandle& h, const TTiffPageInfo& info) {
  char why[1024] = "";
  if (!TIFFRGBAImageOK(h.get(), why)) h.Fail(std::string("unsupported page (") + why + ")");
  QImage image(int(info.Width), int(info.Height), QImage::Format_RGBA8888);
  if (image.isNull()) h.Fail("out of memory");
  // libtiff packs R in the lowest byte: in memory R, G, B, A on this little-endian machine.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  if (!TIFFReadRGBAImageOriented(h.get(), info.Width, info.Height,
                                 reinterpret_cast<uint32_t*>(image.bits()), ORIENTATION_TOPLEFT,
                                 0))
    h.Fail("cannot read the page");
  return image;
}

QImage ReadCurrent(const TiffHandle& h) {
  const TTiffPageInfo info = ReadInfo(h);
  CheckSize(h, info, 1);
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(h.get(), TIFFTAG_PLANARCONFIG, &planar);
  const int bits = info.BitsPerSample;
  const bool grey = info.SamplesPerPixel == 1 &&
                    (info.Photometric == PHOTOMETRIC_MINISWHITE ||
                     info.Photometric == PHOTOMETRIC_MINISBLACK ||
                     info.Photometric == PHOTOMETRIC_PALETTE) &&
                    (bits == 1 || bits == 2 || bits == 4 || bits == 8);
  const bool rgb = info.Photometric == PHOTOMETRIC_RGB && bits == 8 &&
                   (info.SamplesPerPixel == 3 || info.SamplesPerPixel == 4);
  const bool jpeg = info.Compression == TTiffCompression::Jpeg ||
                    info.Compression == TTiffCompression::OJpeg;
  if (!TIFFIsTiled(h.get()) && planar == PLANARCONFIG_CONTIG && !jpeg && (grey || rgb)) {
    CheckSize(h, info, info.BitsPerPixel() == 1 ? 1 : 32);
    return ReadStrips(h, info);
  }
  CheckSize(h, info, 32);
  QImage image = ReadRgba(h, info);
  return info.BitsPerPixel() == 1 ? ToBilevel(image) : image;
}

// Packs 8-bit values into `bits`-bit samples, most significant first.
void Pack(const uint8_t* values, uint32_t count, int bits, uint8_t* out) {
  if (bits == 8) {
    std::memcpy(out, values, count);
    return;
  }
  std::memset(out, 0, (size_t(count) * bits + 7) / 8);
  for (uint32_t x = 0; x < count; ++x) {
    const uint32_t bit = x * bits;
    out[bit >> 3] |= uint8_t(values[x] << (8 - bits - (bit & 7)));
  }
}

bool IsGreyTable(const QVector<QRgb>& table) {
  for (QRgb c : table)
    if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
  return true;
}

void WriteOne(const TiffHandle& h, const TTiffPage& page) {
  TIFF* tif = h.get();
  const QImage& source = page.Image;
  if (source.isNull() || source.width() <= 0 || source.height() <= 0)
    h.Fail("an empty page cannot be written");
  const TTiffPageOptions& o = page.Options;
  const uint32_t w = uint32_t(source.width()), hgt = uint32_t(source.height());
  const bool bilevel = IsBilevel(source);
  TTiffCompression compression = o.Compression;
  const bool fax = compression == TTiffCompression::Group3 ||
                   compression == TTiffCompression::Group4 ||
                   compression == TTiffCompression::CcittRle;
  if (!bilevel && fax) compression = TTiffCompression::PackBits;
  if (compression == TTiffCompression::Jpeg || compression == TTiffCompression::OJpeg)
    compression = TTiffCompression::Lzw;  // pages are written lossless

  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, hgt);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (o.XResolution > 0 && o.YResolution > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(o.XResolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(o.YResolution));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, o.ResolutionUnit);
  }

  QImage image;
  int bits = 8, samples = 1;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  bool invert = false;
  if (bilevel) {
    image = ToBilevel(source);
    bits = 1;
    photometric = o.Photometric == PHOTOMETRIC_MINISBLACK ? PHOTOMETRIC_MINISBLACK
                                                          : PHOTOMETRIC_MINISWHITE;
    invert = photometric == PHOTOMETRIC_MINISBLACK;
  } else if (source.format() == QImage::Format_Indexed8 && !IsGreyTable(source.colorTable())) {
    image = source;
    photometric = PHOTOMETRIC_PALETTE;
    bits = (o.BitsPerSample == 4 && image.colorCount() <= 16) ? 4
           : (o.BitsPerSample == 2 && image.colorCount() <= 4) ? 2 : 8;
  } else if (source.allGray()) {
    image = source.convertToFormat(QImage::Format_Grayscale8);
    bits = (o.BitsPerSample == 2 || o.BitsPerSample == 4) ? o.BitsPerSample : 8;
  } else {
    image = source.convertToFormat(QImage::Format_RGB888);
    photometric = PHOTOMETRIC_RGB;
    samples = 3;
  }
  if (image.isNull()) h.Fail("out of memory");

  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
  if (photometric == PHOTOMETRIC_PALETTE) {
    const int entries = 1 << bits;
    std::vector<uint16_t> r(entries), g(entries), b(entries);
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < entries && i < table.size(); ++i) {
      r[i] = uint16_t(qRed(table[i]) * 257);
      g[i] = uint16_t(qGreen(table[i]) * 257);
      b[i] = uint16_t(qBlue(table[i]) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  // A fax page is one strip; the others get strips of about 8 KB.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, fax && bilevel ? hgt : TIFFDefaultStripSize(tif, 0));

  const tmsize_t lineSize = TIFFScanlineSize(tif);
  std::vector<uint8_t> line(size_t(std::max<tmsize_t>(lineSize, 1)) + 8);
  for (uint32_t y = 0; y < hgt; ++y) {
    const uint8_t* src = image.constScanLine(int(y));
    if (bits == 1 || samples == 3) {
      std::memcpy(line.data(), src, size_t(lineSize));
      if (invert)
        for (tmsize_t i = 0; i < lineSize; ++i) line[size_t(i)] = uint8_t(~line[size_t(i)]);
    } else if (photometric == PHOTOMETRIC_PALETTE || bits == 8) {
      Pack(src, w, bits, line.data());
    } else {  // grey narrower than 8 bits
      std::vector<uint8_t> v(w);
      const unsigned max = (1u << bits) - 1;
      for (uint32_t x = 0; x < w; ++x) v[x] = uint8_t((src[x] * max + 127) / 255);
      Pack(v.data(), w, bits, line.data());
    }
    if (TIFFWriteScanline(tif, line.data(), y, 0) < 0) h.Fail("cannot write the page");
  }
  if (!TIFFWriteDirectory(tif)) h.Fail("cannot write the page");
}

}  // namespace

TTiffPageOptions TTiffPageInfo::Options() const {
  TTiffPageOptions o;
  o.Compression = Compression;
  o.Photometric = Photometric == PHOTOMETRIC_MINISBLACK ? PHOTOMETRIC_MINISBLACK
                                                         : PHOTOMETRIC_MINISWHITE;
  o.BitsPerSample = BitsPerSample;
  o.XResolution = XResolution;
  o.YResolution = YResolution;
  o.ResolutionUnit = ResolutionUnit;
  return o;
}

bool IsBilevel(const QImage& image) { return !image.isNull() && image.depth() == 1; }

QImage ToBilevel(const QImage& image) {
  if (image.isNull()) return image;
  if (image.depth() == 1) {
    QImage mono = image.convertToFormat(QImage::Format_Mono);
    const QVector<QRgb> table = mono.colorTable();
    const bool inkIsZero = table.size() == 2 && qGray(table[0]) < qGray(table[1]);
    if (inkIsZero) mono.invertPixels();
    mono.setColorTable(BilevelTable());
    return mono;
  }
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  QImage mono(grey.size(), QImage::Format_Mono);
  mono.setColorTable(BilevelTable());
  mono.fill(0);
  for (int y = 0; y < grey.height(); ++y) {
    const uint8_t* src = grey.constScanLine(y);
    uint8_t* dst = mono.scanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (src[x] < 128) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
  }
  return mono;
}

TTiffFile::TTiffFile(fs::path path) : path_(std::move(path)) {}

int TTiffFile::PageCount() const {
  TiffHandle h(path_, "r");
  return CountPages(h);
}

TTiffPageInfo TTiffFile::PageInfo(int page) const {
  TiffHandle h(path_, "r");
  SelectPage(h, page);
  return ReadInfo(h);
}

QImage TTiffFile::ReadPage(int page) const {
  TiffHandle h(path_, "r");
  SelectPage(h, page);
  return ReadCurrent(h);
}

std::vector<TTiffPage> TTiffFile::ReadAll() const {
  TiffHandle h(path_, "r");
  const int count = CountPages(h);
  std::vector<TTiffPage> pages;
  for (int i = 0; i < count; ++i) {
    SelectPage(h, i);
    pages.push_back({ReadCurrent(h), ReadInfo(h).Options()});
  }
  return pages;
}

void TTiffFile::CheckIndex(int page, int count) const {
  if (page < 0 || page >= count)
    throw Exception("TIFF file " + path_.string() + ": no page " + std::to_string(page + 1));
}

void TTiffFile::WriteAll(const fs::path& path, const std::vector<TTiffPage>& pages) {
  if (pages.empty()) throw Exception("TIFF file " + path.string() + ": no pages to write");
  fs::path temp = path;
  temp += ".~" + std::to_string(::getpid());
  try {
    TiffHandle h(temp, "w");
    for (const TTiffPage& page : pages) WriteOne(h, page);
    h.Close();
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw Exception("TIFF file " + path.string() + ": cannot replace the file (" + ec.message() +
                    ")");
  }
}

void TTiffFile::WritePage(int page, const QImage& image) {
  std::vector<TTiffPage> pages = ReadAll();
  CheckIndex(page, int(pages.size()));
  pages[size_t(page)].Image = image;
  WriteAll(path_, pages);
}

void TTiffFile::WritePage(int page, const QImage& image, TTiffCompression compression) {
  std::vector<TTiffPage> pages = ReadAll();
  CheckIndex(page, int(pages.size()));
  pages[size_t(page)].Image = image;
  pages[size_t(page)].Options.Compression = compression;
  WriteAll(path_, pages);
}

void TTiffFile::AppendPage(const QImage& image, const TTiffPageOptions& options) {
  std::error_code ec;
  std::vector<TTiffPage> pages;
  if (fs::exists(path_, ec)) pages = ReadAll();
  pages.push_back({image, options});
  WriteAll(path_, pages);
}

void TTiffFile::InsertPage(int index, const QImage& image, const TTiffPageOptions& options) {
  std::vector<TTiffPage> pages = ReadAll();
  if (index < 0 || index > int(pages.size())) CheckIndex(index, int(pages.size()));
  pages.insert(pages.begin() + index, {image, options});
  WriteAll(path_, pages);
}

void TTiffFile::DeletePage(int page) {
  std::vector<TTiffPage> pages = ReadAll();
  CheckIndex(page, int(pages.size()));
  pages.erase(pages.begin() + page);
  if (pages.empty()) {
    std::error_code ec;
    if (!fs::remove(path_, ec) || ec)
      throw Exception("TIFF file " + path_.string() + ": cannot delete the file");
    return;
  }
  WriteAll(path_, pages);
}

void TTiffFile::SwapPages(int a, int b) {
  std::vector<TTiffPage> pages = ReadAll();
  CheckIndex(a, int(pages.size()));
  CheckIndex(b, int(pages.size()));
  if (a == b) return;
  std::swap(pages[size_t(a)], pages[size_t(b)]);
  WriteAll(path_, pages);
}

void TTiffFile::MovePage(int from, int to) {
  std::vector<TTiffPage> pages = ReadAll();
  CheckIndex(from, int(pages.size()));
  CheckIndex(to, int(pages.size()));
  if (from == to) return;
  TTiffPage moved = std::move(pages[size_t(from)]);
  pages.erase(pages.begin() + from);
  pages.insert(pages.begin() + to, std::move(moved));
  WriteAll(path_, pages);
}

}  // namespace corvinel::image
