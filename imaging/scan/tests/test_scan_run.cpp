// Scan runs from SANE's "test" device into a document's page files, on both scanner paths.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "imaging/scan/ScanRun.h"
#include "imaging/scan/ScannedPages.h"
#include "platform/image/TiffFile.h"
#include "platform/scan/ScannerControl.h"
#include "platform/scan/Twain.h"
#include "platform/system/System.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using image::TTiffFile;

// Records what the run shows; the batch window's buttons are pressed from ProcessMessages.
struct THost : IScanRunHost {
  std::vector<std::string> Labels, Scanned, Errors, Prompts;
  std::function<void(TScanRun&)> OnMessages;  // default: resume a paused batch
  bool WhitePages = false;
  bool Grey = false;  // 8-bit grey pages, set through the scanner's own interface
  void BatchLabel(const std::string& Text) override { Labels.push_back(Text); }
  void ProcessMessages(TScanRun& Run) override {
    if (OnMessages) OnMessages(Run);
    else if (Run.BatchPaused) Run.Resume();
  }
  void PageError(const std::string& Text) override { Errors.push_back(Text); }
  void Prompt(const std::string& Text) override {
    Prompts.push_back(Text);
    // The device keeps its picture between openings: the turned stack has print on it.
    if (WhitePages) scan::TSaneDevice("test").SetOption("test-picture", "Solid black");
  }
  void PageScanned(const std::string& FileName) override { Scanned.push_back(FileName); }
  bool UserInterface(scan::TSaneDevice& Device) override {
    if (WhitePages) Device.SetOption("test-picture", "Solid white");
    if (Grey) Device.SetOption("depth", "8");
    return true;
  }
};

// A document of `pages` small page files D0000001.001... (8 x 8 pixels, told apart from the
// device's large pages) in a root of its own; the scanner is the test device at a low resolution.
struct TScanRunTest : ::testing::Test {
  testing::TTempRoot Root;
  testing::TScriptedResponder Responder;
  ui::TScopedUi Scoped{Responder};
  THost Host;
  std::string Ini = (Root / "frame.ini").string();
  std::string Base = (Root / "D0000001").string();
  std::vector<std::string> Pages;

  TScanRunTest() { scan::SetDefaultSource("test"); }
  void Document(int pages) {
    for (const auto& entry : std::filesystem::directory_iterator(Root.Path()))
      if (entry.path().filename().string().rfind("D0000001.", 0) == 0)
        std::filesystem::remove(entry.path());
    Pages.clear();
    for (int i = 1; i <= pages; ++i) {
      Pages.push_back(Base + ".00" + std::to_string(i));
      TTiffFile(Pages.back()).AppendPage(image::TBitmap(8, 8, image::TPixelFormat::Mono), {});
    }
    if (Pages.empty()) Pages = {" "};
  }
  // The scanner control's section: the test device, its feeder or its flatbed.
  void ScannerSection(int source, const std::string& device = "test") {
    sys::TIniFile ini(Ini);
    for (const char* key : {"ScanDensity", "ScanContrast", "ScanDestination", "ScanDirection"})
      ini.WriteInteger("Scan", key, 1);
    ini.WriteInteger("Scan", "ScanSize", 128);
    ini.WriteInteger("Scan", "ScanSource", source);
    ini.WriteInteger("Scan", "ScanResolution", 30);
    ini.WriteString("Scan", "ScanDevice", device);
  }
  std::unique_ptr<TScanOptions> Options(uint8_t type) {
    auto o = std::make_unique<TScanOptions>(Ini);
    o->ScannerType = type;
    o->UseTwainInterface = false;
    o->DPI = 30;
    return o;
  }
  TScanRunResult Run(const TScanOptions& o, int32_t pageCount, int32_t current = 0) {
    return RunInto(Base + ".tif", o, pageCount, current);
  }
  TScanRunResult RunInto(const std::string& scanFile, const TScanOptions& o, int32_t pageCount,
                         int32_t current = 0) {
    TScanNumbering n = NumberingFor(Pages, scanFile);
    n.ScanPageCount = pageCount;
    TScanRun run(n, Host);
    return run.ScanPages(o, Pages, current, scanFile, Ini);
  }
  static bool FromDevice(const std::string& file) { return TTiffFile(file).PageInfo(0).Width > 8; }
};

