/*
 * Checks how script text is cut into tokens, rewritten into calls and compiled, and which texts
 * are refused with which message. The first tests drive the steps directly: TokenizeLine fills a
 * token list, RewriteOperators and then CheckParentheses change that list in place, and JoinTokens
 * makes each state comparable as one string. The later tests pass whole texts through RunScript,
 * whose Outcome tells the failing stage, the message and the line. The tests at the end cover size
 * limits and what Compile leaves in a script.
 */
#include "script/ScriptCompiler.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "script/Script.h"
#include "script/tests/ScriptTestUtil.h"

namespace corvinel {
namespace {

using testing::Outcome;
using testing::RunScript;

std::string Tokens(std::string_view line) {
  TTokenList tokens;
  TokenizeLine(line, tokens);
  return JoinTokens(tokens);
}

// Inside quotes or # marks, commas, blanks and slashes belong to the literal. A colon splits a
// word only as part of :=, so X:Y stays whole, while a quote starts a new token even in the middle
// of a word.
TEST(Tokenizer, SplitsWordsOperatorsAndLiterals) {
  EXPECT_EQ(Tokens("RESULT := INDEX_COUNT() > 5"), "RESULT := INDEX_COUNT ( ) > 5");
  EXPECT_EQ(Tokens("A<=B>=C:=D"), "A <= B >= C := D");
  EXPECT_EQ(Tokens("A<>B"), "A < > B");  // no not-equal operator
  EXPECT_EQ(Tokens("X:Y A.B $12.50"), "X:Y A.B $12.50");
  EXPECT_EQ(Tokens("0-5"), "0 - 5");
  EXPECT_EQ(Tokens("\tF(\"A, B\",#1/2/2005#)  "), "F ( \"A, B\" , #1/2/2005# )");
  EXPECT_EQ(Tokens("X\"Y\"Z"), "X \"Y\" Z");
  EXPECT_EQ(Tokens("\"\""), "\"\"");
  EXPECT_EQ(Tokens("   "), "");
}

TEST(Tokenizer, UnclosedLiteralsFail) {
  TTokenList tokens;
  // EXPECT_THROW looks only at the type, so the inner catch compares the message and throws the
  // same exception on.
  EXPECT_THROW(
      {
        try {
          TokenizeLine("X := \"ABC", tokens);
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "Missing \"");
          throw;
        }
      },
      Exception);
  tokens.clear();
  try {
    TokenizeLine("X := #1/1/2005", tokens);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Missing #");
  }
}

TEST(SplitLines, BreaksAtCrLfOrBoth) {
  // CR LF is one break but LF CR is two, which gives the empty line between D and E. The break at
  // the very end adds no further line.
  const auto lines = SplitLines("A\r\nB\rC\nD\n\rE\r\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "C", "D", "", "E"}));
  EXPECT_TRUE(SplitLines("").empty());
}

struct RewriteCase {
  const char* line;
  // Null skips this comparison, for rows where only the checked form matters.
  const char* rewritten;  // after the operator passes
  const char* checked;    // after the parenthesis check
};

class Rewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrite, MatchesTheLanguage) {
  TTokenList tokens;
  TokenizeLine(GetParam().line, tokens);
  RewriteOperators(tokens);
  if (GetParam().rewritten) {
    EXPECT_EQ(JoinTokens(tokens), GetParam().rewritten);
  }
  // Needs the rewritten list: it removes the groups that the operator passes put around each
  // operand.
  CheckParentheses(tokens);
  EXPECT_EQ(JoinTokens(tokens), GetParam().checked);
}

// Operators that bind tighter are grouped first: in A + B * C the product becomes * ( B , C ) and
// then serves as right operand of the sum. The assignment is rewritten like an operator and ends
// up outermost. NOT takes a whole comparison but stops before AND.
const RewriteCase kRewrites[] = {
    {"RESULT := INDEX_COUNT() > 5", ":= ( ( RESULT ) , ( > ( ( INDEX_COUNT ( ) ) , ( 5 ) ) ) )",
     ":= ( RESULT , > ( INDEX_COUNT ( ) , 5 ) )"},
    // one pass associates to the left
    {"X := A - B - C", nullptr, ":= ( X , - ( - ( A , B ) , C ) )"},
    {"X := A + B * C", nullptr, ":= ( X , + ( A , * ( B , C ) ) )"},
    {"X := A AND B OR C", nullptr, ":= ( X , OR ( AND ( A , B ) , C ) )"},
    {"X := NOT A = B", nullptr, ":= ( X , NOT ( = ( A , B ) ) )"},
    // the left group is extended onto the name of its call
    {"X := LEN(X) * 2 > 4", nullptr, ":= ( X , > ( * ( LEN ( X ) , 2 ) , 4 ) )"},
    {"X := (A + B) * C", nullptr, ":= ( X , * ( + ( A , B ) , C ) )"},
    {"IF(A = 1)", "IF ( = ( ( A ) , ( 1 ) ) )", "IF ( = ( A , 1 ) )"},
    {"IF (A = 1)", nullptr, "IF ( = ( A , 1 ) )"},
    {"F(A, (B), ((C)))", nullptr, "F ( A , B , C )"},
    {"X := F(A = 1, B < 2)", nullptr, ":= ( X , F ( = ( A , 1 ) , < ( B , 2 ) ) )"},
    {"X := NOT F(1) AND G", nullptr, ":= ( X , AND ( NOT ( F ( 1 ) ) , G ) )"},
};

INSTANTIATE_TEST_SUITE_P(Table, Rewrite, ::testing::ValuesIn(kRewrites));

struct CompileErrorCase {
  const char* name;
  const char* text;
  const char* message;
  int line;  // LineIndex after the error
};

class CompileErrors : public ::testing::TestWithParam<CompileErrorCase> {};

TEST_P(CompileErrors, StopWithMessageAndLine) {
  const CompileErrorCase& c = GetParam();
  TScript script;
  const Outcome out = RunScript(script, c.text);
  ASSERT_EQ(out.stage, Outcome::CompileError) << "got " << out.value.Describe() << " " << out.error;
  EXPECT_EQ(out.error, c.message);
  EXPECT_EQ(out.line, c.line);
}

// An unclosed quote in the second line therefore reports 1, an unclosed parenthesis there reports
// 2. Blank and comment lines count too. The tokenizer also reads comments and the lines after a
// closing END, so an unclosed quote fails even there.
const CompileErrorCase kCompileErrors[] = {
    // the tokenizer counts lines from 0, the block reader from 1
    {"UnclosedTextOnSecondLine", "DECLARE X\nX := \"ABC", "Missing \"", 1},
    {"UnclosedDate", "\n\nX := #1/1/2005", "Missing #", 2},
    {"UnclosedTextAfterEnd", "RESULT := 1\nEND\n\"", "Missing \"", 2},
    {"UnclosedTextInComment", ". it's \"quoted", "Missing \"", 0},
    {"MoreOpenThanClose", "DECLARE X\nF(X", "Missing )", 2},
    // the operator passes run before the check: the open group is the right operand
    {"OpenGroupAfterOperator", "DECLARE X\nX := (1", "Missing paranthesis", 2},
    {"MoreCloseThanOpen", "\n. comment\nX := 1)", "Missing (", 3},
    {"ConditionWithoutParentheses", "IF A = 1\nEND", "Missing , or )", 1},
    {"TwoTermsInARow", "RESULT := F(1 2)", "Missing , or )", 1},
    {"UnaryMinus", "X := -5", "Missing parenthesis", 1},
    {"OperatorAtEnd", "RESULT := 1 +", "Missing paranthesis", 1},
    {"NotAtEnd", "RESULT := NOT", "Missing paranthesis", 1},
    {"GroupAtStart", "(A)", "Unexpected (", 1},
    {"CommaWhereTermStarts", "RESULT := F(,1)", "Unexpected ,", 1},
    {"CloseWhereTermStarts", ") A (", "Unexpected )", 1},
    {"CloseBeforeOpen", "RESULT := F ) (", "Missing )", 1},
    {"DeclareWithoutName", "DECLARE", "List index out of bounds (1)", 1},
    {"FunctionWithoutName", "\nFUNCTION\nEND", "List index out of bounds (1)", 2},
    {"BadInteger", "RESULT := 1X", "'1X' is not a valid integer value", 1},
    {"BadReal", "RESULT := 1.2.3", "'1.2.3' is not a valid floating point value", 1},
    {"BadCurrency", "RESULT := $ABC", "'ABC' is not a valid floating point value", 1},
    {"BadDate", "RESULT := #13/45/2005#", "'13/45/2005' is not a valid date", 1},
    {"SecondElse", "IF(TRUE)\nELSE\nELSE\nEND", "Unexpected ELSE", 3},
    {"ErrorInsideFunction", "FUNCTION F\nPARAM P\nRESULT := P +\nEND", "Missing paranthesis", 3},
};

INSTANTIATE_TEST_SUITE_P(Table, CompileErrors, ::testing::ValuesIn(kCompileErrors),
                         [](const auto& p) { return std::string(p.param.name); });

// Each of the three refused texts passes a different limit. The sum of 200 additions associates to
// the left, so it nests 200 calls deep and must still compile.
TEST(CompileLimits, HostileNestingAndLengthStopCleanly) {
  std::string deep = "RESULT := ";
  for (int i = 0; i < 300; ++i) deep += "F(";
  deep += "1";
  for (int i = 0; i < 300; ++i) deep += ")";
  TScript script;
  Outcome out = RunScript(script, deep);
  EXPECT_EQ(out.error, "Expression nested too deeply");

  std::string blocks;
  for (int i = 0; i < 300; ++i) blocks += "IF(TRUE)\n";
  out = RunScript(script, blocks);
  EXPECT_EQ(out.error, "Blocks nested too deeply");

  std::string longLine = "RESULT := 0";
  for (int i = 0; i < 3000; ++i) longLine += " + 1";
  out = RunScript(script, longLine);
  EXPECT_EQ(out.error, "Line too long");

  // within the limits a long sum compiles and adds up
  std::string sum = "RESULT := 0";
  for (int i = 0; i < 200; ++i) sum += " + 1";
  out = RunScript(script, sum);
  EXPECT_EQ(out.value, Variant(200)) << out.error;
}

// The second Compile finds X from the first because nothing was cleared between them. Byte E9
// becoming C9 shows that upper-casing also covers accented letters of a single-byte character set,
// not just A to Z.
TEST(Compile, UpperCasesEverythingAndAddsToWhatIsThere) {
  TScript script;
  script.Compile("declare x\nx := \"Deed\"");
  script.Compile("result := x + \"\xE9\"");  // not cleared: adds
  Variant r;
  script.Execute("", r);
  EXPECT_EQ(r, Variant("DEED\xC9"));
}

// A failing Compile takes nothing back: F is counted although its body broke. Call Clear before
// compiling a corrected text, or the remains stay beside it.
TEST(Compile, ElementsBuiltBeforeAnErrorStayUntilCleared) {
  TScript script;
  EXPECT_THROW(script.Compile("FUNCTION F\nRESULT := 1 +\nEND"), Exception);
  EXPECT_EQ(script.FunctionCount(), 1u);
  script.Clear();
  EXPECT_EQ(script.FunctionCount(), 0u);
}

}  // namespace
}  // namespace corvinel
