/*
 * Checks the index record classes from small parts up to whole lists: XML in both directions,
 * copying and comparing, column lookup, text and sort keys, party names, section masks, merging
 * and related chains. The tests build records in memory through the helpers of RecordTestUtil.h or
 * read them from XML fixtures, then compare fields or the full XML text. TIndex and TVIndex run
 * through the same helpers and tables wherever their layouts can be compared; they differ in their
 * land fields, which shifts the later column numbers. Tests are independent of each other except
 * for the global nickname state, which NickNameTest resets before and after each of its tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Conversions.h"
#include "core/Index.h"
#include "core/NickNames.h"
#include "core/Sections.h"
#include "core/tests/RecordTestUtil.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::AddParty;
using testing::ExpectRoundTrip;
using testing::FillFields;
using testing::ReadFixture;
using testing::RoundTripCase;
using testing::RunRoundTripCases;

// A record with something in every sub-list, so that composites show what they lose.
void FillIndex(TIndexRecord& record, TDataObjectList& lands) {
  // Must come first, since the next lines replace some of the values it sets.
  FillFields(record);
  record.Changed() = "";  // a record's own merge mark is left out of Equals
  // The line break and the markup characters have to be escaped on writing and restored on
  // reading, so a round trip shows a loss of either.
  record.Comment() = "first line\r\nsecond <line> & 'more'";
  record.Selected = true;
  AddParty(record.Grantors(), "SMITH", "JOHN", "A");
  AddParty(record.Grantors(), "DOE", "JANE");
  // A party without a first name stands for a company, the form in which Full has no comma.
  AddParty(record.Grantees(), "ACME CORP", "");
  // The list is a parameter because the two record classes hold different land classes; each
  // caller passes the one of its concrete record.
  FillFields(*lands.NewItem(), "a");
  FillFields(*lands.NewItem(), "b");
  FillFields(*record.Relateds().NewItem());
  FillFields(*record.Addresses().NewItem());
  FillFields(*record.UserFields().NewItem());
}

// Each case gives a name for the failure message, a factory for an empty object and a function
// that fills it. A new record class needs its own entry here to be covered.
TEST(IndexRecords, RoundTripEveryClass) {
  RunRoundTripCases({
      {"TRelated", [] { return std::make_unique<TRelated>(); },
       [](TDataObject& r) { FillFields(r); }},
      {"TParty", [] { return std::make_unique<TParty>(); }, [](TDataObject& r) { FillFields(r); }},
      {"TLand", [] { return std::make_unique<TLand>(); }, [](TDataObject& r) { FillFields(r); }},
      {"TVLand", [] { return std::make_unique<TVLand>(); }, [](TDataObject& r) { FillFields(r); }},
      {"TAddress", [] { return std::make_unique<TAddress>(); },
       [](TDataObject& r) { FillFields(r); }},
      {"TUserField", [] { return std::make_unique<TUserField>(); },
       [](TDataObject& r) { FillFields(r); }},
      {"TIndex", [] { return std::make_unique<TIndex>(); },
       [](TDataObject& r) {
         // The runner only knows TDataObject. The cast is valid because the factory of the same
         // entry made a TIndex, so factory and filler must be kept in step.
         auto& index = static_cast<TIndex&>(r);
         FillIndex(index, index.Lands());
       }},
      {"TVIndex", [] { return std::make_unique<TVIndex>(); },
       [](TDataObject& r) {
         auto& index = static_cast<TVIndex&>(r);
         FillIndex(index, index.Lands());
       }},
  });
}

TEST(IndexRecords, FieldTablesMatchTheStoredNames) {
  // Element and attribute names are what stored documents and the service rely on.
  struct Case {
    // A reference, not a copy: the records must be declared before the table and outlive it.
    const TDataObject& Record;
    const char* Element;
    // The highest valid field index, not the number of fields: 4 means the five fields 0 to 4.
    int High;
    const char* FirstName;
    const char* LastName;
  };
  TRelated related;
  TParty party;
  TLand land;
  TVLand vland;
  TAddress address;
  TUserField userField;
  TIndex index;
  TVIndex vindex;
  const Case cases[] = {
      {related, "Related", 4, "RBookType", "RDocNo"},
      {party, "Name", 4, "Last", "SoundexMatch"},
      {land, "Legal", 23, "Arbs", "Quarters"},
      {vland, "Legal", 27, "Arbs", "ReplatBlocks"},
      {address, "Address", 11, "Addressee", "RetAddress"},
      {userField, "UserField", 4, "sUserField1", "sUserField5"},
      {index, "Index", 24, "ID", "iFlags"},
      {vindex, "Index", 24, "ID", "iFlags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Element);
    EXPECT_STREQ(c.Record.ElementName(), c.Element);
    EXPECT_EQ(c.Record.FieldHigh(), c.High);
    EXPECT_STREQ(c.Record.FieldDef(0).Name, c.FirstName);
    EXPECT_STREQ(c.Record.FieldDef(c.High).Name, c.LastName);
    // Every definition must carry its own position as Index. Inserting a field without renumbering
    // those after it fails here.
    for (int i = 0; i <= c.High; ++i) EXPECT_EQ(c.Record.FieldDef(i).Index, i);
  }
  // The replat lots carry the database name of the replat units.
  EXPECT_STREQ(vland.FieldDef(26).DBName, "szReplatUnits");
  // Field 21 is Sections: the column tests put Land.Sections at 61 and the first land column at
  // 40, and 61 - 40 = 21.
  EXPECT_EQ(vland.FieldDef(21).DataType, dftNumberText);
  // Field 9 is Consideration, whose sort key depends on this type.
  EXPECT_EQ(index.FieldDef(9).DataType, dftMoney);
}

TEST(IndexRecords, ExactXmlOfASmallRecord) {
  TIndex record;
  record.ID() = "7";
  record.DocNo() = "2004-123";
  record.Comment() = "A\r\nB";
  record.Changed() = "!**!";  // a whole "!**!" is never written
  AddParty(record.Grantees(), "DOE", "JANE");
  AddParty(record.Grantors(), "SMITH", "JOHN");
  TLand* land = record.Lands().NewItem();
  land->Lots() = "7";
  record.Relateds().NewItem()->RDocNo() = "99";
  // Compares the whole text, so a change in attribute order, line breaks or indentation fails just
  // as a wrong value does.
  EXPECT_EQ(record.ToXMLString(), ReadFixture("index_small.xml"));
}

TEST(IndexRecords, ReadsASearchResultDocument) {
  TIndexes list;
  list.FromXMLString(ReadFixture("index_result.xml"));
  // Stops the test here on a wrong count, because Items is indexed right below. The other ASSERT
  // lines on counts serve the same purpose.
  ASSERT_EQ(list.Count(), 2);
  const TIndex& first = *list.Items(0);
  EXPECT_EQ(first.ID(), "101");
  EXPECT_EQ(first.Consideration(), "$1,234.50");
  EXPECT_EQ(first.Comment(), "FIRST LINE\r\nSECOND LINE");
  EXPECT_TRUE(first.Selected);
  ASSERT_EQ(first.Grantors().Count(), 2);
  // Names are completed on reading.
  const TParty& smith = *first.Grantors().Items(0);
  EXPECT_EQ(smith.Last(), "SMITH");
  EXPECT_EQ(smith.First(), "JOHN");
  // Everything after the first name goes into Middle, including a suffix such as JR.
  EXPECT_EQ(smith.Middle(), "PAUL JR");
  EXPECT_EQ(first.Grantors().Items(1)->Full(), "DOE, JANE");
  ASSERT_EQ(first.Grantees().Count(), 1);
  EXPECT_EQ(first.Grantees().Items(0)->Last(), "ACME CORP");
  ASSERT_EQ(first.Lands().Count(), 1);
  EXPECT_EQ(first.Lands().Items(0)->Subdivision(), "OAK HILLS");
  ASSERT_EQ(first.Addresses().Count(), 1);
  // StreetLine is put together from the separate address fields on each call.
  EXPECT_EQ(first.Addresses().Items(0)->StreetLine(), "100 N MAIN ST APT #4");
  ASSERT_EQ(first.UserFields().Count(), 1);
  EXPECT_EQ(first.UserFields().Items(0)->sUserField5(), "APN-77");
  ASSERT_EQ(first.Relateds().Count(), 1);
  EXPECT_EQ(first.Relateds().Items(0)->RDocType(), "MTG");
  // The two grantors decide this; the other sub-lists checked above have one item each.
  EXPECT_EQ(first.SubRowCount(), 2);
  // "false" is not a true text; the nested Index of an unknown element is not a record.
  EXPECT_FALSE(list.Items(1)->Selected);
  EXPECT_EQ(list.Items(1)->SubRowCount(), 0);
}

TEST(IndexRecords, MalformedXmlIsAnException) {
  TIndex record;
  // The first text closes Body while Index is still open, the second ends before anything is
  // closed. Both must throw rather than leave a partly read result that looks complete.
  EXPECT_THROW(record.FromXMLString("<Body><Index ID=\"1\"></Body>"), Exception);
  TIndexes list;
  EXPECT_THROW(list.FromXMLString("<Body><Indexes>"), Exception);
}

TEST(IndexRecords, AssignCopiesSubListsDeeplyAndSelected) {
  TIndex source;
  FillIndex(source, source.Lands());
  TIndex target;
  // Something for Assign to remove: a grantee left over from before would show up in the XML
  // comparison below.
  AddParty(target.Grantees(), "OLD", "GRANTEE");
  target.Assign(source);
  EXPECT_TRUE(target.Selected);
  EXPECT_EQ(target.ToXMLString(), source.ToXMLString());
  // The copies are the target's own.
  source.Grantors().Items(0)->Last() = "CHANGED";
  source.Lands().Clear();
  EXPECT_EQ(target.Grantors().Items(0)->Last(), "SMITH");
  EXPECT_EQ(target.Lands().Count(), 2);
  // The copied item must name the target's list as its owner, not the list it was copied from.
  EXPECT_EQ(target.Grantors().Items(0)->Owner(), &target.Grantors());
}

// Equals is not symmetric: it skips Changed on the object it is called on, but not on the
// argument. With "Deleted" on stored, stored.Equals(fresh) is true and fresh.Equals(stored) is
// false, so the order matters to callers.
TEST(IndexRecords, EqualsIgnoresOnlyTheOwnChangedMark) {
  TIndex stored;
  stored.ID() = "1";
  TIndex fresh;
  fresh.ID() = "1";
  stored.Changed() = "Deleted";
  EXPECT_TRUE(stored.Equals(fresh));
  EXPECT_FALSE(fresh.Equals(stored));  // the other side's mark counts
  fresh.Selected = true;
  EXPECT_TRUE(stored.Equals(fresh));  // Selected is no field
  AddParty(fresh.Grantors(), "X", "Y");
  EXPECT_TRUE(stored.Equals(fresh));  // nor are the sub-lists
  fresh.DocNo() = "5";
  EXPECT_FALSE(stored.Equals(fresh));
}

TEST(IndexRecords, SelectedIsAlwaysWrittenAndReadTolerantly) {
  TIndex record;
  // Selected appears even when false, while the empty fields of a new record are left out of the
  // element.
  EXPECT_NE(record.ToXMLString().find("<Index Selected=\"FALSE\"/>"), std::string::npos);
  const struct {
    const char* Attribute;
    bool Selected;
  } cases[] = {{"Selected=\"TRUE\"", true},
               {"Selected=\" -1 \"", true},
               {"Selected=\"1\"", true},
               {"Selected=\"yes\"", false},
               {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attribute);
    TIndex read;
    // Starts from the opposite value, so that the reader has to set Selected itself. For the last
    // case this means a missing attribute turns an earlier TRUE back to false.
    read.Selected = !c.Selected;
    read.FromXMLString(std::string("<Body><Index ID=\"1\" ") + c.Attribute + "/></Body>");
    EXPECT_EQ(read.Selected, c.Selected);
  }
}

// ---- columns ----

TEST(IndexColumns, ColumnIndexOfQualifiedNames) {
  // Columns are the field tables laid end to end: Index 0 to 24, Related 25 to 29, Grantor 30 to
  // 34, Grantee 35 to 39, then Land from 40. TIndex has 24 land fields, so Address starts at 64;
  // TVIndex has 28, so it starts at 68. A field added to one section moves every column after it.
  // Unknown names give -1.
  const struct {
    const char* Name;
    int Index;
    int VIndex;
  } cases[] = {
      {"DocNo", 1, 1},
      {"Index.DocNo", 1, 1},
      {"index.DocNo", -1, -1},  // sections are case-sensitive
      {"Index.docno", -1, -1},  // so are field names
      {"Index.ID", 0, 0},
      {"Index.iFlags", 24, 24},
      {"Related.RBookType", 25, 25},
      {"Related.RDocNo", 29, 29},
      {"Grantor.Full", 33, 33},
      {"Grantee.Last", 35, 35},
      {"Land.Arbs", 40, 40},
      {"Land.Sections", 61, 61},
      {"Land.Quarters", 63, 63},
      {"Land.ReplatLots", -1, 66},
      {"Land.ReplatBlocks", -1, 67},
      {"Address.Addressee", 64, 68},
      {"Address.RetAddress", 75, 79},
      {"UserField.sUserField1", 76, 80},
      {"UserField.sUserField5", 80, 84},
      {"Party.Full", -1, -1},
      {"Grantor.DocNo", -1, -1},
      {"", -1, -1},
      {"Index.", -1, -1},
      {"Land.Sections.Extra", -1, -1},
  };
  TVIndex vrecord;
  // Calling through the base reference must give the TVIndex numbers, as code that only holds a
  // TIndexRecord relies on them.
  const TIndexRecord& asBase = vrecord;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TIndex::ColumnIndex(c.Name), c.Index);
    EXPECT_EQ(TVIndex::ColumnIndex(c.Name), c.VIndex);
    EXPECT_EQ(asBase.ColumnIndex(c.Name), c.VIndex);  // the record's own class decides
  }
}

TEST(IndexColumns, NameAndIndexAreInverseOnEveryColumn) {
  TIndex index;
  TVIndex vindex;
  const TIndexRecord* records[] = {&index, &vindex};
  // For TIndex the tables add up to 25 + 5 + 5 + 5 + 24 + 12 + 5 = 81 columns, so the last is 80.
  // The four extra land fields of TVIndex make it 84.
  EXPECT_EQ(TIndex::ColumnHigh(), 80);
  EXPECT_EQ(TVIndex::ColumnHigh(), 84);
  for (const TIndexRecord* record : records) {
    // The number tells the two classes apart in a failure message: 80 is TIndex, 84 is TVIndex.
    SCOPED_TRACE(record->ColumnHigh());
    for (int c = 0; c <= record->ColumnHigh(); ++c) {
      const std::string name = record->ColumnName(c);
      ASSERT_FALSE(name.empty()) << c;
      EXPECT_EQ(record->ColumnIndex(name), c) << name;
      // ColumnName gives "Section.Field" while the definition holds the bare field name, so the
      // part up to the dot is cut off.
      EXPECT_STREQ(record->ColumnDef(c).Name, name.substr(name.find('.') + 1).c_str());
    }
    // Values just outside both ends and far beyond them; all must yield empty results instead of
    // reading past a table.
    for (int c : {-1, -80, record->ColumnHigh() + 1, 1000}) {
      EXPECT_EQ(record->ColumnName(c), "");
      EXPECT_EQ(record->ColumnText(c), "");
      EXPECT_EQ(record->ColumnSortKey(c), "");
      // Out of range: an empty definition, not something left over.
      const TDataFieldDef def = record->ColumnDef(c);
      EXPECT_EQ(def.Index, -1);
      EXPECT_STREQ(def.Name, "");
      EXPECT_EQ(def.DataType, dftUntyped);
    }
  }
  // The same number means different columns: 68 is the first address field of a TVIndex, but the
  // fifth of a TIndex, whose addresses start at 64. A stored column number is only valid together
  // with the record class.
  EXPECT_EQ(TVIndex::ColumnName(68), "Address.Addressee");
  EXPECT_EQ(TIndex::ColumnName(68), "Address.StreetType");
  EXPECT_EQ(TIndex::ColumnName(0), "Index.ID");
  // ColumnDef does not renumber: 61 - 40 gives 21 here, and 66 - 40 gives 26 below.
  EXPECT_EQ(TIndex::ColumnDef(61).Index, 21);  // the field's own number in its table
  EXPECT_EQ(TVIndex::ColumnDef(66).Index, 26);
  EXPECT_EQ(TIndex::ColumnDef(9).DataType, dftMoney);
}

TEST(IndexColumns, ColumnTextJoinsSubListItems) {
  TIndex record;
  record.DocNo() = "123";
  AddParty(record.Grantors(), "SMITH", "JOHN");
  AddParty(record.Grantors(), "DOE", "JANE");
  EXPECT_EQ(record.ColumnText(1), "123");
  // A sub-list column gives one line per item in list order, separated by CRLF with none at the
  // end.
  EXPECT_EQ(record.ColumnText(33), "SMITH, JOHN\r\nDOE, JANE");
  EXPECT_EQ(record.ColumnText(30), "SMITH\r\nDOE");
  EXPECT_EQ(record.ColumnText(35), "");  // no grantees
  EXPECT_EQ(record.ColumnText(TIndex::ColumnIndex("Land.Lots")), "");

  TVIndex vrecord;
  vrecord.Addresses().NewItem()->Addressee() = "FIRST";
  vrecord.Addresses().NewItem()->Addressee() = "SECOND";
  vrecord.Lands().NewItem()->ReplatLots() = "9";
  EXPECT_EQ(vrecord.ColumnText(68), "FIRST\r\nSECOND");
  EXPECT_EQ(vrecord.ColumnText(66), "9");
  // A TIndex shows addresses from column 64: the same data at other numbers.
  TIndex moved;
  // Both record classes take the same address items, so the list can be assigned across; only the
  // column number changes.
  moved.Addresses().Assign(vrecord.Addresses());
  EXPECT_EQ(moved.ColumnText(64), "FIRST\r\nSECOND");
}

// Sort keys turn values into text that can be compared as strings. Each field type needs a fixed
// width or a fixed order of parts, otherwise "12" would sort before "3".
TEST(IndexColumns, ColumnSortKeyUsesEachFieldsType) {
  TIndex record;
  record.Consideration() = "$1,234.5";
  record.FiledDate() = "2/3/2004";
  record.ID() = "-1";
  record.Lands().NewItem()->Lots() = "12";
  record.Lands().NewItem()->Lots() = "3";
  record.Lands().Items(0)->Subdivision() = "OAK";
  // The currency sign and the thousands comma are dropped, two decimals are written, and the
  // amount is right-aligned to ten characters.
  EXPECT_EQ(record.ColumnSortKey(9), "   1234.50");
  // The date is read as month/day/year and written year first, so 2/3/2004 becomes 20040203.
  EXPECT_EQ(record.ColumnSortKey(5), "20040203");
  // Whole numbers become hexadecimal digits of fixed length: eight for ID, where -1 gives all F,
  // and sixteen for a lot, where 12 ends in C.
  EXPECT_EQ(record.ColumnSortKey(0), "FFFFFFFF");
  EXPECT_EQ(record.ColumnSortKey(TIndex::ColumnIndex("Land.Lots")),
            "000000000000000C\r\n0000000000000003");
  // The second land has no subdivision but still takes up a line, so the key ends with a bare CRLF
  // and its lines stay matched to the items.
  EXPECT_EQ(record.ColumnSortKey(TIndex::ColumnIndex("Land.Subdivision")), "OAK\r\n");
}

TEST(IndexColumns, MoneyTextThatIsNoAmountSortsAsEmpty) {
  TIndex record;
  for (const char* text : {"N/A", "$", "12 dollars"}) {
    SCOPED_TRACE(text);
    record.Consideration() = text;
    // A start value that is no valid result, so an empty key can only come from the call. Text a
    // user typed freely must not make sorting throw.
    std::string key = "unset";
    EXPECT_NO_THROW(key = record.ColumnSortKey(9));
    EXPECT_EQ(key, "");
  }
}

// ---- parties ----

TEST(Parties, Normalize) {
  // Normalize looks at Last and Full. If only Full is set, it is split: up to the comma is Last,
  // the next word First, the rest Middle. If only Last is set, Full is built from the parts.
  // "DOE,JANE  MARY  ANN" gives DOE, JANE and "MARY  ANN": blanks around the parts go, blanks
  // inside Middle stay, and Full keeps its original text.
  const struct {
    const char* Last;
    const char* First;
    const char* Middle;
    const char* Full;
    const char* WantLast;
    const char* WantFirst;
    const char* WantMiddle;
    const char* WantFull;
  } cases[] = {
      {"", "", "", "SMITH, JOHN PAUL JR", "SMITH", "JOHN", "PAUL JR", "SMITH, JOHN PAUL JR"},
      {"", "", "", "ACME CORP", "ACME CORP", "", "", "ACME CORP"},
      {"SMITH", "", "A", "", "SMITH", "", "A", "SMITH"},  // middle only after a first name
      {"SMITH", "JOHN", "A", "", "SMITH", "JOHN", "A", "SMITH, JOHN A"},
      {"SMITH", "JOHN", "", "", "SMITH", "JOHN", "", "SMITH, JOHN"},
      {"", "", "", " DOE ,  JANE  ", "DOE", "JANE", "", " DOE ,  JANE  "},
      {"", "", "", "DOE,JANE  MARY  ANN", "DOE", "JANE", "MARY  ANN", "DOE,JANE  MARY  ANN"},
      // Both set, or both empty: nothing changes.
      {"SMITH", "X", "", "OTHER, NAME", "SMITH", "X", "", "OTHER, NAME"},
      {"", "JOHN", "A", "", "", "JOHN", "A", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Last) + "|" + c.Full);
    TParty party;
    party.Last() = c.Last;
    party.First() = c.First;
    party.Middle() = c.Middle;
    party.Full() = c.Full;
    party.Normalize();
    EXPECT_EQ(party.Last(), c.WantLast);
    EXPECT_EQ(party.First(), c.WantFirst);
    EXPECT_EQ(party.Middle(), c.WantMiddle);
    EXPECT_EQ(party.Full(), c.WantFull);
  }
}

TEST(Parties, ListElementNames) {
  TParties parties;
  TGrantors grantors;
  TGrantees grantees;
  TNameVariations variations;
  TPhoneBookNames phoneBook;
  EXPECT_STREQ(parties.ElementName(), "Parties");
  EXPECT_STREQ(grantors.ElementName(), "PartyFirst");
  EXPECT_STREQ(grantees.ElementName(), "PartySecond");
  EXPECT_STREQ(variations.ElementName(), "NameVariations");
  EXPECT_STREQ(phoneBook.ElementName(), "PhonebookNames");
  EXPECT_STREQ(phoneBook.ItemElementName(), "Name");
  // A list reads only its own element.
  AddParty(grantors, "SMITH", "JOHN");
  const std::string xml = grantors.ToXMLString();
  // A foreign element is skipped without an exception and leaves the list empty, so grantors
  // cannot end up among the grantees.
  grantees.FromXMLString(xml);
  EXPECT_EQ(grantees.Count(), 0);
  TGrantors again;
  again.FromXMLString(xml);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.Items(0)->Full(), "SMITH, JOHN");
}

TEST(Parties, Describe) {
  {
    TParties parties;
    AddParty(parties, "SMITH", "JOHN", "A");
    AddParty(parties, "SMITH", "MARY");
    AddParty(parties, "JONES", "BOB");
    // Describe sorts by name, puts parties with the same last name into one group, joins their
    // first names with " & " and the groups with " + ", and changes capitals to mixed case. Jones
    // therefore comes before Smith, although it was added last.
    EXPECT_EQ(parties.Describe(), "Jones, Bob + Smith, John A & Mary");
    EXPECT_EQ(parties.Items(0)->Last(), "JONES");  // sorted in place
  }
  {
    TParties empty;
    EXPECT_EQ(empty.Describe(), "");
  }
  {
    TParties parties;
    AddParty(parties, "ACME CORP", "");
    EXPECT_EQ(parties.Describe(), "Acme Corp");
  }
}

// Gives the nickname tests a temporary root and a fresh nickname state, so a nickname file of the
// machine cannot change the expected names.
class NickNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalNickNames();  // no nickname file under the root: the built-in groups
  }
  // The nickname state is global; without this reset, later tests could see what was set up under
  // this root.
  void TearDown() override { ResetGlobalNickNames(); }
  // As a member it exists before SetUp runs and is destroyed after TearDown, so both resets happen
  // while the temporary root is in place.
  testing::TTempRoot root_{"cvl-idx-nick"};
};

TEST_F(NickNameTest, DescribeNamesNicknameVariants) {
  TParties parties;
  // Nickname variants are switched on per list; the Describe test above leaves this alone and gets
  // the plain names.
  parties.UseNickNames = true;
  AddParty(parties, "SMITH", "ABRAHAM");
  EXPECT_EQ(parties.Describe(), "Smith, Abraham & Abe & Abie & Abrahan");
  TParties unknown;
  // A first name in no nickname group stands alone, with no variants and no error.
  unknown.UseNickNames = true;
  AddParty(unknown, "SMITH", "QXZ");
  EXPECT_EQ(unknown.Describe(), "Smith, Qxz");
}

// ---- lands, addresses ----

TEST(Lands, SectionsThroughMasks) {
  TLand land;
  // Section 12 with a quarter and section 13 without one. The mask index is the section number
  // less one, so they land in masks 11 and 12.
  land.Sections() = "12NE+13";
  TSectionMasks masks;
  masks[0][0] = 1;  // cleared by parsing
  land.ParseSections(masks);
  EXPECT_TRUE(masks.IsEmpty(0));
  EXPECT_FALSE(masks.IsEmpty(11));
  EXPECT_FALSE(masks.IsEmpty(12));
  TLand written;
  written.FormatSections(masks);
  // Formatting is not the exact reverse of the input text: a section without a quarter is written
  // as ALL, and each entry ends with "; ".
  EXPECT_EQ(written.Sections(), "12NE; +13ALL; ");
  TVLand vland;
  vland.Sections() = written.Sections();
  TSectionMasks again;
  vland.ParseSections(again);
  // Although the text changed from "12NE+13", it must parse to equal masks. Going through a TVLand
  // shows that both land classes read the same notation.
  EXPECT_EQ(again, masks);
}

TEST(Addresses, StreetLine) {
  // Parts are joined by one blank and empty parts leave no gap. The unit number gets its "#" even
  // when there is no unit type.
  const struct {
    const char* No;
    const char* Dir;
    const char* Name;
    const char* Type;
    const char* UnitType;
    const char* UnitNo;
    const char* Want;
  } cases[] = {
      {"100", "N", "MAIN", "ST", "APT", "4", "100 N MAIN ST APT #4"},
      {"", "", "MAIN", "", "", "", "MAIN"},
      {"", "", "", "", "", "4", "#4"},
      {" 7", "", "ELM", "", "", "", "7 ELM"},  // the first part is trimmed
      {"", "", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    TAddress address;
    address.StreetNo() = c.No;
    address.StreetDir() = c.Dir;
    address.StreetName() = c.Name;
    address.StreetType() = c.Type;
    address.UnitType() = c.UnitType;
    address.UnitNo() = c.UnitNo;
    EXPECT_EQ(address.StreetLine(), c.Want);
  }
}

TEST(IndexRecords, SubRowCountIsTheLongestSubList) {
  TIndex record;
  EXPECT_EQ(record.SubRowCount(), 0);
  record.UserFields().NewItem();
  EXPECT_EQ(record.SubRowCount(), 1);
  for (int i = 0; i < 3; ++i) record.Relateds().NewItem();
  record.Lands().NewItem();
  // Three related entries, one land and one user field give 3: the longest list counts, not the
  // sum of 5.
  EXPECT_EQ(record.SubRowCount(), 3);
}

// ---- merge ----

TIndex* AddRecord(TIndexes& list, const std::string& id, const std::string& lots = "") {
  // The list keeps ownership, so the returned pointer is only good while the record stays in a
  // living list. Two records made with the same arguments have equal contents, which lets a merge
  // case differ in just what it changes.
  TIndex* record = list.NewItem();
  record->ID() = id;
  record->DocNo() = "D" + id;
  AddParty(record->Grantors(), "SMITH", "JOHN");
  if (!lots.empty()) record->Lands().NewItem()->Lots() = lots;
  return record;
}

// Each case starts from two equal records, changes one or both, and merges the fresh list into the
// stored one. WantChanged is the mark expected on the stored record; an empty text means the
// difference does not count.
TEST(Merge, ComparesRecordsAndMarksThem) {
  struct Case {
    const char* Name;
    std::function<void(TIndex& stored, TIndex& fresh)> Change;
    const char* WantChanged;
  };
  const std::vector<Case> cases = {
      {"identical", [](TIndex&, TIndex&) {}, ""},
      {"trailing blank in a lot", [](TIndex&, TIndex& f) { f.Lands().Items(0)->Lots() = "7 "; },
       ""},
      {"blanks around a section and a subdivision",
       [](TIndex& s, TIndex& f) {
         // Blanks around Lots, Sections and Subdivision are ignored in the comparison.
         s.Lands().Items(0)->Subdivision() = " OAK";
         f.Lands().Items(0)->Subdivision() = "OAK  ";
         f.Lands().Items(0)->Sections() = " ";
       },
       ""},
      {"legal descriptions in another order",
       [](TIndex& s, TIndex& f) {
         // Stored now has lots 7 and 8, fresh has 8 and 7. They count as equal, so lands are
         // compared without regard to their order.
         s.Lands().NewItem()->Lots() = "8";
         f.Lands().Items(0)->Lots() = "8";
         f.Lands().NewItem()->Lots() = "7";
       },
       ""},
      {"blank in an untrimmed land field",
       [](TIndex& s, TIndex& f) {
         // The trimming covers only some land fields: a trailing blank in LandID is a real
         // difference.
         s.Lands().Items(0)->LandID() = "5";
         f.Lands().Items(0)->LandID() = "5 ";
       },
       "Changed"},
      {"fresh has one more legal description",
       [](TIndex&, TIndex& f) { f.Lands().NewItem()->Lots() = "8"; }, "Changed"},
      {"stored has one more legal description",
       [](TIndex& s, TIndex&) { s.Lands().NewItem()->Lots() = "8"; }, "Changed"},
      {"a field differs", [](TIndex&, TIndex& f) { f.FiledDate() = "01/02/2003"; }, "Changed"},
      {"a grantor differs", [](TIndex&, TIndex& f) { f.Grantors().Items(0)->First() = "J"; },
       "Changed"},
      {"a grantee more", [](TIndex&, TIndex& f) { AddParty(f.Grantees(), "DOE", "JANE"); },
       "Changed"},
      {"a related entry more", [](TIndex&, TIndex& f) { f.Relateds().NewItem()->RDocNo() = "1"; },
       "Changed"},
      {"an address differs",
       [](TIndex& s, TIndex& f) {
         s.Addresses().NewItem()->City() = "A";
         f.Addresses().NewItem()->City() = "B";
       },
       "Changed"},
      {"a user field more", [](TIndex&, TIndex& f) { f.UserFields().NewItem(); }, "Changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIndexes stored;
    TIndex* record = AddRecord(stored, "1", "7");
    record->Selected = true;
    TIndexes fresh;
    TIndex* freshRecord = AddRecord(fresh, "1", "7");
    c.Change(*record, *freshRecord);
    // Both texts are taken after the change but before the merge, as the only record of the
    // earlier state to compare with.
    const std::string freshXml = freshRecord->ToXMLString();
    const std::string storedXml = record->ToXMLString();

    const bool changed = stored.Merge(fresh);
    ASSERT_EQ(stored.Count(), 1);
    // The stored record is updated in place. Code that holds a pointer to it may go on using it
    // after a merge.
    EXPECT_EQ(stored.Items(0), record);
    EXPECT_EQ(record->Changed(), c.WantChanged);
    EXPECT_EQ(changed, std::string(c.WantChanged) == "Changed");
    EXPECT_TRUE(record->Selected);  // kept whether copied over or not
    if (changed) {
      // The fresh record was copied over, apart from the mark and the tick.
      TIndex expected;
      expected.FromXMLString(freshXml);
      expected.Changed() = "Changed";
      // Set by hand because the fresh record was not selected, while the merge keeps the tick of
      // the stored one.
      expected.Selected = true;
      EXPECT_EQ(record->ToXMLString(), expected.ToXMLString());
    } else {
      // Nothing of the stored record was touched (its legal descriptions are not trimmed).
      TIndex expected;
      expected.FromXMLString(storedXml);
      EXPECT_EQ(record->ToXMLString(), expected.ToXMLString());
    }
    EXPECT_EQ(freshRecord->ToXMLString(), freshXml);  // the fresh list is left alone
  }
}

TEST(Merge, AddsNewRecordsAndMarksMissingOnes) {
  TIndexes stored;
  TIndex* kept = AddRecord(stored, "1");
  TIndex* gone = AddRecord(stored, "2");
  // On the heap so that it can be destroyed while the stored list lives on.
  auto fresh = std::make_unique<TIndexes>();
  AddRecord(*fresh, "1");
  TIndex* added = AddRecord(*fresh, "3");
  EXPECT_TRUE(stored.Merge(*fresh));
  ASSERT_EQ(stored.Count(), 3);
  EXPECT_EQ(kept->Changed(), "");
  EXPECT_EQ(gone->Changed(), "Deleted");
  // The new record itself moves over, not a copy: the pointer is the same and the owner becomes
  // the stored list.
  EXPECT_EQ(stored.Items(2), added);
  EXPECT_EQ(added->Changed(), "Added");
  EXPECT_EQ(added->Owner(), &stored);
  EXPECT_EQ(fresh->Items(1), added);  // still referenced by the fresh list
  fresh.reset();                      // which no longer owns it
  EXPECT_EQ(added->ID(), "3");

  // Only "Deleted" marks left: nothing added or changed.
  TIndexes again;
  AddRecord(again, "1");
  // False does not mean that no mark changed. Record 3 goes from "Added" to "Deleted" here, so
  // callers that show the marks cannot rely on the result alone.
  EXPECT_FALSE(stored.Merge(again));
  EXPECT_EQ(kept->Changed(), "");
  EXPECT_EQ(added->Changed(), "Deleted");
}

// ---- related chains ----

struct ChainRecord {
  const char* DocNo;
  const char* BookNo;
  const char* PageNo;
  std::vector<std::vector<const char*>> Relateds;  // each: RDocNo, RBookNo, RPageNo
};

// Builds a list from the short form and returns, for each record position, the position of the
// record its chain leads to.
std::vector<int> Chains(const std::vector<ChainRecord>& records, uint8_t mode) {
  TIndexes list;
  for (const ChainRecord& r : records) {
    TIndex* record = list.NewItem();
    record->DocNo() = r.DocNo;
    record->BookNo() = r.BookNo;
    record->PageNo() = r.PageNo;
    for (const auto& rel : r.Relateds) {
      TRelated* related = record->Relateds().NewItem();
      // Each inner list needs three entries, with an empty text for an unused number, since the
      // indexing is unchecked.
      related->RDocNo() = rel[0];
      related->RBookNo() = rel[1];
      related->RPageNo() = rel[2];
    }
  }
  // The caller owns the result; it is copied into a vector so that it can be compared with the
  // expected values in one step.
  std::unique_ptr<TIntList> roots = list.RelatedChains(mode);
  std::vector<int> result;
  for (int i = 0; i < roots->Count(); ++i) result.push_back(roots->Items(i));
  return result;
}

TEST(RelatedChains, GroupsRecordsByTheirRelatedEntries) {
  // Want holds the root of each record. C pointing to B and B to A gives 0, 0, 0. The root is
  // where the chain ends, not the lowest position: A pointing forward to B gives 1, 1. In "first
  // matching entry decides", Z matches nothing and B comes before A, so record 2 gets root 1.
  const struct {
    const char* Name;
    std::vector<ChainRecord> Records;
    std::vector<int> Want;
  } cases[] = {
      {"empty list", {}, {}},
      {"chain by document number",
       {{"A", "", "", {}}, {"B", "", "", {{"A", "", ""}}}, {"C", "", "", {{"B", "", ""}}}},
       {0, 0, 0}},
      {"by book and page", {{"", "10", "20", {}}, {"X", "", "", {{"", "10", "20"}}}}, {0, 0}},
      {"book without page still matches on book + page text",
       {{"", "10", "", {}}, {"X", "", "", {{"", "10", ""}}}},
       {0, 0}},
      {"empty numbers never match", {{"", "", "", {}}, {"X", "", "", {{"", "", ""}}}}, {0, 1}},
      {"own document number", {{"A", "", "", {{"A", "", ""}}}}, {0}},
      {"first matching entry decides",
       {{"A", "", "", {}},
        {"B", "", "", {}},
        {"C", "", "", {{"Z", "", ""}, {"B", "", ""}, {"A", "", ""}}}},
       {0, 1, 1}},
      {"points forward", {{"A", "", "", {{"B", "", ""}}}, {"B", "", "", {}}}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Chains(c.Records, 1), c.Want);
    // Each record as its own root, the result expected when the mode is 0 or 2: only mode 1 of the
    // three tried here links records.
    std::vector<int> own;
    for (size_t i = 0; i < c.Records.size(); ++i) own.push_back(static_cast<int>(i));
    EXPECT_EQ(Chains(c.Records, 0), own);
    EXPECT_EQ(Chains(c.Records, 2), own);
  }
}

// Following entries that lead back to an earlier record must stop, and all records of the cycle,
// as well as those leading into it, must agree on one root.
TEST(RelatedChains, CyclesEndAndShareOneRoot) {
  // Record 0 points at 1, records 1 and 2 point at each other.
  const std::vector<ChainRecord> reached = {{"A", "", "", {{"B", "", ""}}},
                                            {"B", "", "", {{"C", "", ""}}},
                                            {"C", "", "", {{"B", "", ""}}}};
  std::vector<int> roots = Chains(reached, 1);
  ASSERT_EQ(roots.size(), 3u);
  // Either member of the cycle will do as root; the test does not fix which one.
  EXPECT_TRUE(roots[0] == 1 || roots[0] == 2);
  EXPECT_EQ(roots[1], roots[0]);
  EXPECT_EQ(roots[2], roots[0]);

  // A longer cycle reached from two records, and a separate record.
  const std::vector<ChainRecord> longer = {
      {"A", "", "", {{"C", "", ""}}}, {"X", "", "", {}},
      {"B", "", "", {{"E", "", ""}}}, {"C", "", "", {{"D", "", ""}}},
      {"D", "", "", {{"E", "", ""}}}, {"E", "", "", {{"C", "", ""}}}};
  // Records 3, 4 and 5 form the cycle C, D, E. Record 0 enters it at 3 and record 2 at 5, so
  // different entry points must still give the same root. Record 1 has no entries and stays alone.
  roots = Chains(longer, 1);
  ASSERT_EQ(roots.size(), 6u);
  EXPECT_EQ(roots[1], 1);
  for (int i : {0, 2, 3, 4, 5}) {
    EXPECT_EQ(roots[static_cast<size_t>(i)], roots[3]) << i;
  }
  // The root must lie on the cycle itself; records 0 and 2 only lead to it.
  EXPECT_TRUE(roots[3] >= 3 && roots[3] <= 5);
  // Every root is its own root.
  for (int r : roots) EXPECT_EQ(roots[static_cast<size_t>(r)], r);
}

}  // namespace
}  // namespace corvinel
