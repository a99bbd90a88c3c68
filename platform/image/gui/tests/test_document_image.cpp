// The document image control: scale and fit arithmetic, grey-scaled bilevel display, scroll
// range, zoom to a rectangle, pan and the rubber band.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/image/TiffFile.h"
#include "platform/image/gui/DisplayScale.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/rtl/Exception.h"
#include "tests/support/TempFolder.h"

namespace corvinel::image {
namespace {

namespace fs = std::filesystem;

TEST(DisplayScale, FitArithmetic) {
  // 700 pixels of control, 17-pixel bars, a page 1,700 wide: 666 / 1,700.
  EXPECT_NEAR(FitWidthScale(700, 17, 1700), 666.0 / 1700 * 100, 1e-9);
  EXPECT_NEAR(FitWidthScale(700, 17, 1700), 39.18, 0.01);
  EXPECT_EQ(FitWidthScale(700, 17, 0), 0);
  const struct {
    QSize area, page;
    double scale;
  } cases[] = {
      {{500, 400}, {1000, 400}, 50},  // width decides
      {{500, 400}, {250, 800}, 50},   // height decides
      {{500, 400}, {100, 100}, 400},  // small pages are enlarged
      {{500, 400}, {0, 100}, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(BestFitScale(c.area, c.page), c.scale);
  EXPECT_EQ(ScaledSize({1700, 2200}, 39.18), QSize(666, 861));
  EXPECT_EQ(ScaledSize({3, 3}, 1), QSize(1, 1));
}

// A page of one-pixel black lines on white.
QImage Lines(int w, int h) {
  QImage page(w, h, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 2) page.setPixel(x, y, 1);
  return page;
}

TEST(DisplayScale, BilevelPagesAreGreyScaledWhenReduced) {
  const QImage page = Lines(400, 200);
  const QImage half = DisplayImage(page, 50);
  ASSERT_EQ(half.size(), QSize(200, 100));
  EXPECT_EQ(half.format(), QImage::Format_Grayscale8);
  // Every other column black: the reduced page is an even grey, not black or white columns.
  const int grey = qGray(half.pixel(100, 50));
  EXPECT_GT(grey, 96);
  EXPECT_LT(grey, 160);
  EXPECT_EQ(qGray(half.pixel(101, 50)), grey);
  // Enlarged, pixels are repeated and stay black or white.
  const QImage twice = DisplayImage(page, 200);
  ASSERT_EQ(twice.size(), QSize(800, 400));
  EXPECT_EQ(qGray(twice.pixel(0, 0)), 0);
  EXPECT_EQ(qGray(twice.pixel(1, 0)), 0);
  EXPECT_EQ(qGray(twice.pixel(2, 0)), 255);
  EXPECT_TRUE(DisplayImage(QImage(), 50).isNull());
}

TEST(DisplayScale, ReducedGreyIsTheShareOfInkWhateverTheWidthOrTable) {
  // Odd widths end inside a byte; a table with black first keeps ink black.
  const struct {
    int width;
    bool blackFirst;
    bool ink;
    int grey;
  } cases[] = {{13, false, true, 0},   {13, false, false, 255}, {13, true, true, 0},
               {13, true, false, 255}, {64, false, true, 0},    {61, true, false, 255}};
  for (const auto& c : cases) {
    QImage page(c.width, 9, QImage::Format_Mono);
    page.setColorTable(c.blackFirst ? QVector<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}
                                    : QVector<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(c.ink == c.blackFirst ? 0 : 1);
    const QImage shown = DisplayImage(page, 40);
    ASSERT_FALSE(shown.isNull());
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        ASSERT_EQ(qGray(shown.pixel(x, y)), c.grey) << c.width << " " << x << "," << y;
  }
  // One ink pixel in the last, partial byte darkens only the screen pixel that covers it.
  QImage page(13, 4, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(0);
  page.setPixel(12, 3, 1);
  const QImage half = DisplayImage(page, 50);
  ASSERT_EQ(half.size(), QSize(6, 2));
  EXPECT_LT(qGray(half.pixel(5, 1)), 255);
  EXPECT_EQ(qGray(half.pixel(4, 1)), 255);
  EXPECT_EQ(qGray(half.pixel(5, 0)), 255);
}

// The reduced grey of every screen pixel, counted pixel by pixel: a screen pixel covers the page
// columns that scale down onto it and the band of rows up to the next one's first.
QImage ReducedByPixel(const QImage& page, QSize size) {
  const int w = page.width(), h = page.height();
  const int ink = qGray(page.color(1)) <= qGray(page.color(0)) ? 1 : 0;
  QImage out(size, QImage::Format_Grayscale8);
  for (int oy = 0; oy < size.height(); ++oy)
    for (int ox = 0; ox < size.width(); ++ox) {
      uint32_t inked = 0, area = 0;
      const int firstRow = int(int64_t(oy) * h / size.height());
      const int endRow = int(int64_t(oy + 1) * h / size.height());
      for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < w; ++x) {
          if (int64_t(x) * size.width() / w != ox) continue;
          ++area;
          inked += page.pixelIndex(x, y) == ink;
        }
      }
      out.scanLine(oy)[ox] = area ? uchar(255 - (255u * inked + area / 2) / area) : 255;
    }
  return out;
}

TEST(DisplayScale, ReducedGreyAgreesWithAPixelByPixelCount) {
  // Widths that end inside a byte and inside a word; scales that split bytes between screen
  // pixels unevenly, and one whose screen row takes all 41 rows of the page; sparse, dense and
  // solid ink; junk in the bits past the page's width.
  std::mt19937 random(7);
  for (int width : {13, 64, 67, 203}) {
    for (double percent : {73.0, 40.0, 24.2, 12.5, 2.0}) {
      for (bool blackFirst : {false, true}) {
        for (int density : {2, 50, 100}) {  // 100: solid ink
          QImage page(width, 41, QImage::Format_Mono);
          page.setColorTable(blackFirst ? QVector<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}
                                        : QVector<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)});
          const uchar white = blackFirst ? 0xFF : 0x00;
          for (int y = 0; y < page.height(); ++y) {
            uchar* line = page.scanLine(y);
            for (int b = 0; b < page.bytesPerLine(); ++b)
              line[b] = density == 100                  ? uchar(~white)
                        : int(random() % 100) < density ? uchar(random())
                                                        : white;
            if (y % 5 == 0) line[page.bytesPerLine() - 1] = uchar(~white);
          }
          const QImage shown = DisplayImage(page, percent);
          const QImage expected = ReducedByPixel(page, ScaledSize(page.size(), percent));
          ASSERT_EQ(shown.size(), expected.size());
          for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
              ASSERT_EQ(qGray(shown.pixel(x, y)), qGray(expected.pixel(x, y)))
                  << width << " px at " << percent << " %, " << (blackFirst ? "black" : "white")
                  << " first, density " << density << ": " << x << "," << y;
        }
      }
    }
  }
}

