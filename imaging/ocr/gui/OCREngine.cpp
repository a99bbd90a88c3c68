/*
 * Takes one image file through the OCR toolkit and copies what it finds into a page of regions,
 * lines, words and characters. OCRFile loads the toolkit, adds and locks a page, reads the image,
 * then converts, locates and recognises in slices, asking Progress after each slice whether to go
 * on. ConvertRTKPage then walks the result by byte offsets and needs no toolkit state. A cancelled
 * run returns false without an error. The window pointer that Progress reads is set just for the
 * length of a run.
 */
#include "imaging/ocr/gui/OCREngine.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "imaging/ocr/gui/ProgCancelWindow.h"
#include "imaging/ocr/gui/RTK.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/UiServices.h"

namespace corvinel {
namespace {

// The toolkit's statuses that end a stage.
constexpr ocr::TRtkStatus kConvertDone = ocr::kRtkConvertDone;
constexpr ocr::TRtkStatus kLocateDone = ocr::kRtkLocateDone;
constexpr ocr::TRtkStatus kRecognizeDone = ocr::kRtkRecognizeDone;

// Copies the bytes because an offset need not be aligned for a 32-bit read. The caller keeps at +
// 4 within the structure.
uint32_t Read32(const uint8_t* base, uint32_t at) {
  uint32_t value = 0;
  std::memcpy(&value, base + at, sizeof value);
  return value;
}

// A corner packs two unsigned 16-bit halves, horizontal in the low one: 1310730 is 20 * 65536 +
// 10, so it gives 10 and 20.
TRect Corners(const uint8_t* base, uint32_t topLeftAt, uint32_t bottomRightAt) {
  uint32_t topLeft = Read32(base, topLeftAt), bottomRight = Read32(base, bottomRightAt);
  return TRect{static_cast<int>(topLeft & 0xFFFF), static_cast<int>(topLeft >> 16),
               static_cast<int>(bottomRight & 0xFFFF), static_cast<int>(bottomRight >> 16)};
}

}  // namespace

// Checks that the toolkit's file can be found but does not load it, so OCRFile can still fail to
// load it later.
TOCREngine::TOCREngine() {
  if (!EngineAvailable()) throw Exception("RTK.dll missing");
}

bool TOCREngine::EngineAvailable() { return FindOCREngine(); }

// The window is asked first, and if it reports a cancel the handler is not called. With neither a
// window nor a handler the run goes on.
bool TOCREngine::Progress(int Percent) {
  bool cancel = false;
  if (ShowProgressWindow && window_) cancel = window_->SetProgress(Percent);
  if (!cancel && OnProgress) {
    OnProgress(this, Percent, cancel);
    // Cancel clicked while the handler ran counts now: the stage may have no slice left.
    if (!cancel && window_) cancel = window_->Cancelled;
  }
  return cancel;
}

// The page is cleared before the first check, so a missing file returns false with an empty page
// rather than the previous result.
bool TOCREngine::OCRFile(const std::string& FileName, TOCRFormPage& Page, int32_t PageNumber) {
  Page.Clear();
  std::error_code error;
  if (FileName.empty() || !std::filesystem::exists(FileName, error)) return false;
  std::unique_ptr<TfrmProgCancel> window;
  // These flags record how far the run got, so that cleanUp undoes just the steps that succeeded.
  bool loaded = false, inserted = false, locked = false;
  uint16_t pageIndex = 0;
  bool result = false;
  // Whatever happened: the page unlocked and deleted, the toolkit unloaded, the window gone.
  auto cleanUp = [&] {
    // Steps are undone in reverse order. Unloading clears the entry table, so the page calls must
    // come before it.
    if (locked) RTK().RTKClientPageNUnlock(RTKClient(), pageIndex);
    if (inserted) RTK().RTKClientPageDelete(RTKClient(), pageIndex);
    if (loaded) UnloadOCREngine();
    window_ = nullptr;
    window.reset();
  };
  try {
    // Nothing needs undoing at this return. If LoadOCREngine throws, it has already unloaded the
    // toolkit itself.
    if (!FindOCREngine() || !LoadOCREngine()) return false;
    loaded = true;
    if (ShowProgressWindow) {
      window = std::make_unique<TfrmProgCancel>();
      window_ = window.get();
      window->ShowProgress("OCR'ing Page...");
    }
    const TRTKEntries& rtk = RTK();
    ocr::TRtkHandle client = RTKClient();
    // The page count before the insert serves as the new page's index: with 4 pages present the
    // new one gets 4.
    pageIndex = rtk.RTKClientPageTotalGet(client);
    if (rtk.RTKClientPageInsert(client, pageIndex) != 0)
      throw Exception("Could not create OCR page.");
    inserted = true;
    ocr::TRtkHandle h = 0;
    if (rtk.RTKClientPageNLock(client, pageIndex, &h) != 0)
      throw Exception("Cound not lock OCR page.");
    locked = true;
    if (rtk.RTKImageFileRead(rtk.RTKPageImageGet(h), FileName.c_str(), PageNumber, 0) != 0)
      throw Exception("Could not load file " + FileName);

    // Each stage runs slice by slice; a cancel stops it through its own cancel entry point.
    auto stage = [&](ocr::TRTKPageStage run, ocr::TRTKPageStage cancel, int base,
                     bool withProgress) {
      // An empty optional means cancelled. A cancel after the last slice also wins over that
      // slice's status.
      ocr::TRtkStatus status;
      do {
        status = run(h, client);
        // A stage fills a third of the gauge: locating at 60 shows 33 + 20 = 53, recognising at
        // 100 shows 67 + 33 = 100.
        int percent = withProgress ? base + rtk.RTKPageProgressGet(h) / 3 : base;
        if (Progress(percent)) {
          cancel(h, client);
          return std::optional<ocr::TRtkStatus>();
        }
      } while (status == 0);
      return std::optional<ocr::TRtkStatus>(status);
    };
    auto converted = stage(rtk.RTKPageBWImageConvert, rtk.RTKPageBWImageConvertCancel, 0, false);
    if (converted) {
      Progress(33);
      // Any nonzero status ends the loop, so success has to be told from failure here.
      if (*converted != kConvertDone)
        throw Exception("Could not convert image to black and white.");
      if (rtk.RTKPageInfoExportInit() != 0) throw Exception("Cound not initialize OCR open data");
      auto located = stage(rtk.RTKPageLocate, rtk.RTKPageLocateCancel, 33, true);
      if (located) {
        if (*located != kLocateDone) throw Exception("Could not ocr locate image.");
        rtk.RTKClientRecognizeMethodSet(client, 131);
        rtk.RTKClientIllegibleSet(client, 127);
        auto recognized = stage(rtk.RTKPageRecognize, rtk.RTKPageRecognizeCancel, 67, true);
        if (recognized) {
          if (*recognized != kRecognizeDone) throw Exception("Could not ocr image.");
          // Runs while the page is still locked and the toolkit loaded. Page receives copies, so
          // it outlives the cleanup.
          ConvertPage(h, Page);
          result = true;
        }
      }
    }
  } catch (const std::exception& e) {
    // Cleans up before reporting, so the progress window is gone when the message box opens.
    cleanUp();
    if (!ShowProgressWindow) throw;
    ui::Ui().ShowMessage(std::string("Error OCR'ing: ") + e.what());
    return false;
  }
  cleanUp();
  return result;
}

void TOCREngine::ConvertPage(ocr::TRtkHandle H, TOCRPage& Page) {
  const uint8_t* result = RTK().RTKPageREPageGet(H);
  if (!result) throw Exception("Could not get REPage.");
  ConvertRTKPage(result, Page);
}

// Links are byte offsets from Result, and 0 ends a list. Regions, lines and words share one node
// layout, while characters have their own.
void ConvertRTKPage(const uint8_t* Result, TOCRPage& Page) {
  using L = ocr::TRtkLayout;
  const uint8_t* alternatives = Result + Read32(Result, L::PageAlternatives);
  for (uint32_t r = Read32(Result, L::PageFirstRegion); r; r = Read32(Result, r + L::NodeNext)) {
    TOCRRegion* region = Page.Regions.NewRegion();
    region->Rect = Corners(Result, r + L::NodeTopLeft, r + L::NodeBottomRight);
    for (uint32_t l = Read32(Result, r + L::NodeFirstChild); l;
         l = Read32(Result, l + L::NodeNext)) {
      TOCRLine* line = region->Lines.NewLine();
      line->Rect = Corners(Result, l + L::NodeTopLeft, l + L::NodeBottomRight);
      for (uint32_t w = Read32(Result, l + L::NodeFirstChild); w;
           w = Read32(Result, w + L::NodeNext)) {
        TOCRWord* word = line->Words.NewWord();
        word->Rect = Corners(Result, w + L::NodeTopLeft, w + L::NodeBottomRight);
        for (uint32_t c = Read32(Result, w + L::NodeFirstChild); c;
             c = Read32(Result, c + L::CharNext)) {
          TOCRChar* ch = word->Chars.NewChar();
          ch->Rect = Corners(Result, c + L::CharTopLeft, c + L::CharBottomRight);
          uint8_t code = Result[c + L::CharCode];
          // Scales 0 to 255 down to 0 to 100, rounding down: 255 gives 100, 128 gives 50 and 2
          // gives 0.
          auto score = static_cast<uint8_t>(Result[c + L::CharConfidence] * 100 / 255);
          ch->Alternatives[0] = {static_cast<char>(code == ocr::kRtkIllegible ? '_' : code), score};
          uint16_t run = 0;
          std::memcpy(&run, Result + c + L::CharAlternatives, sizeof run);
          int k = 0;
          // Takes at most five further readings, up to a zero byte. They follow the main reading
          // in slot 0, so AltCount runs from 1 to 6.
          while (k < 5 && alternatives[run + k] != 0) {
            ch->Alternatives[k + 1] = {static_cast<char>(alternatives[run + k]), score};
            ++k;
          }
          ch->AltCount = static_cast<uint8_t>(k + 1);
        }
      }
    }
  }
  Page.LinkReadingOrder();
}

}  // namespace corvinel
