/*
 * Expands placeholders such as {Book} from an index record and checks the resulting text, then
 * tests the helpers that spell numbers, format amounts and turn names round. The fixture fills one
 * record and resets two process-wide values, the missing-value text and the name case, which
 * influence the expansions. Table tests pin exact output, and the last test feeds broken and
 * random templates to check that expansion returns and that its output stays within a bound.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "analysis/AnalysisRecords.h"
#include "analysis/ExceptionTemplates.h"
#include "platform/rtl/DateTime.h"

namespace corvinel {
namespace {

// The process-wide expansion values back at their defaults around every test.
class TemplateTest : public ::testing::Test {
 protected:
  // Resets before the test as well as after it, because code outside this fixture can change the
  // same process-wide values.
  void SetUp() override {
    SetTemplateMissingValueText("");
    SetTemplateNameCase(0);
    record_.BookType = "OR";
    record_.Book = "123";
    record_.Page = "45";
    record_.DocType = "MTG";
    record_.Doc = "2005-001";
    record_.Date = rtl::EncodeDate(2005, 1, 15);
    // SMITH is added before DOE on purpose: grantors expand in this order, while the grantees
    // below come out sorted.
    record_.Grantors.Add("SMITH, JOHN");
    record_.Grantors.Add("DOE, JANE");
    record_.Grantees.Add("ZED, ALAN");
    record_.Grantees.Add("BANK OF AMERICA");
    // Raw units are ten-thousandths: 12505000 / 10000 = 1250.50.
    record_.Consideration = rtl::Currency::FromRaw(12505000);  // 1250.50
    record_.RBookType = "DR";
    record_.RBook = "99";
    record_.RPage = "7";
    // Left blank so that {Related Doc #} takes the missing-value path and shows "*".
    record_.RDoc = "";
  }
  void TearDown() override {
    SetTemplateMissingValueText("");
    SetTemplateNameCase(0);
  }
  // The framework builds a new fixture for each test, so a test may change the record without
  // affecting the next.
  TAnalysisIndex record_;
};

TEST_F(TemplateTest, ExpandsEveryPlaceholder) {
  struct Case {
    const char* tpl;
    const char* text;
  };
  // Plain names match in any case, but a date with a modifier needs the exact name as long as the
  // record has that date. Without a date even {instr date!mm} is replaced, hence "***" for three
  // placeholders. Each modifier formats its own placeholder, so yyyy and m can stand side by side.
  // Unknown or unclosed placeholders stay as written, and so does {Buyers} while the record has
  // none.
  const Case cases[] = {
      {"{Doc Type} {doc type} {DOC TYPE}", "MTG MTG MTG"},
      {"{Book Type}-{Book}-{Page} #{Doc #}", "OR-123-45 #2005-001"},
      {"{Rec Date}", "01/15/2005"},
      {"{Rec Date!dd mmm yyyy}", "15 Jan 2005"},
      {"{rec date!dd mmm yyyy}", "{rec date!dd mmm yyyy}"},  // modifiers need the exact name
      {"{Rec Date!yyyy}/{Rec Date!m}/{REC DATE}/{Rec Date!yyyy}", "2005/1/01/15/2005/2005"},
      {"{Rec Date!yyyy", "{Rec Date!yyyy"},  // unclosed
      {"{Rec Date!dddd}, {Rec Date!mmmm d}", "Saturday, January 15"},
      {"{Grantors!Last First}", "SMITH, JOHN; DOE, JANE"},
      {"{Grantors}", "JOHN SMITH; JANE DOE"},
      {"{grantors!last first}", "SMITH, JOHN; DOE, JANE"},
      {"{Grantees}", "BANK OF AMERICA; ALAN ZED"},  // sorted; a name without comma stays
      {"{Missing Parties}|{Missing Parties!Last First}|{Missing Parties!x}",
       "*|*|{Missing Parties!x}"},
      {"{Instr Date}{Instr Date!yyyy}{instr date!mm}", "***"},
      {"{Consideration}", "$1,250.50"},
      {"{Consideration!Long}", "One Thousand Two Hundred Fifty Dollars and Fifty Cents"},
      {"{Buyers} {Buyers!Last First}", "{Buyers} {Buyers!Last First}"},
      {"{Related Book Type} {Related Book}/{Related Page} {Related Doc #}", "DR 99/7 *"},
      {"{Unknown} {Book", "{Unknown} {Book"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(record_.ExpandTemplate(c.tpl), c.text) << c.tpl;
}

TEST_F(TemplateTest, MissingValuesAndNameCase) {
  TAnalysisIndex empty;
  // Replaces the "*" that the table above expects for missing values.
  SetTemplateMissingValueText("N/A");
  EXPECT_EQ(empty.ExpandTemplate("{Rec Date} {Rec Date!yyyy} {rec date!YY} {Book}"),
            "N/A N/A N/A N/A");
  // An amount that was not set counts as missing and is not printed as $0.00.
  EXPECT_EQ(empty.ExpandTemplate("{Consideration}/{Consideration!Long}/{Grantors}"), "N/A/N/A/N/A");

  // Under one dollar is still an amount: 9900 / 10000 = 0.99, with the dollar part spelled "Zero".
  empty.Consideration = rtl::Currency::FromRaw(9900);  // 0.99
  EXPECT_EQ(empty.ExpandTemplate("{Consideration} {Consideration!Long}"),
            "$0.99 Zero Dollars and Ninety-Nine Cents");

  // Case is applied during expansion; the names in the record stay in capitals.
  SetTemplateNameCase(1);
  EXPECT_EQ(record_.ExpandTemplate("{Grantors} / {Grantors!Last First}"),
            "John Smith; Jane Doe / Smith, John; Doe, Jane");
  // Buyers is one string with names parted by ";", unlike the grantor list. Each name is turned
  // round by itself. A letter after a period is capitalized but one after an apostrophe is not,
  // giving "J.R. O'neil".
  record_.Buyers = "MILLER, ANN; o'neil, j.r.";
  EXPECT_EQ(record_.ExpandTemplate("{Buyers}"), "Ann Miller; J.R. O'neil");
  SetTemplateNameCase(0);
  EXPECT_EQ(record_.ExpandTemplate("{Buyers!Last First}"), "MILLER, ANN; O'NEIL, J.R.");
}

TEST_F(TemplateTest, ValuesAreNotExpandedAgain) {
  // The value looks like a placeholder itself. Inserted values must not be scanned again, or this
  // would come out as 45 instead of "{Page}".
  record_.Book = "{Page}";
  record_.Grantors.Clear();
  record_.Grantors.Add("{REC DATE}, X");
  EXPECT_EQ(record_.ExpandTemplate("{Book} {Grantors!Last First}"), "{Page} {REC DATE}, X");
}

TEST_F(TemplateTest, FindingDisplayText) {
  TExcept item;
  item.Exception = "{Doc Type} recorded {Rec Date}";
  item.Requirement = "Release {Doc Type}";
  EXPECT_EQ(item.GetDisplayText(), "Release {Doc Type}");  // no record: as written
  item.SetIndex(&record_);
  EXPECT_EQ(item.GetDisplayText(), "Release MTG");
  // Apply selects the text: a new finding shows its Requirement, and 1 switches to Exception.
  item.SetApply(1);
  EXPECT_EQ(item.GetDisplayText(), "MTG recorded 01/15/2005");
}

TEST(TemplateHelpers, NumberToWords) {
  struct Case {
    int64_t n;
    const char* words;
  };
  // Zero and negative numbers both read "Zero". Groups of three digits that are zero leave no
  // words, so 1000000 is just "One Million". 2147483648 is one more than a signed 32-bit integer
  // can hold, so narrowing would show up there, and INT64_MAX reaches the quintillions.
  const Case cases[] = {
      {0, "Zero"},
      {-5, "Zero"},
      {INT64_MIN, "Zero"},
      {1, "One"},
      {19, "Nineteen"},
      {20, "Twenty"},
      {21, "Twenty-One"},
      {100, "One Hundred"},
      {105, "One Hundred Five"},
      {999, "Nine Hundred Ninety-Nine"},
      {1000, "One Thousand"},
      {2005, "Two Thousand Five"},
      {1000000, "One Million"},
      {1001000, "One Million One Thousand"},
      {2147483648,
       "Two Billion One Hundred Forty-Seven Million Four Hundred Eighty-Three "
       "Thousand Six Hundred Forty-Eight"},
      {5000000000, "Five Billion"},
      {922337203685477,
       "Nine Hundred Twenty-Two Trillion Three Hundred Thirty-Seven Billion Two "
       "Hundred Three Million Six Hundred Eighty-Five Thousand Four Hundred "
       "Seventy-Seven"},
      {INT64_MAX,
       "Nine Quintillion Two Hundred Twenty-Three Quadrillion Three Hundred "
       "Seventy-Two Trillion Thirty-Six Billion Eight Hundred Fifty-Four Million "
       "Seven Hundred Seventy-Five Thousand Eight Hundred Seven"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToWords(c.n), c.words) << c.n;
  // Empty here, although NumberToWords(0) is "Zero": a group of zeros inside a larger number must
  // add nothing.
  EXPECT_EQ(ThreeDigitsToWords(0), "");
  // Only the last three digits count, 1512 % 1000 = 512, and the next check shows that the sign is
  // dropped.
  EXPECT_EQ(ThreeDigitsToWords(1512), "Five Hundred Twelve");
  EXPECT_EQ(ThreeDigitsToWords(-42), "Forty-Two");
}

TEST(TemplateHelpers, Amounts) {
  struct Case {
    int64_t raw;
    const char* format;
    const char* words;
  };
  // Figures and words may differ by a cent or more: raw 1250 is 0.125, printed as $0.13 but
  // spelled with twelve cents, and 9999950 is 999.995, printed as $1,000.00 but spelled as 999
  // dollars and 99 cents. Negative amounts print in parentheses and are spelled as zero.
  const Case cases[] = {
      {12505000, "$1,250.50", "One Thousand Two Hundred Fifty Dollars and Fifty Cents"},
      // Beyond 32 bits of dollars.
      {50000000002500, "$5,000,000,000.25", "Five Billion Dollars and Twenty-Five Cents"},
      {1250, "$0.13", "Zero Dollars and Twelve Cents"},  // cents truncate, the format rounds
      {9999950, "$1,000.00", "Nine Hundred Ninety-Nine Dollars and Ninety-Nine Cents"},
      {-15000, "($1.50)", "Zero Dollars and Zero Cents"},
      {INT64_MAX, "$922,337,203,685,477.58",
       "Nine Hundred Twenty-Two Trillion Three Hundred Thirty-Seven Billion Two Hundred Three "
       "Million Six Hundred Eighty-Five Thousand Four Hundred Seventy-Seven Dollars and "
       "Fifty-Eight Cents"},
      {INT64_MIN, "($922,337,203,685,477.58)", "Zero Dollars and Zero Cents"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatConsideration(rtl::Currency::FromRaw(c.raw)), c.format) << c.raw;
    EXPECT_EQ(AmountToWords(rtl::Currency::FromRaw(c.raw)), c.words) << c.raw;
  }
}

TEST(TemplateHelpers, NamesAndCase) {
  EXPECT_EQ(LastFirstToFirstLast("SMITH, JOHN"), "JOHN SMITH");
  EXPECT_EQ(LastFirstToFirstLast(" DOE , JANE "), "JANE DOE");
  // The split is at the first comma, so "A" is the last name and "B,C" moves in front whole.
  EXPECT_EQ(LastFirstToFirstLast("A,B,C"), "B,C A");
  // Without a comma the text comes back untouched, leading blank included, whereas the halves of "
  // DOE , JANE " are trimmed.
  EXPECT_EQ(LastFirstToFirstLast(" ACME"), " ACME");
  // A part without a comma keeps the blank after its ";".
  EXPECT_EQ(
      ReplaceNamesPlaceholder("{Others} / {OTHERS!last first}", "Others", "SMITH, JOHN; ACME"),
      "JOHN SMITH;  ACME / SMITH, JOHN; ACME");
  EXPECT_EQ(ReplaceDatePlaceholder("{D!yyyy} {D}", "D", rtl::EncodeDate(1999, 12, 31)),
            "1999 12/31/1999");
  EXPECT_EQ(ReplaceDatePlaceholder("{D!yyyy}", "D", 1e300), "*");  // no such date
  // The modifier matches in any case here, and the unit stays plural even for exactly one dollar.
  EXPECT_EQ(
      ReplaceConsiderationPlaceholder("{Amount!long}", "Amount", rtl::Currency::FromRaw(10000)),
      "One Dollars and Zero Cents");

  struct Case {
    int nameCase;
    const char* in;
    const char* out;
  };
  // Case 0 also raises the single byte E9 to C9, so capitals are not limited to ASCII letters.
  const Case cases[] = {
      {0, "john smith; mary doe", "JOHN SMITH; MARY DOE"},
      {1, "john smith; mary doe", "John Smith; Mary Doe"},
      {1, "j.r. smith", "J.R. Smith"},
      {2, "ann lee", "Ann Lee"},  // other values act like 1
      {1, "", ""},
      {0, "jos\xE9", "JOS\xC9"},
  };
  for (const Case& c : cases) {
    SetTemplateNameCase(c.nameCase);
    EXPECT_EQ(ApplyNameCase(c.in), c.out) << c.in;
  }
  // This test has no fixture to reset the value, and the last row leaves it at whatever that row
  // used.
  SetTemplateNameCase(0);

  // Unlike ApplyNameCase, a letter after an apostrophe is raised here. A digit starts a word, so
  // "123abc" keeps its small a. The E9 literals are split because a hex escape takes in all hex
  // digits that follow, and the "c" of "cole" is one.
  const std::pair<const char*, const char*> words[] = {
      {"o'brien", "O'Brien"},
      {"MCDONALD-SMITH jr.", "Mcdonald-Smith Jr."},
      {"123abc def", "123abc Def"},
      {"\xE9"
       "cole",
       "\xE9"
       "Cole"},
      {"", ""},
  };
  for (const auto& [in, out] : words) EXPECT_EQ(CapitalizeWords(in), out) << in;
}

TEST_F(TemplateTest, HostileTemplatesNeverFail) {
  // Aims at the scanning: quotes that hide closing braces, a quote left open, a format of 5000
  // letters, long runs of one brace, and modifiers with nothing after the "!".
  std::vector<std::string> templates = {
      "{Rec Date!\"{Rec Date!\"}}}}}}",
      "{Rec Date!'{Rec Date!'dddd}}}}",
      "{Rec Date!" + std::string(5000, 'c') + "}",
      "{Rec Date!\"unclosed}",
      std::string(20000, '{'),
      std::string(20000, '}'),
      "{Rec Date!}{Instr Date!}{Consideration!}{Grantors!}",
  };
  std::mt19937 random(7);
  const std::string pieces[] = {"{",          "}",      "!", "Rec Date", "Book", "Grantors",
                                "Last First", "\"",     "'", "dd",       "yyyy", "Consideration",
                                "Long",       "Buyers", "c"};
  for (int n = 0; n < 300; ++n) {
    std::string tpl;
    const int count = static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) tpl += pieces[random() % std::size(pieces)];
    templates.push_back(tpl);
  }
  // Only separators and blanks, so splitting the buyers yields parts with no name in them.
  record_.Buyers = ";;;, ,;";
  for (const std::string& tpl : templates) {
    const std::string text = record_.ExpandTemplate(tpl);
    // Output may grow only in proportion to the template: 20000 braces allow fewer than 20000 * 40
    // + 100 = 800100 characters. Expanding inserted values again could break this limit.
    EXPECT_LT(text.size(), tpl.size() * 40 + 100) << tpl;
  }
}

}  // namespace
}  // namespace corvinel