// The reduced grey counted in one pass over the page: each page pixel adds to the screen pixel
// whose columns and band of rows hold it. As ReducedByPixel, for pages too large for that.
QImage ReducedByCount(const QImage& page, QSize size) {
  const int w = page.width(), h = page.height(), outW = size.width(), outH = size.height();
  const int ink = qGray(page.color(1)) <= qGray(page.color(0)) ? 1 : 0;
  std::vector<uint32_t> inked(size_t(outW) * outH), area(size_t(outW) * outH);
  int oy = 0;
  for (int y = 0; y < h; ++y) {
    while (y >= int(int64_t(oy + 1) * h / outH)) ++oy;
    const uchar* line = page.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      const size_t at = size_t(oy) * outW + size_t(int64_t(x) * outW / w);
      ++area[at];
      inked[at] += ((line[x / 8] >> (7 - x % 8)) & 1) == ink;
    }
  }
  QImage out(size, QImage::Format_Grayscale8);
  for (int y = 0; y < outH; ++y)
    for (int x = 0; x < outW; ++x) {
      const size_t at = size_t(y) * outW + x;
      out.scanLine(y)[x] = uchar(255 - (255u * inked[at] + area[at] / 2) / area[at]);
    }
  return out;
}

// A scanned-looking page: white, with rows of letter-sized blots of ink, a rule across, specks,
// and junk in the bits past the page's width.
QImage TextPage(int w, int h, bool blackFirst, unsigned seed) {
  std::mt19937 random(seed);
  QImage page(w, h, QImage::Format_Mono);
  page.setColorTable(blackFirst ? QVector<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}
                                : QVector<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)});
  const uint ink = blackFirst ? 0 : 1;
  page.fill(1 - ink);
  for (int top = h / 20; top + 30 < h; top += 45)
    for (int left = w / 15; left + 20 < w - w / 15; left += 19 + int(random() % 12))
      for (int y = top; y < top + 20 + int(random() % 10); ++y)
        for (int x = left; x < left + 2 + int(random() % 16); ++x) page.setPixel(x, y, ink);
  for (int x = 0; x < w; ++x) page.setPixel(x, h / 3, ink);
  for (int i = 0; i < w * h / 500; ++i) page.setPixel(int(random() % w), int(random() % h), ink);
  if (w % 8)
    for (int y = 0; y < h; y += 3)
      page.scanLine(y)[page.bytesPerLine() - 1] ^= uchar(0xFF >> (w % 8));
  return page;
}

