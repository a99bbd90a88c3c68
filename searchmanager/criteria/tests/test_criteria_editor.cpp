// The "Search Criteria" editor against the service in this process: what each page writes into
// the criteria, loading each kind of criteria back, the Search button, dates, the name lookup
// and preview, pick lists, and that Cancel leaves the caller's criteria as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/Sections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/criteria/AcreageFrame.h"
#include "searchmanager/criteria/AddressFrame.h"
#include "searchmanager/criteria/CriteriaControls.h"
#include "searchmanager/criteria/CriteriaFrame.h"
#include "searchmanager/criteria/LandFrame.h"
#include "searchmanager/criteria/NameVariationsWindow.h"
#include "searchmanager/criteria/PhoneBookSelectWindow.h"
#include "searchmanager/criteria/SearchWindow.h"
#include "searchmanager/criteria/UberControl.h"
#include "searchmanager/criteria/tests/LandLayout.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testing::kLandFields;
using testing::Layout;

// A county's land page: plat fields on one tab, the survey with the acreage drawing on another.
std::unique_ptr<TLFOptions> PlatAndSurvey() {
  // Each row gives type, left, top, width, height, caption, visible and tab number. Rows of type
  // 255 open a tab: "Plat" is tab 0 and "Survey" tab 1. The tests below find fields by tab and
  // type, such as 1 (Lot) on tab 0 or 13 (Township) on tab 1, so moving a row to another tab
  // breaks them.
  return Layout({{255, 0, 0, 0, 0, "Plat", "TRUE", 0},
                 {1, 100, 8, 120, 24, "Lot", "TRUE", 0},
                 {3, 100, 40, 120, 24, "Block", "TRUE", 0},
                 {0, 100, 72, 120, 24, "Unit", "TRUE", 0},
                 {21, 100, 104, 120, 24, "Auto Chain", "TRUE", 0},
                 {12, 20, 136, 400, 60, "Comment", "TRUE", 0},
                 {255, 0, 0, 0, 0, "Survey", "TRUE", 1},
                 {13, 100, 8, 100, 24, "Township", "TRUE", 1},
                 {14, 100, 40, 100, 24, "Range", "TRUE", 1},
                 {2, 100, 72, 100, 24, "Arb", "TRUE", 1},
                 {19, 100, 104, 100, 24, "Parcel", "TRUE", 1},
                 {15, 330, 8, 300, 280, "Acreage", "TRUE", 1}});
}

// The compact sections text of whole quarters: {section number, text-form quadrant} each.
std::string QuartersText(std::initializer_list<std::pair<int, int>> quarters) {
  // Collects the quarters as masks first and formats them once at the end, so the text holds every
  // pair together, whatever their number.
  TSectionMasks masks;
  // A whole quarter is all 4 x 4 x 4 = 64 of its cells. Callers count sections from 1 while the
  // masks count from 0, so section 15 sets cells at index 14.
  for (const auto& [section, quadrant] : quarters)
    for (int q2 = 0; q2 < 4; ++q2)
      for (int q3 = 0; q3 < 4; ++q3)
        for (int q4 = 0; q4 < 4; ++q4) masks.SetCell(section - 1, quadrant, q2, q3, q4);
  // The same formatter serves the loaded land and the expected one, so tests can compare the text
  // of sections exactly.
  return FormatSectionsText(masks);
}

// Finds a field by its tab's position and its type number. A tab outside the layout throws from
// at(); a type the tab does not hold gives null, so a caller that uses the result directly must
// name a field its layout has.
TUberControl* LandControl(const TfraLand& frame, int tab, int type) {
  const TLF* field =
      frame.FindField(*frame.Tabs.at(static_cast<size_t>(tab)), static_cast<uint8_t>(type));
  return field ? field->Control.data() : nullptr;
}

// Gives a list in the XML form the service handlers send as their body.
std::string Answer(const TDataObjectList& list) { return list.ToXMLString(); }

// Makes one item per value and keeps the order given, which the pick list test relies on when it
// compares the entries one by one.
std::string PickListXml(const Strings& values) {
  TPickList list;
  for (const std::string& v : values) list.NewItem()->v() = v;
  return Answer(list);
}

// Reads the entries in the order the list shows them, so a comparison also catches a changed
// order.
Strings Entries(const QComboBox& list) {
  Strings entries;
  for (int i = 0; i < list.count(); ++i) entries.push_back(ui::FromQString(list.itemText(i)));
  return entries;
}

// Types as a user would, one key press per character, so the widget's key handling runs, which
// setText would bypass. The event carries the character as given, so "w" arrives as "w" and any
// upper-casing seen afterwards was done by the editor.
void Type(QWidget& target, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    // sendEvent delivers at once and does not take the event over, so a local event is fine and
    // its effect is complete on return.
    QApplication::sendEvent(&target, &press);
  }
}

// Sets the whole text in one go without key events, like a loaded value: nothing is upper-cased on
// the way. The text must be Latin-1.
void SetText(QLineEdit* edit, const char* text) { edit->setText(QString::fromLatin1(text)); }

// A criteria as the search-manager frame makes it: every page offered.
std::unique_ptr<TCriteria> NewCriteria(const char* type = "") {
  // Makes no index record. A test that needs loaded values adds one itself, and a test without one
  // starts from empty pages.
  auto criteria = std::make_unique<TCriteria>();
  criteria->SearchType() = type;
  TDisplayOptions& d = criteria->DisplayOptions();
  // Switches on each page's option and the auto-chain option. A test that wants a page hidden sets
  // its option back to "FALSE" afterwards.
  for (std::string* option : {&d.SearchByName(), &d.SearchByLand(), &d.SearchByAddress(),
                              &d.SearchByBook(), &d.SearchByDoc(), &d.SearchByRelated(),
                              &d.SearchByDTTax(), &d.SearchByDTArb(), &d.SearchWithAutoChain()})
    *option = "TRUE";
  return criteria;
}

// Options in the form the editor writes them, so that a criteria survives an unchanged edit.
void CanonicalOptions(TSearchOptions& o) {
  // Retrieve rewrites these options from the controls, so a value in another form, such as a date
  // of "1/2/03", would come back changed and spoil a comparison of the whole XML.
  o.UseSoundex() = "TRUE";
  o.SoundexMatchingPercent() = "85";
  o.UseNickName() = "FALSE";
  o.UseInitial() = "TRUE";
  o.UseLegacy() = "FALSE";
  o.UsePhoneBook() = "FALSE";
  o.SearchBlanks() = "TRUE";
  // "GRANTEE" here and "LAND" below each stand for item 2 of their radio group, and UseAR holds
  // the item number itself, "2".
  o.NameTypes() = "GRANTEE";
  o.Source() = "LAND";
  o.DocTypes() = "ALL";
  o.DocTypeList() = "WD";
  o.DateFrom() = "01/02/2003";
  o.DateTo() = "12/31/2020";
  o.UseAR() = "2";
  o.IncludeNullArbs() = "TRUE";
  o.ExactLegal() = "FALSE";
  o.bIncludeOrders() = "FALSE";
  // The auto-chain option is written as "True" or "False", unlike the upper-case "TRUE" of the
  // other switches; the comparison is by exact text, so the case matters.
  o.UseAutoChain() = "True";
  o.MaxRows() = "5000";  // not the editor's: must pass through
}

