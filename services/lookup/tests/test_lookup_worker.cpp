// The title-plant lookup run in-process against the service program playing the title-plant
// data service on 127.0.0.1: result codes, messages, the data packets of list and legal answers,
// and the limits of a lookup.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/net/Soap.h"
#include "platform/rtl/DateTime.h"
#include "services/lookup/LookUpModule.h"
#include "services/lookup/LookUpWorker.h"
#include "tests/support/LookUpPackets.h"
#include "tests/support/SoapServiceTest.h"
#include "tools/service/SampleTitlePlant.h"

namespace corvinel::lookup {
namespace {

using ::testing::HasSubstr;
using testing::LegalPacket;
using testing::LegalRow;
using testing::Properties;
using ::testing::StartsWith;

// Url() turns this into the address that each exchange passes as its "AD" server property.
const std::string kPath = "/ugservice/soap/cUGSoapInterfacePortType";

// The title plant's answers to one operation, the calls from the `from`-th on held until the
// test lets them go (or a minute passes); `onAnswer` runs as each call is answered.
class THeldCalls {
 public:
  // Calls are numbered from 1, so a `from` of 2 lets the first through and holds the second. A
  // number beyond what the test will reach holds none and leaves only the callback in use. The
  // handler captures this object, which therefore has to stay in place until the destructor has
  // removed it.
  THeldCalls(tools::TService& svc, const std::string& operation, int from,
             std::function<void(int call)> onAnswer = {})
      : svc_(svc), operation_(operation), from_(from), onAnswer_(std::move(onAnswer)) {
    svc.SetHandler(operation, [this](const tools::TServiceRequest& r) {
      // The lock is held for the whole handler except while it waits. Callbacks and answers
      // therefore run one at a time, and a callback must not call Release or WaitUntilHeld, which
      // would lock the same mutex again.
      std::unique_lock lock(mutex_);
      // Counted before the wait, so that the destructor also waits for a call that is still being
      // held.
      ++inFlight_;
      const int call = ++calls_;
      if (call >= from_) {
        // Set before waiting and announced at once; this is what WaitUntilHeld waits for.
        held_ = true;
        changed_.notify_all();
        // The wait gives up the mutex, which lets Release in. After a release the condition is
        // already true, so later calls pass without stopping. The minute keeps a failed test from
        // hanging for good.
        changed_.wait_for(lock, std::chrono::minutes(1), [this] { return released_; });
      }
      // Runs after any hold but before the answer is built and sent, so whatever the callback
      // changes is in force by the time the lookup receives this answer.
      if (onAnswer_) onAnswer_(call);
      // The answer comes from the sample plant's own code, so holding a call changes its timing
      // and not its content.
      auto answer = tools::TitlePlantAnswer(net::ReadEnvelope(r.Body));
      --inFlight_;
      changed_.notify_all();
      return answer;
    });
  }
  // The order matters. Held calls are let go first, then the handler is replaced so that no new
  // call enters, and last comes the wait for those still inside, since they use this object's
  // mutex and counters. The lock is taken only after Release, which locks the same mutex itself.
  ~THeldCalls() {
    Release();
    svc_.SetHandler(operation_, {});
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [this] { return inFlight_ == 0; });
  }
  // True once a call is held.
  bool WaitUntilHeld() {
    // Gives false when no call has been held within a minute, so callers assert on the result
    // before they rely on the plant being blocked.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return held_; });
  }
  // Lets go of the calls waiting now and of all later ones; there is no way to hold again with the
  // same object.
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  tools::TService& svc_;
  const std::string operation_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const int from_;
  int inFlight_ = 0;
  std::function<void(int)> onAnswer_;
  int calls_ = 0;
  // Goes from false to true once and stays so, even after the release: it tells that a call was
  // held, not that one is held now.
  bool held_ = false;
  bool released_ = false;
};

// Counts record elements by their opening text. The space after ROW keeps the enclosing ROWDATA
// element out of the count.
int Rows(const std::string& packet) {
  int rows = 0;
  for (size_t p = packet.find("<ROW "); p != std::string::npos; p = packet.find("<ROW ", p + 1))
    ++rows;
  return rows;
}

// A message as every lookup ends it: `head`, then the time taken and the pinned start time.
void ExpectMessage(const std::string& message, const std::string& head) {
  const std::string delta = head + "\r\n Time Delta, sec: ";
  const std::string tail = "\r\n Request submitted at : 12/13/2026 9:05:07 AM\r\n";
  // Guards the subtractions below: on a shorter message the unsigned lengths would wrap round.
  // Strictly greater also means at least one character is left for the seconds. A failed assertion
  // leaves only this helper, and the calling test goes on.
  ASSERT_GT(message.size(), delta.size() + tail.size()) << message;
  EXPECT_EQ(message.substr(0, delta.size()), delta);
  EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
  const std::string seconds =
      message.substr(delta.size(), message.size() - delta.size() - tail.size());
  // The time taken varies between runs, so only its form and a generous upper bound are checked. A
  // minus sign or an exponent would fail here.
  EXPECT_EQ(seconds.find_first_not_of("0123456789."), std::string::npos) << seconds;
  EXPECT_LT(std::stod(seconds), 60.0);
}

// The module is one object shared by all the tests of the process, so its limits, clock and
// transform path carry over from test to test. SetUp puts them back before each one, and a test
// may then change them freely.
class LookUpWorker : public testing::SoapServiceTest {
 protected:
  void SetUp() override {
    SoapServiceTest::SetUp();
    // Pins the wall clock that supplies the "Request submitted at" text; ExpectMessage relies on
    // exactly this date and time. The lookup's time limit runs on the module's separate Clock.
    rtl::SetClock([] { return rtl::EncodeDate(2026, 12, 13) + rtl::EncodeTime(9, 5, 7, 0); });
    TwdmVelmorLookUp& module = LookUpModule();
    module.XMLTransformDataTraceList =
        std::string(CORVINEL_SOURCE_DIR) + "/services/lookup/DataTraceLookUpToDp.xtr";
    module.Limits = TLookUpLimits();
    module.Clock = {};
  }
  // Both clocks are taken out again because they outlive the test: a test's own module clock may
  // refer to variables local to that test. The limits can stay, since SetUp resets them.
  void TearDown() override {
    LookUpModule().Clock = {};
    rtl::SetClock({});
    SoapServiceTest::TearDown();
  }

