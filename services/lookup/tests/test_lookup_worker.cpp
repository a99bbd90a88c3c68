// The title-plant lookup run in-process against the service program playing the title-plant
// data service on 127.0.0.1: result codes, messages, the data packets of list and legal answers,
// and the limits of a lookup.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "platform/rtl/DateTime.h"
#include "services/lookup/LookUpModule.h"
#include "services/lookup/LookUpWorker.h"
#include "tests/support/LookUpPackets.h"
#include "tests/support/SoapServiceTest.h"

namespace corvinel::lookup {
namespace {

using ::testing::HasSubstr;
using testing::LegalPacket;
using testing::LegalRow;
using testing::Properties;
using ::testing::StartsWith;

const std::string kPath = "/ugservice/soap/cUGSoapInterfacePortType";

// A message as every lookup ends it: `head`, then the time taken and the pinned start time.
void ExpectMessage(const std::string& message, const std::string& head) {
  const std::string delta = head + "\r\n Time Delta, sec: ";
  const std::string tail = "\r\n Request submitted at : 12/13/2026 9:05:07 AM\r\n";
  ASSERT_GT(message.size(), delta.size() + tail.size()) << message;
  EXPECT_EQ(message.substr(0, delta.size()), delta);
  EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
  const std::string seconds =
      message.substr(delta.size(), message.size() - delta.size() - tail.size());
  EXPECT_EQ(seconds.find_first_not_of("0123456789."), std::string::npos) << seconds;
  EXPECT_LT(std::stod(seconds), 60.0);
}

class LookUpWorker : public testing::SoapServiceTest {
 protected:
  void SetUp() override {
    SoapServiceTest::SetUp();
    rtl::SetClock([] { return rtl::EncodeDate(2026, 12, 13) + rtl::EncodeTime(9, 5, 7, 0); });
    TwdmVelmorLookUp& module = LookUpModule();
    module.XMLTransformDataTraceList =
        std::string(CORVINEL_SOURCE_DIR) + "/services/lookup/DataTraceLookUpToDp.xtr";
    module.Limits = TLookUpLimits();
  }
  void TearDown() override {
    rtl::SetClock({});
    SoapServiceTest::TearDown();
  }

  TVelmorLookUpExchange Exchange(const std::string& request,
                                 const std::string& password = "secret") {
    TVelmorLookUpExchange x;
    x.sRequestId = "R-1";
    x.iProviderType = 1;
    x.sProviderData = Properties({{"AD", Url(kPath)}, {"SU", "examiner"}, {"SP", password}});
    x.sRequestData = request;
    return x;
  }
  int Calls(const std::string& operation) const {
    int n = 0;
    for (const auto& r : svc_->Requests()) n += r.Action == operation ? 1 : 0;
    return n;
  }
};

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
    x.sResultData = "kept";
    RunDataTraceLookUp(x);
    EXPECT_EQ(x.iRequestResult, 400) << c.missing;
    EXPECT_EQ(x.sRequestResultMessage, std::string("Server property is missing: ") + c.missing);
    EXPECT_EQ(x.sResultData, "kept");
  }
  EXPECT_TRUE(svc_->Requests().empty());

  TVelmorLookUpExchange bad;
  bad.sProviderData = "<DATAPACKET><ROWDATA>";
  EXPECT_THROW(RunDataTraceLookUp(bad), Exception);
}

TEST_F(LookUpWorker, ListAnswerBecomesTheTransformedPacket) {
  auto x = Exchange("answer=list;parcels=2");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, -1);
  EXPECT_EQ(x.iResponseType, TResponseType::rrDataTraceList);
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

TEST_F(LookUpWorker, LegalAnswerGivesOneRecordPerLotWithTheOwnersJoined) {
  auto x = Exchange("answer=legal;parts=3;lots=3-5,A-C,7;owners=SMITH JOHN|SMITH MARY");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, -1);
  EXPECT_EQ(x.iResponseType, TResponseType::rrDataTraceLegal);
  const std::string owners = "SMITH JOHN |SMITH MARY";
  EXPECT_EQ(x.sResultData, LegalPacket(LegalRow("41", "3", owners) + LegalRow("41", "4", owners) +
                                       LegalRow("41", "5", owners) + LegalRow("42", "A", owners) +
                                       LegalRow("42", "C", owners) + LegalRow("43", "7", owners)));
  EXPECT_EQ(Calls("UGDownload"), 3);
  // Each download hands back the id of the part before it.
  auto requests = svc_->Requests();
  EXPECT_THAT(requests.back().Body, HasSubstr("<strPrevRetrieveID xsi:type=\"xsd:string\">P2<"));

  // One owner beside an "acquired": the name stays as it is.
  auto single = Exchange("answer=legal;parts=2;lots=9;owners=DOE JANE");
  RunDataTraceLookUp(single);
  EXPECT_EQ(single.sResultData, LegalPacket(LegalRow("41", "9", "DOE JANE")));
}

