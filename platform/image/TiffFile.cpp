// TIFF pages over libtiff. libtiff's messages are collected per open file and end up in the
// Exception text, never on stderr.
#include "platform/image/TiffFile.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"

namespace corvinel::image {
namespace {

namespace fs = std::filesystem;

// What libtiff said about one open file: its first error, the cause of a failure (the rest
// follow from it), and, while a page's data is decoded under watch, its first word of any kind.
struct TMessages {
  std::string error;
  int systemError = 0;  // errno as the first error came: why a write failed (a full disk)
  bool watching = false;
  std::string heard;
};

void Collect(TMessages& messages, bool error, const char* fmt, va_list ap) {
  if (!(error && messages.error.empty()) && !(messages.watching && messages.heard.empty())) return;
  const int system = errno;
  char line[512];
  std::vsnprintf(line, sizeof line, fmt, ap);
  if (error && messages.error.empty()) {
    messages.error = line;
    messages.systemError = system;
  }
  if (messages.watching && messages.heard.empty()) messages.heard = line;
}

// Handled: nothing reaches the global handlers.
int CollectError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  Collect(*static_cast<TMessages*>(user), true, fmt, ap);
  return 1;
}
int CollectWarning(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  Collect(*static_cast<TMessages*>(user), false, fmt, ap);
  return 1;
}

// A file's bytes handed to libtiff as its own mapping of the file would be: libtiff reads it as
// it reads a mapped file (the same steps, the same messages), but no mapping is made and torn
// down, which costs more than the reading of a page file. Seeking and reading follow lseek and
// read on the file.
struct TFileInMemory {
  std::vector<uint8_t> bytes;
  uint64_t at = 0;

  // The whole of a regular file of up to `limit` bytes; false for anything else.
  bool Load(const fs::path& path, uint64_t limit) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || uint64_t(size) > limit || std::fseek(file.get(), 0, SEEK_SET) != 0)
      return false;
    bytes.resize(size_t(size));
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
           std::fgetc(file.get()) == EOF && !std::ferror(file.get());
  }
  static TFileInMemory& Of(thandle_t h) { return *static_cast<TFileInMemory*>(h); }
  static tmsize_t Read(thandle_t h, void* into, tmsize_t size) {
    TFileInMemory& f = Of(h);
    if (size < 0) return -1;
    const uint64_t left = f.at < f.bytes.size() ? f.bytes.size() - f.at : 0;
    const size_t n = size_t(std::min<uint64_t>(left, uint64_t(size)));
    if (n) std::memcpy(into, f.bytes.data() + f.at, n);
    f.at += n;
    return tmsize_t(n);
  }
  static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
  static toff_t Seek(thandle_t h, toff_t offset, int whence) {
    TFileInMemory& f = Of(h);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return toff_t(-1);
    const int64_t base = whence == SEEK_CUR   ? int64_t(f.at)
                         : whence == SEEK_END ? int64_t(f.bytes.size())
                                              : 0;
    int64_t to = 0;  // past the end is allowed, before the start is not
    if (__builtin_add_overflow(base, int64_t(offset), &to) || to < 0) return toff_t(-1);
    f.at = uint64_t(to);
    return f.at;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return Of(h).bytes.size(); }
  static int Map(thandle_t h, void** base, toff_t* size) {
    TFileInMemory& f = Of(h);
    if (f.bytes.empty()) return 0;  // as an empty file cannot be mapped
    *base = f.bytes.data();
    *size = f.bytes.size();
    return 1;
  }
  static void Unmap(thandle_t, void*, toff_t) {}
};

// An open TIFF with its collected error text.
class TTiffHandle {
 public:
  TTiffHandle(const fs::path& path, const char* mode) : path_(path) { Open(mode); }
  // A new file to write, on a descriptor of the caller's, which the handle owns from here.
  TTiffHandle(int fd, const fs::path& path) : path_(path) {
    TIFFOpenOptions* opts = Options();
    tif_ = TIFFFdOpenExt(fd, path.c_str(), "w", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) {
      ::close(fd);
      Fail("cannot create the file");
    }
  }
  // Reads a page file of up to `limit` bytes into memory first; a larger file, or one that
  // cannot be read whole, is opened as above.
  TTiffHandle(const fs::path& path, uint64_t limit) : path_(path) {
    if (!memory_.Load(path, limit)) {
      memory_ = {};
      Open("r");
      return;
    }
    TIFFOpenOptions* opts = Options();
    tif_ = TIFFClientOpenExt(path.c_str(), "r", &memory_, TFileInMemory::Read, TFileInMemory::Write,
                             TFileInMemory::Seek, TFileInMemory::Close, TFileInMemory::Size,
                             TFileInMemory::Map, TFileInMemory::Unmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) Fail("cannot open the file");
  }
  ~TTiffHandle() {
    if (tif_) TIFFClose(tif_);
  }
  TTiffHandle(const TTiffHandle&) = delete;
  TTiffHandle& operator=(const TTiffHandle&) = delete;

