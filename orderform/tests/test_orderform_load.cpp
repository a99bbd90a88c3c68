// The control as a component and its order list: class factory, dispatch interface, the reload
// on every configuring store and what the service's settings make of the buttons and labels.
#include <QLabel>

#include <algorithm>

#include "client/SearchManagerClient.h"
#include "core/Order.h"
#include "tests/support/OrderFormHarness.h"

namespace corvinel::testing {
namespace {

TEST_F(OrderFormTest, FactoryDeclaresTheInterfaceWithItsDispids) {
  EXPECT_TRUE(control_->Supports(IID_IOrderForm));
  EXPECT_TRUE(control_->Supports(com::IID_IDispatch));
  EXPECT_EQ(control_->Widget()->objectName(), "OrderForm");
  EXPECT_EQ(com::CanUnloadNow(), com::S_FALSE);  // an object is alive

  const std::vector<std::pair<std::u16string, com::DispId>> members = {
      {u"HomeURI", 15},   {u"Act", 16},       {u"OrderId", 17}, {u"UserName", 18}, {u"County", 19},
      {u"LinkURI", 20},   {u"ImageID", 201},  {u"UserId", 202}, {u"Company", 203}, {u"Visible", 1},
      {u"Caption", -518}, {u"Enabled", -514}, {u"userid", 202},  // names are found ignoring case
  };
  for (const auto& [name, id] : members) {
    // Starts at 0, a dispid none of the listed members has, and a failed lookup writes
    // DISPID_UNKNOWN, so a leftover value from the previous name cannot pass the comparison below.
    com::DispId found = 0;
    EXPECT_EQ(Dispatch().GetIDsOfNames(name, found), com::S_OK);
    EXPECT_EQ(found, id);
  }
  com::DispId none = 0;
  EXPECT_EQ(Dispatch().GetIDsOfNames(u"Display", none), com::DISP_E_UNKNOWNNAME);

  // The form's caption is a standard property.
  EXPECT_EQ(Get("Caption"), "Orders");
  Set("Caption", "Open orders");
  EXPECT_EQ(control_->Widget()->windowTitle(), "Open orders");
  // IID_IOrderForm is the interface a host calls into, not one the control fires events through,
  // so asking for a connection point by that id gives null.
  EXPECT_EQ(control_->FindConnectionPoint(IID_IOrderForm), nullptr);
}

// Finalizing the units takes the class factory away, and initializing them again brings it back.
// The first check is an EXPECT, which does not end the test, so Initialize still runs when that
// check fails and later tests in the same process find the factory registered.
TEST_F(OrderFormTest, UnitRemovesItsFactoryWhenFinalized) {
  com::Units().Finalize();
  std::shared_ptr<com::TClassFactory> factory;
  EXPECT_EQ(com::GetClassObject(CLSID_OrderForm, com::IID_IClassFactory, factory),
            com::CLASS_E_CLASSNOTAVAILABLE);
  com::Units().Initialize();
  EXPECT_EQ(com::GetClassObject(CLSID_OrderForm, com::IID_IClassFactory, factory), com::S_OK);
}

TEST_F(OrderFormTest, NoRequestUntilAllSixAreSetThenOneListPerStore) {
  EXPECT_EQ(Entries(), std::vector<std::string>{"<Orders not Accessible>"});
  const std::string designLabel = "County database dates from 12/28/8888 to 12/28/8888";
  Orders("1002|1001");

  // Any order; the last of the six loads.
  Set("Company", "Smith & Co.");
  Set("UserId", "u17");
  Set("County", "Du Page");
  Set("UserName", "  Jane Examiner ");
  Set("LinkURI", service_->BaseURL("/link"));
  // Five of the six properties are set here and HomeURI is still empty, so nothing at all has been
  // sent and both the placeholder entry and the design-time label are untouched.
  EXPECT_TRUE(service_->Requests().empty());
  EXPECT_EQ(Entries(), std::vector<std::string>{"<Orders not Accessible>"});
  EXPECT_EQ(Find<QLabel>("lblDateRange")->text().toStdString(), designLabel);

  Set("HomeURI", service_->BaseURL("/home"));
  // The request is looked up straight after the store without any waiting: the load runs inside
  // the property put and has finished when Set returns.
  auto lists = Requests("GETORDERS");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].Body, "Smith & Co.");
  EXPECT_TRUE(lists[0].Compressed);
  EXPECT_EQ(lists[0].Base, "/link");
  EXPECT_EQ(lists[0].Param("County"), "Du Page");
  EXPECT_EQ(lists[0].Param("UserID"), "u17");
  // The service answered 1002 before 1001, so this order shows the sorting.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"1001", "1002"}));
  // Stored trimmed; the others exactly as written.
  EXPECT_EQ(Get("UserName"), "Jane Examiner");
  EXPECT_EQ(Get("County"), "Du Page");

