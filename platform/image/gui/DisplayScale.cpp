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

// The grey of a screen pixel with `ink` inked page pixels among the `area` it covers: 255 less
// the rounded share of ink (white for no ink).
inline uint8_t GreyLevel(uint32_t ink, uint32_t area) {
  return uint8_t(255 - (255u * ink + area / 2) / area);
}

// The grey levels of every ink count of one area, looked up instead of divided out for each
// screen pixel. A screen pixel covers one of at most four areas (its columns and its rows each
// come in two counts), so a few tables serve a whole page; a large area has none.
class TGreyLevels {
 public:
  const uint8_t* Of(uint32_t area) {
    if (area == 0 || area > kLargest) return nullptr;
    for (TTable& t : tables_)
      if (t.area == area) return t.levels.data();
    TTable& t = tables_[next_++ % tables_.size()];
    t.area = area;
    t.levels.resize(area + 1);
    for (uint32_t i = 0; i <= area; ++i) t.levels[i] = GreyLevel(i, area);
    return t.levels.data();
  }

 private:
  static constexpr uint32_t kLargest = 1 << 14;
  struct TTable {
    uint32_t area = 0;
    std::vector<uint8_t> levels;
  };
  std::array<TTable, 4> tables_;
  size_t next_ = 0;
};

// A 1-bit page averaged straight into grey: each screen pixel is the share of ink among the page
// pixels it covers. The rows of a screen row are added up a byte at a time, each of the byte's
// 8 pixel positions in its own lane, and each screen column then takes the lanes of the page
// columns it covers. Pages are mostly white: words without ink are passed over, and only the
// screen columns under words with ink are worked out; inside those the work has no branches, as
// ink and white bytes alternate there without a pattern. No full size grey copy is made.
QImage ReduceBilevel(const QImage& page, QSize size) {
  const int w = page.width(), h = page.height();
  const int outW = size.width(), outH = size.height();
  // Ink is the darker of the two table entries; with ink as bit 0 the bytes are flipped.
  const bool inkIsOne = qGray(page.color(1)) <= qGray(page.color(0));
  const uint8_t flip = inkIsOne ? 0x00 : 0xFF;
  uint64_t white;
  std::memset(&white, flip, sizeof white);
  const int bytes = (w + 7) / 8;
  // The page columns of each screen column: from a lane of byte `first` to a lane of byte
  // `last`, whole bytes between; the masks keep the lanes of the two end bytes.
  struct TColumn {
    int first, last;
    uint64_t firstLanes, lastLanes;
  };
  std::vector<TColumn> columns(outW, {bytes, -1, 0, 0});
  std::vector<int> columnOf(bytes);  // the screen column of a byte's first pixel
  std::vector<uint32_t> span(outW, 0);
  for (int x = 0; x < w; ++x) {
    const int column = int(int64_t(x) * outW / w);
    const int b = x / 8;
    const uint64_t lane = uint64_t(0xFF) << (8 * (x % 8));
    TColumn& c = columns[column];
    if (c.first == bytes) c.first = b;
    if (b == c.first) c.firstLanes |= lane;
    if (b != c.last) c.lastLanes = 0;
    c.last = b;
    c.lastLanes |= lane;
    if (x % 8 == 0) columnOf[b] = column;
    ++span[column];
  }
  for (TColumn& c : columns)
    if (c.first == c.last) c.lastLanes = 0;  // one byte: counted once
  // A screen column covers one of two counts of page columns: the larger is `wide`.
  const uint32_t narrow = *std::min_element(span.begin(), span.end());
  const uint32_t maxSpan = *std::max_element(span.begin(), span.end());
  std::vector<uint8_t> wide(outW);
  for (int ox = 0; ox < outW; ++ox) wide[ox] = span[ox] != narrow;
  // Lane counts of the rows added since the last share-out; at most 31 rows, so that the 8
  // lanes of a byte sum to less than 256.
  std::vector<uint64_t> lanes(bytes, 0);
  // The bytes with ink in the rows added since, a whole word for any ink in it.
  int first = bytes, end = 0;
  // The ink those rows give screen column ox.
  auto columnInk = [&](int ox) {
    const TColumn& c = columns[ox];
    uint32_t sum = LaneSum(lanes[c.first], c.firstLanes) + LaneSum(lanes[c.last], c.lastLanes);
    for (int b = c.first + 1; b < c.last; ++b) sum += LaneSum(lanes[b], ~uint64_t(0));
    return sum;
  };
  // The screen columns over the bytes with ink: [from, to), empty without ink.
  auto inkColumns = [&](int& from, int& to) {
    from = first < end ? columnOf[first] : 0;
    to = first < end ? (end < bytes ? columnOf[end] : outW - 1) + 1 : 0;
  };
  auto startOver = [&] {
    if (first < end) std::fill(lanes.begin() + first, lanes.begin() + end, 0);
    first = bytes;
    end = 0;
  };
  // Adds a word of a line (n bytes from b) that has ink.
  auto add = [&](const uchar* at, int b, int n) {
    for (int i = 0; i < n; ++i) lanes[b + i] += kSpread[uint8_t(at[i] ^ flip)];
    first = std::min(first, b);
    end = std::max(end, b + n);
  };
  // Screen rows of more than 31 page rows add their ink up here, 31 rows at a time.
  std::vector<uint32_t> ink(outW, 0);
  int inkFirst = outW, inkEnd = 0;
  auto shareOut = [&] {
    int from, to;
    inkColumns(from, to);
    for (int ox = from; ox < to; ++ox) ink[ox] += columnInk(ox);
    inkFirst = std::min(inkFirst, from);
    inkEnd = std::max(inkEnd, to);
    startOver();
  };
  const int words = bytes / 8, tail = bytes % 8;
  TGreyLevels levels;
  QImage out(outW, outH, QImage::Format_Grayscale8);
  int y = 0;
  for (int oy = 0; oy < outH; ++oy) {
    const int rowEnd = int(int64_t(oy + 1) * h / outH);
    int rows = 0;
    for (; y < rowEnd; ++y, ++rows) {
      if (rows > 0 && rows % 31 == 0) shareOut();
      const uchar* line = page.constScanLine(y);
      for (int k = 0; k < words; ++k) {
        uint64_t word;
        std::memcpy(&word, line + 8 * k, sizeof word);
        if (word != white) add(line + 8 * k, 8 * k, 8);
      }
      for (int i = 0; i < tail; ++i)
        if (uint8_t(line[8 * words + i] ^ flip)) {
          add(line + 8 * words, 8 * words, tail);
          break;
        }
    }
    uchar* dst = out.scanLine(oy);
    const uint8_t* level[2] = {levels.Of(narrow * uint32_t(rows)),
                               levels.Of((narrow + 1) * uint32_t(rows))};
    int from, to;
    if (rows <= 31 && level[0] && level[1]) {
      // The usual screen row: its ink goes straight to its grey levels.
      inkColumns(from, to);
      if (maxSpan <= 8) {
        // No screen column covers more than 8 page columns: it takes the end lanes of one byte
        // and the first lanes of the next, which sit apart, so one sum of both serves.
        for (int ox = from; ox < to; ++ox) {
          const TColumn& c = columns[ox];
          dst[ox] = level[wide[ox]][LaneSum(
              (lanes[c.first] & c.firstLanes) | (lanes[c.last] & c.lastLanes), ~uint64_t(0))];
        }
      } else {
        for (int ox = from; ox < to; ++ox) dst[ox] = level[wide[ox]][columnInk(ox)];
      }
      startOver();
    } else {
      shareOut();
      from = std::min(inkFirst, inkEnd);
      to = inkEnd;
      for (int ox = from; ox < to; ++ox) {
        const uint32_t area = span[ox] * uint32_t(rows);
        dst[ox] = level[0] && level[1] ? level[wide[ox]][ink[ox]]
                  : ink[ox] && area    ? GreyLevel(ink[ox], area)
                                       : 255;
        ink[ox] = 0;
      }
      inkFirst = outW;
      inkEnd = 0;
    }
    // Outside the columns under ink the screen row is white.
    std::memset(dst, 255, size_t(from));
    std::memset(dst + to, 255, size_t(outW - to));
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
