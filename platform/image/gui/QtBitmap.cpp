/*
 * Converts pages between TBitmap and QImage by choosing matching pixel formats and copying line by
 * line. One-bit images are first brought to a single form, bit 1 for black, so their bits can be
 * copied unchanged in either direction. Bilevel pages from an open reader skip the TBitmap and are
 * decoded into the QImage's own memory.
 */
#include "platform/image/gui/QtBitmap.h"

#include <cstring>

namespace corvinel::image {

namespace {

// Setting this table does not touch the bits, so they must already have 1 for ink.
QVector<QRgb> BilevelTable() { return {qRgb(255, 255, 255), qRgb(0, 0, 0)}; }

// Lines are copied as raw bytes, so the two formats of a pair must lay out pixels alike. An
// unknown value gives an invalid format, and ToQImage then returns a null image.
QImage::Format QtFormat(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::Mono: return QImage::Format_Mono;
    case TPixelFormat::Grey8: return QImage::Format_Grayscale8;
    case TPixelFormat::Indexed8: return QImage::Format_Indexed8;
    case TPixelFormat::Rgb888: return QImage::Format_RGB888;
    case TPixelFormat::Rgba8888: return QImage::Format_RGBA8888;
  }
  return QImage::Format_Invalid;
}

// Copies the lines of a QImage already in the bitmap's format.
TBitmap CopyLines(const QImage& image, TPixelFormat format) {
  // Copied line by line because QImage pads its lines to 4 bytes, which the bitmap need not do. A
  // palette is left to the caller.
  TBitmap bitmap(uint32_t(image.width()), uint32_t(image.height()), format);
  for (uint32_t y = 0; y < bitmap.Height(); ++y)
    std::memcpy(bitmap.Line(y), image.constScanLine(int(y)), bitmap.BytesPerLine());
  return bitmap;
}

}  // namespace

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.IsNull()) return QImage();
  QImage image(int(bitmap.Width()), int(bitmap.Height()), QtFormat(bitmap.Format()));
  if (image.isNull()) return image;
  if (bitmap.Format() == TPixelFormat::Mono) image.setColorTable(BilevelTable());
  if (bitmap.Format() == TPixelFormat::Indexed8) {
    QVector<QRgb> table;
    for (uint32_t c : bitmap.Palette)
      table.push_back(qRgb(int(Red(c)), int(Green(c)), int(Blue(c))));
    image.setColorTable(table);
  }
  for (uint32_t y = 0; y < bitmap.Height(); ++y)
    std::memcpy(image.scanLine(int(y)), bitmap.Line(y), bitmap.BytesPerLine());
  return image;
}

TBitmap FromQImage(const QImage& image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return TBitmap();
  // Tested before allGray(), which a black and white image also passes; it would otherwise be
  // stored as Grey8.
  if (image.depth() == 1) return CopyLines(ToBilevel(image), TPixelFormat::Mono);
  if (image.format() == QImage::Format_Indexed8 && !image.allGray()) {
    TBitmap bitmap = CopyLines(image, TPixelFormat::Indexed8);
    for (QRgb c : image.colorTable())
      bitmap.Palette.push_back(Rgb(unsigned(qRed(c)), unsigned(qGreen(c)), unsigned(qBlue(c))));
    return bitmap;
  }
  if (image.allGray())
    return CopyLines(image.convertToFormat(QImage::Format_Grayscale8), TPixelFormat::Grey8);
  // Transparency is lost here: an image with alpha comes back as plain RGB.
  return CopyLines(image.convertToFormat(QImage::Format_RGB888), TPixelFormat::Rgb888);
}

bool IsBilevel(const QImage& image) { return !image.isNull() && image.depth() == 1; }

QImage ToBilevel(const QImage& image) {
  if (image.isNull()) return image;
  if (image.depth() == 1) {
    QImage mono = image.convertToFormat(QImage::Format_Mono);
    const QVector<QRgb> table = mono.colorTable();
    // With the table {black, white} a black pixel is 0; flipping makes it 1, which the new table
    // shows as black again. Bits and table must change together.
    const bool inkIsZero = table.size() == 2 && qGray(table[0]) < qGray(table[1]);
    if (inkIsZero) mono.invertPixels();
    mono.setColorTable(BilevelTable());
    return mono;
  }
  // Qt's grey levels, thresholded as the TIFF layer thresholds.
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  // The argument is a TBitmap, so this is the bitmap's own ToBilevel and not a call of this
  // function.
  return ToQImage(image::ToBilevel(CopyLines(grey, TPixelFormat::Grey8)));
}

QImage ReadQImage(const std::filesystem::path& file, int page) {
  return ToQImage(TTiffFile(file).ReadPage(page));
}

QImage ReadQImage(TTiffPageReader& reader, QImage reuse) {
  if (!reader.Bilevel()) return ToQImage(reader.Read());
  const QSize size(int(reader.Info().Width), int(reader.Info().Height));
  QImage image;
  uchar* bits = nullptr;  // the lines, found once: scanLine checks for sharing on every call
  qsizetype perLine = 0;
  reader.ReadLines([&](uint32_t y) -> uint8_t* {
    if (y == 0) {
      // Taken once the page's size has been checked; the lines of a reused image are all written.
      const bool fits =
          reuse.size() == size && reuse.format() == QImage::Format_Mono && reuse.isDetached();
      image = fits ? std::move(reuse) : QImage(size, QImage::Format_Mono);
      if (image.isNull()) return nullptr;
      // A reused image may carry another colour table, as any 1-bit page can be kept as the spare.
      image.setColorTable(BilevelTable());
      bits = image.bits();
      perLine = image.bytesPerLine();
    }
    return bits + perLine * qsizetype(y);
  });
  return image;
}

}  // namespace corvinel::image