TEST(DisplayScale, ReducedGreyOfWholePagesAgreesWithACount) {
  // Letter pages at the fit scales of the viewer's sizes, and small scales where a screen pixel
  // covers many page bytes, more than 31 page rows, and (0.5 %) more page pixels than the grey
  // levels are kept for.
  const struct {
    int w, h;
    double percent;
  } cases[] = {{2550, 3300, 24.24}, {2550, 3300, 26.12}, {1700, 2200, 36.4}, {3300, 2550, 21.4},
               {2551, 3299, 12.5},  {2550, 3300, 5.0},   {1203, 997, 2.0},   {1000, 1000, 0.5}};
  unsigned seed = 1;
  for (const auto& c : cases) {
    for (bool blackFirst : {false, true}) {
      const QImage page = TextPage(c.w, c.h, blackFirst, seed++);
      const QImage shown = DisplayImage(page, c.percent);
      const QImage expected = ReducedByCount(page, ScaledSize(page.size(), c.percent));
      ASSERT_EQ(shown.size(), expected.size());
      for (int y = 0; y < shown.height(); ++y)
        ASSERT_EQ(
            std::memcmp(shown.constScanLine(y), expected.constScanLine(y), size_t(shown.width())),
            0)
            << c.w << " x " << c.h << " at " << c.percent << " %, line " << y;
    }
  }
}

class DocumentImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control.resize(700, 500);
    control.show();
    QApplication::processEvents();
    file = dir / "pages.tif";
    TTiffFile tiff(file);
    tiff.AppendPage(FromQImage(Lines(1700, 2200)), {.XResolution = 200, .YResolution = 200});
    tiff.AppendPage(FromQImage(Lines(800, 600)), {});
  }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), control.viewport()->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(control.viewport(), &event);
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }

  corvinel::testing::TTempFolder dir{"corvinel-docimage"};
  TDocumentImage control;
  fs::path file;
};

TEST_F(DocumentImageTest, LoadsPagesAndFits) {
  int loads = 0;
  QObject::connect(&control, &TDocumentImage::FinishedLoadSave, [&] { ++loads; });
  control.LoadPage(file, 0, 100);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(control.PageCount(), 2);
  EXPECT_EQ(control.PageImage().size(), QSize(1700, 2200));
  EXPECT_FLOAT_EQ(float(control.PageInfo().XResolution), 200);

  const int bar = control.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &control);
  control.FitWidth();
  EXPECT_NEAR(control.ScalePercent(), (700.0 - 2 * bar) / 1700 * 100, 1e-9);
  control.BestFit();
  EXPECT_NEAR(control.ScalePercent(), 500.0 / 2200 * 100, 1e-9);

  control.LastPage();
  EXPECT_EQ(control.CurrentPage(), 1);
  EXPECT_EQ(control.PageImage().size(), QSize(800, 600));
  control.GotoPage(5);  // outside the file: nothing happens
  EXPECT_EQ(control.CurrentPage(), 1);
  EXPECT_THROW(control.LoadPage(file, 2, 100), Exception);
  EXPECT_EQ(control.CurrentPage(), 1);  // a failed load keeps the shown page
}

