// The gauge: how much of it is blue for a position, its edge, and the percentage over it.
#include <QImage>
#include <utility>

#include <gtest/gtest.h>

#include "platform/ui/Gauge.h"

namespace corvinel::ui {
namespace {

const QColor kBlue(0, 0, 255);

// The first column of the middle row, left of the text, that is not blue.
int BlueEnd(const QImage& image) {
  const int y = image.height() / 2;
  int x = 1;
  while (x < image.width() - 1 && image.pixelColor(x, y) == kBlue) ++x;
  return x;
}

TEST(GaugeTest, TheBlueCoversThePositionsShareOfTheInside) {
  struct Case {
    int min, max, value;
    double share;  // of the inside, 1 pixel in from each edge
  };
  const Case cases[] = {
      {0, 100, 0, 0.0},
      {0, 100, 25, 0.25},
      {0, 100, 100, 1.0},
      {10, 20, 15, 0.5},  // the range need not start at 0
  };
  for (const Case& c : cases) {
    TGauge gauge;
    gauge.resize(202, 20);
    gauge.setTextVisible(false);
    gauge.setRange(c.min, c.max);
    gauge.setValue(c.value);
    const QImage image = gauge.grab().toImage();
    const int inside = image.width() - 2;
    EXPECT_EQ(BlueEnd(image), 1 + int(c.share * inside))
        << c.min << ".." << c.max << " " << c.value;
    // The edge stays the lowered bevel, also where the gauge is full.
    EXPECT_NE(image.pixelColor(0, 10), kBlue);
    EXPECT_NE(image.pixelColor(image.width() - 1, 10), kBlue);
    EXPECT_NE(image.pixelColor(100, 0), kBlue);
  }
}

TEST(GaugeTest, ThePercentageIsDrawnInTheMiddleAndFollowsThePosition) {
  TGauge gauge;
  gauge.resize(202, 24);
  gauge.setRange(0, 100);
  const auto middle = [&gauge] {
    // The text's pixels: those in the middle third that are neither blue nor the face.
    const QImage image = gauge.grab().toImage();
    const QColor face = gauge.palette().color(QPalette::Button);
    QImage out = image.copy(image.width() / 3, 0, image.width() / 3, image.height());
    int marked = 0;
    for (int y = 2; y < out.height() - 2; ++y)
      for (int x = 0; x < out.width(); ++x) {
        const QColor c = out.pixelColor(x, y);
        if (c != face && c != kBlue) ++marked;
      }
    return std::make_pair(marked, out);
  };
  gauge.setValue(0);
  const auto [atZero, zeroImage] = middle();
  gauge.setValue(100);
  const auto [atFull, fullImage] = middle();
  EXPECT_GT(atZero, 0);  // "0%" on the face
  EXPECT_GT(atFull, 0);  // "100%" on the blue
  EXPECT_NE(zeroImage, fullImage);
  gauge.setTextVisible(false);
  EXPECT_EQ(middle().first, 0);
}

}  // namespace
}  // namespace corvinel::ui
