/*
 * Stores an image as rows of packed pixels and reads them back in one common colour form. The
 * format fixes the row length on construction, and the pixel methods find a pixel from its row and
 * that layout. ToBilevel reads any other format through them and writes a Mono bitmap with SetInk.
 */
#include "platform/image/Bitmap.h"

namespace corvinel::image {

namespace {

// Bytes in a row, without padding between rows. Mono rounds up to whole bytes: a width of 10 gives
// 17 / 8, so 2. Widening to size_t first keeps the sum and products from wrapping at 32 bits.
size_t Stride(uint32_t width, TPixelFormat format) {
  switch (format) {
    case TPixelFormat::Mono: return (size_t(width) + 7) / 8;
    case TPixelFormat::Grey8:
    case TPixelFormat::Indexed8: return width;
    case TPixelFormat::Rgb888: return size_t(width) * 3;
    case TPixelFormat::Rgba8888: return size_t(width) * 4;
  }
  return 0;
}

}  // namespace

TBitmap::TBitmap(uint32_t width, uint32_t height, TPixelFormat format)
    : width_(width), height_(height), format_(format), stride_(Stride(width, format)) {
  // Grey8 starts white. Mono starts white as well, because a 0 bit means no ink.
  const uint8_t fill = format == TPixelFormat::Grey8 ? 0xFF : 0;
  bits_.assign(stride_ * height, fill);
}

TBitmap::TBitmap(uint32_t width, uint32_t height, TPixelFormat format, TUnfilled)
    : width_(width), height_(height), format_(format), stride_(Stride(width, format)) {
  bits_.resize(stride_ * height);
}

// The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5. The coordinates
// are not checked here.
unsigned TBitmap::Index(uint32_t x, uint32_t y) const {
  const uint8_t* line = Line(y);
  if (format_ == TPixelFormat::Mono) return (line[x >> 3] >> (7 - (x & 7))) & 1;
  return line[x];
}

uint32_t TBitmap::Pixel(uint32_t x, uint32_t y) const {
  const uint8_t* line = Line(y);
  switch (format_) {
    case TPixelFormat::Mono: return Index(x, y) ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
    case TPixelFormat::Grey8: return Rgb(line[x], line[x], line[x]);
    // An index beyond the palette gives 0 instead of reading past its end.
    case TPixelFormat::Indexed8: return line[x] < Palette.size() ? Palette[line[x]] : 0;
    case TPixelFormat::Rgb888: return Rgb(line[x * 3], line[x * 3 + 1], line[x * 3 + 2]);
    // The fourth byte is left out of the result.
    case TPixelFormat::Rgba8888: return Rgb(line[x * 4], line[x * 4 + 1], line[x * 4 + 2]);
  }
  return 0;
}

void TBitmap::SetInk(uint32_t x, uint32_t y, bool ink) {
  if (format_ != TPixelFormat::Mono || x >= width_ || y >= height_) return;
  uint8_t& byte = Line(y)[x >> 3];
  // For x = 10 this is 0x80 >> 2, so 0x20, the same bit that Index reads.
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  byte = ink ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

bool TBitmap::AllGrey() const {
  auto grey = [](uint32_t c) { return Red(c) == Green(c) && Green(c) == Blue(c); };
  switch (format_) {
    case TPixelFormat::Mono:
    case TPixelFormat::Grey8: return true;
    case TPixelFormat::Indexed8:
      // Judges the whole palette, including colours no pixel uses; an empty palette counts as
      // grey.
      for (uint32_t c : Palette)
        if (!grey(c)) return false;
      return true;
    case TPixelFormat::Rgb888:
    case TPixelFormat::Rgba8888:
      for (uint32_t y = 0; y < height_; ++y)
        for (uint32_t x = 0; x < width_; ++x)
          if (!grey(Pixel(x, y))) return false;
      return true;
  }
  return true;
}

TBitmap ToBilevel(const TBitmap& bitmap) {
  if (bitmap.IsNull() || bitmap.Format() == TPixelFormat::Mono) return bitmap;
  TBitmap mono(bitmap.Width(), bitmap.Height(), TPixelFormat::Mono);
  for (uint32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* src = bitmap.Line(y);
    for (uint32_t x = 0; x < bitmap.Width(); ++x) {
      const unsigned level =
          bitmap.Format() == TPixelFormat::Grey8 ? src[x] : Grey(bitmap.Pixel(x, y));
      // Level 127 becomes ink and 128 stays white, as the new bitmap starts without ink.
      if (level < 128) mono.SetInk(x, y);
    }
  }
  return mono;
}

}  // namespace corvinel::image
