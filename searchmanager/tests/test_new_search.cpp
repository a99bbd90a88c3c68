// New Search, Criteria, Refresh, the buyer's search and a follow-up search, driven through the
// control as its host makes it, with the criteria dialog answered by the names of its controls
// and the searches answered by the sample county of the service program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/Sections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/criteria/AcreageFrame.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/SearchManagerHarness.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserInput.h"
#include "tools/service/SampleService.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using TFields = std::map<std::string, std::string>;

// ---- the dialog's controls, found by their names ----

template <class T>
T& Control(QWidget& dialog, const char* name) {
  T* control = dialog.findChild<T*>(QString::fromLatin1(name));
  if (!control) throw std::runtime_error(std::string("no control ") + name);
  return *control;
}

void Page(QDialog& dialog, const char* name) {
  Control<QTabWidget>(dialog, "tabSearch").setCurrentWidget(&Control<QWidget>(dialog, name));
}

// Types into an edit or an editable list, or picks a fixed list's entry.
void FillControl(QWidget& control, const char* name, const char* value) {
  const QString text = QString::fromLatin1(value);
  if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
    edit->setText(text);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(&control)) {
    memo->setPlainText(text);
  } else if (auto* list = qobject_cast<QComboBox*>(&control)) {
    if (list->isEditable()) list->setEditText(text);
    else list->setCurrentIndex(list->findText(text));
  } else {
    throw std::runtime_error(std::string("cannot type into ") + name);
  }
}

void Fill(QDialog& dialog, const char* name, const char* value) {
  FillControl(Control<QWidget>(dialog, name), name, value);
}

// Types into the editor of a field of the Land page ("lf<type>_<position on its tab>").
void FillLand(QDialog& dialog, const char* field, const char* value) {
  QWidget* editor = Control<QWidget>(dialog, field).findChild<QWidget*>("Editor");
  if (!editor) throw std::runtime_error(std::string("no editor in ") + field);
  FillControl(*editor, field, value);
}

void Tick(QDialog& dialog, const char* name, bool checked = true) {
  Control<QAbstractButton>(dialog, name).setChecked(checked);
}

// Presses a button; the result the dialog closed with (0 while it stays open).
int Press(QDialog& dialog, const char* name) {
  dialog.setResult(0);
  Control<QPushButton>(dialog, name).click();
  return dialog.result();
}

// Values of a record by field name; the fields not named must be empty.
void ExpectFields(const TDataObject& record, const TFields& expected) {
  for (int i = 0; i <= record.FieldHigh(); ++i) {
    const std::string name = record.FieldDef(i).Name;
    const auto wanted = expected.find(name);
    EXPECT_EQ(record.Field(i), wanted == expected.end() ? "" : wanted->second) << name;
  }
  for (const auto& [name, value] : expected) {
    bool known = false;
    for (int i = 0; i <= record.FieldHigh(); ++i) known = known || name == record.FieldDef(i).Name;
    EXPECT_TRUE(known) << "no field " << name;
  }
}

TFields With(TFields fields, const TFields& changes) {
  for (const auto& [name, value] : changes) fields[name] = value;
  return fields;
}

// The search options the settings of these tests give a new search before the dialog shows
// it, as a page other than Name sends them (the name options pass through).
const TFields kSettingsOptions = {
    {"UseNickName", "TRUE"},
    {"UseSoundex", "TRUE"},
    {"SoundexMatchingPercent", "85"},
    {"UseInitial", "TRUE"},
    {"NameTypes", "GRANTEE"},
    {"Source", "LAND"},
    {"DocTypes", "ALL"},
    {"UseLegacy", "FALSE"},
    {"UseAR", "2"},
    {"MaxRows", "500"},
    {"UseAutoChain", "True"},
    {"bIncludeOrders", "FALSE"},
    {"bAllowIncludeOrders", "FALSE"},
    {"bAllowIncludeStarters", "FALSE"},
    {"SearchBlanks", "FALSE"},
    {"EnableAlternatePrinter", "FALSE"},
    {"AlternatePrintDriver", "ClosingDesk Image Printer"},
    {"AlternatePrintLabel", "ClosingDesk Image Printer"},
    {"IncludeNullArbs", "TRUE"},
    {"ExactLegal", "TRUE"},
    {"FilterDates", "TRUE"},
    {"EnableHitLimit", "FALSE"},
    {"HitLimit", "300"},
    {"MonitorRefresh", "FALSE"},
};

// What the service writes over the options of the criteria it answers with.
struct TLimits {
  std::string MaxRows, RowsInTempTable, EnableHitLimit, HitLimit, Hits;
};

class NewSearchTest : public testing::SearchManagerTest {
 protected:
  // One sample county for the whole suite: its records are only read.
  static void SetUpTestSuite() {
    sampleRoot_ = new testing::TTempFolder("corvinel-newsearch");
    sample_ = new tools::TSampleMode(sampleRoot_->Path());
  }
  static void TearDownTestSuite() {
    delete sample_;
    sample_ = nullptr;
    delete sampleRoot_;
    sampleRoot_ = nullptr;
  }

