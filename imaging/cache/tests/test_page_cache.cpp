// The page cache: names, purge, and the page fetch against the service in this process.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "imaging/cache/PageCache.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ClientTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UndecodableTiff.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using testing::ClientTest;

TEST(PageCacheNames, IdToText) {
  const struct {
    int32_t id;
    const char* text;
  } cases[] = {
      {1234, "0001234"},     {0, "0000000"},         {-5, "00000-5"},       {9999999, "9999999"},
      {10000000, "A000000"}, {11000000, "B000000"},  {12345678, "C345678"}, {35999999, "Z999999"},
      {36000000, "[000000"}, {37000001, "\\000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(TImageIds::IdToText(c.id), c.text) << c.id;
  EXPECT_THROW(TImageIds::IdToText(2147483647), Exception);
}

TEST(PageCacheNames, PageFileNames) {
  EXPECT_EQ(PageFileName(1234, 2), "D0001234.002");
  EXPECT_EQ(PageFileName(1234, 123), "D0001234.123");
  EXPECT_EQ(PageFileName(1234, 1000), "D0001234.1000");
  EXPECT_EQ(PageFileName(10000000, 7), "DA000000.007");
  EXPECT_EQ(PageFileName(36000000, 7), "D[000000.007");
  EXPECT_EQ(PageFileName(47000000, 7), "Df000000.007");
  // Names that would leave the county folder or are no file names are refused, clearly.
  for (int32_t id : {37000000, 69000000, 72000000, 100000000, 2147483647}) {
    try {
      PageFileName(id, 1);
      ADD_FAILURE() << id;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(id)), std::string::npos) << e.what();
    }
  }
  for (const char* name : {"D0001234.002", "D0001234.1000", "DA000000.12345"})
    EXPECT_TRUE(IsPageFileName(name)) << name;
  for (const char* name : {"D0001234.02", "D001234.002", "X0001234.002", "D0001234.00a",
                           "D0001234_002", "BookTypes.ult"})
    EXPECT_FALSE(IsPageFileName(name)) << name;
  EXPECT_EQ(PageNumberOf("D0001234.1000"), 1000);
  EXPECT_EQ(PageNumberOf("x"), -1);

  const fs::path root = "/cache";
  EXPECT_EQ(CountyCacheFolder(root, "Du Page"), root / "Du Page");
  EXPECT_EQ(CountyCacheFolder(root, ""), root);
  for (const char* county : {"..", ".", "a/b", "..\\..\\etc", "x\ty"})
    EXPECT_THROW(CountyCacheFolder(root, county), Exception) << county;
}

