// Land page and its read-only twin, built from county layouts against the service program: which
// entries make which fields where (tabs, hidden entries, the sections, types 17, 18 and above
// 21, no tab at all), a land moved through the fields both ways, validated fields, "LOCATES",
// the pick lists and the auto-chain choice, change notices, keys, and building twice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/Sections.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "searchmanager/criteria/AcreageFrame.h"
#include "searchmanager/criteria/LandFrame.h"
#include "searchmanager/criteria/LandFrameVL.h"
#include "searchmanager/criteria/UberControl.h"
#include "searchmanager/criteria/tests/LandLayout.h"
#include "tests/support/ControlHarness.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

using testing::kLandFields;
using testing::Layout;
using testing::TEntry;

// Every field type on one tab, one row each.
std::unique_ptr<TLFOptions> EveryType(int tab, const char* visible = "TRUE") {
  // The first entry, type 255, creates the tab itself; the entries after it attach to it through
  // the same tab number. Deleting entry 0 therefore leaves 25 field entries that name a tab nobody
  // makes, which the test for a layout without a tab relies on.
  std::unique_ptr<TLFOptions> layout = Layout({{255, 0, 0, 0, 0, "Land", "TRUE", tab}});
  // The list covers 0 to 22 without a gap and adds 100 and 254, two numbers far above the rest, so
  // a build must cope with types it gives no special treatment. 255 is left out because it marks a
  // tab, not a field.
  const int types[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11, 12,
                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 100, 254};
  int row = 0;
  for (int type : types) {
    TLFOption* o = layout->NewItem();
    // Left, Width and Height are written in twelfths, so 120 * 12 is read back as 120 pixels.
    o->FieldType() = std::to_string(type);
    o->Left() = std::to_string(120 * 12);
    o->Top() = std::to_string(8 + 28 * row++);
    o->Width() = std::to_string(200 * 12);
    o->Height() = std::to_string(24 * 12);
    o->Caption() = "F" + std::to_string(type);
    o->Visible() = visible;
    o->Tab() = std::to_string(tab);
  }
  return layout;
}

// Sends only the press, without a release, straight to the given widget. sendEvent delivers it
// before returning and does not take ownership, so the event can live on the stack. The text
// argument is what an editor inserts; key and mods are what shortcut handling looks at.
void Key(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers mods = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
}

// Each test gets its own service answering over HTTP and a client pointed at it, so builds load
// options and pick lists along the real request path. Tests steer the answers through
// autoChainShown_, client_.County and the service's failure rules.
class LandFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = rootFolder_.emplace("corvinel-land").Path();
    service_ = std::make_unique<tools::TService>();
    // Makes a handler that returns the options text it was sent with one setting changed. It
    // captures this and reads autoChainShown_ when a request arrives, not here, so a test can
    // change the value after SetUp and the next load sees it.
    auto overlay = [this](bool master) {
      return [this, master](const tools::TServiceRequest& r) {
        rtl::TStringList list;
        list.SetText(r.Body);
        // The master options carry the setting the tests vary, whether the choice is shown; the
        // county options always answer TRUE for CriteriaUseAutoChain.
        if (master) list.SetValues("SearchWithAutoChain", autoChainShown_);
        else list.SetValues("CriteriaUseAutoChain", "TRUE");
        return tools::TServiceAnswer{200, "", list.Text()};
      };
    };
    service_->SetHandler("LOADCOUNTYMASTEROPTIONS", overlay(true));
    service_->SetHandler("LOADCOUNTYOPTIONS", overlay(false));
    service_->SetHandler("GETPICKLIST", [](const tools::TServiceRequest& r) {
      TPickList list;
      // Both lists are given out of alphabetical order, so a sorted combo box can only be the
      // result of sorting on the client's side.
      const std::vector<const char*> additions = {"OAK HILLS ADDITION", "ELM ADDITION"};
      const std::vector<const char*> subdivisions = {"FOX MILL", "EAGLE BROOK", "ASPEN"};
      // Body "4" asks for additions. Every other body gets the subdivisions, including "5", the
      // kind the tests count for that list.
      for (const char* v : r.Body == "4" ? additions : subdivisions) list.NewItem()->v() = v;
      return tools::TServiceAnswer{200, "", list.ToXMLString()};
    });
    // The handlers are registered before the service starts, and the client receives its addresses
    // from the started service.
    service_->Start();
    client_.LinkURI = client_.HomeURI = service_->BaseURL("/link");
    client_.County = "Kane";
    client_.UserID = "u1";
  }
  void TearDown() override {
    // The handlers read autoChainShown_, and that member is destroyed before service_ because it
    // is declared later. Stopping here ends the service while the whole fixture still exists.
    service_->Stop();
    rootFolder_.reset();
  }

  // The tab argument is a position in Tabs, not the tab number from the layout; at() throws when
  // it is out of range. The result is null when the tab lacks the type, and also for the sections
  // field, which has an acreage selector instead of a control.
  TUberControl* Control(const TfraLand& frame, int tab, int type) const {
    const TLF* field =
        frame.FindField(*frame.Tabs.at(static_cast<size_t>(tab)), static_cast<uint8_t>(type));
    return field ? field->Control.data() : nullptr;
  }

  // Counts every matching request since the service started, so a number that stays the same
  // across a second build proves that the build asked for nothing.
  int PickListRequests(const std::string& kind) const {
    int n = 0;
    for (const auto& r : service_->Requests()) n += r.Action == "GETPICKLIST" && r.Body == kind;
    return n;
  }

  // An optional delays creating the temporary folder until SetUp and lets TearDown remove it at a
  // chosen moment, after the service has stopped.
  std::optional<testing::TTempRoot> rootFolder_;
  fs::path root_;
  std::unique_ptr<tools::TService> service_;
  TSearchManagerClient client_;
  // Sent as SearchWithAutoChain in the master options; "FALSE" hides the auto-chain control.
  std::string autoChainShown_ = "TRUE";
};

