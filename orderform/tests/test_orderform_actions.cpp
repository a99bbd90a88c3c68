// The control's requests to its host: open, create, delete and refresh orders, and quick image
// lookups, with their questions, messages, Act and ImageID values and OnDblClick events.
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

#include "client/SearchManagerClient.h"
#include "core/Order.h"
#include "tests/support/OrderFormHarness.h"

namespace corvinel::testing {
namespace {

using ui::TMsgDlgType;

// The order record a request carried.
std::unique_ptr<TOrder> SentOrder(const tools::TServiceRequest& r) {
  // Body is plain XML here even for a request flagged Compressed, so it can be parsed directly.
  // The caller owns the result.
  auto order = std::make_unique<TOrder>(nullptr);
  order->FromXMLString(r.Body);
  return order;
}

// The user travels with the order (the trimmed name); the reader does not take it back.
void ExpectSentUser(const tools::TServiceRequest& r) {
  EXPECT_NE(r.Body.find("\"u17\""), std::string::npos) << r.Body;
  // The quotes are part of the search, so the name with its configured blanks, "  Jane Examiner ",
  // would not match.
  EXPECT_NE(r.Body.find("\"Jane Examiner\""), std::string::npos) << r.Body;
}

class OrderFormActions : public OrderFormTest {
 protected:
  void SetUp() override {
    OrderFormTest::SetUp();
    Orders("ab-1|1001|1002");
    Setting("AllowQuickImages", "TRUE");
    Setting("SearchByBook", "TRUE");
    Setting("SearchByDoc", "TRUE");
    Configure();
    // Configuring has already loaded the list; dropping those requests lets RequestCount and
    // Requests see only what the test itself causes.
    service_->ClearRequests();
  }
  std::size_t RequestCount() { return service_->Requests().size(); }
};

// The control leaves reloading to the host: it sends nothing to the service itself and only holds
// the wait cursor for the length of the event.
TEST_F(OrderFormActions, RefreshAsksTheHostOnly) {
  Click("btnRefresh");
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0].Id, evOnDblClick);
  EXPECT_EQ(fired_[0].Act, "Refresh");
  EXPECT_EQ(fired_[0].BusyDepth, 1);  // the wait cursor is on while the host works
  EXPECT_EQ(ui_.BusyDepth(), 0);
  EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(OrderFormActions, ListClickAndDoubleClickOpenTheOrder) {
  // The list is sorted, so the answer "ab-1|1001|1002" shows as 1001, 1002, ab-1 and row 1 is
  // 1002.
  QListWidgetItem* item = List()->item(1);  // "1002"
  List()->setCurrentItem(item);
  // setCurrentItem emits no click, so the signal is raised by hand. The click copies the entry
  // into the edit, and OrderId prefers the edit to the selection, so the double click reports
  // 1002.
  emit List()->itemClicked(item);
  EXPECT_EQ(Find<QLineEdit>("edtOrderNo")->text(), "1002");
  emit List()->itemDoubleClicked(item);
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0].Act, "SearchManager");
  EXPECT_EQ(fired_[0].OrderId, "1002");
  EXPECT_EQ(fired_[0].BusyDepth, 1);
  EXPECT_EQ(ui_.BusyDepth(), 0);
}

TEST_F(OrderFormActions, SearchesOpensAnOrderOfTheListWithoutAsking) {
  Click("btnSearches");  // empty edit: nothing
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(ui_.MessageCount(), 0u);

  // A number found in the list needs neither a question nor a request: the host is told to open it
  // at once.
  Type("edtOrderNo", "1002");
  Click("btnSearches");
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0].Act, "SearchManager");
  EXPECT_EQ(fired_[0].OrderId, "1002");
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(OrderFormActions, SearchesOffersToCreateAnOrderNotInTheList) {
  // Letter case counts here: "AB-1" is not the listed "ab-1".
  Type("edtOrderNo", "AB-1");
  ui_.Answer(ui::kMessageBoxName, ui::mrNo);
  Click("btnSearches");
  ASSERT_EQ(ui_.MessageCount(), 1u);
  const ui::TUiMessage asked = ui_.Messages()[0];
  EXPECT_EQ(asked.Text, "This Order Number does not exist.  Would you like to create it now?");
  EXPECT_EQ(asked.Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(asked.Buttons, ui::mbYesNo);
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_EQ(ui_.BusyDepth(), 0);

  ui_.Answer(ui::kMessageBoxName, ui::mrYes);
  Click("btnSearches");
  // Yes saves the order first and fires only afterwards, so the host is asked to open an order the
  // service has already accepted.
  auto saves = Requests("SAVEORDERINFO");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_TRUE(saves[0].Compressed);
  auto order = SentOrder(saves[0]);
  EXPECT_EQ(order->OrderInfo().OrderID(), "AB-1");
  EXPECT_EQ(order->OrderInfo().Company(), "Smith & Co.");
  ExpectSentUser(saves[0]);
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0].Act, "SearchManager");
  EXPECT_EQ(fired_[0].OrderId, "AB-1");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"1001", "1002", "ab-1"}));  // not added
}

