/*
 * Converts between the text forms the program exchanges and numbers, Booleans, dates and packed
 * intervals. Number parsing goes through the loose readers, which HexField and TTimeInterval build
 * on. The date helpers share the runtime's date reader, and text they cannot read becomes an empty
 * string or 0 instead of an error. The list access at the end is different: a bad index throws.
 */
#include "core/Conversions.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"

namespace corvinel {

// ---- text and numbers ----

std::string UrlEncode(std::string_view text) {
  // The percent and plus signs are escaped themselves because both have a meaning in the output: a
  // plus becomes %2B, while a blank becomes a bare plus. Characters outside this set, such as "?"
  // or bytes above 127, pass through unchanged.
  static constexpr std::string_view kEscaped = "#%&+,./:<=>^";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, a byte above 127 would be negative; the unsigned copy keeps the range
    // test and the shifts correct.
    auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u <= 95 && kEscaped.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else if (c == ' ') {
      out += '+';
    } else {
      out += c;
    }
  }
  return out;
}

std::string BoolToText(bool value) { return value ? "TRUE" : "FALSE"; }

bool TextToBool(std::string_view text) {
  std::string t = text::UpperCase(text::Trim(text));
  return t == "TRUE" || t == "1" || t == "-1";
}

int32_t StrToIntLoose(std::string_view text) { return rtl::ValLoose<int32_t>(text, rtl::ValInt); }

int64_t StrToInt64Loose(std::string_view text) {
  return rtl::ValLoose<int64_t>(text, rtl::ValInt64);
}

long double StrToFloatLoose(std::string_view text) {
  return rtl::ValLoose<long double>(text, rtl::ValFloat);
}

int32_t HexField(std::string_view text, int start, int length) {
  // Copy semantics of the runtime: a start before 1 counts from 1, past the end gives "".
  if (start < 1) start = 1;
  // The dollar sign marks the text as hexadecimal for the integer reader. HexField("01FF", 3, 2)
  // reads "$FF" and gives 255.
  std::string field = "$";
  if (length > 0 && static_cast<size_t>(start) <= text.size())
    field.append(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
  return StrToIntLoose(field);
}

std::string ProperCase(std::string_view text, bool blankSeparator) {
  const char separator = blankSeparator ? ' ' : '.';
  std::string out(text);
  // Only capitals are changed, so "JOHN SMITH" becomes "John Smith" with the blank as separator
  // and "John smith" with the dot.
  bool startOfWord = true;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      if (!startOfWord) c = static_cast<char>(c - 'A' + 'a');
      startOfWord = false;
    } else if (c == separator) {
      startOfWord = true;
    }
  }
  return out;
}

std::string TrimTrailingCRLF(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  return std::string(text.substr(0, n));
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("%*?[_") != std::string_view::npos;
}

// ---- dates and times ----

std::string DateToText(rtl::TDateTime date) { return rtl::FormatDateTime("mm/dd/yyyy", date); }

std::string TimeToText(rtl::TDateTime time) { return rtl::FormatDateTime("hh:nn", time); }

bool IsEmptyDate(std::string_view text) {
  std::string t = text::Trim(text);
  // A date mask with nothing filled in still holds its slashes, and trimming leaves just these
  // four characters.
  return t.empty() || t == "/  /";
}

bool IsEmptyOrValidDate(std::string_view text) {
  return IsEmptyDate(text) || rtl::IsValidDate(text);
}

std::string ValidDateOrEmpty(std::string_view text) {
  return rtl::IsValidDate(text) ? std::string(text) : std::string();
}

rtl::TDateTime TextToDate(std::string_view text) {
  // Read from the same parts the check accepted, so both agree on the century of
  // two-digit years and on "-" as a separator.
  int y = 0, m = 0, d = 0;
  rtl::TDateTime result = 0;
  if (rtl::ReadDateText(text, y, m, d) && rtl::TryEncodeDate(y, m, d, result)) return result;
  return 0;
}

rtl::TDateTime UTCToLocal(rtl::TDateTime utc) { return rtl::UtcToLocal(utc); }

std::string UTCTextToLocalText(std::string_view text) {
  if (text.empty()) return {};
  rtl::TDateTime utc = 0;
  if (!rtl::TryStrToDateTime(text, utc)) return {};
  return rtl::FormatDateTime("mm/dd/yyyy hh:nn", UTCToLocal(utc));
}

// ---- TIntList ----

int32_t& TIntList::Items(int index) {
  if (index < 0 || index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)];
}

int32_t TIntList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)];
}

// ---- TTimeInterval ----

void TTimeInterval::SetValue(std::string_view text) {
  // One number packs the interval: years in the top byte, months in the next, days in the low 16
  // bits. 17170448 is hexadecimal 01060010, so 1 year, 6 months and 16 days.
  const auto v = static_cast<uint32_t>(StrToIntLoose(text));
  Years = static_cast<int32_t>((v >> 24) & 0xFF);
  Months = static_cast<int32_t>((v >> 16) & 0xFF);
  Days = static_cast<int32_t>(v & 0xFFFF);
}

rtl::TDateTime TTimeInterval::AddTo(rtl::TDateTime date) const {
  // Months are added before days, and the order matters: 20 January 2023 plus 1 month and 15 days
  // is 7 March, but adding the days first would give 4 March.
  return rtl::IncMonth(date, Years * 12 + Months) + Days;
}

}  // namespace corvinel