// Gives each test a temporary root, a fixed clock, a running service, a client pointed at it and a
// scripted responder in place of real modal dialogs. A test prepares settings, layout and answers
// first, then calls Edit, whose callback acts as the user while the dialog is up.
class CriteriaEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = rootFolder_.emplace("corvinel-criteria").Path();
    // The clock stands at 5 March 2024, 09:30, so a default To date and the F5 key both give
    // "03/05/2024" on whatever day the tests run.
    rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(9, 30, 0, 0); });
    service_ = std::make_unique<tools::TService>();
    // The request body is the kind of list: "0" gives book types, "5" subdivisions and anything
    // else document types. Each request is counted, so a list taken from the client's cache shows
    // as a count that did not rise.
    service_->SetHandler("GETPICKLIST", [this](const tools::TServiceRequest& r) {
      ++pickListAsks_;
      tools::TServiceAnswer a;
      a.Body = PickListXml(r.Body == "0" ? bookTypes_ : r.Body == "5" ? subdivisions_ : docTypes_);
      return a;
    });
    // Keeps the request body, so a test can parse the criteria the lookup sent, and answers with
    // the same three names whatever was asked.
    service_->SetHandler("PHONEBOOK", [this](const tools::TServiceRequest& r) {
      phoneBookBody_ = r.Body;
      tools::TServiceAnswer a;
      a.Body = Answer(phoneBook_);
      return a;
    });
    // Answers with state code 48 for any county. STATEINFO gives an abbreviation for that code
    // alone, so a filled state shows that the code travelled from one answer into the next
    // request.
    service_->SetHandler("COUNTYINFO", [](const tools::TServiceRequest&) {
      TCounty county;
      county.FipsState() = "48";
      return tools::TServiceAnswer{200, "", county.ToXMLString()};
    });
    service_->SetHandler("STATEINFO", [this](const tools::TServiceRequest& r) {
      TStateInfo asked;
      asked.FromXMLString(r.Body);
      TStateInfo state;
      state.FipsCode() = asked.FipsCode();
      state.Name() = "Texas";
      // The abbreviation is read at each request, so a test can change the member between two
      // showings of the editor.
      state.Abbreviation() = asked.FipsCode() == "48" ? stateAbbreviation_ : "";
      return tools::TServiceAnswer{200, "", state.ToXMLString()};
    });
    // The handlers are in place before the service starts, and the client gets its addresses only
    // afterwards, from the running service.
    service_->Start();
    client_.LinkURI = service_->BaseURL("/link");
    client_.HomeURI = service_->BaseURL("/home");
    client_.County = "Travis";
    client_.SetDefaultSettings(client_.Settings);  // no settings round trip in these tests
    // These names are not in alphabetical order, so a lookup window that sorted them would fail
    // the comparison with this order.
    for (const char* name : {"ASHLEY, ROBERT JAMES", "ASHBY, ROB", "ASHE, ROBERTA K"}) {
      TParty* party = phoneBook_.NewItem();
      party->Full() = name;
      party->Normalize();
    }
  }

  // Undoes SetUp while the members still exist: the service stops before the data its handlers use
  // goes away, and the empty function takes the fixed clock out again so it does not reach other
  // tests. Stop can be the second one here, as one test stops the service itself.
  void TearDown() override {
    service_->Stop();
    rtl::SetClock({});
    rootFolder_.reset();
  }

  // Changes the client's settings in memory. Call it before Edit, since the editor reads the
  // client while it is being shown.
  void Setting(const char* name, const char* value) { client_.Settings.SetValues(name, value); }

  // Shows the editor for Criteria; Action plays the user and gives the modal result.
  bool Edit(TCriteria& Criteria, std::function<int(TfrmSearch&, TfraCriteria&)> Action,
            const rtl::TStringList* conveyances = nullptr,
            const rtl::TStringList* encumbrances = nullptr) {
    // The dialog lives only as long as this call, so Action must copy out whatever a test wants to
    // check afterwards and must not keep the form or frame.
    TfrmSearch dialog;
    // The frame gets plain pointers here, so the two lists must live until Edit returns. Null
    // stands for a county without such a list.
    dialog.fraCriteria().ConveyanceTypes = conveyances;
    dialog.fraCriteria().EncumbranceTypes = encumbrances;
    // The answer is queued under the form's object name before ShowSearch runs and is used when
    // the dialog would go modal. By then the criteria is displayed, so Action sees the loaded
    // controls.
    script_.AnswerModal("frmSearch", [&](QDialog& d) {
      auto& form = static_cast<TfrmSearch&>(d);
      return Action(form, form.fraCriteria());
    });
    // True means the dialog was accepted and the caller's criteria holds the result. Cancel, or a
    // failure while loading or reading the pages, gives false.
    return dialog.ShowSearch(Criteria, layout_.get(), client_);
  }

  // Presses "&Search" and gives the result the dialog closed with (0 while it stays open).
  static int PressSearch(TfrmSearch& dialog) {
    // Clearing the result first means a 0 afterwards comes from this click. A click on a disabled
    // button does nothing in Qt, so that also gives 0, just as a rejected date does.
    dialog.setResult(0);
    dialog.btnOK->click();
    return dialog.result();
  }

  // Counts the requests the service has received for exactly this action since the test began; the
  // comparison adds 0 or 1 for each request.
  int Asked(const std::string& action) const {
    int n = 0;
    for (const auto& r : service_->Requests()) n += r.Action == action;
    return n;
  }

  // Optional, so the folder is made in SetUp and removed at a fixed point in TearDown rather than
  // with the fixture object.
  std::optional<testing::TTempRoot> rootFolder_;
  fs::path root_;
  testing::TScriptedGuiResponder script_;
  // Puts script_ in place as the user interface for as long as the fixture lives. It refers to
  // script_, so it must stay declared after it: members are destroyed in reverse order and the
  // responder has to outlast it.
  ui::TScopedUi installed_{script_};
  std::unique_ptr<tools::TService> service_;
  TSearchManagerClient client_;
  // The handler reads this list and the two below at each request, and tests compare the combo
  // boxes with the same members, so an entry added here needs no change elsewhere.
  Strings bookTypes_{"PLAT", "DEED", "MISC"};
  Strings docTypes_{"WD", "MTG", "REL"};
  Strings subdivisions_{"OAK HILLS", "ASPEN"};
  // Edit passes this layout to the editor without giving it away. A test may replace it before
  // calling Edit.
  std::unique_ptr<TLFOptions> layout_ = PlatAndSurvey();  // the county's land page
  std::string stateAbbreviation_ = "TX";
  // Atomic, so the count stays right even if the handler runs on a thread of the service while the
  // test reads it.
  std::atomic<int> pickListAsks_{0};
  TPhoneBookNames phoneBook_;
  // The body of the latest name lookup; it stays empty until one is made.
  std::string phoneBookBody_;
};

// ---- the form ----

TEST_F(CriteriaEditorTest, FormComponentsCaptionsAndPages) {
  // The form is only constructed: no criteria is displayed and no service is asked, so these are
  // the values the controls start with.
  TfrmSearch dialog;
  TfraCriteria& f = dialog.fraCriteria();
  EXPECT_EQ(dialog.objectName(), "frmSearch");
  EXPECT_EQ(dialog.windowTitle(), "Search Criteria");
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(dialog.btnOK->isDefault());
  EXPECT_EQ(dialog.btnOK->text(), "&Search");
  EXPECT_EQ(dialog.Button2->text(), "&Cancel");
  // The dialog is never shown here, so isVisible would be false for every control. isHidden tells
  // whether the control itself was hidden, which is what counts.
  EXPECT_TRUE(dialog.chkSearchAllTabs->isHidden());

  // The captions and names go by tab position, so both lists must follow the order of the tabs.
  const Strings captions{"Name", "Land", "Address", "Book", "Doc #", "Related", "Tax", "Arb"};
  const Strings names{"tsName", "tsLand",    "tsAddress", "tsBook",
                      "tsDoc",  "tsRelated", "tsDTAPN",   "tsDTArb"};
  // An assertion that ends the test, because widget(i) gives null for a missing page and the loop
  // would then use it.
  ASSERT_EQ(f.tabSearch->count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(f.tabSearch->tabText(i).toStdString(), captions[i]);
    EXPECT_EQ(f.tabSearch->widget(i)->objectName().toStdString(), names[i]);
  }
  struct Hint {
    QWidget* control;
    const char* text;
  } hints[] = {
      {f.memNames,
       "Type in last name (JONES) or full name (JONES, CORBIN).  Use \"%\" as a wildcard."},
      {f.edtBook,
       "Type in the volume number.  Use commas to select multiples, double-dash to "
       "select a range"},
      {f.edtRPage,
       "Type in the page number.  Use commas to select multiples, double-dash to "
       "select a range"},
      {f.edtRDoc,
       "Type in the page number.  Use commas to select multiples, double-dash to "
       "select a range"},
      {f.edtDoc,
       "Type in the document number.  Use commas to select multiples, double-dash to "
       "select a range"},
  };
  for (const Hint& h : hints) EXPECT_EQ(h.control->toolTip().toStdString(), h.text);
  EXPECT_EQ(f.rgpDocTypes->title(), "Types");
  EXPECT_EQ(f.rgpAandRs->Count(), 4);
  EXPECT_EQ(f.btnPhoneBook->text(), "Name &Lookup");
  EXPECT_EQ(f.spinPercent->value(), 100);
  EXPECT_EQ(f.spinPercent->maximum(), 100);
  // A mask without digits reads as blanks in all its places with the slashes kept, ten characters
  // in all. Later tests compare an empty date with this text.
  EXPECT_EQ(TfraCriteria::MaskText(f.mskFrom), "  /  /    ");

  // The advanced panels are hidden until shown.
  EXPECT_TRUE(f.panAdvName->isHidden());
  // Showing the advanced panels does not bring out everything on them: the phone book box, the
  // land validation button and the include-orders box stay hidden. The last of these appears only
  // with its setting.
  EXPECT_TRUE(f.panAdvanced->isHidden());
  f.ShowAdvanced(true);
  EXPECT_FALSE(f.panAdvName->isHidden());
  EXPECT_FALSE(f.panAdvanced->isHidden());
  EXPECT_TRUE(f.AdvancedShown);
  EXPECT_TRUE(f.chkPhoneBook->isHidden());
  EXPECT_TRUE(f.btnValidateLand->isHidden());
  EXPECT_TRUE(f.cbIncludeOrders->isHidden());
}

// Measures the dialog with real layouts. A label narrower than its minimum hint would be cut off,
// and a page that needs more room than the others would make the dialog grow.
TEST_F(CriteriaEditorTest, EveryPageFitsTheDialogWithTheAdvancedPanelShown) {
  auto criteria = NewCriteria("LEGAL");
  criteria->Indexes().NewItem()->Lands().NewItem()->Lots() = "5";
  // Without this setting the include-orders box stays hidden and the visibility check on the
  // advanced panel's controls below would fail.
  Setting("CriteriaAllowIncludeOrders", "TRUE");
  Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    // The scripted answer takes the place of running the dialog, so it has to be shown here for
    // its layouts to be worked out.
    d.show();
    for (int i = 0; i < f.tabSearch->count(); ++i) {
      f.tabSearch->setCurrentIndex(i);
      // Lets the layout of the page just selected settle; before that its labels may still have
      // sizes from an earlier state.
      QApplication::processEvents();
      SCOPED_TRACE(f.tabSearch->tabText(i).toStdString());
      // The layouts' minimum fits: the dialog keeps its size.
      EXPECT_EQ(d.size(), QSize(681, 665));
      for (QLabel* w : f.tabSearch->currentWidget()->findChildren<QLabel*>()) {
        // Labels hidden on purpose may never have been given a size, so they are left out.
        if (!w->isVisible()) continue;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->text().toStdString();
      }
    }
    for (QWidget* w :
         {static_cast<QWidget*>(f.rgpAandRs), static_cast<QWidget*>(f.rgpDocTypes),
          static_cast<QWidget*>(f.cbExactLegal), static_cast<QWidget*>(f.cbIncludeOrders)}) {
      EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
    d.hide();
    return int(ui::mrCancel);
  });
}

// ---- what each page writes ----