  // Every further store reloads, and an emptied property stops the loading.
  Orders("2001");
  // County already holds this value. The store must still send a second request, so a shortcut
  // that skips unchanged values would break the reload.
  Set("County", "Du Page");
  EXPECT_EQ(Requests("GETORDERS").size(), 2u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"2001"});
  // Blanks alone are trimmed to an empty string, which counts as not set. The Company store after
  // it therefore sends nothing: the count stays at 2 and the list keeps 2001 instead of going back
  // to the placeholder.
  Set("UserName", "   ");
  EXPECT_EQ(Get("UserName"), "");
  Set("Company", "Other");
  EXPECT_EQ(Requests("GETORDERS").size(), 2u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"2001"});
}

TEST_F(OrderFormTest, ListEntriesAreCutTrimmedAndSortedIgnoringCase) {
  struct Case {
    const char* answer;
    const char* seeAll;
    std::vector<std::string> entries;
  };
  // A true setting removes the text up to the first bar, here ACME; a false one leaves it as an
  // ordinary entry. In the padded case the cut leaves " 1001 |1002  ", trimming the ends gives
  // "1001 |1002", and the split then yields "1001 " with its inner blank and "1002". With no bar
  // there is nothing to cut, so " 1001 " stays as an entry even though the setting is true.
  const std::vector<Case> cases = {
      {"ACME|1001|1002", "TRUE", {"1001", "1002"}},
      {"ACME|1001|1002", "FALSE", {"1001", "1002", "ACME"}},
      {"1001||1002", "FALSE", {"", "1001", "1002"}},
      {"1001|1002|", "FALSE", {"1001", "1002"}},               // a trailing bar adds nothing
      {"b2|A1|a0|B1", "FALSE", {"a0", "A1", "B1", "b2"}},      // letter case ignored
      {"1001|1001", "FALSE", {"1001", "1001"}},                // duplicates stay
      {"  ACME | 1001 |1002  ", " true ", {"1001 ", "1002"}},  // the cut trims the ends only
      {" 1001 ", "1", {"1001"}},                               // no bar: only trimmed
      {"", "FALSE", {}},
  };
  // Sets all six properties once, so that in the loop a single Company store is enough to reload
  // the list.
  Configure();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The answer and the setting must be in place before the store below, because the store itself
    // sends the request.
    Orders(c.answer);
    Setting("CanSeeAllOrdersForCompany", c.seeAll);
    Set("Company", "Smith & Co.");
    EXPECT_EQ(Entries(), c.entries);
  }
}

TEST_F(OrderFormTest, SettingsShapeButtonsAndDateLabel) {
  struct Case {
    std::map<std::string, std::string> settings;
    bool del, images, searches;
    const char* label;
  };
  // A missing setting and an unreadable one can differ: without ShowOrderDeleteButton the delete
  // button is shown, yet "yes" hides it. Numbers count as true when they are not zero, as " -1 "
  // and "2.5" show, and blanks around them do not matter.
  const std::vector<Case> cases = {
      // Built-in defaults: delete shown, quick images hidden, searches shown.
      {{}, true, false, true, "County database dates from none to none."},
      {{{"ShowOrderDeleteButton", "FALSE"},
        {"AllowQuickImages", "1"},
        {"PlantStartDate", "1/1/1990"},
        {"EffectiveDate", "3/4/2024"}},
       false,
       true,
       true,
       "County database dates from 1/1/1990 to 3/4/2024."},
      {{{"ShowOrderDeleteButton", " -1 "},
        {"AllowQuickImages", "tRUE"},
        {"EnableSMfromOrderList", "0"}},
       true,
       true,
       false,
       "County database dates from none to none."},
      // The lenient reading: junk gives its default, "False" in any case is false.
      {{{"ShowOrderDeleteButton", "yes"},
        {"AllowQuickImages", "yes"},
        {"EnableSMfromOrderList", "junk"}},
       false,
       false,
       true,
       "County database dates from none to none."},
      {{{"AllowQuickImages", "2.5"}, {"EnableSMfromOrderList", "fALSE"}},
       true,
       true,
       false,
       "County database dates from none to none."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      // The inner block releases the lock before Configure starts sending requests. Assigning the
      // whole map also drops the keys of the case before, so a setting that a case leaves out is
      // really missing; the third case depends on this to get "none" for both dates.
      std::lock_guard<std::mutex> hold(lock_);
      settings_ = c.settings;
    }
    Configure();
    EXPECT_EQ(Shown("btnDelete"), c.del);
    EXPECT_EQ(Shown("btnImages"), c.images);
    EXPECT_EQ(Shown("btnSearches"), c.searches);
    EXPECT_EQ(Find<QLabel>("lblDateRange")->text().toStdString(), c.label);
  }
}