  void SetUp() override {
    rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(9, 30, 0, 0); });
    SearchManagerTest::SetUp();
    countySettings_ =
        "CriteriaUseAR=2\r\nCriteriaUseNullArbs=TRUE\r\nCriteriaUseExactLegal=TRUE\r\n"
        "CriteriaSoundexMatchingPercent=85\r\nCriteriaUseLegacy=FALSE\r\n"
        "CriteriaNameTypes=GRANTEE\r\nCriteriaSource=LAND\r\nCriteriaFilterDates=TRUE\r\n"
        "CriteriaUseAutoChain=TRUE\r\nMaxRows=500\r\nHitLimit=300\r\nMonitorRefresh=FALSE\r\n"
        "SearchByBook=TRUE\r\nSearchByDoc=TRUE\r\nSearchByDTTax=TRUE\r\nSearchByDTArb=TRUE\r\n"
        "SearchWithAutoChain=TRUE\r\n";
    Answer("SASETTINGSLOAD",
           "Conveyances=WARRANTY DEED|QUIT CLAIM DEED\r\nAssignment0_DocType=MORTGAGE\r\n"
           "Assignment0_Releases=RELEASE|PARTIAL RELEASE\r\n");
    // The sample county answers; a test may write the limits of its choice over the answer.
    service_->SetHandler("SEARCH", [this](const tools::TServiceRequest& r) {
      tools::TServiceAnswer a;
      try {
        a.Body = sample_->Search(r.Body, r.Param("OrderID"));
      } catch (const Exception& e) {  // refused as the sample service refuses
        return tools::TServiceAnswer{400, e.what(), ""};
      }
      if (limits_) {
        TSearchSet set;
        set.FromXMLString(a.Body);
        TSearchOptions& o = *set.Criteria()->SearchOptions();
        o.MaxRows() = limits_->MaxRows;
        o.RowsInTempTable() = limits_->RowsInTempTable;
        o.EnableHitLimit() = limits_->EnableHitLimit;
        o.HitLimit() = limits_->HitLimit;
        o.Hits() = limits_->Hits;
        a.Body = set.ToXMLString();
      }
      return a;
    });
    service_->SetHandler("PHONEBOOK", [](const tools::TServiceRequest& r) {
      return tools::TServiceAnswer{200, "", sample_->PhoneBook(r.Body)};
    });
    service_->SetHandler("GETPICKLIST", [](const tools::TServiceRequest& r) {
      return tools::TServiceAnswer{200, "", sample_->PickList(r.Body)};
    });
    service_->SetHandler("GETLFOPTIONS", [](const tools::TServiceRequest& r) {
      return tools::TServiceAnswer{200, "", tools::LandFieldLayout(r.Param("County"))};
    });
  }

  void TearDown() override {
    SearchManagerTest::TearDown();
    rtl::SetClock({});
  }

  void Fresh() {
    ui_.Clear();
    service_->ClearRequests();
  }
  std::string OrderXml() { return Frame().Client()->Order->ToXMLString(); }
  TSearchSet& SetOf(ui::TTreeNode* node) { return *TfraSearchManager::NodeObject(node)->SearchSet; }

  // New Search as the tool bar runs it; Answer plays the examiner in the dialog.
  void NewSearch(std::function<int(QDialog&)> Answer) {
    ui_.AnswerModal("frmSearch", std::move(Answer));
    Frame().Action("actAddSearch")->trigger();
  }

  // The criteria of the SEARCH requests the service received.
  std::vector<std::unique_ptr<TCriteria>> SentCriteria() {
    std::vector<std::unique_ptr<TCriteria>> sent;
    for (const auto& r : service_->Requests()) {
      if (r.Action != "SEARCH") continue;
      sent.push_back(std::make_unique<TCriteria>());
      sent.back()->FromXMLString(r.Body);
    }
    return sent;
  }
  // The usage events the service received.
  std::vector<std::unique_ptr<TEvent>> LoggedEvents() {
    std::vector<std::unique_ptr<TEvent>> logged;
    for (const auto& r : service_->Requests()) {
      if (r.Action != "LOGEVENTS") continue;
      TEvents list;
      list.FromXMLString(r.Body);
      while (list.Count() > 0) logged.emplace_back(static_cast<TEvent*>(list.Extract(0)));
    }
    return logged;
  }
  // The texts of the message boxes shown (the dialogs are recorded too, without a text).
  Strings Shown() {
    Strings texts;
    for (const ui::TUiMessage& m : ui_.Messages())
      if (m.Kind == ui::TUiMessage::TKind::Message) texts.push_back(m.Text);
    return texts;
  }
  Strings LoggedActions() {
    Strings actions;
    for (const auto& e : LoggedEvents()) actions.push_back(e->Action());
    return actions;
  }

  // "(from - to)" of a search the sample county answers without dates of its own.
  static std::string WholePlant() {
    return "(" + sample_->PlantStartDate() + " - " + sample_->EffectiveDate() + ")";
  }

  static testing::TTempFolder* sampleRoot_;
  static tools::TSampleMode* sample_;
  std::optional<TLimits> limits_;
};

