// The OCR toolkit loaded as the system loads it (dlopen, entry points by name) and run on typed
// pages rendered at 300 dpi.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTransform>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ocr/Rtk.h"
#include "tests/support/LargePages.h"
#include "tests/support/RenderedPage.h"
#include "tests/support/TempFolder.h"

namespace corvinel::ocr {
namespace {

using testing::TTypedBlock;

// The toolkit's entry points, bound by name as the system binds them.
class TToolkitLibrary {
 public:
  // RTLD_NOW resolves the library's undefined functions at load, so a missing dependency fails
  // here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the global scope,
  // which leaves dlsym on this handle as the way to reach them.
  TToolkitLibrary() : handle_(dlopen(CORVINEL_RTK_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) throw std::runtime_error(dlerror());
    Bind(Init, "RTKInit");
    Bind(ClientCreate, "RTKClientCreate");
    Bind(ClientDestroy, "RTKClientDestroy");
    Bind(DictUserSet, "RTKClientDictUserSet");
    Bind(PageTotalGet, "RTKClientPageTotalGet");
    Bind(PageInsert, "RTKClientPageInsert");
    Bind(PageNLock, "RTKClientPageNLock");
    Bind(PageNUnlock, "RTKClientPageNUnlock");
    Bind(PageDelete, "RTKClientPageDelete");
    Bind(PageImageGet, "RTKPageImageGet");
    Bind(ImageFileRead, "RTKImageFileRead");
    Bind(Convert, "RTKPageBWImageConvert");
    Bind(ConvertCancel, "RTKPageBWImageConvertCancel");
    Bind(ExportInit, "RTKPageInfoExportInit");
    Bind(Locate, "RTKPageLocate");
    Bind(LocateCancel, "RTKPageLocateCancel");
    Bind(ProgressGet, "RTKPageProgressGet");
    Bind(RecognizeMethodSet, "RTKClientRecognizeMethodSet");
    Bind(IllegibleSet, "RTKClientIllegibleSet");
    Bind(Recognize, "RTKPageRecognize");
    Bind(RecognizeCancel, "RTKPageRecognizeCancel");
    Bind(REPageGet, "RTKPageREPageGet");
  }
  // dlclose gives back one reference; the library is unmapped only when no other reference is
  // left. The cancel test below relies on this. The bound entry points must not be called once the
  // object is gone.
  ~TToolkitLibrary() { dlclose(handle_); }
  // A copy would close the same handle a second time, so the object has a single owner.
  TToolkitLibrary(const TToolkitLibrary&) = delete;
  TToolkitLibrary& operator=(const TToolkitLibrary&) = delete;

  // Unlike Bind, this hands back null for a name the library lacks, so a test can report the name
  // itself.
  void* Symbol(const char* name) const { return dlsym(handle_, name); }

  // The entries start as null and are filled in the constructor body, after handle_ has been set
  // by the initialiser list.
  TRTKInit Init{};
  TRTKClientCreate ClientCreate{};
  TRTKClientDestroy ClientDestroy{};
  TRTKClientDictUserSet DictUserSet{};
  TRTKClientPageTotalGet PageTotalGet{};
  TRTKClientPageInsert PageInsert{};
  TRTKClientPageNLock PageNLock{};
  TRTKClientPageNUnlock PageNUnlock{};
  TRTKClientPageDelete PageDelete{};
  TRTKPageImageGet PageImageGet{};
  TRTKImageFileRead ImageFileRead{};
  // The three stages and their cancels share one signature, page then client, which lets RunStage
  // and Finish drive whichever stage they are given.
  TRTKPageStage Convert{}, ConvertCancel{}, Locate{}, LocateCancel{}, Recognize{},
      RecognizeCancel{};
  TRTKPageInfoExportInit ExportInit{};
  TRTKPageProgressGet ProgressGet{};
  TRTKClientValueSet RecognizeMethodSet{}, IllegibleSet{};
  TRTKPageREPageGet REPageGet{};

