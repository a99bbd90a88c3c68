// Page downloads: retries on empty answers, the page count, the VIEW usage event, and a page
// file that exists only when all of it was written.
#include <atomic>
#include <fstream>
#include <set>

#include "core/Criteria.h"
#include "core/Order.h"
#include "tests/support/ClientTestSupport.h"

namespace corvinel::testing {
namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

const std::string kPage("II*\0\x08\0\0\0page\0bytes\xFF", 19);

class PageImages : public ClientTest {
 protected:
  // Answers GETIMAGEPAGE with `empties` empty answers first, then `page`.
  void PageAfter(int empties, std::string page) {
    auto count = std::make_shared<std::atomic<int>>(0);
    Service().SetHandler("GETIMAGEPAGE", [count, empties, page](const tools::TServiceRequest&) {
      tools::TServiceAnswer a;
      if ((*count)++ >= empties) a.Body = page;
      return a;
    });
  }

  std::vector<int32_t> progress_;
  TProgressEvent Recorder(TObject* expectedSender) {
    return [this, expectedSender](TObject* sender, int32_t position) {
      EXPECT_EQ(sender, expectedSender);
      progress_.push_back(position);
    };
  }
};

TEST_F(PageImages, PageCountIsTheAnswerAndWritesNoFile) {
  auto& client = Start();
  Answer("GETIMAGEPAGE", "12");
  const fs::path target = Root() / "count.tif";
  EXPECT_EQ(client.GetImagePage(41, -1, target.string(), Recorder(&client)), 12);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Actions(), std::vector<std::string>{"GETIMAGEPAGE"});
  EXPECT_FALSE(Requests()[0].Compressed);
  EXPECT_EQ(client.Compression, 1);  // restored
  EXPECT_EQ(progress_, (std::vector<int32_t>{0, 100}));
}

// A count no document has (a lying or broken service) is held to 9,999 pages, so that the
// viewer and Print Documents that walk the pages come to an end.
TEST_F(PageImages, PageCountIsBounded) {
  const std::pair<const char*, int32_t> cases[] = {
      {"2000000000", 9999}, {"10000", 9999}, {"9999", 9999}, {"1001", 1001},
      {"2147483647", 9999}, {"0", 0},        {"-3", -3},
  };
  auto& client = Start();
  for (const auto& [answer, count] : cases) {
    Answer("GETIMAGEPAGE", answer);
    EXPECT_EQ(client.GetImagePage(41, -1, "", nullptr), count) << answer;
  }
}

TEST_F(PageImages, EmptyAnswersAreAskedAgainThenThePageIsWrittenAndViewed) {
  auto& client = Start();
  client.Order->UserInfo().UID() = "order-uid";
  client.Order->UserInfo().UserName() = "Order User";
  PageAfter(2, kPage);
  Answer("IMAGEFROMWHERE", std::string(300, 'j'));
  const fs::path target = Root() / "page.tif";

  EXPECT_EQ(client.GetImagePage(41, 2, target.string(), Recorder(&client)), 1);
  EXPECT_EQ(ReadAll(target), kPage);
  EXPECT_EQ(FilesIn(Root()), std::set<std::string>{"page.tif"});
  EXPECT_EQ(progress_, (std::vector<int32_t>{0, 100}));
  EXPECT_EQ(Actions(), (std::vector<std::string>{"GETIMAGEPAGE", "GETIMAGEPAGE", "GETIMAGEPAGE",
                                                 "IMAGEFROMWHERE", "LOGEVENTS"}));
  for (const auto& r : Requests()) EXPECT_FALSE(r.Compressed) << r.Action;
  EXPECT_EQ(client.Compression, 1);

  TEvents events;
  events.FromXMLString(RequestsOf("LOGEVENTS").at(0).Body);
  ASSERT_EQ(events.Count(), 1);
  const TEvent& view = *events.Items(0);
  EXPECT_EQ(view.Action(), "VIEW");
  // The user comes from the order's user record, not from the client.
  EXPECT_EQ(view.UserID(), "order-uid");
  EXPECT_EQ(view.User(), "Order User");
  EXPECT_EQ(view.County(), "Du Page&Co");
  EXPECT_EQ(view.OrderID(), "1001");
  EXPECT_EQ(view.SearchID(), "");
  EXPECT_EQ(view.Batch(), "");
  EXPECT_EQ(view.Description(), "ImageId 41 Page 2");
  EXPECT_EQ(view.sStartTime(), "3/4/2024 1:05:09 PM");
  EXPECT_EQ(view.sFinishTime(), "3/4/2024 1:05:09 PM");
  EXPECT_EQ(view.TotSecs(), "0");
  EXPECT_EQ(view.Extra(), std::string(254, 'j'));

  // The image id and page stay in the URL of later requests.
  client.RenewOrder();
  EXPECT_NE(RequestsOf("RENEWORDER").at(0).Query.find("&ImageID=41&PageNo=2"), std::string::npos);
}

