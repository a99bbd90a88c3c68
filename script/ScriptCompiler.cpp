// The rule script compiler: tokenizer, operator rewrite, parenthesis check, term reader and the
// block reader behind TScript::Compile.
#include "script/ScriptCompiler.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"
#include "script/Script.h"

namespace corvinel {

// CR LF, a lone CR and a lone LF each end a line. Empty lines are kept so that an index in the
// result matches the source: A CR LF LF B gives A, an empty line and B. A break at the very end
// adds no further line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    lines.emplace_back(text.substr(start, i - start));
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

// Texts and dates keep their delimiters, so a quoted parenthesis never equals the bare one in
// Encode, and the first character still tells ReadLiteral which kind it has.
void TokenizeLine(std::string_view line, TTokenList& tokens) {
  std::string word;
  auto flush = [&] {
    if (!word.empty()) {
      tokens.push_back(std::move(word));
      word.clear();
    }
  };
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      flush();
      ++i;
    } else if ((c == ':' || c == '>' || c == '<') && i + 1 < n && line[i + 1] == '=') {
      // Tested before the single characters, else >= would come out as > and =. A colon without =
      // is no separator and joins the word.
      flush();
      tokens.emplace_back(line.substr(i, 2));
      i += 2;
    } else if (c == '"' || c == '#') {
      flush();
      // Runs to the next character of the same kind, so a slash within a date is not taken for
      // division. A delimiter cannot be escaped.
      const size_t close = line.find(c, i + 1);
      if (close == std::string_view::npos) throw Exception(c == '"' ? "Missing \"" : "Missing #");
      tokens.emplace_back(line.substr(i, close - i + 1));
      i = close + 1;
    } else if (c != '\0' && std::strchr("()*+,-/<=>", c)) {
      // The NUL test above is needed because strchr also finds the terminator of its string.
      flush();
      tokens.emplace_back(1, c);
      ++i;
    } else {
      word += c;
      ++i;
    }
  }
  flush();
}