 private:
  // F is deduced from the field, so the cast takes the field's declared type. dlsym knows only the
  // name: a declaration that differs from the library's function would go unnoticed here.
  template <typename F>
  void Bind(F& entry, const char* name) {
    entry = reinterpret_cast<F>(dlsym(handle_, name));
    if (!entry) throw std::runtime_error(std::string("missing ") + name);
  }
  void* handle_;
};

// One character copied out of the result: its code, the confidence, the other readings as one byte
// each, and its box in page pixels. It keeps no pointer into the toolkit's memory.
struct TChar {
  uint8_t Code = 0;
  uint8_t Confidence = 0;
  std::string Alternatives;
  uint16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
using TWord = std::vector<TChar>;
using TLine = std::vector<TWord>;
using TRegion = std::vector<TLine>;

// Copying the bytes avoids a misaligned or wrongly typed read, since the offset may fall anywhere.
// The value is taken in the machine's own byte order.
uint32_t Get32(const uint8_t* base, uint32_t at) {
  uint32_t v = 0;
  std::memcpy(&v, base + at, sizeof v);
  return v;
}

// The result structure read back as the system reads it.
std::vector<TRegion> ReadResult(const uint8_t* page) {
  using L = TRtkLayout;
  // Links in the structure are byte offsets from the start of the page, not pointers. The readings
  // of all characters lie in one block, and each character stores where its own run starts in it.
  const uint8_t* alternatives = page + Get32(page, L::PageAlternatives);
  std::vector<TRegion> regions;
  // Offset 0 ends a list, so a page without regions gives an empty vector. Regions, lines and
  // words share the same next and first-child fields; characters have a next field of their own.
  for (uint32_t r = Get32(page, L::PageFirstRegion); r; r = Get32(page, r + L::NodeNext)) {
    // The reference stays good while the children are read, because the outer vector grows again
    // only on the next turn of its loop. The same holds for the line and the word below.
    TRegion& region = regions.emplace_back();
    for (uint32_t l = Get32(page, r + L::NodeFirstChild); l; l = Get32(page, l + L::NodeNext)) {
      TLine& line = region.emplace_back();
      for (uint32_t w = Get32(page, l + L::NodeFirstChild); w; w = Get32(page, w + L::NodeNext)) {
        TWord& word = line.emplace_back();
        for (uint32_t c = Get32(page, w + L::NodeFirstChild); c; c = Get32(page, c + L::CharNext)) {
          TChar ch;
          ch.Code = page[c + L::CharCode];
          ch.Confidence = page[c + L::CharConfidence];
          // The run is a 16-bit offset into the readings block, and its bytes go on until a zero
          // byte. A zero right at the start means there are no further readings.
          uint16_t run = 0;
          std::memcpy(&run, page + c + L::CharAlternatives, sizeof run);
          for (const uint8_t* a = alternatives + run; *a; ++a)
            ch.Alternatives += static_cast<char>(*a);
          // A corner packs x in the low 16 bits and y in the high 16. For example 0x0190012C gives
          // Left 0x012C = 300 and Top 0x0190 = 400.
          uint32_t topLeft = Get32(page, c + L::CharTopLeft);
          uint32_t bottomRight = Get32(page, c + L::CharBottomRight);
          ch.Left = topLeft & 0xFFFF;
          ch.Top = topLeft >> 16;
          ch.Right = bottomRight & 0xFFFF;
          ch.Bottom = bottomRight >> 16;
          word.push_back(ch);
        }
      }
    }
  }
  return regions;
}

// Joins words with a blank and lines with a line break. A new region begins with a single line
// break too, so region borders do not show in the text. The break goes in front of a line, and
// only once there is text, so none stands at the start or the end.
std::string ResultText(const std::vector<TRegion>& regions) {
  std::string text;
  for (const TRegion& region : regions) {
    for (const TLine& line : region) {
      if (!text.empty()) text += '\n';
      for (size_t w = 0; w < line.size(); ++w) {
        if (w) text += ' ';
        for (const TChar& ch : line[w]) text += static_cast<char>(ch.Code);
      }
    }
  }
  return text;
}

// Statuses and progress seen while a page runs.
struct TRun {
  std::vector<TRegion> Regions;
  std::vector<int> Progress;  // RTKPageProgressGet after each slice, stage by stage
  // Calls made per stage: 0 conversion, 1 layout, 2 recognition. The call that reports the end is
  // counted as well.
  int Slices[3] = {0, 0, 0};
};

// GoogleTest builds a new fixture for each test, so each one loads the toolkit, gets an empty
// folder object and creates its own client. The client is destroyed in TearDown, while the library
// is still loaded.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rtk_.Init(folder_.Path().c_str(), folder_.Path().c_str()), kRtkOk);
    ASSERT_EQ(rtk_.ClientCreate(&client_), kRtkOk);
  }
  void TearDown() override { EXPECT_EQ(rtk_.ClientDestroy(client_), kRtkOk); }

  // The running number gives each page its own file, so a test can render a second page without
  // overwriting the first.
  std::filesystem::path Page(const std::vector<TTypedBlock>& blocks, double skew = 0) {
    auto file = folder_.Path() / ("page" + std::to_string(++pages_) + ".tif");
    testing::WriteTypedPage(file, testing::RenderTypedPage(blocks, skew));
    return file;
  }