  // Builds an exchange that passes the property checks. The request data is a small script for the
  // sample plant, such as "answer=legal;parts=3", naming the answer to give; the password "wrong"
  // makes it refuse the submission.
  TVelmorLookUpExchange Exchange(const std::string& request,
                                 const std::string& password = "secret") {
    TVelmorLookUpExchange x;
    x.sRequestId = "R-1";
    x.iProviderType = 1;
    x.sProviderData = Properties({{"AD", Url(kPath)}, {"SU", "examiner"}, {"SP", password}});
    x.sRequestData = request;
    return x;
  }
  // Counts the requests of one operation recorded so far. The number adds up over all the lookups
  // of a test, not just the last one.
  int Calls(const std::string& operation) const {
    int n = 0;
    for (const auto& r : svc_->Requests()) n += r.Action == operation ? 1 : 0;
    return n;
  }
};

// The properties are checked in the order AD, SU, SP and the first one missing is named, so an
// empty packet reports AD. Names are case-sensitive: "ad" does not count as "AD".
TEST_F(LookUpWorker, MissingServerPropertiesStopBeforeAnyCall) {
  const struct {
    std::vector<std::pair<std::string, std::string>> rows;
    const char* missing;
  } cases[] = {
      {{{"SU", "u"}, {"SP", "p"}}, "AD"},
      {{}, "AD"},
      {{{"ad", "x"}, {"SU", "u"}, {"SP", "p"}}, "AD"},
      {{{"AD", "x"}, {"SP", "p"}}, "SU"},
      {{{"AD", "x"}, {"SU", "u"}, {"Other", "p"}}, "SP"},
  };
  for (const auto& c : cases) {
    TVelmorLookUpExchange x;
    x.iProviderType = 1;
    x.sProviderData = Properties(c.rows);
    // A value set beforehand shows that this early end leaves the result data alone.
    x.sResultData = "kept";
    RunDataTraceLookUp(x);
    EXPECT_EQ(x.iRequestResult, 400) << c.missing;
    EXPECT_EQ(x.sRequestResultMessage, std::string("Server property is missing: ") + c.missing);
    EXPECT_EQ(x.sResultData, "kept");
  }
  EXPECT_TRUE(svc_->Requests().empty());

  // A packet that cannot be parsed is a different failure from one lacking a property: it throws
  // instead of setting result 400.
  TVelmorLookUpExchange bad;
  bad.sProviderData = "<DATAPACKET><ROWDATA>";
  EXPECT_THROW(RunDataTraceLookUp(bad), Exception);
}

TEST_F(LookUpWorker, ListAnswerBecomesTheTransformedPacket) {
  auto x = Exchange("answer=list;parcels=2");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, -1);
  EXPECT_EQ(x.iResponseType, TResponseType::rrDataTraceList);
  // Compared as a whole, because field order, widths and the declaration are all part of what the
  // transform has to produce. The sample plant numbers its folios from 500, so parcel 1 is
  // 12-34-501.
  EXPECT_EQ(
      x.sResultData,
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DATAPACKET Version=\"2.0\">"
      "<METADATA><FIELDS><FIELD attrname=\"folio\" fieldtype=\"string\" WIDTH=\"30\"/>"
      "<FIELD attrname=\"owner\" fieldtype=\"string\" WIDTH=\"255\"/>"
      "<FIELD attrname=\"situs\" fieldtype=\"string\" WIDTH=\"255\"/>"
      "<FIELD attrname=\"legal\" fieldtype=\"string\" WIDTH=\"255\"/></FIELDS><PARAMS/>"
      "</METADATA><ROWDATA>"
      "<ROW folio=\"12-34-501\" owner=\"OWNER 1\" situs=\"1 Oak St\" legal=\"Lot 1 Oak Grove\"/>"
      "<ROW folio=\"12-34-502\" owner=\"OWNER 2\" situs=\"2 Oak St\" legal=\"Lot 2 Oak Grove\"/>"
      "</ROWDATA></DATAPACKET>");
  ExpectMessage(x.sRequestResultMessage,
                "Server properties acepted\r\n >< SUBMITTED ><Accepted"
                " >< Request queued");
  EXPECT_EQ(Calls("UGSubmit"), 1);
  EXPECT_EQ(Calls("UGDownload"), 1);
}