// Passes only for an Exception with exactly this message. A call that returns normally is recorded
// as a failure but lets the test go on; an exception of another kind leaves the helper and fails
// the test that called it.
void ExpectInvalidTab(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid land tab.");
  }
}

TEST_F(LandFrameTest, OneTabPutsEveryFieldOnTheFrameExceptTypes17And18) {
  TfraLand frame;
  // A null owner form is accepted; the frame then has nobody to pass AnyChange to.
  frame.Build(*EveryType(0), client_, nullptr);
  EXPECT_EQ(frame.PageControl, nullptr);
  EXPECT_EQ(frame.findChild<QTabWidget*>(), nullptr);
  ASSERT_EQ(frame.Tabs.size(), 1u);
  const TLFTab& tab = *frame.Tabs[0];
  EXPECT_EQ(tab.Caption, "Land");
  std::vector<int> types;
  for (const auto& field : tab.Fields) {
    types.push_back(field->FieldType);
    // Index counts the fields that were made, not the layout entries. Since 17 and 18 are skipped,
    // type 19 directly follows type 16 and gets index 17.
    EXPECT_EQ(field->Index, static_cast<int>(types.size()) - 1);
    if (field->FieldType == lftSections) {
      ASSERT_TRUE(field->Acreage);
      EXPECT_EQ(field->Control, nullptr);
      EXPECT_EQ(field->Acreage->parentWidget(), &frame);
    } else {
      ASSERT_TRUE(field->Control) << int(field->FieldType);
      EXPECT_EQ(field->Control->parentWidget(), &frame);
      EXPECT_EQ(field->Control->Caption(), "F" + std::to_string(field->FieldType));
    }
  }
  EXPECT_EQ(types, (std::vector<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10, 11,
                                     12, 13, 14, 15, 16, 19, 20, 21, 22, 100, 254}));
  // 23 fields are made, and one of them, the sections field, is an acreage selector, which leaves
  // 22 controls.
  EXPECT_EQ(frame.findChildren<TUberControl*>().size(), 22u);

  // Editors and captions by type.
  for (const auto& field : tab.Fields) {
    if (!field->Control) continue;
    const int type = field->FieldType;
    SCOPED_TRACE(type);
    TUberControl& c = *field->Control;
    // Types 0 to 3 and the memo, type 12, have the wide caption of 104. Tool tips follow a
    // narrower rule: only types 0 to 3 have one, so the memo is wide but has no hint.
    EXPECT_EQ(c.CaptionWidth(), type <= 3 || type == 12 ? 104 : 80);
    EXPECT_EQ(c.toolTip().isEmpty(), type > 3);
    const uint8_t kind = type == 12                             ? TUberControl::ekMemo
                         : type == 5 || type == 6 || type == 21 ? TUberControl::ekCombo
                                                                : TUberControl::ekMaskEdit;
    EXPECT_EQ(c.EditorKind(), kind);
    EXPECT_EQ(c.CharCase, ecUpperCase);
  }
  EXPECT_EQ(Control(frame, 0, 2)->toolTip(),
            "Type in the arb number.  Use double-dash to select a range");

  // With a single tab, an empty, non-numeric or negative land type is accepted and shown on that
  // tab. Only a number that reaches the tab count fails, as "1" and "7" do below.
  for (const char* landType : {"", "0", "SUBDIVISION", "-3"}) {
    TLand land;
    land.LandType() = landType;
    land.Lots() = landType;
    EXPECT_NO_THROW(frame.DisplayLand(land)) << landType;
  }
  for (const char* landType : {"1", "7"}) {
    TLand land;
    land.LandType() = landType;
    ExpectInvalidTab([&] { frame.DisplayLand(land); });
    // The list of names is empty here, so there would be nothing to take over, yet the call still
    // raises: the tab is checked whatever the names say.
    ExpectInvalidTab([&] { frame.SetValidatedLand(land, rtl::TStringList()); });
  }
}