TEST_F(CriteriaEditorTest, RetrieveWritesTheActivePagesTypeAndTemplateRecord) {
  struct Case {
    const char* name;
    std::function<void(TfraCriteria&)> fill;
    const char* type;
    std::function<void(TIndex&)> expected;
  };
  // Each case goes to its page, fills it and names the search type and the index record expected.
  // The record is built from an empty TIndex, so a value left from another page or written to a
  // wrong field makes the XML differ.
  const Case cases[] = {
      {"name",
       [](TfraCriteria& f) {
         f.ShowTab(f.tsName);
         f.memNames->setPlainText("SMITH, JOHN A\nDOE");
       },
       "NAME",
       [](TIndex& r) {
         for (const char* full : {"SMITH, JOHN A", "DOE"}) {
           TParty* p = r.Grantors().NewItem();
           p->Full() = full;
           p->Normalize();
         }
       }},
      {"address",
       [](TfraCriteria& f) {
         f.ShowTab(f.tsAddress);
         f.fraAddress->SetStreetNo("12");
         f.fraAddress->SetStreetDirection("N");
         f.fraAddress->SetStreetName("ELM");
         f.fraAddress->SetStreetType("ST");
         f.fraAddress->SetCity("AUSTIN");
         f.fraAddress->SetState("TX");
         f.fraAddress->SetZip("78701");
       },
       "ADDRESS",
       [](TIndex& r) {
         TAddress* a = r.Addresses().NewItem();
         a->StreetNo() = "12";
         a->StreetDir() = "N";
         a->StreetName() = "ELM";
         a->StreetType() = "ST";
         a->City() = "AUSTIN";
         a->State() = "TX";
         a->Zip() = "78701";
       }},
      {"book",
       [](TfraCriteria& f) {
         f.ShowTab(f.tsBook);
         f.cmbBookType->setEditText("PLAT");
         SetText(f.edtBook, "12");
         SetText(f.edtPage, "34--36");
       },
       "BOOK",
       [](TIndex& r) {
         r.BookType() = "PLAT";
         r.BookNo() = "12";
         r.PageNo() = "34--36";
       }},
      {"doc",
       [](TfraCriteria& f) {
         f.ShowTab(f.tsDoc);
         SetText(f.edtDoc, "2020001,2020005");
       },
       "DOC", [](TIndex& r) { r.DocNo() = "2020001,2020005"; }},
      {"related",
       [](TfraCriteria& f) {
         f.ShowTab(f.tsRelated);
         f.cmbRBookType->setEditText("DEED");
         SetText(f.edtRBook, "7");
         SetText(f.edtRPage, "8");
         SetText(f.edtRDoc, "99");
         f.cmbRDocType->setEditText("MTG");
       },
       "RELATED",
       [](TIndex& r) {
         TRelated* rel = r.Relateds().NewItem();
         rel->RBookType() = "DEED";
         rel->RBookNo() = "7";
         rel->RPageNo() = "8";
         rel->RDocType() = "MTG";
         rel->RDocNo() = "99";
       }},
      {"tax",
       [](TfraCriteria& f) {
         f.ShowTab(f.tsDTAPN);
         SetText(f.edtDTAPN, "0123-456");
       },
       "DATA TREE APN", [](TIndex& r) { r.UserFields().NewItem()->sUserField5() = "0123-456"; }},
      {"arb",
       [](TfraCriteria& f) {
         f.ShowTab(f.tsDTArb);
         SetText(f.edtDTTownship, "2N");
         SetText(f.edtDTRange, "3W");
         SetText(f.edtDTArb, "17");
       },
       "DATA TREE ARB",
       [](TIndex& r) {
         TLand* land = r.Lands().NewItem();
         land->Township() = "2N";
         land->Range() = "3W";
         land->Arbs() = "17";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto criteria = NewCriteria("NAME");
    // Search must leave exactly one record. If the page added to the old one, the count would be
    // 2; if it wrote into it, "OLD" would still show in the XML.
    criteria->Indexes().NewItem()->DocNo() = "OLD";  // replaced, not added to
    const bool ok = Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      // The case first switches to its page, because Search writes the page that is active at that
      // moment. Here that is also what turns the starting type "NAME" into the page's own.
      c.fill(f);
      return PressSearch(d);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(criteria->SearchType(), c.type);
    ASSERT_EQ(criteria->Indexes().Count(), 1);
    // An empty record filled only by the case, compared as whole XML, so fields that should stay
    // empty are checked too.
    TIndex expected;
    c.expected(expected);
    EXPECT_EQ(criteria->Indexes().Items(0)->ToXMLString(), expected.ToXMLString());
  }
}

// Two searches: one from the name page with every option changed, and one from the Arb page to
// show which options belong to the name page alone.
TEST_F(CriteriaEditorTest, NamePageWritesItsOptionsAndEveryPageTheDatesAndTypes) {
  auto criteria = NewCriteria("NAME");
  ASSERT_TRUE(Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    f.memNames->setPlainText("SMITH");
    f.chkSoundex->setChecked(true);
    f.spinPercent->setValue(80);
    f.chkNickName->setChecked(true);
    f.chkInitial->setChecked(false);
    f.chkLegacy->setChecked(true);  // ticks Search Blank First Name too
    // The item number decides the text: item 1 of the name types is written as "GRANTOR" and item
    // 2 of the sources, set next, as "LAND". The group for UseAR, in contrast, writes its number,
    // here "3".
    f.rgpNameType->SetItemIndex(1);
    f.rgpSource->SetItemIndex(2);
    SetText(f.mskFrom, "01/02/2003");
    SetText(f.mskTo, "02/03/2004");
    f.rgpAandRs->SetItemIndex(3);
    f.cbNullArbs->setChecked(true);
    f.cbExactLegal->setChecked(true);
    f.cmbInstrType->setEditText("WD");
    return PressSearch(d);
  }));
  const TSearchOptions& o = *criteria->SearchOptions();
  // Pairs a pointer to each option with its expected text. The pointers reach into the criteria,
  // which outlives this loop. bIncludeOrders is "FALSE" because its box was never ticked.
  const std::pair<const std::string*, const char*> expected[] = {
      {&o.UseSoundex(), "TRUE"},      {&o.SoundexMatchingPercent(), "80"},
      {&o.UseNickName(), "TRUE"},     {&o.UseInitial(), "FALSE"},
      {&o.UseLegacy(), "TRUE"},       {&o.SearchBlanks(), "TRUE"},
      {&o.UsePhoneBook(), "FALSE"},   {&o.NameTypes(), "GRANTOR"},
      {&o.Source(), "LAND"},          {&o.DateFrom(), "01/02/2003"},
      {&o.DateTo(), "02/03/2004"},    {&o.UseAR(), "3"},
      {&o.IncludeNullArbs(), "TRUE"}, {&o.ExactLegal(), "TRUE"},
      {&o.bIncludeOrders(), "FALSE"}, {&o.DocTypes(), "ALL"},
      {&o.DocTypeList(), "WD"},
  };
  for (const auto& [value, text] : expected) EXPECT_EQ(*value, text);

  // Another page leaves the name options alone; the Arb page writes the auto-chain switch.
  auto arb = NewCriteria("NAME");
  // A text the editor would not write itself, so finding it unchanged afterwards proves that the
  // Arb page did not touch the name options.
  arb->SearchOptions()->UseSoundex() = "maybe";
  ASSERT_TRUE(Edit(*arb, [](TfrmSearch& d, TfraCriteria& f) {
    f.ShowTab(f.tsDTArb);
    SetText(f.edtDTArb, "4");
    f.cbAutoChain->setChecked(true);
    return PressSearch(d);
  }));
  EXPECT_EQ(arb->SearchOptions()->UseSoundex(), "maybe");
  EXPECT_EQ(arb->SearchOptions()->UseAutoChain(), "True");
  // An empty date mask is stored as empty text, not as blanks and slashes.
  EXPECT_EQ(arb->SearchOptions()->DateFrom(), "");
}

// Choices 1 and 2 take their list from the caller, choice 0 from the instrument type box. Each
// entry of a caller's list is followed by a comma, so "A" and "B" become "A,B,", while a typed
// "WD" is stored as it is.
TEST_F(CriteriaEditorTest, DocumentTypeChoiceAndItsList) {
  // The editor gets pointers to these lists, so they are declared outside the loop and outlive
  // each dialog.
  rtl::TStringList conveyances, encumbrances;
  conveyances.SetText("A\r\nB\r\n");
  encumbrances.SetText("MTG\r\n");
  struct Case {
    int choice;
    const char* typed;
    const rtl::TStringList* conveyanceList;
    const char* docTypes;
    const char* docTypeList;
  } cases[] = {
      {1, "", &conveyances, "CONVEYANCES", "A,B,"},
      {1, "", nullptr, "CONVEYANCES", ""},
      {2, "", &conveyances, "ENCUMBRANCES", "MTG,"},
      {0, "WD", &conveyances, "ALL", "WD"},
      {0, "", &conveyances, "ALL", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.choice) + c.typed);
    auto criteria = NewCriteria("DOC");
    // An old value in every case, so the cases that expect an empty list also show that it is
    // cleared and not merely left unset.
    criteria->SearchOptions()->DocTypeList() = "STALE";
    ASSERT_TRUE(Edit(
        *criteria,
        [&](TfrmSearch& d, TfraCriteria& f) {
          // Something has to be on the Doc page, or Search would stay disabled and the click would
          // do nothing.
          SetText(f.edtDoc, "1");
          f.rgpDocTypes->SetItemIndex(c.choice);
          f.cmbInstrType->setEditText(QString::fromLatin1(c.typed));
          // Only "All Documents" takes an instrument type.
          EXPECT_EQ(f.cmbInstrType->isEnabled(), c.choice == 0);
          EXPECT_EQ(f.lblInstrType->isEnabled(), c.choice == 0);
          return PressSearch(d);
        },
        c.conveyanceList, &encumbrances));
    EXPECT_EQ(criteria->SearchOptions()->DocTypes(), c.docTypes);
    EXPECT_EQ(criteria->SearchOptions()->DocTypeList(), c.docTypeList);
  }
}

TEST_F(CriteriaEditorTest, BlankMemoLinesGiveNoParty) {
  auto criteria = NewCriteria("NAME");
  ASSERT_TRUE(Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    // Six lines in all, four of them empty or only spaces, so two parties remain. The wildcard in
    // the last name must come through unchanged.
    f.memNames->setPlainText("\nJONES, CORBIN\n   \n\nSMITH%\n");
    return PressSearch(d);
  }));
  const TGrantors& grantors = criteria->Indexes().Items(0)->Grantors();
  ASSERT_EQ(grantors.Count(), 2);
  EXPECT_EQ(grantors.Items(0)->Last(), "JONES");
  EXPECT_EQ(grantors.Items(0)->First(), "CORBIN");
  EXPECT_EQ(grantors.Items(1)->Full(), "SMITH%");
}