  // Adds a page at the end, locks it and reads the file's image into it. The page comes back
  // locked and must be given up with ClosePage. The checks are EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  TRtkHandle OpenPage(const std::filesystem::path& file) {
    // The count before the insert is the index of the new page: 0 for an empty client, 1 when one
    // page is there.
    uint16_t index = rtk_.PageTotalGet(client_);
    EXPECT_EQ(rtk_.PageInsert(client_, index), kRtkOk);
    TRtkHandle page = 0;
    EXPECT_EQ(rtk_.PageNLock(client_, index, &page), kRtkOk);
    EXPECT_EQ(rtk_.ImageFileRead(rtk_.PageImageGet(page), file.c_str(), 1, 0), kRtkOk);
    return page;
  }

  // Takes the last page, so pages opened with OpenPage close in reverse order. It needs at least
  // one page: with a count of 0 the 16-bit index would wrap to 65535. Unlocking comes first
  // because a locked page cannot be deleted.
  void ClosePage() {
    uint16_t index = rtk_.PageTotalGet(client_) - 1;
    EXPECT_EQ(rtk_.PageNUnlock(client_, index), kRtkOk);
    EXPECT_EQ(rtk_.PageDelete(client_, index), kRtkOk);
  }

  // kRtkOk means there is more to do; any other status, done or error, ends the loop and is
  // returned for the caller to check. Progress is read after the last call too, so statuses Ok,
  // Ok, done leave three progress values and three slices.
  TRtkStatus RunStage(TRTKPageStage stage, TRtkHandle page, TRun& run, int n) {
    TRtkStatus status;
    do {
      status = stage(page, client_);
      run.Progress.push_back(rtk_.ProgressGet(page));
      ++run.Slices[n];
    } while (status == kRtkOk);
    return status;
  }

  // Takes one file through the whole sequence: read, convert, locate, recognise, fetch the result.
  // Each stage must have reported its end before the next is accepted, so the order of these calls
  // is fixed.
  TRun Recognise(const std::filesystem::path& file) {
    TRun run;
    TRtkHandle page = OpenPage(file);
    EXPECT_EQ(RunStage(rtk_.Convert, page, run, 0), kRtkConvertDone);
    EXPECT_EQ(rtk_.ExportInit(), kRtkOk);
    EXPECT_EQ(RunStage(rtk_.Locate, page, run, 1), kRtkLocateDone);
    EXPECT_EQ(rtk_.RecognizeMethodSet(client_, 131), kRtkOk);
    EXPECT_EQ(rtk_.IllegibleSet(client_, 127), kRtkOk);
    EXPECT_EQ(RunStage(rtk_.Recognize, page, run, 2), kRtkRecognizeDone);
    const uint8_t* result = rtk_.REPageGet(page);
    EXPECT_NE(result, nullptr);
    // The result is copied into run before ClosePage deletes the page it belongs to. Without a
    // result Regions stays empty, and the check above has already recorded the failure.
    if (result) run.Regions = ReadResult(result);
    ClosePage();
    return run;
  }

  // Members are destroyed in reverse order, so the library is closed before the folder object that
  // was passed to Init goes away.
  testing::TTempFolder folder_;
  TToolkitLibrary rtk_;
  TRtkHandle client_ = 0;
  int pages_ = 0;
};

// Left and top come first, in page pixels. The tests below rely on this block starting with "G" at
// 300 and being the first one read.
const TTypedBlock kParties{300,
                           400,
                           {"GRANTOR: JOHNSTON, MARGARET ELLEN", "GRANTEE: OKAFOR, DANIEL P.",
                            "WARRANTY DEED  Book 1482 Page 233"}};
// This block starts 800 pixels below the top of the one above, far enough that the skew test
// expects two separate regions. Its last line begins with "N", which that test looks for.
const TTypedBlock kLegal{300,
                         1200,
                         {"Lot 12, Block 4, RIVERSIDE ADDITION to the City of Marion,",
                          "according to the plat recorded in Plat Book 7, Page 41,",
                          "in the office of the Recorder of Grant County; except the",
                          "North 15 feet thereof, subject to easements of record."}};

// A page set in two columns, read column by column.
const TTypedBlock kLeftColumn{
    200,
    400,
    {"The party of the first part, for", "and in consideration of the sum",
     "of ten dollars and other good", "and valuable consideration, the",
     "receipt whereof is hereby", "acknowledged, does hereby grant,",
     "bargain, sell and convey unto", "the party of the second part,",
     "its successors and assigns,", "forever, all that certain lot"},
    10};