// Each comma-separated lot group gets its own book, from 41 on. 3-5 is a numeric range and gives
// lots 3, 4 and 5; A-C is not numeric and gives just its two ends; 7 gives one record. That makes
// six records, each with the same joined owners.
TEST_F(LookUpWorker, LegalAnswerGivesOneRecordPerLotWithTheOwnersJoined) {
  auto x = Exchange("answer=legal;parts=3;lots=3-5,A-C,7;owners=SMITH JOHN|SMITH MARY");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, -1);
  EXPECT_EQ(x.iResponseType, TResponseType::rrDataTraceLegal);
  // The joined form has a space before the bar and none after it.
  const std::string owners = "SMITH JOHN |SMITH MARY";
  EXPECT_EQ(x.sResultData, LegalPacket(LegalRow("41", "3", owners) + LegalRow("41", "4", owners) +
                                       LegalRow("41", "5", owners) + LegalRow("42", "A", owners) +
                                       LegalRow("42", "C", owners) + LegalRow("43", "7", owners)));
  EXPECT_EQ(Calls("UGDownload"), 3);
  // Each download hands back the id of the part before it.
  auto requests = svc_->Requests();
  // The last request is the third download, so it must carry P2, the id that came with the second
  // part.
  EXPECT_THAT(requests.back().Body, HasSubstr("<strPrevRetrieveID xsi:type=\"xsd:string\">P2<"));

  // One owner beside an "acquired": the name stays as it is.
  auto single = Exchange("answer=legal;parts=2;lots=9;owners=DOE JANE");
  RunDataTraceLookUp(single);
  EXPECT_EQ(single.sResultData, LegalPacket(LegalRow("41", "9", "DOE JANE")));
}