TEST_F(LandFrameTest, ALandGoesThroughEveryFieldBothWays) {
  TfraLand frame;
  frame.Build(*EveryType(0), client_, nullptr);
  TLand land;
  land.LandType() = "0";
  // kLandFields pairs a field type with the pointer to the TLand accessor behind it, so one loop
  // reaches every text field. The blanks around each value make trimming visible: "  V4 " has to
  // arrive as "V4".
  for (const auto& [type, field] : kLandFields)
    (land.*field)() = "  V" + std::to_string(type) + " ";
  land.Sections() = "12NE; +13ALL; ";
  land.Action() = "REPLAT";
  land.PlatDate() = "01/02/2003";
  land.LandID() = "77";
  land.Quarters() = "Q";
  // Type 22 has a control but no counterpart in TLand. It is filled before DisplayLand, so its
  // unchanged text afterwards shows that displaying a land leaves such controls alone instead of
  // clearing them.
  frame.SetFieldText(22, "NOT A LAND FIELD");
  frame.DisplayLand(land);

  for (const auto& [type, field] : kLandFields) {
    SCOPED_TRACE(type);
    EXPECT_EQ(Control(frame, 0, type)->Text(), "V" + std::to_string(type));  // trimmed
  }
  TfraAcreage* acreage = frame.FindAcreage(*frame.Tabs[0]);
  ASSERT_NE(acreage, nullptr);
  // The expected masks come from the land's own parser, so the check compares the selector with
  // what ParseSections reads from the same text.
  TSectionMasks expected;
  land.ParseSections(expected);
  EXPECT_TRUE(acreage->Masks == expected);
  EXPECT_EQ(Control(frame, 0, 22)->Text(), "NOT A LAND FIELD");

  // Each field changed on its own comes back in its own land field.
  for (const auto& [type, field] : kLandFields) {
    SCOPED_TRACE(type);
    Control(frame, 0, type)->SetText(" NEW" + std::to_string(type) + "  ");
    // The land is filled beforehand with values the frame has no field for, and these must survive
    // RetrieveLand. LandType is the exception: the "9" is replaced by the number of the tab that
    // was read.
    TLand back;
    back.Action() = "KEEP";
    back.PlatDate() = "D";
    back.LandID() = "1";
    back.Quarters() = "Q2";
    back.LandType() = "9";
    frame.RetrieveLand(back);
    EXPECT_EQ((back.*field)(), "NEW" + std::to_string(type));
    EXPECT_EQ(back.LandType(), "0");
    EXPECT_EQ(back.Sections(), "12NE; +13ALL; ");
    EXPECT_EQ(back.Action(), "KEEP");
    EXPECT_EQ(back.PlatDate(), "D");
    EXPECT_EQ(back.LandID(), "1");
    EXPECT_EQ(back.Quarters(), "Q2");
    // Fields changed in earlier rounds keep their NEW text, so only types above the current one
    // still hold their V text. This depends on kLandFields running in ascending order of type.
    for (const auto& [other, otherField] : kLandFields)
      if (other > type) {
        EXPECT_EQ((back.*otherField)(), "V" + std::to_string(other)) << other;
      }
  }
  // The selection edited in the drawing goes back as section text.
  acreage->Masks = TSectionMasks{};
  // Masks are indexed from zero, so index 4 is section 05. Setting all bits of its rows selects
  // the whole section, which is written as "05ALL; ".
  acreage->Masks[4].fill(0xFFFF);
  TLand back;
  frame.RetrieveLand(back);
  EXPECT_EQ(back.Sections(), "05ALL; ");
  acreage->Masks = TSectionMasks{};
  // An empty selection must overwrite the old section text with an empty one, not leave it in
  // place.
  back.Sections() = "old";
  frame.RetrieveLand(back);
  EXPECT_EQ(back.Sections(), "");
}

TEST_F(LandFrameTest, TwoTabsMakeAPageControlAndTheLandChoosesItsPage) {
  TfraLand frame;
  // The size is set before Build because the page control is later expected to cover exactly the
  // frame's rectangle.
  frame.resize(640, 420);
  frame.Build(*Layout({{255, 0, 0, 0, 0, "Plat", "TRUE", 0},
                       {1, 120, 8, 200, 24, "Lot", "TRUE", 0},
                       {6, 120, 40, 300, 24, "Subdivision", "TRUE", 0},
                       {255, 0, 0, 0, 0, "Survey", "TRUE", 1},
                       {13, 120, 8, 100, 24, "Township", "TRUE", 1},
                       {1, 120, 40, 100, 24, "Lot", "TRUE", 1},
                       {15, 300, 8, 300, 300, "Acreage", "TRUE", 1},
                       {6, 120, 72, 300, 24, "Subdivision", "TRUE", 1}}),
              client_, nullptr);
  ASSERT_NE(frame.PageControl, nullptr);
  ASSERT_EQ(frame.PageControl->count(), 2);
  EXPECT_EQ(frame.PageControl->tabText(0), "Plat");
  EXPECT_EQ(frame.PageControl->tabText(1), "Survey");
  EXPECT_EQ(frame.PageControl->geometry(), frame.rect());
  // With pages, a field's parent is the sheet of its own tab; with a single tab it is the frame
  // itself.
  EXPECT_EQ(Control(frame, 0, 1)->parentWidget(), frame.Tabs[0]->Sheet);
  EXPECT_EQ(frame.FindAcreage(*frame.Tabs[1])->parentWidget(), frame.Tabs[1]->Sheet);
  EXPECT_EQ(frame.FindAcreage(*frame.Tabs[0]), nullptr);

  TLand survey;
  survey.LandType() = "1";
  survey.Township() = "39";
  survey.Lots() = "4";
  survey.Sections() = "03ALL; ";
  frame.DisplayLand(survey);
  EXPECT_EQ(frame.PageControl->currentIndex(), 1);
  EXPECT_EQ(Control(frame, 1, 13)->Text(), "39");
  EXPECT_EQ(Control(frame, 0, 1)->Text(), "");  // another tab keeps its text

  TLand back;
  frame.RetrieveLand(back);
  EXPECT_EQ(back.LandType(), "1");
  EXPECT_EQ(back.Township(), "39");
  EXPECT_EQ(back.Sections(), "03ALL; ");

  frame.PageControl->setCurrentIndex(0);  // the user picks the first page
  Control(frame, 0, 1)->SetText("9");
  // The land still holds township "39" and sections "03ALL; " from the previous call. Both come
  // back empty because the first page has neither field, so RetrieveLand clears what the shown
  // page lacks instead of merging.
  frame.RetrieveLand(back);
  EXPECT_EQ(back.LandType(), "0");
  EXPECT_EQ(back.Lots(), "9");
  EXPECT_EQ(back.Township(), "");  // only that page's fields
  EXPECT_EQ(back.Sections(), "");

  // "LOCATES" goes to the first tab's subdivision, whichever page is shown.
  frame.PageControl->setCurrentIndex(1);
  frame.Locates();
  EXPECT_EQ(Control(frame, 0, 6)->Text(), "LOCATES");
  EXPECT_EQ(Control(frame, 1, 6)->Text(), "");
  // SetFieldText writes every tab, GetField reads the first that has the type.
  frame.SetFieldText(1, "  12 ");
  EXPECT_EQ(Control(frame, 0, 1)->Text(), "12");
  EXPECT_EQ(Control(frame, 1, 1)->Text(), "12");
  frame.SetFieldText(13, "40");
  EXPECT_EQ(frame.GetField(13), "40");
  // No tab has type 14, so the lookup yields an empty text and no error.
  EXPECT_EQ(frame.GetField(14), "");

  // With two tabs a negative number is refused, unlike with one tab, where "-3" is accepted.
  for (const char* landType : {"2", "-1"}) {
    TLand land;
    land.LandType() = landType;
    ExpectInvalidTab([&] { frame.DisplayLand(land); });
  }
}