void Touch(const fs::path& file, const std::string& bytes = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(PageCachePurge, EveryPageFileOfEveryCountyFolder) {
  const testing::TTempFolder folder("corvinel-purge");
  const fs::path& root = folder.Path();
  const std::vector<fs::path> gone = {root / "Cook" / "D0001234.001",
                                      root / "Cook" / "D0001234.1000",
                                      root / "Lake" / "DA000000.12345"};
  const std::vector<fs::path> kept = {root / "Cook" / "notes.txt",
                                      root / "Cook" / "D0001234.01",
                                      root / "D0001234.001",
                                      root / "Cook_BookTypes.ult",
                                      root / ".hidden" / "D0001234.001",
                                      root / "Cook" / "sub" / "D0001234.001"};
  for (const auto& f : gone) Touch(f);
  for (const auto& f : kept) Touch(f);
  PurgeImageCache(root);
  for (const auto& f : gone) EXPECT_FALSE(fs::exists(f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  PurgeImageCache(root / "missing");  // nothing to do, no failure
}

TEST(PageCacheFetchOrder, ByMode) {
  auto order = [](int32_t n, uint8_t mode, int32_t selected = 0) {
    std::vector<int32_t> pages;
    for (int32_t p = NextFetchPage(0, n, mode, selected); p != 0 && pages.size() < 20;
         p = NextFetchPage(p, n, mode, selected))
      pages.push_back(p);
    return pages;
  };
  EXPECT_EQ(order(5, psAll), (std::vector<int32_t>{1, 5, 2, 3, 4}));
  EXPECT_EQ(order(2, psAll), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(order(5, psFirstLast), (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(order(2, psFirstLast), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(order(5, psFirst), (std::vector<int32_t>{1}));
  EXPECT_EQ(order(5, psSelect, 3), (std::vector<int32_t>{3}));
  EXPECT_EQ(order(0, psAll), (std::vector<int32_t>{}));
}

// What the fetch showed and asked, in order.
class RecordingView : public IPageFetchView {
 public:
  std::vector<std::string> answers;  // the prompt's answers; "<cancel>" cancels
  std::vector<std::string> prompts, errors;
  std::string downloading, progress;
  bool timer = false, saveAs = true, finished = false;
  int hidden = 0;

  void SetDownloadingCaption(const std::string& t) override { downloading = t; }
  void SetProgressCaption(const std::string& t) override { progress = t; }
  void HideProgress() override { ++hidden; }
  void SetRefreshTimer(bool on) override { timer = on; }
  void SetSaveAsEnabled(bool on) override { saveAs = on; }
  void FetchFinished() override { finished = true; }
  bool PromptPageNumber(const std::string& caption, const std::string& prompt,
                        std::string& text) override {
    prompts.push_back(caption + ": " + prompt);
    const std::string answer =
        prompts.size() <= answers.size() ? answers[prompts.size() - 1] : answers.back();
    if (answer == "<cancel>") return false;
    text = answer;
    return true;
  }
  void ShowError(const std::string& t) override { errors.push_back(t); }
};

class PageFetch : public ClientTest {
 protected:
  // A document of `pages` pages (the count answer as given); page n's body is "page n".
  TSearchManagerClient& Document(const std::string& count) {
    auto& client = Start();
    client.County = "Cook";
    client.Compression = 0;
    Answer("GETDOCINFOFROMIMGID",
           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Body><Index DocNo=\"D-77\" "
           "BookType=\"OR\" BookNo=\"12\" PageNo=\"345\" FiledDate=\"1/2/2003\"/></Body>");
    Answer("GETIMAGEPATH", "\\\\plant\\images\\1234");
    Service().SetHandler("GETIMAGEPAGE", [this, count](const tools::TServiceRequest& r) {
      tools::TServiceAnswer a;
      const std::string page = r.Param("PageNo");
      a.Body = page == "-1"                ? count
               : notPages.count(page) > 0  ? notPages.at(page)
               : multiPage.count(page) > 0 ? ThreePageTiff()
                                           : PageBody(page);
      return a;
    });
    return client;
  }
  std::vector<std::string> PagesAsked() {
    std::vector<std::string> pages;
    for (const auto& r : RequestsOf("GETIMAGEPAGE"))
      if (r.Param("PageNo") != "-1") pages.push_back(r.Param("PageNo"));
    return pages;
  }
  fs::path Cache() { return Root() / "cache"; }
  std::unique_ptr<TPageFetcher> Fetcher(TSearchManagerClient& client, uint8_t mode) {
    auto f = std::make_unique<TPageFetcher>(client, view);
    f->ImageID = 1234;
    f->PageSelection = mode;
    f->CacheRoot = Cache();
    return f;
  }
  std::vector<std::string> Names(const TPageFetcher& f) {
    std::vector<std::string> names;
    for (const auto& file : f.PageFiles()) names.push_back(fs::path(file).filename().string());
    return names;
  }
  // A real TIFF file of `pages` pages, `width` pixels wide.
  std::string Tiff(int pages, int width) {
    const fs::path file = Root() / ("tiff" + std::to_string(pages) + "x" + std::to_string(width));
    image::TTiffFile tiff(file);
    if (!fs::exists(file))
      for (int i = 0; i < pages; ++i)
        tiff.AppendPage(image::TBitmap(width, 8, image::TPixelFormat::Mono), {});
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // Page n of the document: one TIFF page of its own width.
  std::string PageBody(const std::string& page) { return Tiff(1, 8 + std::stoi(page)); }
  // As the service sends a multi-page document.
  std::string ThreePageTiff() { return Tiff(3, 8); }
  RecordingView view;
  std::set<std::string> multiPage;              // pages the service sends as a multi-page TIFF file
  std::map<std::string, std::string> notPages;  // pages answered with these bodies
};

TEST_F(PageFetch, AllPagesInFetchOrderListedInPageOrderThenFromTheCache) {
  auto& client = Document("5");
  auto f = Fetcher(client, psAll);
  f->LoadImage();
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1", "5", "2", "3", "4"}));
  EXPECT_EQ(Names(*f), (std::vector<std::string>{"D0001234.001", "D0001234.002", "D0001234.003",
                                                 "D0001234.004", "D0001234.005"}));
  std::ifstream in(Cache() / "Cook" / "D0001234.005", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), PageBody("5"));
  EXPECT_EQ(f->DocumentNo, "D-77");
  EXPECT_EQ(f->BookNo, "12");
  EXPECT_EQ(f->ImagePath, "\\\\plant\\images\\1234");
  EXPECT_FALSE(view.timer);
  EXPECT_TRUE(view.saveAs);
  EXPECT_TRUE(view.finished);
  EXPECT_TRUE(view.errors.empty());
  EXPECT_TRUE(fs::is_empty(sys::TempFolder()));  // no temporary file left

  Service().ClearRequests();
  auto again = Fetcher(client, psAll);
  again->LoadImage();
  EXPECT_TRUE(PagesAsked().empty());
  EXPECT_EQ(again->PageFiles(), f->PageFiles());
}

TEST_F(PageFetch, PagesPast999SortByNumber) {
  auto& client = Document("1001");
  // Pages 1 to 999 are cached already; only 1000 and 1001 are downloaded.
  for (int p = 1; p <= 999; ++p) Touch(Cache() / "Cook" / PageFileName(1234, p), PageBody("1"));
  auto f = Fetcher(client, psAll);
  f->LoadImage();
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1001", "1000"}));
  const auto names = Names(*f);
  ASSERT_EQ(names.size(), 1001u);
  EXPECT_EQ(names[998], "D0001234.999");
  EXPECT_EQ(names[999], "D0001234.1000");
  EXPECT_EQ(names[1000], "D0001234.1001");
  PurgeImageCache(Cache());
  EXPECT_TRUE(fs::is_empty(Cache() / "Cook"));
}

TEST_F(PageFetch, SelectMode) {
  const struct {
    const char* name;
    std::vector<std::string> answers;
    std::vector<std::string> fetched;
    size_t prompts;
  } cases[] = {
      {"a page above the count asks again", {"9", "3"}, {"3"}, 2},
      {"zero fetches all", {"0"}, {"1", "5", "2", "3", "4"}, 1},
      {"cancel fetches all", {"<cancel>"}, {"1", "5", "2", "3", "4"}, 1},
      {"not a number fetches all", {"2x"}, {"1", "5", "2", "3", "4"}, 1},
      {"negative fetches all", {"-2"}, {"1", "5", "2", "3", "4"}, 1},
      {"an empty answer fetches all", {""}, {"1", "5", "2", "3", "4"}, 1},
      {"the prompt asks until it has an answer", {"9", "6", "10", "7", "600", "8", "2"}, {"2"}, 7},
      {"cancel after asking again fetches all",
       {"9", "6", "7", "8", "9", "10", "<cancel>"},
       {"1", "5", "2", "3", "4"},
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& client = Document("5");
    view = RecordingView();
    view.answers = c.answers;
    auto f = Fetcher(client, psSelect);
    f->LoadImage();
    EXPECT_EQ(PagesAsked(), c.fetched);
    ASSERT_EQ(view.prompts.size(), c.prompts);
    EXPECT_EQ(view.prompts[0], "Page Number: Page number between 1 and 5?");
    // The download ends properly: timer off, Save As on.
    EXPECT_FALSE(view.timer);
    EXPECT_TRUE(view.saveAs);
    EXPECT_FALSE(f->Fetching());
    TearDown();
    SetUp();
  }
}

TEST_F(PageFetch, CountsThatGiveNothingToFetch) {
  for (const char* count : {"0", "-3", "", "garbage"}) {
    SCOPED_TRACE(count);
    auto& client = Document(count);
    view = RecordingView();
    view.answers = {"9"};
    auto f = Fetcher(client, psSelect);
    f->LoadImage();
    EXPECT_EQ(view.downloading, "No Image Found.");
    EXPECT_TRUE(view.prompts.empty());
    EXPECT_TRUE(PagesAsked().empty());
    EXPECT_FALSE(view.timer);
    TearDown();
    SetUp();
  }
}

// A service that answers a page count no document has: the fetch takes it as 9,999 pages, so
// its last page is 9,999 and the loop has an end.
TEST_F(PageFetch, ALyingPageCountIsBounded) {
  auto& client = Document("2000000000");
  auto f = Fetcher(client, psFirstLast);
  f->LoadImage();
  EXPECT_EQ(f->ImagePageCount, 9999);
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1", "9999"}));
  EXPECT_EQ(Names(*f), (std::vector<std::string>{"D0001234.001", "D0001234.9999"}));

  view = RecordingView();
  view.answers = {"10000", "2"};
  Service().ClearRequests();
  Fetcher(client, psSelect)->LoadImage();
  EXPECT_EQ(PagesAsked(), std::vector<std::string>{"2"});
  EXPECT_EQ(view.prompts,
            (std::vector<std::string>{"Page Number: Page number between 1 and 9999?",
                                      "Page Number: Page number between 1 and 9999?"}));
}

TEST_F(PageFetch, OnePageDocumentNeverAsks) {
  auto& client = Document("1");
  view.answers = {"9"};
  auto f = Fetcher(client, psSelect);
  f->LoadImage();
  EXPECT_TRUE(view.prompts.empty());
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1"}));
}

TEST_F(PageFetch, FailedDownloadAbortsAndKeepsEarlierPages) {
  auto& client = Document("4");
  Service().SetHandler("GETIMAGEPAGE", [this](const tools::TServiceRequest& r) {
    tools::TServiceAnswer a;
    const std::string page = r.Param("PageNo");
    a.Body = page == "-1" ? "4" : page == "2" ? "" : PageBody(page);
    return a;
  });
  auto f = Fetcher(client, psAll);
  f->LoadImage();
  EXPECT_EQ(Names(*f), (std::vector<std::string>{"D0001234.001", "D0001234.004"}));
  EXPECT_EQ(view.downloading, "Download Aborted");
  EXPECT_EQ(view.progress, " Download aborted.");
  EXPECT_FALSE(view.timer);
  EXPECT_TRUE(fs::is_empty(sys::TempFolder()));
}

TEST_F(PageFetch, AFailedMoveIntoTheCacheIsTold) {
  auto& client = Document("3");
  // Something that is not a page file stands where page 2 must go.
  Touch(Cache() / "Cook" / "D0001234.002" / "blocker");
  auto f = Fetcher(client, psAll);
  f->LoadImage();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].rfind("Error: Could not move the page into the cache", 0), 0u)
      << view.errors[0];
  EXPECT_EQ(Names(*f), (std::vector<std::string>{"D0001234.001", "D0001234.003"}));
  EXPECT_EQ(view.downloading, "Download Aborted");
  EXPECT_TRUE(fs::is_empty(sys::TempFolder()));
}

// A download that is no TIFF page (an error page, garbage, a cut TIFF) is a failed page: the
// reader's message, "Not Downloaded.", nothing in the cache or the page list, no temporary
// file; the pages before it stay and the next fetch asks for it again. (A whole page whose
// pixels cannot be decoded is found by the read of the page shown: below, and when shown.)
TEST_F(PageFetch, ADownloadThatIsNoPageIsAFailedPage) {
  const struct {
    const char* name;
    std::string body;
    bool byClient;  // the client already refuses it (text, not an image): a failed download
  } cases[] = {
      {"an error page", "<html><body><h1>Bad Gateway</h1></body></html>", true},
      {"a message", "page 3", true},
      {"garbage", std::string("\x01\x02page 3\0", 9), false},
      {"a TIFF cut after its header", ThreePageTiff().substr(0, 16), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& client = Document("3");
    view = RecordingView();
    notPages = {{"3", c.body}};
    auto f = Fetcher(client, psAll);
    f->LoadImage();
    EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1", "3"}));
    if (c.byClient) {
      EXPECT_TRUE(view.errors.empty());
      EXPECT_EQ(view.downloading, "Download Aborted");
    } else {
      ASSERT_EQ(view.errors.size(), 1u);
      EXPECT_EQ(view.errors[0].rfind("Error: TIFF file ", 0), 0u) << view.errors[0];
      EXPECT_EQ(view.downloading, "Not Downloaded.");
    }
    EXPECT_EQ(Names(*f), (std::vector<std::string>{"D0001234.001"}));
    EXPECT_FALSE(f->MultiPage);
    EXPECT_FALSE(view.timer);
    EXPECT_TRUE(view.saveAs);
    EXPECT_FALSE(fs::exists(Cache() / "Cook" / "D0001234.003"));
    EXPECT_TRUE(fs::is_empty(sys::TempFolder()));

    notPages.clear();
    Service().ClearRequests();
    view = RecordingView();
    auto again = Fetcher(client, psAll);
    again->LoadImage();
    EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(Names(*again).size(), 3u);
    EXPECT_TRUE(view.errors.empty());
    TearDown();
    SetUp();
  }
}

// The page shown first is read while its usage event goes out, in the exchanges' waits, or
// after it: either way each page keeps its three requests in their order, a shown page that
// cannot be decoded is a failed download, a later page that is whole but cannot be decoded
// comes into the cache (its read is the display's), a failed usage event aborts the download, no
// file is left behind, and the client keeps no hook into the finished fetch.
bool SamePixels(const image::TBitmap& a, const image::TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
  for (uint32_t y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Line(y), b.Line(y), a.BytesPerLine()) != 0) return false;
  return !a.IsNull();
}

TEST_F(PageFetch, ReadAsideOrAfterTheFetchIsTheSame) {
  const std::vector<std::string> page = {"GETIMAGEPAGE", "IMAGEFROMWHERE", "LOGEVENTS"};
  auto pages = [&page](int n) {
    std::vector<std::string> all;
    for (int i = 0; i < n; ++i) all.insert(all.end(), page.begin(), page.end());
    return all;
  };
  const struct {
    const char* name;
    const char* undecodable;  // the page sent so; nullptr: none
    const char* failAction;   // fails with status 500; nullptr: none
    std::vector<std::string> asked, names, actions;
    const char* downloading;
    bool error;
  } cases[] = {
      {"every page",
       nullptr,
       nullptr,
       {"1", "3", "2"},
       {"D0001234.001", "D0001234.002", "D0001234.003"},
       pages(3),
       "Downloading ...",
       false},
      {"an undecodable shown page", "1", nullptr, {"1"}, {}, pages(1), "Not Downloaded.", true},
      {"an undecodable later page",
       "3",
       nullptr,
       {"1", "3", "2"},
       {"D0001234.001", "D0001234.002", "D0001234.003"},
       pages(3),
       "Downloading ...",
       false},
      {"a failed usage event",
       nullptr,
       "IMAGEFROMWHERE",
       {"1"},
       {},
       {"GETIMAGEPAGE", "IMAGEFROMWHERE"},
       "Download Aborted",
       false},
  };
  for (const bool aside : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (aside ? ", read aside" : ", read after"));
      auto& client = Document("3");
      view = RecordingView();
      if (c.undecodable)
        notPages = {{c.undecodable, corvinel::testing::Undecodable(PageBody(c.undecodable))}};
      if (c.failAction) Fail(c.failAction, "status:500");
      auto f = Fetcher(client, psAll);
      f->ReadAside = aside;
      f->LoadImage();
      EXPECT_EQ(PagesAsked(), c.asked);
      EXPECT_EQ(Names(*f), c.names);
      std::vector<std::string> actions;  // those of the pages, after the count
      for (const auto& r : Requests())
        if (r.Action != "GETDOCINFOFROMIMGID" && r.Action != "GETIMAGEPATH" &&
            r.Param("PageNo") != "-1")
          actions.push_back(r.Action);
      EXPECT_EQ(actions, c.actions);
      EXPECT_EQ(view.downloading, c.downloading);
      EXPECT_EQ(view.errors.size(), c.error ? 1u : 0u);
      if (c.error) {
        EXPECT_EQ(view.errors[0].rfind("Error: TIFF file ", 0), 0u) << view.errors[0];
      }
      EXPECT_FALSE(view.timer);
      EXPECT_FALSE(client.OnPageWritten);
      EXPECT_FALSE(client.WhileWaiting);
      EXPECT_TRUE(fs::is_empty(sys::TempFolder()));
      // The shown page as read for the display: the cached first page's pixels as the TIFF
      // layer reads them, for that file while it stays as it is.
      TReadPage shown = f->TakeShownPage();
      const fs::path first = Cache() / "Cook" / "D0001234.001";
      if (c.names.empty()) {
        EXPECT_TRUE(shown.IsNull());
      } else {
        EXPECT_EQ(shown.File, first);
        EXPECT_TRUE(shown.Current());
        EXPECT_EQ(shown.PageCount, 1);
        EXPECT_TRUE(SamePixels(shown.Pixels, image::TTiffFile(first).ReadPage(0)));
        EXPECT_TRUE(f->TakeShownPage().IsNull());  // taken once
        fs::remove(first);
        std::ofstream(first, std::ios::binary) << PageBody("2");
        EXPECT_FALSE(shown.Current());
      }
      for (const char* p : {"1", "2", "3"}) {
        const std::string name = PageFileName(1234, std::stoi(p));
        const bool listed = std::find(c.names.begin(), c.names.end(), name) != c.names.end();
        EXPECT_EQ(fs::exists(Cache() / "Cook" / name), listed) << name;
      }
      notPages.clear();
      TearDown();
      SetUp();
    }
  }
}

TEST_F(PageFetch, AMultiPageFileEndsTheFetch) {
  auto& client = Document("5");
  multiPage = {"1"};
  auto f = Fetcher(client, psAll);
  f->LoadImage();
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1"}));
  EXPECT_EQ(Names(*f), (std::vector<std::string>{"D0001234.001"}));
  EXPECT_TRUE(f->MultiPage);
  EXPECT_FALSE(view.timer);

  // From the cache the file is still the whole document, without a request for a page.
  Service().ClearRequests();
  auto cached = Fetcher(client, psAll);
  cached->LoadImage();
  EXPECT_TRUE(PagesAsked().empty());
  EXPECT_EQ(Names(*cached), (std::vector<std::string>{"D0001234.001"}));
  EXPECT_TRUE(cached->MultiPage);

  // Once the cached first page is a single page, the fetch goes on past it: MultiPage is the
  // document's, not what the fetcher held before. (Written anew, as the viewer writes a page
  // back: a file changed in place no longer matches its checksum and would come again.)
  fs::remove(Cache() / "Cook" / "D0001234.001");
  std::ofstream(Cache() / "Cook" / "D0001234.001", std::ios::binary) << PageBody("1");
  auto single = Fetcher(client, psAll);
  single->MultiPage = true;
  single->LoadImage();
  EXPECT_FALSE(single->MultiPage);
  EXPECT_EQ(Names(*single).size(), 5u);
}

// Page files are written without a flush to disk: a crash may leave one cut short. Such a file
// is never used: the fetch asks for that page again (and only that one) and puts it whole in
// place, as a multi-page file as well.
TEST_F(PageFetch, ACachedPageThatIsNotWholeIsFetchedAgain) {
  const struct {
    const char* name;
    std::string page;  // which page is damaged
    bool multiPage;    // the service sends page 1 as the whole document
    std::function<std::string(const std::string&)> damage;
  } cases[] = {
      {"cut in half", "2", false, [](const std::string& b) { return b.substr(0, b.size() / 2); }},
      {"empty", "3", false, [](const std::string&) { return std::string(); }},
      {"cut after its header", "1", false, [](const std::string& b) { return b.substr(0, 8); }},
      {"no TIFF file", "2", false, [](const std::string&) { return std::string("page 2"); }},

      {"a multi-page file cut in its last page", "1", true,
       [](const std::string& b) { return b.substr(0, b.size() * 5 / 6); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& client = Document("3");
    if (c.multiPage) multiPage = {"1"};
    Fetcher(client, psAll)->LoadImage();
    const fs::path file = Cache() / "Cook" / PageFileName(1234, std::stoi(c.page));
    const std::string whole = c.multiPage ? ThreePageTiff() : PageBody(c.page);
    {
      std::ifstream in(file, std::ios::binary);
      ASSERT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), whole);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.damage(whole);

    Service().ClearRequests();
    view = RecordingView();
    auto again = Fetcher(client, psAll);
    again->LoadImage();
    EXPECT_EQ(PagesAsked(), (std::vector<std::string>{c.page}));
    EXPECT_EQ(RequestsOf("IMAGEFROMWHERE").size(), 1u);
    EXPECT_EQ(RequestsOf("LOGEVENTS").size(), 1u);
    EXPECT_TRUE(view.errors.empty()) << view.errors[0];
    EXPECT_EQ(again->MultiPage, c.multiPage);
    EXPECT_EQ(Names(*again).size(), c.multiPage ? 1u : 3u);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), whole);
    EXPECT_TRUE(fs::is_empty(sys::TempFolder()));
    TearDown();
    SetUp();
  }
}

// A bad disk changes a page's data and leaves its length and structure: the checksum kept with
// the page tells, and the page comes again. A page without one (the viewer wrote it back) is
// judged by its structure and used.
TEST_F(PageFetch, APageWhoseBytesChangedIsFetchedAgainByItsChecksum) {
  auto& client = Document("3");
  Fetcher(client, psAll)->LoadImage();
  const fs::path file = Cache() / "Cook" / PageFileName(1234, 2);
  char sum[16];
  if (getxattr(file.c_str(), "user.corvinel.crc32", sum, sizeof sum) < 0 && errno == ENOTSUP)
    GTEST_SKIP() << "the test folder's file system keeps no extended attributes";
  ASSERT_EQ(getxattr(file.c_str(), "user.corvinel.crc32", sum, sizeof sum), 8);
  const std::string whole = PageBody("2");
  std::string changed = whole;
  changed[8] = static_cast<char>(changed[8] ^ 0x5A);  // in the page's data, before its directory
  std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << changed;
  ASSERT_EQ(FilePageCount(file), 1) << "the structure survived";

  Service().ClearRequests();
  Fetcher(client, psAll)->LoadImage();
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"2"}));
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), whole);

  ASSERT_EQ(removexattr(file.c_str(), "user.corvinel.crc32"), 0);
  Service().ClearRequests();
  Fetcher(client, psAll)->LoadImage();
  EXPECT_TRUE(PagesAsked().empty());
}