// Shows what each pair becomes: 5-3 runs backwards and 3-B is not numeric, so both give only their
// two ends; 0-0 has equal ends and gives one record; 1-10000 is the longest range still expanded.
TEST_F(LookUpWorker, LotPairsWithoutARange) {
  auto x = Exchange("answer=legal;lots=5-3,3-B,0-0,1-10000;owners=DOE JANE");
  RunDataTraceLookUp(x);
  ASSERT_EQ(x.iRequestResult, -1) << x.sRequestResultMessage;
  const std::string head = LegalRow("41", "5", "DOE JANE") + LegalRow("41", "3", "DOE JANE") +
                           LegalRow("42", "3", "DOE JANE") + LegalRow("42", "B", "DOE JANE") +
                           LegalRow("43", "0", "DOE JANE") + LegalRow("44", "1", "DOE JANE") +
                           LegalRow("44", "2", "DOE JANE");
  EXPECT_THAT(x.sResultData, HasSubstr(head));
  EXPECT_THAT(x.sResultData, HasSubstr(LegalRow("44", "10000", "DOE JANE") + "</ROWDATA>"));
  // The count stays at two however many records there are, so the rows are not put on lines of
  // their own.
  EXPECT_EQ(std::count(x.sResultData.begin(), x.sResultData.end(), '\n'), 2);
  // The first three pairs give 2 + 2 + 1 = 5 records, and the range adds its 10000.
  EXPECT_EQ(Rows(x.sResultData), 5 + 10000);
  ExpectMessage(x.sRequestResultMessage,
                "Server properties acepted\r\n >< SUBMITTED ><Accepted >< Request queued");
  // The records went out with the packet: the data sets keep none of them.
  EXPECT_EQ(LookUpModule().dtsResultLegal.RecordCount(), 0);
  EXPECT_EQ(LookUpModule().dtsServerProperties.RecordCount(), 0);
}

// Past any bound a lookup ends as a run-out: no result packet, the reason in the message.
TEST_F(LookUpWorker, EachBoundOfALookupEndsItAsARunOut) {
  // partKept: the part as it arrived fits the answer, so it stays as the result data.
  const struct {
    const char* request;
    // Left empty where the default limits already stop the request, as with the lot range of
    // 10001.
    std::function<void(TLookUpLimits&)> limit;
    const char* reason;
    bool partKept;
  } cases[] = {
      {"answer=legal;lots=7,1-10001", {}, "lot range 1-10001 holds more than 10000 lots", true},
      {"answer=legal;lots=1-10,1-10,1-11", [](TLookUpLimits& l) { l.MaxRecords = 30; },
       "the answer holds more than 30 records", true},
      {"answer=legal;lots=1-40", [](TLookUpLimits& l) { l.MaxResultSize = 4000; },
       "the answer would be larger than 4000 bytes", true},
      {"answer=list;parcels=60", [](TLookUpLimits& l) { l.MaxResultSize = 3000; },
       "the answer would be larger than 3000 bytes", false},
  };
  for (const auto& c : cases) {
    // Starts each case from the defaults, so that a bound lowered by the case before cannot be the
    // one that ends this lookup.
    LookUpModule().Limits = TLookUpLimits();
    if (c.limit) c.limit(LookUpModule().Limits);
    auto x = Exchange(c.request);
    RunDataTraceLookUp(x);
    EXPECT_EQ(x.iRequestResult, kLookUpTimedOut) << c.request;
    EXPECT_EQ(x.iResponseType, TResponseType::rrError) << c.request;
    EXPECT_THAT(x.sRequestResultMessage,
                StartsWith("Server properties acepted\r\n >< SUBMITTED ><Accepted >< Request "
                           "queued\r\n Lookup stopped: " +
                           std::string(c.reason) + "\r\n Time Delta, sec: "));
    // What is left is the part as it arrived, not a cut packet.
    if (c.partKept)
      EXPECT_THAT(x.sResultData,
                  StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><datatrace"));
    else EXPECT_EQ(x.sResultData, "");
    // Holds for both outcomes: a kept part fits within the limit, and a part too large for it, as
    // with the list of 60 parcels, is dropped and leaves an empty result.
    EXPECT_LE(static_cast<std::int64_t>(x.sResultData.size()), LookUpModule().Limits.MaxResultSize);
    EXPECT_EQ(LookUpModule().dtsResultLegal.RecordCount(), 0);
  }

  // Right at the bounds the lookup holds.
  LookUpModule().Limits = TLookUpLimits();
  // Three ranges of ten make exactly 30 records, which is still allowed; the case above with 10 +
  // 10 + 11 = 31 was not.
  LookUpModule().Limits.MaxRecords = 30;
  auto x = Exchange("answer=legal;lots=1-10,1-10,1-10");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, -1) << x.sRequestResultMessage;
  EXPECT_EQ(Rows(x.sResultData), 30);
  // Sets the size limit to the exact length of the packet just made. The same request must succeed
  // again, which shows that this bound is inclusive too.
  LookUpModule().Limits.MaxResultSize = static_cast<std::int64_t>(x.sResultData.size());
  auto again = Exchange("answer=legal;lots=1-10,1-10,1-10");
  RunDataTraceLookUp(again);
  EXPECT_EQ(again.iRequestResult, -1) << again.sRequestResultMessage;
  EXPECT_EQ(again.sResultData, x.sResultData);
}