// Both columns start at 400 and have ten lines, so reading straight across would mix them line by
// line and ruin the accuracy. The sentence runs on from the foot of the left column to the head of
// this one.
const TTypedBlock kRightColumn{
    1400,
    400,
    {"or parcel of land lying and", "being in the County of Grant,", "State of Indiana, and more",
     "particularly described in the", "exhibit attached hereto and", "made a part hereof, together",
     "with all improvements thereon", "and all rights of way and", "easements belonging thereto,",
     "subject to taxes for the year."},
    10};

TEST_F(ToolkitTest, TypedPagesAreRecognisedAlmostWithoutError) {
  struct TCase {
    const char* Name;
    std::vector<TTypedBlock> Blocks;
    double Skew;
    // The lowest accepted share of correct characters, as a fraction: 0.98 leaves room for about
    // two wrong in a hundred.
    double Least;
  };
  const std::vector<TCase> cases = {
      {"party names", {kParties}, 0, 0.98},
      {"legal description", {kLegal}, 0, 0.98},
      {"two columns", {kLeftColumn, kRightColumn}, 0, 0.98},
      {"skewed 3 degrees", {kParties, kLegal}, 3, 0.98},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRun run = Recognise(Page(c.Blocks, c.Skew));
    std::string expected = testing::TypedText(c.Blocks);
    std::string got = ResultText(run.Regions);
    double accuracy = testing::CharacterAccuracy(expected, got);
    std::printf("%s: %.1f%% of characters right\n", c.Name, accuracy * 100);
    // A failure prints the recognised text, and the loop goes on with the remaining cases.
    EXPECT_GE(accuracy, c.Least) << got;
  }
}

TEST_F(ToolkitTest, ResultStructureHoldsBoxesConfidenceAndFurtherReadings) {
  TRun run = Recognise(Page({kParties}));
  ASSERT_FALSE(run.Regions.empty());
  int withAlternatives = 0, chars = 0;
  for (const TRegion& region : run.Regions)
    for (const TLine& line : region)
      for (const TWord& word : line)
        for (const TChar& ch : word) {
          ++chars;
          EXPECT_LT(ch.Left, ch.Right);
          EXPECT_LT(ch.Top, ch.Bottom);
          // The rendered page is 2550 by 3300 pixels, which is 8.5 by 11 inches at 300 dpi.
          EXPECT_LE(ch.Right, 2550);
          EXPECT_LE(ch.Bottom, 3300);
          EXPECT_LE(ch.Alternatives.size(), 5u);
          // Further readings must differ from the one chosen, so the character's own code may not
          // be among them.
          EXPECT_EQ(ch.Alternatives.find(static_cast<char>(ch.Code)), std::string::npos);
          if (!ch.Alternatives.empty()) ++withAlternatives;
        }
  // Without this the two checks on further readings would also pass if the toolkit never gave one.
  EXPECT_GT(withAlternatives, 0);
  // The first character "G" of "GRANTOR" sits where it was drawn, in reading order.
  const TChar& first = run.Regions[0][0][0][0];
  EXPECT_EQ(first.Code, 'G');
  // A drawn letter need not begin exactly at the block's edge, so 285 to 315 is accepted.
  EXPECT_NEAR(first.Left, 300, 15);
  EXPECT_GT(first.Confidence, 200);
}

// Boxes must refer to the page as it was scanned, tilt included, and not to a straightened copy.
// The test turns the drawn positions by the same angle and compares them with the boxes.
TEST_F(ToolkitTest, BoxesOfASkewedPageLandWhereTheTextIsShown) {
  const double skew = 3;
  TRun run = Recognise(Page({kParties, kLegal}, skew));
  ASSERT_EQ(run.Regions.size(), 2u);
  // Where the renderer put the start of the first and the last line's baseline.
  QTransform turn;
  // Qt applies the last call first: the point moves so that the page centre is the origin, turns,
  // and moves back. The start of the first baseline, (300, 450), lands near (364, 401), so a box
  // left in straightened coordinates would miss the 12-pixel tolerance in both directions.
  turn.translate(1275, 1650).rotate(skew).translate(-1275, -1650);
  // Points to pixels: 12 * 300 / 72 = 50. Multiplying first matters in whole numbers, as 300 / 72
  // alone would be cut to 4 and give 48.
  const int pixels = 12 * testing::kPageDpi / 72;
  QPointF firstLine = turn.map(QPointF(kParties.Left, kParties.Top + pixels));
  const int lineHeight = pixels * 3 / 2;
  // The fourth line lies three line heights of 75 below the first, so before the turn its baseline
  // is at 1200 + 50 + 225 = 1475.
  QPointF lastLine = turn.map(QPointF(kLegal.Left, kLegal.Top + pixels + 3 * lineHeight));
  const TChar& g = run.Regions[0][0][0][0];
  const TChar& n = run.Regions[1].back()[0][0];
  EXPECT_EQ(g.Code, 'G');
  EXPECT_EQ(n.Code, 'N');
  EXPECT_NEAR(g.Left, firstLine.x(), 12);
  // "G" and "N" stand on the baseline without a descender, so the bottom of the box can be
  // compared with it directly.
  EXPECT_NEAR(g.Bottom, firstLine.y(), 12);
  EXPECT_NEAR(n.Left, lastLine.x(), 12);
  EXPECT_NEAR(n.Bottom, lastLine.y(), 12);
}