TEST_F(OrderFormTest, DisplayOptionsChooseTheQuickImageKind) {
  struct Case {
    const char* byBook;
    const char* byDoc;
    bool bookEnabled, docEnabled, bookChecked, docChecked;
  };
  // At most one kind is checked. Book/Page is checked whenever it is allowed, and the document
  // kind only when Book/Page is not, while each button's enabled state follows its own setting
  // alone.
  const std::vector<Case> cases = {
      {"TRUE", "TRUE", true, true, true, false},  // Book/Page wins
      {"FALSE", "TRUE", false, true, false, true},
      {"TRUE", "FALSE", true, false, true, false},
      {"FALSE", "FALSE", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.byBook) + "/" + c.byDoc);
    Setting("SearchByBook", c.byBook);
    Setting("SearchByDoc", c.byDoc);
    Configure();
    auto* book = Find<QAbstractButton>("btnBookPage");
    auto* doc = Find<QAbstractButton>("btnDocument");
    EXPECT_EQ(book->isEnabled(), c.bookEnabled);
    EXPECT_EQ(doc->isEnabled(), c.docEnabled);
    EXPECT_EQ(book->isChecked(), c.bookChecked);
    EXPECT_EQ(doc->isChecked(), c.docChecked);
    // The edits follow the checked kind.
    if (c.bookChecked || c.docChecked) {
      // The edits are not checked for FALSE/FALSE, where neither kind is selected.
      EXPECT_EQ(Enabled("edtBook"), c.bookChecked);
      EXPECT_EQ(Enabled("EdtPage"), c.bookChecked);
      EXPECT_EQ(Enabled("edtDocument"), c.docChecked);
    }
  }
}

TEST_F(OrderFormTest, FailingListRequestFailsTheStoreAndKeepsTheList) {
  Orders("1001");
  Configure();
  ASSERT_EQ(Entries(), std::vector<std::string>{"1001"});
  // Set only after the first load has succeeded, so there is a list to keep. The new answer 2002
  // differs from 1001, which would make a wrongly replaced list visible.
  service_->SetFailure("GETORDERS", tools::ParseFailRule("reset"));
  Orders("2002");
  try {
    Set("County", "Kane");
    FAIL() << "the store should fail";
  } catch (const com::EOleError& e) {
    EXPECT_EQ(std::string(e.what()), kMsgNotResponding);
  }
  // The value is stored before the list is requested, so a failing put does not mean that the
  // property kept its old value.
  EXPECT_EQ(Get("County"), "Kane");  // stored all the same
  EXPECT_EQ(Entries(), std::vector<std::string>{"1001"});
  EXPECT_TRUE(fired_.empty());
  EXPECT_TRUE(ui_.Messages().empty());  // the host gets the failure, not the user
}

TEST_F(OrderFormTest, OrderIdReadsTheEditElseTheSelection) {
  Orders("AB-1|12 A/B|C-3");
  Configure();
  EXPECT_EQ(Get("OrderId"), "");  // no edit, no selection

  Type("edtOrderNo", "12 A/B");
  // The result is encoded for use in a URL: the blank becomes a plus sign and the slash becomes
  // %2F.
  EXPECT_EQ(Get("OrderId"), "12+A%2FB");

  // Writing selects ignoring case; the edit stays.
  Type("edtOrderNo", "");
  // The edit was emptied first because its text takes precedence; otherwise the reads below would
  // not show the selection. Reading back gives the entry's own spelling, AB-1, not the ab-1 that
  // was written.
  Set("OrderId", "ab-1");
  ASSERT_TRUE(List()->currentItem());
  EXPECT_EQ(List()->currentItem()->text(), "AB-1");
  EXPECT_EQ(Find<QLineEdit>("edtOrderNo")->text(), "");
  EXPECT_EQ(Get("OrderId"), "AB-1");

  // An unknown number is neither an error nor a reason to clear the selection: the put succeeds
  // and AB-1 stays current.
  Set("OrderId", "nope");
  EXPECT_EQ(List()->currentItem()->text(), "AB-1");
  EXPECT_EQ(Get("OrderId"), "AB-1");
}

TEST_F(OrderFormTest, TypedOrderNumbersBecomeCapitals) {
  auto* edit = Find<QLineEdit>("edtOrderNo");
  QString typed = "ab-1é";
  int pos = 0;
  ASSERT_TRUE(edit->validator());
  // QValidator::validate takes the text by reference, and the capitals are written into it there.
  // The é shows that letters outside ASCII are converted too.
  edit->validator()->validate(typed, pos);
  EXPECT_EQ(typed, "AB-1É");
}

}  // namespace
}  // namespace corvinel::testing

namespace corvinel::testing {
namespace {

TEST_F(OrderFormTest, WindowDeletedByTheHostFailsCleanly) {
  // The control outlives its window and must notice the deletion: Widget() has to turn null rather
  // than keep a dangling pointer.
  delete control_->Widget();
  EXPECT_EQ(control_->Widget(), nullptr);
  Set("HomeURI", service_->BaseURL("/home"));
  Set("LinkURI", service_->BaseURL("/link"));
  Set("County", "Du Page");
  Set("UserName", "Jane");
  Set("UserId", "u17");
  // The five stores before this one only keep their values. This is the sixth, so it starts the
  // load, which needs the window and fails as an EOleError. Company is readable afterwards because
  // it was stored before the load began.
  EXPECT_THROW(Set("Company", "Smith & Co."), com::EOleError);
  EXPECT_THROW(Get("OrderId"), com::EOleError);
  EXPECT_EQ(Get("Company"), "Smith & Co.");
}

}  // namespace
}  // namespace corvinel::testing