  TIFF* get() const { return tif_; }
  // Closes now so that write errors of the last directory are seen.
  void Close() {
    if (tif_) {
      TIFFClose(tif_);
      tif_ = nullptr;
    }
    if (!messages_.error.empty()) FailWrite("cannot write the file");
  }
  // The text collected so far; put back, a later step reports the cause it would on a fresh open.
  const std::string& Error() const { return messages_.error; }
  void SetError(std::string error) { messages_.error = std::move(error); }
  // From here on, every message of libtiff's (a warning too) is heard, until Heard gives it.
  void Watch() {
    messages_.watching = true;
    messages_.heard.clear();
  }
  std::string Heard() {
    messages_.watching = false;
    return std::move(messages_.heard);
  }
  // A write that failed, with the system's reason when the system refused it.
  [[noreturn]] void FailWrite(const std::string& what) const {
    std::string cause = messages_.error;
    if (messages_.systemError != 0)
      cause += (cause.empty() ? "" : "; ") +
               std::error_code(messages_.systemError, std::generic_category()).message();
    Throw(what, cause);
  }
  [[noreturn]] void Fail(const std::string& what) const { Throw(what, messages_.error); }

 private:
  [[noreturn]] void Throw(const std::string& what, const std::string& cause) const {
    std::string message = "TIFF file " + path_.string() + ": " + what;
    if (!cause.empty()) message += " (" + cause + ")";
    throw Exception(message);
  }

  void Open(const char* mode) {
    TIFFOpenOptions* opts = Options();
    tif_ = TIFFOpenExt(path_.c_str(), mode, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) Fail(*mode == 'r' ? "cannot open the file" : "cannot create the file");
  }
  // libtiff's messages go to messages_, never to stderr; no allocation beyond a page's pixels.
  TIFFOpenOptions* Options() {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxPageBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, CollectError, &messages_);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, CollectWarning, &messages_);
    return opts;
  }

  fs::path path_;
  TMessages messages_;
  TFileInMemory memory_;
  TIFF* tif_ = nullptr;
};

TTiffPageInfo ReadInfo(const TTiffHandle& h) {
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

void SelectPage(const TTiffHandle& h, int page) {
  if (page < 0 || !TIFFSetDirectory(h.get(), static_cast<tdir_t>(page)))
    h.Fail("no page " + std::to_string(page + 1));
}

int CountPages(const TTiffHandle& h) {
  // TIFFNumberOfDirectories stops at loops and bad offsets; a file with none is no TIFF page file.
  const int n = static_cast<int>(TIFFNumberOfDirectories(h.get()));
  if (n <= 0) h.Fail("no pages");
  return n;
}

// Refuses a page whose pixels cannot be held, before anything is allocated for them.
void CheckSize(const TTiffHandle& h, const TTiffPageInfo& info, uint64_t bitsPerPixel) {
  if (info.Width == 0 || info.Height == 0) h.Fail("the page has no pixels");
  if (info.Width > kMaxPageSide || info.Height > kMaxPageSide)
    h.Fail("the page is too large (" + std::to_string(info.Width) + " x " +
           std::to_string(info.Height) + ")");
  if (uint64_t(info.Width) * info.Height * bitsPerPixel / 8 > kMaxPageBytes)
    h.Fail("the page is too large (" + std::to_string(info.Width) + " x " +
           std::to_string(info.Height) + ")");
}

// Value of the sample at x in a row of `bits`-bit samples, most significant bits first.
inline unsigned Sample(const uint8_t* row, uint32_t x, int bits) {
  if (bits == 8) return row[x];
  const uint32_t bit = x * bits;
  return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

// A bitmap for the page; the size was checked against kMaxPageBytes before.
TBitmap NewBitmap(const TTiffHandle& h, uint32_t w, uint32_t hgt, TPixelFormat format,
                  bool everyByteWritten = false) {
  try {
    if (everyByteWritten) return TBitmap(w, hgt, format, TBitmap::TUnfilled{});
    return TBitmap(w, hgt, format);
  } catch (const std::bad_alloc&) {
    h.Fail("out of memory");
  }
}

// The lines First up to End of a 1-bit page in strips, in the system's convention, into
// lineAt(y) of (Width + 7) / 8 bytes each; lineAt(0) may give nullptr when there is no memory
// for the page. Lines are read in order: a call goes on where the last one stopped.
void ReadBilevelLines(const TTiffHandle& h, const TTiffPageInfo& info,
                      const std::function<uint8_t*(uint32_t)>& lineAt, uint32_t First = 0,
                      uint32_t End = UINT32_MAX) {
  TIFF* tif = h.get();
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize <= 0) h.Fail("bad scan line size");
  const bool invert = info.Photometric == PHOTOMETRIC_MINISBLACK;
  const size_t bytes = (info.Width + 7) / 8;
  // A line of the file is a line of the bitmap: decoded in place, no copy.
  const bool direct = static_cast<size_t>(lineSize) == bytes;
  const uint8_t padding = info.Width % 8 ? uint8_t(0xFF << (8 - info.Width % 8)) : 0;
  std::vector<uint8_t> line(direct ? 0 : static_cast<size_t>(lineSize));
  for (uint32_t y = First; y < std::min(End, info.Height); ++y) {
    uint8_t* dst = lineAt(y);
    if (!dst) h.Fail("out of memory");
    if (TIFFReadScanline(tif, direct ? dst : line.data(), y, 0) < 0)
      h.Fail("cannot read line " + std::to_string(y + 1) + " of the page");
    if (direct) {
      if (invert)
        for (size_t i = 0; i < bytes; ++i) dst[i] = uint8_t(~dst[i]);
    } else {
      for (size_t i = 0; i < bytes; ++i) dst[i] = invert ? uint8_t(~line[i]) : line[i];
    }
    // The bits past the page's width are the decoder's leftovers (a fax decoder leaves them as
    // they were): they are white, so that every byte of the line is known.
    if (padding) dst[bytes - 1] &= padding;
  }
}

TBitmap ReadStrips(const TTiffHandle& h, const TTiffPageInfo& info) {
  TIFF* tif = h.get();
  const uint32_t w = info.Width, hgt = info.Height;
  const int bits = info.BitsPerSample;
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize <= 0) h.Fail("bad scan line size");
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));
  auto readLine = [&](uint32_t y, uint8_t* into) {
    if (TIFFReadScanline(tif, into, y, 0) < 0)
      h.Fail("cannot read line " + std::to_string(y + 1) + " of the page");
  };

  if (info.SamplesPerPixel == 1 && bits == 1 && info.Photometric != PHOTOMETRIC_PALETTE) {
    // Every byte of every line is written, or the page fails as a whole.
    TBitmap image = NewBitmap(h, w, hgt, TPixelFormat::Mono, true);
    ReadBilevelLines(h, info, [&image](uint32_t y) { return image.Line(y); });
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
    TBitmap image = NewBitmap(h, w, hgt, TPixelFormat::Indexed8);
    for (int i = 0; i < entries; ++i)
      image.Palette.push_back(eightBit ? Rgb(r[i], g[i], b[i])
                                       : Rgb(r[i] >> 8, g[i] >> 8, b[i] >> 8));
    for (uint32_t y = 0; y < hgt; ++y) {
      readLine(y, line.data());
      uint8_t* dst = image.Line(y);
      for (uint32_t x = 0; x < w; ++x) dst[x] = uint8_t(Sample(line.data(), x, bits));
    }
    return image;
  }
  if (info.SamplesPerPixel == 1) {  // grey, 2 to 8 bits
    TBitmap image = NewBitmap(h, w, hgt, TPixelFormat::Grey8);
    const unsigned max = (1u << bits) - 1;
    const bool invert = info.Photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < hgt; ++y) {
      readLine(y, line.data());
      uint8_t* dst = image.Line(y);
      for (uint32_t x = 0; x < w; ++x) {
        unsigned v = Sample(line.data(), x, bits) * 255 / max;
        dst[x] = uint8_t(invert ? 255 - v : v);
      }
    }
    return image;
  }
  // RGB, 8 bits per sample, samples side by side.
  const bool alpha = info.SamplesPerPixel == 4;
  TBitmap image = NewBitmap(h, w, hgt, alpha ? TPixelFormat::Rgba8888 : TPixelFormat::Rgb888);
  const size_t rowBytes = size_t(w) * info.SamplesPerPixel;
  for (uint32_t y = 0; y < hgt; ++y) {
    readLine(y, line.data());
    std::memcpy(image.Line(y), line.data(), rowBytes);
  }
  return image;
}