// The time of a lookup bounds making its result too: the plant's last answer comes when the
// lookup's time is over (the test moves the lookup's clock as it is sent).
TEST_F(LookUpWorker, MakingTheResultPastTheTimeEndsTheLookup) {
  TwdmVelmorLookUp& module = LookUpModule();
  module.Limits.TotalTime = std::chrono::seconds(30);
  // Atomic because the plant's handler sets it on a service thread while the lookup reads it
  // through the module's clock.
  std::atomic<bool> late{false};
  // Jumps 31 seconds ahead once `late` is set, just past the limit of 30, so the test need not
  // wait in real time.
  module.Clock = [&late] {
    return std::chrono::steady_clock::now() +
           (late ? std::chrono::seconds(31) : std::chrono::seconds(0));
  };
  std::atomic<int> lastCall{0};
  // The 1000 is never reached, so no call is held and only the callback matters. It sets `late`
  // anew on each download: with lastCall 2, the first leaves the clock alone and the second moves
  // it.
  THeldCalls plant(*svc_, "UGDownload", 1000, [&](int call) { late = call >= lastCall; });
  // The calls count on across the lookups: the legal answer ends with the second, the list
  // with the third.
  const std::pair<const char*, int> cases[] = {{"answer=legal;parts=2;lots=1-500", 2},
                                               {"answer=list;parcels=5", 3}};
  for (const auto& [request, last] : cases) {
    // The clock has to be put back before each lookup; with the value left from the case before,
    // the time would already have jumped when the lookup starts.
    late = false;
    lastCall = last;
    auto x = Exchange(request);
    RunDataTraceLookUp(x);
    EXPECT_EQ(x.iRequestResult, kLookUpTimedOut) << request;
    EXPECT_EQ(x.iResponseType, TResponseType::rrError) << request;
    EXPECT_THAT(x.sRequestResultMessage,
                HasSubstr("\r\n Lookup stopped: no complete answer in time\r\n Time Delta"));
  }
}

