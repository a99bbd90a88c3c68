// The connection a client starts with: each field where the requests take it from, and the
// part of a client that a mail thread's client copies.
#include <gtest/gtest.h>

#include "client/Connection.h"
#include "core/Order.h"
#include "tests/support/ClientTestSupport.h"

namespace corvinel {
namespace {

using testing::ClientTest;

// Checks how connection values travel: from a TConnection into the client that NewClient builds,
// from there into the query the local service records, and from a running client back into a
// TConnection through MailCopyOf. This helper fills the fields with recognisable values, and the
// connection's user differs from the order's user, so a swap of the two would show.
TConnection Everything(const std::string& link, const std::string& home, ui::IUi* ui) {
  TConnection c;
  c.Compression = 1;
  c.LinkURI = link;
  c.HomeURI = home;
  c.County = "Du Page";
  c.UserID = "u17";
  c.UserName = "Jane Examiner";
  c.Ui = ui;
  c.OrderID = "1001";
  c.Company = "Smith & Co.";
  c.OrderUserID = "u18";
  c.OrderUserName = "Pat Examiner";
  return c;
}

class ConnectionTest : public ClientTest {};

TEST_F(ConnectionTest, NewClientTakesEveryField) {
  Start();
  const TConnection c = Everything("http://link.example", "http://home.example", &Ui());
  const auto client = c.NewClient();
  EXPECT_EQ(client->Compression, 1);
  EXPECT_EQ(client->LinkURI, "http://link.example");
  EXPECT_EQ(client->HomeURI, "http://home.example");
  EXPECT_EQ(client->County, "Du Page");
  EXPECT_EQ(client->UserID, "u17");
  EXPECT_EQ(client->UserName, "Jane Examiner");
  EXPECT_EQ(client->Ui, &Ui());
  EXPECT_EQ(client->Order->OrderInfo().OrderID(), "1001");
  EXPECT_EQ(client->Order->OrderInfo().Company(), "Smith & Co.");
  EXPECT_EQ(client->Order->UserInfo().UID(), "u18");
  EXPECT_EQ(client->Order->UserInfo().UserName(), "Pat Examiner");
}

// What the service sees of each field: a request URL per compression switch.
TEST_F(ConnectionTest, TheRequestURLCarriesTheConnection) {
  Start();
  // Company and county are encoded differently: "Smith & Co." becomes Smith+%26+Co%2E, but the
  // space in "Du Page" becomes %20. Empty values keep their keys in the query, and a switch of 0
  // leaves Compression empty.
  struct Case {
    uint8_t compression;
    const char* orderId;
    const char* company;
    const char* query;
  } cases[] = {
      {1, "1001", "Smith & Co.",
       "OrderID=1001&Company=Smith+%26+Co%2E&Action=PING&UserID=u17&County=Du%20Page"
       "&Compression=COMPRESSION_UZIP&ImageID=0&PageNo=0"},
      {0, "", "",
       "OrderID=&Company=&Action=PING&UserID=u17&County=Du%20Page&Compression=&ImageID=0"
       "&PageNo=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // Without this the second case would find two pings and fail the count below.
    Service().ClearRequests();
    TConnection connection =
        Everything(Service().BaseURL("/link"), Service().BaseURL("/home"), &Ui());
    connection.Compression = c.compression;
    connection.OrderID = c.orderId;
    connection.Company = c.company;
    connection.NewClient()->Ping();
    const auto pings = RequestsOf("PING");
    ASSERT_EQ(pings.size(), 1u);
    // The two addresses differ in their path, so this shows that a ping goes to the home one.
    EXPECT_EQ(pings[0].Base, "/home");
    EXPECT_EQ(pings[0].Query, c.query);
  }
}

// A mail thread's client: the switch, both addresses, the county and the user of its sender, and
// nothing of its order, settings or image.
TEST_F(ConnectionTest, AMailCopyTakesOnlyTheAddressesCountyAndUser) {
  TSearchManagerClient& source = Start();
  // These values differ from what a new client starts with, so any that leaked into the copy would
  // show in the checks at the end.
  source.ImageID = 41;
  source.PageNo = 2;
  source.IISMaxLength = 100;
  source.RequestTimeout = std::chrono::milliseconds(500);
  source.Order->UserInfo().UID() = "u18";
  source.Order->UserInfo().UserName() = "Pat Examiner";

  const TConnection copy = TConnection::MailCopyOf(source);
  EXPECT_EQ(copy.Compression, source.Compression);
  EXPECT_EQ(copy.LinkURI, source.LinkURI);
  EXPECT_EQ(copy.HomeURI, source.HomeURI);
  // This county and the user below are the ones Start gives its client, not those of Everything.
  EXPECT_EQ(copy.County, "Du Page&Co");
  EXPECT_EQ(copy.UserID, "u17");
  EXPECT_EQ(copy.UserName, "Jane Examiner");
  EXPECT_EQ(copy.Ui, &Ui());
  EXPECT_EQ(copy.OrderID, "");
  EXPECT_EQ(copy.Company, "");
  EXPECT_EQ(copy.OrderUserID, "");
  EXPECT_EQ(copy.OrderUserName, "");

  // Builds a client from the copy to show that it starts from the defaults: a limit of 0, not 100,
  // and a timeout of 0, not 500 ms.
  const auto client = copy.NewClient();
  EXPECT_EQ(client->ImageID, 0);
  EXPECT_EQ(client->PageNo, 0);
  EXPECT_EQ(client->IISMaxLength, 0);
  EXPECT_EQ(client->RequestTimeout.count(), 0);
  EXPECT_EQ(client->Settings.Count(), 0);
}

}  // namespace
}  // namespace corvinel