TEST_F(LandFrameTest, TabsAreFoundByTheirNumberNotTheirPlace) {
  TfraLand frame;
  frame.Build(*Layout({{255, 0, 0, 0, 0, "Three", "TRUE", 3},
                       {1, 120, 8, 200, 24, "Lot", "TRUE", 3},
                       {255, 0, 0, 0, 0, "One", "TRUE", 1},
                       {1, 120, 8, 200, 24, "Lot", "TRUE", 1}}),
              client_, nullptr);
  TLand land;
  land.Lots() = "5";
  land.LandType() = "1";
  frame.DisplayLand(land);
  // Tab number 1 stands second in the layout, so the page at position 1 opens. Here number and
  // position happen to agree; the tab numbered 3 at position 0 is what separates the two.
  EXPECT_EQ(frame.PageControl->currentIndex(), 1);
  EXPECT_EQ(Control(frame, 1, 1)->Text(), "5");
  land.LandType() = "3";  // a number not below the tab count names no tab
  ExpectInvalidTab([&] { frame.DisplayLand(land); });
  land.LandType() = "0";  // below the count, but no tab has it
  ExpectInvalidTab([&] { frame.DisplayLand(land); });
  TLand back;
  // Going back, the frame writes the tab's own number, so the page at position 0 gives "3".
  frame.PageControl->setCurrentIndex(0);
  frame.RetrieveLand(back);
  EXPECT_EQ(back.LandType(), "3");
}

TEST_F(LandFrameTest, HiddenEntriesMakeNoFieldAndAHiddenTabNoPage) {
  TfraLand frame;
  // The entries try several spellings of the visible flag: "FALSE", "0" and "false" hide an entry,
  // while "TRUE", "1" and "-1" show it. The Arb entry is visible itself but belongs to a hidden
  // tab, so it makes no field either. One tab remains, hence no page control.
  frame.Build(*Layout({{255, 0, 0, 0, 0, "Land", "TRUE", 0},
                       {1, 120, 8, 200, 24, "Lot", "FALSE", 0},
                       {3, 120, 40, 200, 24, "Block", "0", 0},
                       {15, 300, 8, 300, 300, "Acreage", "false", 0},
                       {13, 120, 72, 200, 24, "Township", "1", 0},
                       {14, 120, 104, 200, 24, "Range", "-1", 0},
                       {255, 0, 0, 0, 0, "Hidden", "FALSE", 1},
                       {2, 120, 8, 200, 24, "Arb", "TRUE", 1}}),
              client_, nullptr);
  ASSERT_EQ(frame.Tabs.size(), 1u);
  EXPECT_EQ(frame.PageControl, nullptr);
  std::vector<int> types;
  for (const auto& field : frame.Tabs[0]->Fields) types.push_back(field->FieldType);
  EXPECT_EQ(types, (std::vector<int>{13, 14}));
  EXPECT_EQ(frame.findChild<TfraAcreage*>(), nullptr);
  EXPECT_EQ(frame.findChildren<TUberControl*>().size(), 2u);
  TLand land;
  land.Lots() = "5";
  land.Township() = "39";
  frame.DisplayLand(land);
  TLand back;
  back.Lots() = "old";
  frame.RetrieveLand(back);
  EXPECT_EQ(back.Lots(), "");  // a type the tab lacks reads empty
  EXPECT_EQ(back.Township(), "39");
}