// One lookup at a time: a lookup that cannot have its turn within its time is a run-out, and
// the service answers what needs no lookup meanwhile.
TEST_F(LookUpWorker, TheWaitForItsTurnCountsAgainstTheTime) {
  TwdmVelmorLookUp& module = LookUpModule();
  // Lets the first download through and holds the second, so the first lookup is certainly under
  // way and keeps its turn until the release.
  THeldCalls plant(*svc_, "UGDownload", 2);
  auto first = Exchange("answer=legal;parts=3;lots=4");
  // launch::async makes the lookup run on a thread of its own at once; a deferred one would start
  // only at get(), and the wait below would find nothing held. The exchange is captured by
  // reference and must not be read before get() returns.
  auto running = std::async(std::launch::async, [&first] { RunDataTraceLookUp(first); });
  ASSERT_TRUE(plant.WaitUntilHeld());

  TVelmorLookUp service;
  TVelmorLookUpExchange other;
  other.iProviderType = 0;
  // Provider type 0 needs no lookup and must be answered at once, although the turn is taken.
  service.echoVelmorLookUpExchange(other);
  EXPECT_EQ(other.iRequestResult, 404);

  // Meant for the second lookup alone. The first has been running for longer than 200 ms by the
  // time it is released and must still succeed, so the new value may not reach a lookup already
  // under way.
  module.Limits.TotalTime = std::chrono::milliseconds(200);
  auto second = Exchange("answer=list");
  second.sResultData = "kept";
  RunDataTraceLookUp(second);
  EXPECT_EQ(second.iRequestResult, kLookUpTimedOut);
  EXPECT_EQ(second.iResponseType, TResponseType::rrError);
  EXPECT_EQ(second.sResultData, "kept");
  // Compared whole, without ExpectMessage: a lookup that never had its turn reports neither the
  // properties step nor a time taken.
  EXPECT_EQ(second.sRequestResultMessage,
            "Lookup stopped: no turn in time, other lookups held the service");
  // The one submission belongs to the first lookup; the second never reached the plant.
  EXPECT_EQ(Calls("UGSubmit"), 1);

  plant.Release();
  running.get();
  EXPECT_EQ(first.iRequestResult, -1) << first.sRequestResultMessage;
  EXPECT_EQ(first.sResultData, LegalPacket(LegalRow("41", "4", "SMITH JOHN")));
}

// Served through the module, the time counts from the request's arrival.
TEST_F(LookUpWorker, TheTimeCountsFromTheRequestsArrival) {
  TwdmVelmorLookUp& module = LookUpModule();
  module.Limits.TotalTime = std::chrono::seconds(5);
  auto x = Exchange("answer=list");
  net::TSoapParts parts;
  parts.Add("Value", x);
  const net::TInterfaceInfo& intf = IVelmorLookUpInterface();
  TWebRequest request;
  request.Method = "POST";
  request.PathInfo = "/soap/IVelmorLookUp";
  // Goes through the real envelope and HandleRequest instead of calling the lookup directly, since
  // the arrival time is a field of the web request.
  request.Body = net::WriteRequestEnvelope({intf.Namespace, "echoVelmorLookUpExchange"}, parts);
  request.SoapAction = "\"" + intf.SoapActionOf("echoVelmorLookUpExchange") + "\"";
  request.ContentType = "text/xml; charset=\"utf-8\"";
  // Reads the exchange back out of the answer. A SOAP fault would throw here, so a run-out has to
  // come back as an ordinary exchange with its result code.
  auto answerOf = [](const TWebResponse& response) {
    return net::ReadEnvelope(response.Body)
        .Parts.ReturnAs<std::unique_ptr<TVelmorLookUpExchange>>();
  };

  // Arrival six seconds ago against a limit of five: the time is used up before the lookup begins,
  // so it must end without a single call to the plant.
  request.Received = std::chrono::steady_clock::now() - std::chrono::seconds(6);
  auto late = answerOf(module.HandleRequest(request));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->iRequestResult, kLookUpTimedOut);
  EXPECT_EQ(late->iResponseType, TResponseType::rrError);
  EXPECT_TRUE(svc_->Requests().empty());

  request.Received = {};  // unset: from the start of HandleRequest
  auto inTime = answerOf(module.HandleRequest(request));
  ASSERT_TRUE(inTime);
  EXPECT_EQ(inTime->iRequestResult, -1) << inTime->sRequestResultMessage;
  EXPECT_EQ(inTime->iResponseType, TResponseType::rrDataTraceList);
}