TEST_F(TScanRunTest, FeederBatchAppendsEveryPageAsG4) {
  for (uint8_t type : {0, 1, 7}) {  // any type but 0 drives the scanner control
    Document(2);
    ScannerSection(2);
    scan::SetDefaultSource("test");
    const auto o = Options(type);
    const auto r = Run(*o, -1);
    ASSERT_TRUE(r.Completed) << int(type);
    EXPECT_EQ(r.OldCount, 2);
    ASSERT_EQ(r.PageFiles.size(), 12u) << int(type);
    for (size_t i = 0; i < r.PageFiles.size(); ++i) {
      EXPECT_EQ(r.PageFiles[i], Base + (i + 1 < 10 ? ".00" : ".0") + std::to_string(i + 1));
      EXPECT_EQ(FromDevice(r.PageFiles[i]), i >= 2);
      EXPECT_EQ(TTiffFile(r.PageFiles[i]).PageInfo(0).Compression, image::TTiffCompression::Group4);
    }
    EXPECT_EQ(Host.Scanned, std::vector<std::string>(r.PageFiles.begin() + 2, r.PageFiles.end()));
    Host.Scanned.clear();
  }
}

TEST_F(TScanRunTest, CountedBatchFromTheFlatbedAndOnePage) {
  struct TCase {
    uint8_t Type;
    int32_t Count;
    size_t Pages;
  };
  for (const TCase& c : {TCase{1, 3, 3}, TCase{0, 3, 3}, TCase{1, -1, 1}, TCase{0, -1, 1}}) {
    Document(0);
    ScannerSection(1);
    const auto o = Options(c.Type);
    o->UseADF = false;
    const auto r = Run(*o, c.Count);
    EXPECT_EQ(r.PageFiles.size(), c.Pages) << int(c.Type) << " " << c.Count;
    EXPECT_EQ(r.OldCount, 0);
  }
  // One page goes into the scan file itself.
  Document(0);
  const auto o = Options(0);
  const auto r = Run(*o, 1);
  EXPECT_EQ(r.PageFiles, std::vector<std::string>{Base + ".tif"});
  EXPECT_EQ(TTiffFile(Base + ".tif").PageCount(), 1);
}

// One page with a document shown joins it as a page of its own where chosen: a file of the
// document named as the scan file is never written (a scanner writes its file anew, which would
// leave the scanned page alone in it); any other file takes the page; without a scan file it
// takes the next number.
TEST_F(TScanRunTest, OnePageJoinsTheDocumentOnce) {
  struct TCase {
    const char* Name;
    std::string ScanFile;
    uint8_t ScanTo;
    std::vector<std::string> Expected;  // the page list afterwards
    std::string Written;                // the file that holds the device's page
  };
  const std::string doc1 = Base + ".001", doc2 = Base + ".002", doc3 = Base + ".003";
  const TCase cases[] = {
      {"a file of the document", doc2, 0, {doc1, doc2, doc3}, doc3},
      {"a file of the document, before the current page", doc2, 1, {doc1, doc2, doc3}, doc1},
      {"a file of its own", Base + ".tif", 0, {doc1, doc2, Base + ".tif"}, Base + ".tif"},
      {"no scan file", "", 0, {doc1, doc2, doc3}, doc3},
      {"no scan file, before the current page", " ", 1, {doc1, doc2, doc3}, doc1},
  };
  for (uint8_t type : {0, 1}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(type));
      std::filesystem::remove(Base + ".tif");
      Document(2);
      ScannerSection(1);
      Host = THost();
      Responder.Clear();
      const auto o = Options(type);
      o->UseADF = false;
      o->ScanTo = c.ScanTo;
      const auto r = RunInto(c.ScanFile, *o, 1);
      ASSERT_TRUE(r.Completed);
      EXPECT_EQ(r.OldCount, 2);
      ASSERT_EQ(r.PageFiles, c.Expected);
      // Every page of the list is one page: the device's where it went, the document's two in
      // their order around it.
      int documentPages = 0;
      for (const std::string& file : r.PageFiles) {
        ASSERT_EQ(TTiffFile(file).PageCount(), 1) << file;
        EXPECT_EQ(FromDevice(file), file == c.Written) << file;
        documentPages += FromDevice(file) ? 0 : 1;
      }
      EXPECT_EQ(documentPages, 2);
      EXPECT_TRUE(Host.Errors.empty()) << ::testing::PrintToString(Host.Errors);
      EXPECT_TRUE(Responder.Texts().empty()) << ::testing::PrintToString(Responder.Texts());
    }
  }
}