TEST_F(LandFrameTest, ALayoutWithoutATabBuildsNothing) {
  TfraLand frame;
  std::unique_ptr<TLFOptions> layout = EveryType(0);
  layout->Delete(0);  // the tab entry
  frame.Build(*layout, client_, nullptr);
  EXPECT_TRUE(frame.Tabs.empty());
  EXPECT_TRUE(frame.findChildren<QWidget*>().isEmpty());
  TLand land;
  ExpectInvalidTab([&] { frame.DisplayLand(land); });
  ExpectInvalidTab([&] { frame.SetValidatedLand(land, rtl::TStringList()); });
  try {
    // RetrieveLand has no land type to check; it fails on fetching the first tab from an empty
    // list, so the message differs from that of DisplayLand. GetField, SetFieldText and Locates
    // merely find nothing to work on.
    frame.RetrieveLand(land);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
  EXPECT_EQ(frame.GetField(1), "");
  frame.SetFieldText(1, "x");
  frame.Locates();
  EXPECT_TRUE(frame.findChildren<QWidget*>().isEmpty());
}

TEST_F(LandFrameTest, BoundsComeFromTwelfthsWithTheCaptionLeftOfTheEditor) {
  TfraLand frame;
  std::unique_ptr<TLFOptions> layout = Layout({{255, 0, 0, 0, 0, "Land", "TRUE", 0}});
  // The four texts are raw layout values in twelfths, and bounds is the resulting rectangle with
  // the caption included. In the first case 1206 / 12 = 100.5 rounds to 100, and 80 for the
  // caption gives a left of 20; the right edge is 100 + 100 = 200. Halves round to the even
  // neighbour, so 101.5 becomes 102.
  struct Case {
    int type;
    const char *left, *top, *width, *height;
    TLF::TRect bounds;
  } cases[] = {
      {4, "1206", "300", "1200", "300", {20, 25, 200, 50}},  // 100.5 rounds to 100
      {4, "1218", "306", "1206", "294", {22, 26, 202, 50}},  // 101.5 to 102, 25.5 to 26, 24.5 to 24
      {12, "1206", "300", "1200", "600", {100, 25, 200, 75}},  // the memo's caption is above
      {15, "2400", "120", "3600", "3600", {200, 10, 500, 310}},
      {22, "960", "0", "1200", "288", {0, 0, 180, 24}},
      {1, "abc", "12x", "", "288", {-80, 1, 0, 25}},  // tolerant numbers
  };
  for (const Case& c : cases) {
    TLFOption* o = layout->NewItem();
    o->FieldType() = std::to_string(c.type);
    o->Left() = c.left;
    o->Top() = c.top;
    o->Width() = c.width;
    o->Height() = c.height;
    o->Visible() = "TRUE";
    o->Tab() = "0";
  }
  frame.Build(*layout, client_, nullptr);
  // Every case must yield a field, and in layout order, because the loop below matches fields to
  // cases by position.
  ASSERT_EQ(frame.Tabs[0]->Fields.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const TLF& field = *frame.Tabs[0]->Fields[i];
    const TLF::TRect& b = field.Bounds;
    EXPECT_EQ(b.Left, cases[i].bounds.Left);
    EXPECT_EQ(b.Top, cases[i].bounds.Top);
    EXPECT_EQ(b.Right, cases[i].bounds.Right);
    EXPECT_EQ(b.Bottom, cases[i].bounds.Bottom);
    // Only the control's position is snapped; Bounds keeps the exact numbers. A left of 20 gives
    // (20 + 4) / 8 * 8 = 24, and -80 gives -76 / 8 = -9, so -72.
    if (field.Control) {  // on the 8 by 4 grid
      EXPECT_EQ(field.Control->x() % 8, 0);
      EXPECT_EQ(field.Control->y() % 4, 0);
      EXPECT_EQ(field.Control->x(), (b.Left + 4) / 8 * 8);  // (-80 + 4) / 8 rounds toward zero
    } else {
      // The selector is placed exactly on its bounds without the grid: its top stays at 10, which
      // is no multiple of 4. QRect takes a width and a height, hence the subtractions.
      EXPECT_EQ(field.Acreage->geometry(),
                QRect(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top));
    }
  }
}

TEST_F(LandFrameTest, PickListsComeThroughTheClientSortedAndTakeTypedText) {
  TfraLand frame;
  frame.Build(*EveryType(0), client_, nullptr);
  auto entries = [](TUberControl* c) {
    std::vector<std::string> out;
    // The cast is unchecked, so the helper may be used only on fields whose editor is a combo box,
    // as types 5 and 6 are.
    auto* combo = static_cast<QComboBox*>(c->Editor());
    for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
    EXPECT_TRUE(combo->isEditable());
    return out;
  };
  EXPECT_EQ(entries(Control(frame, 0, 5)),
            (std::vector<std::string>{"ELM ADDITION", "OAK HILLS ADDITION"}));
  EXPECT_EQ(entries(Control(frame, 0, 6)),
            (std::vector<std::string>{"ASPEN", "EAGLE BROOK", "FOX MILL"}));
  EXPECT_EQ(PickListRequests("4"), 1);
  EXPECT_EQ(PickListRequests("5"), 1);
  TLand land;
  land.Subdivision() = "NEW PLAT";  // not in the list: typed text stays
  // This differs from a list entry only in case. It must come back as given, neither replaced by
  // "ELM ADDITION" nor turned into capitals.
  land.Addition() = "elm addition";
  frame.DisplayLand(land);
  TLand back;
  frame.RetrieveLand(back);
  EXPECT_EQ(back.Subdivision(), "NEW PLAT");
  EXPECT_EQ(back.Addition(), "elm addition");

  // A second build reads the cached lists; a list the service cannot give stops the build.
  frame.Build(*EveryType(0), client_, nullptr);
  EXPECT_EQ(PickListRequests("5"), 1);
  // The cached lists belong to the county, so a new county forces a fresh request, which the
  // failure rule then answers with status 500. Without the change the build would find its lists
  // cached and never meet the failure.
  client_.County = "Other";
  service_->SetFailure("GETPICKLIST", tools::ParseFailRule("status:500:Busy"));
  EXPECT_THROW(frame.Build(*EveryType(0), client_, nullptr), Exception);
}

TEST_F(LandFrameTest, TheAutoChainChoiceFollowsTheSettings) {
  for (const char* shown : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(shown);
    autoChainShown_ = shown;
    // Each pass uses a client of its own, so nothing loaded under the previous setting can be
    // reused.
    TSearchManagerClient client;
    client.LinkURI = client.HomeURI = service_->BaseURL("/link");
    client.County = "Kane";
    TfraLand frame;
    frame.Build(*EveryType(0), client, nullptr);
    TUberControl* autoChain = Control(frame, 0, lftAutoChain);
    // isHidden tells whether the control itself was hidden. isVisible would be false in both
    // passes, because the frame is never shown.
    EXPECT_EQ(autoChain->isHidden(), std::string(shown) == "FALSE");
    auto* combo = static_cast<QComboBox*>(autoChain->Editor());
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "True");  // in this order, not sorted
    EXPECT_EQ(combo->itemText(1), "False");
    // The choice has a value in both passes, so a hidden control still reports "True".
    EXPECT_EQ(frame.GetField(lftAutoChain), "True");
    // The text selects the entry that matches regardless of case, and reading it back gives the
    // entry's own spelling.
    frame.SetFieldText(lftAutoChain, "false");
    EXPECT_EQ(frame.GetField(lftAutoChain), "False");
    // The two-argument form must empty the caller's string when the type is missing, so the string
    // starts with old text.
    std::string text = "stale";
    frame.GetField(77, text);  // a type the layout lacks
    EXPECT_EQ(text, "");
  }
}

