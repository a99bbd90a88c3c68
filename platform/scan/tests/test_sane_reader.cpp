// The page reader of the SANE layer against a device of the tests' own (FakeSaneBackend.cpp),
// whose pages the test can hold back: each page is read on the reader's thread while the caller
// waits and paints. These tests also run under ThreadSanitizer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/scan/Sane.h"
#include "platform/ui/UiServices.h"

namespace corvinel::scan {
namespace {

using namespace std::chrono_literals;

// Lets the silent pages that wait now come (the device's own hand for the test).
void Release() {
  void* backend = dlopen(CORVINEL_FAKE_SANE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(backend, nullptr) << "the device's backend is not loaded: " << dlerror();
  auto release = reinterpret_cast<void (*)()>(dlsym(backend, "corvinel_fake_sane_release"));
  ASSERT_NE(release, nullptr);
  release();
  dlclose(backend);
}

// The byte the device sends at that place of a page with lines of `line` bytes.
uint8_t Sent(size_t offset, uint32_t y) { return uint8_t((offset + 3 * y) & 0xFF); }

TDeviceSettings Flatbed(TPixelKind pixels, int dpi, TScanArea area) {
  TDeviceSettings s;
  s.UseFeeder = false;
  s.Pixels = pixels;
  s.Dpi = dpi;
  s.Area = area;
  return s;
}

// Every pixel of a page is the byte the device sent for it.
void ExpectSentPage(const image::TBitmap& page, TPixelKind pixels) {
  for (uint32_t y = 0; y < page.Height(); ++y) {
    const uint8_t* line = page.Line(y);
    for (uint32_t x = 0; x < page.Width(); ++x) {
      switch (pixels) {
        case TPixelKind::Bilevel:
          ASSERT_EQ(page.Index(x, y), (Sent(x / 8, y) >> (7 - x % 8)) & 1u) << x << "," << y;
          break;
        case TPixelKind::Grey: ASSERT_EQ(line[x], Sent(x, y)) << x << "," << y; break;
        case TPixelKind::Colour:
          for (uint32_t c = 0; c < 3; ++c)
            ASSERT_EQ(line[3 * x + c], Sent(3 * x + c, y)) << x << "," << y << "," << c;
          break;
      }
    }
  }
}

// Pages of each kind and size, one after the other on one device as a batch: each arrives
// whole, every byte where the device sent it, however many reads it took.
TEST(SaneReader, PagesOfABatchArriveWholeAndExact) {
  struct TCase {
    TPixelKind Pixels;
    int Dpi;
    TScanArea Area;
    uint32_t Width, Height;
  } cases[] = {
      {TPixelKind::Grey, 100, {2, 2}, 200, 200},
      {TPixelKind::Bilevel, 300, {1.5, 1}, 450, 300},
      {TPixelKind::Colour, 75, {3, 1}, 225, 75},
      {TPixelKind::Bilevel, 50, {0.3, 0.2}, 15, 10},  // lines that end inside a byte
  };
  TSaneDevice device("corvinelfake:page");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Width);
    device.Apply(Flatbed(c.Pixels, c.Dpi, c.Area));
    for (int page = 0; page < 3; ++page) {
      const auto scanned = device.ScanPage();
      ASSERT_TRUE(scanned);
      ASSERT_EQ(scanned->Width(), c.Width);
      ASSERT_EQ(scanned->Height(), c.Height);
      ExpectSentPage(*scanned, c.Pixels);
    }
  }
}

// The fake's devices that keep a page waiting until the test releases it, and where each waits.
struct TSilence {
  const char* Device;
  const char* Waits;  // what the scan was doing, as its failure names it
};
const TSilence kSilences[] = {
    {"corvinelfake:silent", "reading the page"},
    {"corvinelfake:silent-start", "starting the scan"},
    {"corvinelfake:silent-format", "reading the page format"},
};

// What the user-interface thread does while a scan waits on its device: the first paint lets
// the page come.
struct TReleasingUi : ui::THeadlessUi {
  int Paints = 0;
  void ProcessEvents() override {
    if (Paints++ == 0) Release();
  }
};

// Whether the device is slow to send the page, to start it or to describe it, the window paints meanwhile (and
// here its paint is what lets the page come: a scan that waited off the paint would hang).
TEST(SaneReader, TheWindowPaintsWhileTheDeviceIsSilent) {
  ASSERT_EQ(SilenceLimit(), 30s);
  for (const TSilence& c : kSilences) {
    SCOPED_TRACE(c.Device);
    TReleasingUi ui;
    const ui::TScopedUi scoped(ui);
    TSaneDevice device(c.Device);
    device.Apply(Flatbed(TPixelKind::Grey, 100, {1, 1}));
    const auto page = device.ScanPage();
    ASSERT_TRUE(page);
    EXPECT_GE(ui.Paints, 1);
    ExpectSentPage(*page, TPixelKind::Grey);
  }
}

// A device silent past the limit, while the page starts, while it is described or while it is
// read, fails the page as a device error and takes no more scans; the call given up on waits for
// the device beside the program and closes it once the device answers; the device then opens and
// scans as before.
TEST(SaneReader, ASilentDeviceIsGivenUpAndItsCallEndsWhenItAnswers) {
  ui::THeadlessUi ui;
  const ui::TScopedUi scoped(ui);
  struct TRestore {
    ~TRestore() { SetSilenceLimit(30s); }
  } restore;
  for (const TSilence& c : kSilences) {
    SCOPED_TRACE(c.Device);
    TSaneDevice device(c.Device);
    device.Apply(Flatbed(TPixelKind::Bilevel, 200, {2, 2}));
    SetSilenceLimit(20ms);  // the device answers nothing until released: any limit runs out
    try {
      device.ScanPage();
      ADD_FAILURE() << "scanned";
    } catch (const EScanError& e) {
      EXPECT_EQ(e.Status(), 9);  // SANE_STATUS_IO_ERROR
      EXPECT_EQ(e.what(), "Scanner \"" + std::string(c.Device) + "\": " + c.Waits +
                              ": the scanner sent nothing for 0.02 seconds");
    }
    try {
      device.ScanPage();
      ADD_FAILURE() << "scanned";
    } catch (const EScanError& e) {
      EXPECT_EQ(e.what(),
                "Scanner \"" + std::string(c.Device) + "\": the scanner stopped answering");
    }
    EXPECT_FALSE(AwaitAbandonedReads(0ms));  // still waiting on the device
    Release();
    EXPECT_TRUE(AwaitAbandonedReads(60s));
    SetSilenceLimit(30s);
    TSaneDevice again("corvinelfake:page");
    again.Apply(Flatbed(TPixelKind::Grey, 100, {1, 1}));
    const auto page = again.ScanPage();
    ASSERT_TRUE(page);
    ExpectSentPage(*page, TPixelKind::Grey);
  }
}

}  // namespace
}  // namespace corvinel::scan