TEST_F(ToolkitTest, StagesReportProgressUntilDoneAndRunInOrder) {
  TRun run = Recognise(Page({kParties}));
  // Two calls at least means that the first one returned with work left, so the caller gets
  // control back within a stage.
  for (int n = 0; n < 3; ++n) EXPECT_GE(run.Slices[n], 2) << "stage " << n << " answered at once";
  for (int p : run.Progress) {
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 100);
  }
  // The last value was taken after the call that ended recognition.
  EXPECT_EQ(run.Progress.back(), 100);

  // A stage out of order is refused; the page is not touched.
  TRtkHandle page = OpenPage(Page({kParties}));
  // The page has an image but has not been converted, so both later stages are refused and there
  // is no result to fetch.
  EXPECT_EQ(rtk_.Recognize(page, client_), kRtkOutOfOrder);
  EXPECT_EQ(rtk_.Locate(page, client_), kRtkOutOfOrder);
  EXPECT_EQ(rtk_.REPageGet(page), nullptr);
  ClosePage();
}

TEST_F(ToolkitTest, CancelStopsTheStageAndLeavesThePageAsBefore) {
  auto file = Page({kParties, kLegal});
  TRtkHandle page = OpenPage(file);
  TRun run;
  // Conversion: cancelled after its first slice, then run again to the end.
  ASSERT_EQ(rtk_.Convert(page, client_), kRtkOk);
  // The ASSERT before this makes sure the stage is really unfinished; cancelling one that had
  // already ended would prove nothing.
  EXPECT_EQ(rtk_.ConvertCancel(page, client_), kRtkOk);
  // A cancelled stage does not count as done, so the next one is still refused. The same stage can
  // then be started again and run to its end.
  EXPECT_EQ(rtk_.Locate(page, client_), kRtkOutOfOrder);
  EXPECT_EQ(RunStage(rtk_.Convert, page, run, 0), kRtkConvertDone);
  ASSERT_EQ(rtk_.Locate(page, client_), kRtkOk);
  EXPECT_EQ(rtk_.LocateCancel(page, client_), kRtkOk);
  EXPECT_EQ(rtk_.Recognize(page, client_), kRtkOutOfOrder);
  EXPECT_EQ(RunStage(rtk_.Locate, page, run, 1), kRtkLocateDone);
  // Recognition cancelled in the middle leaves no result.
  ASSERT_EQ(rtk_.Recognize(page, client_), kRtkOk);
  EXPECT_EQ(rtk_.RecognizeCancel(page, client_), kRtkOk);
  EXPECT_EQ(rtk_.REPageGet(page), nullptr);
  // Unlocking and deleting a page whose stage runs stops the stage.
  ASSERT_EQ(rtk_.Recognize(page, client_), kRtkOk);
  // The page is closed without a cancel, with recognition only one slice in. Both the unlock and
  // the delete must succeed, and the client must hold no page afterwards.
  ClosePage();
  EXPECT_EQ(rtk_.PageTotalGet(client_), 0);
}

