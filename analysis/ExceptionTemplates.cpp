/*
 * Expands the placeholders of finding templates with the fields of an index record, and holds the
 * text helpers for names, dates and amounts that this needs. ExpandTemplate splits the template
 * into pieces, runs one replacement after another over them and joins them at the end. The public
 * Replace functions do the same for a single placeholder on a plain string. The text for missing
 * values and the name case are process-wide state, so they have to be set before the expansions
 * that should use them.
 */
#include "analysis/ExceptionTemplates.h"

#include <cmath>
#include <functional>
#include <vector>

#include "analysis/AnalysisRecords.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"

namespace corvinel {

namespace {

// A function-local static is built on first use, so the text is ready even for a caller that runs
// during static initialisation.
std::string& MissingText() {
  static std::string text = "*";
  return text;
}

int32_t& NameCaseValue() {
  static int32_t value = 0;
  return value;
}

// A template being expanded: pieces of template text and values already put in. Only template
// text is searched, so a value is never expanded again and the text grows by the values only.
class TTemplateText {
 public:
  // The whole template starts as one searchable piece.
  explicit TTemplateText(std::string_view text) { pieces_.push_back({std::string(text), false}); }

  struct TSpan {
    size_t start = std::string::npos;
    size_t end = 0;  // one past the span
    std::string value;
  };
  // Finds the next span to replace in a piece of template text at or after `from`; a span
  // with start npos ends the search in that piece.
  using TFinder =
      std::function<TSpan(const std::string& text, const std::string& folded, size_t from)>;

  // Rebuilds the piece list, cutting each template piece around the spans found. With Book "12",
  // "Book {Book}, page" becomes "Book ", the literal "12" and ", page". The finder must return an
  // end beyond `from`, or the loop would not advance.
  void ReplaceWith(const TFinder& next) {
    std::vector<TPiece> result;
    for (TPiece& piece : pieces_) {
      if (piece.literal) {
        result.push_back(std::move(piece));
        continue;
      }
      // Offsets found in the folded copy are applied to the original text, so folding has to keep
      // the length of the text.
      const std::string folded = text::AnsiUpperCase(piece.text);
      size_t from = 0;
      for (;;) {
        TSpan span = next(piece.text, folded, from);
        if (span.start == std::string::npos) break;
        if (span.start > from) {
          result.push_back({piece.text.substr(from, span.start - from), false});
        }
        result.push_back({std::move(span.value), true});
        from = span.end;
      }
      // The rest after the last span stays searchable for later replacements; an empty rest adds
      // no piece.
      if (from < piece.text.size()) result.push_back({piece.text.substr(from), false});
    }
    pieces_ = std::move(result);
  }

  // Every occurrence of pattern, ignoring letter case.
  void Replace(std::string_view pattern, std::string_view value) {
    const std::string foldedPattern = text::AnsiUpperCase(pattern);
    ReplaceWith([&](const std::string&, const std::string& folded, size_t from) {
      TSpan span;
      span.start = folded.find(foldedPattern, from);
      span.end = span.start + foldedPattern.size();
      span.value = value;
      return span;
    });
  }

  // Every "{" + name + "!" ... "}" found with the given case rule := value(modifier).
  void ReplaceModifiers(std::string_view name, bool ignoreCase,
                        const std::function<std::string(const std::string&)>& value) {
    const std::string open = "{" + std::string(name) + "!";
    const std::string foldedOpen = text::AnsiUpperCase(open);
    ReplaceWith([&](const std::string& text, const std::string& folded, size_t from) {
      TSpan span;
      // The search may use the folded text, but the modifier is cut from the original, so its
      // letter case reaches the callback unchanged.
      const size_t at = ignoreCase ? folded.find(foldedOpen, from) : text.find(open, from);
      if (at == std::string::npos) return span;
      const size_t close = text.find('}', at + open.size());
      // An opening without a closing brace is left in the text as it stands.
      if (close == std::string::npos) return span;
      span.start = at;
      span.end = close + 1;
      span.value = value(text.substr(at + open.size(), close - at - open.size()));
      return span;
    });
  }