testing::TTempFolder* NewSearchTest::sampleRoot_ = nullptr;
tools::TSampleMode* NewSearchTest::sample_ = nullptr;

// ---- New Search on every page ----

TEST_F(NewSearchTest, EachPageSendsItsValuesWithTheSettingsAndTheControlsOptions) {
  Display("2002");
  struct Case {
    const char* page;
    std::function<void(QDialog&)> fill;
    const char* searchType;
    std::function<void(TIndex&)> record;  // the template record expected
    TFields options;                      // over the settings' options
    ui::TTreeNode* group;
    std::string caption;
  };
  const std::string run = ": 03/05/2024 09:30 ";
  auto dates = [](QDialog& d) {
    Fill(d, "mskFrom", "01/01/2004");
    Fill(d, "mskTo", "12/31/2010");
  };
  const TFields withDates = {{"DateFrom", "01/01/2004"}, {"DateTo", "12/31/2010"}};
  const std::string datesCaption =
      " From 01/01/2004 To 12/31/2010" + run + "(01/01/2004 - 12/31/2010)";
  const Case cases[] = {
      {"tsName",
       [&](QDialog& d) {
         Fill(d, "memNames", "YOUNG, LISA V\n\nYOUNG, THOMAS");
         Tick(d, "chkSoundex", false);
         Tick(d, "rgpNameType0");
         dates(d);
       },
       "NAME",
       [](TIndex& r) {
         for (const char* name : {"YOUNG, LISA V", "YOUNG, THOMAS"}) {
           TParty* p = r.Grantors().NewItem();
           p->Full() = name;
           p->Normalize();
         }
       },
       With(withDates, {{"UseSoundex", "FALSE"}, {"UsePhoneBook", "FALSE"}, {"NameTypes", ""}}),
       Frame().PartiesNode, "Young, Lisa V & Thomas" + datesCaption},
      {"tsAddress",
       [](QDialog& d) {
         Fill(d, "edtStreetNo", "172");
         Fill(d, "cbStreetDirection", "N");
         Fill(d, "edtStreetName", "ACORN");
         Fill(d, "cbStreetType", "LN");
         Fill(d, "edtCity", "ELGIN");
         Fill(d, "cbState", "IL");
         Fill(d, "edtZip", "60124");
         Tick(d, "rgpAandRs0");
         Tick(d, "cbExactLegal", false);
       },
       "ADDRESS",
       [](TIndex& r) {
         TAddress& a = *r.Addresses().NewItem();
         a.StreetNo() = "172";
         a.StreetDir() = "N";
         a.StreetName() = "ACORN";
         a.StreetType() = "LN";
         a.City() = "ELGIN";
         a.State() = "IL";
         a.Zip() = "60124";
       },
       {{"UseAR", "0"}, {"ExactLegal", "FALSE"}},
       Frame().PropertiesNode,
       "172 N Acorn Ln" + run + WholePlant()},
      {"tsBook",
       [&](QDialog& d) {
         Fill(d, "cmbBookType", "OR");
         Fill(d, "edtBook", "4100");
         Fill(d, "edtPage", "1");
         Tick(d, "rgpDocTypes1");
         dates(d);
       },
       "BOOK",
       [](TIndex& r) {
         r.BookType() = "OR";
         r.BookNo() = "4100";
         r.PageNo() = "1";
       },
       With(withDates,
            {{"DocTypes", "CONVEYANCES"}, {"DocTypeList", "QUIT CLAIM DEED,WARRANTY DEED,"}}),
       Frame().OtherNode, "Bk 4100 Pg 1" + datesCaption},
      {"tsDoc",
       [&](QDialog& d) {
         Fill(d, "edtDoc", "2004K000107");
         Tick(d, "rgpDocTypes2");  // New Search offers the release types too
         dates(d);
       },
       "DOC", [](TIndex& r) { r.DocNo() = "2004K000107"; },
       With(withDates,
            {{"DocTypes", "ENCUMBRANCES"}, {"DocTypeList", "MORTGAGE,PARTIAL RELEASE,RELEASE,"}}),
       Frame().OtherNode, "Doc# 2004K000107" + datesCaption},
      {"tsRelated",
       [&](QDialog& d) {
         Fill(d, "cmbRBookType", "OR");
         Fill(d, "edtRBook", "4100");
         Fill(d, "edtRPage", "1");
         Fill(d, "cmbRDocType", "WARRANTY DEED");
         Fill(d, "edtRDoc", "2004K000107");
         Fill(d, "cmbInstrType", "MORTGAGE");
         dates(d);
       },
       "RELATED",
       [](TIndex& r) {
         TRelated& related = *r.Relateds().NewItem();
         related.RBookType() = "OR";
         related.RBookNo() = "4100";
         related.RPageNo() = "1";
         related.RDocType() = "WARRANTY DEED";
         related.RDocNo() = "2004K000107";
       },
       With(withDates, {{"DocTypeList", "MORTGAGE"}}), Frame().OtherNode,
       "Related  Doc# 2004K000107 Bk# 4100 Pg# 1 Type Warranty Deed Book Or" + datesCaption},
      {"tsDTAPN",
       [&](QDialog& d) {
         Fill(d, "edtDTAPN", "13-12-106-000");
         Tick(d, "cbNullArbs", false);
         dates(d);
       },
       "DATA TREE APN",
       [](TIndex& r) { r.UserFields().NewItem()->sUserField5() = "13-12-106-000"; },
       With(withDates, {{"IncludeNullArbs", "FALSE"}}), Frame().OtherNode,
       "Apn 13-12-106-000" + datesCaption},
      {"tsDTArb",
       [&](QDialog& d) {
         Fill(d, "edtDTTownship", "41");
         Fill(d, "edtDTRange", "8");
         Fill(d, "edtDTArb", "1506");
         Tick(d, "cbAutoChain", false);
         dates(d);
       },
       "DATA TREE ARB",
       [](TIndex& r) {
         TLand& land = *r.Lands().NewItem();
         land.Township() = "41";
         land.Range() = "8";
         land.Arbs() = "1506";
       },
       With(withDates, {{"UseAutoChain", "False"}}), Frame().OtherNode,
       "Tn 41 Rg 8 Arb 1506" + datesCaption},
  };
  TSearchSets& sets = Frame().Client()->Order->SearchSets();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Fresh();
    const size_t nodes = Tree().size();
    bool enabledEmpty = true;
    NewSearch([&](QDialog& d) {
      Page(d, c.page);
      enabledEmpty = Control<QPushButton>(d, "btnOK").isEnabled();
      c.fill(d);
      return Press(d, "btnOK");
    });
    EXPECT_FALSE(enabledEmpty);  // an empty page has nothing to search for

    const auto sent = SentCriteria();
    ASSERT_EQ(sent.size(), 1u);
    const TCriteria& criteria = *sent[0];
    EXPECT_EQ(criteria.SearchType(), c.searchType);
    TIndexes expected;
    c.record(*expected.NewItem());
    EXPECT_EQ(criteria.Indexes().ToXMLString(), expected.ToXMLString());
    ExpectFields(*criteria.SearchOptions(), With(kSettingsOptions, c.options));
    EXPECT_EQ(criteria.DisplayOptions().SearchByDTArb(), "TRUE");

    // One node for the answer, under its group, selected; its usage event went out.
    ASSERT_EQ(Tree().size(), nodes + 1);
    ui::TTreeNode* node = Frame().tvSearches().Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent(), c.group);
    EXPECT_EQ(node->Text(), c.caption);
    EXPECT_EQ(&SetOf(node), sets.Items(sets.Count() - 1));
    EXPECT_GT(SetOf(node).Indexes().Count(), 0);  // the sample county has the document
    const auto logged = LoggedEvents();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]->Action(), "SEARCH");
    EXPECT_EQ(logged[0]->UserID(), "u17");
    EXPECT_EQ(logged[0]->User(), "Jane Examiner");
    EXPECT_EQ(Shown(), Strings{});
  }
}