TEST_F(LandFrameTest, ValidatedFieldsAreTakenOverOnlyWhenNamed) {
  TfraLand frame;
  frame.Build(*EveryType(0), client_, nullptr);
  TLand typed;
  for (const auto& [type, field] : kLandFields) (typed.*field)() = "TYPED";
  frame.DisplayLand(typed);
  TLand validated;
  for (const auto& [type, field] : kLandFields) (validated.*field)() = " OK" + std::to_string(type);
  validated.Sections() = "01ALL; ";
  rtl::TStringList names;
  for (const char* name :
       {"idxVL_PreviousArb", "idxVL_Addition", "idxVL_Subdivision", "idxVL_Type", "idxVL_Book",
        "idxVL_Page", "idxVL_Abstract", "idxVL_PID", "idxVL_Township", "idxVL_Range",
        "idxVL_AbstractName", "idxVL_Parcel", "idxVL_PreviousParcel", "idxVL_Lots", "idxVL_Units"})
    names.Add(std::string(name) + "=1");
  names.SetValues("idxVL_Range", "");  // named without a value: not taken
  frame.SetValidatedLand(validated, names);
  // Of the 15 names, 12 take effect. Range lost its value, and Lots and Units stay as typed
  // although they are named with a value. Types 3 and 12 are not named at all.
  const std::map<int, bool> taken = {{0, false}, {1, false}, {2, false},  {3, false}, {4, true},
                                     {5, true},  {6, true},  {7, true},   {8, true},  {9, true},
                                     {10, true}, {11, true}, {12, false}, {13, true}, {14, false},
                                     {16, true}, {19, true}, {20, true}};
  for (const auto& [type, expected] : taken)
    EXPECT_EQ(Control(frame, 0, type)->Text(), expected ? "OK" + std::to_string(type) : "TYPED")
        << type;
  // Neither the typed land nor the call sets a selection: the validated land has sections "01ALL;
  // ", but the masks remain empty.
  EXPECT_TRUE(frame.FindAcreage(*frame.Tabs[0])->Masks == TSectionMasks{});
}

TEST_F(LandFrameTest, ChangesReachTheOwnerFormOnlyWhenNotQuiet) {
  QObject form;
  struct Case {
    bool quiet;
    QObject* owner;
    bool anyChange;
  } cases[] = {{false, &form, true}, {true, &form, false}, {false, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.quiet << (c.owner != nullptr));
    TfraLand frame;
    // Quiet and the owner are fixed before the signals are connected, and connecting after Build
    // keeps changes made while building out of the counts.
    frame.Quiet = c.quiet;
    frame.Build(*EveryType(0), client_, c.owner);
    EXPECT_EQ(frame.OwnerForm, c.owner);
    int changes = 0, anyChanges = 0;
    QObject::connect(&frame, &TfraLand::OnChange, [&] { ++changes; });
    QObject::connect(&frame, &TfraLand::AnyChange, [&] { ++anyChanges; });
    // The three kinds of editor are each changed once: a line edit through its control, the memo
    // directly through its editor, and the acreage selector through a menu action. OnChange
    // reports all three in every case; AnyChange needs an owner and a frame that is not quiet.
    Control(frame, 0, 1)->SetText("5");
    static_cast<QPlainTextEdit*>(Control(frame, 0, 12)->Editor())->setPlainText("note");
    frame.FindAcreage(*frame.Tabs[0])->mnuDeselectWholeSectionClick(0);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(anyChanges, c.anyChange ? 3 : 0);
  }
}