TEST_F(OrderFormActions, DeleteAsksThenDeletesAndAsksForARefresh) {
  Type("edtOrderNo", "1001");
  ui_.Answer(ui::kMessageBoxName, ui::mrNo);
  Click("btnDelete");
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(ui_.BusyDepth(), 0);

  // Forgets the question already answered No, so the two messages counted below both belong to the
  // confirmed delete.
  ui_.Clear();
  ui_.Answer(ui::kMessageBoxName, ui::mrYes);
  Click("btnDelete");
  auto deletes = Requests("DELETEORDER");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].Base, "/link");
  auto order = SentOrder(deletes[0]);
  EXPECT_EQ(order->OrderInfo().OrderID(), "1001");
  EXPECT_EQ(order->OrderInfo().Company(), "Smith & Co.");
  ExpectSentUser(deletes[0]);

  const auto messages = ui_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].Text, "Are You Sure You Want To Delete This Order?");
  EXPECT_EQ(messages[0].Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(messages[0].Buttons, ui::mbYesNo);
  EXPECT_EQ(messages[1].Text, "Order successfully deleted.");
  EXPECT_EQ(messages[1].Buttons, ui::mbOK);
  ASSERT_EQ(fired_.size(), 1u);
  // After a successful delete the host gets the same request as from btnRefresh, but with
  // BusyDepth 0 instead of 1, because the wait cursor covers only the delete.
  EXPECT_EQ(fired_[0].Act, "Refresh");
  EXPECT_EQ(fired_[0].BusyDepth, 0);  // the normal cursor is back before the message
}

// Every request goes compressed with the control's user and county; only the requests about
// the typed order name it and the company in their URL.
TEST_F(OrderFormTest, RequestURLsNameTheOrderOnlyWhenTheyAreAboutIt) {
  // Uses the plain fixture because OrderFormActions clears the requests after Configure, and the
  // GETORDERS request sent there is one of the two examined.
  Orders("ab-1|1001|1002");
  Configure();
  ui_.Answer(ui::kMessageBoxName, ui::mrYes);
  Type("edtOrderNo", "1001");
  Click("btnDelete");
  const auto lists = Requests("GETORDERS");
  const auto deletes = Requests("DELETEORDER");
  ASSERT_FALSE(lists.empty());
  ASSERT_EQ(deletes.size(), 1u);
  struct Case {
    const tools::TServiceRequest& request;
    const char* orderId;
    const char* company;
  } cases[] = {{lists.back(), "", ""}, {deletes[0], "1001", "Smith & Co."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.Action);
    EXPECT_EQ(c.request.Param("OrderID"), c.orderId);
    // The company contains blanks and an ampersand; getting it back whole shows that the "&" did
    // not end the parameter in the URL.
    EXPECT_EQ(c.request.Param("Company"), c.company);
    EXPECT_EQ(c.request.Param("Compression"), "COMPRESSION_UZIP");
    EXPECT_EQ(c.request.Param("UserID"), "u17");
    EXPECT_EQ(c.request.Param("County"), "Du Page");
  }
}

TEST_F(OrderFormActions, DeleteRefusesAnEmptyOrderNumber) {
  Click("btnDelete");
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Messages()[0].Buttons, ui::mbOK);  // no question is asked
  EXPECT_EQ(ui_.Texts()[0], "Please enter the number of the order to delete.");
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(ui_.BusyDepth(), 0);
}