// ---- loading criteria back ----

TEST_F(CriteriaEditorTest, EachKindOfCriteriaSurvivesAnUnchangedEdit) {
  struct Case {
    const char* type;
    std::function<void(TIndex&)> fill;
  };
  // Each record fills only fields its page can show, because Search replaces the record with a new
  // one made from the page and anything else would be lost.
  const Case cases[] = {
      {"NAME",
       [](TIndex& r) {
         for (const char* full : {"SMITH, JOHN A", "DOE, JANE"}) {
           TParty* p = r.Grantors().NewItem();
           p->Full() = full;
           p->Normalize();
         }
       }},
      {"ADDRESS",
       [](TIndex& r) {
         TAddress* a = r.Addresses().NewItem();
         a->StreetNo() = "100";
         a->StreetDir() = "SW";
         a->StreetName() = "OAK";
         a->StreetType() = "AVE";
         a->UnitType() = "APT";
         a->UnitNo() = "4B";
         a->City() = "AUSTIN";
         a->State() = "TX";
         a->Zip() = "78701-1234";
       }},
      {"BOOK",
       [](TIndex& r) {
         r.BookType() = "PLAT";
         r.BookNo() = "12";
         r.PageNo() = "34";
       }},
      {"DOC", [](TIndex& r) { r.DocNo() = "2020000123"; }},
      {"RELATED",
       [](TIndex& r) {
         TRelated* rel = r.Relateds().NewItem();
         rel->RBookType() = "DEED";
         rel->RBookNo() = "1";
         rel->RPageNo() = "2";
         rel->RDocType() = "A VERY LONG DOCUMENT TYPE NAME";  // longer than typing allows
         rel->RDocNo() = "3";
       }},
      {"DATA TREE APN", [](TIndex& r) { r.UserFields().NewItem()->sUserField5() = "APN-77"; }},
      {"DATA TREE ARB",
       [](TIndex& r) {
         TLand* land = r.Lands().NewItem();
         land->Arbs() = "17";
         land->Township() = "2N";
         land->Range() = "3W";
         land->Sections() = QuartersText({{15, qNW}, {16, qSE}});
       }},
      {"LEGAL",
       [](TIndex& r) {
         // The fields of the layout's plat page (Quarters, no field of the page, is not kept).
         TLand* land = r.Lands().NewItem();
         // The land type is the number of the layout's tab, here the plat page. The editor opens
         // that tab and writes its number back, so the fields below must all be on it.
         land->LandType() = "0";
         land->Lots() = "5";
         land->Blocks() = "7";
         land->Units() = "2";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto criteria = NewCriteria(c.type);
    // The dates, types and name options are written again from the controls even when nobody
    // touches them, so they must start in the editor's own form.
    CanonicalOptions(*criteria->SearchOptions());
    c.fill(*criteria->Indexes().NewItem());
    // The whole criteria is compared as text, options included, so a field lost or reformatted
    // anywhere on the way in or out shows.
    const std::string before = criteria->ToXMLString();
    std::string opened;
    ASSERT_TRUE(Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      // The page is noted while the dialog exists; afterwards there is no tab to ask.
      opened = f.tabSearch->currentWidget()->objectName().toStdString();
      // Loaded values must enable Search by themselves, without a change by the user.
      EXPECT_TRUE(d.btnOK->isEnabled());
      return PressSearch(d);
    }));
    EXPECT_EQ(criteria->ToXMLString(), before);
    EXPECT_EQ(opened, std::string(c.type) == "NAME"            ? "tsName"
                      : std::string(c.type) == "ADDRESS"       ? "tsAddress"
                      : std::string(c.type) == "BOOK"          ? "tsBook"
                      : std::string(c.type) == "DOC"           ? "tsDoc"
                      : std::string(c.type) == "RELATED"       ? "tsRelated"
                      : std::string(c.type) == "DATA TREE APN" ? "tsDTAPN"
                      : std::string(c.type) == "DATA TREE ARB" ? "tsDTArb"
                                                               : "tsLand");
  }
}

// A book search is loaded with its own page, the Tax page and the Land page switched off, which
// shows both sides of the rule: the page of the search type opens anyway, the others stay hidden.
TEST_F(CriteriaEditorTest, DisplayFillsTheControlsAndOpensTheSearchTypesPage) {
  auto criteria = NewCriteria("BOOK");
  criteria->DisplayOptions().SearchByBook() = "FALSE";
  criteria->DisplayOptions().SearchByDTTax() = "FALSE";
  criteria->DisplayOptions().SearchByLand() = "FALSE";
  criteria->DisplayOptions().SearchWithAutoChain() = "FALSE";
  TSearchOptions& o = *criteria->SearchOptions();
  CanonicalOptions(o);
  // CanonicalOptions left "WD" as the type list. With a type group chosen, that list belongs to
  // the group, so the instrument type box must stay empty.
  o.DocTypes() = "ENCUMBRANCES";
  o.DateFrom() = "1/2/03";  // any date form shows as mm/dd/yyyy
  // A text that is no date gives an empty mask, not an error.
  o.DateTo() = "garbage";
  TIndex& r = *criteria->Indexes().NewItem();
  r.BookNo() = "9";
  // Names are loaded into the memo whatever the search type is, grantors first and then grantees,
  // one per line.
  for (const char* full : {"GRANTOR, ONE"}) r.Grantors().NewItem()->Full() = full;
  r.Grantees().NewItem()->Full() = "GRANTEE, TWO";
  ASSERT_FALSE(Edit(*criteria, [](TfrmSearch&, TfraCriteria& f) {
    QTabWidget& tabs = *f.tabSearch;
    // A hidden Book page still opens for a book search.
    EXPECT_EQ(tabs.currentWidget(), f.tsBook);
    EXPECT_TRUE(tabs.isTabVisible(tabs.indexOf(f.tsBook)));
    EXPECT_FALSE(tabs.isTabVisible(tabs.indexOf(f.tsDTAPN)));
    EXPECT_FALSE(tabs.isTabVisible(tabs.indexOf(f.tsLand)));  // the display options hide it
    EXPECT_TRUE(tabs.isTabVisible(tabs.indexOf(f.tsName)));
    EXPECT_TRUE(f.cbAutoChain->isHidden());
    EXPECT_EQ(f.edtBook->text(), "9");
    EXPECT_EQ(f.memNames->toPlainText(), "GRANTOR, ONE\nGRANTEE, TWO");
    EXPECT_TRUE(f.chkSoundex->isChecked());
    // The percentage is shown because the Soundex box was loaded as ticked.
    EXPECT_FALSE(f.spinPercent->isHidden());
    EXPECT_EQ(f.spinPercent->value(), 85);
    EXPECT_TRUE(f.chkInitial->isChecked());
    EXPECT_TRUE(f.chkSearchBlanks->isChecked());
    EXPECT_EQ(f.rgpNameType->ItemIndex(), 2);
    EXPECT_EQ(f.rgpSource->ItemIndex(), 2);
    EXPECT_EQ(f.rgpDocTypes->ItemIndex(), 2);
    EXPECT_EQ(f.cmbInstrType->currentText(), "");  // not taken for a type group
    EXPECT_EQ(f.mskFrom->text(), "01/02/2003");
    EXPECT_EQ(TfraCriteria::MaskText(f.mskTo), "  /  /    ");
    EXPECT_EQ(f.rgpAandRs->ItemIndex(), 2);
    EXPECT_TRUE(f.cbNullArbs->isChecked());
    EXPECT_FALSE(f.cbExactLegal->isChecked());
    EXPECT_FALSE(f.panAdvanced->isHidden());
    return int(ui::mrCancel);
  }));
}

TEST_F(CriteriaEditorTest, DisplayWritesItsLogLines) {
  // Switches the debug flag on before the editor runs. The stream is a temporary, so the file is
  // written and closed at the end of this line.
  std::ofstream(sys::WindowsFolder() / "corvnl.ini") << "[CORVINEL]\r\nIsInDebug=True\r\n";
  auto criteria = NewCriteria("DOC");
  criteria->SearchOptions()->IncludeNullArbs() = "TRUE";
  criteria->SearchOptions()->UseAR() = "1";
  Edit(*criteria, [](TfrmSearch&, TfraCriteria&) { return int(ui::mrCancel); });
  // The log has a Windows path; the mapping gives the place it stands for on this system.
  std::ifstream in(sys::MapWindowsPath("C:\\Program Files\\Velmor\\logs\\SearchManagerThick.log"));
  Strings lines;
  for (std::string line; std::getline(in, line);) {
    // Lines end with CR LF. getline removes only the LF, so the CR is taken off here or no message
    // would match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The message starts after the first ": ", so what stands before it, which can differ from run
    // to run, is not compared.
    const size_t colon = line.find(": ");
    // The pick lists' own lines (file names) are the client's.
    const std::string message = line.substr(colon + 2);
    // rfind with position 0 tests whether the message starts with the given text.
    if (message.rfind("sFN", 0) == 0 || message.rfind("sLocFN", 0) == 0 ||
        message.rfind("sCacheDir", 0) == 0)
      continue;
    lines.push_back(message);
  }
  // The order is checked as well as the text. The exact-legal line ends without a value because
  // that option was never set, and only two pick lists are read although four combo boxes are
  // filled from them.
  const Strings expected{"Entering fraCriteria.display",
                         "tsName.TabVisible TRUE",
                         "tsLand.TabVisible TRUE",
                         "tsAddress.TabVisible TRUE",
                         "tsBook.TabVisible TRUE",
                         "tsDoc.TabVisible TRUE",
                         "tsRelated.TabVisible TRUE",
                         "tsDTAPN.TabVisible TRUE",
                         "tsDTArb.TabVisible TRUE",
                         "Loading LandGrid",
                         "Exiting LandGrid",
                         "cbNullArbs.Checked: TRUE",
                         "cbExactLegal.checked: ",
                         "rgpAandRs.ItemIndex: 1",
                         "cbIncludeOrders.visible: FALSE",
                         "cbIncludeOrders.checked: FALSE",
                         "Entering GetPickList BookType",
                         "Exiting GetPickList BookType",
                         "Entering GetPickList RDocType",
                         "Exiting GetPickList RDocType"};
  EXPECT_EQ(lines, expected);
}