// A document that came as one file of all its pages takes the scanned pages into that file,
// where the Scan Location says, one page as a batch; no page file of its own stays beside it.
TEST_F(TScanRunTest, PagesGoIntoADocumentOfOneFile) {
  struct TCase {
    uint8_t Type, ScanTo;
    int32_t Count, Current;
    std::string Pages;  // the file's pages afterwards: D a page of the document, S a scanned one
  };
  const TCase cases[] = {
      {0, 0, 1, 1, "DDDS"},  {1, 0, 1, 1, "DDDS"},  {0, 1, 1, 1, "DSDD"},  {1, 2, 1, 1, "DDSD"},
      {0, 0, 2, 0, "DDDSS"}, {1, 1, 2, 0, "SSDDD"}, {0, 2, 2, 2, "DDDSS"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.ScanTo) + " " +
                 std::to_string(c.Count));
    for (const auto& entry : std::filesystem::directory_iterator(Root.Path()))
      if (entry.is_regular_file() && entry.path().extension() != ".ini")
        std::filesystem::remove(entry.path());
    const std::string doc = Base + ".001";
    for (int i = 0; i < 3; ++i)
      TTiffFile(doc).AppendPage(image::TBitmap(8, 8, image::TPixelFormat::Mono), {});
    Pages = {doc};
    ScannerSection(1);
    Host = THost();
    Responder.Clear();
    const auto o = Options(c.Type);
    o->UseADF = false;
    o->ScanTo = c.ScanTo;
    TScanNumbering n = NumberingFor(Pages, doc);
    n.ScanPageCount = c.Count;
    TScanRun run(n, Host);
    const auto r = run.ScanPages(*o, Pages, c.Current, doc, Ini, true);
    ASSERT_TRUE(r.Completed);
    EXPECT_TRUE(r.IntoOneFile);
    EXPECT_EQ(r.PageFiles, Pages);
    EXPECT_EQ(r.PagesAdded, c.Count);
    std::string pages;
    const TTiffFile file(doc);
    for (int i = 0; i < file.PageCount(); ++i) pages += file.PageInfo(i).Width > 8 ? 'S' : 'D';
    EXPECT_EQ(pages, c.Pages);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Root.Path()))
      if (entry.is_regular_file() && entry.path().extension() != ".ini" && entry.path() != doc)
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    EXPECT_TRUE(Responder.Texts().empty()) << ::testing::PrintToString(Responder.Texts());
  }
}

// The scanner path writes a page of 2 bits or more as 24-bit RGB, an all-grey one too.
TEST_F(TScanRunTest, AGreyPageOfTheScannerPathIsWrittenInColour) {
  Document(0);
  Host.Grey = true;
  const auto o = Options(0);
  o->UseTwainInterface = true;
  o->UseADF = false;
  const auto r = Run(*o, 1);
  ASSERT_EQ(r.PageFiles, std::vector<std::string>{Base + ".tif"});
  const TTiffFile page(Base + ".tif");
  EXPECT_EQ(page.PageInfo(0).Compression, image::TTiffCompression::PackBits);
  EXPECT_EQ(page.PageInfo(0).BitsPerPixel(), 24);
  EXPECT_EQ(page.PageInfo(0).SamplesPerPixel, 3);
}

TEST_F(TScanRunTest, SimulatedDuplexInBothOrders) {
  struct TCase {
    uint8_t Type, Order;
    std::vector<int> Numbers;  // in scan order
    std::string Prompt;
  };
  const TCase cases[] = {
      {0, 0, {1, 3, 5, 6, 4, 2}, "Insert document stack in reverse order."},
      {0, 1, {1, 3, 5, 2, 4, 6}, "Insert document stack in same order."},
      {1, 0, {1, 3, 5, 6, 4, 2}, "Insert document stack in reverse order."},
      {1, 1, {1, 3, 5, 2, 4, 6}, "Insert document stack in same order."},
  };
  for (const TCase& c : cases) {
    Document(0);
    ScannerSection(1);
    Host = THost();
    const auto o = Options(c.Type);
    o->UseADF = false;
    o->SimulatedDuplex = true;
    o->SimulatedDuplexOrder = c.Order;
    const auto r = Run(*o, 3);
    std::vector<std::string> expected;
    for (int k : c.Numbers) expected.push_back(Base + ".00" + std::to_string(k));
    EXPECT_EQ(Host.Scanned, expected) << int(c.Type) << " " << int(c.Order);
    ASSERT_EQ(r.PageFiles.size(), 6u);
    const auto& shown = c.Type == 0 ? Host.Prompts : Host.Labels;
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.Prompt), shown.end());
  }
}