// The county's land page (the sample county's layout): a legal description typed on its plat
// page, and an arb search whose quarter was picked in the township drawing.
TEST_F(NewSearchTest, TheLandAndArbPagesSendTheLegalDescriptionEntered) {
  Display("2002", "Kane");
  // A parcel of the sample county: the first lot of one of its subdivisions.
  TPickList subdivisions;
  subdivisions.FromXMLString(sample_->PickList("5"));
  ASSERT_GT(subdivisions.Count(), 0);
  TCriteria probe;
  probe.SearchType() = "LEGAL";
  probe.Indexes().NewItem()->Lands().NewItem()->Subdivision() = subdivisions.Items(0)->v();
  TSearchSet found;
  found.FromXMLString(sample_->Search(probe.ToXMLString(), "2002"));
  ASSERT_GT(found.Indexes().Count(), 0);
  ASSERT_GT(found.Indexes().Items(0)->Lands().Count(), 0);
  const TLand& parcel = *found.Indexes().Items(0)->Lands().Items(0);

  TSectionMasks picked;  // the north-west quarter of section 15
  for (size_t w = 0; w < 4; ++w) picked[14][w] = 0xFFFF;
  struct Case {
    const char* page;
    std::function<void(QDialog&)> fill;
    const char* searchType;
    std::function<void(TLand&)> land;
    TFields options;
  };
  const Case cases[] = {
      {"tsLand",
       [&](QDialog& d) {
         FillLand(d, "lf1_0", parcel.Lots().c_str());
         FillLand(d, "lf3_1", parcel.Blocks().c_str());
         FillLand(d, "lf6_4", parcel.Subdivision().c_str());
         FillLand(d, "lf21_9", "False");
       },
       "LEGAL",
       [&](TLand& l) {
         l.LandType() = "0";
         l.Lots() = parcel.Lots();
         l.Blocks() = parcel.Blocks();
         l.Subdivision() = parcel.Subdivision();
       },
       {{"UseAutoChain", "False"}}},
      {"tsDTArb",
       [](QDialog& d) {
         Fill(d, "edtDTTownship", "41");
         Fill(d, "edtDTRange", "8");
         Fill(d, "edtDTArb", "1506");
         // A right click on a cell of the section's north-west quarter, then "Select NW".
         d.show();
         QApplication::processEvents();
         // The Arb page's drawing (the Land page's survey tab has one too).
         TfraAcreage* arb = Control<QWidget>(d, "tsDTArb").findChild<TfraAcreage*>("fraAcreage");
         if (!arb) throw std::runtime_error("no acreage selector on the Arb page");
         TfraAcreage& acreage = *arb;
         TSectionPaintBox& box = acreage.SectionsBox();
         std::optional<QPoint> at;
         for (int y = 0; y < box.height() && !at; ++y)
           for (int x = 0; x < box.width() && !at; ++x) {
             int section, q1, q2;
             if (acreage.HitSections(x, y, section, q1, q2) && section == 14 && q1 == 0)
               at = QPoint(x, y);
           }
         if (!at) throw std::runtime_error("no cell of section 15 in the drawing");
         QMouseEvent click(QEvent::MouseButtonPress, QPointF(*at), box.mapToGlobal(QPointF(*at)),
                           Qt::RightButton, Qt::RightButton, Qt::NoModifier);
         QApplication::sendEvent(&box, &click);
         QAction* select = acreage.mnuUnZoomed().findChild<QAction*>("mnuSelQ1");
         if (!select || select->text() != "Select NW") throw std::runtime_error("no Select NW");
         select->trigger();
         acreage.mnuUnZoomed().hide();
         d.hide();
       },
       "DATA TREE ARB",
       [&](TLand& l) {
         l.Township() = "41";
         l.Range() = "8";
         l.Arbs() = "1506";
         l.Sections() = FormatSectionsText(picked);
       },
       {{"UseAutoChain", "True"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Fresh();
    const size_t nodes = Tree().size();
    ui::TTreeNode* group = nullptr;
    NewSearch([&](QDialog& d) {
      Page(d, c.page);
      c.fill(d);
      return Press(d, "btnOK");
    });
    EXPECT_EQ(Shown(), Strings{});
    const auto sent = SentCriteria();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->SearchType(), c.searchType);
    TIndexes expected;
    c.land(*expected.NewItem()->Lands().NewItem());
    EXPECT_EQ(sent[0]->Indexes().ToXMLString(), expected.ToXMLString());
    ExpectFields(*sent[0]->SearchOptions(), With(kSettingsOptions, c.options));

    group = std::string(c.searchType) == "LEGAL" ? Frame().PropertiesNode : Frame().OtherNode;
    ASSERT_EQ(Tree().size(), nodes + 1);
    ui::TTreeNode* node = Frame().tvSearches().Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent(), group);
    EXPECT_EQ(&SetOf(node), Frame().Client()->Order->SearchSets().Items(
                                Frame().Client()->Order->SearchSets().Count() - 1));
    EXPECT_GT(SetOf(node).Indexes().Count(), 0);  // the sample county has the parcel
  }
}

// The service's limits in its answer: a refused answer adds nothing and sends no event.
TEST_F(NewSearchTest, TheAnswersLimitsDecideWhetherTheSearchIsAdded) {
  Display("2002");
  struct Case {
    const char* name;
    TLimits limits;
    int prompt;  // the answer to the charge prompt; mrNone: none is asked
    bool added;
    Strings texts;
  };
  const std::string charge =
      "The following search will return 12 Hits. Your limit is 10 Click OK to continue and accept "
      "charges to your account, or Cancel to quit.";
  const Case cases[] = {
      {"charges accepted", {"500", "1", "TRUE", "10", "12"}, ui::mrOK, true, {charge}},
      {"charges declined", {"500", "1", "TRUE", "10", "12"}, ui::mrCancel, false, {charge}},
      {"too many rows",
       {"40", "40", "FALSE", "", ""},
       ui::mrNone,
       false,
       {"This search returned too many rows.  Please narrow your search criteria and try "
        "again.\r\nMax Rows is set at 40"}},
      {"no limits",
       {"", "1", "FALSE", "", ""},
       ui::mrNone,
       false,
       {"Search Manager did not return correctly"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    limits_ = c.limits;
    const std::string order = OrderXml();
    const Strings shown = Tree();
    if (c.prompt != ui::mrNone) ui_.Answer(ui::kMessageBoxName, c.prompt);
    NewSearch([](QDialog& d) {
      Page(d, "tsBook");
      Fill(d, "edtBook", "4100");
      Fill(d, "edtPage", "1");
      return Press(d, "btnOK");
    });
    EXPECT_EQ(SentCriteria().size(), 1u);
    EXPECT_EQ(Shown(), c.texts);
    if (c.added) {
      EXPECT_EQ(Tree().size(), shown.size() + 1);
      EXPECT_EQ(LoggedActions(), Strings{"SEARCH"});
    } else {
      EXPECT_EQ(Tree(), shown);
      EXPECT_EQ(OrderXml(), order);
      EXPECT_EQ(LoggedActions(), Strings{});
    }
    EXPECT_EQ(ui_.BusyDepth(), 0);
  }
}

// ---- Cancel ----

TEST_F(NewSearchTest, ACancelledNewSearchChangesNothingAnywhere) {
  Display("1001");
  const std::string order = OrderXml();
  const Strings shown = Tree();
  const size_t hostEvents = events_.size();
  Fresh();
  ui_.AnswerModal("PhoneBookSelect", [](QDialog& d) {
    Press(d, "btnAll");
    return Press(d, "btnOK");
  });
  NewSearch([](QDialog& d) {
    Fill(d, "memNames", "YOUNG");
    Press(d, "btnPhoneBook");
    Page(d, "tsBook");
    Fill(d, "edtBook", "4100");
    Tick(d, "rgpDocTypes1");
    Fill(d, "mskFrom", "01/01/1999");
    return Press(d, "Button2");
  });
  EXPECT_EQ(OrderXml(), order);
  EXPECT_EQ(Tree(), shown);
  EXPECT_EQ(SentCriteria().size(), 0u);
  EXPECT_EQ(LoggedEvents().size(), 0u);
  EXPECT_EQ(events_.size(), hostEvents);
  EXPECT_EQ(ui_.Pending(), 0u);  // the dialog and the look-up were both shown
}

// ---- Name Lookup ----

TEST_F(NewSearchTest, TheNamesTickedInTheLookupAreSearched) {
  Display("2002");
  Fresh();
  Strings offered;
  ui_.AnswerModal("PhoneBookSelect", [&](QDialog& d) {
    auto& names = Control<QListWidget>(d, "lstNames");
    for (int i = 0; i < names.count(); ++i) {
      const std::string name = ui::FromQString(names.item(i)->text());
      offered.push_back(name);
      if (name == "YOUNG, LISA V" || name == "YOUNG, THOMAS")
        names.item(i)->setCheckState(Qt::Checked);
    }
    return Press(d, "btnOK");
  });
  NewSearch([](QDialog& d) {
    Fill(d, "memNames", "YOUNG, L%\nYOUNG, T");
    Press(d, "btnPhoneBook");
    return Press(d, "btnOK");
  });
  // The sample county's parties that match, each once, in name order.
  EXPECT_EQ(offered, (Strings{"YOUNG, LINDA", "YOUNG, LISA", "YOUNG, LISA V", "YOUNG, THOMAS"}));
  const auto sent = SentCriteria();
  ASSERT_EQ(sent.size(), 1u);
  Strings searched;
  const TParties& grantors = sent[0]->Indexes().Items(0)->Grantors();
  for (int i = 0; i < grantors.Count(); ++i)
    searched.push_back(grantors.Items(i)->Last() + "|" + grantors.Items(i)->First() + "|" +
                       grantors.Items(i)->Middle());
  EXPECT_EQ(searched, (Strings{"YOUNG|LISA|V", "YOUNG|THOMAS|"}));
  // The look-up unticked the widening of the names.
  const TSearchOptions& o = *sent[0]->SearchOptions();
  EXPECT_EQ(o.UseSoundex() + o.UseNickName() + o.UseInitial() + o.UseLegacy(),
            "FALSEFALSEFALSEFALSE");
  EXPECT_NE(NodeNamed("Young, Lisa V & Thomas:"), nullptr);
}

// ---- Criteria and Refresh ----

TEST_F(NewSearchTest, CriteriaRunsTheEditedSearchAndRefreshRunsItAgain) {
  Display("1001");
  ui::TTreeNode* node = NodeNamed("Bk 812");
  ASSERT_NE(node, nullptr);
  Frame().tvSearches().SetSelected(node);
  TSearchSet& set = SetOf(node);

  // Cancelled after editing: nothing changes and nothing is searched.
  const std::string order = OrderXml();
  const Strings shown = Tree();
  Fresh();
  ui_.AnswerModal("frmSearch", [](QDialog& d) {
    Fill(d, "edtBook", "4100");
    return Press(d, "Button2");
  });
  Frame().Action("actDetails")->trigger();
  EXPECT_EQ(ui_.Pending(), 0u);
  EXPECT_EQ(OrderXml(), order);
  EXPECT_EQ(Tree(), shown);
  EXPECT_TRUE(SentCriteria().empty());

  // Refused: the edited values ran, but the search stays as it was.
  Fresh();
  limits_ = TLimits{"", "1", "FALSE", "", ""};
  ui_.AnswerModal("frmSearch", [](QDialog& d) {
    Fill(d, "edtBook", "4100");
    return Press(d, "btnOK");
  });
  Frame().Action("actDetails")->trigger();
  ASSERT_EQ(SentCriteria().size(), 1u);
  EXPECT_EQ(SentCriteria()[0]->Indexes().Items(0)->BookNo(), "4100");
  EXPECT_EQ(Shown(), Strings{"Search Manager did not return correctly"});
  EXPECT_EQ(OrderXml(), order);
  EXPECT_EQ(Tree(), shown);
  EXPECT_TRUE(LoggedEvents().empty());
  limits_.reset();

  // Accepted: the edited values run; the answer's criteria replace the stored ones and its
  // records are merged in.
  Fresh();
  std::string loaded;
  ui_.AnswerModal("frmSearch", [&](QDialog& d) {
    loaded = ui::FromQString(Control<QLineEdit>(d, "edtBook").text());
    Fill(d, "edtBook", "4100");
    Fill(d, "edtPage", "1");
    Tick(d, "rgpDocTypes2");  // Criteria offers the assignments alone
    return Press(d, "btnOK");
  });
  Frame().Action("actDetails")->trigger();
  EXPECT_EQ(loaded, "812");
  auto sent = SentCriteria();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->ID(), "S1");
  EXPECT_EQ(sent[0]->Indexes().Items(0)->BookNo(), "4100");
  EXPECT_EQ(sent[0]->SearchOptions()->DocTypeList(), "MORTGAGE,");
  EXPECT_EQ(Frame().RefreshFlag, "FALSE");
  EXPECT_EQ(Frame().Client()->RefreshFlag, "FALSE");
  EXPECT_EQ(LoggedActions(), Strings{"SEARCH"});
  EXPECT_EQ(Shown(), Strings{"Changes found for Bk 4100 Pg 1"});
  EXPECT_EQ(set.Criteria()->Indexes().Items(0)->BookNo(), "4100");
  EXPECT_EQ(set.Criteria()->SearchOptions()->DocTypes(), "ENCUMBRANCES");
  EXPECT_EQ(node->Text(), "Bk 4100 Pg 1: 03/05/2024 09:30 " + WholePlant());
  // The stored records the sample county does not have are gone; its deed came in.
  ASSERT_EQ(set.Indexes().Count(), 1);
  EXPECT_EQ(set.Indexes().Items(0)->DocNo(), "2004K000107");
  EXPECT_EQ(set.Indexes().Items(0)->Changed(), "Added");

  // Refresh runs the stored criteria again and marks its events as a refresh's.
  Fresh();
  Frame().Action("actUpdate")->trigger();
  sent = SentCriteria();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->Indexes().Items(0)->BookNo(), "4100");
  EXPECT_EQ(Frame().RefreshFlag, "TRUE");
  EXPECT_EQ(Frame().Client()->RefreshFlag, "TRUE");
  EXPECT_EQ(LoggedActions(), Strings{"REFRESH"});
  EXPECT_EQ(Shown(), Strings{"No changes were found for Bk 4100 Pg 1"});
  EXPECT_EQ(set.Indexes().Count(), 1);

  // Criteria after a Refresh is no refresh.
  Fresh();
  ui_.AnswerModal("frmSearch", [](QDialog& d) { return Press(d, "btnOK"); });
  Frame().Action("actDetails")->trigger();
  EXPECT_EQ(Frame().Client()->RefreshFlag, "FALSE");
  EXPECT_EQ(LoggedActions(), Strings{"SEARCH"});
  EXPECT_EQ(Shown(), Strings{"No changes were found for Bk 4100 Pg 1"});
}

// ---- errors of a clicked action ----

// An action that fails shows the failure's message in a box and ends there: the control, its
// tree and its unsaved searches stay.
TEST_F(NewSearchTest, AFailedActionShowsItsMessageAndTheControlLivesOn) {
  Display("1001");
  QWidget& form = control_->Form();
  form.resize(1280, 800);
  form.show();
  QApplication::processEvents();
  const Strings tree = Tree();
  auto button = [this](const char* name) -> QToolButton& {
    return Control<QToolButton>(Frame(), name);
  };

  // New Search with a name longer than any the county keeps, typed and sent with the mouse.
  Fresh();
  ui_.AnswerModal("frmSearch", [](QDialog& d) {
    Page(d, "tsName");
    testing::KeyClicks(Control<QPlainTextEdit>(d, "memNames"), QString(1001, QChar('A')));
    d.setResult(0);
    testing::MouseClick(Control<QPushButton>(d, "btnOK"));
    return d.result();
  });
  testing::MouseClick(button("ToolButton4"));
  EXPECT_EQ(ui_.Pending(), 0u);
  ASSERT_EQ(SentCriteria().size(), 1u);
  EXPECT_EQ(Shown(), Strings{"A searched value is longer than 1000 characters. (SEARCH)"});
  EXPECT_EQ(Tree(), tree);

  // Refresh of a search picked in the tree, with the service gone.
  ui::TUiTree& view = Frame().tvSearches();
  ui::TTreeNode* book = NodeNamed("Bk 812");
  ASSERT_NE(book, nullptr);
  testing::MouseClick(*view.viewport(), Qt::LeftButton, view.visualItemRect(book).center());
  ASSERT_EQ(view.Selected(), book);
  Fresh();
  service_->Stop();
  const std::string failed = "A request for data failed.\r\nRequest: REPORTERROR\r\nError code: 0";
  testing::MouseClick(button("ToolButton7"));
  EXPECT_EQ(Shown(), Strings{failed});
  // Still there, and still answering: the same click fails the same way.
  EXPECT_EQ(Tree(), tree);
  EXPECT_EQ(view.Selected(), book);
  Fresh();
  testing::MouseClick(button("ToolButton7"));
  EXPECT_EQ(Shown(), Strings{failed});
}

// ---- the buyer's search ----

TEST_F(NewSearchTest, BuyerModeSearchesTheBuyerAtDisplayWithoutTheDialog) {
  Set("SearchMode", "CVLBUYERSEARCH");
  Set("Buyer", "YOUNG, LISA V");
  Display("2002");  // no answer is scripted for the dialog: showing it would fail
  EXPECT_TRUE(ui_.Messages().empty());  // neither the dialog nor a refusal
  const auto sent = SentCriteria();
  ASSERT_EQ(sent.size(), 1u);
  const TCriteria& criteria = *sent[0];
  EXPECT_EQ(criteria.SearchType(), "NAME");
  ASSERT_EQ(criteria.Indexes().Count(), 1);
  const TParties& grantors = criteria.Indexes().Items(0)->Grantors();
  ASSERT_EQ(grantors.Count(), 1);
  EXPECT_EQ(grantors.Items(0)->Full(), "YOUNG, LISA V");
  // Split before it was sent (reading a party splits it again).
  std::string body;
  for (const auto& r : service_->Requests())
    if (r.Action == "SEARCH") body = r.Body;
  for (const char* part : {"Last=\"YOUNG\"", "First=\"LISA\"", "Middle=\"V\""})
    EXPECT_NE(body.find(part), std::string::npos) << part;
  EXPECT_EQ(grantors.Items(0)->Last(), "YOUNG");
  EXPECT_EQ(grantors.Items(0)->First(), "LISA");
  EXPECT_EQ(grantors.Items(0)->Middle(), "V");
  EXPECT_EQ(criteria.Indexes().Items(0)->Grantees().Count(), 0);
  // The controls as the dialog first shows them, not the settings.
  ExpectFields(*criteria.SearchOptions(), {{"UseNickName", "FALSE"},
                                           {"UseSoundex", "FALSE"},
                                           {"SoundexMatchingPercent", "100"},
                                           {"UseInitial", "FALSE"},
                                           {"UsePhoneBook", "FALSE"},
                                           {"DocTypes", "ALL"},
                                           {"UseLegacy", "FALSE"},
                                           {"UseAR", "0"},
                                           {"bIncludeOrders", "FALSE"},
                                           {"SearchBlanks", "FALSE"},
                                           {"IncludeNullArbs", "FALSE"},
                                           {"ExactLegal", "FALSE"}});
  ui::TTreeNode* node = NodeNamed("Young, Lisa V:");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Parent(), Frame().PartiesNode);
  EXPECT_EQ(node->Text(), "Young, Lisa V: 03/05/2024 09:30 " + WholePlant());
  EXPECT_EQ(LoggedActions(), Strings{"SEARCH"});
}

