// Answers the client must refuse: past the action's size limit (on the wire or inflated), and
// an error page sent with status 200 in place of an order or a search set.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "core/Criteria.h"
#include "tests/support/ClientTestSupport.h"

namespace corvinel::testing {
namespace {

std::string LimitMessage(const char* action, uint8_t code) {
  return std::string("The answer to ") + action + " is larger than " +
         std::to_string(AnswerLimit(code)) + " bytes.";
}

struct TChildRun {
  std::string message;  // the failure's message, or "" after a success
  long peakKB = 0;      // the child's peak resident size
  std::chrono::milliseconds took{0};
};

using TCall = std::function<std::string(TSearchManagerClient&)>;

// A client in a child process, so that its peak memory is its own. The child is forked while
// this process has one thread, before the service starts: a fork among the service's threads
// could inherit a lock one of them holds. It waits for the service's address, then makes its
// call.
class TChildClient {
 public:
  explicit TChildClient(TCall call) {
    if (pipe(toChild_) != 0 || pipe(fromChild_) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild_[1]);
      close(fromChild_[0]);
      Serve(call);
    }
    close(toChild_[0]);
    close(fromChild_[1]);
  }
  ~TChildClient() {
    if (pid_ > 0 && !waited_) {
      close(toChild_[1]);
      close(fromChild_[0]);
      waitpid(pid_, nullptr, 0);
    }
  }
  TChildClient(const TChildClient&) = delete;
  TChildClient& operator=(const TChildClient&) = delete;

  TChildRun Run(const std::string& baseURL) {
    const auto start = std::chrono::steady_clock::now();
    // One line: the children forked later hold this pipe open too, so no end of file comes.
    WriteAll(toChild_[1], baseURL + "\n");
    close(toChild_[1]);
    TChildRun run;
    run.message = ReadAll(fromChild_[0]);
    close(fromChild_[0]);
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    waited_ = true;
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    run.peakKB = usage.ru_maxrss;
    return run;
  }

 private:
  static void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  static std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  [[noreturn]] void Serve(const TCall& call) {
    std::string base;
    char ch;
    while (read(toChild_[0], &ch, 1) == 1 && ch != '\n') base += ch;
    std::string message;
    try {
      TScriptedResponder ui;
      TSearchManagerClient client;
      client.LinkURI = base + "/link";
      client.HomeURI = base + "/home";
      client.County = "Kane";
      client.UserID = "u17";
      client.Order->OrderInfo().OrderID() = "1001";
      client.Compression = 1;
      client.Ui = &ui;
      client.Settings.SetText("IISMaxLength=0\r\n");
      message = call(client);
    } catch (const std::exception& e) {
      message = e.what();
    }
    WriteAll(fromChild_[1], message);
    _exit(0);
  }

  int toChild_[2] = {-1, -1};
  int fromChild_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool waited_ = false;
};

class AnswerLimits : public ClientTest {};

// A 1 GB answer and a zlib stream inflating to 1 GB, each against a tight and a generous
// action: refused with the action's limit in the message, fast, and with at most 100 MB more
// memory than the same call answered normally.
TEST_F(AnswerLimits, HugeAnswersFailFastWithBoundedMemory) {
  const fs::path page = Root() / "page.tif";
  const TCall settings = [](TSearchManagerClient& client) {
    client.Settings.Clear();
    client.GetSettings();
    return std::string();
  };
  const TCall pageDownload = [page](TSearchManagerClient& client) {
    client.GetImagePage(7, 1, page.string(), {});
    return client.LastPageError;
  };
  const TCall search = [](TSearchManagerClient& client) {
    TCriteria criteria(nullptr);
    client.Search(criteria);
    return std::string();
  };
  struct Case {
    std::string rule;
    const char* action;
    uint8_t code;
    const TCall& call;
  } cases[] = {
      {"huge:1024", "LOADCOUNTYMASTEROPTIONS", acLoadCountyMasterOptions, settings},
      {"bomb:1024", "LOADCOUNTYMASTEROPTIONS", acLoadCountyMasterOptions, settings},
      // A page goes to its file as it arrives; a zlib stream is measured before it is kept.
      {"huge:1024", "GETIMAGEPAGE", acGetImagePage, pageDownload},
      {"bomb:1024", "SEARCH", acSearch, search},
  };
  // Every child first, while this process has one thread.
  std::vector<std::unique_ptr<TChildClient>> normal, huge;
  for (const auto& c : cases) {
    normal.push_back(std::make_unique<TChildClient>(c.call));
    huge.push_back(std::make_unique<TChildClient>(c.call));
  }
  Start();
  const std::string base = Service().BaseURL("");
  Answer("LOADCOUNTYMASTEROPTIONS", "Color=Blue\r\n");
  Answer("GETIMAGEPAGE", std::string("II*\0", 4) + std::string(996, 'p'));
  Answer("SEARCH", "<Body><SearchSet/></Body>");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.rule + " " + c.action);
    Service().ClearFailures();
    const TChildRun plain = normal[i]->Run(base);
    ASSERT_EQ(plain.message, "");
    fs::remove(page);
    Fail(c.action, c.rule);
    const TChildRun run = huge[i]->Run(base);
    EXPECT_EQ(run.message, LimitMessage(c.action, c.code));
    EXPECT_LT(run.took, std::chrono::seconds(120));  // loose: the machine may be busy
    const long overMB = (run.peakKB - plain.peakKB) / 1024;
    EXPECT_LT(overMB, 100) << "peak " << run.peakKB / 1024 << " MB";
    std::cout << "[ peak     ] " << c.rule << " " << c.action << ": " << run.peakKB / 1024
              << " MB, " << overMB << " MB over the normal call's " << plain.peakKB / 1024
              << " MB, " << run.took.count() << " ms\n";
    // Refused at once: a limit is no reason to ask again.
    EXPECT_EQ(RequestsOf(c.action).size(), 2u);
    Service().ClearRequests();
    EXPECT_FALSE(fs::exists(page));
  }
}

