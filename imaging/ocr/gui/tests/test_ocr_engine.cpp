// The OCR engine over toolkit libraries found through the registry: a recording stand-in for the
// call order, statuses and progress, and the real toolkit over Tesseract for a typed page.
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "imaging/ocr/gui/OCREngine.h"
#include "imaging/ocr/gui/ProgCancelWindow.h"
#include "imaging/ocr/gui/RTK.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/ui/UiServices.h"
#include "tests/support/LargePages.h"
#include "tests/support/OCRToolkit.h"
#include "tests/support/RenderedPage.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TScriptedGuiResponder;

using testing::kOCRFolder;

// A root of its own with the toolkit folder in the registry and `library` there as the toolkit.
class OCREngineTest : public ::testing::Test {
 protected:
  void Install(const char* library) { testing::InstallOCRToolkit(library); }

  // The stand-in, held open by the test so that its record outlives the engine's unloading.
  void InstallFake() {
    Install(CORVINEL_FAKE_RTK);
    fake_ = dlopen(CORVINEL_FAKE_RTK, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fake_, nullptr);
    reinterpret_cast<void (*)()>(dlsym(fake_, "FakeRtkReset"))();
  }
  void Set(const char* name, int value) {
    reinterpret_cast<void (*)(const char*, int)>(dlsym(fake_, "FakeRtkSet"))(name, value);
  }
  std::string Log() { return reinterpret_cast<const char* (*)()>(dlsym(fake_, "FakeRtkLog"))(); }

  void TearDown() override {
    if (fake_) dlclose(fake_);
  }

  std::string Image() {
    auto file = root_.Path() / "page.tif";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("any bytes: the stand-in does not read them", f);
    std::fclose(f);
    return file.string();
  }

  testing::TTempRoot root_;
  TScriptedGuiResponder ui_;
  ui::TScopedUi scoped_{ui_};
  void* fake_ = nullptr;
};

const std::string kStart =
    "RTKInit;RTKClientCreate;RTKClientPageTotalGet;RTKClientPageInsert;"
    "RTKClientPageNLock;RTKImageFileRead;";
const std::string kConvert = "RTKPageBWImageConvert;RTKPageBWImageConvert;RTKPageBWImageConvert;";
const std::string kLocate = "RTKPageLocate;RTKPageLocate;RTKPageLocate;";
const std::string kRecognize = "RTKPageRecognize;RTKPageRecognize;RTKPageRecognize;";
const std::string kEnd = "RTKClientPageNUnlock;RTKClientPageDelete;RTKClientDestroy;";