TEST_F(ToolkitTest, BadHandlesFilesAndDictionariesAreRefused) {
  EXPECT_EQ(rtk_.DictUserSet(client_, (folder_.Path() / "none.txt").c_str()), kRtkFileError);
  auto dictionary = folder_.Path() / "OCR Dictionary.txt";
  std::FILE* f = std::fopen(dictionary.c_str(), "w");
  std::fputs("OKAFOR\nJOHNSTON\n", f);
  std::fclose(f);
  EXPECT_EQ(rtk_.DictUserSet(client_, dictionary.c_str()), kRtkOk);
  // The dictionary is the one just accepted, so the refusal can come only from the client handle.
  EXPECT_EQ(rtk_.DictUserSet(client_ + 1000, dictionary.c_str()), kRtkBadHandle);

  // On an empty client 0 is the only index for an insert; 1 would leave a gap.
  EXPECT_EQ(rtk_.PageInsert(client_, 1), kRtkBadArgument);
  TRtkHandle page = 0;
  EXPECT_EQ(rtk_.PageNLock(client_, 0, &page), kRtkBadArgument);
  ASSERT_EQ(rtk_.PageInsert(client_, 0), kRtkOk);
  ASSERT_EQ(rtk_.PageNLock(client_, 0, &page), kRtkOk);
  auto garbage = folder_.Path() / "garbage.tif";
  f = std::fopen(garbage.c_str(), "w");
  std::fputs("II*\0not a tiff at all", f);
  std::fclose(f);
  EXPECT_EQ(rtk_.ImageFileRead(rtk_.PageImageGet(page), garbage.c_str(), 1, 0), kRtkFileError);
  EXPECT_EQ(rtk_.ImageFileRead(rtk_.PageImageGet(page), "/no/such/page.tif", 1, 0), kRtkFileError);
  // Neither read gave the page an image, so there is nothing to convert.
  EXPECT_EQ(rtk_.Convert(page, client_), kRtkOutOfOrder);
  EXPECT_EQ(rtk_.PageDelete(client_, 0), kRtkOutOfOrder) << "a locked page stays";
  EXPECT_EQ(rtk_.PageNUnlock(client_, 0), kRtkOk);
  EXPECT_EQ(rtk_.PageDelete(client_, 0), kRtkOk);
  // The variable still holds the old number, but after the delete it no longer names a page. The
  // status therefore changes from out of order to bad handle.
  EXPECT_EQ(rtk_.Convert(page, client_), kRtkBadHandle);
}

// A white 8-bit grey page, deflated.
void WriteWhiteGrey(const std::filesystem::path& file, uint32_t width, uint32_t height) {
  TIFF* tiff = testing::OpenPageFile(file, width, height, 8, COMPRESSION_ADOBE_DEFLATE,
                                     PHOTOMETRIC_MINISBLACK, 64);
  // In this helper a failed ASSERT returns only to the caller, which is why calls to it are
  // wrapped in ASSERT_NO_FATAL_FAILURE.
  ASSERT_NE(tiff, nullptr);
  std::vector<uint8_t> row(width, 0xFF);
  for (uint32_t y = 0; y < height; ++y) EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
  TIFFClose(tiff);
}

// A page larger than the system's page files may be is refused from its header, before a pixel
// is decoded: the read fails as for a bad file and the page can take another file. A page just
// within the bounds is read.
TEST_F(ToolkitTest, PagesBeyondThePageBoundsAreRefusedBeforeDecoding) {
  struct TCase {
    const char* Name;
    uint32_t Width, Height;
    bool Grey;
    TRtkStatus Read;
  };
  // The first two take about 400 KB unpacked (200008 * 16 / 8 bytes), so it is the long side that
  // gets them refused. The size in a name is width times height, divided by 8 at 1 bit: 30000 *
  // 30000 / 8 is 112.5 million bytes and passes, while 17000 * 17000 grey is 289 million and does
  // not.
  const TCase cases[] = {
      {"wider than any page file", 200008, 16, false, kRtkFileError},
      {"taller than any page file", 16, 200008, false, kRtkFileError},
      {"50000 x 50000 at 1 bit, 312 MB", 50000, 50000, false, kRtkFileError},
      {"17000 x 17000 grey, 289 MB", 17000, 17000, true, kRtkFileError},
      {"30000 x 30000 at 1 bit, 112 MB", 30000, 30000, false, kRtkOk},
  };
  const auto small = Page({kParties});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto file = folder_.Path() / "large.tif";
    if (c.Grey) ASSERT_NO_FATAL_FAILURE(WriteWhiteGrey(file, c.Width, c.Height));
    else ASSERT_NO_FATAL_FAILURE(testing::WriteWhiteGroup4(file, c.Width, c.Height));
    ASSERT_EQ(rtk_.PageInsert(client_, 0), kRtkOk);
    TRtkHandle page = 0;
    ASSERT_EQ(rtk_.PageNLock(client_, 0, &page), kRtkOk);
    EXPECT_EQ(rtk_.ImageFileRead(rtk_.PageImageGet(page), file.c_str(), 1, 0), c.Read);
    if (c.Read != kRtkOk) {
      EXPECT_EQ(rtk_.Convert(page, client_), kRtkOutOfOrder) << "nothing was read";
      // The page is neither unlocked nor inserted again: after a refused read the same handle
      // takes the small file.
      EXPECT_EQ(rtk_.ImageFileRead(rtk_.PageImageGet(page), small.c_str(), 1, 0), kRtkOk);
    }
    EXPECT_EQ(rtk_.PageNUnlock(client_, 0), kRtkOk);
    EXPECT_EQ(rtk_.PageDelete(client_, 0), kRtkOk);
  }
}

