#include "platform/image/gui/DisplayScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvinel::image {

namespace {

// Each byte value with its bits spread one to a byte (the most significant bit in the lowest
// byte): adding spread bytes counts the ink of each of the 8 pixel positions in its own lane.
constexpr auto kSpread = [] {
  std::array<uint64_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v)
    for (unsigned bit = 0; bit < 8; ++bit)
      if (v & (0x80u >> bit)) table[v] |= uint64_t(1) << (8 * bit);
  return table;
}();

// The sum of the lanes of `lanes` that `mask` keeps (each lane of the mask 0 or 0xFF); the sum
// must stay below 256.
inline uint32_t LaneSum(uint64_t lanes, uint64_t mask) {
  return uint32_t(((lanes & mask) * 0x0101010101010101ull) >> 56);
}

// A 1-bit page averaged straight into grey: each screen pixel is the share of ink among the page
// pixels it covers. The rows of a screen row are added up a byte at a time, each of the byte's
// 8 pixel positions in its own lane, and the lanes are then shared out to the screen columns
// they fall on; pages are mostly white, so runs of bytes without ink are passed over a word at a
// time. No full size grey copy of the page is made.
QImage ReduceBilevel(const QImage& page, QSize size) {
  const int w = page.width(), h = page.height();
  const int outW = size.width(), outH = size.height();
  // Ink is the darker of the two table entries; with ink as bit 0 the bytes are flipped.
  const bool inkIsOne = qGray(page.color(1)) <= qGray(page.color(0));
  const uint8_t flip = inkIsOne ? 0x00 : 0xFF;
  uint64_t white;
  std::memset(&white, flip, sizeof white);
  // Each byte of a line split into the screen columns its pixels fall on: (column, lanes).
  struct TPart {
    int column;
    uint64_t lanes;
  };
  const int bytes = (w + 7) / 8;
  std::vector<int> firstPart(bytes + 1);
  std::vector<TPart> parts;
  std::vector<uint32_t> span(outW, 0), ink(outW);
  for (int b = 0; b < bytes; ++b) {
    firstPart[b] = int(parts.size());
    for (int bit = 0; bit < 8 && b * 8 + bit < w; ++bit) {
      const int column = int(int64_t(b * 8 + bit) * outW / w);
      ++span[column];
      if (parts.size() == size_t(firstPart[b]) || parts.back().column != column)
        parts.push_back({column, 0});
      parts.back().lanes |= uint64_t(0xFF) << (8 * bit);
    }
  }
  firstPart[bytes] = int(parts.size());
  // Lane counts of the rows added since the last share-out; at most 31 rows, so that the 8
  // lanes of a byte sum to less than 256.
  std::vector<uint64_t> lanes(bytes, 0);
  std::vector<uint8_t> touched(bytes, 0);
  auto shareOut = [&] {
    for (int b = 0; b < bytes; ++b) {
      if (!touched[b]) continue;
      for (int p = firstPart[b]; p < firstPart[b + 1]; ++p)
        ink[parts[p].column] += LaneSum(lanes[b], parts[p].lanes);
      lanes[b] = 0;
      touched[b] = 0;
    }
  };
  QImage out(outW, outH, QImage::Format_Grayscale8);
  int y = 0;
  for (int oy = 0; oy < outH; ++oy) {
    const int rowEnd = int(int64_t(oy + 1) * h / outH);
    std::fill(ink.begin(), ink.end(), 0u);
    int rows = 0;
    for (; y < rowEnd; ++y, ++rows) {
      if (rows > 0 && rows % 31 == 0) shareOut();
      const uchar* line = page.constScanLine(y);
      int b = 0;
      while (b < bytes) {
        if (b + 8 <= bytes) {
          uint64_t word;
          std::memcpy(&word, line + b, sizeof word);
          if (word == white) {
            b += 8;
            continue;
          }
        }
        const uint8_t v = line[b] ^ flip;
        lanes[b] += kSpread[v];
        touched[b] |= v;
        ++b;
      }
    }
    shareOut();
    uchar* dst = out.scanLine(oy);
    for (int ox = 0; ox < outW; ++ox) {
      const uint32_t area = span[ox] * uint32_t(rows);
      // Most screen pixels have no ink: white without a division.
      dst[ox] = ink[ox] && area ? uchar(255 - (255u * ink[ox] + area / 2) / area) : 255;
    }
  }
  return out;
}

}  // namespace

QSize ScaledSize(QSize page, double percent) {
  if (page.isEmpty() || percent <= 0) return {};
  return {std::max(1, int(page.width() * percent / 100.0)),
          std::max(1, int(page.height() * percent / 100.0))};
}

QImage DisplayImage(const QImage& page, double percent) {
  if (page.isNull() || percent <= 0) return {};
  const QSize size = ScaledSize(page.size(), percent);
  if (size == page.size()) return page;
  if (percent >= 100) return page.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (page.format() == QImage::Format_Mono && page.colorCount() == 2)
    return ReduceBilevel(page, size);
  // Qt's smooth down-scale averages whole areas; it needs a grey or true-colour source.
  QImage source = page;
  if (page.depth() <= 8)
    source = page.allGray() ? page.convertToFormat(QImage::Format_Grayscale8)
                            : page.convertToFormat(QImage::Format_RGB32);
  return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double FitWidthScale(int clientWidth, int scrollBarWidth, int pageWidth) {
  if (pageWidth <= 0) return 0;
  return double(clientWidth - 2 * scrollBarWidth) / pageWidth * 100.0;
}

double BestFitScale(QSize area, QSize page) {
  if (page.isEmpty() || area.isEmpty()) return 0;
  return std::min(double(area.width()) / page.width(), double(area.height()) / page.height()) *
         100.0;
}

}  // namespace corvinel::image
