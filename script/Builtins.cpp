// The 26 keywords of the rule scripts: blocks, operators and built-in functions.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "script/Script.h"

namespace corvinel {

namespace {

// A value that counts a loop's pass or position: integer while it fits.
Variant CounterValue(int64_t counter) {
  if (counter >= INT32_MIN && counter <= INT32_MAX) return Variant(static_cast<int32_t>(counter));
  return Variant(static_cast<double>(counter));
}

// The text of a value without copying a text.
std::string_view TextOf(const Variant& v, std::string& buffer) {
  // The view points into v or into buffer, so both must outlive it and stay unchanged while it is
  // used.
  if (v.Kind() == TVarKind::Text) return v.AsText();
  buffer = v.ToText();
  return buffer;
}

}  // namespace

// ---- blocks ----

void TS_IF::Evaluate(Variant& result) {
  // With ThenStatements set, Statements is the other branch; without it, Statements runs when the
  // condition is true. RunList drops what the statements give, so result keeps the condition's
  // value.
  EvaluateParam(0, result);
  if (result.IsTrue()) RunList(ThenStatements ? *ThenStatements : Statements);
  else if (ThenStatements) RunList(Statements);
}

// The condition is evaluated again after each pass, so result ends with the value that stopped the
// loop.
void TS_While::Evaluate(Variant& result) {
  EvaluateParam(0, result);
  while (result.IsTrue()) {
    RunBody();
    EvaluateParam(0, result);
  }
}

// Parameter 0 is the loop variable; 1 and 2 are the bounds, evaluated once. From 1 to 3 the
// variable ends as 4; from 5 to 3 the body does not run and it ends as 5. The 64-bit counter can
// pass an upper bound of 2147483647; a 32-bit one could not.
void TS_For::Evaluate(Variant& result) {
  Variant from, to;
  EvaluateParam(1, from);
  EvaluateParam(2, to);
  int64_t counter = from.ToInteger();
  const int64_t last = to.ToInteger();
  // The count is the loop's own: changing the variable in the body does not change it.
  SetParam(0, CounterValue(counter));
  while (counter <= last) {
    // Charges the pass itself, so a loop with an empty body still uses up the step budget.
    Script->Step();
    RunBody();
    ++counter;
    SetParam(0, CounterValue(counter));
  }
  result = CounterValue(counter);
}

namespace {

// ---- operators ----

class TS_Assign : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override {
    EvaluateParam(1, result);
    SetParam(0, result);  // an undeclared name silently takes nothing
  }
};

// The operation is a template argument, so each operator becomes a type the keyword table can
// create. Operands are evaluated left to right.
template <Variant (*Operation)(const Variant&, const Variant&)>
class TS_Arithmetic : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override {
    Variant a, b;
    EvaluateParam(0, a);
    EvaluateParam(1, b);
    result = Operation(a, b);
  }
};
using TS_Add = TS_Arithmetic<VarAdd>;
using TS_Subtract = TS_Arithmetic<VarSubtract>;
using TS_Multiply = TS_Arithmetic<VarMultiply>;
using TS_Divide = TS_Arithmetic<VarDivide>;
using TS_And = TS_Arithmetic<VarAnd>;  // both sides are always evaluated
using TS_Or = TS_Arithmetic<VarOr>;

template <bool (*Test)(int)>
class TS_Comparison : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override {
    Variant a, b;
    EvaluateParam(0, a);
    EvaluateParam(1, b);
    result = Variant(Test(VarCompare(a, b)));
  }
};
bool IsEqual(int c) { return c == 0; }
bool IsLess(int c) { return c < 0; }
bool IsGreater(int c) { return c > 0; }
bool IsLessOrEqual(int c) { return c <= 0; }
bool IsGreaterOrEqual(int c) { return c >= 0; }
using TS_Equal = TS_Comparison<IsEqual>;
using TS_Less = TS_Comparison<IsLess>;
using TS_Greater = TS_Comparison<IsGreater>;
using TS_LessOrEqual = TS_Comparison<IsLessOrEqual>;
using TS_GreaterOrEqual = TS_Comparison<IsGreaterOrEqual>;

class TS_Not : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override {
    Variant a;
    EvaluateParam(0, a);
    result = VarNot(a);
  }
};

// ---- built-in functions ----

class TS_ShowMessage : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override {
    result = Variant(true);
    Variant a;
    EvaluateParam(0, a);
    Script->ShowMessage(a.ToText());
  }
};

class TS_Len : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override {
    Variant a;
    EvaluateParam(0, a);
    std::string buffer;
    const size_t n = TextOf(a, buffer).size();
    result = Variant(static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)));
  }
};