TEST_F(TScanRunTest, BlankPagesLeaveTheDocumentAsItWas) {
  // Fronts come white through the scanner's own interface, backs black.
  Document(2);
  scan::SetDefaultSource("test");
  Host.WhitePages = true;
  const auto o = Options(0);
  o->UseTwainInterface = true;
  o->UseADF = false;
  o->BlankPageDetection = true;
  o->SimulatedDuplex = true;
  const auto r = Run(*o, 2);
  ASSERT_TRUE(r.Completed);
  ASSERT_EQ(r.PageFiles.size(), 4u);
  EXPECT_EQ(r.ScannedFiles, (std::vector<std::string>{Base + ".003", Base + ".004"}));
  for (const auto& file : r.ScannedFiles)
    EXPECT_FALSE(IsBlankPage(TTiffFile(file).ReadPage(0), 20)) << file;
  EXPECT_FALSE(std::filesystem::exists(Base + ".005"));
}

TEST_F(TScanRunTest, PagesGoBeforeOrAfterTheCurrentOne) {
  struct TCase {
    uint8_t ScanTo;
    int32_t Current;
    std::vector<bool> Scanned;  // per position: a page from the device
  };
  const TCase cases[] = {
      {1, 1, {false, true, true, false, false}},
      {2, 1, {false, false, true, true, false}},
      {1, 0, {true, true, false, false, false}},
      {2, 2, {false, false, false, true, true}},
  };
  for (const TCase& c : cases) {
    Document(3);
    ScannerSection(1);
    const auto o = Options(1);
    o->ScanTo = c.ScanTo;
    const auto r = Run(*o, 2, c.Current);
    ASSERT_EQ(r.PageFiles.size(), 5u);
    std::vector<bool> scanned;
    for (const auto& file : r.PageFiles) scanned.push_back(FromDevice(file));
    EXPECT_EQ(scanned, c.Scanned) << int(c.ScanTo) << " " << c.Current;
  }
}

// A page file a run left on disk (a run that ended early, a crash) keeps its name: the run
// numbers after it, so no name is refused and no page dropped.
TEST_F(TScanRunTest, APageLeftOnDiskKeepsItsNameAndNoPageIsLost) {
  struct TCase {
    uint8_t Type;
    const char* Left;
    std::vector<const char*> Scanned;
  };
  const TCase cases[] = {
      {0, ".003", {".004", ".005", ".006"}},
      {1, ".003", {".004", ".005", ".006"}},
      {0, ".004", {".005", ".006", ".007"}},
      {1, ".004", {".005", ".006", ".007"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + c.Left);
    Document(2);
    ScannerSection(1);
    Host = THost();
    Responder.Clear();
    for (const auto& entry : std::filesystem::directory_iterator(Root.Path()))
      if (entry.path().filename().string().rfind("D0000001.00", 0) == 0 &&
          std::find(Pages.begin(), Pages.end(), entry.path().string()) == Pages.end())
        std::filesystem::remove(entry.path());
    sys::WriteFileAtomic(Base + c.Left, "not in the list");
    const auto o = Options(c.Type);
    o->UseADF = false;
    const auto r = Run(*o, 3);
    EXPECT_TRUE(r.Completed);
    EXPECT_TRUE(Host.Errors.empty()) << ::testing::PrintToString(Host.Errors);
    EXPECT_TRUE(Responder.Texts().empty()) << ::testing::PrintToString(Responder.Texts());
    std::string text;
    ASSERT_TRUE(sys::ReadFile(Base + c.Left, text));
    EXPECT_EQ(text, "not in the list");
    std::vector<std::string> expected;
    for (const char* e : c.Scanned) expected.push_back(Base + e);
    EXPECT_EQ(r.ScannedFiles, expected);
    std::filesystem::remove(Base + c.Left);
  }
}

TEST_F(TScanRunTest, CancelDiscardsUnlessPaused) {
  struct TCase {
    bool Paused;
    size_t Kept;
  };
  for (const TCase& c : {TCase{false, 0}, TCase{true, 2}}) {
    Document(1);
    ScannerSection(2);
    Host = THost();
    Host.OnMessages = [&](TScanRun& run) {
      if (Host.Scanned.size() < 2) return;
      if (c.Paused) run.Pause();
      run.Cancel();
    };
    if (!c.Paused) Responder.Answer(ui::kMessageBoxName, ui::mrYes);
    const auto o = Options(1);
    const auto r = Run(*o, -1);
    EXPECT_EQ(r.Completed, c.Paused);
    EXPECT_EQ(r.PageFiles.size(), 1 + c.Kept);
    EXPECT_EQ(std::filesystem::exists(Base + ".002"), c.Paused);
    const auto texts = Responder.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kCancelBatchQuestion), c.Paused ? 0 : 1);
    Responder.Clear();
  }
}