// The limit itself: an answer of exactly the limit arrives, one byte more does not; the same
// holds after decompression.
TEST_F(AnswerLimits, AnAnswerOfExactlyTheLimitArrives) {
  auto& client = Start();
  const size_t limit = AnswerLimit(acGetCompanyID);
  for (const uint8_t compression : {0, 1}) {
    SCOPED_TRACE(int{compression});
    client.Compression = compression;
    std::string answer;
    Answer("GETCOMPANYID", std::string(limit, 'c'));
    client.SendRequest(acGetCompanyID, "Acme", answer, false);
    EXPECT_EQ(answer.size(), limit);
    Answer("GETCOMPANYID", std::string(limit + 1, 'c'));
    try {
      client.SendRequest(acGetCompanyID, "Acme", answer, false);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), LimitMessage("GETCOMPANYID", acGetCompanyID));
    }
  }
}

// An error page with status 200 is neither an order nor a search set, with compression on or
// off (it comes plain either way); an empty answer still means an empty one. With compression
// on, a plain answer that is no page keeps the decompression's failure.
TEST_F(AnswerLimits, AnErrorPageIsNoOrderAndNoSearchSet) {
  auto& client = Start();
  struct Case {
    std::string action;
    std::string rule;  // "" answers `answer`
    std::string answer;
    std::string message;  // "" when the call succeeds
    bool compressedOnly = false;
  } cases[] = {
      {"LOADORDER", "html", "", "The answer to LOADORDER holds no ORDER element."},
      {"LOADORDER", "", "<Body><Other/></Body>", "The answer to LOADORDER holds no ORDER element."},
      {"LOADORDER", "empty", "", ""},
      {"LOADORDER", "corrupt", "", "Error", true},
      {"SEARCH", "html", "", "The answer to SEARCH holds no SearchSet element."},
      {"SEARCH", "", "<Body/>", "The answer to SEARCH holds no SearchSet element."},
      {"SEARCH", "empty", "", ""},
      {"SEARCH", "corrupt", "", "Error", true},
  };
  for (const uint8_t compression : {0, 1}) {
    client.Compression = compression;
    for (const auto& c : cases) {
      if (c.compressedOnly && compression == 0) continue;
      SCOPED_TRACE(c.action + " " + c.rule + c.answer + " compression " +
                   std::to_string(compression));
      Service().ClearFailures();
      Service().ClearRequests();
      Answer(c.action, c.answer);
      if (!c.rule.empty()) Fail(c.action, c.rule);
      client.Order->OrderInfo().Company() = "Smith & Co.";
      std::string message;
      try {
        if (c.action == "LOADORDER") {
          client.LoadOrder();
        } else {
          TCriteria criteria(nullptr);
          EXPECT_NE(client.Search(criteria), nullptr);
        }
      } catch (const Exception& e) {
        message = e.what();
      }
      EXPECT_EQ(message, c.message);
      // The order keeps what it had.
      EXPECT_EQ(client.Order->OrderInfo().OrderID(), "1001");
      EXPECT_EQ(client.Order->OrderInfo().Company(), "Smith & Co.");
      // A failure goes the road of the others: a report to the service, then the exception.
      EXPECT_EQ(RequestsOf("REPORTERROR").size(), c.message.empty() ? 0u : 1u);
    }
  }
}

// A save is answered with the saved order: an empty answer, an error page or a document
// without the order is no save. The open order keeps its record id and start date (the next
// save must still name the record), and the failure says what was missing.
TEST_F(AnswerLimits, ASaveAnsweredWithoutItsOrderIsRefused) {
  auto& client = Start();
  struct Case {
    std::string rule;  // "" answers `answer`
    std::string answer;
  } cases[] = {
      {"empty", ""},
      {"html", ""},
      {"", "<Body><Other RecordID=\"5\"/></Body>"},
      {"", "<Body/>"},
  };
  for (const char* action : {"SAVEORDER", "SAVEORDERINFO"})
    for (const uint8_t compression : {0, 1})
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(action) + " " + c.rule + c.answer + " compression " +
                     std::to_string(compression));
        client.Compression = compression;
        client.Order->OrderInfo().RecordID() = "4711";
        client.Order->OrderInfo().StartDate() = "02/03/2024";
        Service().ClearFailures();
        Service().ClearRequests();
        Answer(action, c.answer);
        if (!c.rule.empty()) Fail(action, c.rule);
        std::string message;
        try {
          if (std::string(action) == "SAVEORDER") client.SaveOrder();
          else client.SaveOrderInfo();
        } catch (const Exception& e) {
          message = e.what();
        }
        EXPECT_EQ(message, std::string("The answer to ") + action + " holds no ORDER element.");
        EXPECT_EQ(client.Order->OrderInfo().RecordID(), "4711");
        EXPECT_EQ(client.Order->OrderInfo().StartDate(), "02/03/2024");
        EXPECT_EQ(RequestsOf(action).size(), 1u);
        EXPECT_TRUE(RequestsOf("LOGEVENTS").empty());
      }

  // The order's own answer still saves.
  Service().ClearFailures();
  client.Compression = 0;
  Answer("SAVEORDER",
         "<Body><ORDER><ORDERINFO RecordID=\"88\" StartDate=\"01/02/2020\"/></ORDER></Body>");
  client.SaveOrder();
  EXPECT_EQ(client.Order->OrderInfo().RecordID(), "88");
  EXPECT_EQ(client.Order->OrderInfo().StartDate(), "01/02/2020");
}

}  // namespace
}  // namespace corvinel::testing
