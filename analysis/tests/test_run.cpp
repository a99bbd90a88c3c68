/*
 * Drives complete analysis runs over hand-made records and checks the chain of title, encumbrance
 * lists, findings, score and texts, then the manager that loads records and wraps a run. The usual
 * path is LoadSettings, AddRecord, Analyze, then checks on what the run left in the analysis; the
 * settings must be in place before the run, which takes its types, scores and release rules from
 * them. A run may reorder analysis.Indexes, so positions after it need not be those of adding. The
 * failure tests use a user interface that throws and compare the state before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/Rules.h"
#include "analysis/tests/test_run_fixture.h"
#include "core/Index.h"
#include "platform/rtl/DateTime.h"

namespace corvinel {
namespace {

using testing::AddRecord;
using testing::Descriptions;
using testing::Ids;
using testing::RecordingUI;
using ui::kMessageBoxName;
using ui::mrNo;
using ui::mrOK;
using ui::mrYes;

// Apply=1 puts a finding among the exceptions, Apply=0 among the requirements. LP is both a
// special and a prior type, which lets a test tell which of the two wins. Against the pass score
// of 30, one open mortgage (20) passes, while a mortgage and a missing conveyance (20 + 10 = 30)
// do not.
const char kSettings[] =
    "Conveyances=WD|QCD\r\n"
    "ConveyanceMissing=Description=Missing||Exception=Missing {Missing Parties}||Apply=1||"
    "Score=10\r\n"
    "ConveyanceOOO=Description=OOO||Requirement=Out of order||Apply=0||Score=3\r\n"
    "ConveyanceInexact=Description=Inexact||Requirement=Name differs||Apply=0||Score=1\r\n"
    "Assignment0_DocType=MTG\r\n"
    "Assignment0_Releases=REL|SAT\r\n"
    "Assignment0_Exception=Description=Open mortgage||Exception=Mortgage {Doc #}||Apply=1||"
    "Score=20\r\n"
    "Assignment0_AssType=1\r\n"
    "Assignment1_DocType=JUDG\r\n"
    "Assignment1_Releases=JREL\r\n"
    "Assignment1_Exception=Description=Judgement||Requirement=Pay judgement||Apply=0||Score=7\r\n"
    "Assignment1_AssType=2\r\n"
    "Assignment1_Expires=16777216\r\n"  // one year
    "Special0_DocType=LP\r\n"
    "Special0_Exception=Description=Lis pendens||Exception=Lis pendens||Apply=1||Score=50\r\n"
    "PriorTypes=POL|LP\r\n"
    "NameMatching=FirstInitial=1\r\n"
    "PassScore=30\r\n";

rtl::TDateTime Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d); }

class AnalysisRun : public ::testing::Test {
 protected:
  void SetUp() override { analysis.LoadSettings(kSettings); }
  // The clock is process-wide, so one installed by a test would still be in force in the next; the
  // empty function takes it out.
  void TearDown() override { rtl::SetClock({}); }

  TAnalysis analysis;
  RecordingUI ui;
};

// ---- chain of title ----

struct ChainCase {
  const char* name;
  std::vector<testing::RecordRow> records;
  // Record ids in chain order, which differs from the order of adding when a later record is moved
  // forward.
  std::vector<int32_t> chain;
  // The grantees of the last chain record, or UNDETERMINED without a chain.
  std::string vesting;
  // Finding descriptions per chain record, in chain order.
  std::vector<std::vector<std::string>> findings;
  // Grantees of the first chain record that do not convey in the second; looked at only when the
  // chain has two records or more.
  std::vector<std::string> missingOfSecond;
};

class ChainOfTitle : public AnalysisRun, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainOfTitle, BuildsTheChain) {
  const ChainCase& c = GetParam();
  for (const auto& row : c.records) AddRecord(analysis, row);
  analysis.Analyze(false);
  EXPECT_EQ(Ids(analysis.Chain), c.chain);
  EXPECT_EQ(analysis.Vesting, c.vesting);
  ASSERT_EQ(analysis.Chain.size(), c.findings.size());
  for (size_t i = 0; i < c.findings.size(); ++i)
    EXPECT_EQ(Descriptions(analysis.Chain[i]->Exceptions), c.findings[i]) << "chain record " << i;
  if (analysis.Chain.size() > 1) {
    std::vector<std::string> missing;
    for (int i = 0; i < analysis.Chain[1]->MissingParties.Count(); ++i)
      missing.push_back(analysis.Chain[1]->MissingParties[i]);
    EXPECT_EQ(missing, c.missingOfSecond);
  }
  for (const TAnalysisIndex* index : analysis.Chain) EXPECT_TRUE(index->InChain);
}

// In OutOfOrderMovesForward record 3 continues SMITH, JOHN and is taken before record 2, which
// earns it OOO; record 2 is then held against BROWN, AL and gets Missing. OneConveyance shows that
// the vesting lists the grantees sorted, not as added. In OnlyOneOfTwoGranteesConveys one matching
// name is enough to continue the chain, yet the finding is still made and the other grantee is
// kept as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainOfTitle,
    ::testing::Values(
        ChainCase{"NoConveyance",
                  {{1, "MTG", Day(2001, 1, 1), {"DOE, JANE"}, {"BANK"}}},
                  {},
                  "UNDETERMINED",
                  {},
                  {}},
        ChainCase{"OneConveyance",
                  {{1, "WD", Day(2001, 1, 1), {"A"}, {"SMITH, JOHN", "DOE, JANE"}}},
                  {1},
                  "DOE, JANE; SMITH, JOHN",
                  {{}},
                  {}},
        ChainCase{"ContinuesIgnoringCase",
                  {{1, "WD", Day(2001, 1, 1), {"A"}, {"SMITH, JOHN"}},
                   {2, "qcd", Day(2002, 1, 1), {"smith, john"}, {"ROE, AL"}}},
                  {1, 2},
                  "ROE, AL",
                  {{}, {}},
                  {}},
        ChainCase{"OutOfOrderMovesForward",
                  {{1, "WD", Day(2001, 1, 1), {"X"}, {"SMITH, JOHN"}},
                   {2, "WD", Day(2002, 1, 1), {"DOE, JANE"}, {"ROE, AL"}},
                   {3, "WD", Day(2003, 1, 1), {"SMITH, JOHN"}, {"BROWN, AL"}}},
                  {1, 3, 2},
                  "ROE, AL",
                  {{}, {"OOO"}, {"Missing"}},
                  {}},
        ChainCase{"OnlyOneOfTwoGranteesConveys",
                  {{1, "WD", Day(2001, 1, 1), {"X"}, {"SMITH, JOHN", "SMITH, MARY"}},
                   {2, "WD", Day(2002, 1, 1), {"SMITH, JOHN"}, {"ROE, AL"}}},
                  {1, 2},
                  "ROE, AL",
                  {{}, {"Missing"}},
                  {"SMITH, MARY"}},
        ChainCase{"NobodyConveys",
                  {{1, "WD", Day(2001, 1, 1), {"X"}, {"SMITH, JOHN", "SMITH, MARY"}},
                   {2, "WD", Day(2002, 1, 1), {"DOE, JANE"}, {"ROE, AL"}}},
                  {1, 2},
                  "ROE, AL",
                  {{}, {"Missing"}},
                  {"SMITH, JOHN", "SMITH, MARY"}},
        ChainCase{"FirstInitialIsInexactButContinues",
                  {{1, "WD", Day(2001, 1, 1), {"X"}, {"SMITH, J"}},
                   {2, "WD", Day(2002, 1, 1), {"SMITH, JOHN"}, {"ROE, AL"}}},
                  {1, 2},
                  "ROE, AL",
                  {{}, {"Inexact"}},
                  {}},
        // Both later records continue a grantee of the first; the earlier one in the chain wins.
        ChainCase{"TheFirstOfTwoContinuingRecordsWins",
                  {{1, "WD", Day(2001, 1, 1), {"X"}, {"ADAMS, AL", "ZED, ZOE"}},
                   {2, "WD", Day(2002, 1, 1), {"ZED, ZOE"}, {"ROE, AL"}},
                   {3, "WD", Day(2003, 1, 1), {"ADAMS, AL"}, {"DOE, JANE"}}},
                  {1, 2, 3},
                  "DOE, JANE",
                  {{}, {"Missing"}, {"Missing"}},
                  {"ADAMS, AL"}},
        // The first record's grantor is a later grantee again; only the records after it count.
        ChainCase{"AWalkedRecordIsNotTakenAgain",
                  {{1, "WD", Day(2001, 1, 1), {"PAUL, PETE"}, {"XU, XI"}},
                   {2, "WD", Day(2002, 1, 1), {"XU, XI"}, {"PAUL, PETE"}},
                   {3, "WD", Day(2003, 1, 1), {"PAUL, PETE"}, {"QUINN, QUE"}}},
                  {1, 2, 3},
                  "QUINN, QUE",
                  {{}, {}, {}},
                  {}}),
    [](const auto& param) { return std::string(param.param.name); });

// A hidden record takes no part in the chain: shown, record 2 would have joined it with a Missing
// finding, as in NobodyConveys. It goes to HiddenIndexes and not to the miscellaneous list.
TEST_F(AnalysisRun, ChainSkipsHiddenRecordsAndListsThem) {
  AddRecord(analysis, {1, "WD", Day(2001, 1, 1), {"X"}, {"SMITH, JOHN"}});
  AddRecord(analysis, {2, "WD", Day(2002, 1, 1), {"DOE, JANE"}, {"ROE, AL"}})->IsHidden = true;
  analysis.Analyze(false);
  EXPECT_EQ(Ids(analysis.Chain), (std::vector<int32_t>{1}));
  EXPECT_EQ(Ids(analysis.HiddenIndexes), (std::vector<int32_t>{2}));
  EXPECT_TRUE(analysis.MiscIndexes.empty());
}

// ---- encumbrances ----

TEST_F(AnalysisRun, ReleasesGoInFrontOfTheirEncumbrance) {
  // Both releases point at document 100, so they move in front of record 1 and keep their own
  // order. Record 6 points at 999, which no record here carries, and stays last.
  AddRecord(analysis, {1, "MTG", Day(2001, 1, 1), {"SMITH, JOHN"}, {"BANK"}, "100"});
  AddRecord(analysis, {2, "MTG", Day(2001, 2, 1), {"SMITH, JOHN"}, {"BANK"}, "200"});
  AddRecord(analysis, {3, "WD", Day(2002, 1, 1), {"A"}, {"B"}, "300"});
  AddRecord(analysis, {4, "REL", Day(2003, 1, 1), {"BANK"}, {"SMITH, JOHN"}, "400", "100"});
  AddRecord(analysis, {5, "SAT", Day(2004, 1, 1), {"BANK"}, {"SMITH, JOHN"}, "500", "100"});
  AddRecord(analysis, {6, "REL", Day(2004, 2, 1), {"BANK"}, {"SMITH, JOHN"}, "600", "999"});
  analysis.Analyze(false);

  EXPECT_EQ(Ids(analysis.Liens), (std::vector<int32_t>{4, 5, 1, 2}));
  EXPECT_TRUE(analysis.Judgements.empty());
  EXPECT_EQ(Ids(analysis.OpenEncumbrances), (std::vector<int32_t>{2}));
  std::vector<int32_t> order;
  for (const auto& index : analysis.Indexes) order.push_back(index->iRecordID);
  EXPECT_EQ(order, (std::vector<int32_t>{4, 5, 1, 2, 3, 6}));

  // Position 2, because the run put records 4 and 5 in front; the list is no longer in the order
  // of adding.
  const TAnalysisIndex& released = *analysis.Indexes[2];
  EXPECT_TRUE(released.Exceptions.empty());
  EXPECT_EQ(Ids(released.Releases), (std::vector<int32_t>{4, 5}));
  EXPECT_TRUE(analysis.Indexes[0]->Released);
  EXPECT_EQ(Descriptions(analysis.Indexes[3]->Exceptions),
            std::vector<std::string>{"Open mortgage"});
  // A release of nothing here is a record of no listed kind.
  EXPECT_EQ(Ids(analysis.MiscIndexes), (std::vector<int32_t>{6}));
}

TEST_F(AnalysisRun, UnreleasedEncumbranceExpiresAfterItsInterval) {
  const rtl::TDateTime today = Day(2024, 6, 15);
  // Noon, not midnight: the judgement whose anniversary is today is met later on that same day,
  // when comparing the plain time with the date would already call it expired.
  rtl::SetClock([today] { return today + 0.5; });
  AddRecord(analysis, {1, "JUDG", Day(2023, 5, 15), {"SMITH, JOHN"}, {"COURT"}, "1"});  // 13 months
  AddRecord(analysis, {2, "JUDG", Day(2023, 7, 15), {"SMITH, JOHN"}, {"COURT"}, "2"});  // 11 months
  AddRecord(analysis, {3, "JUDG", Day(2023, 6, 15), {"SMITH, JOHN"}, {"COURT"}, "3"});  // a year
  analysis.Analyze(false);
  EXPECT_EQ(Ids(analysis.Judgements), (std::vector<int32_t>{1, 2, 3}));
  // On the anniversary itself, later in the day, the judgement is still open.
  EXPECT_EQ(Ids(analysis.OpenEncumbrances), (std::vector<int32_t>{2, 3}));
  EXPECT_TRUE(analysis.Indexes[0]->Exceptions.empty());
  EXPECT_EQ(Descriptions(analysis.Indexes[1]->Exceptions), std::vector<std::string>{"Judgement"});
  EXPECT_EQ(Descriptions(analysis.Indexes[2]->Exceptions), std::vector<std::string>{"Judgement"});
  // The kind of encumbrance is set on the expired record too, and the record stays in Judgements;
  // expiry shows in the missing finding and in OpenEncumbrances.
  EXPECT_EQ(analysis.Indexes[0]->AssType, 2);
}

TEST_F(AnalysisRun, EncumbranceExpiresOnlyFromTheDayAfterItsAnniversary) {
  const struct {
    rtl::TDateTime now;
    bool open;
  } cases[] = {
      {Day(2024, 6, 15) + 0.999, true},   // the anniversary's last minute
      {Day(2024, 6, 16) + 0.001, false},  // just after midnight, the day after
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::DateTimeToStr(c.now));
    // A new analysis for each moment, so that the lists and findings of the first run cannot carry
    // over into the second.
    TAnalysis run;
    run.LoadSettings(kSettings);
    rtl::SetClock([now = c.now] { return now; });
    AddRecord(run, {1, "JUDG", Day(2023, 6, 15), {"SMITH, JOHN"}, {"COURT"}, "1"});
    run.Analyze(false);
    EXPECT_EQ(run.OpenEncumbrances.size(), c.open ? 1u : 0u);
  }
}

// ---- special, prior, misc, cutoff and score ----

TEST_F(AnalysisRun, SpecialWinsOverPriorAndMiscTakesTheRest) {
  // LP is named under Special0 and under PriorTypes; record 1 lands in the special list alone and
  // its prior flag stays false.
  AddRecord(analysis, {1, "LP", Day(2001, 1, 1), {"A"}, {"B"}});
  AddRecord(analysis, {2, "POL", Day(2001, 2, 1), {"A"}, {"B"}});
  AddRecord(analysis, {3, "AFF", Day(2001, 3, 1), {"A"}, {"B"}});
  analysis.Analyze(false);
  EXPECT_EQ(Ids(analysis.SpecialIndexes), (std::vector<int32_t>{1}));
  EXPECT_EQ(Ids(analysis.PriorIndexes), (std::vector<int32_t>{2}));
  EXPECT_EQ(Ids(analysis.MiscIndexes), (std::vector<int32_t>{3}));
  EXPECT_TRUE(analysis.Indexes[0]->IsSpecial);
  EXPECT_FALSE(analysis.Indexes[0]->IsPrior);
  EXPECT_EQ(Descriptions(analysis.Indexes[0]->Exceptions), std::vector<std::string>{"Lis pendens"});
}

TEST_F(AnalysisRun, ActivePriorCutsOffEarlierFindings) {
  AddRecord(analysis, {1, "LP", Day(2001, 4, 30), {"A"}, {"B"}});           // 50
  AddRecord(analysis, {2, "MTG", Day(2001, 4, 30), {"A"}, {"BANK"}, "2"});  // 20
  AddRecord(analysis, {3, "POL", Day(2001, 5, 1), {"A"}, {"B"}})->IsActivePrior = true;
  AddRecord(analysis, {4, "MTG", Day(2001, 5, 1), {"A"}, {"BANK"}, "4"});  // 20
  AddRecord(analysis, {5, "MTG", 0, {"A"}, {"BANK"}, "5"});                // no date
  analysis.Analyze(false);

  // Records 1 and 2 lie one day before the cutoff and record 5 has date 0, so of 50 + 20 + 20 + 20
  // = 110 points only the 20 of record 4 count. A record dated on the cutoff day itself is still
  // counted.
  EXPECT_EQ(analysis.GetCutoffDate(), Day(2001, 5, 1));
  EXPECT_EQ(analysis.GetScore(), 20);
  EXPECT_EQ(analysis.CutoffDate, Day(2001, 5, 1));
  EXPECT_TRUE(analysis.IsApproved());  // 20 < 30
  std::vector<std::string> listed;
  for (const TExcept* e : analysis.GetExceptions()) listed.push_back(e->GetDisplayText());
  // The special record is listed before the cutoff, though it does not count. Two new items
  // come out swapped by the runtime's quicksort.
  EXPECT_EQ(listed, (std::vector<std::string>{"Mortgage 4", "Lis pendens"}));
}

TEST_F(AnalysisRun, ScoreAtThePassScoreIsNotApproved) {
  AddRecord(analysis, {1, "MTG", Day(2001, 1, 1), {"A"}, {"BANK"}, "1"});  // 20
  AddRecord(analysis, {2, "WD", Day(2001, 2, 1), {"X"}, {"SMITH, JOHN"}});
  AddRecord(analysis, {3, "WD", Day(2001, 3, 1), {"DOE, JANE"}, {"ROE, AL"}});  // missing: 10
  analysis.Analyze(false);
  // 20 for the mortgage and 10 for record 3, whose grantor does not continue SMITH, JOHN. Approval
  // needs a score below the pass score, so exactly 30 fails.
  EXPECT_EQ(analysis.GetScore(), 30);
  EXPECT_FALSE(analysis.IsApproved());
  // An ignored finding counts nowhere.
  analysis.Indexes[0]->Exceptions[0]->SetIgnore(true);
  // No second run is needed: score and approval follow the state of the findings at the time of
  // the call.
  EXPECT_EQ(analysis.GetScore(), 10);
  EXPECT_TRUE(analysis.IsApproved());
  EXPECT_TRUE(analysis.GetRequirements().empty());
}

TEST(AnalysisPositions, NewItemsGoAfterPlacedOnes) {
  TExcept a, b, c;
  // Left as constructed, a and b count as new, while c has a place from before. Its 3 is a rank
  // and not a slot: c comes first because it is the only placed item, and is renumbered to 1.
  c.Position = 3;
  TExceptRefs list{&a, &b, &c};
  TAnalysis::RenumberPositions(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], &c);
  EXPECT_EQ(c.Position, 1);
  EXPECT_EQ(list[1]->Position, 2);
  EXPECT_EQ(list[2]->Position, 3);
  // The positions stay: the next call keeps the order.
  const TExceptRefs before = list;
  TAnalysis::RenumberPositions(list);
  EXPECT_EQ(list, before);
  // New items of equal position do not keep their collection order: the runtime's quicksort
  // swaps a pair of equals.
  TExcept d, e;
  TExceptRefs fresh{&d, &e};
  TAnalysis::RenumberPositions(fresh);
  EXPECT_EQ(fresh, (TExceptRefs{&e, &d}));
  EXPECT_EQ(e.Position, 1);
}

TEST_F(AnalysisRun, ManualFindingsListedWhileTheirRecordIsShown) {
  AddRecord(analysis, {7, "AFF", Day(2001, 1, 1), {"A"}, {"B"}});
  // The finding is tied to its record by id alone, so whether it is listed depends on a record
  // with that id being in the analysis and shown. The id 0 stands for a finding of no record.
  auto add = [&](int32_t recId, const char* text) {
    auto e = std::make_unique<TExcept>();
    e->SetApply(1);
    e->Exception = text;
    e->iRecIdOfIndex = recId;
    e->Manual = true;
    analysis.AddedManually.push_back(std::move(e));
  };
  add(0, "general");
  add(7, "of record 7");
  add(8, "of a record not selected");
  std::vector<std::string> listed;
  for (const TExcept* e : analysis.GetExceptions()) listed.push_back(e->Exception);
  // Record 8 is not in the analysis, so its finding drops out. The other two come out in reverse,
  // being two new items of equal position.
  EXPECT_EQ(listed, (std::vector<std::string>{"of record 7", "general"}));
  analysis.Indexes[0]->IsHidden = true;
  EXPECT_EQ(analysis.GetExceptions().size(), 1u);
  EXPECT_EQ(analysis.GetScore(), 0);  // manual findings never count
}

TEST_F(AnalysisRun, FindingTextsJoinDisplayTexts) {
  AddRecord(analysis, {1, "MTG", Day(2001, 1, 1), {"A"}, {"BANK"}, "77"});
  AddRecord(analysis, {2, "JUDG", Day(2001, 1, 1), {"A"}, {"COURT"}, "88"});
  // A judgement lapses after one year. Seen from June 2001 the one of January 2001 is still open;
  // by the real clock it would have expired and the requirements text would be empty.
  rtl::SetClock([] { return rtl::EncodeDate(2001, 6, 1); });
  analysis.Analyze(false);
  analysis.Indexes[0]->Exceptions[0]->Exception = "Line \xAB\r\nnext\xB6 end";
  // The text is built from the finding as it stands now, not as the run made it. Byte AB together
  // with the line break after it becomes the single character 0B, and byte B6 is dropped. The
  // finding's text is closed by two line breaks, even when no other follows.
  EXPECT_EQ(analysis.GetExceptionsText(), "Line \x0Bnext end\r\n\r\n");
  EXPECT_EQ(analysis.GetRequirementsText(), "Pay judgement\r\n\r\n");
}

TEST_F(AnalysisRun, ChainByDateKeepsChainOrderForEqualDates) {
  AddRecord(analysis, {1, "WD", Day(2001, 1, 1), {"X"}, {"SMITH, JOHN"}});
  AddRecord(analysis, {2, "WD", Day(2001, 1, 1), {"DOE, JANE"}, {"ROE, AL"}});
  AddRecord(analysis, {3, "WD", Day(2001, 1, 1), {"SMITH, JOHN"}, {"BROWN, AL"}});
  analysis.Analyze(false);
  ASSERT_EQ(Ids(analysis.Chain), (std::vector<int32_t>{1, 3, 2}));
  // All three dates are equal, so a sort that does not keep ties in place, or one that starts from
  // the order of Indexes, could give something other than the chain's 1, 3, 2.
  analysis.SortChainByDate();
  EXPECT_EQ(Ids(analysis.ChainByDate), (std::vector<int32_t>{1, 3, 2}));
}

// ---- legal filter ----

TEST_F(AnalysisRun, FilterLegalsReportsThroughTheUserInterfaceAndHidesUnderTheBusyCursor) {
  AddRecord(analysis, {1, "WD", Day(2001, 1, 1), {"A"}, {"B"}})->Legal = "LOT 4 BLOCK 2";
  AddRecord(analysis, {2, "WD", Day(2001, 2, 1), {"B"}, {"C"}})->Legal = "LOT 9 BLOCK 7";
  struct Case {
    const char* legal;
    bool result;
    const char* message;
    int busy;  // BeginBusy calls
  };
  // The order matters, as the cases share the two records. The third hides record 2, so the
  // fourth, with the same legal, finds nothing left to hide and returns false although the
  // filtering ran under the busy cursor. Spaces around the text make no difference, and the first
  // two texts are refused before the cursor is set.
  const Case cases[] = {
      {"  ", false, "No legal entered.", 0},
      {"THE NORTH HALF", false, "Legal not detailed enough for filtering.", 0},
      {" LOT 4 BLOCK 2 ", true, "Legal filtering complete.\r\n1 indexes deselected.", 1},
      {"LOT 4 BLOCK 2", false, "Legal filtering complete.\r\n0 indexes deselected.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legal);
    ui.Script.Clear();
    const int busyBefore = ui.Script.BusyCount();
    EXPECT_EQ(analysis.FilterLegals(c.legal), c.result);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(ui.Script.BusyCount() - busyBefore, c.busy);
    // Back at 0 only if each begin was matched by an end; an early return that skipped the end
    // would show here.
    EXPECT_EQ(ui.Script.BusyDepth(), 0);
  }
  EXPECT_FALSE(analysis.Indexes[0]->IsHidden);
  EXPECT_TRUE(analysis.Indexes[1]->IsHidden);
}

// ---- a failed run leaves the analysis as it was ----

// Fails the first message it is asked to show, as a host whose window went away.
class FailingUI : public RecordingUI {
 public:
  // The armed failure is used up by the first message box; the answer serves a later one, such as
  // the manager's own report of the failed run.
  FailingUI() {
    Script.AutoOK = false;
    Script.Fail(kMessageBoxName, "message box unavailable");
    Script.Answer(kMessageBoxName, mrOK);
  }
};

TEST_F(AnalysisRun, FailedRunRestoresThePreviousResult) {
  // Filled only before the second run, so the first one goes through the fixture's user interface
  // and succeeds. Being a local, it is gone before the fixture's members are.
  std::optional<FailingUI> failing;
  AddRecord(analysis, {1, "MTG", Day(2001, 1, 1), {"A"}, {"BANK"}, "1"});
  AddRecord(analysis, {2, "WD", Day(2001, 2, 1), {"X"}, {"SMITH, JOHN"}});
  analysis.Analyze(false);
  // Addresses are compared afterwards, not ids: a rollback has to bring back the same objects,
  // because the reference lists point at them.
  const std::vector<const TAnalysisIndex*> records{analysis.Indexes[0].get(),
                                                   analysis.Indexes[1].get()};
  const TAnalysisIndexRefs open = analysis.OpenEncumbrances;

  // A broken rule reports its error; the report itself fails part way through the run.
  auto rule = std::make_unique<TRule>(&analysis);
  rule->Name = "Broken";
  // The settings bring no rules, so this is the only one, and its compile error is what makes the
  // run show a message and so throw.
  rule->Code.Add("RESULT := (");
  analysis.Rules.push_back(std::move(rule));
  failing.emplace();
  EXPECT_THROW(analysis.Analyze(false), std::runtime_error);

  ASSERT_EQ(analysis.Indexes.size(), 2u);
  EXPECT_EQ(analysis.Indexes[0].get(), records[0]);
  EXPECT_EQ(analysis.Indexes[1].get(), records[1]);
  EXPECT_EQ(analysis.OpenEncumbrances, open);
  EXPECT_EQ(Ids(analysis.Liens), (std::vector<int32_t>{1}));
  EXPECT_EQ(Ids(analysis.Chain), (std::vector<int32_t>{2}));
  EXPECT_EQ(analysis.Indexes[0]->Exceptions.size(), 1u);  // not attached twice
  // 20 from the mortgage finding of the first run; a second finding left behind by the broken run
  // would make it 40.
  EXPECT_EQ(analysis.GetScore(), 20);
}

// Everything a run may touch, with the identity of every record and item, so that a rollback
// that puts back equal copies instead of the very objects, or misses a field, shows.
std::string Describe(const TAnalysis& a) {
  // Records and items are written by address next to their content, so two texts can be compared
  // only for the same living analysis. The rules are not written, which lets a test add the
  // failing rule after taking the text and still expect an equal one.
  std::ostringstream out;
  auto refs = [&out](const char* name, const TAnalysisIndexRefs& list) {
    out << name << ':';
    for (const TAnalysisIndex* r : list) out << ' ' << r;
    out << '\n';
  };
  auto items = [&out](const char* name, const TExceptList& list) {
    for (const auto& e : list)
      out << "  " << name << ' ' << e.get() << " bound " << e->Index() << " pos " << e->Position
          << ' ' << e->SaveToText() << '\n';
  };
  for (const auto& r : a.Indexes) {
    out << r.get() << ' ' << r->SaveToText() << " ass " << int{r->AssType} << " released "
        << r->Released << " chain " << r->InChain << " special " << r->IsSpecial << " prior "
        << r->IsPrior << " buyers " << r->Buyers << " missing " << r->MissingPartiesText() << '\n';
    refs("  releases", r->Releases);
    items("finding", r->Exceptions);
  }
  refs("Chain", a.Chain);
  refs("ChainByDate", a.ChainByDate);
  refs("Liens", a.Liens);
  refs("Judgements", a.Judgements);
  refs("Open", a.OpenEncumbrances);
  refs("Special", a.SpecialIndexes);
  refs("Prior", a.PriorIndexes);
  refs("Misc", a.MiscIndexes);
  refs("Hidden", a.HiddenIndexes);
  items("rule", a.ViolatedRules);
  items("manual", a.AddedManually);
  // For Changed and Owners the address alone is written, so a replaced object is noticed but not a
  // change inside the same one.
  out << "Vesting " << a.Vesting << " Cutoff " << a.CutoffDate << " Notes " << a.Notes << " Buyers "
      << a.Buyers << " Others " << a.Others << " Changed " << a.Changed.get() << " Owners "
      << a.Owners.get() << '\n';
  return out.str();
}

TEST_F(AnalysisRun, FailedRunPutsBackEveryRecordFindingAndListAsTheyWere) {
  // A state no run leaves behind, so that every step of the failing run changes something:
  // the release stands after its mortgage, findings and flags are there already, and the
  // previous run's text brings a record of its lien search back in.
  TAnalysisIndex* mortgage =
      AddRecord(analysis, {1, "MTG", Day(2001, 1, 1), {"A"}, {"BANK"}, "M1"});
  AddRecord(analysis, {2, "WD", Day(2001, 2, 1), {"X"}, {"SMITH, JOHN"}});
  TAnalysisIndex* deed =
      AddRecord(analysis, {3, "WD", Day(2001, 3, 1), {"DOE, JANE"}, {"ROE, AL"}});
  // The reference to M1 makes this the release of the mortgage. It stands behind it, so a run
  // moves it to the front, and the rollback has to undo that move.
  TAnalysisIndex* release =
      AddRecord(analysis, {4, "REL", Day(2001, 4, 1), {"BANK"}, {"A"}, "", "M1"});
  AddRecord(analysis, {5, "LP", Day(2001, 5, 1), {"B"}, {"C"}});
  AddRecord(analysis, {6, "POL", Day(2001, 6, 1), {"D"}, {"E"}});
  // DOE, JANE does not continue SMITH, JOHN, so a run would give this deed Missing; the
  // out-of-order finding placed here is one that a run over these records would not produce.
  deed->Exceptions.push_back(analysis.ConveyanceOOO->CloneFor(deed));
  deed->Exceptions.back()->Position = 4;
  deed->MissingParties.Add("SMITH, MARY");
  deed->Buyers = "ROE, AL";
  deed->InChain = true;
  mortgage->IsActivePrior = true;
  release->Released = true;
  mortgage->Releases.push_back(release);
  // The chain leaves out record 2 and the liens leave out the release, so neither list equals what
  // a run builds.
  analysis.Chain = {deed};
  analysis.Liens = {mortgage};
  analysis.HiddenIndexes = {release};
  analysis.ViolatedRules.push_back(analysis.ConveyanceInexact->CloneFor(nullptr));
  auto manual = std::make_unique<TExcept>();
  manual->Description = "Manual";
  manual->Requirement = "Check the survey";
  manual->Manual = true;
  manual->NewTypeUUid();
  manual->SetIndex(deed);
  analysis.AddedManually.push_back(manual->CloneFor(nullptr));  // owns a copy of the deed
  analysis.Vesting = "ROE, AL";
  analysis.Notes = "Seen";
  TAnalysis previous;
  previous.LoadSettings(kSettings);
  AddRecord(previous, {9, "JUDG", Day(2000, 1, 1), {"F"}, {"G"}})->IsAddedByLienSearch = true;
  // The text holds record 9 with its lien search mark. A run takes that record over from here, so
  // a rollback also has to remove a record and not only restore the old ones.
  analysis.PriorAnalysis = previous.SaveToText();

  const std::string before = Describe(analysis);
  auto rule = std::make_unique<TRule>(&analysis);
  rule->Name = "Broken";
  rule->Code.Add("RESULT := (");
  analysis.Rules.push_back(std::move(rule));
  {
    // The inner block ends the failing user interface before the later run, which has to succeed.
    FailingUI failing;
    EXPECT_THROW(analysis.Analyze(false), std::runtime_error);
  }
  EXPECT_EQ(Describe(analysis), before);
  // Describe shows the names but not whether their list is still a sorted one, so that is checked
  // here for the restored records.
  for (const auto& r : analysis.Indexes) EXPECT_TRUE(r->MissingParties.Sorted()) << r->iRecordID;

  // The same run without the broken rule does change it all, so the check above can fail.
  analysis.Rules.pop_back();
  analysis.Analyze(false);
  EXPECT_NE(Describe(analysis), before);
  // The six records added here and record 9 from the previous text.
  EXPECT_EQ(analysis.Indexes.size(), 7u);
}

TEST_F(AnalysisRun, RunKeepsOnlyReferencesToItsOwnRecords) {
  // Lists and releases may still name a record that is no longer in the analysis; the run
  // leaves such names out, as it always did.
  TAnalysisIndex* mortgage =
      AddRecord(analysis, {1, "MTG", Day(2001, 1, 1), {"A"}, {"BANK"}, "M1"});
  // Belongs to the test and is not put into Indexes, so the references to it below name a record
  // the analysis does not hold.
  TAnalysisIndex gone;
  gone.iRecordID = 99;
  mortgage->Releases.push_back(&gone);
  analysis.Liens = {&gone, mortgage};
  analysis.MiscIndexes = {&gone};
  analysis.Analyze(false);
  // The reference to 99 is dropped, the mortgage already listed stays, and the run adds it once
  // more as an open lien: 99, 1 becomes 1 and then 1, 1.
  EXPECT_EQ(Ids(analysis.Liens), (std::vector<int32_t>{1, 1}));
  EXPECT_TRUE(analysis.MiscIndexes.empty());
  ASSERT_EQ(analysis.Indexes.size(), 1u);
  EXPECT_TRUE(analysis.Indexes[0]->Releases.empty());
}

TEST_F(AnalysisRun, ManagerReportsAFailedRunAndKeepsTheAnalysis) {
  TAnalysisManager manager;
  FailingUI failing;
  int windows = 0;
  manager.OnShowAnalysis = [&](TAnalysis&, const TViewImageEvent&, const TNamesEditedEvent&) {
    return ++windows > 0;
  };
  manager.LoadSettings(std::string(kSettings) + "Rule0_Name=Broken\r\nRule0_Code=RESULT := (\r\n");
  AddRecord(*manager.Analysis, {1, "MTG", Day(2001, 1, 1), {"A"}, {"BANK"}, "1"});
  bool approved = true;
  std::string req = "x", exc = "y";
  EXPECT_FALSE(manager.Analyze(false, approved, req, exc));
  // On failure approved keeps what the caller passed in, while both texts are emptied.
  EXPECT_TRUE(approved);
  EXPECT_EQ(req, "");
  EXPECT_EQ(exc, "");
  // The first message is the rule's compile error, recorded although showing it threw; the second
  // is the manager's report with the text of that exception.
  ASSERT_EQ(failing.Messages().size(), 2u);
  EXPECT_EQ(failing.Messages()[1], "message box unavailable");
  EXPECT_TRUE(manager.Analysis->Liens.empty());
  EXPECT_TRUE(manager.Analysis->Indexes[0]->Exceptions.empty());
  EXPECT_EQ(windows, 0);
}

// ---- the manager ----

struct ManagerCase {
  const char* name;
  // True announces the outcome in a message box and opens the window only after a denial answered
  // with Yes; false goes straight to the window.
  bool showResult;
  int records;  // open mortgages of 20 points each; pass score 30
  bool answerYes;
  // What the window callback returns. When the window opens without an announcement, this also
  // decides what Analyze returns.
  bool saveInWindow;
  bool result;
  int windows;
  const char* message;
};

class ManagerAnalyze : public ::testing::TestWithParam<ManagerCase> {};

TEST_P(ManagerAnalyze, ShowsAndReturnsTheTexts) {
  const ManagerCase& c = GetParam();
  RecordingUI ui;
  ui.Script.Answer(kMessageBoxName, c.answerYes ? mrYes : mrNo);
  TAnalysisManager manager;
  int windows = 0;
  TAnalysis* shownAnalysis = nullptr;
  manager.OnShowAnalysis = [&](TAnalysis& analysis, const TViewImageEvent&,
                               const TNamesEditedEvent&) {
    ++windows;
    shownAnalysis = &analysis;
    return c.saveInWindow;
  };
  manager.LoadSettings(kSettings);
  for (int i = 0; i < c.records; ++i)
    AddRecord(*manager.Analysis,
              {i + 1, "MTG", Day(2001, 1, 1 + i), {"A"}, {"BANK"}, i == 0 ? "10" : "11"});
  bool approved = false;
  std::string req, exc;
  EXPECT_EQ(manager.Analyze(c.showResult, approved, req, exc), c.result);
  EXPECT_EQ(windows, c.windows);
  if (windows > 0) {
    EXPECT_EQ(shownAnalysis, manager.Analysis.get());
  }
  const std::vector<std::string> shown = ui.Messages();
  EXPECT_EQ(shown, (c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}));
  if (c.result) {
    // One mortgage scores 20 and passes, two score 40 and do not. The return value and the
    // approval are separate answers: a denied run still returns true with its texts filled. With
    // two mortgages the later one is listed first, the swap of two new items of equal position.
    EXPECT_EQ(approved, c.records < 2);
    EXPECT_EQ(exc, c.records == 0   ? ""
                   : c.records == 1 ? "Mortgage 10\r\n\r\n"
                                    : "Mortgage 11\r\n\r\nMortgage 10\r\n\r\n");
  } else {
    EXPECT_FALSE(approved);
    EXPECT_EQ(exc, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManagerAnalyze,
    ::testing::Values(
        ManagerCase{"ApprovedShowsItsScore", true, 1, false, false, true, 0,
                    "Approved with score 20 of 30."},
        ManagerCase{
            "DeniedAndNotViewed", true, 2, false, false, true, 0,
            "Approval Denied: Approval DENIED with score 40 of 30.\r\n\r\nView analysis now?"},
        ManagerCase{
            "DeniedViewedAndSaved", true, 2, true, true, true, 1,
            "Approval Denied: Approval DENIED with score 40 of 30.\r\n\r\nView analysis now?"},
        ManagerCase{"WindowAlwaysWithoutResult", false, 1, false, true, true, 1, nullptr},
        ManagerCase{"WindowClosedWithoutSave", false, 1, false, false, false, 1, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(AnalysisManager, ClassifiesDocumentTypes) {
  TAnalysisManager manager;
  manager.LoadSettings(kSettings);
  // 1 is a conveyance, 2 and 3 an encumbrance of AssType 1 and 2, 4 a release type and 5 a special
  // one. POL gives 0 although it is a prior type, and upper or lower case makes no difference.
  struct {
    const char* type;
    uint8_t kind;
  } cases[] = {{"wd", 1}, {"MTG", 2}, {"judg", 3}, {"Sat", 4}, {"LP", 5}, {"POL", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(manager.ClassifyDocType(c.type), c.kind) << c.type;
  rtl::TStringList types = manager.Analysis->GetEncumbranceDocTypes();
  // The encumbrance types come first and the release types after them, each group sorted: JUDG
  // precedes MTG though the settings name MTG first.
  EXPECT_EQ(types.CommaText(), "JUDG,MTG,JREL,REL,SAT");
}

// ---- loading ----

TIndex* AddCore(TIndexes& list, const char* id, const char* doc, const char* date,
                const char* grantor, const char* consideration = "") {
  // The list makes the item; the returned pointer lets a test change fields afterwards. Book, page
  // and type are the same for each record, so the document number alone tells documents apart
  // unless a test overwrites the others. Selected has to be set, as LoadIndexes passes over
  // records without it.
  TIndex* index = list.NewItem();
  index->ID() = id;
  index->DocNo() = doc;
  index->BookNo() = "B1";
  index->PageNo() = "P1";
  index->DocType() = "WD";
  index->FiledDate() = date;
  index->Consideration() = consideration;
  index->Grantors().NewItem()->Full() = grantor;
  index->Selected = true;
  return index;
}

TEST(AnalysisManager, LoadMergesEveryDuplicateOfADocument) {
  TIndexes indexes;
  // Same date throughout: the date sort puts D2 between two records of D1.
  AddCore(indexes, "1", "D1", "01/05/2001", "SMITH, JOHN");
  // Differs from record 1 in case only, so it adds no name; record 4 adds one, which makes the two
  // expected below.
  AddCore(indexes, "3", "D1", "01/05/2001", "smith, john");
  AddCore(indexes, "4", "D1", "01/05/2001", "DOE, JANE");
  AddCore(indexes, "2", "D2", "01/05/2001", "ROE, AL");
  // Has the key of D2 and would merge into it if it were selected; BROWN, AL must not turn up.
  AddCore(indexes, "5", "D2", "01/04/2001", "BROWN, AL")->Selected = false;
  TAnalysisManager manager;
  manager.LoadSettings(kSettings);
  ASSERT_TRUE(manager.LoadIndexes(indexes));
  const auto& loaded = manager.Analysis->Indexes;
  ASSERT_EQ(loaded.size(), 2u);
  // Which of the three records of D1 stays first is up to the sort; it holds all names once.
  for (const auto& index : loaded) {
    if (index->Doc == "D1") {
      EXPECT_EQ(index->Grantors.Count(), 2) << index->GrantorsText();
      EXPECT_GE(index->Grantors.IndexOf("SMITH, JOHN"), 0);
      EXPECT_GE(index->Grantors.IndexOf("DOE, JANE"), 0);
    } else {
      EXPECT_EQ(index->GrantorsText(), "ROE, AL");
    }
  }
}

// Records are the same document when their number, book and page run together agree, and
// their book type and type do.
struct SameDocumentCase {
  const char* name;
  const char* doc[2];
  const char* book[2];
  const char* page[2];
  const char* bookType[2];
  const char* docType[2];
  bool merged;
};

class LoadMergesDocuments : public ::testing::TestWithParam<SameDocumentCase> {};

TEST_P(LoadMergesDocuments, ByTheirKey) {
  const SameDocumentCase& c = GetParam();
  TIndexes indexes;
  for (int i = 0; i < 2; ++i) {
    // The key fields AddCore fills in are overwritten below. The two grantors differ, so a merge
    // shows as two names on one record.
    TIndex* index = AddCore(indexes, i == 0 ? "1" : "2", c.doc[i], "01/05/2001",
                            i == 0 ? "SMITH, JOHN" : "DOE, JANE");
    index->BookNo() = c.book[i];
    index->PageNo() = c.page[i];
    index->BookType() = c.bookType[i];
    index->DocType() = c.docType[i];
  }
  TAnalysisManager manager;
  manager.LoadSettings(kSettings);
  ASSERT_TRUE(manager.LoadIndexes(indexes));
  const auto& loaded = manager.Analysis->Indexes;
  ASSERT_EQ(loaded.size(), c.merged ? 1u : 2u);
  if (c.merged) {
    EXPECT_EQ(loaded[0]->Grantors.Count(), 2) << loaded[0]->GrantorsText();
  }
}

// In RunTogether 12 + 3 and 1 + 23 both give 123, so the two merge; across all three fields AB + C
// and A + BC both give ABC. The book type and the type are each compared on their own: OR + WD and
// O + RWD would both read ORWD, yet they stay two documents. Records whose number, book and page
// are all empty are kept apart although their keys are equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadMergesDocuments,
    ::testing::Values(
        SameDocumentCase{
            "Same", {"D1", "D1"}, {"B", "B"}, {"P", "P"}, {"OR", "OR"}, {"WD", "WD"}, true},
        SameDocumentCase{
            "RunTogether", {"12", "1"}, {"3", "23"}, {"", ""}, {"OR", "OR"}, {"WD", "WD"}, true},
        SameDocumentCase{"RunTogetherAcrossAllThree",
                         {"", "A"},
                         {"AB", ""},
                         {"C", "BC"},
                         {"", ""},
                         {"", ""},
                         true},
        SameDocumentCase{
            "OtherPage", {"D1", "D1"}, {"B", "B"}, {"P", "Q"}, {"OR", "OR"}, {"WD", "WD"}, false},
        SameDocumentCase{
            "LongerPage", {"D1", "D1"}, {"B", "B"}, {"P", "PP"}, {"OR", "OR"}, {"WD", "WD"}, false},
        SameDocumentCase{"OtherBookType",
                         {"D1", "D1"},
                         {"B", "B"},
                         {"P", "P"},
                         {"OR", "DR"},
                         {"WD", "WD"},
                         false},
        SameDocumentCase{
            "OtherType", {"D1", "D1"}, {"B", "B"}, {"P", "P"}, {"OR", "OR"}, {"WD", "QCD"}, false},
        SameDocumentCase{
            "NoKeyNeverMerges", {"", ""}, {"", ""}, {"", ""}, {"OR", "OR"}, {"WD", "WD"}, false},
        SameDocumentCase{"TypesDoNotRunTogether",
                         {"D", "D"},
                         {"", ""},
                         {"", ""},
                         {"OR", "O"},
                         {"WD", "RWD"},
                         false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(AnalysisManager, LoadMergesEveryCopyOfManyDocuments) {
  // Each of 700 documents three times over, some written with their number run into the book,
  // and records without a key, which never merge.
  constexpr int kDocuments = 700;
  TIndexes indexes;
  for (int copy = 0; copy < 3; ++copy) {
    for (int d = 0; d < kDocuments; ++d) {
      const std::string id = std::to_string(copy * kDocuments + d + 1);
      const std::string grantor = "OWNER " + std::to_string(copy) + ", " + std::to_string(d);
      TIndex* index = AddCore(indexes, id.c_str(), "", "01/05/2001", grantor.c_str());
      const std::string doc = "D" + std::to_string(d);
      // In the second copy each document number divisible by 7 has its digits moved into the book:
      // D14 with B1 becomes D with 14B1, and both run together to D14B1P1.
      const bool runTogether = d % 7 == 0 && copy == 1;
      index->DocNo() = runTogether ? doc.substr(0, 1) : doc;
      index->BookNo() = runTogether ? doc.substr(1) + "B1" : "B1";
      // Comes last, so it also empties records just run together, such as number 350, a multiple
      // of both 7 and 50. Fourteen of the 700 numbers lose their key this way, in all three
      // copies.
      if (d % 50 == 0) index->DocNo() = index->BookNo() = index->PageNo() = "";
    }
  }
  TAnalysisManager manager;
  manager.LoadSettings(kSettings);
  ASSERT_TRUE(manager.LoadIndexes(indexes));
  const auto& loaded = manager.Analysis->Indexes;
  const int keyless = 3 * (kDocuments / 50);
  // 700 - 14 = 686 merged documents and 3 * 14 = 42 records without a key give 728.
  ASSERT_EQ(loaded.size(), static_cast<size_t>(kDocuments - kDocuments / 50 + keyless));
  int merged = 0;
  for (const auto& record : loaded) {
    if (record->Doc.empty()) {
      EXPECT_EQ(record->Grantors.Count(), 1);
      continue;
    }
    ++merged;
    // The copy the date sort puts first keeps the record and takes the others' names.
    ASSERT_EQ(record->Grantors.Count(), 3) << record->Doc;
    std::vector<std::string> names;
    for (int g = 0; g < 3; ++g) names.push_back(record->Grantors[g]);
    std::sort(names.begin(), names.end());
    // The kept copy may be either form. Doc D14 gives 14 directly; Doc D alone means the
    // run-together copy, whose book 14B1 gives 14 once its last two characters are cut off.
    const std::string d = record->Doc.size() > 1 ? record->Doc.substr(1)
                                                 : record->Book.substr(0, record->Book.size() - 2);
    for (int copy = 0; copy < 3; ++copy)
      EXPECT_EQ(names[static_cast<size_t>(copy)], "OWNER " + std::to_string(copy) + ", " + d);
  }
  EXPECT_EQ(merged, kDocuments - kDocuments / 50);
}

TEST(AnalysisManager, LoadPutsRecordsInTheOrderTheDateSortGivesTheSet) {
  // Many records on few dates, so the order of equal dates, which is the quicksort's own, shows.
  TIndexes indexes;
  const char* const dates[] = {"03/01/2001", "01/01/2001", "02/01/2001", "", "01/01/2001"};
  for (int i = 0; i < 60; ++i) {
    const std::string id = std::to_string(i + 1);
    const std::string doc = "D" + std::to_string(i);
    // The index walks the dates in the order 0, 2, 4, 1, 3. Entries 1 and 4 are the same day and
    // entry 3 is empty, so 60 records share four different values.
    TIndex* index = AddCore(indexes, id.c_str(), doc.c_str(), dates[(i * 7) % 5], "SMITH, JOHN");
    // Leaves out i = 4, 13, 22 and so on up to 58, seven records, which gives the 53 checked at
    // the end.
    index->Selected = i % 9 != 4;
  }
  TAnalysisManager loaded;
  loaded.LoadSettings(kSettings);
  ASSERT_TRUE(loaded.LoadIndexes(indexes));

  // The same records made in the set's order, then sorted and merged.
  TAnalysisManager merged;
  for (int i = 0; i < indexes.Count(); ++i) {
    if (!indexes.Items(i)->Selected) continue;
    auto record = std::make_unique<TAnalysisIndex>();
    record->AssignFromIndex(*indexes.Items(i));
    merged.Analysis->Indexes.push_back(std::move(record));
  }
  // Sorts as well as merges. The document numbers all differ, so nothing is merged here and only
  // the order counts.
  merged.MergeDuplicateIndexes();

  std::vector<int32_t> expected, got;
  for (const auto& r : merged.Analysis->Indexes) expected.push_back(r->iRecordID);
  for (const auto& r : loaded.Analysis->Indexes) got.push_back(r->iRecordID);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got.size(), 53u);
}

TEST(AnalysisManager, LoadThatFailsTellsTheFirstUnreadableRecordOfTheSet) {
  RecordingUI ui;
  TAnalysisManager manager;
  manager.LoadSettings(kSettings);
  TIndexes bad;
  // The date sort would meet the second bad record first.
  AddCore(bad, "1", "D1", "01/05/2003", "SMITH, JOHN", "N/A");
  AddCore(bad, "2", "D2", "01/05/2001", "ROE, AL", "TEN");
  AddCore(bad, "3", "D3", "01/05/2000", "DOE, JANE", "$5.00");
  EXPECT_FALSE(manager.LoadIndexes(bad));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("N/A"), std::string::npos) << ui.Messages()[0];
  EXPECT_TRUE(manager.Analysis->Indexes.empty());
}

TEST(AnalysisManager, LoadThatFailsKeepsTheAnalysis) {
  RecordingUI ui;
  TAnalysisManager manager;
  manager.LoadSettings(kSettings);
  TIndexes good;
  // The dollar sign and the thousands comma are accepted as part of an amount, unlike the plain
  // text N/A further down.
  AddCore(good, "1", "D1", "01/05/2001", "SMITH, JOHN", "$1,250.50");
  ASSERT_TRUE(manager.LoadIndexes(good));
  ASSERT_EQ(manager.Analysis->Indexes.size(), 1u);
  EXPECT_EQ(manager.Analysis->Indexes[0]->Consideration, rtl::Currency::FromDouble(1250.5));

  TIndexes bad;
  // Readable, and ahead of the bad record: it must not get into the analysis either when the load
  // fails on the next one.
  AddCore(bad, "2", "D2", "01/05/2001", "ROE, AL");
  AddCore(bad, "3", "D3", "01/06/2001", "DOE, JANE", "N/A");
  EXPECT_FALSE(manager.LoadIndexes(bad));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("N/A"), std::string::npos) << ui.Messages()[0];
  ASSERT_EQ(manager.Analysis->Indexes.size(), 1u);
  EXPECT_EQ(manager.Analysis->Indexes[0]->iRecordID, 1);
}

}  // namespace
}  // namespace corvinel