// Everything else (tiles, JPEG, YCbCr, 16-bit, CMYK, separate planes) through libtiff's RGBA reader.
TBitmap ReadRgba(const TTiffHandle& h, const TTiffPageInfo& info) {
  char why[1024] = "";
  if (!TIFFRGBAImageOK(h.get(), why)) h.Fail(std::string("unsupported page (") + why + ")");
  TBitmap image = NewBitmap(h, info.Width, info.Height, TPixelFormat::Rgba8888);
  // libtiff packs R in the lowest byte: in memory R, G, B, A on this little-endian machine.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  if (!TIFFReadRGBAImageOriented(h.get(), info.Width, info.Height,
                                 reinterpret_cast<uint32_t*>(image.Line(0)), ORIENTATION_TOPLEFT,
                                 0))
    h.Fail("cannot read the page");
  return image;
}

// How a page's pixels are read: 1-bit lines, other lines of the common layouts, or libtiff's RGBA
// reader for everything else.
enum class TRoad : uint8_t { Bilevel, Strips, Rgba };

TRoad RoadOf(const TTiffHandle& h, const TTiffPageInfo& info) {
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(h.get(), TIFFTAG_PLANARCONFIG, &planar);
  const int bits = info.BitsPerSample;
  const bool grey =
      info.SamplesPerPixel == 1 &&
      (info.Photometric == PHOTOMETRIC_MINISWHITE || info.Photometric == PHOTOMETRIC_MINISBLACK ||
       info.Photometric == PHOTOMETRIC_PALETTE) &&
      (bits == 1 || bits == 2 || bits == 4 || bits == 8);
  const bool rgb = info.Photometric == PHOTOMETRIC_RGB && bits == 8 &&
                   (info.SamplesPerPixel == 3 || info.SamplesPerPixel == 4);
  const bool jpeg =
      info.Compression == TTiffCompression::Jpeg || info.Compression == TTiffCompression::OJpeg;
  if (TIFFIsTiled(h.get()) || planar != PLANARCONFIG_CONTIG || jpeg || !(grey || rgb))
    return TRoad::Rgba;
  return bits == 1 && info.Photometric != PHOTOMETRIC_PALETTE ? TRoad::Bilevel : TRoad::Strips;
}