TEST_F(LandFrameTest, TypedLettersBecomeCapitalsAndCtrlEnterMovesOn) {
  TfraLand frame;
  frame.Build(*Layout({{255, 0, 0, 0, 0, "Land", "TRUE", 0},
                       {1, 120, 8, 200, 24, "Lot", "TRUE", 0},
                       {6, 120, 40, 300, 24, "Subdivision", "TRUE", 0},
                       {13, 120, 72, 200, 24, "Township", "TRUE", 0}}),
              client_, nullptr);
  frame.show();
  frame.activateWindow();
  // Keyboard focus is given only to widgets in the active window, so the frame must be shown and
  // active before setFocus has an effect that focusWidget can report.
  QApplication::setActiveWindow(&frame);
  QWidget* lot = Control(frame, 0, 1)->Editor();
  lot->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), lot);
  // The key code is the capital letter, as Qt numbers its keys, but the text is the small letter.
  // The capitals in the result therefore come from the control, not from the event.
  for (QChar c : QString("lot 5a")) Key(lot, c.toUpper().unicode(), QString(c));
  EXPECT_EQ(Control(frame, 0, 1)->Text(), "LOT 5A");

  Key(lot, Qt::Key_Return, "\r");
  EXPECT_EQ(QApplication::focusWidget(), lot);
  Key(lot, Qt::Key_Return, "\r", Qt::ControlModifier);
  QWidget* subdivision = Control(frame, 0, 6)->Editor();
  // In an editable combo box the inner line edit may hold the focus, so a descendant counts as
  // well.
  EXPECT_TRUE(QApplication::focusWidget() == subdivision ||
              subdivision->isAncestorOf(QApplication::focusWidget()));
  // The event goes to whichever widget really has the focus. It also uses the keypad's Enter,
  // which Qt reports as a key different from Return.
  Key(QApplication::focusWidget(), Qt::Key_Enter, "\r", Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), Control(frame, 0, 13)->Editor());
}

TEST_F(LandFrameTest, BuildingAgainReplacesEverythingOfTheEarlierBuild) {
  TfraLand frame;
  const std::unique_ptr<TLFOptions> twoTabs =
      Layout({{255, 0, 0, 0, 0, "A", "TRUE", 0},
              {1, 120, 8, 200, 24, "Lot", "TRUE", 0},
              {255, 0, 0, 0, 0, "B", "TRUE", 1},
              {15, 300, 8, 300, 300, "Acreage", "TRUE", 1}});
  frame.Build(*twoTabs, client_, nullptr);
  // A QPointer turns null when its object is deleted. No event loop runs between the two builds,
  // so null pointers afterwards prove that Build deleted the old widgets itself before returning.
  QPointer<QTabWidget> pages = frame.PageControl;
  QPointer<TUberControl> lot = Control(frame, 0, 1);
  QPointer<TfraAcreage> acreage = frame.FindAcreage(*frame.Tabs[1]);
  bool destroyed = false;
  QObject::connect(pages.data(), &QObject::destroyed, [&] { destroyed = true; });

  frame.Build(*twoTabs, client_, nullptr);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(pages.isNull());
  EXPECT_TRUE(lot.isNull());
  EXPECT_TRUE(acreage.isNull());
  EXPECT_EQ(frame.findChildren<QTabWidget*>().size(), 1u);
  EXPECT_EQ(frame.findChildren<TfraAcreage*>().size(), 1u);
  EXPECT_EQ(frame.findChildren<TUberControl*>().size(), 1u);

  // One tab after two: the fields stand on the frame and the pages are gone.
  QPointer<TfraAcreage> second = frame.FindAcreage(*frame.Tabs[1]);
  frame.Build(
      *Layout({{255, 0, 0, 0, 0, "A", "TRUE", 0}, {15, 0, 0, 300, 300, "Acreage", "TRUE", 0}}),
      client_, nullptr);
  EXPECT_EQ(frame.PageControl, nullptr);
  EXPECT_TRUE(frame.findChildren<QTabWidget*>().isEmpty());
  EXPECT_TRUE(second.isNull());
  QPointer<TfraAcreage> direct = frame.FindAcreage(*frame.Tabs[0]);
  ASSERT_FALSE(direct.isNull());
  // Options without any entry still clear the frame: the earlier selector is deleted and nothing
  // takes its place.
  frame.Build(TLFOptions(), client_, nullptr);
  EXPECT_TRUE(direct.isNull());
  EXPECT_TRUE(frame.findChildren<QWidget*>().isEmpty());
}

// ---- the read-only twin ----

