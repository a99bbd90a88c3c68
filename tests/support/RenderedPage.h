#pragma once
// Typed pages for OCR tests: text drawn at 300 dpi on a Letter page, optionally skewed, written as
// a bilevel Group 4 TIFF as a scanner would give it.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/image/TiffFile.h"
#include "platform/image/gui/QtBitmap.h"

namespace corvinel::testing {

struct TTypedBlock {
  int Left = 300;  // pixels at 300 dpi
  int Top = 300;
  QStringList Lines;
  int PointSize = 12;
  bool Boxed = false;  // in a ruled box, as a recorder's stamp
};

// The box of a boxed block: its edges kBoxMargin pixels off the text, kBoxEdge thick.
inline constexpr int kBoxMargin = 24;
inline constexpr int kBoxEdge = 8;

inline constexpr int kPageDpi = 300;

inline QImage RenderTypedPage(const std::vector<TTypedBlock>& blocks, double skewDegrees = 0) {
  QImage page(8 * kPageDpi + kPageDpi / 2, 11 * kPageDpi, QImage::Format_Grayscale8);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (skewDegrees != 0) {
    painter.translate(page.width() / 2.0, page.height() / 2.0);
    painter.rotate(skewDegrees);
    painter.translate(-page.width() / 2.0, -page.height() / 2.0);
  }
  painter.setPen(Qt::black);
  for (const TTypedBlock& block : blocks) {
    QFont font("DejaVu Serif");
    font.setPixelSize(block.PointSize * kPageDpi / 72);
    painter.setFont(font);
    int lineHeight = font.pixelSize() * 3 / 2;
    int y = block.Top + font.pixelSize();
    int width = 0;
    for (const QString& line : block.Lines) {
      painter.drawText(block.Left, y, line);
      width = std::max(width, QFontMetrics(font).horizontalAdvance(line));
      y += lineHeight;
    }
    if (block.Boxed) {
      const QRect box(block.Left - kBoxMargin, block.Top - kBoxMargin, width + 2 * kBoxMargin,
                      int(block.Lines.size()) * lineHeight + 2 * kBoxMargin);
      painter.fillRect(box.left(), box.top(), box.width(), kBoxEdge, Qt::black);
      painter.fillRect(box.left(), box.bottom() - kBoxEdge, box.width(), kBoxEdge, Qt::black);
      painter.fillRect(box.left(), box.top(), kBoxEdge, box.height(), Qt::black);
      painter.fillRect(box.right() - kBoxEdge, box.top(), kBoxEdge, box.height(), Qt::black);
    }
  }
  painter.end();
  return page;
}

// A very large page: a page full of typed lines repeated `across` by `down` times, put together
// bilevel (a grey page of that size would take gigabytes).
inline QImage RenderLargeTypedPage(int across, int down) {
  TTypedBlock block{150, 150, {}, 10};
  for (int i = 1; i <= 45; ++i) {
    block.Lines << QString("Lot %1, Block %2, RIVERSIDE ADDITION to the City of Marion, Grant")
                       .arg(i)
                       .arg(i % 7 + 1);
  }
  const QImage tile = image::ToBilevel(RenderTypedPage({block}));
  const int rowBytes = tile.width() / 8;  // whole bytes of each tile's row
  QImage page(rowBytes * 8 * across, tile.height() * down, QImage::Format_Mono);
  page.setColorTable(tile.colorTable());
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < across; ++x)
      std::memcpy(page.scanLine(y) + x * rowBytes, tile.constScanLine(y % tile.height()), rowBytes);
  }
  return page;
}

inline void WriteTypedPages(const std::filesystem::path& file, const std::vector<QImage>& pages) {
  image::TTiffPageOptions options;
  options.Compression = image::TTiffCompression::Group4;
  options.XResolution = options.YResolution = kPageDpi;
  std::filesystem::remove(file);
  image::TTiffFile tiff(file);
  for (const QImage& page : pages)
    tiff.AppendPage(image::FromQImage(image::ToBilevel(page)), options);
}

inline void WriteTypedPage(const std::filesystem::path& file, const QImage& page) {
  WriteTypedPages(file, {page});
}

// The text of blocks as recognised text reads: words by one blank, lines and blocks by "\n".
inline std::string TypedText(const std::vector<TTypedBlock>& blocks) {
  std::string text;
  for (const TTypedBlock& block : blocks) {
    for (const QString& line : block.Lines) {
      if (!text.empty()) text += '\n';
      text += line.simplified().toStdString();
    }
  }
  return text;
}

// Characters right out of all, as one minus the edit distance over the expected length.
inline double CharacterAccuracy(const std::string& expected, const std::string& got) {
  std::vector<size_t> row(got.size() + 1);
  for (size_t j = 0; j <= got.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= expected.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= got.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diagonal + (expected[i - 1] == got[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  if (expected.empty()) return got.empty() ? 1.0 : 0.0;
  return 1.0 - static_cast<double>(row[got.size()]) / static_cast<double>(expected.size());
}

}  // namespace corvinel::testing