TEST_F(OCREngineTest, ARunCallsTheToolkitInOrderAndReportsProgressBySlices) {
  InstallFake();
  TOCREngine engine;
  std::vector<int> progress;
  engine.OnProgress = [&](TOCREngine* sender, int32_t percent, bool& cancel) {
    EXPECT_EQ(sender, &engine);
    EXPECT_FALSE(cancel);
    progress.push_back(percent);
  };
  TOCRFormPage page;
  ASSERT_TRUE(engine.OCRFile(Image(), page));
  EXPECT_EQ(Log(), kStart + kConvert + "RTKPageInfoExportInit;" + kLocate +
                       "RTKClientRecognizeMethodSet;RTKClientIllegibleSet;" + kRecognize +
                       "RTKPageREPageGet;" + kEnd);
  EXPECT_EQ(progress, (std::vector<int>{0, 0, 0, 33, 43, 53, 66, 77, 87, 100}));
  EXPECT_EQ(
      dlopen((sys::MapWindowsPath(kOCRFolder) / kOCRToolkitFile).c_str(), RTLD_NOLOAD | RTLD_NOW),
      fake_)
      << "only the test holds the toolkit after a run";

  // The page as the toolkit gave it.
  ASSERT_EQ(page.Regions.Count(), 1);
  EXPECT_EQ(page.Regions.Items(0)->Rect, (TRect{10, 20, 40000, 60}));
  TOCRWord* word = page.Regions.Items(0)->Lines.Items(0)->Words.Items(0);
  EXPECT_EQ(word->Rect, (TRect{10, 20, 90, 60}));
  ASSERT_EQ(word->Chars.Count(), 3);
  struct TExpected {
    char Code;
    int Score;
    std::string Alternatives;
  };
  const TExpected expected[] = {{'A', 100, "4H"}, {'_', 50, ""}, {'b', 0, "hklIL"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TOCRChar* ch = word->Chars.Items(i);
    EXPECT_EQ(ch->Code(), expected[i].Code);
    EXPECT_EQ(ch->AltCount, expected[i].Alternatives.size() + 1);
    for (int k = 0; k < ch->AltCount; ++k) EXPECT_EQ(ch->Alternatives[k].Score, expected[i].Score);
    std::string alternatives;
    for (int k = 1; k < ch->AltCount; ++k) alternatives += ch->Alternatives[k].Code;
    EXPECT_EQ(alternatives, expected[i].Alternatives);
    EXPECT_EQ(ch->Rect.Bottom, 50000);
  }
  EXPECT_EQ(word->Chars.Items(0)->Next, word->Chars.Items(1)) << "reading order is linked";
  EXPECT_EQ(page.GetText(), "A_b");
}

TEST_F(OCREngineTest, CancelInEachStageCallsItsCancelThenCleansUp) {
  struct TCase {
    int CancelAt;  // the progress report that cancels
    std::string Calls;
  };
  const TCase cases[] = {
      {0, kStart + "RTKPageBWImageConvert;RTKPageBWImageConvertCancel;" + kEnd},
      {43, kStart + kConvert + "RTKPageInfoExportInit;RTKPageLocate;RTKPageLocateCancel;" + kEnd},
      {87, kStart + kConvert + "RTKPageInfoExportInit;" + kLocate +
               "RTKClientRecognizeMethodSet;RTKClientIllegibleSet;RTKPageRecognize;"
               "RTKPageRecognize;RTKPageRecognizeCancel;" +
               kEnd},
  };
  InstallFake();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.CancelAt);
    reinterpret_cast<void (*)()>(dlsym(fake_, "FakeRtkReset"))();
    TOCREngine engine;
    engine.OnProgress = [&](TOCREngine*, int32_t percent, bool& cancel) {
      cancel = percent == c.CancelAt;
    };
    TOCRFormPage page;
    EXPECT_FALSE(engine.OCRFile(Image(), page));
    EXPECT_EQ(Log(), c.Calls);
    EXPECT_FALSE(page.HasRegions());
  }
  EXPECT_EQ(ui_.MessageCount(), 0u) << "a cancel says nothing";
}

TEST_F(OCREngineTest, FailuresRaiseTheirMessageOrShowItBehindErrorOCRing) {
  // What the toolkit was last asked: the page and the client go with what was made.
  const std::string unlocked = "RTKClientPageNUnlock;RTKClientPageDelete;RTKClientDestroy;";
  struct TCase {
    const char* Entry;
    int Status;
    std::string Message;
    std::string Ends;
  };
  const TCase cases[] = {
      {"RTKInit", 5, "Could not initialize OCR: 0x0005", "RTKInit;"},
      {"RTKClientCreate", -4095, "Could not create OCR client: 0xF001", "RTKClientCreate;"},
      {"RTKClientPageInsert", 1, "Could not create OCR page.", "Insert;RTKClientDestroy;"},
      {"RTKClientPageNLock", 1, "Cound not lock OCR page.",
       "NLock;RTKClientPageDelete;RTKClientDestroy;"},
      {"RTKImageFileRead", 1, "Could not load file ", "RTKImageFileRead;" + unlocked},
      {"RTKPageBWImageConvert", 3, "Could not convert image to black and white.",
       "Convert;" + unlocked},
      {"RTKPageInfoExportInit", 1, "Cound not initialize OCR open data", "ExportInit;" + unlocked},
      {"RTKPageLocate", 3, "Could not ocr locate image.", "RTKPageLocate;" + unlocked},
      {"RTKPageRecognize", 3, "Could not ocr image.", "RTKPageRecognize;" + unlocked},
      {"RTKPageREPageGet", 0, "Could not get REPage.", "RTKPageREPageGet;" + unlocked},
      {"RTKClientDictUserSet", 7,
       "Could not load user dictionary: 0x0007 C:\\Program Files\\Velmor\\OCR\\User.dic",
       "RTKClientCreate;RTKClientDictUserSet;RTKClientDestroy;"},
  };
  InstallFake();
  std::filesystem::path dictionary = sys::MapWindowsPath(kOCRFolder) / "OCR Dictionary.txt";
  for (bool window : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Entry) + (window ? " with the window" : ""));
      reinterpret_cast<void (*)()>(dlsym(fake_, "FakeRtkReset"))();
      Set(c.Entry, c.Status);
      std::string dictionaryEntry = c.Entry;
      if (dictionaryEntry == "RTKClientDictUserSet") {
        std::FILE* f = std::fopen(dictionary.c_str(), "w");
        std::fclose(f);
      }
      std::string image = Image();
      std::string message = c.Message == "Could not load file " ? c.Message + image : c.Message;
      TOCREngine engine;
      engine.ShowProgressWindow = window;
      TOCRFormPage page;
      ui_.Clear();
      if (window) {
        EXPECT_FALSE(engine.OCRFile(image, page));
        EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"Error OCR'ing: " + message});
      } else {
        try {
          engine.OCRFile(image, page);
          ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
          EXPECT_EQ(e.what(), message);
        }
      }
      EXPECT_TRUE(Log().ends_with(c.Ends)) << Log();
      EXPECT_FALSE(page.HasRegions());
      std::filesystem::remove(dictionary);
    }
  }
}