TEST_F(LandFrameTest, TheViewHasSixViewFieldsPerTabAndItsLayoutFields35Lower) {
  TfraLandVL view;
  view.Build(*Layout({{255, 0, 0, 0, 0, "A", "TRUE", 0},
                      {0, 100, 25, 200, 24, "Unit", "TRUE", 0},
                      {1, 100, 60, 200, 24, "Lot", "TRUE", 0},
                      {15, 300, 100, 200, 200, "Acreage", "TRUE", 0},
                      {255, 0, 0, 0, 0, "B", "TRUE", 1},
                      {13, 100, 25, 200, 24, "Township", "TRUE", 1}}),
             client_, nullptr);
  ASSERT_EQ(view.Tabs.size(), 2u);
  for (const auto& tab : view.Tabs) {
    // Extra is 0 for fields from the layout and 1 to 6 for the view's own. Action and date come
    // before the layout fields and the four replat fields after them, on every tab, however few
    // fields its layout has.
    std::vector<int> extras;
    for (const auto& field : tab->Fields) extras.push_back(field->Extra);
    const std::vector<int> expected = tab->TabIndex == 0
                                          ? std::vector<int>{1, 2, 0, 0, 0, 3, 4, 5, 6}
                                          : std::vector<int>{1, 2, 0, 3, 4, 5, 6};
    EXPECT_EQ(extras, expected);
    // Each row gives the fixed place of a view field; the layout does not move it. The right
    // column starts at 285, which is 15 plus the width of 250 plus a gap of 20. The replat fields
    // start hidden because no land has been displayed yet.
    struct View {
      uint8_t kind;
      const char* caption;
      int left, top;
      bool shown;
    } views[] = {{1, "Action", 15, 10, true},          {2, "Date", 285, 10, true},
                 {3, "Arbs (Replat)", 15, 450, false}, {4, "Units (Replat)", 285, 450, false},
                 {5, "Lots (Replat)", 15, 482, false}, {6, "Blocks (Replat)", 285, 482, false}};
    for (const View& v : views) {
      TUberControl* field = view.ViewField(*tab, v.kind);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->Caption(), v.caption);
      EXPECT_TRUE(field->ReadOnly());
      EXPECT_EQ(field->isHidden(), !v.shown) << v.caption;
      EXPECT_EQ(field->CaptionWidth(), 80);
      EXPECT_EQ(field->CharCase, ecNormal);
      // ViewField returns only the control, so the field record with the bounds has to be searched
      // by its Extra number.
      const TLF* lf = nullptr;
      for (const auto& f : tab->Fields)
        if (f->Extra == v.kind) lf = f.get();
      EXPECT_EQ(lf->Bounds.Left, v.left);
      EXPECT_EQ(lf->Bounds.Top, v.top);
      EXPECT_EQ(lf->Bounds.Right - lf->Bounds.Left, 250);
      EXPECT_EQ(lf->Bounds.Bottom - lf->Bounds.Top, 24);
    }
  }
  const TLF* unit = view.FindField(*view.Tabs[0], 0);
  EXPECT_EQ(unit->Bounds.Top, 60);  // 25 in the entry frame
  // The layout says 100, and the shift of 35 applies to the acreage selector as well as to
  // controls.
  EXPECT_EQ(view.FindField(*view.Tabs[0], 15)->Bounds.Top, 135);
  EXPECT_TRUE(unit->Control->ReadOnly());
  // Lookups by type see only the layout fields.
  view.SetFieldText(0, "U1");
  EXPECT_EQ(unit->Control->Text(), "U1");
  EXPECT_EQ(view.ViewField(*view.Tabs[0], 1)->Text(), "");
}

TEST_F(LandFrameTest, TheViewShowsActionDateAndReplatFieldsOfAReplat) {
  TfraLandVL view;
  view.Build(*Layout({{255, 0, 0, 0, 0, "A", "TRUE", 0},
                      {0, 100, 25, 200, 24, "Unit", "TRUE", 0},
                      {15, 300, 60, 200, 200, "Acreage", "TRUE", 0}}),
             client_, nullptr);
  // The action counts as a replat after trimming and without regard to case, but only as a whole
  // word, so "REPLATTED" does not qualify. The cases share one view, so "vacate" after "REPLAT"
  // also checks that the replat fields are emptied and hidden again.
  struct Case {
    const char* action;
    bool replat;
  } cases[] = {
      {" replat ", true}, {"REPLAT", true}, {"vacate", false}, {"", false}, {"REPLATTED", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    TVLand land;
    land.Units() = "U7";
    land.Action() = c.action;
    land.PlatDate() = "02/03/2004";
    land.ReplatArbs() = "a1";
    land.ReplatUnits() = "u2";
    land.ReplatLots() = "l3";
    land.ReplatBlocks() = "b4";
    land.Sections() = "07ALL; ";
    view.DisplayLand(land);
    const TLFTab& tab = *view.Tabs[0];
    EXPECT_EQ(view.FindField(tab, 0)->Control->Text(), "U7");
    // The text is shown in capitals but keeps its blanks: " replat " appears as " REPLAT ",
    // although the replat test ignores them.
    EXPECT_EQ(view.ViewField(tab, 1)->Text(), QString(c.action).toUpper().toStdString());
    EXPECT_EQ(view.ViewField(tab, 2)->Text(), "02/03/2004");
    EXPECT_FALSE(view.ViewField(tab, 1)->isHidden());
    const char* replat[] = {"A1", "U2", "L3", "B4"};
    for (uint8_t kind = 3; kind <= 6; ++kind) {
      TUberControl* field = view.ViewField(tab, kind);
      EXPECT_EQ(field->Text(), c.replat ? replat[kind - 3] : "") << int(kind);
      EXPECT_EQ(field->isHidden(), !c.replat) << int(kind);
    }
    // Index 6 is section 07, the one the land names.
    EXPECT_FALSE(view.FindAcreage(tab)->Masks.IsEmpty(6));
  }
  // Nothing can be typed; the acreage selector still takes clicks.
  view.show();
  QWidget* unit = view.FindField(*view.Tabs[0], 0)->Control->Editor();
  Key(unit, Qt::Key_X, "x");
  EXPECT_EQ(view.FindField(*view.Tabs[0], 0)->Control->Text(), "U7");
  TfraAcreage* acreage = view.FindAcreage(*view.Tabs[0]);
  int changes = 0;
  QObject::connect(&view, &TfraLand::OnChange, [&] { ++changes; });
  acreage->Section = 0;
  // With argument 0 this call selects the whole of the current section, despite its name: section
  // 01 was empty before and appears as "01ALL" in the text read back. Section 07 from the
  // displayed land stays selected beside it.
  acreage->mnuDeselectWholeSectionClick(0);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(acreage->Masks.IsEmpty(0));
  TLand back;
  view.RetrieveLand(back);
  EXPECT_EQ(back.Sections(), "01ALL; +07ALL; ");
  EXPECT_EQ(back.Units(), "U7");
  EXPECT_EQ(back.Action(), "");  // view fields are not read
}

}  // namespace
}  // namespace corvinel