TBitmap ReadCurrent(const TTiffHandle& h) {
  const TTiffPageInfo info = ReadInfo(h);
  // The data as libtiff decodes it is bounded too: a page of many samples is bigger there than
  // in any bitmap it becomes.
  CheckSize(h, info, uint64_t(std::max(1, info.BitsPerPixel())));
  if (RoadOf(h, info) != TRoad::Rgba) {
    CheckSize(h, info, info.BitsPerPixel() == 1 ? 1 : 32);
    return ReadStrips(h, info);
  }
  CheckSize(h, info, 32);
  TBitmap image = ReadRgba(h, info);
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

void WriteOne(const TTiffHandle& h, const TBitmap& image, const TTiffPageOptions& o) {
  TIFF* tif = h.get();
  if (image.IsNull()) h.Fail("an empty page cannot be written");
  const uint32_t w = image.Width(), hgt = image.Height();
  const bool bilevel = image.IsBilevel();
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

  // How the page is stored: 1-bit, a colour palette, grey of 2 to 8 bits, or RGB.
  enum class TKind { Bilevel, Palette, Grey, Colour };
  TKind kind = TKind::Colour;
  int bits = 8, samples = 1;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  bool invert = false;
  if (bilevel) {
    kind = TKind::Bilevel;
    bits = 1;
    photometric =
        o.Photometric == PHOTOMETRIC_MINISBLACK ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
    invert = photometric == PHOTOMETRIC_MINISBLACK;
  } else if (!o.Rgb && image.Format() == TPixelFormat::Indexed8 && !image.AllGrey()) {
    kind = TKind::Palette;
    photometric = PHOTOMETRIC_PALETTE;
    const size_t colours = image.Palette.size();
    bits = (o.BitsPerSample == 4 && colours <= 16)  ? 4
           : (o.BitsPerSample == 2 && colours <= 4) ? 2
                                                    : 8;
  } else if (!o.Rgb && image.AllGrey()) {
    kind = TKind::Grey;
    bits = (o.BitsPerSample == 2 || o.BitsPerSample == 4) ? o.BitsPerSample : 8;
  } else {  // colour, or RGB asked for
    photometric = PHOTOMETRIC_RGB;
    samples = 3;
  }

  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
  if (kind == TKind::Palette) {
    const size_t entries = size_t(1) << bits;
    std::vector<uint16_t> r(entries), g(entries), b(entries);
    for (size_t i = 0; i < entries && i < image.Palette.size(); ++i) {
      r[i] = uint16_t(Red(image.Palette[i]) * 257);
      g[i] = uint16_t(Green(image.Palette[i]) * 257);
      b[i] = uint16_t(Blue(image.Palette[i]) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  // A fax page is one strip; the others get strips of about 8 KB.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, fax && bilevel ? hgt : TIFFDefaultStripSize(tif, 0));

  const tmsize_t lineSize = TIFFScanlineSize(tif);
  std::vector<uint8_t> line(size_t(std::max<tmsize_t>(lineSize, 1)) + 8);
  std::vector<uint8_t> values(w);
  for (uint32_t y = 0; y < hgt; ++y) {
    const uint8_t* src = image.Line(y);
    switch (kind) {
      case TKind::Bilevel:
        if (!invert) {
          std::memcpy(line.data(), src, size_t(lineSize));
          break;
        }
        for (tmsize_t i = 0; i < lineSize; ++i) line[size_t(i)] = uint8_t(~src[i]);
        break;
      case TKind::Palette: Pack(src, w, bits, line.data()); break;
      case TKind::Grey: {
        const unsigned max = (1u << bits) - 1;
        for (uint32_t x = 0; x < w; ++x) {
          const unsigned level =
              image.Format() == TPixelFormat::Grey8 ? src[x] : Red(image.Pixel(x, y));
          values[x] = uint8_t(bits == 8 ? level : (level * max + 127) / 255);
        }
        Pack(values.data(), w, bits, line.data());
        break;
      }
      case TKind::Colour:
        for (uint32_t x = 0; x < w; ++x) {
          const uint32_t c = image.Pixel(x, y);
          line[x * 3] = uint8_t(Red(c));
          line[x * 3 + 1] = uint8_t(Green(c));
          line[x * 3 + 2] = uint8_t(Blue(c));
        }
        break;
    }
    if (TIFFWriteScanline(tif, line.data(), y, 0) < 0) h.FailWrite("cannot write the page");
  }
  if (!TIFFWriteDirectory(tif)) h.FailWrite("cannot write the page");
}

// Copies the current page of `in` to `out` as it stands: the tags that describe and place its
// data, then its compressed strips or tiles byte for byte, never decoded. A page in the old JPEG
// form, which libtiff cannot write, is decoded and written losslessly instead.
void CopyPage(const TTiffHandle& in, const TTiffHandle& out) {
  TIFF* i = in.get();
  TIFF* o = out.get();
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(i, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_OJPEG) {
    WriteOne(out, ReadCurrent(in), ReadInfo(in).Options());
    return;
  }
  auto copy16 = [&](uint32_t tag) {
    uint16_t v = 0;
    if (TIFFGetField(i, tag, &v)) TIFFSetField(o, tag, v);
  };
  auto copy32 = [&](uint32_t tag) {
    uint32_t v = 0;
    if (TIFFGetField(i, tag, &v)) TIFFSetField(o, tag, v);
  };
  auto copyFloat = [&](uint32_t tag) {
    float v = 0;
    if (TIFFGetField(i, tag, &v)) TIFFSetField(o, tag, double(v));
  };
  auto copyText = [&](uint32_t tag) {
    const char* v = nullptr;
    if (TIFFGetField(i, tag, &v) && v) TIFFSetField(o, tag, v);
  };
  auto copyPair = [&](uint32_t tag) {
    uint16_t a = 0, b = 0;
    if (TIFFGetField(i, tag, &a, &b)) TIFFSetField(o, tag, a, b);
  };
  for (uint32_t tag : {TIFFTAG_SUBFILETYPE, TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH,
                       TIFFTAG_ROWSPERSTRIP, TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH})
    copy32(tag);
  copy16(TIFFTAG_COMPRESSION);  // first: the codec's own tags follow
  for (uint32_t tag :
       {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC, TIFFTAG_FILLORDER,
        TIFFTAG_ORIENTATION, TIFFTAG_PLANARCONFIG, TIFFTAG_RESOLUTIONUNIT, TIFFTAG_THRESHHOLDING,
        TIFFTAG_MINSAMPLEVALUE, TIFFTAG_MAXSAMPLEVALUE, TIFFTAG_SAMPLEFORMAT,
        TIFFTAG_YCBCRPOSITIONING, TIFFTAG_INKSET})
    copy16(tag);
  for (uint32_t tag :
       {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION, TIFFTAG_XPOSITION, TIFFTAG_YPOSITION})
    copyFloat(tag);
  for (uint32_t tag :
       {TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL,
        TIFFTAG_SOFTWARE, TIFFTAG_DATETIME, TIFFTAG_ARTIST, TIFFTAG_HOSTCOMPUTER, TIFFTAG_PAGENAME})
    copyText(tag);
  copyPair(TIFFTAG_PAGENUMBER);
  copyPair(TIFFTAG_YCBCRSUBSAMPLING);
  // Codec tags exist only for their codec; asking another codec for them is an error.
  if (compression == COMPRESSION_CCITTFAX3) copy32(TIFFTAG_GROUP3OPTIONS);
  if (compression == COMPRESSION_CCITTFAX4) copy32(TIFFTAG_GROUP4OPTIONS);
  if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
      compression == COMPRESSION_DEFLATE)
    copy16(TIFFTAG_PREDICTOR);
  if (compression == COMPRESSION_JPEG) {
    uint32_t count = 0;
    void* tables = nullptr;
    if (TIFFGetField(i, TIFFTAG_JPEGTABLES, &count, &tables) && count > 0 && tables)
      TIFFSetField(o, TIFFTAG_JPEGTABLES, count, tables);
  }
  {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(i, TIFFTAG_COLORMAP, &r, &g, &b)) TIFFSetField(o, TIFFTAG_COLORMAP, r, g, b);
    uint16_t count = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(i, TIFFTAG_EXTRASAMPLES, &count, &extra))
      TIFFSetField(o, TIFFTAG_EXTRASAMPLES, count, extra);
    float* blackWhite = nullptr;
    if (TIFFGetField(i, TIFFTAG_REFERENCEBLACKWHITE, &blackWhite))
      TIFFSetField(o, TIFFTAG_REFERENCEBLACKWHITE, blackWhite);
  }

  const bool tiled = TIFFIsTiled(i);
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(i) : TIFFNumberOfStrips(i);
  uint64_t* sizes = nullptr;
  if (!TIFFGetField(i, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes) || !sizes)
    in.Fail("the page's data cannot be found");
  std::vector<uint8_t> data;
  for (uint32_t n = 0; n < pieces; ++n) {
    if (sizes[n] > kMaxPageBytes) in.Fail("the page is too large");
    data.resize(size_t(sizes[n]));
    const tmsize_t size = tmsize_t(sizes[n]);
    const tmsize_t got = tiled ? TIFFReadRawTile(i, n, data.data(), size)
                               : TIFFReadRawStrip(i, n, data.data(), size);
    if (got != size) in.Fail("the page's data is cut short");
    const tmsize_t put = tiled ? TIFFWriteRawTile(o, n, data.data(), size)
                               : TIFFWriteRawStrip(o, n, data.data(), size);
    if (put != size) out.FailWrite("cannot write the page");
  }
  if (!TIFFWriteDirectory(o)) out.FailWrite("cannot write the page");
}

// Writes a new file through a temporary name in the same folder and a rename.
void WriteThroughTemp(const fs::path& path, const std::function<void(const TTiffHandle&)>& Write,
                      rtl::TSync sync = rtl::TSync::Durable) {
  // What a write here that was killed left beside its file goes before this one adds its own.
  rtl::SweepFolderOnce(path.has_parent_path() ? path.parent_path() : fs::path("."));
  std::string temp;
  const int fd = rtl::CreateTempFile(path.string(), rtl::TTempName::Tilde, temp);
  try {
    // What goes wrong is said of the file, not of its temporary name.
    TTiffHandle h(fd, path);
    errno = 0;  // what libtiff's first error finds there is its cause
    Write(h);
    h.Close();
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
  if (!rtl::CommitTempFile(temp, path.string(), sync))
    throw Exception("TIFF file " + path.string() + ": cannot replace the file (" +
                    std::error_code(errno, std::generic_category()).message() + ")");
}

}  // namespace

TTiffPageOptions TTiffPageInfo::Options() const {
  TTiffPageOptions o;
  o.Compression = Compression;
  o.Photometric =
      Photometric == PHOTOMETRIC_MINISBLACK ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
  o.BitsPerSample = BitsPerSample;
  o.XResolution = XResolution;
  o.YResolution = YResolution;
  o.ResolutionUnit = ResolutionUnit;
  return o;
}

TTiffFile::TTiffFile(fs::path path) : path_(std::move(path)) {}

int TTiffFile::PageCount() const {
  TTiffHandle h(path_, "r");
  return CountPages(h);
}

TTiffPageInfo TTiffFile::PageInfo(int page) const {
  TTiffHandle h(path_, "r");
  SelectPage(h, page);
  return ReadInfo(h);
}

TBitmap TTiffFile::ReadPage(int page) const {
  TTiffHandle h(path_, "r");
  SelectPage(h, page);
  return ReadCurrent(h);
}

// Page files up to this size are read whole (a letter page in G4 is some tens of KB); larger
// ones, many pages or colour, are mapped by libtiff, which then reads only the page's parts.
constexpr uint64_t kReadWhole = 4 << 20;

// The reader's open file and the page it stands on.
struct TTiffPageReader::TState {
  TState(const fs::path& path, int page) : handle(path, kReadWhole) {
    std::string opened = handle.Error();
    count = CountPages(handle);
    handle.SetError(std::move(opened));  // what counting met is no cause of the page's failure
    SelectPage(handle, page);
    info = ReadInfo(handle);
  }
  TTiffHandle handle;
  int count = 0;
  TTiffPageInfo info;
  uint32_t nextLine = 0;  // of a bilevel page read a part at a time
  bool failed = false;
  std::vector<uint8_t> scratch;  // the line DecodeSomeLines decodes into
};

TTiffPageReader::TTiffPageReader(const fs::path& path, int page)
    : state_(std::make_unique<TState>(path, page)) {}

TTiffPageReader::~TTiffPageReader() = default;

int TTiffPageReader::PageCount() const { return state_->count; }

void TTiffPageReader::GoToPage(int page) {
  TState& s = *state_;
  SelectPage(s.handle, page);
  s.info = ReadInfo(s.handle);
  s.nextLine = 0;
  s.failed = false;
  s.scratch.clear();
}

const TTiffPageInfo& TTiffPageReader::Info() const { return state_->info; }

bool TTiffPageReader::Bilevel() const {
  return RoadOf(state_->handle, state_->info) == TRoad::Bilevel;
}

void TTiffPageReader::ReadLines(const std::function<uint8_t*(uint32_t y)>& lineAt) {
  ReadSomeLines(UINT32_MAX, lineAt);
}

bool TTiffPageReader::ReadSomeLines(uint32_t Count,
                                    const std::function<uint8_t*(uint32_t y)>& lineAt) {
  TState& s = *state_;
  if (s.failed) s.handle.Fail("the page could not be read");
  if (s.nextLine == 0) {
    if (!Bilevel()) s.handle.Fail("the page is not bilevel");
    CheckSize(s.handle, s.info, 1);
  }
  const uint32_t end = s.info.Height - s.nextLine > Count ? s.nextLine + Count : s.info.Height;
  s.failed = true;  // until the lines are in
  ReadBilevelLines(s.handle, s.info, lineAt, s.nextLine, end);
  s.failed = false;
  s.nextLine = end;
  return end == s.info.Height;
}

namespace {
// Draws a decoded fax line nowhere. The runs are checked by the decoder before a line is drawn,
// so a page decodes with the same outcome as with libtiff's own drawing.
void DrawNoRuns(unsigned char*, uint32_t*, uint32_t*, uint32_t) {}
}  // namespace

bool TTiffPageReader::DecodeSomeLines(uint32_t Count) {
  TState& s = *state_;
  if (s.nextLine == 0 && s.scratch.empty()) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(s.handle.get(), TIFFTAG_COMPRESSION, &compression);
    const bool fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
                     compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
    // Drawing the runs into the line is half the decode of a mostly white page.
    if (fax && Bilevel()) TIFFSetField(s.handle.get(), TIFFTAG_FAXFILLFUNC, &DrawNoRuns);
  }
  return ReadSomeLines(Count, [&s](uint32_t) {
    if (s.scratch.empty()) s.scratch.resize((size_t(s.info.Width) + 7) / 8);
    return s.scratch.data();
  });
}

