/*
 * Tests the search criteria, search sets and mail results: their XML, copying and ownership, the
 * description text, the name variations and the ticks shared between sets. The fill helpers build
 * on each other, a filled search set containing a filled criteria, and feed the round-trip table
 * as well as the copy and loan tests. The description and variation tests start from an empty
 * criteria and add just the records a case needs. Several ownership tests have their main check in
 * the destructors, so a wrong free shows up when a scope ends rather than in an expectation. The
 * nickname tests share global state and reset it around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Criteria.h"
#include "core/NickNames.h"
#include "core/tests/RecordTestUtil.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::AddParty;
using testing::FillFields;
using testing::ReadFixture;
using testing::RunRoundTripCases;

// Puts something on every level, down to a party and a land inside a record, so that a level lost
// in writing, reading or copying changes the XML text. The lists start empty, so their entries
// must be made with NewItem before they can be filled.
void FillCriteria(TCriteria& criteria) {
  FillFields(criteria);
  FillFields(*criteria.SearchOptions());
  AddParty(criteria.SearchOptions()->NameVariations(), "SMITH", "J");
  AddParty(criteria.SearchOptions()->PhoneBookNames(), "SMYTH", "JOHN");
  FillFields(criteria.DisplayOptions());
  TIndex* record = criteria.Indexes().NewItem();
  FillFields(*record);
  AddParty(record->Grantors(), "SMITH", "JOHN");
  record->Lands().NewItem()->Lots() = "7";
}

void FillSearchSet(TSearchSet& set) {
  FillFields(set);
  FillCriteria(*set.Criteria());
  TIndex* result = set.Indexes().NewItem();
  FillFields(*result);
  // Selected is a plain bool member that FillFields does not set. The Assign test below relies on
  // this tick being carried into the copy.
  result->Selected = true;
  AddParty(result->Grantees(), "DOE", "JANE");
  FillFields(*set.Events().NewItem());
  FillFields(*set.Warnings().NewItem());
  // A second entry shows that a list keeps its count and order, which a single one could not.
  set.Warnings().NewItem()->Value() = "second warning";
}

// Each row names a factory and a filler. RunRoundTripCases calls the factory several times per
// row, so it must return a fresh record each time and not a shared one.
TEST(CriteriaRecords, RoundTripEveryClass) {
  RunRoundTripCases({
      {"TSearchOptions", [] { return std::make_unique<TSearchOptions>(); },
       [](TDataObject& r) {
         // The table hands over the base class, so the class in this cast must be the one the
         // row's factory makes; nothing checks it at run time.
         auto& options = static_cast<TSearchOptions&>(r);
         FillFields(options);
         // The percent sign is a search wildcard in a middle name and has to survive the XML
         // unchanged.
         AddParty(options.NameVariations(), "SMITH", "J", "A%");
         AddParty(options.PhoneBookNames(), "SMYTH", "JOHN");
       }},
      {"TDisplayOptions", [] { return std::make_unique<TDisplayOptions>(); },
       [](TDataObject& r) { FillFields(r); }},
      {"TCriteria", [] { return std::make_unique<TCriteria>(); },
       [](TDataObject& r) { FillCriteria(static_cast<TCriteria&>(r)); }},
      {"TSearchSet", [] { return std::make_unique<TSearchSet>(); },
       [](TDataObject& r) { FillSearchSet(static_cast<TSearchSet&>(r)); }},
      {"TValidationSearchSet", [] { return std::make_unique<TValidationSearchSet>(); },
       [](TDataObject& r) {
         auto& set = static_cast<TValidationSearchSet&>(r);
         FillFields(set);
         FillCriteria(*set.Criteria());
         TVIndex* record = set.Indexes().NewItem();
         FillFields(*record);
         FillFields(*record->Lands().NewItem());
         FillFields(*set.DuplicateLands().NewItem());
         TProblemMessage* problem = set.ProblemMessages().NewItem();
         // FillFields would do nothing here, because this class has a FieldHigh of -1 and keeps
         // its values in plain members. They are set by hand, with a negative number and
         // characters that XML must escape.
         problem->LandID = -12;
         problem->IsValidated = true;
         problem->ProblemMessage = "Lot <7> & \"8\"";
       }},
      {"TMailResults", [] { return std::make_unique<TMailResults>(); },
       [](TDataObject& r) {
         auto& mail = static_cast<TMailResults&>(r);
         FillFields(mail);
         // Replaces the filler text, so it has to come after FillFields.
         mail.IncludeImages() = "-1";
         FillSearchSet(mail.SearchSet());
       }},
      {"TEvent", [] { return std::make_unique<TEvent>(); }, [](TDataObject& r) { FillFields(r); }},
      {"TWarning", [] { return std::make_unique<TWarning>(); },
       [](TDataObject& r) { FillFields(r); }},
  });
}

// High is the last valid index, so 30 stands for 31 fields. Checking the last name together with
// its index catches a field added or removed anywhere before it; a swap in the middle is noticed
// only at the indexes probed further down.
TEST(CriteriaRecords, ElementAndFieldNames) {
  TSearchOptions options;
  TDisplayOptions display;
  TCriteria criteria;
  TSearchSet set;
  TValidationSearchSet validation;
  TProblemMessage problem;
  TEvent event;
  TWarning warning;
  TMailResults mail;
  const struct {
    const TDataObject& Record;
    const char* Element;
    int High;
    const char* LastName;
  } cases[] = {
      {options, "SearchOptions", 30, "Hits"},
      {display, "DisplayOptions", 9, "AllowSSN"},
      {criteria, "SearchCriteria", 1, "SearchType"},
      {set, "SearchSet", 2, "MDYEffectiveDateTo"},
      {validation, "ValidationSearchSet", 5, "ValidateFields"},
      {event, "Event", 13, "Extra"},
      {warning, "Warning", 0, "Value"},
      {mail, "MailResult", 9, "TaxInfo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Element);
    EXPECT_STREQ(c.Record.ElementName(), c.Element);
    EXPECT_EQ(c.Record.FieldHigh(), c.High);
    EXPECT_STREQ(c.Record.FieldDef(c.High).Name, c.LastName);
  }
  EXPECT_STREQ(problem.ElementName(), "ProblemMessage");
  // No table fields at all: a loop from 0 up to FieldHigh does not run once.
  EXPECT_EQ(problem.FieldHigh(), -1);
  EXPECT_STREQ(options.FieldDef(17).Name, "bIncludeOrders");
  EXPECT_STREQ(event.FieldDef(10).Name, "sStartTime");
  EXPECT_EQ(event.FieldDef(10).DataType, dftDate);
  // The database name is kept apart from the XML name, so both need their own check.
  EXPECT_STREQ(event.FieldDef(12).DBName, "iTotalMilSecs");
  TSearchSets sets;
  TProblemMessages problems;
  TEvents events;
  TWarnings warnings;
  EXPECT_STREQ(sets.ElementName(), "SearchSets");
  EXPECT_STREQ(problems.ElementName(), "ProblemMessages");
  EXPECT_STREQ(events.ElementName(), "Events");
  EXPECT_STREQ(warnings.ElementName(), "Warnings");
}

// A round trip cannot notice a change made alike in the writer and the reader. Comparing with a
// stored text does, down to attribute order and spacing, so a deliberate change of the format
// needs the fixture changed with it.
TEST(CriteriaRecords, ExactXmlOfASmallSearchSet) {
  TSearchSet set;
  set.DateRun() = "01/02/2004";
  set.Criteria()->SearchType() = "BOOK";
  set.Criteria()->SearchOptions()->DateFrom() = "01/01/2000";
  set.Criteria()->SearchOptions()->UseDefaultFromDate = "TRUE";  // never written
  set.Criteria()->Indexes().NewItem()->BookNo() = "12";
  set.Criteria()->DisplayOptions().SearchByBook() = "TRUE";
  set.Indexes().NewItem()->ID() = "5";
  set.Events().NewItem()->Action() = "3";
  set.Warnings().NewItem()->Value() = "Too many";
  EXPECT_EQ(set.ToXMLString(), ReadFixture("searchset_small.xml"));
}

TEST(CriteriaRecords, ProblemMessageWritesAllThreeAttributes) {
  TProblemMessage problem;
  // Even default values are written here, unlike the table fields, which leave out empty values.
  EXPECT_NE(problem.ToXMLString().find(
                "<ProblemMessage LandID=\"0\" IsValidated=\"FALSE\" ProblemMessage=\"\"/>"),
            std::string::npos);
  const struct {
    const char* Xml;
    int LandID;
    bool Validated;
    const char* Message;
  } cases[] = {
      {"<ProblemMessage LandID=\"12abc\" IsValidated=\"-1\" ProblemMessage=\"Bad &amp; lot\"/>", 12,
       true, "Bad & lot"},
      {"<ProblemMessage LandID=\"x\" IsValidated=\"no\"/>", 0, false, ""},
      {"<ProblemMessage LandID=\"-7\" IsValidated=\" true \" ProblemMessage=\"!**!\"/>", -7, true,
       "!**!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    TProblemMessage read;
    // Old values are put in first, because an absent or unreadable attribute must reset its
    // member: the second row has to turn 99 into 0 and "old" into an empty text.
    read.LandID = 99;
    read.ProblemMessage = "old";
    // A record is looked for below the root element, hence the Body wrapper.
    read.FromXMLString(std::string("<Body>") + c.Xml + "</Body>");
    EXPECT_EQ(read.LandID, c.LandID);
    EXPECT_EQ(read.IsValidated, c.Validated);
    EXPECT_EQ(read.ProblemMessage, c.Message);
    TProblemMessage copy;
    copy.Assign(read);
    EXPECT_EQ(copy.LandID, read.LandID);
    EXPECT_EQ(copy.IsValidated, read.IsValidated);
    EXPECT_EQ(copy.ProblemMessage, read.ProblemMessage);
  }
}

TEST(CriteriaRecords, WorkingOptionsStayOutOfXmlAndCopies) {
  TSearchOptions options;
  options.UseDefaultFromDate = "TRUE";
  options.UseDefaultToDate = "TRUE";
  options.DefaultFromDate = "01/01/1990";
  options.MaxRows() = "500";
  const std::string xml = options.ToXMLString();
  // One search covers all three working options, as each has "Default" in its name.
  EXPECT_EQ(xml.find("Default"), std::string::npos);
  TSearchOptions copy;
  copy.Assign(options);
  // MaxRows is an ordinary field and shows that the copy took place, so the empty values below are
  // not just the result of an Assign that did nothing.
  EXPECT_EQ(copy.MaxRows(), "500");
  EXPECT_EQ(copy.UseDefaultFromDate, "");
  EXPECT_EQ(copy.DefaultFromDate, "");
}

TEST(CriteriaRecords, AssignCopiesEverythingButDuplicatesRemoved) {
  TCriteria source;
  FillCriteria(source);
  source.DuplicatesRemoved = true;
  TCriteria target;
  target.Assign(source);
  EXPECT_FALSE(target.DuplicatesRemoved);
  EXPECT_EQ(target.ToXMLString(), source.ToXMLString());
  // The copy must have options of its own. With a shared pointer the two criteria would change
  // each other's values, and the owner check below settles which one frees them.
  EXPECT_NE(target.SearchOptions(), source.SearchOptions());
  EXPECT_EQ(target.SearchOptions()->Owner(), &target);

  TSearchSet set;
  FillSearchSet(set);
  TSearchSet setCopy;
  setCopy.Assign(set);
  EXPECT_EQ(setCopy.ToXMLString(), set.ToXMLString());
  EXPECT_TRUE(setCopy.Indexes().Items(0)->Selected);
}

TEST(CriteriaRecords, AnAbsentCriteriaIsNotWrittenAndIsMadeWhenCopiedOrRead) {
  TSearchSet without;
  without.DateRun() = "01/02/2004";
  without.SetCriteria(nullptr);
  // Taken now because the Assign further down gives this set a criteria; the last part of the test
  // reads this text back.
  const std::string text = without.ToXMLString();
  EXPECT_EQ(text.find("SearchCriteria"), std::string::npos) << text;

  TSearchSet target;  // copying from a set without one leaves the target's own
  target.Criteria()->SearchType() = "DOC";
  target.Assign(without);
  EXPECT_EQ(target.DateRun(), "01/02/2004");
  EXPECT_EQ(target.Criteria()->SearchType(), "DOC");

  TSearchSet source;
  source.Criteria()->SearchType() = "BOOK";
  without.Assign(source);  // copying into a set without one makes one it owns
  ASSERT_NE(without.Criteria(), nullptr);
  // Without the set as its owner, the new criteria would not be freed along with it.
  EXPECT_EQ(without.Criteria()->Owner(), &without);
  EXPECT_EQ(without.Criteria()->SearchType(), "BOOK");

  TSearchSet read;  // reading makes one even from an element without it
  read.SetCriteria(nullptr);
  read.FromXMLString(text);
  ASSERT_NE(read.Criteria(), nullptr);
  EXPECT_EQ(read.Criteria()->Owner(), &read);
  EXPECT_EQ(read.DateRun(), "01/02/2004");
}

TEST(CriteriaRecords, SubRecordsOwnedElsewhereAreNotFreed) {
  // Sanitizer builds catch a wrong free or a leak here.
  auto shared = std::make_unique<TSearchOptions>();
  shared->MaxRows() = "9";
  auto criteria = std::make_unique<TCriteria>();
  {
    TSearchSet set;
    set.SetCriteria(criteria.get());  // the set's own criteria is freed now
    // The options have no owner, so neither the criteria nor the set may free them. After the
    // block both the criteria and the options are used again, which would touch freed memory if
    // either had been deleted with the set.
    set.Criteria()->SetSearchOptions(shared.get());
    EXPECT_EQ(set.Criteria()->SearchOptions()->MaxRows(), "9");
    TSearchSet other;
    other.FromXMLString(set.ToXMLString());
    EXPECT_EQ(other.Criteria()->SearchOptions()->MaxRows(), "9");
  }
  EXPECT_EQ(criteria->SearchOptions(), shared.get());
  // The new options name the criteria as owner, in contrast to the lent ones they replace.
  // Resetting the criteria must free these and leave the lent options readable.
  criteria->SetSearchOptions(new TSearchOptions(criteria.get()));  // owned: freed with it
  criteria.reset();
  EXPECT_EQ(shared->MaxRows(), "9");

  TCriteria outside;  // outlives the set that refers to it
  TValidationSearchSet validation;
  // Locals are destroyed in reverse order, so the set goes first while the criteria still exists.
  // Freeing it there would be a delete of an object on the stack.
  validation.SetCriteria(&outside);
  EXPECT_EQ(validation.Criteria(), &outside);
}

// ---- Describe ----

struct DescribeCase {
  const char* Name;
  // Goes into SearchType before Fill runs and decides which parts of the record the description
  // shows.
  const char* Type;
  // Receives a criteria without any records. A case that needs one, even an empty one, must call
  // Record, since a criteria with no record is a case of its own.
  std::function<void(TCriteria&)> Fill;
  const char* Want;
};

// Adds empty records until index i exists, so asking for record 2 of an empty criteria makes
// three. Later calls with the same index return the same record, which lets a case fill it in
// several steps.
TIndex& Record(TCriteria& criteria, int i = 0) {
  while (criteria.Indexes().Count() <= i) criteria.Indexes().NewItem();
  return *criteria.Indexes().Items(i);
}

// Reuses the first land if there is one, so repeated calls fill one land instead of adding more.
TLand& FirstLand(TIndex& record) {
  if (record.Lands().Count() == 0) record.Lands().NewItem();
  return *record.Lands().Items(0);
}

// The parts are joined in a fixed order and put into proper case, where only a blank starts a new
// word: "WD,MTG" comes out as "Wd,mtg". Dates and notes bring their own leading blank, which stays
// even when nothing stands before them.
TEST(CriteriaDescribe, Texts) {
  const std::vector<DescribeCase> cases = {
      {"book with a from date", "BOOK",
       [](TCriteria& c) {
         Record(c).BookNo() = "12";
         Record(c).PageNo() = "34";
         c.SearchOptions()->DateFrom() = "01/01/2000";
       },
       "Bk 12 Pg 34 From 01/01/2000"},
      {"book page only, to date", "BOOK",
       [](TCriteria& c) {
         Record(c).PageNo() = "34";
         c.SearchOptions()->DateTo() = "12/31/2004";
       },
       "Pg 34 To 12/31/2004"},
      {"doc without number", "DOC", [](TCriteria& c) { Record(c); }, ""},
      {"doc", "DOC", [](TCriteria& c) { Record(c).DocNo() = "2004-1"; }, "Doc# 2004-1"},
      {"related with a document number", "RELATED",
       [](TCriteria& c) { Record(c).Relateds().NewItem()->RDocNo() = "99"; }, "Related  Doc# 99"},
      {"related, every part", "RELATED",
       [](TCriteria& c) {
         // The parts appear in their own fixed order, not in the order they are filled, and two
         // blanks follow the word Related.
         TRelated& r = *Record(c).Relateds().NewItem();
         r.RDocNo() = "99";
         r.RBookNo() = "1";
         r.RPageNo() = "2";
         r.RDocType() = "MTG";
         r.RBookType() = "OR";
       },
       "Related  Doc# 99 Bk# 1 Pg# 2 Type Mtg Book Or"},
      {"related without a related entry", "RELATED", [](TCriteria& c) { Record(c); }, ""},
      {"duplicates removed", "BOOK",
       [](TCriteria& c) {
         Record(c).BookNo() = "12";
         c.DuplicatesRemoved = true;
       },
       "Bk 12 (Duplicates Removed)"},
      {"duplicates removed of nothing", "DOC",
       [](TCriteria& c) {
         Record(c);
         c.DuplicatesRemoved = true;
       },
       " (Duplicates Removed)"},
      {"data tree apn", "DATA TREE APN",
       [](TCriteria& c) { Record(c).UserFields().NewItem()->sUserField5() = "123"; }, "Apn 123"},
      {"data tree apn with lands", "DATA TREE APN",
       [](TCriteria& c) {
         Record(c).UserFields().NewItem()->sUserField5() = "123";
         // Lands share one pair of brackets and are separated by semicolons: the first gives "Lt 5
         // Blk 2", the second "Pid 9".
         TLand& a = *Record(c).Lands().NewItem();
         a.Lots() = "5";
         a.Blocks() = "2";
         Record(c).Lands().NewItem()->PID() = "9";
       },
       "Apn 123 (Lt 5 Blk 2; Pid 9)"},
      {"data tree apn without user field", "DATA TREE APN", [](TCriteria& c) { Record(c); }, ""},
      {"address", "ADDRESS",
       [](TCriteria& c) {
         TAddress& a = *Record(c).Addresses().NewItem();
         a.StreetNo() = "100";
         a.StreetDir() = "N";
         a.StreetName() = "MAIN";
         a.StreetType() = "ST";
         Record(c).UserFields().NewItem()->sUserField5() = "77";
         FirstLand(Record(c)).Lots() = "5";
       },
       "100 N Main St (Apn 77) (Lt 5)"},
      {"address with an empty apn", "ADDRESS",
       [](TCriteria& c) {
         Record(c).Addresses().NewItem()->StreetName() = "ELM";
         // The entry exists but its value is empty, and then no "(Apn )" may appear.
         Record(c).UserFields().NewItem();
       },
       "Elm"},
      {"address without address", "ADDRESS",
       [](TCriteria& c) { Record(c).UserFields().NewItem()->sUserField5() = "77"; }, " (Apn 77)"},
      {"data tree arb", "DATA TREE ARB",
       [](TCriteria& c) {
         TLand& l = FirstLand(Record(c));
         l.Sections() = "12";
         l.Township() = "3";
         l.Range() = "4";
         l.Arbs() = "7";
         // Filled to show that this search type leaves the lot out, although an address or legal
         // search would print it.
         l.Lots() = "not shown";
       },
       "Sc 12 Tn 3 Rg 4 Arb 7"},
      {"data tree arb without land, with a date", "DATA TREE ARB",
       [](TCriteria& c) {
         // The empty record is what lets the date through: with no record at all the result is
         // empty, as the last case shows.
         Record(c);
         c.SearchOptions()->DateFrom() = "01/01/2000";
       },
       " From 01/01/2000"},
      {"legal, every part in order", "LEGAL",
       [](TCriteria& c) {
         // The members get differing values so that one printed under another's label would be
         // noticed.
         TLand& l = FirstLand(Record(c));
         l.PID() = "P1";
         l.Lots() = "L2";
         l.Blocks() = "B3";
         l.Addition() = "ADD";
         l.Subdivision() = "SUB";
         l.PlatBookType() = "PT";
         l.PlatBookNo() = "PB";
         l.PlatPageNo() = "PP";
         l.Sections() = "S9";
         l.Township() = "T1";
         l.Range() = "R2";
         l.AbstractName() = "AN";
         l.AbstractNo() = "A5";
         l.Parcel() = "PC";
         l.PreviousParcel() = "PV";
         l.Units() = "U6";
         l.Arbs() = "A7";
         l.PreviousArb() = "PA";
         l.LandComment() = "CM";
         l.LandID() = "not shown";
       },
       "Pid P1 Lt L2 Blk B3 Add Sub Book Type Pt Plat Bk Pb Plat Pg Pp Sc S9 Tn T1 Rg R2 "
       "Abs Name An Abs# A5 Parcel Pc Unit\\sec Pv Units U6 Arbs A7 Previous Arbs Pa Comment Cm"},
      {"legal of several records uses each record's own", "LEGAL",
       [](TCriteria& c) {
         // Each record with a legal description replaces the text of the one before instead of
         // adding to it: "Lt 1" becomes "Lt 2", and the third record changes nothing.
         FirstLand(Record(c, 0)).Lots() = "1";
         FirstLand(Record(c, 1)).Lots() = "2";
         Record(c, 2);  // no legal description: leaves the text as it is
       },
       "Lt 2"},
      {"legal where only a later record has one", "LEGAL",
       [](TCriteria& c) {
         Record(c, 0);
         FirstLand(Record(c, 1)).Blocks() = "4";
       },
       "Blk 4"},
      {"legal without any", "LEGAL", [](TCriteria& c) { Record(c); }, ""},
      {"name", "NAME",
       [](TCriteria& c) {
         // Parties of both sides and of all records are gathered, sorted and named once. Jones
         // therefore comes before Smith although added later, and the two Smiths share one last
         // name, joined by an ampersand.
         AddParty(Record(c).Grantors(), "SMITH", "JOHN", "A");
         AddParty(Record(c).Grantors(), "SMITH", "MARY");
         AddParty(Record(c).Grantees(), "JONES", "BOB");
         AddParty(Record(c, 1).Grantees(), "JONES", "BOB");  // equal: named once
       },
       "Jones, Bob + Smith, John A & Mary"},
      {"instrument type list", "BOOK",
       [](TCriteria& c) {
         Record(c).BookNo() = "1";
         c.SearchOptions()->DocTypeList() = "WD,MTG";
       },
       "Bk 1 Instr Type = Wd,mtg"},
      {"instrument types chosen", "BOOK",
       [](TCriteria& c) {
         Record(c).BookNo() = "1";
         // Once DocTypes is filled, the list of types is no longer mentioned, in contrast to the
         // case above.
         c.SearchOptions()->DocTypes() = "2";
         c.SearchOptions()->DocTypeList() = "WD,MTG";
       },
       "Bk 1"},
      {"unknown type", "COUNTY",
       [](TCriteria& c) {
         // The book number is ignored for a type Describe has no text for, but the date is still
         // added.
         Record(c).BookNo() = "1";
         c.SearchOptions()->DateTo() = "01/01/2001";
       },
       " To 01/01/2001"},
      {"no criteria record", "BOOK",
       [](TCriteria& c) {
         // Without a record neither the date nor the duplicates note appears.
         c.SearchOptions()->DateFrom() = "01/01/2000";
         c.DuplicatesRemoved = true;
       },
       ""},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCriteria criteria;
    criteria.SearchType() = c.Type;
    c.Fill(criteria);
    EXPECT_EQ(criteria.Describe(), c.Want);
  }
}

TEST(CriteriaDescribe, NameLeavesTheCriteriaPartiesAlone) {
  TCriteria criteria;
  criteria.SearchType() = "NAME";
  TIndex& record = Record(criteria);
  AddParty(record.Grantors(), "ZED", "A");
  AddParty(record.Grantors(), "ABLE", "B");
  EXPECT_EQ(criteria.Describe(), "Able, B + Zed, A");
  // The sorting seen in the description must happen on copies: the criteria still has ZED first,
  // and both parties.
  EXPECT_EQ(record.Grantors().Items(0)->Last(), "ZED");
  EXPECT_EQ(record.Grantors().Count(), 2);
}

// ---- BuildNameVariations ----

std::vector<std::string> Variations(const TCriteria& criteria) {
  // Each variation becomes "Last/First/Middle/Full", so an empty middle name shows as two slashes
  // in a row, and a full name that was not rebuilt from the changed parts can be told apart.
  std::vector<std::string> names;
  const TNameVariations& list = criteria.SearchOptions()->NameVariations();
  for (int i = 0; i < list.Count(); ++i) {
    const TParty& p = *list.Items(i);
    // The list must own each copy, otherwise nothing would free it.
    EXPECT_EQ(p.Owner(), &list);
    names.push_back(p.Last() + "/" + p.First() + "/" + p.Middle() + "/" + p.Full());
  }
  return names;
}

// The first entry of a party keeps its full name as entered, while its middle name gets a
// wildcard: "A." becomes "A%" beside "SMITH, JOHN A.". A longer middle name adds its initial
// without and with a dot, so PAUL gives three entries. UseInitial adds J and J., each with the
// middle name as a wildcard and as a plain or dotted initial, so "A." gives 1 + 4 = 5. Without a
// first name no initials are added.
TEST(NameVariations, Build) {
  const struct {
    const char* Name;
    std::vector<std::vector<const char*>> Grantors;  // Last, First, Middle
    std::vector<std::vector<const char*>> Grantees;
    bool UseInitial;
    std::vector<std::string> Want;
  } cases[] = {
      {"a dotted middle initial",
       {{"SMITH", "JOHN", "A."}},
       {},
       false,
       {"SMITH/JOHN/A%/SMITH, JOHN A."}},
      {"initials too",
       {{"SMITH", "JOHN", "A."}},
       {},
       true,
       {"SMITH/JOHN/A%/SMITH, JOHN A.", "SMITH/J/A%/SMITH, J A%", "SMITH/J/A/SMITH, J A",
        "SMITH/J./A%/SMITH, J. A%", "SMITH/J./A./SMITH, J. A."}},
      {"a wildcard middle name",
       {{"SMITH", "JOHN", "P%"}},
       {},
       false,
       {"SMITH/JOHN/P%/SMITH, JOHN P%"}},
      {"a long middle name",
       {{"SMITH", "JOHN", "PAUL"}},
       {},
       false,
       {"SMITH/JOHN/PAUL%/SMITH, JOHN PAUL", "SMITH/JOHN/P/SMITH, JOHN P",
        "SMITH/JOHN/P./SMITH, JOHN P."}},
      {"no middle name, initials",
       {{"SMITH", "JOHN", ""}},
       {},
       true,
       {"SMITH/JOHN//SMITH, JOHN", "SMITH/J//SMITH, J", "SMITH/J.//SMITH, J."}},
      {"a blank middle name is left alone",
       {{"SMITH", "JOHN", " "}},
       {},
       false,
       {"SMITH/JOHN/ /SMITH, JOHN  "}},
      {"grantors then grantees, each once",
       {{"SMITH", "JOHN", ""}, {"DOE", "JANE", ""}},
       {{"SMITH", "JOHN", ""}, {"ACME", "", ""}},
       false,
       {"SMITH/JOHN//SMITH, JOHN", "DOE/JANE//DOE, JANE", "ACME///ACME"}},
      {"no first name, initials", {{"ACME CORP", "", ""}}, {}, true, {"ACME CORP///ACME CORP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCriteria criteria;
    criteria.SearchOptions()->UseInitial() = c.UseInitial ? "TRUE" : "FALSE";
    // Building must clear the list first; otherwise this entry would lead the result.
    AddParty(criteria.SearchOptions()->NameVariations(), "STALE", "ENTRY");
    TIndex& record = Record(criteria);
    // Every row needs all three parts, empty ones included, because they are read by index without
    // a check.
    for (const auto& g : c.Grantors) AddParty(record.Grantors(), g[0], g[1], g[2]);
    for (const auto& g : c.Grantees) AddParty(record.Grantees(), g[0], g[1], g[2]);
    criteria.BuildNameVariations();
    EXPECT_EQ(Variations(criteria), c.Want);
    // The criteria's own parties are copied, not changed.
    EXPECT_EQ(record.Grantors().Items(0)->Middle(), c.Grantors[0][2]);
  }
}

TEST(NameVariations, CopiesAreNotNormalised) {
  TCriteria criteria;
  TParty* party = Record(criteria).Grantors().NewItem();
  // Only the full name is set. Normalising would rebuild it from the empty parts and lose it, so
  // the expected text has three empty parts followed by the name as entered.
  party->Full() = "SMITH, JOHN";  // never normalised
  criteria.BuildNameVariations();
  EXPECT_EQ(Variations(criteria), std::vector<std::string>{"///SMITH, JOHN"});
}

class NickNameVariations : public ::testing::Test {
 protected:
  // The nickname groups are global to the process. Resetting before the test drops what an earlier
  // one loaded, and resetting afterwards keeps this test's groups from later ones.
  void SetUp() override { ResetGlobalNickNames(); }
  void TearDown() override { ResetGlobalNickNames(); }
  // As a member it is made before SetUp and removed after TearDown, so both resets run while the
  // folder exists.
  testing::TTempRoot root_{"cvl-crit-nick"};
};

TEST_F(NickNameVariations, NicknamesThenInitialsOfEveryName) {
  TCriteria criteria;
  criteria.SearchOptions()->UseNickName() = "TRUE";
  AddParty(Record(criteria).Grantors(), "SMITH", "ABRAHAM", "Q");
  criteria.BuildNameVariations();
  EXPECT_EQ(Variations(criteria),
            (std::vector<std::string>{"SMITH/ABRAHAM/Q%/SMITH, ABRAHAM Q",
                                      "SMITH/ABE/Q%/SMITH, ABE Q%", "SMITH/ABIE/Q%/SMITH, ABIE Q%",
                                      "SMITH/ABRAHAN/Q%/SMITH, ABRAHAN Q%"}));

  // The criteria is used again, so the second build must replace the first four names instead of
  // adding to them.
  criteria.SearchOptions()->UseInitial() = "1";
  criteria.BuildNameVariations();
  const std::vector<std::string> names = Variations(criteria);
  // Initials of the nickname variants as well: ABE, ABIE and ABRAHAN all give A.
  EXPECT_EQ(names.size(), 4u + 4u);
  // The four first names all shorten to A, so the initials are added once, not four times: A and
  // A., each with two forms of the middle name. That makes entries 4 to 7.
  EXPECT_EQ(names[4], "SMITH/A/Q%/SMITH, A Q%");
  EXPECT_EQ(names[7], "SMITH/A./Q./SMITH, A. Q.");
}

// ---- search sets ----

TSearchSet* AddSet(TSearchSets& sets, const std::vector<std::pair<const char*, bool>>& records) {
  // The list is named as owner, but the set is not in it yet. Callers add it themselves, because
  // Add is the step that carries the ticks over.
  auto* set = new TSearchSet(&sets);
  for (const auto& [id, selected] : records) {
    TIndex* record = set->Indexes().NewItem();
    record->ID() = id;
    record->Selected = selected;
  }
  return set;
}

TEST(SearchSets, AddCarriesTheTickAcrossSets) {
  TSearchSets sets;
  TSearchSet* first = AddSet(sets, {{"1", true}, {"2", false}});
  EXPECT_EQ(sets.Add(first), 0);
  TSearchSet* second = AddSet(sets, {{"1", false}, {"2", true}, {"3", true}});
  EXPECT_EQ(sets.Add(second), 1);
  EXPECT_TRUE(second->Indexes().Items(0)->Selected);   // from the first set
  EXPECT_FALSE(second->Indexes().Items(1)->Selected);  // the earlier set's tick wins over its own
  EXPECT_TRUE(second->Indexes().Items(2)->Selected);   // in no other set: kept
  // The two sets now disagree about record 1: ticked in the first, not in the second. This shows
  // which of them the third set follows.
  second->Indexes().Items(0)->Selected = false;
  TSearchSet* third = AddSet(sets, {{"1", true}});
  sets.Add(third);
  EXPECT_FALSE(third->Indexes().Items(0)->Selected);  // the later set overrides the earlier
  EXPECT_EQ(sets.Count(), 3);
}

TEST(SearchSets, AfterRefreshTicksAddedRecordsAndDropsDeletedOnes) {
  TSearchSets sets;
  TSearchSet* first = AddSet(sets, {{"5", true}});
  sets.Add(first);
  // Record 9 appears twice on purpose: the ticked one at the end must not tick the added one in
  // the same set.
  TSearchSet* refreshed = AddSet(
      sets, {{"5", false}, {"9", false}, {"6", true}, {"7", true}, {"8", false}, {"9", true}});
  sets.Add(refreshed);
  TSearchSet* third = AddSet(sets, {{"8", true}});
  sets.Add(third);
  // Adding the set took over the unticked 8 of the refreshed one, so the tick is put back by hand.
  third->Indexes().Items(0)->Selected = true;
  TIndexes& records = refreshed->Indexes();
  // Ticks as the merge left them.
  const bool ticks[] = {false, false, true, true, false, true};
  // Record 5 starts unticked here, so the tick expected at the end can only come from
  // AfterRefresh.
  for (int i = 0; i < 6; ++i) records.Items(i)->Selected = ticks[i];
  records.Items(0)->Changed() = "Added";    // 5: ticked in the first set
  records.Items(1)->Changed() = "Added";    // 9: only its own set has a 9, which does not count
  records.Items(2)->Changed() = "Deleted";  // 6
  records.Items(3)->Changed() = "Changed";  // 7
  records.Items(4)->Changed() = "Added";    // 8: ticked in the third set
  // A record the set merely refers to is removed but not freed.
  TIndexes elsewhere;
  TIndex* shared = elsewhere.NewItem();
  shared->ID() = "10";
  shared->Changed() = "Deleted";
  records.Add(shared);

  sets.AfterRefresh(*refreshed);
  std::vector<std::string> left;
  for (int i = 0; i < records.Count(); ++i) {
    left.push_back(records.Items(i)->ID() + (records.Items(i)->Selected ? "+" : "-"));
  }
  // A plus marks a ticked record. 5 and 8 got their ticks from the first and third set, and the
  // added 9 got none. 7 and the last 9 were not marked as added and keep theirs, while 6 and 10
  // were deleted.
  EXPECT_EQ(left, (std::vector<std::string>{"5+", "9-", "7+", "8+", "9+"}));
  EXPECT_EQ(elsewhere.Count(), 1);
  EXPECT_EQ(shared->ID(), "10");
  EXPECT_EQ(first->Indexes().Count(), 1);  // other sets are not touched
}

TEST(SearchSets, RemoveAndDelete) {
  TSearchSets sets;
  TSearchSet* first = AddSet(sets, {});
  sets.Add(first);
  TSearchSet* second = AddSet(sets, {});
  sets.Add(second);
  TSearchSet stranger;
  // A set that is not in the list gives -1 and leaves the list as it was; otherwise Remove returns
  // the position the set had.
  EXPECT_EQ(sets.Remove(&stranger), -1);
  EXPECT_EQ(sets.Count(), 2);
  EXPECT_EQ(sets.Remove(second), 1);
  EXPECT_EQ(sets.Count(), 1);
  sets.Delete(0);
  EXPECT_EQ(sets.Count(), 0);
}

// The mail record carries a lent set while the loan lasts (written, copied), and gets its own
// set back afterwards; freeing the record then leaves the lender's set whole.
TEST(MailResults, LentSearchSetIsCarriedAndGivenBack) {
  TSearchSet lender;
  FillSearchSet(lender);
  const std::string lenderXml = lender.ToXMLString();
  std::string lentXml, copiedSetXml;
  {
    auto mail = std::make_unique<TMailResults>();
    // The address is kept to prove that the very same set comes back after the loan, not a new
    // empty one.
    TSearchSet* own = &mail->SearchSet();
    mail->Subject() = "Results";
    {
      TSearchSetLoan loan(*mail, lender);
      EXPECT_TRUE(mail->SearchSetLent());
      EXPECT_EQ(&mail->SearchSet(), &lender);
      // Only one loan at a time. The throw comes from the constructor, so the destructor of the
      // failed loan does not run and the first loan stays in force for the lines below.
      EXPECT_THROW({ TSearchSetLoan again(*mail, lender); }, Exception);
      lentXml = mail->ToXMLString();
      TMailResults copy;
      // The contents of the lent set are copied into a set the copy owns, so the copy does not
      // depend on the lender.
      copy.Assign(*mail);
      EXPECT_FALSE(copy.SearchSetLent());
      copiedSetXml = copy.SearchSet().ToXMLString();
    }
    EXPECT_FALSE(mail->SearchSetLent());
    EXPECT_EQ(&mail->SearchSet(), own);
    // The mail's own set is still empty: nothing of the lender was written into it.
    EXPECT_EQ(mail->SearchSet().Indexes().Count(), 0);
  }
  // Compared only after the mail record is gone, so damage done while freeing it would show here.
  EXPECT_EQ(lender.ToXMLString(), lenderXml);
  EXPECT_EQ(copiedSetXml, lenderXml);
  TMailResults read;
  read.FromXMLString(lentXml);
  EXPECT_EQ(read.Subject(), "Results");
  EXPECT_EQ(read.SearchSet().ToXMLString(), lenderXml);
}

}  // namespace
}  // namespace corvinel
