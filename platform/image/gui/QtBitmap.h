#pragma once
// The QImage adapter of the page bitmaps: what the TIFF layer reads is shown and edited as a
// QImage and written back as a TBitmap. A bilevel page is a QImage of Format_Mono whose colour
// table is {white, black}, so its bits are those of the Mono bitmap (1 = black).
#include <QImage>
#include <filesystem>

#include "platform/image/Bitmap.h"
#include "platform/image/TiffFile.h"

namespace corvinel::image {

QImage ToQImage(const TBitmap& bitmap);
// Any QImage as the bitmap the TIFF writer keeps: 1-bit images in the system's form (an inverted
// colour table is flipped), palette images as Indexed8, grey images as Grey8, the rest as RGB.
TBitmap FromQImage(const QImage& image);

// True for a 1-bit image (any colour table).
bool IsBilevel(const QImage& image);
// The image in the system's 1-bit form (Format_Mono, bit 1 = black); a grey or colour image is
// thresholded at half brightness.
QImage ToBilevel(const QImage& image);

// Page `page` (0-based) of a TIFF file as a QImage; throws Exception as TTiffFile::ReadPage.
QImage ReadQImage(const std::filesystem::path& file, int page);
// The page of an open reader as a QImage. A bilevel page is decoded straight into the image, in
// the memory of `reuse` when that is a bilevel image of the page's size that nothing else holds.
QImage ReadQImage(TTiffPageReader& reader, QImage reuse = QImage());

}  // namespace corvinel::image