TEST_F(OrderFormActions, FailedRequestsShowTheClientsMessageAndFireNothing) {
  struct Case {
    const char* action;
    std::function<void()> run;
  };
  // Each case uses a different action, so the requests need not be cleared between rounds:
  // Requests(c.action) can only hold those of the current case.
  const std::vector<Case> cases = {
      {"DELETEORDER",
       [this] {
         Type("edtOrderNo", "1001");
         ui_.Answer(ui::kMessageBoxName, ui::mrYes);
         Click("btnDelete");
       }},
      {"SAVEORDERINFO",
       [this] {
         // Not a listed order, so btnSearches takes the create path and reaches SAVEORDERINFO
         // after the Yes.
         Type("edtOrderNo", "NEW-9");
         ui_.Answer(ui::kMessageBoxName, ui::mrYes);
         Click("btnSearches");
       }},
      {"QUICKIMAGESEARCH",
       [this] {
         Click("btnImages");
         Type("edtBook", "12");
         Type("EdtPage", "34");
         Click("btnVeiwImages");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    ui_.Clear();
    fired_.clear();
    service_->ClearFailures();
    service_->SetFailure(c.action, tools::ParseFailRule("reset"));
    c.run();
    EXPECT_FALSE(Requests(c.action).empty());
    // Deleting and creating ask a question before they send, so the error is the last message, not
    // the only one; the image lookup asks nothing.
    const auto messages = ui_.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().Text, kMsgNotResponding);
    EXPECT_EQ(messages.back().Type, TMsgDlgType::mtError);
    for (const auto& m : messages) EXPECT_NE(m.Text, "Order successfully deleted.");
    EXPECT_TRUE(fired_.empty());
    // Act and ImageID are still empty after each failure, which shows that the control fills them
    // only once the service has answered.
    EXPECT_EQ(Get("Act"), "");
    EXPECT_EQ(Get("ImageID"), "");
    EXPECT_EQ(ui_.BusyDepth(), 0);
  }
}

TEST_F(OrderFormActions, QuickImageFoundAsksTheHostToView) {
  struct Case {
    bool document;
    const char* book;
    const char* page;
    const char* number;
  };
  const std::vector<Case> cases = {
      {false, "12", "34", ""},
      {true, "", "", "2024-000123"},
  };
  Click("btnImages");
  EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget()->objectName(), "tabImages");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document ? "document" : "book/page");
    fired_.clear();
    service_->ClearRequests();
    // All three edits are filled in both rounds. The request must still carry only the chosen
    // kind, 12 and 34 with no number or 2024-000123 with no book and page, so the button decides
    // and not the text.
    Type("edtBook", "12");
    Type("EdtPage", "34");
    Type("edtDocument", "2024-000123");
    Click(c.document ? "btnDocument" : "btnBookPage");
    EXPECT_EQ(Enabled("edtBook"), !c.document);
    EXPECT_EQ(Enabled("edtDocument"), c.document);
    QuickImage(c.document ? "777" : "4711");
    ASSERT_TRUE(Enabled("btnVeiwImages"));
    Click("btnVeiwImages");

    auto sent = Requests("QUICKIMAGESEARCH");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].Compressed);
    TQuickImage request(nullptr);
    request.FromXMLString(sent[0].Body);
    EXPECT_EQ(request.Book(), c.book);
    EXPECT_EQ(request.Page(), c.page);
    EXPECT_EQ(request.Document(), c.number);
    ASSERT_EQ(fired_.size(), 1u);
    EXPECT_EQ(fired_[0].Act, "ViewImage");
    EXPECT_EQ(fired_[0].ImageID, c.document ? "777" : "4711");
    EXPECT_EQ(ui_.BusyCount(), 0);  // the lookup leaves the cursor alone
  }
  Click("btnOrders");
  EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget()->objectName(), "tabOrders");
}

TEST_F(OrderFormActions, QuickImageNotFoundKeepsActAndImage) {
  // Marker values: the control must not touch either property when nothing is found, so both still
  // read Before and 99 after the two lookups.
  Set("Act", "Before");
  Set("ImageID", "99");
  // NOT FOUND arrives as a normal answer with status 200, so it leads to an information message,
  // whereas a failed request gives an error one.
  QuickImage("NOT FOUND");
  Click("btnImages");
  for (bool document : {false, true}) {
    ui_.Clear();
    Type("edtBook", "12");
    Type("EdtPage", "34");
    Type("edtDocument", "55");
    Click(document ? "btnDocument" : "btnBookPage");
    Click("btnVeiwImages");
    ASSERT_EQ(ui_.MessageCount(), 1u);
    EXPECT_EQ(ui_.Texts()[0], document ? "Document Number not found" : "Book/Page not found");
    EXPECT_EQ(ui_.Messages()[0].Type, TMsgDlgType::mtInformation);
    EXPECT_TRUE(fired_.empty());
    EXPECT_EQ(Get("Act"), "Before");
    EXPECT_EQ(Get("ImageID"), "99");
  }
}