void TTiffPageReader::DecodeWhole() {
  TState& s = *state_;
  s.handle.Watch();
  if (Bilevel()) {
    while (!DecodeSomeLines(4096)) {
    }
  } else {
    Read();
  }
  std::string heard = s.handle.Heard();
  if (heard.empty()) return;
  s.failed = true;
  s.handle.SetError(std::move(heard));
  s.handle.Fail("the page's data is damaged");
}

TBitmap TTiffPageReader::Read() { return ReadCurrent(state_->handle); }

std::vector<TTiffPage> TTiffFile::ReadAll() const {
  TTiffHandle h(path_, "r");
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

void TTiffFile::WriteAll(const fs::path& path, const std::vector<TTiffPage>& pages,
                         rtl::TSync sync) {
  if (pages.empty()) throw Exception("TIFF file " + path.string() + ": no pages to write");
  WriteThroughTemp(
      path,
      [&pages](const TTiffHandle& h) {
        for (const TTiffPage& page : pages) WriteOne(h, page.Image, page.Options);
      },
      sync);
}

void TTiffFile::WritePageFile(const fs::path& path, const TBitmap& image,
                              const TTiffPageOptions& options, rtl::TSync sync) {
  WriteThroughTemp(
      path, [&](const TTiffHandle& h) { WriteOne(h, image, options); }, sync);
}

void TTiffFile::CopyPageFile(const fs::path& path, TTiffPageReader& from, rtl::TSync sync) {
  WriteThroughTemp(
      path, [&](const TTiffHandle& h) { CopyPage(from.state_->handle, h); }, sync);
}

void TTiffFile::ReplacePage(int page, const TBitmap& image, TTiffCompression compression) {
  TTiffHandle in(path_, "r");
  const int count = CountPages(in);
  CheckIndex(page, count);
  SelectPage(in, page);
  TTiffPageOptions options = ReadInfo(in).Options();
  options.Compression = compression;
  WriteThroughTemp(path_, [&](const TTiffHandle& out) {
    for (int i = 0; i < count; ++i) {
      SelectPage(in, i);
      if (i == page) WriteOne(out, image, options);
      else CopyPage(in, out);
    }
  });
}

void TTiffFile::WritePage(int page, const TBitmap& image) {
  std::vector<TTiffPage> pages = ReadAll();
  CheckIndex(page, int(pages.size()));
  pages[size_t(page)].Image = image;
  WriteAll(path_, pages);
}

void TTiffFile::WritePage(int page, const TBitmap& image, TTiffCompression compression) {
  std::vector<TTiffPage> pages = ReadAll();
  CheckIndex(page, int(pages.size()));
  pages[size_t(page)].Image = image;
  pages[size_t(page)].Options.Compression = compression;
  WriteAll(path_, pages);
}

void TTiffFile::AppendPage(const TBitmap& image, const TTiffPageOptions& options) {
  AppendPages([&](const TAppender& Out) { Out.Add(image, options); });
}

void TTiffFile::AppendPages(const std::function<void(const TAppender& Out)>& AddPages) {
  InsertPages(INT_MAX, AddPages);
}

void TTiffFile::InsertPages(int index, const std::function<void(const TAppender& Out)>& AddPages) {
  std::error_code ec;
  std::optional<TTiffHandle> in;
  int count = 0;
  if (fs::exists(path_, ec)) {
    in.emplace(path_, "r");
    count = CountPages(*in);
  }
  const int at = std::clamp(index, 0, count);
  struct TNothingAdded {};  // the file stays as it is
  try {
    WriteThroughTemp(path_, [&](const TTiffHandle& out) {
      const auto copy = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
          SelectPage(*in, i);
          CopyPage(*in, out);
        }
      };
      copy(0, at);
      int added = 0;
      const TAppender appender{[&](const TBitmap& image, const TTiffPageOptions& options) {
                                 WriteOne(out, image, options);
                                 ++added;
                               },
                               [&](TTiffPageReader& from) {
                                 CopyPage(from.state_->handle, out);
                                 ++added;
                               }};
      AddPages(appender);
      if (added == 0) throw TNothingAdded{};
      copy(at, count);
    });
  } catch (const TNothingAdded&) {
  }
}