// ---- a follow-up search ----

// The examiner ticked the conveyances of a name search; a follow-up on one of the buyers from
// the results filtered on conveyances covers the years that buyer held title.
TEST_F(NewSearchTest, AFollowUpFromConveyancesSearchesTheYearsTheOwnerHeldTitle) {
  Display("2002");
  NewSearch([](QDialog& d) {
    Fill(d, "memNames", "YOUNG");
    Tick(d, "rgpNameType0");  // both sides: the deeds that bought and the ones that sold
    return Press(d, "btnOK");
  });
  ui::TTreeNode* node = Frame().tvSearches().Selected();
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->Parent(), Frame().PartiesNode);
  TSearchSet& found = SetOf(node);
  for (int i = 0; i < found.Indexes().Count(); ++i) found.Indexes().Items(i)->Selected = true;
  TfraSMResults& results = *TfraSearchManager::NodeObject(node)->Results;
  ASSERT_TRUE(results.OnFollowUpSearch);
  results.Filter.Kind = 2;

  Fresh();
  TCriteria followUp;
  followUp.SearchType() = "NAME";
  TParty* party = followUp.Indexes().NewItem()->Grantors().NewItem();
  party->Full() = "YOUNG, THOMAS";
  party->Normalize();
  results.OnFollowUpSearch(results, followUp);
  const auto sent = SentCriteria();
  ASSERT_EQ(sent.size(), 1u);
  const TSearchOptions& o = *sent[0]->SearchOptions();
  // Bought with the warranty deed of 01/24/2004, sold with the one of 09/30/2017.
  EXPECT_EQ(o.DateFrom(), "01/24/2004");
  EXPECT_EQ(o.DateTo(), "09/30/2017");
  EXPECT_EQ(o.DocTypes(), "CONVEYANCES");
  EXPECT_EQ(o.DocTypeList(), "QUIT CLAIM DEED,WARRANTY DEED,");
  EXPECT_NE(NodeNamed("Young, Thomas From 01/24/2004 To 09/30/2017"), nullptr);
  EXPECT_EQ(Shown(), Strings{});
}

}  // namespace
}  // namespace corvinel