TEST_F(TScanRunTest, AFailingScannerEndsTheRunWithItsMessage) {
  Document(1);
  ScannerSection(2, "no-such-backend:x");
  const auto o = Options(1);
  const auto r = Run(*o, -1);
  EXPECT_FALSE(r.Completed);
  EXPECT_EQ(r.PageFiles, Pages);
  EXPECT_EQ(Responder.Texts(), std::vector<std::string>{"No pages in ADF"});
}

// A scanner that goes silent in the middle of a page is given up as a failing one: the run ends
// with its message, and the pages it wrote before join the document.
TEST_F(TScanRunTest, ASilentScannerEndsTheRunAndThePagesWrittenJoinTheDocument) {
  using namespace std::chrono_literals;
  struct TRestore {
    ~TRestore() {
      scan::SetSilenceLimit(30s);
      scan::AwaitAbandonedReads(20s);
      scan::TSaneDevice("test").SetOption("read-delay", "false");
    }
  } restore;
  {
    // The device keeps its options between openings: it pauses 0.2 seconds after each part of
    // a page (a page of 100 dpi comes in two parts).
    scan::TSaneDevice device("test");
    device.SetOption("enable-test-options", "true");
    device.SetOption("select-fd", "true");
    device.SetOption("read-delay", "true");
    device.SetOption("read-delay-duration", "200000");
  }
  Document(1);
  const auto o = Options(0);
  o->DPI = 100;
  // After the first page the device's pauses are longer than the scan waits.
  struct TSilencing : THost {
    void PageScanned(const std::string& FileName) override {
      THost::PageScanned(FileName);
      scan::SetSilenceLimit(20ms);
    }
  } host;
  TScanNumbering n = NumberingFor(Pages, Base + ".tif");
  n.ScanPageCount = -1;
  TScanRun run(n, host);
  const auto r = run.ScanPages(*o, Pages, 0, Base + ".tif", Ini);
  EXPECT_FALSE(r.Completed);
  EXPECT_EQ(r.PageFiles, (std::vector<std::string>{Base + ".001", Base + ".002"}));
  EXPECT_EQ(r.PagesAdded, 1);
  EXPECT_EQ(Responder.Texts(), std::vector<std::string>{"No pages in ADF"});
  ASSERT_EQ(host.Scanned, std::vector<std::string>{Base + ".002"});
  EXPECT_TRUE(FromDevice(Base + ".002"));
  EXPECT_FALSE(std::filesystem::exists(Base + ".003"));
}

// What fails after the pages are written (here the deskew of a page) ends the run with its
// message; the pages join the document where chosen, as they came.
TEST_F(TScanRunTest, AFailureAfterThePagesAreWrittenLosesNoPage) {
  struct TFailingAdjust : THost {
    void AdjustPage(const std::string& FileName, bool, bool) override {
      throw Exception("Could not deskew " + FileName);
    }
  };
  struct TCase {
    bool OneFile;
    uint8_t ScanTo;
    std::string Pages;  // D a page of the document, S a scanned one
  };
  for (const TCase& c : {TCase{false, 1, "SSD"}, TCase{false, 0, "DSS"}, TCase{true, 1, "SSD"},
                         TCase{true, 0, "DSS"}}) {
    SCOPED_TRACE(std::to_string(c.OneFile) + " " + std::to_string(c.ScanTo));
    Document(1);
    ScannerSection(1);
    Responder.Clear();
    TFailingAdjust host;
    const auto o = Options(0);
    o->UseADF = false;
    o->AutoDeskew = true;
    o->ScanTo = c.ScanTo;
    TScanNumbering n = NumberingFor(Pages, "");
    n.ScanPageCount = 2;
    TScanRun run(n, host);
    TScanRunResult r;
    ASSERT_NO_THROW(r = run.ScanPages(*o, Pages, 0, "", Ini, c.OneFile));
    EXPECT_FALSE(r.Completed);
    EXPECT_EQ(r.PagesAdded, 2);
    EXPECT_EQ(Responder.Texts(), std::vector<std::string>{"No pages in ADF"});
    std::string pages;
    if (c.OneFile) {
      EXPECT_EQ(r.PageFiles, Pages);
      const TTiffFile file(Pages[0]);
      for (int i = 0; i < file.PageCount(); ++i) pages += file.PageInfo(i).Width > 8 ? 'S' : 'D';
    } else {
      for (const std::string& f : r.PageFiles) pages += FromDevice(f) ? 'S' : 'D';
    }
    EXPECT_EQ(pages, c.Pages);
  }
}

}  // namespace
}  // namespace corvinel