// The characters [start, start + count) of a value's text (start counted from 0, clipped).
void SubText(const Variant& source, int64_t start, int64_t count, Variant& result) {
  std::string buffer;
  const std::string_view s = TextOf(source, buffer);
  const auto length = static_cast<int64_t>(s.size());
  // A negative start moves to 0 without shortening count: start -1 with count 2 gives the first
  // two characters.
  if (start < 0) start = 0;
  if (count <= 0 || start >= length) {
    result = Variant(std::string_view());
    return;
  }
  // Comparing with what is left avoids the sum start + count. A text of 6 with start 4 and count
  // 10 leaves 2.
  count = std::min(count, length - start);
  if (start == 0 && count == length && source.Kind() == TVarKind::Text) {
    result = source;  // the whole text: share it
    return;
  }
  result = Variant(s.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

class TS_Left : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override {
    Variant s, n;
    EvaluateParam(0, s);
    EvaluateParam(1, n);
    SubText(s, 0, n.ToInteger(), result);
  }
};

class TS_Right : public TElement {
 public:
  using TElement::TElement;
  // Here start counts from 1. For "abcde" and 2 it is 5 - 2 + 1 = 4, and SubText from 3 gives
  // "de"; for 5 it is 1, the whole text; for 6 it is 0, empty text. A count of 0 or less puts the
  // start at or past the end, which is empty too.
  void Evaluate(Variant& result) override {
    Variant s, n;
    EvaluateParam(0, s);
    EvaluateParam(1, n);
    std::string buffer;
    const auto length = static_cast<int64_t>(TextOf(s, buffer).size());
    // A count beyond the length gives empty text, not the whole text.
    const int64_t start = length - n.ToInteger() + 1;
    if (start <= 0) result = Variant(std::string_view());
    else SubText(s, start - 1, length, result);
  }
};

class TS_Mid : public TElement {
 public:
  using TElement::TElement;
  // Script positions count from 1, those of SubText from 0: 2 and 3 on "abcdef" give "bcd".
  // Widening before the subtraction prevents a 32-bit overflow.
  void Evaluate(Variant& result) override {
    Variant s, start, count;
    EvaluateParam(0, s);
    EvaluateParam(1, start);
    EvaluateParam(2, count);
    SubText(s, static_cast<int64_t>(start.ToInteger()) - 1, count.ToInteger(), result);
  }
};

// First position of `part` in `text` in time linear in both: a long part is searched with
// Knuth-Morris-Pratt, so no text can make INSTR quadratic.
size_t FindText(std::string_view text, std::string_view part) {
  // A short part costs at most 32 comparisons per position, so the plain search stays linear in
  // the text.
  if (part.size() <= 32) return text.find(part);
  // fallback[i] is the length of the longest proper prefix of part that also ends at i; "abab"
  // would give 0, 0, 1, 2. After a mismatch that much of the match is kept.
  std::vector<size_t> fallback(part.size(), 0);
  for (size_t i = 1, k = 0; i < part.size(); ++i) {
    while (k > 0 && part[i] != part[k]) k = fallback[k - 1];
    if (part[i] == part[k]) ++k;
    fallback[i] = k;
  }
  // i never moves back, and k cannot fall more often than it has risen, so the scan is linear.
  for (size_t i = 0, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != part[k]) k = fallback[k - 1];
    if (text[i] == part[k]) ++k;
    if (k == part.size()) return i + 1 - part.size();
  }
  return std::string_view::npos;
}

class TS_InStr : public TElement {
 public:
  using TElement::TElement;
  // Positions count from 1 and 0 means no match. An empty part counts as not found, although
  // FindText would report it at the start.
  void Evaluate(Variant& result) override {
    Variant s, part;
    EvaluateParam(0, s);
    EvaluateParam(1, part);
    std::string b1, b2;
    const std::string_view text = TextOf(s, b1);
    const std::string_view sub = TextOf(part, b2);
    const size_t at = sub.empty() ? std::string_view::npos : FindText(text, sub);
    result = Variant(at == std::string_view::npos
                         ? 0
                         : static_cast<int32_t>(std::min<size_t>(at + 1, INT32_MAX)));
  }
};

class TS_Round : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override {
    Variant a;
    EvaluateParam(0, a);
    // Currency rounds exactly; everything else as a double, halves to the even neighbour.
    result =
        Variant(a.Kind() == TVarKind::Currency ? a.ToInteger() : Variant(a.ToDouble()).ToInteger());
  }
};