TEST_F(PageImages, ElapsedTimeIsInMilliseconds) {
  auto& client = Start();
  auto calls = std::make_shared<std::atomic<int>>(0);
  rtl::SetClock([calls] { return PinnedTime() + ((*calls)++ == 0 ? 0.0 : 1.5 / 86400.0); });
  Answer("GETIMAGEPAGE", kPage);
  ASSERT_EQ(client.GetImagePage(7, 1, (Root() / "p.tif").string(), nullptr), 1);
  TEvents events;
  events.FromXMLString(RequestsOf("LOGEVENTS").at(0).Body);
  ASSERT_EQ(events.Count(), 1);
  EXPECT_EQ(events.Items(0)->TotSecs(), "1500");
  EXPECT_EQ(events.Items(0)->sFinishTime(), "3/4/2024 1:05:10 PM");
}

// A viewer starts reading a page as soon as its file is whole: OnPageWritten sees the whole
// file before the page's usage event is sent, once per page written, never for a page count or
// a page that never came; a usage event that fails after it still gives 0.
TEST_F(PageImages, OnPageWrittenSeesTheWholeFileBeforeTheUsageEvent) {
  const struct {
    const char* name;
    int32_t pageNo;
    const char* failAction;  // nullptr: none
    std::string answer;      // GETIMAGEPAGE's
    int32_t result;
    bool written;
  } cases[] = {
      {"a page", 2, nullptr, kPage, 1, true},
      {"the page count", -1, nullptr, "12", 12, false},
      {"no page after ten empty answers", 2, nullptr, "", 0, false},
      {"the page request fails", 2, "GETIMAGEPAGE", kPage, 0, false},
      {"the usage event fails", 2, "LOGEVENTS", kPage, 0, true},
      {"the page's source fails", 2, "IMAGEFROMWHERE", kPage, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& client = Start();
    Answer("GETIMAGEPAGE", c.answer);
    if (c.failAction) Fail(c.failAction, "status:500");
    const fs::path target = Root() / "page.tif";
    std::vector<std::string> files, contents;
    std::vector<std::vector<std::string>> actionsThen;
    client.OnPageWritten = [&](const std::string& file) {
      files.push_back(file);
      contents.push_back(ReadAll(file));
      actionsThen.push_back(Actions());
    };
    EXPECT_EQ(client.GetImagePage(41, c.pageNo, target.string(), nullptr), c.result);
    if (c.written) {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(files[0], target.string());
      EXPECT_EQ(contents[0], kPage);
      EXPECT_EQ(actionsThen[0], std::vector<std::string>{"GETIMAGEPAGE"});
      ASSERT_GE(Actions().size(), 2u);
      EXPECT_EQ(Actions()[1], "IMAGEFROMWHERE");
    } else {
      EXPECT_TRUE(files.empty());
    }
    TearDown();
    SetUp();
  }
}

// Work a viewer gives the client is done while the exchanges wait for the service (so the page
// is read while its usage event goes out), and none of the exchanges changes for it.
TEST_F(PageImages, WorkWhileWaitingLeavesThePageExchangesAsTheyAre) {
  std::vector<std::vector<std::string>> actions, queries;
  std::vector<std::string> written;
  int calls = 0;
  for (const bool work : {false, true}) {
    SCOPED_TRACE(work ? "with work" : "without");
    auto& client = Start();
    Answer("GETIMAGEPAGE", kPage);
    if (work) {
      client.WhileWaiting = [&calls] {
        ++calls;
        return true;
      };
    }
    const fs::path target = Root() / "page.tif";
    EXPECT_EQ(client.GetImagePage(41, 2, target.string(), nullptr), 1);
    actions.push_back(Actions());
    queries.emplace_back();
    for (const char* action : {"GETIMAGEPAGE", "IMAGEFROMWHERE", "LOGEVENTS"})
      queries.back().push_back(RequestsOf(action).at(0).Query);
    written.push_back(ReadAll(target));
    TearDown();
    SetUp();
  }
  EXPECT_GE(calls, 3);  // every exchange had some
  EXPECT_EQ(actions[1], actions[0]);
  EXPECT_EQ(queries[1], queries[0]);
  EXPECT_EQ(written[1], kPage);
  EXPECT_EQ(written[0], kPage);
}

TEST_F(PageImages, TenEmptyAnswersGiveZeroAndNoFile) {
  auto& client = Start();
  const fs::path target = Root() / "page.tif";
  EXPECT_EQ(client.GetImagePage(41, 1, target.string(), Recorder(&client)), 0);
  EXPECT_EQ(RequestsOf("GETIMAGEPAGE").size(), 10u);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(progress_, std::vector<int32_t>{0});  // no 100 after a failure
  EXPECT_EQ(client.LastPageError, "This image is not currently available");
  EXPECT_TRUE(RequestsOf("LOGEVENTS").empty());
}

// The service leaves the image format open, but an error page or a message answered with 200
// is no page: 0, no file written (an earlier one kept), no usage event. Images of other
// formats are written as they came.
TEST_F(PageImages, AnErrorPageOrATextAnswerIsNoPage) {
  const struct {
    const char* name;
    std::string answer;
    int32_t result;
  } cases[] = {
      {"HTML page", "<html><body><h1>404 Not Found</h1></body></html>", 0},
      {"HTML after a BOM and blanks",
       "\xEF\xBB\xBF\r\n  <!DOCTYPE html><html><body>Busy</body></html>", 0},
      {"XML", "<?xml version=\"1.0\"?><error>no such page</error>", 0},
      {"long HTML", "<html><body>" + std::string(4000, 'x') + "</body></html>", 0},
      {"message", "Image 41 page 1 is not on this server.\r\n", 0},
      {"Latin-1 message", "Seite nicht verf\xFCgbar", 0},
      {"blanks", " \r\n\t ", 0},
      {"TIFF", kPage, 1},
      {"PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), 1},
      {"JPEG", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), 1},
      {"PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& client = Start();
    Answer("GETIMAGEPAGE", c.answer);
    const fs::path target = Root() / "page.tif";
    std::ofstream(target, std::ios::binary) << "old page";
    const auto before = FilesIn(Root());

    EXPECT_EQ(client.GetImagePage(41, 1, target.string(), Recorder(&client)), c.result);
    EXPECT_EQ(FilesIn(Root()), before);
    EXPECT_EQ(RequestsOf("GETIMAGEPAGE").size(), 1u);  // not retried: only empty answers are
    if (c.result == 1) {
      EXPECT_EQ(ReadAll(target), c.answer);
      EXPECT_EQ(client.LastPageError, "");
      EXPECT_EQ(RequestsOf("LOGEVENTS").size(), 1u);
    } else {
      EXPECT_EQ(ReadAll(target), "old page");
      EXPECT_EQ(client.LastPageError, "The service answered with text instead of the page image");
      EXPECT_TRUE(RequestsOf("LOGEVENTS").empty());
      EXPECT_EQ(progress_, std::vector<int32_t>{0});
    }
    progress_.clear();
    TearDown();
    SetUp();
  }
}

TEST_F(PageImages, AFailedDownloadLeavesNoPartFileAndKeepsAnEarlierOne) {
  struct Case {
    const char* name;
    const char* failAction;  // nullptr: none
    const char* failure;
    const char* target;  // relative to the root
    bool pageWritten;    // the whole page is on disk afterwards
  } cases[] = {
      {"request fails", "GETIMAGEPAGE", "status:500", "page.tif", false},
      {"request resets", "GETIMAGEPAGE", "reset", "page.tif", false},
      {"folder missing", nullptr, "", "missing/page.tif", false},
      {"target is a folder", nullptr, "", "folder", false},
      // The page is complete before the VIEW event goes out; a failed event still gives 0.
      {"event fails", "LOGEVENTS", "status:500", "page.tif", true},
      {"source fails", "IMAGEFROMWHERE", "status:500", "page.tif", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& client = Start();
    Answer("GETIMAGEPAGE", kPage);
    if (c.failAction) Fail(c.failAction, c.failure);
    fs::create_directories(Root() / "folder");
    const fs::path target = Root() / c.target;
    const bool existed = c.target == std::string("page.tif");
    if (existed) std::ofstream(target, std::ios::binary) << "old page";
    const auto before = FilesIn(Root());

    EXPECT_EQ(client.GetImagePage(41, 1, target.string(), Recorder(&client)), 0);
    EXPECT_FALSE(client.LastPageError.empty());
    EXPECT_EQ(FilesIn(Root()), before);  // no temporary file left behind
    if (c.pageWritten) {
      EXPECT_EQ(ReadAll(target), kPage);
    } else if (existed) {
      EXPECT_EQ(ReadAll(target), "old page");
    } else {
      EXPECT_FALSE(fs::is_regular_file(target));
    }
    EXPECT_EQ(client.Compression, 1);
    progress_.clear();
    TearDown();
    SetUp();
  }
}

TEST_F(PageImages, PreparedImageIsReadPlainOnceAndViewed) {
  auto& client = Start();
  Answer("GETPREPAREDIMAGE", kPage);
  std::string data;
  client.GetPreparedImage(42, 3, data);
  EXPECT_EQ(data, kPage);
  EXPECT_EQ(Actions(),
            (std::vector<std::string>{"GETPREPAREDIMAGE", "IMAGEFROMWHERE", "LOGEVENTS"}));
  EXPECT_FALSE(Requests()[0].Compressed);
  EXPECT_EQ(client.Compression, 1);
  TEvents events;
  events.FromXMLString(RequestsOf("LOGEVENTS").at(0).Body);
  ASSERT_EQ(events.Count(), 1);
  EXPECT_EQ(events.Items(0)->Description(), "ImageId 42 Page 3");

  Fail("GETPREPAREDIMAGE", "status:500");
  EXPECT_THROW(client.GetPreparedImage(42, 3, data), Exception);
  EXPECT_EQ(client.Compression, 1);
}

}  // namespace
}  // namespace corvinel::testing