TEST_F(ToolkitTest, EveryEntryPointIsThereAndTheOthersAnswerNotSupported) {
  // These are the same 22 names that TToolkitLibrary binds. An entry point that gains a real
  // implementation has to be added here, or the loop below expects it to answer not supported.
  const std::vector<std::string> working = {"RTKInit",
                                            "RTKClientCreate",
                                            "RTKClientDictUserSet",
                                            "RTKClientDestroy",
                                            "RTKClientPageTotalGet",
                                            "RTKClientPageInsert",
                                            "RTKClientPageNLock",
                                            "RTKPageImageGet",
                                            "RTKImageFileRead",
                                            "RTKPageBWImageConvert",
                                            "RTKPageBWImageConvertCancel",
                                            "RTKPageInfoExportInit",
                                            "RTKPageLocate",
                                            "RTKPageLocateCancel",
                                            "RTKPageProgressGet",
                                            "RTKClientRecognizeMethodSet",
                                            "RTKClientIllegibleSet",
                                            "RTKPageRecognize",
                                            "RTKPageRecognizeCancel",
                                            "RTKPageREPageGet",
                                            "RTKClientPageNUnlock",
                                            "RTKClientPageDelete"};
  for (const char* name : kRtkEntryPoints) {
    SCOPED_TRACE(name);
    void* entry = rtk_.Symbol(name);
    // This must be fatal, since the pointer may be called just below.
    ASSERT_NE(entry, nullptr);
    if (std::find(working.begin(), working.end(), name) == working.end()) {
      EXPECT_EQ(reinterpret_cast<TRtkStatus (*)(...)>(entry)(client_), kRtkNotSupported);
    }
  }
}

TEST(ToolkitReload, ASecondLoadRecognisesAgain) {
  testing::TTempFolder folder;
  auto file = folder.Path() / "page.tif";
  testing::WriteTypedPage(file, testing::RenderTypedPage({kParties}));
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    // Declared inside the loop, so the library is closed at the end of each round and the second
    // round loads it again.
    TToolkitLibrary rtk;
    TRtkHandle client = 0, page = 0;
    ASSERT_EQ(rtk.Init(folder.Path().c_str(), folder.Path().c_str()), kRtkOk);
    ASSERT_EQ(rtk.ClientCreate(&client), kRtkOk);
    ASSERT_EQ(rtk.PageInsert(client, 0), kRtkOk);
    ASSERT_EQ(rtk.PageNLock(client, 0, &page), kRtkOk);
    ASSERT_EQ(rtk.ImageFileRead(rtk.PageImageGet(page), file.c_str(), 1, 0), kRtkOk);
    TRtkStatus s;
    while ((s = rtk.Convert(page, client)) == kRtkOk) {
    }
    EXPECT_EQ(s, kRtkConvertDone);
    while ((s = rtk.Locate(page, client)) == kRtkOk) {
    }
    EXPECT_EQ(s, kRtkLocateDone);
    while ((s = rtk.Recognize(page, client)) == kRtkOk) {
    }
    // Fatal, because ReadResult follows the result pointer without checking it.
    ASSERT_EQ(s, kRtkRecognizeDone);
    EXPECT_EQ(ResultText(ReadResult(rtk.REPageGet(page))).substr(0, 8), "GRANTOR:");
    EXPECT_EQ(rtk.PageNUnlock(client, 0), kRtkOk);
    EXPECT_EQ(rtk.PageDelete(client, 0), kRtkOk);
    EXPECT_EQ(rtk.ClientDestroy(client), kRtkOk);
  }
}