TEST_F(LookUpWorker, LotPairsWithoutARangeAndTooLongRanges) {
  auto x = Exchange("answer=legal;lots=5-3,3-B,0-0,1-20000;owners=DOE JANE");
  RunDataTraceLookUp(x);
  ASSERT_EQ(x.iRequestResult, -1) << x.sRequestResultMessage;
  const std::string head = LegalRow("41", "5", "DOE JANE") + LegalRow("41", "3", "DOE JANE") +
                           LegalRow("42", "3", "DOE JANE") + LegalRow("42", "B", "DOE JANE") +
                           LegalRow("43", "0", "DOE JANE") + LegalRow("44", "1", "DOE JANE") +
                           LegalRow("44", "2", "DOE JANE");
  EXPECT_THAT(x.sResultData, HasSubstr(head));
  EXPECT_THAT(x.sResultData, HasSubstr(LegalRow("44", "10000", "DOE JANE") + "</ROWDATA>"));
  EXPECT_EQ(std::count(x.sResultData.begin(), x.sResultData.end(), '\n'), 2);
  size_t rows = 0;
  for (size_t p = x.sResultData.find("<ROW "); p != std::string::npos;
       p = x.sResultData.find("<ROW ", p + 1))
    ++rows;
  EXPECT_EQ(rows, 5u + 10000u);
  ExpectMessage(x.sRequestResultMessage,
                "Server properties acepted\r\n >< SUBMITTED ><Accepted >< Request queued"
                " Lot range capped: 1-20000\r\n");
}

TEST_F(LookUpWorker, OwnerNamesWithMarkupKeepThePacketWellFormed) {
  auto x = Exchange("answer=legal;lots=1;owners=O'HARA & SONS|LEE <TRUSTEE>");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.sResultData,
            LegalPacket(LegalRow("41", "1", "O'HARA &amp; SONS |LEE &lt;TRUSTEE&gt;")));
}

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
  EXPECT_EQ(x.sResultData, "<datatrace/>");
  ExpectMessage(x.sRequestResultMessage,
                "Server properties acepted\r\n >< SUBMITTED ><Accepted >< Request queued"
                "\r\nPlant error\r\nIndex offline");
}

TEST_F(LookUpWorker, ALookupThatNeverCompletesRunsOutOfItsLimits) {
  TwdmVelmorLookUp& module = LookUpModule();
  module.Limits.MaxParts = 40;
  auto x = Exchange("answer=endless");
  RunDataTraceLookUp(x);
  EXPECT_EQ(x.iRequestResult, kLookUpTimedOut);
  EXPECT_EQ(x.iResponseType, TResponseType::rrError);
  EXPECT_THAT(x.sRequestResultMessage,
              StartsWith("Server properties acepted\r\n >< SUBMITTED ><Accepted >< Request queued"
                         "\r\n Lookup stopped: no complete answer in 40 parts\r\n Time Delta"));
  EXPECT_EQ(Calls("UGDownload"), 40);

  module.Limits = TLookUpLimits();
  module.Limits.TotalTime = std::chrono::milliseconds(700);
  auto timed = Exchange("answer=endless");
  const auto start = std::chrono::steady_clock::now();
  RunDataTraceLookUp(timed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(timed.iRequestResult, kLookUpTimedOut);
  EXPECT_THAT(timed.sRequestResultMessage,
              HasSubstr("\r\n Lookup stopped: no complete answer in time\r\n Time Delta"));

  // A service that holds a download: the call's own time-out ends it.
  module.Limits = TLookUpLimits();
  module.Limits.CallTimeout = std::chrono::milliseconds(300);
  Fail("UGDownload", "timeout");
  auto held = Exchange("answer=legal");
  RunDataTraceLookUp(held);
  EXPECT_EQ(held.iRequestResult, kLookUpTimedOut);
  EXPECT_THAT(held.sRequestResultMessage,
              HasSubstr("\r\n Lookup stopped: no complete answer in time\r\n"));
}

TEST_F(LookUpWorker, BrokenAnswersThrow) {
  auto malformed = Exchange("answer=malformed");
  EXPECT_THROW(RunDataTraceLookUp(malformed), Exception);

  LookUpModule().Limits.MaxAnswerSize = 4096;
  Fail("UGDownload", "huge:1");
  auto huge = Exchange("answer=list");
  EXPECT_THROW(RunDataTraceLookUp(huge), net::EAnswerTooLarge);

  Fail("UGSubmit", "fault:Plant closed");
  auto faulted = Exchange("answer=list");
  EXPECT_THROW(RunDataTraceLookUp(faulted), net::ESoapFault);
}

TEST(LookUpService, OtherProvidersAreNotHandled) {
  TVelmorLookUpExchange x;
  x.sRequestId = "R-9";
  x.iProviderType = 0;
  x.sProviderData = "not even a packet";
  x.sRequestData = "q";
  x.iRequestResult = 12;
  x.sRequestResultMessage = "m";
  x.sResultData = "d";
  x.iResponseType = TResponseType::rrDataTraceLegal;
  x.SetsServiceVersion("9.9");
  TVelmorLookUp service;
  TVelmorLookUpExchange& back = service.echoVelmorLookUpExchange(x);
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
