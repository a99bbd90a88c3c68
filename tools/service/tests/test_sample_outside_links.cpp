// The sample county's outside services: the settings that switch the links on, the demo order's
// property address, the collector's tax report and the sanctions search's one listed name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Criteria.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/Text.h"
#include "platform/xml/DataBinding.h"
#include "services/DataCollector.h"
#include "services/SearchWS.h"
#include "tools/service/SampleStore.h"
#include "tools/service/tests/SampleModeTest.h"

namespace corvinel::tools {
namespace {

using ::testing::HasSubstr;

// Checks that the service also plays the tax collector and the sanctions search, and that the
// settings lead the client to both. Deed picks the plant record that the demo order is built on,
// and the tests take the expected street and owner name from it. The two outside services are
// called through their own proxies, not through the service client, at paths under the running
// service's base address.
class SampleOutsideLinksTest : public SampleModeTest {
 protected:
  // The first warranty deed's first grantee: the demo order's owner.
  const TIndex& Deed() const {
    // The first match in plant order counts, so the service has to choose by the same rule for the
    // comparisons to hold. A deed whose first grantee has no first name is passed over.
    for (int i = 0; i < plant_.Records().Count(); ++i) {
      const TIndex& r = *plant_.Records().Items(i);
      if (r.DocType() == "WARRANTY DEED" && r.Grantees().Count() > 0 &&
          !r.Grantees().Items(0)->First().empty())
        return r;
    }
    // The method returns a reference and has no way to say "none", so it throws.
    throw Exception("no deed");
  }
};

TEST_F(SampleOutsideLinksTest, TheDemoOrderHasItsPropertyAndTheSettingsPointAtTheService) {
  auto client = Client();
  client->LoadOrder();
  const TAddresses& addresses = client->Order->OrderInfo().Addresses();
  // Stops here unless there is exactly one address, since the next lines read item 0.
  ASSERT_EQ(addresses.Count(), 1);
  EXPECT_EQ(addresses.Items(0)->StreetLine(), Deed().Addresses().Items(0)->StreetLine());
  EXPECT_FALSE(addresses.Items(0)->StreetLine().empty());
  rtl::TStringList& settings = client->GetSettings();
  EXPECT_EQ(settings.Values("ShowTaxLink"), "TRUE");
  EXPECT_EQ(settings.Values("ShowPatriotLink"), "TRUE");
  EXPECT_EQ(
      settings.Values("VelmorDataCollector"),
      service_->BaseURL("/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector"));
  EXPECT_EQ(settings.Values("PatriotURL"), service_->BaseURL("/services/Search"));
}

// A store made before the demo order had a property address: the order keeps what the examiner
// saved, and gains the address its tax report needs.
TEST_F(SampleOutsideLinksTest, AnOlderStoresDemoOrderGainsItsAddressAndKeepsTheRest) {
  // The service is taken down while its store is changed directly. StartService below then opens
  // the changed file as it would an older one.
  service_.reset();
  {
    TSampleStore store(root_ / "service" / "store.db");
    TOrder order;
    order.FromXMLString(*store.LoadOrder(kDemoCompany, kDemoOrder));
    // Without its addresses the stored order looks like one from an older store. The changed legal
    // serves as the mark that shows whether the order was repaired or simply made again.
    order.OrderInfo().Addresses().Clear();
    order.OrderInfo().Legal() = "KEPT BY THE EXAMINER";
    store.SaveOrder(kDemoCompany, kDemoOrder, kDemoUser, order.ToXMLString());
  }
  StartService();
  auto client = Client();
  client->LoadOrder();
  const TOrder& order = *client->Order;
  ASSERT_EQ(order.OrderInfo().Addresses().Count(), 1);
  EXPECT_EQ(order.OrderInfo().Addresses().Items(0)->StreetLine(),
            Deed().Addresses().Items(0)->StreetLine());
  EXPECT_EQ(order.OrderInfo().Legal(), "KEPT BY THE EXAMINER");
  // Exactly four, so that the repair neither drops the stored searches nor adds them a second
  // time.
  EXPECT_EQ(order.SearchSets().Count(), 4);
}

TEST_F(SampleOutsideLinksTest, TheCollectorAnswersATaxRequestWithTheAddressesReport) {
  auto proxy = CreateDataCollectorProxy(
      false,
      service_->BaseURL("/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector"));
  struct Case {
    std::u16string type;
    int result;
    std::string has;
  } cases[] = {{u"TAX", 200, "12 N ELM &amp; OAK ST, DOVER 19901"},
               {u"DEED", 400, "Only TAX requests"}};
  for (const Case& c : cases) {
    auto request = NewDataRequest();
    request->Set_sRequestType(c.type);
    request->Set_iCountyFIPS(89);
    request->Set_iStateFIPS(17);
    // The values travel URL-encoded: in ELM+%26+OAK the plus signs are blanks and %26 is an
    // ampersand, so the street is ELM & OAK. The report is XML, where the ampersand appears
    // escaped, as the expected text has it.
    for (auto [name, value] :
         {std::pair{u"STREET_NUMBER_1", u"12"}, std::pair{u"STREET_DIR", u"N"},
          std::pair{u"STREET_1", u"ELM+%26+OAK"}, std::pair{u"STREET_TYPE", u"ST"},
          std::pair{u"CITY", u"DOVER"}, std::pair{u"ZIP", u"19901"}}) {
      auto p = request->Add();
      p->Set_sName(name);
      p->SetNodeValue(value);
    }
    TVelmorDataExchange exchange;
    exchange.sRequestId = u"09:30";
    // The request travels as text inside the exchange, with its XML declaration put in front.
    exchange.sRequestData = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + request->XML();
    auto answer = proxy->getData(exchange);
    ASSERT_TRUE(answer);
    // A refused request is still a regular answer. DEED comes back with result 400 and a message,
    // not as an exception.
    EXPECT_EQ(answer->iRequestResult, c.result);
    // The caller's request ID is returned unchanged, for a refusal as well as for a report.
    EXPECT_EQ(answer->sRequestId, u"09:30");
    // The text to look at depends on the result: the report is in sResultData, the reason for a
    // refusal in sRequestResultMessage.
    EXPECT_THAT(
        text::WideToAnsi(c.result == 200 ? answer->sResultData : answer->sRequestResultMessage),
        HasSubstr(c.has));
  }
}

TEST_F(SampleOutsideLinksTest, TheSanctionsSearchListsTheDemoOwnerAndNoOneElse) {
  const TParty& owner = *Deed().Grantees().Items(0);
  auto proxy = CreateSearchProxy(false, service_->BaseURL("/services/Search"));
  struct Case {
    std::string first, last;
    size_t hits;
  } cases[] = {{owner.First(), owner.Last(), 1}, {"NOBODY", "ATALL", 0}};
  for (const Case& c : cases) {
    auto answer =
        proxy->Search(text::AnsiToWide(c.first), text::AnsiToWide(c.last), u"", SearchScope::BOTH);
    ASSERT_TRUE(answer);
    // A name gets its entry whether or not it is listed. The key repeats the name asked for and
    // the value holds the hits, so a name without hits gives one entry with an empty list.
    ASSERT_EQ(answer->sdnMatches.size(), 1u);
    EXPECT_EQ(answer->sdnMatches[0]->key.Value()->lastName.Value(), text::AnsiToWide(c.last));
    EXPECT_EQ(answer->sdnMatches[0]->value.Value().size(), c.hits) << c.last;
    EXPECT_EQ(answer->alertMatches.size(), 1u);
  }
}

// Every screening is stamped with the time it ran, by the clock.
TEST_F(SampleOutsideLinksTest, TheSanctionsSearchIsStampedWithItsOwnTime) {
  const TParty& owner = *Deed().Grantees().Items(0);
  auto proxy = CreateSearchProxy(false, service_->BaseURL("/services/Search"));
  // The destructor puts the clock back however the test ends, also when an ASSERT returns early.
  // Otherwise the pinned time would carry over into later tests.
  struct TClockPin {
    ~TClockPin() { rtl::SetClock({}); }
  } unpin;
  // The stamp is cut to whole seconds, not rounded: 23:59:59.999 stays 23:59:59 on the same day.
  // Midnight is still written out as 00:00:00.
  const struct {
    rtl::TDateTime now;
    std::u16string stamp;
  } cases[] = {
      {rtl::EncodeDate(2027, 3, 14) + rtl::EncodeTime(16, 5, 9, 0), u"2027-03-14T16:05:09"},
      {rtl::EncodeDate(2031, 11, 2) + rtl::EncodeTime(0, 0, 0, 0), u"2031-11-02T00:00:00"},
      {rtl::EncodeDate(2026, 1, 12) + rtl::EncodeTime(23, 59, 59, 999), u"2026-01-12T23:59:59"},
  };
  for (const auto& c : cases) {
    // The lambda refers to the current row, which outlives the searches below; the next round
    // replaces it.
    rtl::SetClock([&c] { return c.now; });
    // Once with the listed name and once with an unlisted one, as a screening without hits must be
    // stamped too.
    for (const std::string& last : {owner.Last(), std::string("ATALL")}) {
      auto answer = proxy->Search(text::AnsiToWide(owner.First()), text::AnsiToWide(last), u"",
                                  SearchScope::BOTH);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->currentDate.Value(), c.stamp) << last;
    }
  }
}

}  // namespace
}  // namespace corvinel::tools
