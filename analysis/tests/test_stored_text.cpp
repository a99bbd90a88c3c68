// The stored analysis text: old texts read as they always did, hostile values survive, and the
// comparison with the previous run carries the examiner's decisions over.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "platform/rtl/DateTime.h"

namespace corvinel {
namespace {

// Pins the text form in which an analysis and its records are saved, mainly by loading or building
// an object, saving it and comparing what comes back. Two hand-written texts fix the plain form
// byte for byte, so a change to field order, separators or number format shows up as a failed
// comparison. The round-trip tests then put separators, line breaks and empty names into the
// fields, which the plain form alone could not carry. The last tests save one analysis as the
// prior text of another and let TChanged compare them, so they depend on that same saving and
// loading.
const std::string kUuid = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A record text as the plain form writes it, with flags.
const std::string kOldRecord =
    "iRecordID=57|Date=05/01/2001|BookType=OR|ImageID=9|Book=12|Page=34|DocType=DEED|Doc=D-1|"
    "InstrDate=04/30/2001|Consideration=1250.5|RBookType=OR|RBook=10|RPage=11|RDoc=|"
    "Grantors=\"SMITH, JOHN\",DOE|Grantees=\"ROE, RICHARD\"|"
    "Lands0=LANDFIELD4=7!!LANDFIELD6=12!!|Lands1=LANDFIELD17=OAK HILLS!!|"
    "Legal=LOT 12~~~BLOCK 7|IsActivePrior=TRUE|IsHidden=FALSE|IsAddedByLienSearch=TRUE|";

// The final comparison is on the whole text, so loading must not lose, reorder or reformat
// anything: the empty RDoc, the quoting of names and "1250.5" without a trailing zero all have to
// return as they came.
TEST(StoredRecordText, OldFormReadsAndIsWrittenBackUnchanged) {
  TAnalysisIndex record;
  record.LoadFromText(kOldRecord);
  EXPECT_EQ(record.iRecordID, 57);
  EXPECT_EQ(record.Date, rtl::EncodeDate(2001, 5, 1));
  EXPECT_EQ(record.InstrDate, rtl::EncodeDate(2001, 4, 30));
  EXPECT_EQ(record.ImageID, 9);
  // Currency keeps ten-thousandths in its raw integer, so 1250.5 becomes 1250.5 * 10000 =
  // 12505000.
  EXPECT_EQ(record.Consideration, rtl::Currency::FromRaw(12505000));
  EXPECT_EQ(record.Doc, "D-1");
  EXPECT_EQ(record.RPage, "11");
  // The comma inside the quotes belongs to the name and the one outside separates, so "SMITH,
  // JOHN",DOE gives two names, not three.
  ASSERT_EQ(record.Grantors.Count(), 2);
  EXPECT_EQ(record.Grantors[0], "SMITH, JOHN");
  EXPECT_EQ(record.Grantors[1], "DOE");
  ASSERT_EQ(record.Lands.size(), 2u);
  // Lands are stored under numbered keys but asked for by name: LANDFIELD4 answers to BLOCK,
  // LANDFIELD6 to LOT and LANDFIELD17 to SUBDIVISION. Renumbering the fields would make stored
  // texts load into the wrong places.
  EXPECT_EQ(record.Lands[0]->GetValue("BLOCK").AsText(), "7");
  EXPECT_EQ(record.Lands[0]->GetValue("LOT").AsText(), "12");
  EXPECT_EQ(record.Lands[1]->GetValue("SUBDIVISION").AsText(), "OAK HILLS");
  // In the plain form "~~~" stands for a CR LF pair inside a value.
  EXPECT_EQ(record.Legal, "LOT 12\r\nBLOCK 7");
  EXPECT_TRUE(record.IsActivePrior);
  EXPECT_FALSE(record.IsHidden);
  EXPECT_TRUE(record.IsAddedByLienSearch);
  EXPECT_EQ(record.SaveToText(), kOldRecord);
}

// A bare "Lands0=" ends the list, so Lands1 is not read although it has a value, while the fields
// after the lands still are. An empty land that really is in the list must therefore be written in
// some other way than a bare key, or it would cut off the lands behind it.
TEST(StoredRecordText, EmptyOldLandStillEndsTheLandsButNewEmptyLandsSurvive) {
  TAnalysisIndex old;
  old.LoadFromText("iRecordID=1|Lands0=|Lands1=LANDFIELD0=A!!|Legal=X|");
  EXPECT_TRUE(old.Lands.empty());
  EXPECT_EQ(old.Legal, "X");

  TAnalysisIndex record;
  record.Lands.push_back(std::make_unique<TAnalysisLand>());
  record.Lands.push_back(std::make_unique<TAnalysisLand>());
  // Slot 3 is the one GetValue reads as ARB. Filling only the second land shows that the empty
  // first one keeps its place and does not shift the other down.
  record.Lands[1]->Values[3] = Variant("ARB 9");
  TAnalysisIndex back;
  back.LoadFromText(record.SaveToText());
  ASSERT_EQ(back.Lands.size(), 2u);
  EXPECT_EQ(back.Lands[0]->GetValue("ARB").AsText(), "");
  EXPECT_EQ(back.Lands[1]->GetValue("ARB").AsText(), "ARB 9");
}

TEST(StoredRecordText, DatesAreWrittenMonthFirstAndReadInEitherForm) {
  TAnalysisIndex record;
  record.Date = rtl::EncodeDate(2003, 2, 7);
  const std::string text = record.GetText();
  EXPECT_NE(text.find("|Date=02/07/2003|"), std::string::npos) << text;
  // InstrDate was never set: a zero TDateTime is 30 December 1899 and is written out as that date,
  // not left blank.
  EXPECT_NE(text.find("|InstrDate=12/30/1899|"), std::string::npos) << text;

  TAnalysisIndex shortForm;
  shortForm.LoadFromText("iRecordID=3|Date=2/7/2003|Doc=X|");
  EXPECT_EQ(shortForm.Date, rtl::EncodeDate(2003, 2, 7));
}

// Each text has good fields on both sides of the bad one, so a reader that gave up at the first
// failure would miss Legal or IsHidden.
TEST(StoredRecordText, ABadNumberLosesOnlyItsOwnField) {
  struct Case {
    const char* text;
    // Zero is expected both where the date is absent and where it can't be read: 31/12/2001 has no
    // month 31 and is not retried as day first.
    rtl::TDateTime date;
    // Raw ten-thousandths, so 7 is 70000. "N/A" gives 0, while "$1,250.50" is still read, with its
    // currency sign and thousands comma ignored, as 12505000.
    int64_t consideration;
  } cases[] = {
      {"iRecordID=4|Date=31/12/2001|Doc=X|Consideration=7|Legal=L|IsHidden=TRUE|", 0, 70000},
      {"iRecordID=4|Date=01/02/2001|Doc=X|Consideration=N/A|Legal=L|IsHidden=TRUE|",
       rtl::EncodeDate(2001, 1, 2), 0},
      {"iRecordID=4|Doc=X|Consideration=$1,250.50|Legal=L|IsHidden=TRUE|", 0, 12505000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TAnalysisIndex record;
    record.LoadFromText(c.text);
    EXPECT_EQ(record.iRecordID, 4);
    EXPECT_EQ(record.Date, c.date);
    EXPECT_EQ(record.Consideration.raw, c.consideration);
    EXPECT_EQ(record.Doc, "X");
    EXPECT_EQ(record.Legal, "L");
    EXPECT_TRUE(record.IsHidden);
  }
}

// A stored analysis as the plain form writes it.
const std::string kOldAnalysis =
    "Index_0=" + kOldRecord + "\r\n" +
    "Index_0_Exception_0=Description=Open mortgage||Exception={Doc Type} recorded||Apply=1||"
    "Color=255||Score=5||Manual=0||TypeUUid=" +
    kUuid +
    "||Position=3||Ignore=0||"
    "iRecIdOfIndex=57\r\n"
    "ViolatedRule_0=Requirement=Check it|twice||Apply=0||Color=65280||Score=10||Manual=0||"
    "TypeUUid=" +
    kUuid.substr(1) +
    "A||Position=0||Ignore=1||iRecIdOfIndex=0\r\n"
    "AddedManually_0=Description=Survey||Exception=Survey matters||Apply=1||Color=255||"
    "Score=0||Manual=1||TypeUUid=" +
    kUuid.substr(2) +
    "AB||Position=1||Ignore=0||"
    "iRecIdOfIndex=57\r\n"
    "Notes_=first line|second line\r\nBuyers_=DOE, JANE\r\nOthers_=\r\n";

// The three findings use kUuid and two rotations of it, equal in length but different, so a type
// id that landed on the wrong finding would show in the saved text.
TEST(StoredAnalysisText, OldFormReadsAndIsWrittenBackUnchanged) {
  TAnalysis analysis;
  analysis.LoadFromText(kOldAnalysis);
  ASSERT_EQ(analysis.Indexes.size(), 1u);
  const TAnalysisIndex& record = *analysis.Indexes[0];
  ASSERT_EQ(record.Exceptions.size(), 1u);
  // The link to the record comes from the key: Index_0_Exception_0 belongs to the first record,
  // and loading points the finding back at the object that owns it.
  EXPECT_EQ(record.Exceptions[0]->Index(), &record);
  EXPECT_EQ(record.Exceptions[0]->Position, 3);
  ASSERT_EQ(analysis.ViolatedRules.size(), 1u);
  // Within a finding "||" separates the fields and a single "|" is a line break, so "Check
  // it|twice" is one value of two lines.
  EXPECT_EQ(analysis.ViolatedRules[0]->Requirement, "Check it\r\ntwice");
  EXPECT_TRUE(analysis.ViolatedRules[0]->Ignore());
  ASSERT_EQ(analysis.AddedManually.size(), 1u);
  // A manually added finding comes back with only its record id. Loading does not resolve the
  // pointer, even though record 57 is in the same analysis; code that needs the record must look
  // it up first.
  EXPECT_EQ(analysis.AddedManually[0]->Index(), nullptr);
  EXPECT_EQ(analysis.AddedManually[0]->iRecIdOfIndex, 57);
  EXPECT_EQ(analysis.Notes, "first line\r\nsecond line");
  EXPECT_EQ(analysis.Buyers, "DOE, JANE");
  EXPECT_EQ(analysis.SaveToText(), kOldAnalysis);
}

// The three closing lines are written even when empty, which lets a loader tell a cleared field
// from an absent one: "Others_=" would empty the field, a missing line leaves it alone.
TEST(StoredAnalysisText, NoRecordsGivesJustTheNotesAndAMissingLineKeepsTheField) {
  TAnalysis analysis;
  EXPECT_EQ(analysis.SaveToText(), "Notes_=\r\nBuyers_=\r\nOthers_=\r\n");
  analysis.Others = "kept";
  analysis.LoadFromText("Notes_=n\r\n");
  EXPECT_EQ(analysis.Notes, "n");
  EXPECT_EQ(analysis.Others, "kept");
  EXPECT_TRUE(analysis.Indexes.empty());
}

TEST(StoredAnalysisText, HostileValuesRoundTrip) {
  // These values collide with the plain form's own marks. With a break written as "~~~", "A~\r\nB"
  // would become "A~~~~B" and read back as "A\r\n~B"; "ends!" followed by the closing "!!" would
  // lose its last character. "%41%" must return as those same four characters.
  const std::string hostile[] = {"A|B",     "A||B", "A~~~B",     "A!!B",  "A\r\nB",
                                 "A\nB",    "A\rB", "ends!",     "|",     "%41%",
                                 "A~\r\nB", "\r\n", "x,\"y\" z", "!!|~~~"};
  for (const std::string& value : hostile) {
    SCOPED_TRACE(testing::PrintToString(value));
    TAnalysis analysis;
    auto record = std::make_unique<TAnalysisIndex>();
    record->iRecordID = 8;
    record->Date = rtl::EncodeDate(2010, 6, 15);
    record->BookType = record->Book = record->Page = record->DocType = record->Doc = value;
    record->RBookType = record->RBook = record->RPage = record->RDoc = value;
    record->Grantors.Add(value);
    // An ordinary name after the hostile one shows that the first value neither swallows its
    // neighbour nor splits into extra names.
    record->Grantors.Add("SMITH, JOHN");
    record->Grantees.Add(value);
    record->Legal = value;
    record->Lands.push_back(std::make_unique<TAnalysisLand>());
    record->Lands[0]->Values[0] = Variant(value);
    // Slot 19 does the same for land values: it is read correctly only if the value in slot 0
    // ended where it was meant to.
    record->Lands[0]->Values[19] = Variant("UNIT 4");
    record->IsHidden = true;
    analysis.Indexes.push_back(std::move(record));
    analysis.Notes = analysis.Buyers = analysis.Others = value;

    TAnalysis back;
    back.LoadFromText(analysis.SaveToText());
    ASSERT_EQ(back.Indexes.size(), 1u);
    const TAnalysisIndex& r = *back.Indexes[0];
    EXPECT_EQ(r.iRecordID, 8);
    EXPECT_EQ(r.Date, rtl::EncodeDate(2010, 6, 15));
    for (const std::string* field : {&r.BookType, &r.Book, &r.Page, &r.DocType, &r.Doc,
                                     &r.RBookType, &r.RBook, &r.RPage, &r.RDoc, &r.Legal}) {
      EXPECT_EQ(*field, value);
    }
    ASSERT_EQ(r.Grantors.Count(), 2);
    EXPECT_EQ(r.Grantors[0], value);
    EXPECT_EQ(r.Grantors[1], "SMITH, JOHN");
    ASSERT_EQ(r.Grantees.Count(), 1);
    EXPECT_EQ(r.Grantees[0], value);
    ASSERT_EQ(r.Lands.size(), 1u);
    EXPECT_EQ(r.Lands[0]->Values[0].AsText(), value);
    EXPECT_EQ(r.Lands[0]->Values[19].AsText(), "UNIT 4");
    EXPECT_TRUE(r.IsHidden);
    EXPECT_EQ(back.Notes, value);
    EXPECT_EQ(back.Buyers, value);
    EXPECT_EQ(back.Others, value);
    // The twin test of the next run sees the same record.
    EXPECT_EQ(r.GetText(), analysis.Indexes[0]->GetText());
  }
}

// Names are written as their comma text when that reads back as the same names, else blanked
// with an exact form; either way they read back whole and in order.
TEST(StoredRecordText, NamesReadBackAsWritten) {
  // No names at all and one empty name are different lists, as are one and two empty names, so the
  // count has to survive along with the text. The other rows try quotes, edge spaces, a control
  // character and a lone byte above ASCII.
  const std::vector<std::vector<std::string>> lists = {
      {},
      {""},
      {"", ""},
      {"SMITH, JOHN", ""},
      {"", "DOE"},
      {"A", "", "B"},
      {" LEADING", "TRAILING ", "\"QUOTED\"", "MID\"DLE", ",", "\"\"", "A,B", "\x01CTRL", "\xD1"},
      {"\"", "\"\"\"", " ", "A B C"},
  };
  for (const auto& names : lists) {
    SCOPED_TRACE(testing::PrintToString(names));
    TAnalysisIndex record;
    for (const std::string& name : names) record.Grantors.Add(name);
    TAnalysisIndex back;
    back.LoadFromText(record.SaveToText());
    std::vector<std::string> read;
    for (int i = 0; i < back.Grantors.Count(); ++i) read.push_back(back.Grantors[i]);
    EXPECT_EQ(read, names);
    // A list of names without an empty one needs no exact form.
    const bool anyEmpty = std::find(names.begin(), names.end(), "") != names.end();
    // "Grantors%=" is the key of the exact form. Quotes, commas and spaces alone must not bring it
    // in, so the plain text stays in use for such lists.
    if (!anyEmpty) {
      EXPECT_EQ(record.SaveToText().find("Grantors%="), std::string::npos);
    }
  }
}

TEST(StoredAnalysisText, AFindingWithABareLineBreakKeepsTheLinesApart) {
  TAnalysis analysis;
  auto item = std::make_unique<TExcept>();
  // A lone LF, not the CR LF pair, in a text whose lines each hold one finding. Written raw, it
  // would end the line after "first" and cut off the Score and TypeUUid that follow.
  item->Requirement = "first\nsecond";
  item->Score = 7;
  item->TypeUUid = kUuid;
  analysis.ViolatedRules.push_back(std::move(item));
  auto manual = std::make_unique<TExcept>();
  manual->Description = "Survey";
  analysis.AddedManually.push_back(std::move(manual));
  analysis.Notes = "n";
  const std::string text = analysis.SaveToText();
  EXPECT_EQ(text.find("\nsecond"), std::string::npos) << "the bare break split the line";

  TAnalysis back;
  back.LoadFromText(text);
  ASSERT_EQ(back.ViolatedRules.size(), 1u);
  EXPECT_EQ(back.ViolatedRules[0]->Score, 7);
  EXPECT_EQ(back.ViolatedRules[0]->TypeUUid, kUuid);
  // Only the first line is compared, so the test leaves open in what form the break itself
  // returns.
  EXPECT_EQ(back.ViolatedRules[0]->Requirement.substr(0, 5), "first");
  ASSERT_EQ(back.AddedManually.size(), 1u);
  EXPECT_EQ(back.AddedManually[0]->Description, "Survey");
  EXPECT_EQ(back.Notes, "n");
}

// ---- changes between two runs ----

std::unique_ptr<TAnalysisIndex> Record(int32_t id, const std::string& doc,
                                       const std::string& grantee) {
  auto record = std::make_unique<TAnalysisIndex>();
  record->iRecordID = id;
  record->Doc = doc;
  record->DocType = "DEED";
  // The id doubles as the day of January 2000, so it must lie between 1 and 31. Records with
  // different ids thus differ in date too.
  record->Date = rtl::EncodeDate(2000, 1, id);
  record->Grantees.Add(grantee);
  return record;
}

TExcept& AddFinding(TAnalysisIndex& record, const std::string& type, const std::string& text) {
  auto item = std::make_unique<TExcept>();
  item->TypeUUid = type;
  item->Exception = text;
  item->SetApply(1);
  // The back pointer is not owning, so the record must outlive the finding and stay at its
  // address. The callers' records are held by unique_ptr, which keeps them in place while the
  // Indexes vector grows. The id is set as well because it is what the stored text carries.
  item->SetIndex(&record);
  item->iRecIdOfIndex = record.iRecordID;
  record.Exceptions.push_back(std::move(item));
  return *record.Exceptions.back();
}

// The prior run holds one case of each kind: a hidden record, an edited finding, one that no
// longer arises, a manual one, a kept and a dropped rule, and a manual addition. The current run
// repeats records 1 and 2, alters 3 and adds 4.
TEST(ChangedRuns, TwinsCarryTheExaminersDecisionsAndChangesAreListed) {
  TAnalysis prior;
  prior.Indexes.push_back(Record(1, "D1", "SMITH, JOHN"));   // unchanged, hidden
  prior.Indexes.push_back(Record(2, "D2", "DOE, JANE"));     // its finding edited
  prior.Indexes.push_back(Record(3, "D3", "ROE, RICHARD"));  // names edited now
  prior.Indexes[0]->IsHidden = true;
  TExcept& edited = AddFinding(*prior.Indexes[1], "TYPE-A", "edited text");
  edited.Score = 0;
  edited.SetIgnore(true);
  AddFinding(*prior.Indexes[1], "TYPE-GONE", "resolved");
  AddFinding(*prior.Indexes[1], "MANUAL", "by hand").Manual = true;
  auto rule = std::make_unique<TExcept>();
  rule->TypeUUid = "RULE-KEPT";
  rule->Requirement = "edited rule";
  prior.ViolatedRules.push_back(std::move(rule));
  rule = std::make_unique<TExcept>();
  rule->TypeUUid = "RULE-GONE";
  prior.ViolatedRules.push_back(std::move(rule));
  auto manual = std::make_unique<TExcept>();
  manual->Manual = true;
  manual->Description = "Survey";
  manual->iRecIdOfIndex = 2;
  prior.AddedManually.push_back(std::move(manual));
  prior.Notes = "note";
  prior.Buyers = "BUYER, B";

  TAnalysis current;
  // Compare works from this text, not from the prior object, so it has to be saved after the last
  // change to prior.
  current.PriorAnalysis = prior.SaveToText();
  current.Indexes.push_back(Record(1, "D1", "SMITH, JOHN"));
  current.Indexes.push_back(Record(2, "D2", "DOE, JANE"));
  // The id, Doc and date match the prior record and only the grantee differs, which is enough for
  // the two not to be twins: record 3 is then listed as both new and old.
  current.Indexes.push_back(Record(3, "D3", "ROE, RICHARD A"));
  current.Indexes.push_back(Record(4, "D4", "NEW, OWNER"));
  AddFinding(*current.Indexes[1], "TYPE-A", "template text");
  rule = std::make_unique<TExcept>();
  rule->TypeUUid = "RULE-KEPT";
  current.ViolatedRules.push_back(std::move(rule));
  rule = std::make_unique<TExcept>();
  rule->TypeUUid = "RULE-NEW";
  current.ViolatedRules.push_back(std::move(rule));

  TChanged changed;
  // Compare also writes into current: it copies decisions, texts and manual findings there, so the
  // checks below look at both objects.
  changed.Compare(current);
  // The old lists point into the analysis parsed from the text, which is reached through changed,
  // so expectations must use these addresses and not those in prior.
  const TAnalysis& stored = *changed.PriorAnalysis;

  EXPECT_TRUE(current.Indexes[0]->IsHidden);
  EXPECT_FALSE(current.Indexes[2]->IsHidden);
  EXPECT_EQ(changed.NewIndexes,
            (TAnalysisIndexRefs{current.Indexes[2].get(), current.Indexes[3].get()}));
  // Record 2 still has the resolved finding; record 3's old form is missing now.
  EXPECT_EQ(changed.OldIndexes,
            (TAnalysisIndexRefs{stored.Indexes[1].get(), stored.Indexes[2].get()}));

  const TAnalysisIndex& two = *current.Indexes[1];
  ASSERT_EQ(two.Exceptions.size(), 2u);
  // TYPE-A occurs in both runs, so the finding is matched by type and the examiner's wording, zero
  // score and ignore flag replace the template's.
  EXPECT_EQ(two.Exceptions[0]->Exception, "edited text");
  EXPECT_EQ(two.Exceptions[0]->Score, 0);
  EXPECT_TRUE(two.Exceptions[0]->Ignore());
  EXPECT_EQ(two.Exceptions[0]->TypeUUid, "TYPE-A");
  // The manual finding has no counterpart in the new run and is carried over because of its flag;
  // TYPE-GONE has none either and is not added.
  EXPECT_TRUE(two.Exceptions[1]->Manual);
  EXPECT_EQ(two.Exceptions[1]->Exception, "by hand");
  EXPECT_EQ(two.Exceptions[1]->iRecIdOfIndex, 2);
  // No record was given buyers of its own: this is the prior analysis's Buyers value, copied down
  // to the record.
  EXPECT_EQ(two.Buyers, "BUYER, B");

  ASSERT_EQ(changed.NewExceptions.size(), 1u);
  EXPECT_EQ(changed.NewExceptions[0]->TypeUUid, "RULE-NEW");
  // Only the rule is listed here. The vanished TYPE-GONE finding shows through its record in
  // OldIndexes instead.
  ASSERT_EQ(changed.OldExceptions.size(), 1u);
  EXPECT_EQ(changed.OldExceptions[0]->TypeUUid, "RULE-GONE");
  EXPECT_EQ(current.ViolatedRules[0]->Requirement, "edited rule");

  ASSERT_EQ(current.AddedManually.size(), 1u);
  const TExcept& carried = *current.AddedManually[0];
  EXPECT_EQ(carried.Description, "Survey");
  ASSERT_NE(carried.Index(), nullptr);
  // The id 2 is resolved to a record with the same content but a separate object, so a change to
  // the finding's record does not touch the one in Indexes.
  EXPECT_NE(carried.Index(), current.Indexes[1].get());  // its own copy
  EXPECT_EQ(carried.Index()->Doc, "D2");
  EXPECT_EQ(current.Notes, "note");
  EXPECT_EQ(current.Buyers, "BUYER, B");
}

TEST(ChangedRuns, AnEmptyStoredTextListsEveryRecordAsNew) {
  TAnalysis current;
  // The text is not empty but holds no record lines, so there is nothing to match and nothing old
  // to report.
  current.PriorAnalysis = "Notes_=\r\n";
  current.Indexes.push_back(Record(1, "D1", "A, B"));
  current.Indexes.push_back(Record(2, "D2", "C, D"));
  TChanged changed;
  changed.Compare(current);
  EXPECT_EQ(changed.NewIndexes.size(), 2u);
  EXPECT_TRUE(changed.OldIndexes.empty());
}

}  // namespace
}  // namespace corvinel