TEST_F(OCREngineTest, AToolkitWithoutAnEntryPointFailsStartUpAndIsUnloaded) {
  Install(CORVINEL_FAKE_RTK_MISSING);
  TOCREngine engine;
  TOCRFormPage page;
  try {
    engine.OCRFile(Image(), page);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Could not load function RTKPageREPageGet");
  }
  EXPECT_EQ(dlopen(CORVINEL_FAKE_RTK_MISSING, RTLD_NOLOAD | RTLD_NOW), nullptr);

  // The same run with a whole toolkit in its place starts it afresh.
  InstallFake();
  EXPECT_TRUE(engine.OCRFile(Image(), page));
  EXPECT_TRUE(Log().starts_with("RTKInit;"));
}

TEST_F(OCREngineTest, NoToolkitNoFileOrNoRegistryValueOnlyGivesFalse) {
  EXPECT_FALSE(TOCREngine::EngineAvailable());
  try {
    TOCREngine engine;
    ADD_FAILURE() << "made without a toolkit";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "RTK.dll missing");
  }
  InstallFake();
  TOCREngine engine;
  TOCRFormPage page;
  EXPECT_FALSE(engine.OCRFile("", page));
  EXPECT_FALSE(engine.OCRFile((root_.Path() / "none.tif").string(), page));
  std::filesystem::remove(sys::MapWindowsPath(kOCRFolder) / kOCRToolkitFile);
  EXPECT_FALSE(engine.OCRFile(Image(), page));
  EXPECT_EQ(Log(), "");
}

// The real toolkit on a typed page, with its progress window; a click on Cancel stops a run.
TEST_F(OCREngineTest, TheToolkitReadsATypedPageAndItsWindowCancels) {
  Install(CORVINEL_RTK_LIBRARY);
  testing::TTypedBlock parties{
      300, 400, {"GRANTOR: JOHNSTON, MARGARET ELLEN", "GRANTEE: OKAFOR, DANIEL P."}};
  auto file = root_.Path() / "typed.tif";
  testing::WriteTypedPage(file, testing::RenderTypedPage({parties}));
  TOCREngine engine;
  engine.ShowProgressWindow = true;
  int shown = 0;
  engine.OnProgress = [&](TOCREngine*, int32_t, bool&) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<TfrmProgCancel*>(w);
      if (window && window->isVisible()) {
        ++shown;
        EXPECT_EQ(window->windowTitle(), "OCR'ing Page...");
      }
    }
  };
  TOCRFormPage page;
  ASSERT_TRUE(engine.OCRFile(file.string(), page));
  EXPECT_GT(shown, 0);
  EXPECT_EQ(page.Regions.Items(0)->GetText(),
            "GRANTOR: JOHNSTON, MARGARET ELLEN GRANTEE: OKAFOR, DANIEL P.");

  // Clicked while the page is recognised: the run ends with false and nothing said.
  engine.OnProgress = [&](TOCREngine*, int32_t percent, bool&) {
    if (percent < 67) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* window = qobject_cast<TfrmProgCancel*>(w); window && window->isVisible())
        QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    }
  };
  EXPECT_FALSE(engine.OCRFile(file.string(), page));
  EXPECT_FALSE(page.HasRegions());
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