// The names pass through as data and must come out escaped: & and < and > become entities, while
// the apostrophe stays as it is. The bar in the request only separates the two owners.
TEST_F(LookUpWorker, OwnerNamesWithMarkupKeepThePacketWellFormed) {
  auto x = Exchange("answer=legal;lots=1;owners=O'HARA & SONS|LEE <TRUSTEE>");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.sResultData,
            LegalPacket(LegalRow("41", "1", "O'HARA &amp; SONS |LEE &lt;TRUSTEE&gt;")));
}

// The plant's own negative status becomes the request result unchanged, and its texts follow the
// properties step in the message. The lookup ends there, with no download tried.
TEST_F(LookUpWorker, RefusedSubmissionReportsTheServiceStatus) {
  auto x = Exchange("answer=list", "wrong");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, -3);
  EXPECT_EQ(x.iResponseType, TResponseType::rrError);
  EXPECT_EQ(x.sResultData, "");
  ExpectMessage(x.sRequestResultMessage,
                "Server properties acepted\r\nLogin refused\r\nUser or password not valid");
  EXPECT_EQ(Calls("UGDownload"), 0);
}

TEST_F(LookUpWorker, FailedDownloadIsReportedNotProcessed) {
  auto x = Exchange("answer=failmid");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, -7);
  EXPECT_EQ(x.iResponseType, TResponseType::rrError);
  // The text that came with the failed download is handed on as it arrived; it is not turned into
  // a data packet.
  EXPECT_EQ(x.sResultData, "<datatrace/>");
  ExpectMessage(x.sRequestResultMessage,
                "Server properties acepted\r\n >< SUBMITTED ><Accepted >< Request queued"
                "\r\nPlant error\r\nIndex offline");
}

TEST_F(LookUpWorker, ALookupThatNeverCompletesRunsOutOfItsLimits) {
  TwdmVelmorLookUp& module = LookUpModule();
  // The "endless" answer never reports completion, so the part limit alone ends this lookup. The
  // count checked below shows that exactly 40 downloads are made, not 41.
  module.Limits.MaxParts = 40;
  auto x = Exchange("answer=endless");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, kLookUpTimedOut);
  EXPECT_EQ(x.iResponseType, TResponseType::rrError);
  EXPECT_THAT(x.sRequestResultMessage,
              StartsWith("Server properties acepted\r\n >< SUBMITTED ><Accepted >< Request queued"
                         "\r\n Lookup stopped: no complete answer in 40 parts\r\n Time Delta"));
  EXPECT_EQ(Calls("UGDownload"), 40);

  // The plant holds the third download until the lookup is over: the lookup's time ends it
  // whatever the speed of the parts before.
  module.Limits = TLookUpLimits();
  module.Limits.TotalTime = std::chrono::milliseconds(700);
  {
    // Lives in a block of its own so that its handler is gone before the next step makes the same
    // operation fail in another way.
    THeldCalls plant(*svc_, "UGDownload", 3);
    auto timed = Exchange("answer=endless");
    RunDataTraceLookUp(timed);
    EXPECT_EQ(timed.iRequestResult, kLookUpTimedOut);
    EXPECT_EQ(timed.iResponseType, TResponseType::rrError);
    EXPECT_THAT(timed.sRequestResultMessage,
                HasSubstr("\r\n Lookup stopped: no complete answer in time\r\n Time Delta"));
  }

  // A service that holds a download: the call's own time-out ends it.
  module.Limits = TLookUpLimits();
  // The total time is back at its default, so the 300 ms allowed for a single call is what ends
  // this lookup. The outcome is the same run-out as when the total time is over.
  module.Limits.CallTimeout = std::chrono::milliseconds(300);
  Fail("UGDownload", "timeout");
  auto held = Exchange("answer=legal");
  RunDataTraceLookUp(held);
  EXPECT_EQ(held.iRequestResult, kLookUpTimedOut);
  EXPECT_THAT(held.sRequestResultMessage,
              HasSubstr("\r\n Lookup stopped: no complete answer in time\r\n"));
}