TEST_F(OrderFormActions, ViewNeedsBothBookAndPage) {
  Click("btnImages");
  EXPECT_FALSE(Enabled("btnVeiwImages"));
  Type("edtBook", "   ");
  EXPECT_FALSE(Enabled("btnVeiwImages"));  // blanks are not text
  Type("edtBook", "12");
  EXPECT_TRUE(Enabled("btnVeiwImages"));  // either edit enables View...
  // The book holds 12 and the page is empty, so the click reaches the handler, which returns
  // silently without a request, message or event.
  Click("btnVeiwImages");
  EXPECT_EQ(RequestCount(), 0u);  // ...but both must be filled to look up
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

TEST(OrderFormDesign, BookPageIsCheckedBeforeTheFirstLoad) {
  TOrderForm form;
  auto* book = form.Widget()->findChild<QAbstractButton*>("btnBookPage");
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->isChecked());
  EXPECT_FALSE(form.Widget()->findChild<QWidget*>("edtDocument")->isEnabled());
}

TEST_F(OrderFormTest, NeitherKindEnabledKeepsViewDisabled) {
  Setting("AllowQuickImages", "TRUE");
  Configure();  // both display options default to FALSE
  Click("btnImages");
  for (const char* edit : {"edtBook", "EdtPage", "edtDocument"}) Type(edit, "12");
  EXPECT_FALSE(Enabled("btnVeiwImages"));
}

TEST_F(OrderFormTest, RequestsWorkWithoutAnEventSink) {
  // Detaches the fixture's sink, so fired_ stays empty from here on and only the properties,
  // requests and messages show what the control did.
  ASSERT_EQ(control_->FindConnectionPoint(DIID_IOrderFormEvents)->Unadvise(cookie_), com::S_OK);
  Setting("SearchByBook", "TRUE");
  Configure();
  Click("btnRefresh");
  EXPECT_EQ(Get("Act"), "Refresh");
  QuickImage("4711");
  Click("btnImages");
  Type("edtBook", "1");
  Type("EdtPage", "2");
  Click("btnVeiwImages");
  EXPECT_EQ(Get("Act"), "ViewImage");
  EXPECT_EQ(Get("ImageID"), "4711");
  // No orders were given to this test, so 1001 is not listed; the delete is still sent, since it
  // does not depend on the list as btnSearches does.
  Type("edtOrderNo", "1001");
  ui_.Answer(ui::kMessageBoxName, ui::mrYes);
  Click("btnDelete");
  EXPECT_EQ(Requests("DELETEORDER").size(), 1u);
  EXPECT_EQ(ui_.Texts().back(), "Order successfully deleted.");
  EXPECT_TRUE(fired_.empty());
}

TEST_F(OrderFormTest, HostCanChangeOrSwallowAKeyPress) {
  // KeyPreview makes the form see keys before the edit does, which gives the host its chance to
  // change them.
  com::SetProperty(Dispatch(), "KeyPreview", com::Variant(true));
  auto* edit = Find<QLineEdit>("edtOrderNo");
  // The host swallows "x" and turns "a" into "b".
  sink_ = std::make_shared<com::TFunctionSink>([](com::DispId id, com::TArguments& args) {
    if (id != evOnKeyPress) return;
    const auto key = args[0].ToInt16();
    // Writing 0 into the argument discards the key; another code replaces it.
    if (key == 'x') args[0] = com::Variant(std::int16_t{0});
    if (key == 'a') args[0] = com::Variant(std::int16_t{'b'});
  });
  auto* point = control_->FindConnectionPoint(DIID_IOrderFormEvents);
  point->Unadvise(cookie_);
  point->Advise(sink_, cookie_);
  for (const char* ch : {"x", "a", "c"}) {
    // The key code is 0 because the character travels in the text argument.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
    QApplication::sendEvent(edit, &press);
  }
  // x is dropped, a becomes b and c passes unchanged; the edit turns letters into capitals, after
  // the host has seen them in lower case, so the result is BC.
  EXPECT_EQ(edit->text(), "BC");
}

}  // namespace
}  // namespace corvinel::testing