void TTiffFile::InsertPage(int index, const TBitmap& image, const TTiffPageOptions& options) {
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

namespace {

// The pages of a classic TIFF file (either byte order) held in bytes when each page's directory
// has its size, a compression and its strips or tiles, as many as its layout asks for, all inside
// the bytes; 0 when that is not certain (BigTIFF, unusual value types, a tag twice, pieces that do
// not match the layout, anything cut or looping): libtiff reads the file then. Uncompressed pages
// and empty pieces are left to libtiff too: it puts its own sizes in place of theirs.
int WholePagesOf(std::string_view b) {
  if (b.size() < 8 || (b.compare(0, 2, "II") != 0 && b.compare(0, 2, "MM") != 0)) return 0;
  const bool little = b[0] == 'I';
  auto u16 = [&](uint64_t at) -> uint32_t {
    const auto lo = uint8_t(b[at + (little ? 0 : 1)]), hi = uint8_t(b[at + (little ? 1 : 0)]);
    return uint32_t(lo) | uint32_t(hi) << 8;
  };
  auto u32 = [&](uint64_t at) -> uint32_t {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 0;
  const uint64_t size = b.size();
  struct TEntry {
    uint32_t type = 0, count = 0;
    uint64_t at = 0;  // where the values are
  };
  // The i-th value of a SHORT or LONG entry.
  auto value = [&](const TEntry& e, uint32_t i) -> uint64_t {
    return e.type == 3 ? u16(e.at + 2ull * i) : u32(e.at + 4ull * i);
  };
  std::vector<uint64_t> seen;
  for (uint64_t ifd = u32(4); ifd != 0;) {
    if (ifd + 2 > size || seen.size() >= 4096 ||
        std::find(seen.begin(), seen.end(), ifd) != seen.end())
      return 0;
    seen.push_back(ifd);
    const uint32_t n = u16(ifd);
    if (ifd + 2 + 12ull * n + 4 > size) return 0;
    // What says how many strips or tiles the page has: one SHORT or LONG each.
    uint64_t width = 0, height = 0, samples = 1, rowsPerStrip = UINT32_MAX, planar = 1;
    uint64_t tileWidth = 0, tileLength = 0, compression = 1;
    TEntry offsets, counts;
    uint32_t pieceTag = 0;  // 273 for strips, 324 for tiles
    std::vector<uint32_t> read;
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t entry = ifd + 2 + 12ull * i;
      const uint32_t tag = u16(entry);
      TEntry e{u16(entry + 2), u32(entry + 4), entry + 8};
      uint64_t* layout = tag == 256   ? &width
                         : tag == 257 ? &height
                         : tag == 259 ? &compression
                         : tag == 277 ? &samples
                         : tag == 278 ? &rowsPerStrip
                         : tag == 284 ? &planar
                         : tag == 322 ? &tileWidth
                         : tag == 323 ? &tileLength
                                      : nullptr;
      const bool piece = tag == 273 || tag == 279 || tag == 324 || tag == 325;
      if (!layout && !piece) continue;
      // Which of two values libtiff keeps is its own affair.
      if (std::find(read.begin(), read.end(), tag) != read.end()) return 0;
      read.push_back(tag);
      if (layout) {
        if ((e.type != 3 && e.type != 4) || e.count != 1) return 0;
        *layout = value(e, 0);
        continue;
      }
      if ((e.type != 3 && e.type != 4) || e.count == 0) return 0;
      const uint64_t bytes = uint64_t(e.count) * (e.type == 3 ? 2 : 4);
      if (bytes > 4) e.at = u32(entry + 8);
      if (e.at + bytes > size) return 0;
      const uint32_t kind = tag == 273 || tag == 279 ? 273 : 324;
      if (pieceTag != 0 && pieceTag != kind) return 0;
      pieceTag = kind;
      (tag == 273 || tag == 324 ? offsets : counts) = e;
    }
    if (!width || !height || offsets.count == 0 || offsets.count != counts.count) return 0;
    if (compression == 1) return 0;
    // As many pieces as the page's layout asks for, or libtiff makes up its own.
    const bool tiled = tileWidth || tileLength;
    if (tiled != (pieceTag == 324)) return 0;
    if (samples == 0 || rowsPerStrip == 0 || (tiled && (!tileWidth || !tileLength))) return 0;
    uint64_t pieces =
        tiled ? (width + tileWidth - 1) / tileWidth : (height + rowsPerStrip - 1) / rowsPerStrip;
    if ((tiled &&
         __builtin_mul_overflow(pieces, (height + tileLength - 1) / tileLength, &pieces)) ||
        (planar == 2 && __builtin_mul_overflow(pieces, samples, &pieces)) ||
        offsets.count != pieces)
      return 0;
    for (uint32_t i = 0; i < offsets.count; ++i) {
      const uint64_t offset = value(offsets, i), count = value(counts, i);
      if (count == 0 || offset > size || count > size - offset) return 0;
    }
    ifd = u32(ifd + 2 + 12ull * n);
  }
  return int(seen.size());
}

}  // namespace

int TTiffFile::WholePageCount() const {
  // A page file is mostly small: its directories are read from its bytes at once. What that
  // does not vouch for, libtiff reads, and names what is wrong.
  std::error_code sizeError;
  std::string bytes;
  if (fs::file_size(path_, sizeError) <= kReadWhole && !sizeError &&
      rtl::ReadWholeFile(path_.string(), bytes))
    if (const int pages = WholePagesOf(bytes); pages > 0) return pages;

  // Read, not mapped: only the directories are read, and unmapping costs more than that.
  TTiffHandle h(path_, "rm");
  std::error_code ec;
  const uint64_t size = fs::file_size(path_, ec);
  if (ec) h.Fail("cannot read its size (" + ec.message() + ")");
  TIFF* tif = h.get();
  // What the viewer and the page reader will count; a page past it (its directory ends before
  // the pointer to the next) is in a file cut short.
  const int count = CountPages(h);
  for (int page = 1;; ++page) {
    const uint32_t pieces = TIFFNumberOfStrips(tif);  // strips, or tiles
    if (pieces == 0) h.Fail("page " + std::to_string(page) + " has no image data");
    for (uint32_t i = 0; i < pieces; ++i) {
      const uint64_t offset = TIFFGetStrileOffset(tif, i);
      const uint64_t length = TIFFGetStrileByteCount(tif, i);
      // libtiff gives a piece the file leaves out as empty.
      if (length == 0 || offset > size || length > size - offset)
        h.Fail("page " + std::to_string(page) + " is cut short");
    }
    const bool last = TIFFLastDirectory(tif);
    if (last && page == count) return page;
    if (last || page >= count) h.Fail("page " + std::to_string(page + 1) + " is cut short");
    if (!TIFFReadDirectory(tif)) h.Fail("page " + std::to_string(page + 1) + " cannot be read");
  }
}

}  // namespace corvinel::image
