#pragma once
// A page's pixels without any GUI library: what the TIFF layer reads and writes.
//
// One 1-bit convention for the whole system: a Mono bitmap has bit 1 = black (ink is 1, as in fax
// images), most significant bit first, whatever the file's photometric says.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace corvinel::image {

enum class TPixelFormat : uint8_t {
  Mono,      // 1 bit, 1 = black
  Grey8,     // 0 = black, 255 = white
  Indexed8,  // one byte per pixel into Palette
  Rgb888,    // R, G, B bytes
  Rgba8888,  // R, G, B, A bytes
};

// 0xRRGGBB, as the palette and Pixel() give colours.
constexpr uint32_t Rgb(unsigned r, unsigned g, unsigned b) {
  return (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}
constexpr unsigned Red(uint32_t c) { return (c >> 16) & 0xFF; }
constexpr unsigned Green(uint32_t c) { return (c >> 8) & 0xFF; }
constexpr unsigned Blue(uint32_t c) { return c & 0xFF; }
// The brightness a colour counts as when it is made grey or bilevel.
constexpr unsigned Grey(uint32_t c) { return (Red(c) * 11 + Green(c) * 16 + Blue(c) * 5) / 32; }

class TBitmap {
 public:
  // For a reader that writes every byte of every line before anything reads the bitmap: the
  // memory is left as it comes, not cleared first (a page's worth of writes saved).
  struct TUnfilled {};

  TBitmap() = default;
  // White (Mono, Grey8), zero otherwise. Throws std::bad_alloc when the memory is not there.
  TBitmap(uint32_t width, uint32_t height, TPixelFormat format);
  TBitmap(uint32_t width, uint32_t height, TPixelFormat format, TUnfilled);

  bool IsNull() const { return width_ == 0 || height_ == 0; }
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  TPixelFormat Format() const { return format_; }
  bool IsBilevel() const { return !IsNull() && format_ == TPixelFormat::Mono; }
  size_t BytesPerLine() const { return stride_; }
  uint8_t* Line(uint32_t y) { return bits_.data() + size_t(y) * stride_; }
  const uint8_t* Line(uint32_t y) const { return bits_.data() + size_t(y) * stride_; }

  // Indexed8 only: the colours of the indexes.
  std::vector<uint32_t> Palette;

  // The colour at (x, y) as 0xRRGGBB; the index (or the bit of a Mono page) at (x, y).
  uint32_t Pixel(uint32_t x, uint32_t y) const;
  unsigned Index(uint32_t x, uint32_t y) const;
  // Mono: ink at (x, y); outside the page nothing happens.
  void SetInk(uint32_t x, uint32_t y, bool ink = true);
  // True when every pixel is a shade of grey.
  bool AllGrey() const;

 private:
  // Leaves the bytes a vector adds without a value uninitialised rather than zero.
  template <class T>
  struct TDefaultInit : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
      using other = TDefaultInit<U>;
    };
    TDefaultInit() = default;
    template <class U>
    TDefaultInit(const TDefaultInit<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
      ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
  };

  uint32_t width_ = 0, height_ = 0;
  TPixelFormat format_ = TPixelFormat::Mono;
  size_t stride_ = 0;
  std::vector<uint8_t, TDefaultInit<uint8_t>> bits_;
};

// The bitmap in the 1-bit form; grey and colour are thresholded at half brightness.
TBitmap ToBilevel(const TBitmap& bitmap);

}  // namespace corvinel::image