// A list answer past 10 MB, its text one value of the envelope, is read whole.
TEST_F(LookUpWorker, AnAnswerPastTheParsersTextLimitIsReadWhole) {
  auto x = Exchange("answer=list;parcels=110000");
  RunDataTraceLookUp(x);
  ASSERT_EQ(x.iRequestResult, -1) << x.sRequestResultMessage;
  // Every row must be there, and the last folio, 500 + 110000 = 110500, shows that the end of the
  // text was not cut off.
  EXPECT_EQ(Rows(x.sResultData), 110000);
  EXPECT_THAT(x.sResultData, HasSubstr("<ROW folio=\"12-34-110500\" owner=\"OWNER 110000\""));
}

// These failures leave the lookup as exceptions, unlike run-outs and plant statuses, which are
// reported in the exchange. A caller has to be ready for both.
TEST_F(LookUpWorker, BrokenAnswersThrow) {
  auto malformed = Exchange("answer=malformed");
  EXPECT_THROW(RunDataTraceLookUp(malformed), Exception);

  LookUpModule().Limits.MaxAnswerSize = 4096;
  Fail("UGDownload", "huge:1");
  auto huge = Exchange("answer=list");
  EXPECT_THROW(RunDataTraceLookUp(huge), net::EAnswerTooLarge);
  // Whatever the setting, no answer past 16 MB is read.
  for (std::int64_t setting : {std::int64_t{1} << 40, std::int64_t{0}}) {
    // Neither a huge setting nor 0 lifts the fixed ceiling; in particular, 0 does not mean
    // unlimited.
    LookUpModule().Limits.MaxAnswerSize = setting;
    Fail("UGDownload", "huge:17");
    auto past = Exchange("answer=list");
    EXPECT_THROW(RunDataTraceLookUp(past), net::EAnswerTooLarge) << setting;
  }

  // Here the very first operation fails, and the plant's fault reaches the caller as ESoapFault
  // and not as a result code.
  Fail("UGSubmit", "fault:Plant closed");
  auto faulted = Exchange("answer=list");
  EXPECT_THROW(RunDataTraceLookUp(faulted), net::ESoapFault);
}

// Needs no plant and so no fixture. Each field starts with a recognisable value, to show which
// ones the service overwrites for a provider it does not handle: the result, the record count and
// the service version. The rest must come back untouched.
TEST(LookUpService, OtherProvidersAreNotHandled) {
  TVelmorLookUpExchange x;
  x.sRequestId = "R-9";
  x.iProviderType = 0;
  // Would throw if it were parsed, so the test also proves that the provider type is checked
  // first.
  x.sProviderData = "not even a packet";
  x.sRequestData = "q";
  x.iRequestResult = 12;
  x.sRequestResultMessage = "m";
  x.sResultData = "d";
  x.iResponseType = TResponseType::rrDataTraceLegal;
  x.SetsServiceVersion("9.9");
  TVelmorLookUp service;
  TVelmorLookUpExchange& back = service.echoVelmorLookUpExchange(x);
  // The service answers in the caller's own object and returns a reference to it, not to a copy.
  EXPECT_EQ(&back, &x);
  EXPECT_EQ(x.iRequestResult, 404);
  EXPECT_EQ(x.iRecordCount, -1);
  EXPECT_EQ(x.sRequestId, "R-9");
  EXPECT_EQ(x.sProviderData, "not even a packet");
  EXPECT_EQ(x.sRequestData, "q");
  EXPECT_EQ(x.sRequestResultMessage, "m");
  EXPECT_EQ(x.sResultData, "d");
  EXPECT_EQ(x.iResponseType, TResponseType::rrDataTraceLegal);
  EXPECT_EQ(x.sServiceVersion(), "1.3");
}

}  // namespace
}  // namespace corvinel::lookup