namespace {

// The passes work on token codes: the 16 tokens they know by a small code, every other token by
// 16 + its index on the line, so inserting and moving tokens only moves integers.
enum Code : int32_t {
  cOpen,
  cClose,
  cComma,
  cMultiply,
  cDivide,
  cPlus,
  cMinus,
  cEqual,
  cLess,
  cGreater,
  cGreaterOrEqual,
  cLessOrEqual,
  cNot,
  cAnd,
  cOr,
  cAssign,
  cFirstOther
};
// Indexed by Code, so both must keep the same order.
const char* const kCodeText[cFirstOther] = {"(", ")", ",",  "*",  "/",   "+",   "-",  "=",
                                            "<", ">", ">=", "<=", "NOT", "AND", "OR", ":="};
using TCodes = std::vector<int32_t>;
using TCodeSet = uint32_t;  // bit per code below cFirstOther

constexpr TCodeSet Set(std::initializer_list<Code> codes) {
  TCodeSet set = 0;
  for (Code c : codes) set |= 1u << c;
  return set;
}
// The range test comes first: codes of ordinary tokens can exceed the width of the set, and such a
// shift is undefined.
bool In(int32_t code, TCodeSet set) { return code < cFirstOther && ((set >> code) & 1u) != 0; }

// One precedence level. The stops are the operators of later passes: they are still infix, so one
// standing before a group is not the name of a call.
struct TOperatorPass {
  TCodeSet operators;
  bool prefix;
  TCodeSet stops;
};

// Tightest binding first. AND and OR share a level and group from the left: A OR B AND C becomes
// AND(OR(A, B), C).
const TOperatorPass kPasses[] = {
    {Set({cMultiply, cDivide}), false,
     Set({cPlus, cMinus, cEqual, cLess, cGreater, cGreaterOrEqual, cLessOrEqual, cNot, cAnd, cOr,
          cAssign})},
    {Set({cPlus, cMinus}), false,
     Set({cEqual, cLess, cGreater, cGreaterOrEqual, cLessOrEqual, cNot, cAnd, cOr, cAssign})},
    {Set({cEqual, cLess, cGreater, cGreaterOrEqual, cLessOrEqual}), false,
     Set({cNot, cAnd, cOr, cAssign})},
    {Set({cNot}), true, Set({cAnd, cOr, cAssign})},
    {Set({cAnd, cOr}), false, Set({cAssign})},
    {Set({cAssign}), false, 0},
};

TCodes Encode(const TTokenList& tokens) {
  TCodes codes(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    codes[i] = static_cast<int32_t>(cFirstOther + i);
    for (int32_t c = 0; c < cFirstOther; ++c)
      if (tokens[i] == kCodeText[c]) {
        codes[i] = c;
        break;
      }
  }
  return codes;
}

// Moves the strings out of the old list, which works because the passes neither copy nor drop a
// code from cFirstOther up.
void Decode(const TCodes& codes, TTokenList& tokens) {
  TTokenList out;
  out.reserve(codes.size());
  for (int32_t c : codes)
    out.push_back(c < cFirstOther ? std::string(kCodeText[c])
                                  : std::move(tokens[static_cast<size_t>(c - cFirstOther)]));
  tokens = std::move(out);
}

void Insert(TCodes& codes, size_t at, std::initializer_list<int32_t> items) {
  codes.insert(codes.begin() + static_cast<ptrdiff_t>(at), items);
}

void Rewrite(TCodes& t) {
  for (const TOperatorPass& pass : kPasses) {
    // A token at index 0 has no left operand and stays as it is, which leaves a line already in
    // call form alone.
    size_t i = 1;
    while (i < t.size()) {
      if (!In(t[i], pass.operators)) {
        ++i;
        continue;
      }
      size_t scan = i + 1;
      if (!pass.prefix) {
        // Left operand: one token, or a whole parenthesised group, with the name of the call
        // it belongs to.
        const size_t op = i;
        // Walks back at least one token, then on until the parentheses balance.
        size_t start = op;
        int count = 0;
        do {
          if (start == 0) throw Exception("Missing parenthesis");
          --start;
          if (t[start] == cClose) ++count;
          else if (t[start] == cOpen) --count;
        } while (count != 0);
        // Only a group can have a call name before it. An operator of this or an earlier pass
        // counts as such a name, since it has already been moved in front of its operands.
        if (op - start > 1 && start > 0) {
          const int32_t before = t[start - 1];
          if (before != cComma && before != cOpen && !In(before, pass.stops)) --start;
        }
        const int32_t name = t[op];
        t.erase(t.begin() + static_cast<ptrdiff_t>(op));
        // The later position is filled first so that start stays valid. A + B becomes +((A),(B)),
        // 3 tokens growing to 10; Check strips the inner pairs.
        Insert(t, op, {cClose, cComma});
        Insert(t, start, {name, cOpen, cOpen});
        // The right operand stood at op + 1; one token was erased and five were inserted before
        // it.
        scan = op + 5;
      }
      // Right operand: a call up to its ")", else one token or a whole group.
      size_t end = scan;
      if (scan + 1 < t.size() && t[scan] != cOpen && t[scan + 1] == cOpen) end = scan + 1;
      int count = 0;
      for (;; ++end) {
        if (end >= t.size()) throw Exception("Missing paranthesis");
        if (t[end] == cOpen) ++count;
        else if (t[end] == cClose) --count;
        if (count == 0) break;
      }
      // One parenthesis closes the operand's group, the other the call. Inserting behind the
      // operand first keeps scan valid.
      Insert(t, end + 1, {cClose, cClose});
      if (pass.prefix) Insert(t, scan, {cOpen, cOpen});
      else Insert(t, scan, {cOpen});
      // Goes on within the right operand, so the next operator of this level finds the finished
      // call on its left: A - B - C becomes -(-(A, B), C).
      i = scan;
    }
  }
}

// Removes the "(" at `open` and the ")" that closes it.
void DeleteGroup(TCodes& t, size_t open) {
  int count = 0;
  for (size_t k = open; k < t.size(); ++k) {
    if (t[k] == cOpen) ++count;
    else if (t[k] == cClose && --count == 0) {
      // The closing one goes first, so that open still points at its partner.
      t.erase(t.begin() + static_cast<ptrdiff_t>(k));
      t.erase(t.begin() + static_cast<ptrdiff_t>(open));
      return;
    }
  }
  throw Exception("Missing )");
}

void Check(TCodes& t) {
  // Compares totals only; the order of the parentheses shows up in the walk below.
  int balance = 0;
  for (int32_t c : t) {
    if (c == cOpen) ++balance;
    else if (c == cClose) --balance;
  }
  if (balance > 0) throw Exception("Missing )");
  if (balance < 0) throw Exception("Missing (");

  size_t p = 0;
  while (p < t.size()) {
    const int32_t token = t[p];
    // Only a line that starts with a parenthesis gets here, because each round ends by stripping
    // the groups at p.
    if (token == cOpen) throw Exception("Unexpected (");
    if (token == cComma || token == cClose) {
      ++p;
    } else if (p + 1 >= t.size()) {
      ++p;
    } else if (t[p + 1] == cOpen) {
      // The call's own parenthesis stays; groups right inside it go.
      p += 2;
      while (p < t.size() && t[p] == cOpen) DeleteGroup(t, p);
    } else if (t[p + 1] == cComma || t[p + 1] == cClose) {
      p += 2;
    } else {
      throw Exception("Missing , or )");
    }
    while (p < t.size() && t[p] == cOpen) DeleteGroup(t, p);
  }
}

}  // namespace