TEST_F(DocumentImageTest, LoadedFittedIsShownAsLoadedThenFitted) {
  int loads = 0;
  QObject::connect(&control, &TDocumentImage::FinishedLoadSave, [&] { ++loads; });
  TDocumentImage other;
  other.resize(control.size());
  other.show();
  QApplication::processEvents();
  for (auto fit : {TDocumentImage::TFit::BestFit, TDocumentImage::TFit::FitWidth}) {
    control.LoadPageFitted(file, 0, fit);
    other.LoadPage(file, 0, 100);
    if (fit == TDocumentImage::TFit::BestFit) other.BestFit();
    else other.FitWidth();
    EXPECT_DOUBLE_EQ(control.ScalePercent(), other.ScalePercent());
    EXPECT_EQ(control.ScrollRange(), other.ScrollRange());
    EXPECT_EQ(control.viewport()->grab().toImage(), other.viewport()->grab().toImage());
  }
  EXPECT_EQ(loads, 2);
  EXPECT_THROW(control.LoadPageFitted(file, 2, TDocumentImage::TFit::BestFit), Exception);
  EXPECT_EQ(control.CurrentPage(), 0);
}

// Pages of every bilevel kind the viewer meets: one-strip G4, PackBits and LZW in many strips,
// black as zero, an odd width, a landscape page, and a grey page beside them.
class ShownPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir / "pages.tif";
    TTiffFile tiff(file);
    tiff.AppendPage(FromQImage(TextPage(1700, 2200, false, 11)),
                    {.XResolution = 200, .YResolution = 200});
    tiff.AppendPage(FromQImage(TextPage(1700, 2200, false, 12)),
                    {.Compression = TTiffCompression::PackBits});
    tiff.AppendPage(FromQImage(TextPage(1700, 2200, false, 13)),
                    {.Compression = TTiffCompression::Lzw, .Photometric = 1});
    tiff.AppendPage(FromQImage(TextPage(1203, 997, true, 14)), {});
    tiff.AppendPage(FromQImage(TextPage(2200, 1700, false, 15)), {});
    QImage grey(300, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
      for (int x = 0; x < grey.width(); ++x) grey.scanLine(y)[x] = uchar(x + y);
    tiff.AppendPage(FromQImage(grey), {.Compression = TTiffCompression::Lzw});
  }
  // The page as it was read before the viewer read pages through one open.
  QImage ReadInFull(int page) const { return ToQImage(TTiffFile(file).ReadPage(page)); }
  static QImage Shown(const TDocumentImage& control) {
    return const_cast<TDocumentImage&>(control).viewport()->grab().toImage();
  }

  corvinel::testing::TTempFolder dir;
  fs::path file;
};

TEST_F(ShownPageTest, FittedPageIsThePageReadInFullThenReduced) {
  // Each page, in two window shapes, both fits, after each other kind of page (whose memory a
  // bilevel page may be read into): the page held is the page read in full, and the screen
  // shows what that page shows at the scale.
  for (QSize window : {QSize(700, 800), QSize(1000, 600)}) {
    TDocumentImage control, reference;
    control.resize(window);
    reference.resize(window);
    control.show();
    reference.show();
    QApplication::processEvents();
    for (int round = 0; round < 2; ++round)
      for (int page = 0; page < 6; ++page)
        for (auto fit : {TDocumentImage::TFit::BestFit, TDocumentImage::TFit::FitWidth}) {
          SCOPED_TRACE(::testing::Message() << window.width() << " x " << window.height()
                                            << ", page " << page << ", fit " << int(fit));
          control.LoadPageFitted(file, page, fit);
          const QImage full = ReadInFull(page);
          ASSERT_EQ(control.PageImage(), full);
          EXPECT_EQ(control.PageCount(), 6);
          EXPECT_EQ(control.CurrentPage(), page);
          EXPECT_EQ(control.PageInfo().Width, uint32_t(full.width()));
          reference.SetImage(full);
          reference.SetScalePercent(control.ScalePercent());
          EXPECT_EQ(Shown(control), Shown(reference));
        }
  }
}