// Follows the state from the county's code 48 to "TX" in the address page, and shows that a
// setting copied into the options does not reach the caller's criteria.
TEST_F(CriteriaEditorTest, StateFromTheCountyAndIncludeOrdersFromTheSettings) {
  Setting("AutoPopulateState", "TRUE");
  Setting("CriteriaAllowIncludeOrders", "TRUE");
  auto criteria = NewCriteria("NAME");
  criteria->SearchOptions()->bIncludeOrders() = "TRUE";
  const std::string before = criteria->ToXMLString();
  Edit(*criteria, [](TfrmSearch&, TfraCriteria& f) {
    EXPECT_EQ(f.fraAddress->GetState(), "TX");
    EXPECT_FALSE(f.cbIncludeOrders->isHidden());
    EXPECT_TRUE(f.cbIncludeOrders->isChecked());
    // Criteria points to the copy the editor works on, so this value can be set there while the
    // caller's XML stays the same.
    EXPECT_EQ(f.Criteria->SearchOptions()->bAllowIncludeOrders(), "TRUE");
    return int(ui::mrCancel);
  });
  EXPECT_EQ(criteria->ToXMLString(), before);  // the setting went into the copy only
  // One request of each kind for one showing; the counts are taken before the editor is opened a
  // second time.
  EXPECT_EQ(Asked("COUNTYINFO"), 1);
  EXPECT_EQ(Asked("STATEINFO"), 1);

  // A state the list does not hold selects nothing.
  stateAbbreviation_ = "ZZ";
  // The editor must ask for the state again here: a remembered "TX" would still be found in the
  // list and selected.
  Edit(*criteria, [](TfrmSearch&, TfraCriteria& f) {
    EXPECT_EQ(f.fraAddress->GetState(), "");
    return int(ui::mrCancel);
  });
}

// ---- the Search button ----

TEST_F(CriteriaEditorTest, SearchIsEnabledByWhatTheActivePageHolds) {
  struct Case {
    const char* name;
    std::function<void(TfraCriteria&)> fill;
  };
  // Read together with pages and enables below: entry i of all three makes one case, so a new case
  // needs an entry at the same place in each of them.
  const Case cases[] = {
      {"name", [](TfraCriteria& f) { f.memNames->setPlainText("X"); }},
      {"address/no", [](TfraCriteria& f) { f.fraAddress->SetState("TX"); }},  // not the state
      {"address/street", [](TfraCriteria& f) { f.fraAddress->SetStreetName("ELM"); }},
      {"address/type", [](TfraCriteria& f) { f.fraAddress->SetStreetType("AVE"); }},
      {"address/zip", [](TfraCriteria& f) { f.fraAddress->SetZip("7"); }},
      {"book/type", [](TfraCriteria& f) { f.cmbBookType->setEditText("PLAT"); }},
      {"book/page", [](TfraCriteria& f) { SetText(f.edtPage, "1"); }},
      {"book/blank", [](TfraCriteria& f) { SetText(f.edtPage, "   "); }},
      {"doc", [](TfraCriteria& f) { SetText(f.edtDoc, "1"); }},
      {"related/type", [](TfraCriteria& f) { f.cmbRDocType->setEditText("WD"); }},
      {"related/doc", [](TfraCriteria& f) { SetText(f.edtRDoc, "1"); }},
      {"tax", [](TfraCriteria& f) { SetText(f.edtDTAPN, "1"); }},
      {"arb/range", [](TfraCriteria& f) { SetText(f.edtDTRange, "3W"); }},
      {"arb/other page", [](TfraCriteria& f) { SetText(f.edtDoc, "1"); }},
      {"arb/acreage only",
       [](TfraCriteria& f) {
         // Picks acreage on the Arb page with nothing typed. That does not count there, whereas
         // acreage picked on the Land page does enable Search.
         f.fraAcreage->Section = 15;
         f.fraAcreage->mnuDeselectWholeSectionClick(0);
       }},
  };
  // Pointers to members name the page without a frame, since each case gets a new one.
  QWidget* TfraCriteria::*const pages[] = {
      &TfraCriteria::tsName,    &TfraCriteria::tsAddress, &TfraCriteria::tsAddress,
      &TfraCriteria::tsAddress, &TfraCriteria::tsAddress, &TfraCriteria::tsBook,
      &TfraCriteria::tsBook,    &TfraCriteria::tsBook,    &TfraCriteria::tsDoc,
      &TfraCriteria::tsRelated, &TfraCriteria::tsRelated, &TfraCriteria::tsDTAPN,
      &TfraCriteria::tsDTArb,   &TfraCriteria::tsDTArb,   &TfraCriteria::tsDTArb};
  // The four false entries are a state alone, blanks alone, text on a page that is not active and
  // acreage alone on the Arb page.
  const bool enables[] = {true, false, true, true, true, true,  true, false,
                          true, true,  true, true, true, false, false};
  auto criteria = NewCriteria("NAME");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      f.ShowTab(f.*pages[i]);
      // Search has to be disabled before the fill, otherwise a true result would say nothing about
      // it.
      EXPECT_FALSE(d.btnOK->isEnabled());
      cases[i].fill(f);
      EXPECT_EQ(d.btnOK->isEnabled(), enables[i]);
      return int(ui::mrCancel);
    });
  }
}

// ---- the Land and Arb pages ----

TEST_F(CriteriaEditorTest, LandPageIsBuiltFromTheLayoutAndShownByTheDisplayOptions) {
  for (const char* byLand : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(byLand);
    auto criteria = NewCriteria("NAME");
    criteria->DisplayOptions().SearchByLand() = byLand;
    Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      EXPECT_EQ(f.tabSearch->isTabVisible(f.tabSearch->indexOf(f.tsLand)), TextToBool(byLand));
      TfraLand& land = *f.fraLand;
      EXPECT_EQ(land.OwnerForm, &d);
      // Once the page is built the frame must not be quiet, or changes to its fields would not
      // reach the Search button.
      EXPECT_FALSE(land.Quiet);
      EXPECT_TRUE(f.tsLand->isAncestorOf(&land));
      EXPECT_TRUE(land.PageControl && land.PageControl->count() == 2);
      // Leaves early by hand because the ASSERT macros return without a value and cannot be used
      // in a lambda that returns int. The checks below would otherwise reach into tabs that are
      // not there.
      if (!land.PageControl || land.PageControl->count() != 2) return int(ui::mrCancel);
      EXPECT_EQ(land.PageControl->tabText(0), "Plat");
      EXPECT_EQ(land.PageControl->tabText(1), "Survey");
      EXPECT_NE(land.FindAcreage(*land.Tabs[1]), nullptr);
      EXPECT_NE(LandControl(land, 0, 1), nullptr);
      EXPECT_NE(LandControl(land, 1, 13), nullptr);
      return int(ui::mrCancel);
    });
  }
  // A LEGAL search opens on the Land page even when the options hide it.
  auto legal = NewCriteria("LEGAL");
  legal->DisplayOptions().SearchByLand() = "FALSE";
  Edit(*legal, [](TfrmSearch&, TfraCriteria& f) {
    EXPECT_EQ(f.tabSearch->currentWidget(), f.tsLand);
    EXPECT_TRUE(f.tabSearch->isTabVisible(f.tabSearch->indexOf(f.tsLand)));
    return int(ui::mrCancel);
  });
}

