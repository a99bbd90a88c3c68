/*
 * Turns a zoom percentage into a page's pixel size and scaled image, and computes the percentages
 * that fit a page into a view; zero means nothing to show.
 */
#include "platform/image/DisplayScale.h"

#include <algorithm>
#include <cmath>

namespace corvinel::image {

QSize ScaledSize(QSize page, double percent) {
  if (page.isEmpty() || percent <= 0) return {};
  // Fractions are cut off, so 5 pixels at 10% would give 0; the floor of 1 keeps thin pages
  // visible.
  return {std::max(1, int(page.width() * percent / 100.0)),
          std::max(1, int(page.height() * percent / 100.0))};
}

QImage DisplayImage(const QImage& page, double percent) {
  if (page.isNull() || percent <= 0) return {};
  const QSize size = ScaledSize(page.size(), percent);
  if (size == page.size()) return page;
  if (percent >= 100) return page.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // Qt's smooth down-scale averages whole areas; it needs a grey or true-colour source.
  QImage source = page;
  if (page.depth() <= 8)
    source = page.allGray() ? page.convertToFormat(QImage::Format_Grayscale8)
                            : page.convertToFormat(QImage::Format_RGB32);
  return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double FitWidthScale(int clientWidth, int scrollBarWidth, int pageWidth) {
  if (pageWidth <= 0) return 0;
  // Negative when the client is narrower than two scroll bars; the scaling functions then return
  // empty results.
  return double(clientWidth - 2 * scrollBarWidth) / pageWidth * 100.0;
}

double BestFitScale(QSize area, QSize page) {
  if (page.isEmpty() || area.isEmpty()) return 0;
  // The tighter side decides: 1600 x 2400 in 800 x 600 gives min(0.5, 0.25), so 25%.
  return std::min(double(area.width()) / page.width(), double(area.height()) / page.height()) *
         100.0;
}

}  // namespace corvinel::image