TEST_F(ShownPageTest, APageHeldElsewhereIsNeverReadInto) {
  TDocumentImage control;
  control.resize(700, 800);
  control.LoadPage(file, 0, 25);
  // The page a caller keeps (a print, the magnifier) stays as it was while others are read.
  const QImage kept = control.PageImage();
  const QImage copy = kept.copy();
  control.LoadPage(file, 1, 25);
  control.LoadPage(file, 2, 25);
  EXPECT_EQ(kept, copy);
  EXPECT_NE(control.PageImage().constBits(), kept.constBits());
  EXPECT_EQ(control.PageImage(), ReadInFull(2));
  // A page nobody holds lends its memory to the next one of its size, which is read whole.
  const uchar* memory = control.PageImage().constBits();
  control.LoadPage(file, 1, 25);
  control.LoadPage(file, 0, 25);
  EXPECT_EQ(control.PageImage().constBits(), memory);
  EXPECT_EQ(control.PageImage(), ReadInFull(0));
}

TEST_F(ShownPageTest, APageThatFailsHalfWayLeavesTheShownPage) {
  // The LZW page with its later strips spoilt: lines are read into spare memory, then the read
  // fails.
  const fs::path bad = dir / "bad.tif";
  fs::copy_file(file, bad);
  {
    TIFF* tif = TIFFOpen(bad.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    ASSERT_TRUE(TIFFSetDirectory(tif, 2));
    ASSERT_GT(TIFFNumberOfStrips(tif), 4u);
    const uint64_t at = TIFFGetStrileOffset(tif, 3), bytes = TIFFGetStrileByteCount(tif, 3);
    TIFFClose(tif);
    std::fstream io(bad, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(std::streamoff(at));
    io << std::string(size_t(bytes), '\xFF');
  }
  TDocumentImage control;
  control.resize(700, 800);
  control.show();
  control.LoadPage(bad, 0, 25);
  control.LoadPage(bad, 1, 25);  // page 0 is now spare memory of the size of page 2
  const QImage before = Shown(control);
  EXPECT_THROW(control.LoadPage(bad, 2, 25), Exception);
  EXPECT_EQ(control.CurrentPage(), 1);
  EXPECT_EQ(control.PageImage(), ReadInFull(1));
  EXPECT_EQ(Shown(control), before);
  control.LoadPage(bad, 0, 25);  // and the memory serves again
  EXPECT_EQ(control.PageImage(), ReadInFull(0));
}

TEST_F(DocumentImageTest, ScrollRangeFollowsTheScale) {
  control.LoadPage(file, 0, 100);
  QApplication::processEvents();
  const QSize area = control.viewport()->size();
  EXPECT_EQ(control.ScrollRange(), QSize(1700 - area.width(), 2200 - area.height()));
  control.SetScrollPosition({100000, -5});  // kept inside the range
  EXPECT_EQ(control.ScrollPosition(), QPoint(control.ScrollRange().width(), 0));

  control.SetScalePercent(10);  // the whole page fits: nothing to scroll
  QApplication::processEvents();
  EXPECT_EQ(control.ScrollRange(), QSize(0, 0));
  EXPECT_EQ(control.ScrollPosition(), QPoint(0, 0));
}

TEST_F(DocumentImageTest, ZoomToRectangleAndPan) {
  control.LoadPage(file, 0, 50);
  QApplication::processEvents();
  const QSize area = control.viewport()->size();
  // A band a quarter of the viewport's width (and flatter than it) doubles and doubles again.
  const QRect band(40, 60, area.width() / 4, area.height() / 8);
  const QPointF pageCorner = control.ToPage(band.topLeft());
  control.ZoomToRect(band);
  EXPECT_NEAR(control.ScalePercent(), 50.0 * area.width() / band.width(), 1e-9);
  // The band's corner is now the viewport's corner.
  const QPointF corner = control.ToPage({0, 0});
  EXPECT_NEAR(corner.x(), pageCorner.x(), 1.0);
  EXPECT_NEAR(corner.y(), pageCorner.y(), 1.0);

  control.SetControlMode(TControlMode::Pan);
  control.SetScrollPosition({300, 300});
  Drag({200, 200}, {150, 120});
  EXPECT_EQ(control.ScrollPosition(), QPoint(350, 380));
}

TEST_F(DocumentImageTest, RubberBandOnlyInItsMode) {
  control.LoadPage(file, 0, 50);
  std::vector<QRect> bands;
  QObject::connect(&control, &TDocumentImage::Rubberband, [&](QRect r) { bands.push_back(r); });

  control.SetControlMode(TControlMode::Pan);
  Drag({10, 10}, {100, 100});
  EXPECT_TRUE(bands.empty());

  control.SetControlMode(TControlMode::RubberBand);
  Mouse(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {100, 50}, Qt::LeftButton);
  // While dragging the band is an overlay; the page is not touched.
  EXPECT_EQ(control.RubberBand(), QRect(QPoint(100, 50), QPoint(300, 200)));
  const QImage during = control.viewport()->grab().toImage();
  EXPECT_NE(during.pixel(200, 120), during.pixel(50, 120));  // the band is drawn over the page
  EXPECT_EQ(during.pixel(50, 120), during.pixel(50, 300));
  Mouse(QEvent::MouseButtonRelease, {100, 50}, Qt::NoButton);
  ASSERT_EQ(bands.size(), 1u);
  // Dragged up and to the left, it is reported normalised: left, top, right, bottom.
  EXPECT_EQ(bands[0].left(), 100);
  EXPECT_EQ(bands[0].top(), 50);
  EXPECT_EQ(bands[0].right(), 300);
  EXPECT_EQ(bands[0].bottom(), 200);
  EXPECT_TRUE(control.RubberBand().isNull());
  const QImage after = control.viewport()->grab().toImage();
  EXPECT_EQ(after.pixel(200, 120), after.pixel(50, 120));  // and gone once released
  EXPECT_EQ(control.ScalePercent(), 50);  // the control reports; the frame decides on zooming
}

TEST_F(DocumentImageTest, OverlayIsPaintedOverThePageInViewportPixels) {
  control.LoadPage(file, 0, 100);
  control.SetScrollPosition({300, 400});
  const QImage plain = control.viewport()->grab().toImage();
  control.SetOverlay([](QPainter& canvas) { canvas.fillRect(QRect(10, 20, 5, 5), Qt::red); });
  const QImage over = control.viewport()->grab().toImage();
  EXPECT_EQ(over.pixel(12, 22), qRgb(255, 0, 0));  // where it was put, whatever the scroll
  EXPECT_EQ(over.pixel(40, 40), plain.pixel(40, 40));
  control.SetOverlay({});
  EXPECT_EQ(control.viewport()->grab().toImage(), plain);
}

TEST_F(DocumentImageTest, EditsAreWrittenBackToTheFile) {
  control.LoadPage(file, 1, 100);
  control.Rotate(90);
  EXPECT_EQ(control.PageImage().size(), QSize(600, 800));
  EXPECT_EQ(control.PageImage().format(), QImage::Format_Mono);
  control.SavePage(TTiffCompression::Group4);
  TTiffFile tiff(file);
  EXPECT_EQ(tiff.PageInfo(1).Width, 600u);
  EXPECT_EQ(tiff.PageInfo(1).Compression, TTiffCompression::Group4);
  EXPECT_EQ(tiff.PageInfo(0).Width, 1700u);  // the other page stays
  EXPECT_FLOAT_EQ(float(tiff.PageInfo(0).XResolution), 200);

  control.SwapPages(0, 1);
  EXPECT_EQ(tiff.PageInfo(0).Width, 600u);
  EXPECT_EQ(control.PageImage().size(), QSize(1700, 2200));  // page 1 of the file is now the other

  control.SetImage(Lines(10, 10));
  EXPECT_THROW(control.SavePage(TTiffCompression::Group4), Exception);
}

}  // namespace
}  // namespace corvinel::image