void RewriteOperators(TTokenList& tokens) {
  TCodes codes = Encode(tokens);
  Rewrite(codes);
  Decode(codes, tokens);
}

void CheckParentheses(TTokenList& tokens) {
  TCodes codes = Encode(tokens);
  Check(codes);
  Decode(codes, tokens);
}

// Does the work of RewriteOperators and CheckParentheses with a single encoding. The rewrite must
// come first, as Check rejects two operands without a comma between them.
void PrepareStatement(TTokenList& tokens) {
  TCodes codes = Encode(tokens);
  Rewrite(codes);
  Check(codes);
  Decode(codes, tokens);
}

std::string JoinTokens(const TTokenList& tokens) {
  std::string s;
  for (const std::string& t : tokens) {
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLiteral(const std::string& token) {
  const char c = token[0];
  return IsDigit(c) || c == '$' || c == '#' || c == '"' || token == "TRUE" || token == "FALSE";
}

Variant ReadLiteral(const std::string& token) {
  const char c = token[0];
  if (IsDigit(c)) {
    if (token.find('.') == std::string::npos) return Variant(rtl::StrToInt(token));
    const double d = static_cast<double>(rtl::StrToFloat(token));
    // A number that is not finite as a double ends the compile, so no infinite constant enters the
    // tree.
    if (!std::isfinite(d))
      throw EConvertError("'" + token + "' is not a valid floating point value");
    return Variant(d);
  }
  if (c == '$') return Variant(rtl::StrToCurr(std::string_view(token).substr(1)));
  if (c == '#')
    return Variant::FromDate(rtl::StrToDate(std::string_view(token).substr(1, token.size() - 2)));
  if (c == '"') return Variant(std::string_view(token).substr(1, token.size() - 2));
  return Variant(token == "TRUE");
}

const std::string& SecondToken(const TTokenList& tokens) {
  if (tokens.size() < 2) throw Exception("List index out of bounds (1)");
  return tokens[1];
}

// Applies after tokenizing, so an unclosed quote or # on a line starting with a dot is still an
// error.
bool IsSkipped(const TTokenList& tokens) { return tokens.empty() || tokens[0][0] == '.'; }

// Reads statement lines into `block` up to its END; DECLARE and PARAM go to `owner`, the function
// whose body is being read (the script at the top).
void ParseBlock(TScript& script, std::vector<TTokenList>& lines, TBlock& block, TFunction& owner,
                int nesting) {
  if (nesting > kMaxBlockNesting) throw Exception("Blocks nested too deeply");
  // Shared by all levels of the recursion: when an inner block returns, the outer one continues
  // after its END. Running out of lines closes a block just as END does.
  int& line = script.CompileLine();
  const int count = static_cast<int>(lines.size());
  while (line < count) {
    while (line < count && IsSkipped(lines[line])) ++line;
    if (line >= count) return;
    TTokenList& tokens = lines[line];
    ++line;
    // Refers into the line's tokens, which PrepareStatement replaces, so it must not be read after
    // that call.
    const std::string& first = tokens[0];
    if (first == "END") return;
    if (first == "DECLARE") {
      owner.AddLocal(SecondToken(tokens));
      continue;
    }
    if (first == "PARAM") {
      owner.AddParameter(SecondToken(tokens));
      continue;
    }
    if (first == "FUNCTION") {
      auto function = std::make_unique<TFunction>(&script);
      function->SetName(SecondToken(tokens));
      // Taken before the move, which leaves the pointer null.
      TFunction& body = *function;
      script.RegisterFunction(std::move(function));
      // The function is both block and owner here, so its DECLARE and PARAM lines go to it. Inner
      // IF, WHILE and FOR blocks pass the owner on unchanged.
      ParseBlock(script, lines, body, body, nesting + 1);
      continue;
    }
    if (first == "ELSE") {
      if (auto* ifBlock = dynamic_cast<TS_IF*>(&block)) {
        if (ifBlock->ThenStatements) throw Exception("Unexpected ELSE");
        // What was read so far becomes the then-part, and the emptied list collects the else-part.
        // A second ELSE is recognised by the pointer being set.
        ifBlock->ThenStatements = std::make_unique<TElementList>(std::move(block.Statements));
        block.Statements.clear();
        continue;
      }
    }
    // Checked before the rewrite, whose insertions shift the rest of the line and add seven tokens
    // per infix operator.
    if (tokens.size() > kMaxLineTokens) throw Exception("Line too long");
    PrepareStatement(tokens);
    std::unique_ptr<TElement> element = CreateElement(&script, tokens[0]);
    TElement& statement = *element;
    block.Statements.push_back(std::move(element));
    size_t position = 0;
    statement.ParseElement(tokens, position);
    if (auto* inner = dynamic_cast<TBlock*>(&statement))
      ParseBlock(script, lines, *inner, owner, nesting + 1);
  }
}

}  // namespace

void TElement::ParseElement(const std::vector<std::string>& tokens, size_t& position, int depth) {
  // Bounds the recursion over arguments; the statement itself has depth 0.
  if (depth > kMaxTermNesting) throw Exception("Expression nested too deeply");
  if (position >= tokens.size()) throw Exception("Missing , or )");
  const std::string& token = tokens[position];
  if (token == "(" || token == ")" || token == ",") throw Exception("Unexpected " + token);
  if (IsLiteral(token)) {
    Value = ReadLiteral(token);
    Kind = TElementKind::ekLiteral;
    ++position;
    return;
  }
  SetName(token);
  ++position;
  // A name without a parenthesis ends here with no Params, as does an empty pair after the loop;
  // the tree does not tell the two apart.
  if (position >= tokens.size() || tokens[position] != "(") return;
  ++position;
  while (position < tokens.size() && tokens[position] != ")") {
    std::unique_ptr<TElement> arg = CreateElement(Script, tokens[position]);
    arg->ParseElement(tokens, position, depth + 1);
    Params.push_back(std::move(arg));
    if (position >= tokens.size()) break;
    if (tokens[position] == ",") ++position;
    else if (tokens[position] != ")") throw Exception("Missing , or )");
  }
  if (position < tokens.size()) ++position;
}

void TScript::Compile(std::string_view text) {
  // A running script is walking the tree that this would extend.
  if (running_) throw Exception("The script is running");
  // Upper-cases quoted texts too; keywords and operators can then be matched by plain comparison.
  const std::string upper = text::AnsiUpperCase(text);
  const std::vector<std::string> sourceLines = SplitLines(upper);
  std::vector<TTokenList> lines(sourceLines.size());
  // All lines are tokenized before the first is parsed, so a tokenizer error adds nothing to the
  // script, while an error in ParseBlock leaves the statements read until then.
  for (size_t i = 0; i < sourceLines.size(); ++i) {
    lineIndex_ = static_cast<int>(i);
    TokenizeLine(sourceLines[i], lines[i]);
  }
  lineIndex_ = 0;
  ParseBlock(*this, lines, *this, *this, 0);
}

}  // namespace corvinel
