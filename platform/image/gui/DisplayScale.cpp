#include "platform/image/gui/DisplayScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace corvinel::image {

namespace {

// A 1-bit page averaged straight into grey: each screen pixel is the share of ink among the page
// pixels it covers. Pages are mostly white, so the walk skips whole bytes without ink; no full
// size grey copy of the page is made.
QImage ReduceBilevel(const QImage& page, QSize size) {
  const int w = page.width(), h = page.height();
  const int outW = size.width(), outH = size.height();
  // Ink is the darker of the two table entries; with ink as bit 0 the bytes are flipped.
  const bool inkIsOne = qGray(page.color(1)) <= qGray(page.color(0));
  const uint8_t flip = inkIsOne ? 0x00 : 0xFF;
  std::vector<int> column(w);
  std::vector<uint32_t> span(outW, 0), ink(outW);
  for (int x = 0; x < w; ++x) {
    column[x] = int(int64_t(x) * outW / w);
    ++span[column[x]];
  }
  QImage out(outW, outH, QImage::Format_Grayscale8);
  const int wholeBytes = w / 8;
  int y = 0;
  for (int oy = 0; oy < outH; ++oy) {
    const int rowEnd = int(int64_t(oy + 1) * h / outH);
    std::fill(ink.begin(), ink.end(), 0u);
    int rows = 0;
    for (; y < rowEnd; ++y, ++rows) {
      const uchar* line = page.constScanLine(y);
      for (int b = 0; b < wholeBytes; ++b) {
        uint8_t v = line[b] ^ flip;
        if (!v) continue;
        const int x0 = b * 8;
        for (int bit = 0; v; ++bit, v = uint8_t(v << 1))
          if (v & 0x80) ++ink[column[x0 + bit]];
      }
      for (int x = wholeBytes * 8; x < w; ++x)
        if (((line[x >> 3] ^ flip) >> (7 - (x & 7))) & 1) ++ink[column[x]];
    }
    uchar* dst = out.scanLine(oy);
    for (int ox = 0; ox < outW; ++ox) {
      const uint32_t area = span[ox] * uint32_t(rows);
      dst[ox] = area ? uchar(255 - (255u * ink[ox] + area / 2) / area) : 255;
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