// Some cases load a land and others change a field after loading. Both must reach the same rule,
// and blank text, the auto-chain choice and the land type do not count.
TEST_F(CriteriaEditorTest, LandPageEnablesSearchOnAnyFieldButTheTypeAndQuarters) {
  struct Case {
    const char* name;
    std::function<void(TLand&)> loaded;
    std::function<void(TfraLand&)> typed;
    bool enables;
  } cases[] = {
      {"type and quarters",
       [](TLand& l) {
         l.LandType() = "1";
         l.Quarters() = "NE";
       },
       nullptr, false},
      {"loaded block", [](TLand& l) { l.Blocks() = "7"; }, nullptr, true},
      {"loaded sections",
       [](TLand& l) {
         l.LandType() = "1";
         l.Sections() = QuartersText({{3, qSE}});
       },
       nullptr, true},
      {"typed lot", [](TLand&) {}, [](TfraLand& land) { LandControl(land, 0, 1)->SetText("12"); },
       true},
      {"typed blank", [](TLand&) {}, [](TfraLand& land) { LandControl(land, 0, 1)->SetText("  "); },
       false},
      {"auto chain only", [](TLand&) {},
       [](TfraLand& land) { LandControl(land, 0, lftAutoChain)->SetText("False"); }, false},
      {"picked acreage", [](TLand& l) { l.LandType() = "1"; },
       [](TfraLand& land) {
         // The acreage drawing is on tab 1, and the land was loaded with type "1", so the pick is
         // made on the tab that is open.
         TfraAcreage& acreage = *land.FindAcreage(*land.Tabs[1]);
         acreage.Section = 4;
         acreage.mnuDeselectWholeSectionClick(0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto criteria = NewCriteria("LEGAL");
    c.loaded(*criteria->Indexes().NewItem()->Lands().NewItem());
    Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      EXPECT_EQ(f.tabSearch->currentWidget(), f.tsLand);
      // An empty function means the loaded land alone decides. In the other cases the button must
      // start disabled, so that the change is what enables it.
      if (c.typed) {
        EXPECT_FALSE(d.btnOK->isEnabled());
        c.typed(*f.fraLand);  // the field's change reaches the editor by itself
      }
      EXPECT_EQ(d.btnOK->isEnabled(), c.enables);
      return int(ui::mrCancel);
    });
  }
}

TEST_F(CriteriaEditorTest, LandPageMovesALandFieldByField) {
  // Every land-field type on one page, the auto-chain choice and the acreage drawing with them:
  // taller than the page, so it scrolls.
  layout_ =
      Layout({{255, 0, 0, 0, 0, "Land", "TRUE", 0}, {15, 280, 8, 300, 280, "Acreage", "TRUE", 0}});
  // Counts the rows placed so far: the 19 fields lie one below another, 30 apart, starting at 8.
  int row = 0;
  for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 19, 20, 21}) {
    TLFOption* o = layout_->NewItem();
    o->FieldType() = std::to_string(type);
    // The layout's texts hold places and sizes times 12, so left 100 is stored as "1200" and the
    // top of the second row as (8 + 30) * 12 = "456".
    o->Left() = std::to_string(100 * 12);
    o->Top() = std::to_string((8 + 30 * row++) * 12);
    o->Width() = std::to_string(150 * 12);
    o->Height() = std::to_string(24 * 12);
    o->Caption() = "F" + std::to_string(type);
    o->Visible() = "TRUE";
    o->Tab() = "0";
  }

  // Goes through the fields one at a time: change one, press Search and expect all the others as
  // loaded. A field wired to the wrong member shows as two wrong values.
  for (const auto& landField : kLandFields) {
    // Named, not structured, bindings: the editing lambda captures them.
    const int type = landField.first;
    const auto field = landField.second;
    SCOPED_TRACE(type);
    // Each text carries its type number: field 3 loads as "V3" and is changed to "N3", so two
    // fields that were swapped cannot look right by chance.
    const std::string shown = "V" + std::to_string(type), typed = "N" + std::to_string(type);
    auto criteria = NewCriteria("LEGAL");
    criteria->SearchOptions()->UseAutoChain() = "True";
    TLand& loaded = *criteria->Indexes().NewItem()->Lands().NewItem();
    for (const auto& [other, otherField] : kLandFields)
      (loaded.*otherField)() = "V" + std::to_string(other);
    // Nobody touches the drawing, so these sections must come back through it unchanged.
    loaded.Sections() = QuartersText({{1, qNE}});
    loaded.LandID() = "77";  // not a field of the page: a new land is written
    loaded.Quarters() = "NE";
    ASSERT_TRUE(Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      TUberControl* control = LandControl(*f.fraLand, 0, type);
      EXPECT_EQ(control->Text(), shown);
      control->SetText(typed);
      EXPECT_EQ(LandControl(*f.fraLand, 0, lftAutoChain)->Text(), "True");
      // The auto-chain choice is a field on this page, yet it belongs to the search options, so it
      // is checked there and not in the land.
      LandControl(*f.fraLand, 0, lftAutoChain)->SetText("False");
      return PressSearch(d);
    }));
    EXPECT_EQ(criteria->SearchType(), "LEGAL");
    EXPECT_EQ(criteria->SearchOptions()->UseAutoChain(), "False");
    ASSERT_EQ(criteria->Indexes().Items(0)->Lands().Count(), 1);
    TLand expected;
    for (const auto& [other, otherField] : kLandFields)
      (expected.*otherField)() = "V" + std::to_string(other);
    (expected.*field)() = typed;
    // The land type comes from the tab the fields are on. LandID and Quarters stay empty here:
    // Search writes a new land with only what the page shows.
    expected.LandType() = "0";
    expected.Sections() = QuartersText({{1, qNE}});
    EXPECT_EQ(criteria->Indexes().Items(0)->Lands().Items(0)->ToXMLString(),
              expected.ToXMLString());
  }

  // The page reaches every field: the frame is as large as its fields and scrolls.
  auto criteria = NewCriteria("LEGAL");
  Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    d.show();
    QApplication::processEvents();
    QRect reach;
    // Joins the rectangles of the direct children only, as a deeper widget's geometry is relative
    // to its own parent and would not fit in.
    for (QWidget* w : f.fraLand->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      reach |= w->geometry();
    EXPECT_GE(f.fraLand->height(), reach.bottom());
    EXPECT_GE(f.fraLand->width(), reach.right());
    // A maximum above 0 means there is something to scroll to; the dialog itself must keep its
    // size.
    EXPECT_GT(f.sbxLand->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(d.size(), QSize(681, 665));
    d.hide();
    return int(ui::mrCancel);
  });
}

// Loads a quarter, adds another in the drawing and expects both to be sent. The auto-chain switch
// is turned off on the way, so its change is covered too.
TEST_F(CriteriaEditorTest, ArbPageShowsTheLandsSectionsAndSendsThePickedOnes) {
  auto criteria = NewCriteria("DATA TREE ARB");
  criteria->SearchOptions()->UseAutoChain() = "True";
  TLand& land = *criteria->Indexes().NewItem()->Lands().NewItem();
  land.Township() = "41";
  land.Range() = "8";
  land.Arbs() = "1506";
  land.Sections() = QuartersText({{15, qNW}});
  ASSERT_TRUE(Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    EXPECT_EQ(f.tabSearch->currentWidget(), f.tsDTArb);
    EXPECT_EQ(f.edtDTTownship->text(), "41");
    EXPECT_EQ(f.edtDTRange->text(), "8");
    EXPECT_EQ(f.edtDTArb->text(), "1506");
    EXPECT_TRUE(f.cbAutoChain->isChecked());
    // The drawing holds masks, not text, so the expected text is parsed back before the two are
    // compared.
    TSectionMasks expected;
    ParseSectionsText(QuartersText({{15, qNW}}), expected);
    EXPECT_EQ(f.fraAcreage->Masks, expected);
    // Index 14 is section 15, because the masks count from 0.
    EXPECT_FALSE(f.fraAcreage->Masks.IsEmpty(14));
    // The examiner adds the SE quarter of section 2 from the township's menu.
    f.fraAcreage->Section = 1;
    f.fraAcreage->Quarter1 = 3;  // SE in the drawing's numbering
    // Called with 1, this handler adds the chosen quarter and leaves the rest: the drawing's
    // Section of 1 is section 2, and the expected text has its SE quarter next to the loaded NW
    // quarter of section 15.
    f.fraAcreage->mnuDeselectWholeSectionClick(1);
    f.cbAutoChain->setChecked(false);
    return PressSearch(d);
  }));
  EXPECT_EQ(criteria->SearchType(), "DATA TREE ARB");
  EXPECT_EQ(criteria->SearchOptions()->UseAutoChain(), "False");
  TIndex expected;
  TLand& sent = *expected.Lands().NewItem();
  sent.Township() = "41";
  sent.Range() = "8";
  sent.Arbs() = "1506";
  sent.Sections() = QuartersText({{2, qSE}, {15, qNW}});
  EXPECT_EQ(criteria->Indexes().Items(0)->ToXMLString(), expected.ToXMLString());
}

TEST_F(CriteriaEditorTest, ShowingOtherCriteriaBuildsTheLandPageAnewWithoutLeftovers) {
  auto criteria = NewCriteria("LEGAL");
  criteria->Indexes().NewItem()->Lands().NewItem()->Lots() = "5";
  auto other = NewCriteria("LEGAL");
  TLand& survey = *other->Indexes().NewItem()->Lands().NewItem();
  survey.LandType() = "1";
  survey.Township() = "40";
  Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
    // The numbers of widgets before the second display. findChildren also finds widgets that are
    // only waiting for deletion, so equal numbers afterwards mean the old page is already gone.
    const auto widgets = f.fraLand->findChildren<QWidget*>().size();
    const auto acreages = f.findChildren<TfraAcreage*>().size();
    int changes = 0;
    QObject::connect(f.fraLand, &TfraLand::AnyChange, [&] { ++changes; });
    // The frame is pointed at other criteria for a while. The first pointer must be put back
    // before the dialog closes, which the end of this lambda does.
    TCriteria* edited = f.Criteria;
    f.Criteria = other.get();
    f.display(client_, &d);
    EXPECT_EQ(f.fraLand->findChildren<QWidget*>().size(), widgets);
    EXPECT_EQ(f.findChildren<TfraAcreage*>().size(), acreages);
    EXPECT_EQ(f.fraLand->Tabs.size(), 2u);
    // The new land's type opens the survey tab with its township, and the lot "5" of the first
    // criteria must not remain on the plat tab.
    EXPECT_EQ(LandControl(*f.fraLand, 1, 13)->Text(), "40");
    EXPECT_EQ(LandControl(*f.fraLand, 0, 1)->Text(), "");
    // One notice per change, not one per build.
    changes = 0;
    LandControl(*f.fraLand, 1, 14)->SetText("9");
    // If building the page a second time connected its fields twice, one change would be counted
    // as 2.
    EXPECT_EQ(changes, 1);
    f.Criteria = edited;
    return int(ui::mrCancel);
  });
}

TEST_F(CriteriaEditorTest, ALandTheLayoutCannotHoldIsShownAsAFailure) {
  // The land's type names no tab: the editor does not open.
  auto criteria = NewCriteria("LEGAL");
  criteria->Indexes().NewItem()->Lands().NewItem()->LandType() = "5";
  const std::string before = criteria->ToXMLString();
  bool shown = false;
  // Queued directly and not through Edit, so that the test can tell whether the dialog was shown
  // at all. The layout has only tabs 0 and 1, and the land asks for 5.
  script_.AnswerModal("frmSearch", [&](QDialog&) {
    shown = true;
    return int(ui::mrOK);
  });
  {
    TfrmSearch dialog;
    EXPECT_FALSE(dialog.ShowSearch(*criteria, layout_.get(), client_));
  }
  EXPECT_FALSE(shown);
  // The message is the only thing the user sees; an opened dialog would have added its own entry.
  EXPECT_EQ(script_.Texts(), Strings{"Invalid land tab."});
  EXPECT_EQ(criteria->ToXMLString(), before);

  // A county without a layout: an empty Land page gives no land; a date alone enabled Search.
  script_.Clear();
  // A layout without rows gives no tab, so there is nothing on the page from which a land could be
  // read.
  layout_ = std::make_unique<TLFOptions>();
  auto empty = NewCriteria("NAME");
  const std::string emptyBefore = empty->ToXMLString();
  EXPECT_FALSE(Edit(*empty, [](TfrmSearch& d, TfraCriteria& f) {
    f.ShowTab(f.tsLand);
    EXPECT_FALSE(d.btnOK->isEnabled());
    SetText(f.mskFrom, "01/02/2003");
    // The date enables the button, but reading the empty page fails. The result stays 0, the
    // failure is shown and the caller's criteria is untouched.
    return PressSearch(d);
  }));
  // The dialog (no text of its own), then the failure to read the page.
  EXPECT_EQ(script_.Texts(), (Strings{"", "List index out of bounds (0)"}));
  EXPECT_EQ(empty->ToXMLString(), emptyBefore);
}