// The page display could not read a cached page: that page alone comes again, over it; a file
// that is no page file of the document is never touched.
TEST_F(PageFetch, FetchAgainPutsOnePageInPlace) {
  auto& client = Document("3");
  Fetcher(client, psAll)->LoadImage();
  const fs::path file = Cache() / "Cook" / "D0001234.002";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "unreadable";
  Service().ClearRequests();

  auto f = Fetcher(client, psAll);
  f->ImagePageCount = 3;
  EXPECT_TRUE(f->FetchAgain(file));
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"2"}));
  EXPECT_EQ(RequestsOf("LOGEVENTS").size(), 1u);
  EXPECT_EQ(view.progress, " Download completed.");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), PageBody("2"));
  EXPECT_FALSE(f->Fetching());

  // Names of other documents and other files are left alone, and nothing is asked.
  Service().ClearRequests();
  const fs::path other = Cache() / "Cook" / "D0009999.002";
  const fs::path notes = Cache() / "Cook" / "notes.txt";
  Touch(other, "unreadable");
  Touch(notes, "unreadable");
  for (const fs::path& p : {other, notes}) {
    SCOPED_TRACE(p.filename().string());
    EXPECT_FALSE(f->FetchAgain(p));
    EXPECT_TRUE(fs::exists(p));
  }
  EXPECT_TRUE(PagesAsked().empty());

  // A page the service no longer sends: false, and the unreadable file is gone.
  notPages = {{"2", ""}};
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "unreadable";
  EXPECT_FALSE(f->FetchAgain(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(f->Fetching());
  EXPECT_TRUE(fs::is_empty(sys::TempFolder()));
}

TEST_F(PageFetch, RequestFailuresAndHostileNamesAreShown) {
  auto& client = Document("5");
  auto f = Fetcher(client, psAll);
  f->ImageID = 37000000;  // its name would hold "\"
  f->LoadImage();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_NE(view.errors[0].find("37000000"), std::string::npos);
  EXPECT_EQ(view.downloading, "Not Downloaded.");
  EXPECT_FALSE(fs::exists(Cache() / "Cook" / "D\\000000.001"));

  view = RecordingView();
  Service().SetFailure("GETDOCINFOFROMIMGID", tools::ParseFailRule("status:500:Busy"));
  auto g = Fetcher(client, psAll);
  g->LoadImage();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].rfind("Error: ", 0), 0u);
  EXPECT_EQ(view.downloading, "Not Downloaded.");
  EXPECT_FALSE(view.timer);
}

TEST(PageCacheMove, AcrossFileSystems) {
  const fs::path shm = "/dev/shm";
  const testing::TTempFolder folder("corvinel-moved");
  const fs::path& tmp = folder.Path();
  struct stat a {
  }, b{};
  if (::stat(shm.c_str(), &a) != 0 || ::stat(tmp.c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system here";
  const fs::path source = shm / ("corvinel-move-" + std::to_string(getpid()));
  const fs::path target = tmp / "page";
  Touch(source, "page bytes");
  MoveIntoCache(source, target);
  EXPECT_FALSE(fs::exists(source));
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "page bytes");
  fs::remove(target);
  EXPECT_THROW(MoveIntoCache(source, target), Exception);  // the source is gone
}

}  // namespace
}  // namespace corvinel
