// The SANE layer against SANE's "test" device: pixels, page sizes, the feeder, options.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/scan/Sane.h"
#include "platform/ui/UiServices.h"

namespace corvinel::scan {
namespace {

constexpr double kDeviceMaxMm = 200;  // the test device's largest scan area side

size_t InkPixels(const image::TBitmap& page) {
  size_t ink = 0;
  for (uint32_t y = 0; y < page.Height(); ++y)
    for (uint32_t x = 0; x < page.Width(); ++x) ink += page.Index(x, y);
  return ink;
}

// One page from the test device's flatbed.
image::TBitmap FlatbedPage(int dpi, TPixelKind pixels = TPixelKind::Bilevel, TScanArea area = {}) {
  TSaneDevice device("test");
  TDeviceSettings s;
  s.UseFeeder = false;
  s.Dpi = dpi;
  s.Pixels = pixels;
  s.Area = area;
  device.Apply(s);
  auto page = device.ScanPage();
  if (!page) throw Exception("no page from the flatbed");
  return std::move(*page);
}

TEST(SaneDevice, UnknownDeviceNamesItself) {
  try {
    TSaneDevice device("no-such-backend:nothing");
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-backend:nothing"), std::string::npos);
  }
}

struct TKindCase {
  TPixelKind Kind;
  image::TPixelFormat Format;
};

TEST(SaneDevice, PixelKindGivesTheBitmapFormat) {
  for (const TKindCase& c : {TKindCase{TPixelKind::Bilevel, image::TPixelFormat::Mono},
                             TKindCase{TPixelKind::Grey, image::TPixelFormat::Grey8},
                             TKindCase{TPixelKind::Colour, image::TPixelFormat::Rgb888}}) {
    EXPECT_EQ(FlatbedPage(50, c.Kind).Format(), c.Format) << int(c.Kind);
  }
}

TEST(SaneDevice, BilevelPagesKeepInkAsOne) {
  // The device's default picture is solid black; its white picture has no ink at all.
  TSaneDevice device("test");
  TDeviceSettings s;
  s.UseFeeder = false;
  s.Dpi = 40;
  device.Apply(s);
  auto black = device.ScanPage();
  ASSERT_TRUE(black);
  EXPECT_EQ(InkPixels(*black), size_t(black->Width()) * black->Height());
  device.SetOption("test-picture", "Solid white");
  auto white = device.ScanPage();
  ASSERT_TRUE(white);
  EXPECT_EQ(InkPixels(*white), 0u);
}

TEST(SaneDevice, PaperIsCutToTheDeviceArea) {
  struct TCase {
    TScanArea Area;
    double WidthMm, HeightMm;
  };
  const TCase cases[] = {
      {{8.5, 14.0}, kDeviceMaxMm, kDeviceMaxMm},  // Legal is larger than the device
      {{2.0, 3.0}, 2.0 * 25.4, 3.0 * 25.4},
      {{0, 0}, kDeviceMaxMm, kDeviceMaxMm},  // the whole area
  };
  for (const TCase& c : cases) {
    const auto page = FlatbedPage(100, TPixelKind::Bilevel, c.Area);
    EXPECT_NEAR(page.Width(), c.WidthMm / 25.4 * 100, 2) << c.Area.Width;
    EXPECT_NEAR(page.Height(), c.HeightMm / 25.4 * 100, 2) << c.Area.Height;
  }
}

TEST(SaneDevice, FeederRunsEmptyFlatbedNever) {
  TSaneDevice device("test");
  EXPECT_TRUE(device.HasFeeder());
  TDeviceSettings s;
  s.Dpi = 25;
  int pages = 0;
  device.Apply(s);
  while (device.ScanPage()) ASSERT_LE(++pages, 11);
  EXPECT_EQ(pages, 10);
  s.UseFeeder = false;
  device.Apply(s);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(device.ScanPage()) << i;
}

TEST(SaneDevice, OptionsListAndRefuse) {
  TSaneDevice device("test");
  const auto options = device.Options();
  auto find = [&](const std::string& name) {
    for (const auto& o : options)
      if (o.Name == name) return &o;
    return static_cast<const TDeviceOption*>(nullptr);
  };
  const TDeviceOption* resolution = find("resolution");
  ASSERT_NE(resolution, nullptr);
  EXPECT_LT(resolution->Min, resolution->Max);
  const TDeviceOption* mode = find("mode");
  ASSERT_NE(mode, nullptr);
  EXPECT_NE(std::find(mode->Choices.begin(), mode->Choices.end(), "Color"), mode->Choices.end());
  device.SetOption("resolution", "75");
  for (const auto& o : device.Options()) {
    if (o.Name == "resolution") {
      EXPECT_EQ(o.Value, "75");
    }
  }
  EXPECT_THROW(device.SetOption("no-such-option", "1"), Exception);
  EXPECT_THROW(device.SetOption("resolution", "high"), Exception);
  EXPECT_THROW(device.SetOption("mode", "Infrared"), Exception);
}

TEST(SaneDevice, DeviceFailureIsAnErrorWithItsStatus) {
  TSaneDevice device("test");
  TDeviceSettings s;
  s.UseFeeder = false;
  s.Dpi = 25;
  device.Apply(s);
  // With its pipe offered for select, the device's reader is let finish before the cancel.
  device.SetOption("enable-test-options", "true");
  device.SetOption("select-fd", "true");
  device.SetOption("read-return-value", "SANE_STATUS_JAMMED");
  try {
    device.ScanPage();
    FAIL() << "scanned";
  } catch (const EScanError& e) {
    EXPECT_EQ(e.Status(), 6);  // SANE_STATUS_JAMMED
  }
  device.SetOption("read-return-value", "Default");
  EXPECT_TRUE(device.ScanPage());  // ready again after the failure
}

// What the user-interface thread was let do while a scan waited on its device.
struct TPaintCounter : ui::THeadlessUi {
  int Paints = 0;
  void ProcessEvents() override { ++Paints; }
};

// The test device made slow: after each part of its page it sends nothing for 0.2 seconds. A
// grey page of 400 x 400 pixels comes in a few parts.
void MakeSlow(TSaneDevice& device) {
  TDeviceSettings s;
  s.UseFeeder = false;
  s.Dpi = 100;
  s.Pixels = TPixelKind::Grey;
  s.Area = {4, 4};
  device.Apply(s);
  device.SetOption("enable-test-options", "true");
  device.SetOption("select-fd", "true");
  device.SetOption("read-delay", "true");
  device.SetOption("read-delay-duration", "200000");
}

TEST(SaneDevice, ASilentDeviceIsGivenUpWhileTheWindowPaints) {
  using namespace std::chrono_literals;
  TPaintCounter ui;
  const ui::TScopedUi scoped(ui);
  struct TRestore {
    ~TRestore() { SetSilenceLimit(30s); }
  } restore;
  ASSERT_EQ(SilenceLimit(), 30s);
  TSaneDevice device("test");
  MakeSlow(device);
  // Pauses well within the limit: the page comes whole, and the window paints while it comes.
  const auto page = device.ScanPage();
  ASSERT_TRUE(page);
  EXPECT_GE(page->Height(), 400u);
  EXPECT_GT(ui.Paints, 0);

  // A pause longer than the limit (shortened here to 0.02 seconds) ends the page as a device
  // error; the device takes no more scans.
  SetSilenceLimit(20ms);
  ui.Paints = 0;
  try {
    device.ScanPage();
    FAIL() << "scanned";
  } catch (const EScanError& e) {
    EXPECT_EQ(e.Status(), 9);  // SANE_STATUS_IO_ERROR
    EXPECT_STREQ(e.what(),
                 "Scanner \"test\": reading the page: the scanner sent nothing for 0.02 seconds");
  }
  try {
    device.ScanPage();
    FAIL() << "scanned";
  } catch (const EScanError& e) {
    EXPECT_STREQ(e.what(), "Scanner \"test\": the scanner stopped answering");
  }
  // The read given up on closes the device once the device lets it go; it opens again. Back at
  // the usual limit: a loaded machine may well pause a healthy read past 0.02 seconds.
  EXPECT_TRUE(AwaitAbandonedReads(20s));
  SetSilenceLimit(30s);
  TSaneDevice again("test");
  again.SetOption("read-delay", "false");
  EXPECT_TRUE(again.ScanPage());
}

}  // namespace
}  // namespace corvinel::scan