// Control characters and empty text count as blank. Without the cast, bytes from 0x80 up could
// compare as negative and pass for blanks.
bool IsBlank(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

class TS_IsNull : public TElement {
 public:
  using TElement::TElement;
  // The test is wider than Null: zero numbers, date 0 and blank text also count, while false does
  // not.
  void Evaluate(Variant& result) override {
    Variant a;
    EvaluateParam(0, a);
    bool isNull = false;
    switch (a.Kind()) {
      case TVarKind::Empty:
      case TVarKind::Null: isNull = true; break;
      case TVarKind::Integer: isNull = a.AsInteger() == 0; break;
      case TVarKind::Double: isNull = a.AsDouble() == 0; break;
      case TVarKind::Currency: isNull = a.AsCurrency().raw == 0; break;
      case TVarKind::Date: isNull = a.AsDate() == 0; break;
      case TVarKind::Text: isNull = IsBlank(a.AsText()); break;
      case TVarKind::Boolean: isNull = false; break;
    }
    result = Variant(isNull);
  }
};

class TS_Today : public TElement {
 public:
  using TElement::TElement;
  void Evaluate(Variant& result) override { result = Variant::FromDate(rtl::Date()); }
};

// Serials of 1 January 0001 and of the day after 31 December 9999.
bool IsValidDate(double d) { return d > -693594.0 && d < 2958466.0; }

// The date `months` whole months after `date`, or +infinity past the year 9999.
double AddMonths(double date, int64_t months) {
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(date, y, m, d);
  // Counts months from year 0: December 9999 is 119999, and 119999 / 12 is still 9999; one month
  // more gives 10000. The infinity returned then is not below the later date, which ends the
  // search in TS_DateDiff.
  const int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  if (total / 12 > 9999) return HUGE_VAL;
  return rtl::IncMonth(date, static_cast<int>(months));
}

class TS_DateDiff : public TElement {
 public:
  using TElement::TElement;
  // Parameters 0 and 1 are the later and the earlier date; 2, 3 and 4 receive years, months and
  // days. From 15 January 2020 to 20 March 2021, n goes from 12 to 14, giving 1, 2 and 5. If the
  // first date is not later, all three become 0.
  void Evaluate(Variant& result) override {
    result = Variant(true);
    try {
      Variant later, earlier;
      EvaluateParam(0, later);
      EvaluateParam(1, earlier);
      const double d1 = later.ToDate();
      const double d2 = earlier.ToDate();
      int64_t years = 0, months = 0, days = 0;
      if (d2 < d1) {
        if (!IsValidDate(d1) || !IsValidDate(d2))
          throw EConvertError("Invalid argument to date encode");
        // Whole months from the earlier date that stay before the later one; the search starts
        // two months short of the later date's month, which is always still before it.
        int y1 = 0, m1 = 0, dd1 = 0, y2 = 0, m2 = 0, dd2 = 0;
        rtl::DecodeDate(d1, y1, m1, dd1);
        rtl::DecodeDate(d2, y2, m2, dd2);
        // The loop's comparison is strict, so 15 January to 15 February gives 0 months and 31
        // days.
        int64_t n = std::max<int64_t>(0, (static_cast<int64_t>(y1) - y2) * 12 + (m1 - m2) - 2);
        while (AddMonths(d2, n + 1) < d1) ++n;
        years = n / 12;
        months = n % 12;
        days = static_cast<int64_t>(std::trunc(d1 - AddMonths(d2, n)));
      }
      // Written only after the calculation, so a bad date leaves the three variables as they were.
      SetParam(2, CounterValue(years));
      SetParam(3, CounterValue(months));
      SetParam(4, CounterValue(days));
    } catch (const EScriptLimit&) {
      // A spent budget must end the whole script; the handler below would turn it into a false
      // result and let the script go on.
      throw;
    } catch (const std::exception&) {
      result = Variant(false);
    }
  }
};

template <class T>
std::unique_ptr<TElement> Make(TScript* script) {
  return std::make_unique<T>(script);
}

struct TKeywordRow {
  const char* Keyword;
  std::unique_ptr<TElement> (*Create)(TScript* script);
};

// CreateElement compares these spellings exactly, so a token must arrive in upper case to count as
// a keyword.
const TKeywordRow KeywordTable[] = {
    {"IF", Make<TS_IF>},
    {"WHILE", Make<TS_While>},
    {"FOR", Make<TS_For>},
    {":=", Make<TS_Assign>},
    {"+", Make<TS_Add>},  // two texts are joined
    {"-", Make<TS_Subtract>},
    {"*", Make<TS_Multiply>},
    {"/", Make<TS_Divide>},
    {"=", Make<TS_Equal>},
    {"<", Make<TS_Less>},
    {">", Make<TS_Greater>},
    {"<=", Make<TS_LessOrEqual>},
    {">=", Make<TS_GreaterOrEqual>},
    {"NOT", Make<TS_Not>},
    {"AND", Make<TS_And>},
    {"OR", Make<TS_Or>},
    {"SHOWMESSAGE", Make<TS_ShowMessage>},
    {"LEN", Make<TS_Len>},
    {"LEFT", Make<TS_Left>},
    {"RIGHT", Make<TS_Right>},
    {"MID", Make<TS_Mid>},
    {"INSTR", Make<TS_InStr>},
    {"ROUND", Make<TS_Round>},
    {"ISNULL", Make<TS_IsNull>},
    {"TODAY", Make<TS_Today>},
    {"DATEDIFF", Make<TS_DateDiff>},
};
static_assert(std::size(KeywordTable) == 26);

}  // namespace

// A token that is no keyword becomes a plain TElement, resolved as a literal, a variable or a
// function call when it is evaluated.
std::unique_ptr<TElement> CreateElement(TScript* script, const std::string& token) {
  for (const TKeywordRow& row : KeywordTable)
    if (token == row.Keyword) return row.Create(script);
  return std::make_unique<TElement>(script);
}

}  // namespace corvinel