// Whether the toolkit library is loaded in this process, by anyone.
bool ToolkitLoaded() {
  // RTLD_NOLOAD returns a handle only if the library is already there, but that handle counts as a
  // reference. It has to be closed again, or this check would itself keep the toolkit loaded.
  void* handle = dlopen(CORVINEL_RTK_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Repeats a stage until it answers something other than kRtkOk and returns that status. It does
// the work of RunStage for tests without the fixture, and records no progress.
TRtkStatus Finish(TToolkitLibrary& rtk, TRTKPageStage stage, TRtkHandle page, TRtkHandle client) {
  TRtkStatus s;
  while ((s = stage(page, client)) == kRtkOk) {
  }
  return s;
}

// Tesseract cannot stop a layout part way: a cancel answers at once and leaves the stage to end
// by itself. Its page, its client and the library may all go meanwhile; the worker keeps what it
// uses, the library included, until it ends. A new run waits for it, slice by slice, rather than
// run a second page beside it; it can be cancelled while it waits.
TEST(ToolkitCancel, ALayoutLeftRunningKeepsTheToolkitLoadedAndTheNextRunWaitsForIt) {
  testing::TTempFolder folder;
  auto large = folder.Path() / "large.tif";
  testing::WriteTypedPage(large, testing::RenderLargeTypedPage(3, 2));
  auto small = folder.Path() / "small.tif";
  testing::WriteTypedPage(small, testing::RenderTypedPage({kParties}));
  // A failed ASSERT leaves only the lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE. Client
  // and page are set through the references, which lets the second load reuse the same variables.
  auto open = [&](TToolkitLibrary& rtk, const std::filesystem::path& file, TRtkHandle& client,
                  TRtkHandle& page) {
    ASSERT_EQ(rtk.Init(folder.Path().c_str(), folder.Path().c_str()), kRtkOk);
    ASSERT_EQ(rtk.ClientCreate(&client), kRtkOk);
    ASSERT_EQ(rtk.PageInsert(client, 0), kRtkOk);
    ASSERT_EQ(rtk.PageNLock(client, 0, &page), kRtkOk);
    ASSERT_EQ(rtk.ImageFileRead(rtk.PageImageGet(page), file.c_str(), 1, 0), kRtkOk);
  };
  auto close = [](TToolkitLibrary& rtk, TRtkHandle client) {
    EXPECT_EQ(rtk.PageNUnlock(client, 0), kRtkOk);
    EXPECT_EQ(rtk.PageDelete(client, 0), kRtkOk);
    EXPECT_EQ(rtk.ClientDestroy(client), kRtkOk);
  };

  // Held by pointer so that the library can be closed in the middle of the test.
  auto rtk = std::make_unique<TToolkitLibrary>();
  TRtkHandle client = 0, page = 0;
  ASSERT_NO_FATAL_FAILURE(open(*rtk, large, client, page));
  ASSERT_EQ(Finish(*rtk, rtk->Convert, page, client), kRtkConvertDone);
  // Sliced until the worker says the layout itself is under way.
  TRtkStatus s;
  while ((s = rtk->Locate(page, client)) == kRtkOk && rtk->ProgressGet(page) == 0) {
  }
  // If the stage has already ended there is no running layout to cancel, and the rest of the test
  // would show nothing.
  ASSERT_EQ(s, kRtkOk) << "the layout ended before it could be cancelled";
  using TClock = std::chrono::steady_clock;
  const TClock::time_point cancelled = TClock::now();
  EXPECT_EQ(rtk->LocateCancel(page, client), kRtkOk);
  EXPECT_EQ(rtk->Recognize(page, client), kRtkOutOfOrder);
  close(*rtk, client);
  rtk.reset();
  // This object's reference is gone, so a library that is still loaded is being held by the
  // worker. Had the cancel waited for the layout, nothing would hold it now.
  EXPECT_TRUE(ToolkitLoaded()) << "the cancel waited for the layout to end";
  const TClock::time_point answered = TClock::now();

  {
    // Loaded again, the toolkit reads a page; its first stage, cancelled at once, leaves the
    // page as it was.
    TToolkitLibrary again;
    ASSERT_NO_FATAL_FAILURE(open(again, small, client, page));
    ASSERT_EQ(again.Convert(page, client), kRtkOk);
    // The small page makes no progress yet, because its first slice is spent waiting for the old
    // layout to end.
    EXPECT_EQ(again.ProgressGet(page), 0);
    EXPECT_EQ(again.ConvertCancel(page, client), kRtkOk);
    EXPECT_EQ(again.Locate(page, client), kRtkOutOfOrder);
    // Conversion is simply called until it is done; the calls that only wait also return kRtkOk,
    // so the caller needs no special handling for them.
    ASSERT_EQ(Finish(again, again.Convert, page, client), kRtkConvertDone);
    ASSERT_EQ(Finish(again, again.Locate, page, client), kRtkLocateDone);
    ASSERT_EQ(Finish(again, again.Recognize, page, client), kRtkRecognizeDone);
    EXPECT_EQ(ResultText(ReadResult(again.REPageGet(page))).substr(0, 8), "GRANTOR:");
    close(again, client);
  }
  // The page was read after the layout given up had ended, its worker and its hold on the
  // toolkit gone with it: unloaded now, the toolkit is gone.
  EXPECT_FALSE(ToolkitLoaded()) << "the next run ran beside the layout given up";
  auto ms = [](TClock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  std::printf(
      "cancel and unload answered in %lld ms; the next page was read %lld ms after the cancel\n",
      static_cast<long long>(ms(answered - cancelled)),
      static_cast<long long>(ms(TClock::now() - cancelled)));
}

}  // namespace
}  // namespace corvinel::ocr