// Changes a field and the drawing on one page and does the same on another before cancelling, so
// that a write from either page to the caller's criteria would show.
TEST_F(CriteriaEditorTest, CancelOnTheLandAndArbPagesChangesNothing) {
  auto criteria = NewCriteria("LEGAL");
  TLand& land = *criteria->Indexes().NewItem()->Lands().NewItem();
  land.LandType() = "1";
  land.Township() = "40";
  land.Sections() = QuartersText({{7, qSW}});
  const std::string before = criteria->ToXMLString();
  EXPECT_FALSE(Edit(*criteria, [](TfrmSearch&, TfraCriteria& f) {
    LandControl(*f.fraLand, 1, 13)->SetText("41");
    TfraAcreage& acreage = *f.fraLand->FindAcreage(*f.fraLand->Tabs[1]);
    acreage.mnuDeselectWholeSectionClick(0);
    f.ShowTab(f.tsDTArb);
    SetText(f.edtDTArb, "9");
    f.fraAcreage->mnuDeselectWholeSectionClick(16);
    return int(ui::mrCancel);
  }));
  EXPECT_EQ(criteria->ToXMLString(), before);
}

// The book page is left empty throughout, so only the dates can enable Search. "01/02/" lacks its
// year and does not count, while "01/02/03" is complete enough.
TEST_F(CriteriaEditorTest, DatesEnableSearchAndFillTheirDefaults) {
  struct Case {
    const char* name;
    const char* useFrom;
    const char* useTo;
    const char* from;
    bool enables;
    const char* shownFrom;
    const char* shownTo;
  } cases[] = {
      // A valid From date alone enables Search on an empty page.
      {"from alone", "FALSE", "FALSE", "01/02/2003", true, "01/02/2003", "  /  /    "},
      {"half a date", "FALSE", "FALSE", "01/02/", false, "01/02/    ", "  /  /    "},
      {"two-digit year", "FALSE", "FALSE", "01/02/03", true, "01/02/03  ", "  /  /    "},
      // Filled from the defaults, the dates do not count.
      {"defaults", "TRUE", "TRUE", "", false, "01/01/1980", "03/05/2024"},
      {"typed kept", "TRUE", "FALSE", "05/06/2007", false, "05/06/2007", "  /  /    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto criteria = NewCriteria("BOOK");
    TSearchOptions& o = *criteria->SearchOptions();
    o.UseDefaultFromDate = c.useFrom;
    // The To default is today's date by the fixed clock. The From default, set next, comes from
    // the options and is shown with full digits, "1/1/1980" as "01/01/1980".
    o.UseDefaultToDate = c.useTo;
    o.DefaultFromDate = "1/1/1980";
    Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      // Starts from an empty field. In the "defaults" case nothing is typed after this, and the
      // field still shows 01/01/1980, so an emptied date takes its default again.
      f.mskFrom->clear();
      SetText(f.mskFrom, c.from);
      EXPECT_EQ(d.btnOK->isEnabled(), c.enables);
      EXPECT_EQ(TfraCriteria::MaskText(f.mskFrom), c.shownFrom);
      EXPECT_EQ(TfraCriteria::MaskText(f.mskTo), c.shownTo);
      return int(ui::mrCancel);
    });
  }
}

TEST_F(CriteriaEditorTest, ABadDateKeepsTheDialogOpenWithABeep) {
  auto criteria = NewCriteria("DOC");
  criteria->Indexes().NewItem()->DocNo() = "5";
  const std::string before = criteria->ToXMLString();
  bool closed = Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    d.show();
    SetText(f.mskTo, "13/45/2020");
    // The loaded document number keeps the button enabled, so the 0 means the date was refused and
    // not that the click was lost.
    EXPECT_EQ(PressSearch(d), 0);
    EXPECT_EQ(d.focusWidget(), f.mskTo);
    // February has no 30th, although the digits fit the mask. The To date is still bad as well, so
    // focus on the From field shows that it is checked first.
    SetText(f.mskFrom, "02/30/2020");
    EXPECT_EQ(PressSearch(d), 0);
    EXPECT_EQ(d.focusWidget(), f.mskFrom);
    d.hide();
    return int(ui::mrCancel);
  });
  EXPECT_FALSE(closed);
  // One beep for each refused press.
  EXPECT_EQ(script_.BeepCount(), 2);
  EXPECT_EQ(criteria->ToXMLString(), before);

  // Mended, the same dialog closes with the dates.
  ASSERT_TRUE(Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    SetText(f.mskTo, "13/45/2020");
    EXPECT_EQ(PressSearch(d), 0);
    SetText(f.mskTo, "12/31/2020");
    return PressSearch(d);
  }));
  EXPECT_EQ(criteria->SearchOptions()->DateTo(), "12/31/2020");
}

// ---- name lookup and preview ----

TEST_F(CriteriaEditorTest, NameLookupWritesTheTickedNamesAndClearsTheMatchingBoxes) {
  auto criteria = NewCriteria("NAME");
  const std::string before = criteria->ToXMLString();
  Strings offered;
  // This answer runs inside the click on the lookup button further down, while the editor's own
  // dialog is still open. It must therefore be queued before Edit.
  script_.AnswerModal("PhoneBookSelect", [&](QDialog& d) {
    auto& select = static_cast<TPhoneBookSelect&>(d);
    for (int i = 0; i < select.lstNames().count(); ++i)
      offered.push_back(select.lstNames().item(i)->text().toStdString());
    EXPECT_EQ(select.sbTotalPanel().text(), "");
    // Rows 0 and 2 are ticked and row 1 is not, so the memo must show the first and the third name
    // in that order.
    select.lstNames().item(0)->setCheckState(Qt::Checked);
    select.lstNames().item(2)->setCheckState(Qt::Checked);
    select.btnOK().click();
    return d.result();
  });
  const bool ok = Edit(*criteria, [](TfrmSearch&, TfraCriteria& f) {
    // Setting the text skips the key handling, so it stays in lower case, and the lookup must send
    // it just like that.
    f.memNames->setPlainText("ash%, rob%");
    for (QCheckBox* box : {f.chkLegacy, f.chkInitial, f.chkNickName, f.chkSoundex, f.chkPhoneBook})
      box->setChecked(true);
    // The click returns only after the lookup window has been answered, so the memo can be checked
    // on the next line.
    f.btnPhoneBook->click();
    EXPECT_EQ(f.memNames->toPlainText(), "ASHLEY, ROBERT JAMES\nASHE, ROBERTA K");
    for (QCheckBox* box : {f.chkLegacy, f.chkInitial, f.chkNickName, f.chkSoundex, f.chkPhoneBook})
      EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_TRUE(f.chkSearchBlanks->isChecked());  // ticked by Legacy, left alone
    return int(ui::mrCancel);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(offered, (Strings{"ASHLEY, ROBERT JAMES", "ASHBY, ROB", "ASHE, ROBERTA K"}));
  // The look-up sent the typed names; the caller's criteria did not change.
  TCriteria sent;
  // The body is parsed as criteria, because the lookup sends the same kind of object the editor
  // works on.
  sent.FromXMLString(phoneBookBody_);
  EXPECT_EQ(sent.SearchType(), "NAME");
  ASSERT_EQ(sent.Indexes().Count(), 1);
  EXPECT_EQ(sent.Indexes().Items(0)->Grantors().Items(0)->Last(), "ash%");
  EXPECT_EQ(criteria->ToXMLString(), before);
}

// Ticks every name and then cancels, so names taken from the ticks alone, without looking at the
// result, would show in the memo. The matching boxes also keep their state.
TEST_F(CriteriaEditorTest, NameLookupCancelledLeavesTheMemo) {
  auto criteria = NewCriteria("NAME");
  script_.AnswerModal("PhoneBookSelect", [](QDialog& d) {
    auto& select = static_cast<TPhoneBookSelect&>(d);
    select.btnAll().click();
    select.Button1().click();
    return d.result();
  });
  ASSERT_TRUE(Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    f.memNames->setPlainText("ASH%");
    f.chkSoundex->setChecked(true);
    f.btnPhoneBook->click();
    EXPECT_EQ(f.memNames->toPlainText(), "ASH%");
    EXPECT_TRUE(f.chkSoundex->isChecked());
    return PressSearch(d);
  }));
  EXPECT_EQ(criteria->Indexes().Items(0)->Grantors().Items(0)->Full(), "ASH%");
  EXPECT_EQ(criteria->SearchOptions()->UseSoundex(), "TRUE");
}

