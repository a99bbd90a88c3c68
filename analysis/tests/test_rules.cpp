/*
 * Runs small scripts as rules over three fixed records and checks the verdict, the error report
 * and the flags that come out. A script travels as settings text through LoadSettings into a rule
 * of the analysis; Execute runs it against the records, and a script error ends as a message of
 * the recording user interface, not as a C++ exception. Load has to come first in a test, because
 * it makes both the records and the rule pointer the checks use. One test goes through a whole
 * Analyze run, where a violated rule also yields a finding of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/Rules.h"
#include "analysis/tests/test_run_fixture.h"
#include "platform/rtl/DateTime.h"
#include "script/Script.h"

namespace corvinel {
namespace {

using testing::AddRecord;
using testing::Descriptions;
using testing::RecordingUI;

// Script lines are "|"-separated in the settings text, as the server keeps them.
std::string RuleSettings(const std::string& code, const char* inactive = "0") {
  // The code is pasted into a single settings line, so it must not hold a line break itself;
  // callers write "|" where a new script line starts.
  return "Rule0_Name=Check\r\nRule0_Code=" + code +
         "\r\nRule0_Exception=Description=Rule hit||Requirement=Fix it||Apply=0||Score=4\r\n"
         "Rule0_InActive=" +
         inactive + "\r\n";
}

class Rules : public ::testing::Test {
 protected:
  // Record 1 has two grantors out of alphabetical order, record 2 alone has a land and a
  // consideration, and record 3 is hidden and bare. The cases below rely on this, so a change here
  // shifts their expected values.
  void Load(const std::string& code, const char* inactive = "0") {
    analysis.LoadSettings(RuleSettings(code, inactive));
    AddRecord(
        analysis,
        {1, "WD", rtl::EncodeDate(2001, 1, 5), {"Smith, John", "Doe, Jane"}, {"roe, al"}, "d-1"});
    TAnalysisIndex* second =
        AddRecord(analysis, {2, "mtg", rtl::EncodeDate(2002, 3, 4), {"Roe, Al"}, {"Bank"}, "d-2"});
    second->Consideration = rtl::Currency::FromDouble(1250.5);
    auto land = std::make_unique<TAnalysisLand>();
    land->Values[6] = Variant("lot 4");  // "LOT"
    second->Lands.push_back(std::move(land));
    AddRecord(analysis, {3, "AFF", 0, {}, {}})->IsHidden = true;
    ASSERT_EQ(analysis.Rules.size(), 1u);
    // Borrowed from the analysis, which owns the rule; valid until the rule is taken out of
    // analysis.Rules.
    rule = static_cast<TRule*>(analysis.Rules[0].get());
  }

  TAnalysis analysis;
  RecordingUI ui;
  TRule* rule = nullptr;
};

struct RuleCase {
  const char* name;
  const char* code;
  bool violated;
};

class RuleResult : public Rules, public ::testing::WithParamInterface<RuleCase> {};

// Execute gives true only for a boolean result: the number 1, the text "TRUE" and a script that
// sets no result count as not violated, and none of them is reported as an error.
TEST_P(RuleResult, ViolatedOnlyByTheBooleanTrue) {
  Load(GetParam().code);
  EXPECT_EQ(rule->Execute(), GetParam().violated);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
  EXPECT_TRUE(rule->Indexes.empty());  // released after the run
}

// FieldDate starts as TRUE by comparing a date with itself and would turn to FALSE only if
// 2001-01-05 were later than 2002-03-04. GrantorInSourceOrder asks for the second name as added;
// in alphabetical order the second would be SMITH, JOHN.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleResult,
    ::testing::Values(
        RuleCase{"True", "RESULT := TRUE", true}, RuleCase{"One", "RESULT := 1", false},
        RuleCase{"TextTrue", "RESULT := \"TRUE\"", false}, RuleCase{"Empty", "", false},
        RuleCase{"CountsHiddenRecords", "RESULT := INDEX_COUNT() = 3", true},
        // The compiler upper-cases the script, so names and texts compare in upper case.
        RuleCase{"FieldTextUpperCase", "RESULT := field(2, \"doc type\") = \"MTG\"", true},
        RuleCase{"FieldDate",
                 "RESULT := FIELD(1, \"date\") = FIELD(1, \"DATE\")|"
                 "IF(FIELD(1, \"DATE\") > FIELD(2, \"DATE\"))|RESULT := FALSE|END",
                 true},
        RuleCase{"FieldConsideration", "RESULT := FIELD(2, \"CONSIDERATION\") > 1250", true},
        RuleCase{"IndexAsText", "RESULT := FIELD(\"2\", \"DOC #\") = \"D-2\"", true},
        RuleCase{"LandField", "RESULT := LAND_FIELD(2, 1, \"LOT\") = \"LOT 4\"", true},
        RuleCase{"Counts",
                 "RESULT := (LAND_COUNT(2) = 1) AND (GRANTOR_COUNT(1) = 2) AND "
                 "(GRANTEE_COUNT(1) = 1) AND (LAND_COUNT(1) = 0)",
                 true},
        RuleCase{"GrantorInSourceOrder", "RESULT := GRANTOR(1, 2) = \"DOE, JANE\"", true},
        RuleCase{"GranteeUpperCase", "RESULT := GRANTEE(1, 1) = \"ROE, AL\"", true}),
    [](const auto& param) { return std::string(param.param.name); });

struct RuleErrorCase {
  const char* name;
  const char* code;
  const char* message;  // after "Error executing rule Check: "
};

class RuleError : public Rules, public ::testing::WithParamInterface<RuleErrorCase> {};

TEST_P(RuleError, ReportsAndIsNotViolated) {
  Load(GetParam().code);
  EXPECT_FALSE(rule->Execute());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], std::string("Error executing rule Check: ") + GetParam().message);
  EXPECT_TRUE(rule->Indexes.empty());
  EXPECT_TRUE(rule->Flagged.empty());
}

// Scripts count from 1 while the message gives the position counted from 0: FIELD(4) with three
// records reports 3, FLAG_INDEX(0) reports -1, and the first land of a record without lands
// reports 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleError,
    ::testing::Values(RuleErrorCase{"UnknownField", "RESULT := FIELD(1, \"OWNER\")",
                                    "Field OWNER not found in index collection."},
                      RuleErrorCase{"UnknownLandField", "RESULT := LAND_FIELD(2, 1, \"ACRES\")",
                                    "Field ACRES not found in land collection."},
                      RuleErrorCase{"IndexPastTheEnd", "RESULT := FIELD(4, \"DATE\")",
                                    "List index out of bounds (3)"},
                      RuleErrorCase{"IndexZero", "FLAG_INDEX(0)|RESULT := TRUE",
                                    "List index out of bounds (-1)"},
                      RuleErrorCase{"LandPastTheEnd", "RESULT := LAND_FIELD(1, 1, \"LOT\")",
                                    "List index out of bounds (0)"},
                      RuleErrorCase{"GrantorPastTheEnd", "RESULT := GRANTOR(2, 2)",
                                    "List index out of bounds (1)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Rules, CompileErrorSetsTheLineAndReports) {
  Load("RESULT := TRUE|RESULT := (");
  EXPECT_FALSE(rule->Execute());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Error executing rule Check: ", 0), 0u) << ui.Messages()[0];
  EXPECT_GT(rule->ErrorLine, -1);
  // A sound script later clears it.
  rule->Code.Clear();
  // The rule object stays and only its text is replaced, so Execute has to compile again instead
  // of holding on to the earlier failure.
  rule->Code.Add("RESULT := TRUE");
  EXPECT_TRUE(rule->Execute());
  EXPECT_EQ(rule->ErrorLine, -1);
}

// The script is the same broken line that fails to compile above, so silence and an ErrorLine of
// -1 show that it was not touched.
TEST_F(Rules, InactiveRuleIsNotEvenCompiled) {
  Load("RESULT := (", "1");
  EXPECT_TRUE(rule->InActive);
  EXPECT_FALSE(rule->Execute());
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(rule->ErrorLine, -1);
}

TEST_F(Rules, FlagIndexAttachesOnceAndKeepsItOnError) {
  // A becomes TRUE and B stays null, so RESULT is already TRUE when FIELD(9) fails. The error
  // still makes the verdict false, but the finding attached before it is not taken back.
  Load(
      "DECLARE A|DECLARE B|A := FLAG_INDEX(2)|B := FLAG_INDEX(2)|"
      "RESULT := A AND ISNULL(B)|X := FIELD(9, \"DATE\")");
  EXPECT_FALSE(rule->Execute());  // the error comes after the flag
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(Descriptions(analysis.Indexes[1]->Exceptions), std::vector<std::string>{"Rule hit"});
  EXPECT_EQ(analysis.Indexes[1]->Exceptions[0]->Index(), analysis.Indexes[1].get());
  EXPECT_EQ(analysis.Indexes[1]->Exceptions[0]->iRecIdOfIndex, 2);
  EXPECT_EQ(analysis.Indexes[1]->Exceptions[0]->TypeUUid, rule->Exception->TypeUUid);
  EXPECT_TRUE(analysis.Indexes[0]->Exceptions.empty());
}

TEST_F(Rules, SecondFlagLeavesTheResultAsHandedIn) {
  Load("DECLARE A|DECLARE B|A := FLAG_INDEX(2)|B := FLAG_INDEX(2)|RESULT := A AND ISNULL(B)");
  const bool firstIsTrue = rule->Execute();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
  EXPECT_EQ(analysis.Indexes[1]->Exceptions.size(), 1u);
  // FLAG_INDEX gives True the first time; the second call sets no result at all.
  EXPECT_TRUE(firstIsTrue);
  // Every execution starts anew: the record is flagged again in the next one.
  rule->Execute();
  EXPECT_EQ(analysis.Indexes[1]->Exceptions.size(), 2u);
}

TEST_F(Rules, RunAddsTheFindingOfAViolatedRule) {
  Load("FLAG_INDEX(1)|RESULT := INDEX_COUNT() > 1");
  analysis.Analyze(false);
  ASSERT_EQ(analysis.ViolatedRules.size(), 1u);
  const TExcept& item = *analysis.ViolatedRules[0];
  EXPECT_EQ(item.Requirement, "Fix it");
  // The rule's own finding belongs to no record, unlike the one FLAG_INDEX attached to record 1.
  EXPECT_EQ(item.Index(), nullptr);
  EXPECT_EQ(item.TypeUUid, rule->Exception->TypeUUid);
  EXPECT_EQ(Descriptions(analysis.Indexes[0]->Exceptions), std::vector<std::string>{"Rule hit"});
  // 4 for the rule, 4 for the flagged record.
  EXPECT_EQ(analysis.GetScore(), 8);
  std::vector<std::string> listed;
  for (const TExcept* e : analysis.GetRequirements()) listed.push_back(e->Requirement);
  EXPECT_EQ(listed, (std::vector<std::string>{"Fix it", "Fix it"}));
}

TEST_F(Rules, RunawayScriptIsReportedNotHung) {
  Load("WHILE(TRUE)|END|RESULT := TRUE");
  TScriptLimits limits;
  limits.MaxSteps = 10000;
  // Must be set before Execute: the loop has no end of its own, so the step limit is what brings
  // the call back.
  rule->Script->SetLimits(limits);
  EXPECT_FALSE(rule->Execute());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Error executing rule Check: ", 0), 0u);
}

}  // namespace
}  // namespace corvinel
