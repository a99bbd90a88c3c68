/*
 * Feeds key=value texts to LoadSettings and compares the members it fills with expected values.
 * One long text covers the groups and single keys together, a table of small texts pins defaults
 * and odd number forms, a subclass shows that rules are made through CreateRule, and a last test
 * loads large and random input. Each text goes into a newly built settings object, so no result
 * depends on an earlier load.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "analysis/AnalysisSettings.h"

namespace corvinel {
namespace {

// Exactly 26 characters, the length the tests expect of an id the settings fill in themselves.
// Comparing with this value therefore proves that the id came from the text, while the size checks
// cover the filled-in ones.
const std::string kUuid = "ABCDEFGHIJKLMNOPQRSTUV0123";

// Copies the list in its own order, so one EXPECT_EQ checks the count, the contents and the
// sequence at once.
std::vector<std::string> Names(const rtl::TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

TEST(AnalysisSettings, ReadsEveryKey) {
  // Two separators are at work: "||" parts the fields of an exception value, while a single "|"
  // parts list entries or code lines. Rule0_Code therefore loads as three lines.
  const std::string text =
      "Rule0_Name=Vesting check\r\n"
      "Rule0_Code=IF INDEX_COUNT() > 0 THEN|  RESULT = TRUE|END\r\n"
      "Rule0_Exception=Description=No vesting||Requirement=Check {Grantees}||Apply=0||Score=20||"
      "TypeUUid=" +
      kUuid +
      "\r\n"
      "Rule0_InActive=1\r\n"
      "Rule1_Name=Second\r\n"
      "Rule1_InActive=x\r\n"
      "Assignment0_DocType=MTG\r\n"
      "Assignment0_Releases=REL|SAT\r\n"
      "Assignment0_Exception=Description=Open mortgage||Exception={Doc Type} {Rec Date}||"
      "Apply=1\r\n"
      "Assignment0_AssType=1\r\n"
      "Assignment0_Expires=16777216\r\n"  // one year
      "Assignment1_DocType=JUDG\r\n"
      "Assignment1_Releases=JREL\r\n"
      "Assignment1_AssType=258\r\n"
      "Assignment2_DocType=mtg\r\n"  // repeated type: the first group stays
      "Assignment2_Releases=PREL\r\n"
      "Assignment2_AssType=7\r\n"
      "Special0_DocType=EASE\r\n"
      "Special0_Exception=Description=Easement||Exception=Easement {Doc #}||Apply=1||Score=3\r\n"
      "Special1_DocType=LP\r\n"
      "Manual0_Exception=Description=Survey||Requirement=Provide survey\r\n"
      "Manual1_Exception=Description=Taxes||Exception=Taxes for {Rec Date!yyyy}||Apply=1\r\n"
      "Manual2_Exception=Description=survey||Requirement=Second survey\r\n"
      "PriorTypes=OWNER POLICY|PRIOR\r\n"
      "Conveyances=WD|QCD|DEED|wd\r\n"
      "ConveyanceMissing=Description=Missing||Requirement=Conveyance from {Missing Parties}||"
      "TypeUUid=" +
      kUuid +
      "\r\n"
      "ConveyanceOOO=Description=Out of order||Apply=1||Score=1\r\n"
      "NameMatching=NickNames=1|Soundex=FALSE|SoundexPercent=80|FirstInitial=True\r\n"
      "PassScore=25abc\r\n"
      "LegalMatchPercent=75\r\n"
      "EnableLegals=-1\r\n"
      "Case=1\r\n";
  TAnalysisSettings settings;
  settings.LoadSettings(text);

  // ASSERT rather than EXPECT, because the lines below index Rules[0] and Rules[1] and must not
  // run on a shorter vector.
  ASSERT_EQ(settings.Rules.size(), 2u);
  const TRuleSettings& rule = *settings.Rules[0];
  EXPECT_EQ(rule.Name, "Vesting check");
  // The two blanks before RESULT survive, so splitting the code does not trim its lines.
  EXPECT_EQ(Names(rule.Code),
            (std::vector<std::string>{"IF INDEX_COUNT() > 0 THEN", "  RESULT = TRUE", "END"}));
  EXPECT_EQ(rule.Exception->Description, "No vesting");
  EXPECT_EQ(rule.Exception->Score, 20);
  EXPECT_EQ(rule.Exception->TypeUUid, kUuid);
  EXPECT_TRUE(rule.InActive);
  // Rule 1 has InActive=x, which does not count as true; rule 0 has 1, which does.
  EXPECT_FALSE(settings.Rules[1]->InActive);
  EXPECT_EQ(settings.Rules[1]->Code.Count(), 0);
  // Rule 1 has no Exception key and still owns an exception object with an id, so callers can read
  // it without a null check.
  EXPECT_EQ(settings.Rules[1]->Exception->TypeUUid.size(), 26u);  // template defaults

  // Three groups give two entries: "mtg" equals "MTG" when case is ignored, so group 2 adds none.
  ASSERT_EQ(settings.Assignments.Count(), 2);
  EXPECT_EQ(settings.Assignments.Names(0), "JUDG");  // sorted
  TAssignment* mortgage = settings.Assignments.Find("Mtg");
  ASSERT_NE(mortgage, nullptr);
  EXPECT_EQ(mortgage->DocType, "MTG");
  EXPECT_EQ(Names(mortgage->Releases), (std::vector<std::string>{"REL", "SAT"}));
  // The 1 comes from group 0; a 7 here would mean that the repeated group had overwritten it.
  EXPECT_EQ(mortgage->AssType, 1);
  // The number packs its parts into bytes: 16777216 is 0x01000000, so the top byte gives 1 year
  // and the months stay 0.
  EXPECT_EQ(mortgage->Expires.Years, 1);
  EXPECT_EQ(mortgage->Expires.Months, 0);
  EXPECT_EQ(mortgage->Exception->Exception, "{Doc Type} {Rec Date}");
  EXPECT_EQ(mortgage->Exception->Apply(), 1);
  EXPECT_EQ(settings.Assignments.Find("JUDG")->AssType, 2);  // low byte of 258
  EXPECT_TRUE(settings.Assignments.Find("JUDG")->Expires.IsZero());
  // The repeated group's releases still count as release types.
  EXPECT_EQ(Names(settings.ReleaseTypes), (std::vector<std::string>{"JREL", "PREL", "REL", "SAT"}));

  ASSERT_EQ(settings.SpecialTypes.Count(), 2);
  EXPECT_EQ(settings.SpecialTypes.Find("ease")->Exception->Score, 3);
  // LP has no Exception key, so it shows the default score of 5, where EASE carries its own 3.
  EXPECT_EQ(settings.SpecialTypes.Find("LP")->Exception->Score, 5);

  ASSERT_EQ(settings.ManualExceptions.Count(), 3);  // settings order, repeats kept
  EXPECT_EQ(settings.ManualExceptions.Names(0), "Survey");
  EXPECT_EQ(settings.ManualExceptions.Names(1), "Taxes");
  EXPECT_EQ(settings.ManualExceptions.Items(2)->Requirement, "Second survey");
  // With "Survey" and "survey" both kept, Find returns the earlier one, at index 0, and not the
  // "Second survey" at index 2.
  EXPECT_EQ(settings.ManualExceptions.Find("SURVEY")->Requirement, "Provide survey");
  EXPECT_EQ(settings.ManualExceptions.Items(0)->TypeUUid.size(), 26u);

  EXPECT_EQ(Names(settings.PriorTypes), (std::vector<std::string>{"OWNER POLICY", "PRIOR"}));
  // Sorted and without repeats: "wd" merges with "WD", so four entries become three.
  EXPECT_EQ(Names(settings.Conveyances), (std::vector<std::string>{"DEED", "QCD", "WD"}));
  EXPECT_EQ(settings.ConveyanceMissing->Requirement, "Conveyance from {Missing Parties}");
  EXPECT_EQ(settings.ConveyanceMissing->TypeUUid, kUuid);
  EXPECT_EQ(settings.ConveyanceOOO->Score, 1);
  EXPECT_EQ(settings.ConveyanceInexact->Score, 5);  // empty value: defaults
  EXPECT_EQ(settings.ConveyanceInexact->TypeUUid.size(), 26u);

  EXPECT_TRUE(settings.NameMatching.NickNames);
  EXPECT_FALSE(settings.NameMatching.Soundex);
  EXPECT_EQ(settings.NameMatching.SoundexPercent, 80);
  EXPECT_TRUE(settings.NameMatching.FirstInitial);
  // MiddleBlank is not named in the text, and an unnamed flag stays false.
  EXPECT_FALSE(settings.NameMatching.MiddleBlank);
  // Leading digits are enough: "25abc" reads as 25.
  EXPECT_EQ(settings.PassScore, 25);
  EXPECT_EQ(settings.LegalMatchPercent, 75);
  // -1 is accepted as true, so the flag is not limited to 1 and the word true.
  EXPECT_TRUE(settings.EnableLegals);
  EXPECT_EQ(settings.Case, 1);
}

TEST(AnalysisSettings, EmptyAndOddTexts) {
  struct Case {
    const char* text;
    int rules;
    int passScore;
    int legalPercent;
    bool enableLegals;
  };
  // The defaults are score 0, percent 90 and legals off. An empty Rule0_Name ends the rules, so
  // Rule1 is not read. A percent of 0 falls back to 90. In the row with two PassScore keys the
  // first one wins, giving -3 and not 9, "$20" is hexadecimal for 32, and the blanks around "true"
  // are ignored.
  const Case cases[] = {
      {"", 0, 0, 90, false},
      {"Rule1_Name=Orphan\nRule1_Code=RESULT = TRUE", 0, 0, 90, false},  // no rule 0: none
      {"Rule0_Name=\r\nRule1_Name=X", 0, 0, 90, false},
      {"rule0_name=A\rRULE1_NAME=B\nRule2_Name=C", 3, 0, 90, false},  // CR, LF, any case
      {"PassScore=x\r\nLegalMatchPercent=0\r\nEnableLegals=yes", 0, 0, 90, false},
      {"passscore=-3\r\nPassScore=9\r\nlegalmatchpercent=$20\r\nENABLELEGALS= true ", 0, -3, 32,
       true},
      {"Rule0_Name=A=B=C", 1, 0, 90, false},
  };
  // The text is streamed into the checks on the row's values, so a failure names the row that
  // caused it.
  for (const Case& c : cases) {
    TAnalysisSettings settings;
    settings.LoadSettings(c.text);
    EXPECT_EQ(static_cast<int>(settings.Rules.size()), c.rules) << c.text;
    EXPECT_EQ(settings.PassScore, c.passScore) << c.text;
    EXPECT_EQ(settings.LegalMatchPercent, c.legalPercent) << c.text;
    EXPECT_EQ(settings.EnableLegals, c.enableLegals) << c.text;
    EXPECT_EQ(settings.ConveyanceMissing->TypeUUid.size(), 26u);
  }
  // Only the first "=" parts key from value; the later ones belong to the name.
  TAnalysisSettings settings;
  settings.LoadSettings("Rule0_Name=A=B=C");
  EXPECT_EQ(settings.Rules[0]->Name, "A=B=C");
}

// The rule engine makes its own rule objects through CreateRule.
class TCountingRule : public TRuleSettings {
 public:
  // Position in which the factory made this rule, counted from 1; 0 means it was not stamped.
  int Number = 0;
};

class TCountingSettings : public TAnalysisSettings {
 protected:
  // Raises the counter before stamping, so the first rule gets 1. The derived object is handed
  // over as a base pointer, which leaves the settings as its owner.
  std::unique_ptr<TRuleSettings> CreateRule() override {
    auto rule = std::make_unique<TCountingRule>();
    rule->Number = ++made_;
    return rule;
  }

 private:
  int made_ = 0;
};

TEST(AnalysisSettings, RulesComeFromTheFactory) {
  TCountingSettings settings;
  settings.LoadSettings("Rule0_Name=A\nRule1_Name=B");
  ASSERT_EQ(settings.Rules.size(), 2u);
  // Yields null unless the stored object really is a TCountingRule, so a loader that built plain
  // rules would stop at the next line.
  auto* second = dynamic_cast<TCountingRule*>(settings.Rules[1].get());
  ASSERT_NE(second, nullptr);
  // Exactly 2 shows one factory call per rule, in order; an extra call before the second rule
  // would raise it.
  EXPECT_EQ(second->Number, 2);
  EXPECT_EQ(second->Name, "B");
}

TEST(AnalysisSettings, ManyGroupsAndHostileText) {
  std::string text;
  // Each group adds its own release plus the shared "R", so 5000 groups give 5000 + 1 = 5001
  // release types.
  for (int n = 0; n < 5000; ++n) {
    const std::string i = std::to_string(n);
    text += "Assignment" + i + "_DocType=T" + i + "\n";
    text += "Assignment" + i + "_Releases=R" + i + "|R\n";
  }
  TAnalysisSettings many;
  many.LoadSettings(text);
  EXPECT_EQ(many.Assignments.Count(), 5000);
  EXPECT_EQ(many.ReleaseTypes.Count(), 5001);

  // The fixed seed repeats the same 300 texts on each run, so a failure can be reproduced.
  std::mt19937 random(11);
  const std::string pieces[] = {"Rule0_Name=",
                                "Rule0_Exception=",
                                "Assignment0_DocType=",
                                "Assignment0_Expires=",
                                "Special0_DocType=",
                                "Manual0_Exception=",
                                "NameMatching=",
                                "PassScore=",
                                "Case=",
                                "||",
                                "|",
                                "=",
                                "\r\n",
                                "\n",
                                "x",
                                "-1",
                                "$FFFFFFFF",
                                "Apply=",
                                "TypeUUid=",
                                "\xFF"};
  for (int n = 0; n < 300; ++n) {
    std::string garbage;
    // Between 0 and 49 pieces, so the empty text can turn up too.
    const int count = static_cast<int>(random() % 50);
    for (int i = 0; i < count; ++i) garbage += pieces[random() % std::size(pieces)];
    TAnalysisSettings settings;
    settings.LoadSettings(garbage);
    for (int i = 0; i < settings.Assignments.Count(); ++i) {
      // Whatever the text held, a loaded assignment must own an exception. Apart from this, the
      // test asks only that loading returns normally.
      EXPECT_NE(settings.Assignments.Items(i)->Exception, nullptr);
    }
  }
}

}  // namespace
}  // namespace corvinel