  // The first modifier of "{" + name + "!" in its exact spelling, when it is closed.
  bool FirstModifier(std::string_view name, std::string& modifier) const {
    // Literal pieces are skipped here too, so a value that looks like a placeholder is never taken
    // for one.
    const std::string open = "{" + std::string(name) + "!";
    for (const TPiece& piece : pieces_) {
      if (piece.literal) continue;
      const size_t at = piece.text.find(open);
      if (at == std::string::npos) continue;
      const size_t close = piece.text.find('}', at + open.size());
      if (close == std::string::npos) return false;
      modifier = piece.text.substr(at + open.size(), close - at - open.size());
      return true;
    }
    return false;
  }

  std::string Text() const {
    std::string text;
    for (const TPiece& piece : pieces_) text += piece.text;
    return text;
  }

 private:
  struct TPiece {
    std::string text;
    bool literal;
  };
  std::vector<TPiece> pieces_;
};

std::string Placeholder(std::string_view name) { return "{" + std::string(name) + "}"; }

// Returns a reference to either the argument or the shared missing text, so the argument must
// outlive the use of the result.
const std::string& OrMissing(const std::string& value) {
  return value.empty() ? TemplateMissingValueText() : value;
}

// An unusable date gives the missing text instead of an exception. The upper bound is exclusive so
// that times during the last day still pass: 2958465.75 is formatted, 2958466 is not.
std::string FormatDate(std::string_view format, rtl::TDateTime date) {
  // Day counts of 1 January 0001 and 31 December 9999.
  if (!std::isfinite(date) || date < -693593.0 || date >= 2958466.0) {
    return TemplateMissingValueText();
  }
  try {
    return rtl::FormatDateTime(format, date);
  } catch (const corvinel::Exception&) {
    return TemplateMissingValueText();
  }
}

// The "!Last First" form takes the list as given; the plain form turns each name round. "Smith,
// John;Doe, Jane" gives "John Smith; Jane Doe".
void ReplaceNames(TTemplateText& text, std::string_view name, std::string_view names) {
  text.Replace("{" + std::string(name) + "!Last First}", names);
  std::string firstLast;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = names.find(';', start);
    if (start > 0) firstLast += "; ";
    // For the last name semicolon is npos, and substr cuts the oversized count at the end of the
    // list.
    firstLast += LastFirstToFirstLast(names.substr(start, semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  text.Replace(Placeholder(name), firstLast);
}

void ReplaceDate(TTemplateText& text, std::string_view name, rtl::TDateTime date) {
  std::string format;
  // Each pass handles one format and turns its placeholders into literals, which FirstModifier
  // skips, so the loop ends. Replace ignores case, so placeholders that differ only in letter case
  // are filled in the same pass with the first one's format.
  while (text.FirstModifier(name, format)) {
    const std::string formatted = FormatDate(format, date);
    text.Replace("{" + std::string(name) + "!" + format + "}", formatted);
  }
  text.Replace(Placeholder(name), FormatDate("mm/dd/yyyy", date));
}

// With no date the format is irrelevant, so any modifier is accepted: "{Instr Date!yyyy}" and
// "{Instr Date}" both become the missing text.
void ReplaceMissingDate(TTemplateText& text, std::string_view name) {
  text.ReplaceModifiers(name, true, [](const std::string&) { return TemplateMissingValueText(); });
  text.Replace(Placeholder(name), TemplateMissingValueText());
}

void ReplaceConsideration(TTemplateText& text, std::string_view name, rtl::Currency amount) {
  text.Replace(Placeholder(name), FormatConsideration(amount));
  text.Replace("{" + std::string(name) + "!Long}", AmountToWords(amount));
}

// Negating in unsigned arithmetic also works for the lowest int64_t, whose positive counterpart
// does not fit in the signed type.
uint64_t Magnitude(int64_t n) {
  return n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

// Indexed by the number itself. Zero is empty so that a group of zeros adds no words.
constexpr const char* kUnits[20] = {"",        "One",     "Two",       "Three",    "Four",
                                    "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                    "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                    "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// Indexed by the tens digit; the first two are empty because numbers below twenty come from
// kUnits.
constexpr const char* kTens[10] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                   "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
// Scale words of the groups of three digits above the lowest; 64 bits need seven groups.
constexpr const char* kScales[7] = {"",         "Thousand",    "Million",    "Billion",
                                    "Trillion", "Quadrillion", "Quintillion"};

}  // namespace

void SetTemplateMissingValueText(std::string_view text) {
  // An empty text falls back to "*", so a missing value stays visible in the finding.
  MissingText() = text.empty() ? std::string("*") : std::string(text);
}
const std::string& TemplateMissingValueText() { return MissingText(); }
void SetTemplateNameCase(int32_t nameCase) { NameCaseValue() = nameCase; }
int32_t TemplateNameCase() { return NameCaseValue(); }

std::string ReplaceNamesPlaceholder(std::string_view text, std::string_view name,
                                    std::string_view names) {
  // The marking of inserted values lasts for this call only. When calls are chained, a value put
  // in by one is searched as template text by the next.
  TTemplateText result(text);
  ReplaceNames(result, name, names);
  return result.Text();
}

std::string ReplaceDatePlaceholder(std::string_view text, std::string_view name,
                                   rtl::TDateTime date) {
  TTemplateText result(text);
  ReplaceDate(result, name, date);
  return result.Text();
}

std::string ReplaceConsiderationPlaceholder(std::string_view text, std::string_view name,
                                            rtl::Currency amount) {
  TTemplateText result(text);
  ReplaceConsideration(result, name, amount);
  return result.Text();
}

// Case 0 raises every letter; any other value raises only the first letter and those after a space
// or a full stop. The rest is left alone, so callers wanting capitalised names pass lower case:
// "smith, j.paul" gives "Smith, J.Paul".
std::string ApplyNameCase(std::string_view s) {
  if (TemplateNameCase() == 0) return text::AnsiUpperCase(s);
  std::string result(s);
  for (size_t i = 0; i < result.size(); ++i) {
    if (i == 0 || result[i - 1] == ' ' || result[i - 1] == '.') {
      result[i] = text::AnsiUpper(result[i]);
    }
  }
  return result;
}

// Splits at the first comma only, so "Smith, John, Jr" becomes "John, Jr Smith". A name without a
// comma is returned untouched, not even trimmed.
std::string LastFirstToFirstLast(std::string_view s) {
  const size_t comma = s.find(',');
  if (comma == std::string_view::npos) return std::string(s);
  return text::Trim(s.substr(comma + 1)) + " " + text::Trim(s.substr(0, comma));
}

// Uses the last three digits and ignores the sign. 342 gives "Three Hundred Forty-Two", 500 gives
// "Five Hundred" and 0 gives an empty string, which NumberToWords relies on to skip a group.
std::string ThreeDigitsToWords(int64_t n) {
  const uint64_t value = Magnitude(n) % 1000;
  const uint64_t units = value % 100;
  std::string text;
  if (units < 20) {
    text = kUnits[units];
  } else {
    text = kTens[units / 10];
    if (units % 10 != 0) text += std::string("-") + kUnits[units % 10];
  }
  const uint64_t hundreds = value / 100;
  if (hundreds > 0) {
    std::string head = std::string(kUnits[hundreds]) + " Hundred";
    if (!text.empty()) head += " " + text;
    text = std::move(head);
  }
  return text;
}

// Splits off three digits at a time from the low end and joins the groups from the high end.
// 1000005 yields "Five", an empty group and "One Million", and so "One Million Five".
std::string NumberToWords(int64_t n) {
  if (n <= 0) return "Zero";
  std::vector<std::string> groups;  // lowest first
  for (uint64_t rest = static_cast<uint64_t>(n); rest > 0; rest /= 1000) {
    std::string words = ThreeDigitsToWords(static_cast<int64_t>(rest % 1000));
    const size_t scale = groups.size();
    if (!words.empty() && scale > 0) words += std::string(" ") + kScales[scale];
    groups.push_back(std::move(words));
  }
  std::string text;
  for (size_t i = groups.size(); i-- > 0;) {
    if (groups[i].empty()) continue;
    if (!text.empty()) text += ' ';
    text += groups[i];
  }
  return text;
}

// The raw amount counts ten-thousandths, so 12345600 is 1234.56: the first division gives 1234
// dollars, the second 56 cents. Digits beyond the cent are dropped.
std::string AmountToWords(rtl::Currency amount) {
  return NumberToWords(amount.raw / 10000) + " Dollars and " +
         NumberToWords((amount.raw / 100) % 100) + " Cents";
}

// Rounds to whole cents on the magnitude and shows a negative amount in parentheses. Raw 12345650
// becomes 123457 cents, and so "$1,234.57".
std::string FormatConsideration(rtl::Currency amount) {
  const uint64_t cents = (Magnitude(amount.raw) + 50) / 100;  // half away from zero
  std::string whole = std::to_string(cents / 100);
  // Working from the right keeps the remaining positions valid, as each comma goes in behind the
  // digits still to be grouped.
  for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, ",");
  std::string fraction = std::to_string(cents % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  const std::string text = "$" + whole + "." + fraction;
  return amount.raw < 0 ? "(" + text + ")" : text;
}

// Works on runs of ASCII letters and digits: the first character of a run is raised and the rest
// lowered. A digit also opens a run, so "2ND" gives "2nd", while an apostrophe ends one, so
// "o'BRIEN" gives "O'Brien".
std::string CapitalizeWords(std::string_view s) {
  std::string result(s);
  bool inRun = false;
  for (char& c : result) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    if (!upper && !lower && !digit) {
      inRun = false;
      continue;
    }
    if (!inRun && lower) c = static_cast<char>(c - 'a' + 'A');
    if (inRun && upper) c = static_cast<char>(c - 'A' + 'a');
    inRun = true;
  }
  return result;
}

std::string TAnalysisIndex::ExpandTemplate(std::string_view templateText) const {
  const std::string& missing = TemplateMissingValueText();
  TTemplateText text(templateText);

  // Patterns include both braces, so "{Book}" matches neither "{Book Type}" nor "{Related Book}".
  text.Replace("{Book Type}", OrMissing(BookType));
  text.Replace("{Book}", OrMissing(Book));
  text.Replace("{Page}", OrMissing(Page));
  text.Replace("{Doc Type}", OrMissing(DocType));
  text.Replace("{Doc #}", OrMissing(Doc));

  // Zero stands for no date here; without this test it would be formatted as the calendar day with
  // number zero.
  if (Date != 0) {
    ReplaceDate(text, "Rec Date", Date);
  } else {
    ReplaceMissingDate(text, "Rec Date");
  }

  const std::pair<const char*, std::string> nameLists[] = {
      {"Missing Parties", MissingPartiesText()},
      {"Grantors", GrantorsText()},
      {"Grantees", GranteesText()}};
  for (const auto& [name, names] : nameLists) {
    if (!names.empty()) {
      // Lowered first because ApplyNameCase only raises letters: "SMITH, JOHN" could not become
      // "Smith, John" otherwise.
      ReplaceNames(text, name, ApplyNameCase(text::AnsiLowerCase(names)));
    } else {
      text.Replace(Placeholder(name), missing);
      text.Replace("{" + std::string(name) + "!Last First}", missing);
    }
  }

  if (InstrDate != 0) {
    ReplaceDate(text, "Instr Date", InstrDate);
  } else {
    ReplaceMissingDate(text, "Instr Date");
  }

  // A zero amount counts as missing and does not appear as "$0.00".
  if (Consideration.raw != 0) {
    ReplaceConsideration(text, "Consideration", Consideration);
  } else {
    text.Replace("{Consideration}", missing);
    text.Replace("{Consideration!Long}", missing);
  }

  // Without buyers the placeholders stay for the window to fill later.
  if (!Buyers.empty()) ReplaceNames(text, "Buyers", ApplyNameCase(text::AnsiLowerCase(Buyers)));

  text.Replace("{Related Book Type}", OrMissing(RBookType));
  text.Replace("{Related Book}", OrMissing(RBook));
  text.Replace("{Related Page}", OrMissing(RPage));
  text.Replace("{Related Doc #}", OrMissing(RDoc));
  return text.Text();
}

}  // namespace corvinel