TEST_F(CriteriaEditorTest, PreviewListsTheBlankVariantsSortedWithoutDuplicates) {
  auto criteria = NewCriteria("NAME");
  const std::string before = criteria->ToXMLString();
  Strings shown;
  // Copies the rows out while the window exists. The list is cleared first because the same
  // function answers both previews.
  auto capture = [&](QDialog& d) {
    QListWidget& list = static_cast<TfrmNameVariations&>(d).lstNames();
    shown.clear();
    for (int i = 0; i < list.count(); ++i) shown.push_back(list.item(i)->text().toStdString());
    return int(ui::mrOK);
  };
  script_.AnswerModal("frmNameVariations", capture);
  // One queued answer serves one showing, and the preview is opened twice.
  script_.AnswerModal("frmNameVariations", capture);
  Edit(*criteria, [&](TfrmSearch&, TfraCriteria& f) {
    TCriteria* edited = f.Criteria;
    f.memNames->setPlainText("SMITH, JOHN ALLEN\nSMITH, JOHN B\nSMITH, JOHN ALLEN");
    f.chkSearchBlanks->setChecked(true);
    // Both lines for JOHN share "SMITH, <Blank>" and "SMITH, JOHN <Blank>", and JOHN ALLEN is
    // entered twice, yet each variant is listed once: three lines give six rows. ALLEN also gives
    // "A" and "A.".
    f.btnPreview->click();
    EXPECT_EQ(shown, (Strings{"SMITH, <Blank>", "SMITH, JOHN <Blank>", "SMITH, JOHN A",
                              "SMITH, JOHN A.", "SMITH, JOHN ALLEN", "SMITH, JOHN B"}));
    // The preview used a criteria of its own.
    EXPECT_EQ(f.Criteria, edited);
    // The memo was filled, but neither the preview nor the typing has put a record into the edited
    // criteria.
    EXPECT_EQ(edited->Indexes().Count(), 0);

    // Without the blank search a single last name gives only itself, so the list must also lose
    // the rows of the first preview.
    f.chkSearchBlanks->setChecked(false);
    f.memNames->setPlainText("DOE");
    f.btnPreview->click();
    EXPECT_EQ(shown, Strings{"DOE"});
    return int(ui::mrCancel);
  });
  EXPECT_EQ(criteria->ToXMLString(), before);
}

// ---- Cancel ----

TEST_F(CriteriaEditorTest, CancelLeavesTheCallersCriteriaAsItWas) {
  Setting("CriteriaAllowIncludeOrders", "TRUE");
  auto criteria = NewCriteria("NAME");
  CanonicalOptions(*criteria->SearchOptions());
  // Set against the setting above, which makes the editor put "TRUE" in its copy. If that reached
  // the caller, this "FALSE" would change.
  criteria->SearchOptions()->bAllowIncludeOrders() = "FALSE";
  TParty* party = criteria->Indexes().NewItem()->Grantors().NewItem();
  party->Full() = "ASH, ROB";
  party->Normalize();
  const std::string before = criteria->ToXMLString();
  // Accepts the lookup with all names ticked, so the memo really changes before the whole edit is
  // cancelled.
  script_.AnswerModal("PhoneBookSelect", [](QDialog& d) {
    static_cast<TPhoneBookSelect&>(d).btnAll().click();
    return int(ui::mrOK);
  });
  const bool ok = Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    f.btnPhoneBook->click();
    f.ShowTab(f.tsBook);
    SetText(f.edtBook, "1");
    f.rgpDocTypes->SetItemIndex(1);
    SetText(f.mskFrom, "01/01/1999");
    // Closes through the form's own button, so its wiring is tested too and not just a result
    // code.
    d.Button2->click();
    return d.result();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(criteria->ToXMLString(), before);
}

// ---- pick lists ----

TEST_F(CriteriaEditorTest, PickListsComeOncePerCountyIntoBothPairsOfLists) {
  auto criteria = NewCriteria("RELATED");
  TRelated& related = *criteria->Indexes().NewItem()->Relateds().NewItem();
  related.RBookType() = "LOADED";
  criteria->SearchOptions()->DocTypeList() = "TYPED";
  // One check for all three showings: the lists must look the same whether they come from the
  // service or from what the client kept.
  auto check = [&](TfrmSearch&, TfraCriteria& f) {
    EXPECT_EQ(Entries(*f.cmbBookType), bookTypes_);
    EXPECT_EQ(Entries(*f.cmbRBookType), bookTypes_);
    EXPECT_EQ(Entries(*f.cmbRDocType), docTypes_);
    EXPECT_EQ(Entries(*f.cmbInstrType), docTypes_);
    // The lists keep the values loaded into them.
    EXPECT_EQ(f.cmbRBookType->currentText(), "LOADED");
    EXPECT_EQ(f.cmbInstrType->currentText(), "TYPED");
    EXPECT_EQ(f.cmbBookType->currentText(), "");
    return int(ui::mrCancel);
  };
  Edit(*criteria, check);
  Edit(*criteria, check);
  // The second dialog asks for nothing, though it is a new form, so the lists are kept by the
  // client and not by the editor.
  EXPECT_EQ(pickListAsks_, 2);  // kinds 0 and 1, once each
  // The lists belong to a county. With another one both kinds are asked for again, which brings
  // the count from 2 to 4.
  client_.County = "Hays";
  Edit(*criteria, check);
  EXPECT_EQ(pickListAsks_, 4);
}

TEST_F(CriteriaEditorTest, AFailingServiceShowsTheClientsMessage) {
  auto criteria = NewCriteria("NAME");
  const std::string before = criteria->ToXMLString();
  service_->Stop();
  std::string expected;
  // Gets the message from the client itself, so the test holds even when its wording changes.
  try {
    rtl::TStringList items;
    client_.GetPickList(0, items);
  } catch (const std::exception& e) {
    expected = e.what();
  }
  // An empty text would mean that the call did not fail, and the comparison below would then prove
  // nothing.
  ASSERT_FALSE(expected.empty());
  script_.Clear();
  bool shown = false;
  script_.AnswerModal("frmSearch", [&](QDialog&) {
    shown = true;
    return int(ui::mrOK);
  });
  TfrmSearch dialog;
  EXPECT_FALSE(dialog.ShowSearch(*criteria, nullptr, client_));
  EXPECT_FALSE(shown);
  // Exactly one text: the failure is shown once and the dialog never opens.
  EXPECT_EQ(script_.Texts(), Strings{expected});
  EXPECT_EQ(criteria->ToXMLString(), before);
}

// ---- small handlers ----

TEST_F(CriteriaEditorTest, TypingUpperCaseF5AndTheNameBoxes) {
  TfrmSearch dialog;
  TfraCriteria& f = dialog.fraCriteria();
  // The keys are sent in lower case, so the capitals come from the editor's key handling.
  Type(*f.memNames, "jones, c");
  EXPECT_EQ(f.memNames->toPlainText(), "JONES, C");
  // A combo box takes its typing in an inner line edit, so the keys go there. All four widgets are
  // line edits, which the cast below relies on.
  for (QWidget* w : {static_cast<QWidget*>(f.edtDoc), static_cast<QWidget*>(f.edtRBook),
                     static_cast<QWidget*>(f.cmbInstrType->lineEdit()),
                     static_cast<QWidget*>(f.cmbRDocType->lineEdit())}) {
    Type(*w, "wd1");
    EXPECT_EQ(static_cast<QLineEdit*>(w)->text(), "WD1") << w->objectName().toStdString();
  }
  // Typing stops at the limit; a longer loaded value stays whole and can be shortened.
  Type(*f.edtRBook, "abcdefghijklmnopq");
  // Seventeen letters are typed and fifteen are kept.
  EXPECT_EQ(f.edtRBook->text().size(), 15);
  SetText(f.edtRDoc, "12345678901234567890");
  // The loaded value has 20 characters, over the limit, so this key is ignored; the backspace
  // after it still works and leaves 19.
  Type(*f.edtRDoc, "x");
  EXPECT_EQ(f.edtRDoc->text(), "12345678901234567890");
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(f.edtRDoc, &back);
  EXPECT_EQ(f.edtRDoc->text(), "1234567890123456789");

  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  // F5 fills in today's date, which the fixed clock makes 5 March 2024.
  QApplication::sendEvent(f.mskTo, &f5);
  EXPECT_EQ(f.mskTo->text(), "03/05/2024");

  EXPECT_TRUE(f.spinPercent->isHidden());
  f.chkSoundex->setChecked(true);
  EXPECT_FALSE(f.spinPercent->isHidden());
  EXPECT_FALSE(f.lblPercent->isHidden());
  f.chkSoundex->setChecked(false);
  EXPECT_TRUE(f.lblPercent->isHidden());

  EXPECT_FALSE(f.chkSearchBlanks->isChecked());
  f.chkLegacy->setChecked(true);
  EXPECT_TRUE(f.chkSearchBlanks->isChecked());
  // The link goes one way: ticking Legacy ticks the blank search, but unticking it leaves that box
  // as it is.
  f.chkLegacy->setChecked(false);
  EXPECT_TRUE(f.chkSearchBlanks->isChecked());
}

TEST_F(CriteriaEditorTest, RetrieveAloneReadsTheControlsInTheirFirstState) {
  // The buyer search reads a fresh editor without showing it.
  TfrmSearch dialog;
  TCriteria criteria;
  // Retrieve writes through this pointer, so it must be set first and the criteria must outlive
  // the call.
  dialog.fraCriteria().Criteria = &criteria;
  dialog.fraCriteria().Retrieve();
  const TSearchOptions& o = *criteria.SearchOptions();
  EXPECT_EQ(criteria.SearchType(), "NAME");
  // A record is written even though no name was entered.
  EXPECT_EQ(criteria.Indexes().Count(), 1);
  EXPECT_EQ(o.UseSoundex(), "FALSE");
  EXPECT_EQ(o.SoundexMatchingPercent(), "100");
  // No name type is selected at first, so the text is empty, while the groups behind UseAR and
  // DocTypes start on their first item and give "0" and "ALL".
  EXPECT_EQ(o.NameTypes(), "");
  EXPECT_EQ(o.UseAR(), "0");
  EXPECT_EQ(o.DocTypes(), "ALL");
  EXPECT_EQ(o.DateFrom(), "");
}

TEST_F(CriteriaEditorTest, ValidateWithoutTheSettingOnlyMarksTheLandValidated) {
  auto criteria = NewCriteria("LEGAL");
  criteria->Indexes().NewItem()->Lands().NewItem()->Lots() = "5";
  ASSERT_TRUE(Edit(*criteria, [this](TfrmSearch& d, TfraCriteria& f) {
    // Displaying the criteria may already have set the flag, so it is cleared to make sure the
    // handler is what sets it.
    f.LandValidated = false;
    f.btnValidateLandClick();
    EXPECT_TRUE(f.LandValidated);
    // Without the setting no request goes out; the land simply counts as validated and Search can
    // go on.
    EXPECT_EQ(Asked("VALIDATELAND"), 0);
    return PressSearch(d);  // Search on the Land page closes the dialog
  }));
  EXPECT_EQ(criteria->SearchType(), "LEGAL");
}

}  // namespace
}  // namespace corvinel
