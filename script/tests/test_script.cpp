/*
 * Runs script texts against TScript and checks values, messages and side effects. Table rows go
 * through RunScript, each in a fresh script, so no variable or function carries over. The
 * HostFunctions fixture registers C++ handlers between Compile and Prepare; they get their
 * arguments as pointers and can write through them. Further tests call TScript directly to fix how
 * long globals and frames live, and the last group runs endless scripts against limits on steps,
 * text and nesting. The tests that set the clock or the default message handler must also reset
 * them.
 */
#include "script/Script.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/DateTime.h"
#include "script/tests/ScriptTestUtil.h"

namespace corvinel {
namespace {

using testing::Outcome;
using testing::RunScript;

Variant Day(int y, int m, int d) { return Variant::FromDate(rtl::EncodeDate(y, m, d)); }

struct ScriptCase {
  const char* name;
  const char* text;
  Variant expected;
  // With a message here `expected` is not compared. With null it is, so Variant() beside null
  // demands an Empty result, as in VariableHidesFunction.
  const char* error;  // run-time error expected instead of a value
};

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, RunToValueOrError) {
  const ScriptCase& c = GetParam();
  TScript script;
  const Outcome out = RunScript(script, c.text);
  // The rows are about running, so a text that does not compile ends the test here, with the line
  // that stopped it.
  ASSERT_NE(out.stage, Outcome::CompileError) << out.error << " at line " << out.line;
  if (c.error) {
    EXPECT_EQ(out.stage, Outcome::RunError) << "got " << out.value.Describe();
    EXPECT_EQ(out.error, c.error);
  } else {
    EXPECT_EQ(out.stage, Outcome::Ok) << out.error;
    EXPECT_EQ(out.value, c.expected);
  }
}

// Some rows worked out: 12 AND 10 is 8, and 8 OR 1 is 9. $12.50 * 2 is 25, held as 250000
// ten-thousandths. ROUND takes a half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
// ForBodyCannotChangeTheCount ends with N = 3 and I = 4, hence 3004: the loop counts by itself and
// writes the count to I. In FACT(5) the inner call sees its own N as Empty, Empty - 1 is at most
// 1, so it returns 1 and the result is 5 * 1.
const ScriptCase kScripts[] = {
    // results
    {"EmptyText", "", Variant(), nullptr},
    {"CommentsAndBlankLinesOnly", ". a comment\n\n   \n.another", Variant(), nullptr},
    {"IntegerOneIsNotTrue", "RESULT := 1", 1, nullptr},
    {"BooleanTrue", "RESULT := TRUE", true, nullptr},
    // precedence and order
    {"MinusAssociatesLeft", "RESULT := 10 - 3 - 2", 5, nullptr},
    {"ProductBeforeSum", "RESULT := 2 + 3 * 4", 14, nullptr},
    {"ProductBeforeSumOnTheLeft", "RESULT := 2 * 3 + 4", 10, nullptr},
    {"GroupFirst", "RESULT := (2 + 3) * 4", 20, nullptr},
    {"DivisionIsReal", "RESULT := 6 / 4", 1.5, nullptr},
    {"DivisionOfWholeNumbersIsReal", "RESULT := 6 / 3", 2.0, nullptr},
    {"AndOrSameLevelLeftToRight", "RESULT := FALSE AND TRUE OR TRUE", true, nullptr},
    {"OrAndSameLevelLeftToRight", "RESULT := TRUE OR TRUE AND FALSE", false, nullptr},
    {"NotTakesTheComparison", "RESULT := NOT 1 = 2", true, nullptr},
    {"NotEqualWrittenWithNot", "RESULT := NOT (1 = 2)", true, nullptr},
    {"ComparisonsChainLeft", "RESULT := 1 < 2 = TRUE", true, nullptr},
    {"LenNameStaysWithItsCall", "RESULT := LEN(\"ABC\") * 2 > 4", true, nullptr},
    {"NoUnaryMinusButZeroMinus", "RESULT := 0 - 5", -5, nullptr},
    {"BitwiseOnIntegers", "RESULT := 12 AND 10 OR 1", 9, nullptr},
    // literals and values
    {"TextLiteralsAreUpperCase", "RESULT := \"Deed \" + \"of Trust\"", "DEED OF TRUST", nullptr},
    {"TextWithNumberAdds", "RESULT := \"5\" + 3", 8, nullptr},
    {"TextNotANumber", "RESULT := \"ABC\" = 1", Variant(),
     "Could not convert variant of type (String) into type (Double)"},
    {"DatePlusDays", "RESULT := #1/31/2005# + 1", Day(2005, 2, 1), nullptr},
    {"DatesCompare", "RESULT := #1/2/2005# > #1/1/2005#", true, nullptr},
    {"CurrencyLiteral", "RESULT := $12.50 * 2", Variant(rtl::Currency{250000}), nullptr},
    {"RealLiteral", "RESULT := 1.5 + 1", 2.5, nullptr},
    {"DivisionByZero", "RESULT := 1 / 0", Variant(), "Floating point division by zero"},
    {"EmptyEqualsEmptyText", "DECLARE X\nRESULT := X = \"\"", true, nullptr},
    {"EmptyCountsZero", "DECLARE X\nRESULT := X + 1", 1, nullptr},
    // variables
    {"DeclaredVariable", "DECLARE X\nX := 5\nRESULT := X", 5, nullptr},
    {"UndeclaredAssignmentIsLost", "X := 5\nRESULT := X", Variant(), "X not defined."},
    {"UndeclaredAssignmentIsNoError", "X := 5\nRESULT := 1", 1, nullptr},
    {"DeclareInsideIfIsTheFunctions", "IF(FALSE)\nDECLARE X\nEND\nX := 3\nRESULT := X", 3, nullptr},
    // blocks
    {"IfElseTakesElse",
     "DECLARE X\nIF(1 > 2)\nX := \"THEN\"\nELSE\nX := \"ELSE\"\nEND\nRESULT := X", "ELSE", nullptr},
    {"IfElseTakesThen",
     "DECLARE X\nIF(2 > 1)\nX := \"THEN\"\nELSE\nX := \"ELSE\"\nEND\nRESULT := X", "THEN", nullptr},
    {"IfOfIntegerRunsNothing", "RESULT := 0\nIF(1)\nRESULT := 1\nEND", 0, nullptr},
    {"IfOfTextTrueRunsNothing", "RESULT := 0\nIF(\"TRUE\")\nRESULT := 1\nELSE\nRESULT := 2\nEND", 2,
     nullptr},
    {"IfWithoutEndTakesTheRest", "RESULT := 1\nIF(FALSE)\nRESULT := 2\nRESULT := 3", 1, nullptr},
    {"LinesAfterTopLevelEndIgnored", "RESULT := 1\nEND\nRESULT := 2", 1, nullptr},
    {"IfWithoutCondition", "IF\nEND", Variant(), "Missing parameter IF"},
    {"ElseOutsideIfIsAName", "ELSE", Variant(), "ELSE not defined."},
    {"WhileCounts", "DECLARE I\nI := 0\nWHILE(I < 5)\nI := I + 1\nEND\nRESULT := I", 5, nullptr},
    {"WhileOfIntegerRunsNothing", "RESULT := 0\nWHILE(1)\nRESULT := RESULT + 1\nEND", 0, nullptr},
    {"ForSums", "DECLARE I\nRESULT := 0\nFOR(I, 1, 4)\nRESULT := RESULT + I\nEND", 10, nullptr},
    {"ForLeavesToPlusOne", "DECLARE I\nFOR(I, 1, 3)\nEND\nRESULT := I", 4, nullptr},
    {"ForBackwardsRunsNothing",
     "DECLARE I\nDECLARE N\nN := 0\nFOR(I, 5, 1)\nN := N + 1\nEND\nRESULT := I * 100 + N", 500,
     nullptr},
    {"ForValueIsTheCounter", "DECLARE I\nRESULT := FOR(I, 5, 1)", 5, nullptr},
    {"ForBodyCannotChangeTheCount",
     "DECLARE I\nDECLARE N\nN := 0\nFOR(I, 1, 3)\nI := 100\nN := N + 1\nEND\nRESULT := N * 1000 + I",
     3004, nullptr},
    {"ForAtTheLargestInteger", "DECLARE I\nFOR(I, 2147483647, 2147483647)\nEND\nRESULT := I",
     2147483648.0, nullptr},
    {"ForWithoutVariable", "FOR()\nEND", Variant(), "Missing parameter FOR"},
    // built-in functions
    {"LenOfNumber", "RESULT := LEN(12345)", 5, nullptr},
    {"LenWithoutArgument", "RESULT := LEN()", Variant(), "Missing parameter LEN"},
    {"Left", "RESULT := LEFT(\"ABCDE\", 2)", "AB", nullptr},
    {"LeftLongerThanText", "RESULT := LEFT(\"AB\", 5)", "AB", nullptr},
    {"LeftZero", "RESULT := LEFT(\"AB\", 0)", "", nullptr},
    {"RightWhole", "RESULT := RIGHT(\"ABC\", 3)", "ABC", nullptr},
    {"RightTooLongIsEmpty", "RESULT := RIGHT(\"ABC\", 4)", "", nullptr},
    {"RightZeroIsEmpty", "RESULT := RIGHT(\"ABC\", 0)", "", nullptr},
    {"RightOne", "RESULT := RIGHT(\"ABC\", 1)", "C", nullptr},
    {"Mid", "RESULT := MID(\"ABCDE\", 2, 3)", "BCD", nullptr},
    {"MidStartBelowOne", "RESULT := MID(\"ABCDE\", 0, 2)", "AB", nullptr},
    {"MidPastEnd", "RESULT := MID(\"ABCDE\", 6, 1)", "", nullptr},
    {"MidZeroCount", "RESULT := MID(\"ABCDE\", 2, 0)", "", nullptr},
    {"MidClipped", "RESULT := MID(\"ABCDE\", 4, 10)", "DE", nullptr},
    {"MidOfNumber", "RESULT := MID(12345, 2, 2)", "23", nullptr},
    {"InStr", "RESULT := INSTR(\"ABCABC\", \"CA\")", 3, nullptr},
    {"InStrEmptyPart", "RESULT := INSTR(\"ABC\", \"\")", 0, nullptr},
    {"InStrAbsent", "RESULT := INSTR(\"ABC\", \"X\")", 0, nullptr},
    {"RoundHalfDown", "RESULT := ROUND(2.5)", 2, nullptr},
    {"RoundHalfUp", "RESULT := ROUND(3.5)", 4, nullptr},
    {"RoundText", "RESULT := ROUND(\"2.5\")", 2, nullptr},
    {"RoundCurrency", "RESULT := ROUND($2.5)", 2, nullptr},
    {"RoundTooLarge", "RESULT := ROUND(9999999999.0)", Variant(),
     "Could not convert variant of type (Double) into type (Integer)"},
    {"IsNullZero", "RESULT := ISNULL(0)", true, nullptr},
    {"IsNullBlanks", "RESULT := ISNULL(\"   \")", true, nullptr},
    {"IsNullUnassigned", "DECLARE X\nRESULT := ISNULL(X)", true, nullptr},
    {"IsNullFalse", "RESULT := ISNULL(FALSE)", false, nullptr},
    {"IsNullZeroReal", "RESULT := ISNULL(0.0)", true, nullptr},
    {"IsNullZeroCurrency", "RESULT := ISNULL($0)", true, nullptr},
    {"IsNullText", "RESULT := ISNULL(\"A\")", false, nullptr},
    {"IsNullDate", "RESULT := ISNULL(#1/1/2005#)", false, nullptr},
    {"ShowMessageIsTrue", "RESULT := SHOWMESSAGE(\"Done\")", true, nullptr},
    // script functions and their arguments
    {"FunctionResult", "FUNCTION TWICE\nPARAM A\nRESULT := A * 2\nEND\nRESULT := TWICE(21)", 42,
     nullptr},
    {"FunctionSeesGlobals", "DECLARE G\nFUNCTION F\nRESULT := G + 1\nEND\nG := 1\nRESULT := F()", 2,
     nullptr},
    {"FunctionUsedBeforeItsDefinition", "RESULT := F()\nFUNCTION F\nRESULT := 7\nEND", 7, nullptr},
    {"FirstDefinitionWins",
     "FUNCTION F\nRESULT := 1\nEND\nFUNCTION F\nRESULT := 2\nEND\nRESULT := F()", 1, nullptr},
    {"FunctionDefinedInsideABlock", "IF(FALSE)\nFUNCTION F\nRESULT := 3\nEND\nEND\nRESULT := F()",
     3, nullptr},
    {"FunctionLocals", "FUNCTION F\nDECLARE L\nL := 4\nRESULT := L\nEND\nRESULT := F()", 4,
     nullptr},
    {"FunctionLocalsStayInside",
     "FUNCTION F\nDECLARE L\nL := 4\nRESULT := L\nEND\nRESULT := F() + L", Variant(),
     "L not defined."},
    {"MissingArgumentsAreEmpty",
     "FUNCTION F\nPARAM A\nPARAM B\nRESULT := ISNULL(B)\nEND\nRESULT := F(1)", true, nullptr},
    {"MoreArgumentsThanParams", "FUNCTION F\nPARAM A\nRESULT := A\nEND\nRESULT := F(1, 2)",
     Variant(), "List index out of bounds (1)"},
    {"GlobalArgumentPassedByReference",
     "DECLARE G\nFUNCTION INC\nPARAM P\nP := P + 1\nRESULT := P\nEND\nG := 1\nINC(G)\nRESULT := G",
     2, nullptr},
    // arguments are read in the callee's fresh frame: a caller's local is not seen ...
    {"CallerLocalIsNotSeen",
     "FUNCTION OUTER\nDECLARE L\nL := 5\nRESULT := INNER(L)\nEND\nFUNCTION INNER\nPARAM P\nRESULT := P\nEND\n"
     "RESULT := OUTER()",
     Variant(), "L not defined."},
    // ... and a recursive call reads its own still-empty parameter: FACT(N - 1) passes Empty - 1
    {"RecursionReadsTheCalleeFrame",
     "FUNCTION FACT\nPARAM N\nIF(N <= 1)\nRESULT := 1\nELSE\nRESULT := N * FACT(N - 1)\nEND\nEND\n"
     "RESULT := FACT(5)",
     5, nullptr},
    // the callee's local X hides the global X that the caller meant; G has no X and sees it
    {"CalleeLocalHidesTheCallersName",
     "DECLARE X\nFUNCTION F\nPARAM A\nDECLARE X\nX := 10\nRESULT := A\nEND\nFUNCTION G\nPARAM B\nRESULT := B\nEND\n"
     "X := 1\nRESULT := ISNULL(F(X)) AND G(X) = 1 AND X = 1",
     true, nullptr},
    {"VariableHidesFunction", "DECLARE F\nFUNCTION F\nRESULT := 9\nEND\nRESULT := F()", Variant(),
     nullptr},
    {"UnknownFunction", "RESULT := FOO(1)", Variant(), "FOO not defined."},
    {"FunctionNamedLikeAKeywordIsUnreachable",
     "FUNCTION LEN\nRESULT := 9\nEND\nRESULT := LEN(\"AB\")", 2, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, Scripts, ::testing::ValuesIn(kScripts),
                         [](const auto& p) { return std::string(p.param.name); });

// The part is 39 times A and then B, 40 characters. With 45 A before the B, the search must shift
// by single places after a near match: the text has 48 characters, so the match starts at 48 - 40
// + 1 = 9. In the same way 5001 - 40 + 1 gives 4962. On 5000 times A, a search that starts afresh
// at each place would compare 40 characters at each of 4961 places. The last text has one A too
// few before its final B.
TEST(InStr, FindsLongPartsInLinearTime) {
  const std::string part = std::string(39, 'A') + "B";
  struct {
    std::string text;
    int expected;
  } cases[] = {
      {"XX" + std::string(45, 'A') + "B", 9},
      {std::string(5000, 'A'), 0},  // every position almost matches
      {std::string(5000, 'A') + "B", 4962},
      {"AB" + part.substr(1), 0},
  };
  for (const auto& c : cases) {
    TScript script;
    // The texts hold no quotes, so they can stand in a literal as they are, and they are upper
    // case already, so compiling does not change them.
    const Outcome out = RunScript(script, "RESULT := INSTR(\"" + c.text + "\", \"" + part + "\")");
    EXPECT_EQ(out.value, Variant(c.expected)) << c.text.size() << " " << out.error;
  }
}

// ---- DATEDIFF ----

struct DateDiffCase {
  const char* name;
  const char* call;  // the DATEDIFF call, with Y, M and D preset to -1
  bool result;
  int years, months, days;
};

class DateDiff : public ::testing::TestWithParam<DateDiffCase> {};

TEST_P(DateDiff, SetsYearsMonthsDays) {
  const DateDiffCase& c = GetParam();
  TScript script;
  // Written as 0 - 1 because the language has no unary minus. The value -1 marks an output that
  // was not written, which a preset of 0 could not tell from a real zero.
  const std::string text =
      std::string("DECLARE Y\nDECLARE M\nDECLARE D\nY := 0 - 1\nM := 0 - 1\nD := 0 - 1\n") +
      "RESULT := " + c.call;
  const Outcome out = RunScript(script, text);
  ASSERT_EQ(out.stage, Outcome::Ok) << out.error;
  EXPECT_EQ(out.value, Variant(c.result));
  Variant y, m, d;
  // The main frame outlives Execute, so the outputs can still be read after RunScript has
  // returned.
  ASSERT_TRUE(script.GetVar("Y", y));
  ASSERT_TRUE(script.GetVar("M", m));
  ASSERT_TRUE(script.GetVar("D", d));
  EXPECT_EQ(y, Variant(c.years));
  EXPECT_EQ(m, Variant(c.months));
  EXPECT_EQ(d, Variant(c.days));
}

// The later date comes first. A year or month counts only if the date it leads to is still before
// the end, so the last day is never reached by a month: from 1/15 to 2/15 is 31 days. From
// 1/1/2000 to 1/1/2010, 9 years lead to 1/1/2009, 11 months to 12/1/2009, and 31 days remain.
// MonthEndClips goes from 1/31 to 2/28, then 31 days to 3/31. MissingOutputs writes Y = 2 before
// the absent fourth argument stops it.
const DateDiffCase kDateDiffs[] = {
    {"YearsMonthsDays", "DATEDIFF(#6/20/2005#, #3/10/2003#, Y, M, D)", true, 2, 3, 10},
    {"SameDayNextMonthCountsDays", "DATEDIFF(#2/15/2005#, #1/15/2005#, Y, M, D)", true, 0, 0, 31},
    {"EarlierNotBefore", "DATEDIFF(#1/15/2005#, #2/15/2005#, Y, M, D)", true, 0, 0, 0},
    {"EqualDates", "DATEDIFF(#1/15/2005#, #1/15/2005#, Y, M, D)", true, 0, 0, 0},
    {"MonthEndClips", "DATEDIFF(#3/31/2005#, #1/31/2005#, Y, M, D)", true, 0, 1, 31},
    {"TextDates", "DATEDIFF(\"1/1/2010\", \"1/1/2000\", Y, M, D)", true, 9, 11, 31},
    {"TimeOfDayCutOff", "DATEDIFF(#1/20/2005# + 0.75, #1/10/2005#, Y, M, D)", true, 0, 0, 10},
    {"UpToTheLastDay", "DATEDIFF(#12/31/9999#, #1/1/1900#, Y, M, D)", true, 8099, 11, 30},
    // errors are swallowed: False, outputs set so far keep their values
    {"NotADate", "DATEDIFF(\"NO DATE\", #1/1/2005#, Y, M, D)", false, -1, -1, -1},
    {"MissingOutputs", "DATEDIFF(#6/20/2005#, #3/10/2003#, Y)", false, 2, -1, -1},
    {"DateOutsideCalendar", "DATEDIFF(#1/1/2005# + 9999999, #1/1/2005#, Y, M, D)", false, -1, -1,
     -1},
};

INSTANTIATE_TEST_SUITE_P(Table, DateDiff, ::testing::ValuesIn(kDateDiffs),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Today, IsTheClocksDateWithoutTime) {
  // The 0.75 stands for 18:00, so the check fails if TODAY passes on the time of day.
  rtl::SetClock([] { return rtl::EncodeDate(2024, 2, 29) + 0.75; });
  TScript script;
  const Outcome out = RunScript(script, "RESULT := TODAY()");
  // Reset before the check. RunScript turns an Exception into an Outcome, so this line is also
  // reached when the script fails.
  rtl::SetClock({});
  EXPECT_EQ(out.value, Day(2024, 2, 29));
}

// ---- SHOWMESSAGE ----

TEST(ShowMessage, ShowsTheTextThroughTheScriptsHandlerOrTheDefault) {
  std::vector<std::string> shown, shownByDefault;
  // The handler holds a reference to a local vector. It must be taken out before the test returns,
  // or a later SHOWMESSAGE without its own handler would write into a destroyed object.
  SetDefaultShowMessage([&](const std::string& t) { shownByDefault.push_back(t); });
  TScript script;
  Outcome out = RunScript(script, "SHOWMESSAGE(\"Done\")\nSHOWMESSAGE(1.5)\nSHOWMESSAGE(TRUE)");
  EXPECT_EQ(out.stage, Outcome::Ok) << out.error;
  // The literal was already upper-cased by the compiler. The other two are values turned into text
  // at run time, which is why True keeps its small letters.
  EXPECT_EQ(shownByDefault, (std::vector<std::string>{"DONE", "1.5", "True"}));

  // The script's own handler replaces the default instead of adding to it: the default list still
  // has 3 entries at the end. The handler also survives the Clear at the start of each RunScript.
  script.OnShowMessage = [&](const std::string& t) { shown.push_back(t); };
  out = RunScript(script, "SHOWMESSAGE(\"Record \" + 3)");  // text beside a number: no number
  EXPECT_EQ(out.stage, Outcome::RunError);
  out = RunScript(script, "DECLARE X\nSHOWMESSAGE(X)\nSHOWMESSAGE(\"A\" + \"b\")");
  // The failed text above shows nothing, because its argument breaks before the message is
  // reached. The first entry is the unassigned X, shown as empty text.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "AB"}));
  EXPECT_EQ(shownByDefault.size(), 3u);
  SetDefaultShowMessage({});
}

// ---- host functions ----

class HostFunctions : public ::testing::Test {
 protected:
  struct CallRecord {
    std::string name;
    std::vector<Variant> args;
  };
  TScript script;
  std::vector<CallRecord> calls;

  // Registers a host function that records its arguments and returns `result`.
  void Add(const char* name, int params, Variant result) {
    // The handler keeps its own copy of `result`, since it runs long after Add has returned. It
    // reaches `calls` through the fixture, which also owns the script.
    script.AddExternalFunction(
        name, params,
        [this, result](TExternalFunction& f, std::span<Variant* const> p, Variant& r) {
          CallRecord rec{f.Name, {}};
          // Copies the value, not the pointer: the pointer can lead to a script variable that
          // later lines change.
          for (Variant* v : p) rec.args.push_back(*v);
          calls.push_back(rec);
          r = result;
        });
  }
  Outcome Run(const char* text, std::function<void(TScript&)> setup) {
    // `setup` runs after Compile has succeeded and before Prepare. If the text does not compile,
    // nothing is registered and `calls` stays empty.
    return RunScript(script, text, setup);
  }
};

// The function is registered with two parameters, so the third argument is not even evaluated;
// otherwise the unknown name would end the run with an error. Each call returns 10, which makes
// 20. The handler sees the name as FIELD although it was registered as Field.
TEST_F(HostFunctions, ExtraArgumentsAreIgnoredMissingOnesAreEmpty) {
  const Outcome out = Run("RESULT := FIELD(1, \"date\", NOT_DEFINED_ANYWHERE) + FIELD(2)",
                          [&](TScript&) { Add("Field", 2, 10); });
  EXPECT_EQ(out.value, Variant(20)) << out.error;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "FIELD");
  EXPECT_EQ(calls[0].args, (std::vector<Variant>{1, "DATE"}));
  EXPECT_EQ(calls[1].args, (std::vector<Variant>{2, Variant()}));
}

// The name is looked up when the call runs, not when it is compiled. A text may therefore call
// functions that the host registers later, as long as they are there before Execute.
TEST_F(HostFunctions, ResultOfACallWithoutArgumentsAndRegisteredAfterCompile) {
  script.Clear();
  script.Compile("RESULT := INDEX_COUNT() > 5");
  Add("INDEX_COUNT", 0, 6);
  Variant r;
  script.Prepare();
  script.Execute("", r);
  EXPECT_EQ(r, Variant(true));
}

// Variables are searched before host functions, as they are before script functions. The
// parentheses do not turn the name into a call: the result is the Empty variable and the handler
// does not run.
TEST_F(HostFunctions, VariableHidesTheHostFunction) {
  const Outcome out = Run("DECLARE INDEX_COUNT\nRESULT := INDEX_COUNT()",
                          [&](TScript&) { Add("INDEX_COUNT", 0, 6); });
  EXPECT_EQ(out.value, Variant());
  EXPECT_TRUE(calls.empty());
}

// The pointers lead to the variables themselves: after the swap A is 2 and B is 1, so 2 * 10 + 1
// gives 21. The literal gets a writable place as well, so a handler need not know what kind of
// argument it was given.
TEST_F(HostFunctions, WritesBackThroughVariableArguments) {
  const Outcome out =
      Run("DECLARE A\nDECLARE B\nA := 1\nB := 2\nSWAP(A, B, 99)\nRESULT := A * 10 + B",
          [&](TScript& s) {
            s.AddExternalFunction("SWAP", 3,
                                  [](TExternalFunction&, std::span<Variant* const> p, Variant&) {
                                    std::swap(*p[0], *p[1]);
                                    *p[2] = 0;  // a literal argument takes nothing back
                                  });
          });
  EXPECT_EQ(out.value, Variant(21)) << out.error;
}

// This differs from script functions: INNER(L) in CallerLocalIsNotSeen fails on a local of its
// caller, while ECHO(L) finds it. Moving a function from script to host thus changes which names
// its arguments can use.
TEST_F(HostFunctions, ArgumentsAreReadInTheCallersFrame) {
  const Outcome out =
      Run("FUNCTION F\nDECLARE L\nL := 7\nRESULT := ECHO(L)\nEND\nRESULT := F()", [&](TScript&) {
        script.AddExternalFunction(
            "ECHO", 1,
            [](TExternalFunction&, std::span<Variant* const> p, Variant& r) { r = *p[0]; });
      });
  EXPECT_EQ(out.value, Variant(7)) << out.error;
}

// The inner call runs while the arguments of the outer one are being collected: 1 * 10 + 2 gives
// 12, then 12 * 10 + 3 gives 123. Argument storage kept once per function would let the inner call
// overwrite the outer.
TEST_F(HostFunctions, NestedCallsOfTheSameHostFunctionKeepTheirArguments) {
  const Outcome out = Run("RESULT := PAIR(PAIR(1, 2), 3)", [&](TScript& s) {
    s.AddExternalFunction("PAIR", 2,
                          [](TExternalFunction&, std::span<Variant* const> p, Variant& r) {
                            r = VarAdd(VarMultiply(*p[0], 10), *p[1]);
                          });
  });
  EXPECT_EQ(out.value, Variant(123)) << out.error;
}

// The handler's message must arrive unchanged, since the test compares the full text.
TEST_F(HostFunctions, HandlerErrorsEndTheRun) {
  const Outcome out = Run("RESULT := FIELD(1, \"NOPE\")", [&](TScript& s) {
    s.AddExternalFunction(
        "FIELD", 2, [](TExternalFunction&, std::span<Variant* const> p, Variant&) {
          throw Exception("Field " + p[1]->ToText() + " not found in index collection.");
        });
  });
  EXPECT_EQ(out.stage, Outcome::RunError);
  EXPECT_EQ(out.error, "Field NOPE not found in index collection.");
}

// Clear drops the compiled elements, and here it is called from inside one of them. It therefore
// throws, and the exception travels through the handler and ends the run.
TEST_F(HostFunctions, ClearingTheScriptWhileItRunsIsRefused) {
  const Outcome out = Run("RESULT := SELF()", [&](TScript& s) {
    s.AddExternalFunction("SELF", 0, [&](TExternalFunction&, std::span<Variant* const>, Variant&) {
      script.Clear();
    });
  });
  EXPECT_EQ(out.error, "The script is running");
  // The run before ended by an exception, so the running state has to be taken back on that path
  // too.
  EXPECT_NO_THROW(script.Compile("RESULT := 1"));  // not running any more: fine
}

// ---- TScript operations ----

TEST(ScriptCall, CallsAFunctionByNameAndPassesArgumentsBack) {
  TScript script;
  script.Compile(
      "FUNCTION ADDTO\nPARAM TOTAL\nPARAM N\nTOTAL := TOTAL + N\nRESULT := TOTAL * 2\nEND");
  // `args` points to these variables, and TOTAL := TOTAL + N writes through to `total`: 5 + 3 = 8,
  // and the result is 8 * 2 = 16. N is only read, so `n` stays 3.
  Variant total = 5, n = 3, result;
  Variant* args[] = {&total, &n};
  // The name is matched without regard to case, and no Prepare is needed before Call.
  script.Call("addTo", args, result);
  EXPECT_EQ(result, Variant(16));
  EXPECT_EQ(total, Variant(8));
  EXPECT_EQ(n, Variant(3));
}

TEST(ScriptCall, UnknownNameKeepsItsSpelling) {
  TScript script;
  Variant r;
  try {
    script.Execute("nope", r);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Function nopenot found");
  }
}

// Prepare gives the globals a new, Empty start, and Execute goes on with what is there. N counts
// from Empty as zero, so two runs after one Prepare reach 2, and a run after the next Prepare
// gives 1 again. A value set by the host in between is kept: 41 becomes 42.
TEST(ScriptPrepare, EveryRunStartsWithEmptyGlobals) {
  TScript script;
  script.Compile("DECLARE N\nPARAM P\nN := N + 1\nRESULT := N");
  Variant r;
  script.Prepare();
  script.Execute("", r);
  script.Execute("", r);
  EXPECT_EQ(r, Variant(2));  // same main frame
  script.Prepare();
  script.Execute("", r);
  EXPECT_EQ(r, Variant(1));
  Variant p;
  EXPECT_TRUE(script.GetVar("P", p));
  EXPECT_TRUE(p.IsEmpty());
  script.SetVar("N", 41);
  script.SetVar("UNKNOWN", 1);  // no such variable: nothing happens
  script.Execute("", r);
  EXPECT_EQ(r, Variant(42));
  // Drops the main frame, so GetVar finds no variable at all and returns false.
  script.Unprepare();
  EXPECT_FALSE(script.GetVar("N", p));
}

TEST(ScriptClear, KeepsTheMainFrameAndDropsTheRest) {
  TScript script;
  script.Compile("DECLARE X\nFUNCTION F\nEND\nX := 1");
  script.AddExternalFunction("H", 0, {});
  script.Prepare();
  script.Clear();
  EXPECT_TRUE(script.Prepared());
  EXPECT_EQ(script.FunctionCount(), 0u);
  Variant x;
  EXPECT_TRUE(script.GetVar("X", x));
  // Starts as 7 so that Empty afterwards shows that Execute writes its result even when no line is
  // left to run.
  Variant r = 7;
  script.Execute("", r);  // nothing left to run; RESULT still Empty
  EXPECT_TRUE(r.IsEmpty());
}

TEST(ScriptFrames, AHostPushesAFrameOutsideARun) {
  // Before any run and after a run that used up its budget: neither charges the push.
  TScript script;
  TScriptLimits limits;
  // The main text loops for ever, so each Execute below uses up this budget and throws.
  limits.MaxSteps = 1000;
  script.SetLimits(limits);
  script.Compile("FUNCTION F\nPARAM P\nDECLARE L\nRESULT := P\nEND\nWHILE(TRUE)\nEND");
  script.Prepare();
  TFunction* f = script.FindFunction("F");
  ASSERT_NE(f, nullptr);
  // The first round pushes before any run, the second after a run that was stopped by its limit.
  for (int round = 0; round < 2; ++round) {
    // Each PushFrame needs its PopFrame for the same function. L belongs to F, so SetVar and
    // GetVar reach it only while this frame is in place.
    ASSERT_NO_THROW(script.PushFrame(*f)) << "round " << round;
    script.SetVar("L", 7);
    Variant l;
    EXPECT_TRUE(script.GetVar("L", l));
    EXPECT_EQ(l, Variant(7));
    script.PopFrame(*f);
    EXPECT_FALSE(script.GetVar("L", l));  // the frame is gone
    Variant r;
    EXPECT_THROW(script.Execute("", r), EScriptLimit);
  }
}

// ---- runaway scripts ----

class Limits : public ::testing::Test {
 protected:
  TScript script;
  void SetUp() override {
    // Small enough that an endless script stops quickly. The expected messages spell these values
    // out, 1 << 20 as 1048576, so a change here means a change there.
    TScriptLimits limits;
    limits.MaxSteps = 200'000;
    limits.MaxTextBytes = 1 << 20;
    script.SetLimits(limits);
  }
};

// Steps add up over the whole run: in the third text the inner loop is finite and only its endless
// repetition passes the limit. An empty loop body does not make a FOR free of charge.
TEST_F(Limits, EndlessLoopsStop) {
  for (const char* text : {"WHILE(TRUE)\nEND", "DECLARE I\nFOR(I, 1, 2000000000)\nEND",
                           "DECLARE I\nWHILE(TRUE)\nFOR(I, 1, 10)\nEND\nEND"}) {
    const Outcome out = RunScript(script, text);
    EXPECT_EQ(out.error, "Script stopped: more than 200000 steps") << text;
  }
}

// Depth is limited separately from steps, and here that limit is met first. The second text runs
// in the same script, so frames left behind by the stop would show.
TEST_F(Limits, EndlessRecursionStops) {
  const Outcome out = RunScript(script, "FUNCTION F\nRESULT := F() + 1\nEND\nRESULT := F()");
  EXPECT_EQ(out.error, "Script stopped: calls nested too deeply");
  // the frames are gone: the script runs again
  const Outcome again = RunScript(script, "FUNCTION G\nRESULT := 1\nEND\nRESULT := G()");
  EXPECT_EQ(again.value, Variant(1)) << again.error;
}

// X doubles on each pass, from 2 bytes to 1048576 in 19 passes, so the text limit is met long
// before the step limit.
TEST_F(Limits, GrowingTextStops) {
  const Outcome out = RunScript(script, "DECLARE X\nX := \"AB\"\nWHILE(TRUE)\nX := X + X\nEND");
  EXPECT_EQ(out.error, "Script stopped: more than 1048576 bytes of text");
}

// No text grows here, X stays at 1000 characters. The limit therefore covers the bytes handled
// during a run, not just the size of one value.
TEST_F(Limits, ReadingLongTextsOverAndOverStops) {
  const Outcome out = RunScript(script, "DECLARE X\nX := \"" + std::string(1000, 'A') +
                                            "\"\nWHILE(TRUE)\nRESULT := X = X\nEND");
  EXPECT_EQ(out.error, "Script stopped: more than 1048576 bytes of text");
}

// DATEDIFF turns ordinary errors in its arguments into False. A stop must pass through it, or a
// script could wrap its calls in DATEDIFF and carry on beyond the limits.
TEST_F(Limits, DateDiffDoesNotSwallowAStop) {
  const Outcome out = RunScript(
      script,
      "DECLARE Y\nFUNCTION F\nRESULT := F()\nEND\nRESULT := DATEDIFF(F(), #1/1/2005#, Y, Y, Y)");
  EXPECT_EQ(out.error, "Script stopped: calls nested too deeply");
}

// Ten runs make 300000 turns, more than the 200000 steps of a single run, so a budget carried over
// would stop one of the later runs. The result is 30001 because FOR leaves its variable one past
// the end.
TEST_F(Limits, EachRunGetsTheFullBudget) {
  const char* text = "DECLARE I\nFOR(I, 1, 30000)\nEND\nRESULT := I";
  for (int run = 0; run < 10; ++run) EXPECT_EQ(RunScript(script, text).value, Variant(30001));
}

// No limits are set, so the defaults must allow the 201 nested calls from N = 200 down to 0. The
// count is a global because an argument such as N - 1 would be read in the frame of the called
// function. Every level returns the same N, by then 0.
TEST(DefaultLimits, DeepButFiniteRecursionRuns) {
  TScript script;
  const Outcome out =
      RunScript(script,
                "DECLARE N\nFUNCTION DOWN\nIF(N > 0)\nN := N - 1\nDOWN()\nEND\nRESULT := N\nEND\n"
                "N := 200\nRESULT := DOWN()");
  EXPECT_EQ(out.value, Variant(0)) << out.error;
}

}  // namespace
}  // namespace corvinel