// Whether the toolkit installed for the engine is loaded in this process, by anyone.
bool ToolkitLoaded() {
  const auto file = sys::MapWindowsPath(kOCRFolder) / kOCRToolkitFile;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Cancel clicked while the layout of a very large page runs: the run ends without waiting for
// the layout, which Tesseract cannot stop; that layout ends later by itself, holding the toolkit
// until then. A new run meanwhile waits for it with its window up, and its Cancel works there.
TEST_F(OCREngineTest, CancelDuringTheLayoutOfALargePageAnswersAtOnceAndTheNextRunWaits) {
  Install(CORVINEL_RTK_LIBRARY);
  auto large = root_.Path() / "large.tif";
  testing::WriteTypedPage(large, testing::RenderLargeTypedPage(3, 2));
  TOCREngine engine;
  engine.ShowProgressWindow = true;
  int clicks = 0, shown = 0;
  using TClock = std::chrono::steady_clock;
  TClock::time_point clicked;
  // Clicks Cancel in the run's window once the run is past `after` percent.
  auto cancelPast = [&](int after) {
    engine.OnProgress = [&, after](TOCREngine*, int32_t percent, bool&) {
      if (percent <= after) return;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<TfrmProgCancel*>(w); window && window->isVisible()) {
          QTest::mouseClick(window->btnCancel, Qt::LeftButton);
          clicked = TClock::now();
          ++clicks;
        }
      }
    };
  };
  cancelPast(33);  // the layout itself is under way past 33
  TOCRFormPage page;
  EXPECT_FALSE(engine.OCRFile(large.string(), page));
  const TClock::duration answer = TClock::now() - clicked;
  EXPECT_TRUE(ToolkitLoaded()) << "Cancel waited for the layout to end";
  EXPECT_EQ(clicks, 1) << "the click stopped the run at the next step";
  EXPECT_FALSE(page.HasRegions());
  EXPECT_EQ(ui_.MessageCount(), 0u);

  auto typed = root_.Path() / "typed.tif";
  testing::WriteTypedPage(typed, testing::RenderTypedPage({{300, 400, {"GRANTOR: JOHNSTON"}}}));
  // Cancel in the waiting run's window: false, nothing said.
  clicks = 0;
  cancelPast(-1);
  EXPECT_FALSE(engine.OCRFile(typed.string(), page));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(page.HasRegions());
  EXPECT_EQ(ui_.MessageCount(), 0u);

  // Run to its end, the window up while it waits: the page is read once the layout given up has
  // ended, and the toolkit, unloaded by the run, is gone with that layout's worker.
  engine.OnProgress = [&](TOCREngine*, int32_t, bool&) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<TfrmProgCancel*>(w); window && window->isVisible()) ++shown;
  };
  ASSERT_TRUE(engine.OCRFile(typed.string(), page));
  EXPECT_FALSE(ToolkitLoaded()) << "the run read its page beside the layout given up";
  EXPECT_GT(shown, 0);
  EXPECT_EQ(page.GetText(), "GRANTOR: JOHNSTON");
  auto ms = [](TClock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  std::printf("Cancel answered in %lld ms; the next run ended %lld ms after the click\n",
              ms(answer), ms(TClock::now() - clicked));
}

// A page larger than any page file is refused before it is read: the run fails as for a file
// that cannot be loaded, said behind "Error OCR'ing: " with the window, raised without.
TEST_F(OCREngineTest, APageBeyondThePageBoundsCannotBeLoaded) {
  Install(CORVINEL_RTK_LIBRARY);
  auto wide = root_.Path() / "wide.tif";
  ASSERT_NO_FATAL_FAILURE(testing::WriteWhiteGroup4(wide, 200008, 64));
  TOCREngine engine;
  TOCRFormPage page;
  try {
    engine.OCRFile(wide.string(), page);
    ADD_FAILURE() << "the page was read";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Could not load file " + wide.string());
  }
  engine.ShowProgressWindow = true;
  EXPECT_FALSE(engine.OCRFile(wide.string(), page));
  EXPECT_EQ(ui_.Texts(),
            std::vector<std::string>{"Error OCR'ing: Could not load file " + wide.string()});
  EXPECT_FALSE(page.HasRegions());
}

}  // namespace
}  // namespace corvinel
