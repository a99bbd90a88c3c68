#include "core/Sections.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "core/Conversions.h"
#include "platform/text/Text.h"

namespace corvinel {

namespace {

// The 256 cells of one section, cell (q1, q2, q3, q4) at bit q4 + 4*q3 + 16*q2 of word q1
// (text-form quadrant numbers).
struct TArea {
  std::array<uint64_t, 4> w{};

  static TArea Whole() {
    TArea a;
    a.w.fill(~uint64_t{0});
    return a;
  }
  TArea operator|(const TArea& o) const {
    TArea r;
    for (int i = 0; i < 4; ++i) r.w[i] = w[i] | o.w[i];
    return r;
  }
  TArea Without(const TArea& o) const {
    TArea r;
    for (int i = 0; i < 4; ++i) r.w[i] = w[i] & ~o.w[i];
    return r;
  }
  TArea Complement() const {
    TArea r;
    for (int i = 0; i < 4; ++i) r.w[i] = ~w[i];
    return r;
  }
  bool Has(int q1, int q2, int q3, int q4) const { return (w[q1] >> (q2 * 16 + q3 * 4 + q4)) & 1; }
  void Set(int q1, int q2, int q3, int q4) { w[q1] |= uint64_t{1} << (q2 * 16 + q3 * 4 + q4); }
};

// The area shrunk one level into each quadrant of `flags`: cell (q, a, b, c) is in it when some
// cell (a, b, c, any) is in the area.
TArea Shrink(const TArea& area, int flags) {
  uint64_t groups = 0;  // bit a*16 + b*4 + c: some cell (a, b, c, any) is set
  for (int a = 0; a < 4; ++a) {
    for (int k = 0; k < 16; ++k) {
      if ((area.w[a] >> (k * 4)) & 0xF) groups |= uint64_t{1} << (a * 16 + k);
    }
  }
  TArea r;
  for (int q = 0; q < 4; ++q) {
    if (flags & (1 << q)) r.w[q] = groups;
  }
  return r;
}

TArea AreaOfSection(const TSectionMasks& masks, int index) {
  TArea a;
  for (int q1 = 0; q1 < 4; ++q1)
    for (int q2 = 0; q2 < 4; ++q2)
      for (int q3 = 0; q3 < 4; ++q3)
        for (int q4 = 0; q4 < 4; ++q4)
          if (masks.Cell(index, q1, q2, q3, q4)) a.Set(q1, q2, q3, q4);
  return a;
}

void StoreArea(TSectionMasks& masks, int index, const TArea& a) {
  for (int q1 = 0; q1 < 4; ++q1)
    for (int q2 = 0; q2 < 4; ++q2)
      for (int q3 = 0; q3 < 4; ++q3)
        for (int q4 = 0; q4 < 4; ++q4) masks.SetCell(index, q1, q2, q3, q4, a.Has(q1, q2, q3, q4));
}

constexpr int kMaxNesting = 25;

// Reduces one line's wording to the parser's alphabet. The four compound directions go first:
// they hold "THE" (NOR-THE-AST), which the word THE would otherwise cut out of them. Spelled-out
// halves become "2" so that "WEST HALF OF THE SOUTH HALF" reads like W2S2. A half of a crossing
// half is a quarter whichever half is named first (W2S2 and S2W2 are both SW); a half of a
// parallel half (S2N2) is a strip, which the quarter reading below gives by itself.
std::string Normalise(std::string_view rest) {
  static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"NORTHEAST", "NE"}, {"NORTHWEST", "NW"}, {"SOUTHEAST", "SE"}, {"SOUTHWEST", "SW"},
      {"THE", ""},         {"QUARTERS", ""},    {"QUARTER", ""},     {"ALL", "*"},
      {"LESS", "-"},       {"EXCEPT", "-"},     {"AND", "&"},        {"NORTH", "N"},
      {"SOUTH", "S"},      {"EAST", "E"},       {"WEST", "W"},       {")", ";)"},
      {"]", ";)"},         {"-", ";-"},         {" ", ""},           {"HALFOF", "2"},
      {"HALF", "2"},       {"W2S2", "SW"},      {"W2N2", "NW"},      {"E2S2", "SE"},
      {"E2N2", "NE"},      {"S2W2", "SW"},      {"N2W2", "NW"},      {"S2E2", "SE"},
      {"N2E2", "NE"},      {"2", ""},
  };
  std::string t = text::UpperCase(text::Trim(rest));
  for (const auto& [from, to] : kReplacements) {
    if (t.find(from) != std::string::npos) t = text::StringReplace(t, from, to);
  }
  return t;
}

struct TSaved {
  TArea R;
  bool Inv;
  bool Minus;
};

// Reads one line's normalised text into R (which may carry over from the previous line).
void ParseLine(const std::string& t, TArea& R) {
  const TArea whole = TArea::Whole();
  TArea A = whole, P;
  int flags = 0;
  bool sep = false, inv = false, minus = false;
  std::vector<TSaved> stack;
  int ignoredOpen = 0;  // brackets beyond the nesting limit, ignored with their closing ones

  const size_t last = t.size() - 1;  // t ends with "; ", so t[pos + 1] always exists
  for (size_t pos = 0; pos < last; ++pos) {
    const char c = t[pos];
    const char n = t[pos + 1];
    switch (c) {
      case 'N':
        if (n == 'E') {
          flags |= 1, ++pos;
        } else if (n == 'W') {
          flags |= 2, ++pos;
        } else {
          flags |= 3;
        }
        break;
      case 'S':
        if (n == 'E') {
          flags |= 8, ++pos;
        } else if (n == 'W') {
          flags |= 4, ++pos;
        } else {
          flags |= 12;
        }
        break;
      case 'E': flags |= 9; break;
      case 'W': flags |= 6; break;
      case '*': flags |= 15; break;
      case '&':
      case ',':
      case ';': sep = true; break;
      case '(':
      case '[':
        if (static_cast<int>(stack.size()) >= kMaxNesting) {
          ++ignoredOpen;
        } else {
          stack.push_back({R, inv, minus});
          R = TArea{};
          inv = false;
          minus = false;
        }
        break;
      case ')':
      case ']':
        if (ignoredOpen > 0) {
          --ignoredOpen;
        } else if (!stack.empty()) {
          A = R;
          P = R;
          R = stack.back().R;
          inv = stack.back().Inv;
          minus = stack.back().Minus;
          stack.pop_back();
        }
        break;
      case '-': minus = !minus; break;
      case '~': inv = !inv; break;
      default: break;
    }
    if (flags != 0) {
      A = Shrink(A, flags);
      P = A;
      flags = 0;
    }
    if (sep) {
      sep = false;
      if (inv) P = P.Complement();
      R = minus ? R.Without(P) : R | P;
      inv = false;
      minus = false;
      A = whole;
      P = TArea{};
    }
  }
}

}  // namespace

bool TSectionMasks::IsEmpty(int index) const {
  for (uint16_t word : (*this)[index])
    if (word != 0) return false;
  return true;
}

bool TSectionMasks::Cell(int index, int q1, int q2, int q3, int q4) const {
  const int word = MaskQuadrant(q1) * 4 + MaskQuadrant(q2);
  const int bit = MaskQuadrant(q3) * 4 + MaskQuadrant(q4);
  return ((*this)[index].at(static_cast<size_t>(word)) >> bit) & 1;
}

void TSectionMasks::SetCell(int index, int q1, int q2, int q3, int q4, bool on) {
  const int word = MaskQuadrant(q1) * 4 + MaskQuadrant(q2);
  const int bit = MaskQuadrant(q3) * 4 + MaskQuadrant(q4);
  uint16_t& w = (*this)[index].at(static_cast<size_t>(word));
  if (on) {
    w = static_cast<uint16_t>(w | (1u << bit));
  } else {
    w = static_cast<uint16_t>(w & ~(1u << bit));
  }
}

std::string QuadrantName(int quadrant) {
  static constexpr const char* kNames[] = {"NE", "NW", "SW", "SE"};
  return quadrant >= 0 && quadrant < 4 ? kNames[quadrant] : "";
}

std::string QuarterMaskName(int mask, bool topLevel) {
  static constexpr const char* kInner[16] = {"",   "NE",      "NW",      "N2", "SW",      "(NE&SW)",
                                             "W2", "(N2&SW)", "SE",      "E2", "(NW&SE)", "(N2&SE)",
                                             "S2", "(E2&SW)", "(W2&SE)", "ALL"};
  static constexpr const char* kTop[16] = {"",   "NE",     "NW",     "N2", "SW",     "NE; SW",
                                           "W2", "N2; SW", "SE",     "E2", "NW; SE", "N2; SE",
                                           "S2", "E2; SW", "W2; SE", "ALL"};
  if (mask < 0 || mask > 15) return "";
  return topLevel ? kTop[mask] : kInner[mask];
}

std::string FormatSectionsText(const TSectionMasks& masks) {
  std::string result;
  for (int index = 0; index < TSectionMasks::SectionCount; ++index) {
    if (masks.IsEmpty(index)) continue;
    const TArea area = AreaOfSection(masks, index);
    std::string part;
    int full1 = 0;
    for (int q1 = 0; q1 < 4; ++q1) {
      int full2 = 0;
      for (int q2 = 0; q2 < 4; ++q2) {
        int full3 = 0;
        for (int q3 = 0; q3 < 4; ++q3) {
          int m = 0;
          for (int q4 = 0; q4 < 4; ++q4)
            if (area.Has(q1, q2, q3, q4)) m |= 1 << q4;
          if (m == 15) {
            full3 |= 1 << q3;
          } else if (m != 0) {
            part += QuarterMaskName(m, false) + QuadrantName(q3) + QuadrantName(q2) +
                    QuadrantName(q1) + "; ";
          }
        }
        if (full3 == 15) {
          full2 |= 1 << q2;
        } else if (full3 != 0) {
          part += QuarterMaskName(full3, false) + QuadrantName(q2) + QuadrantName(q1) + "; ";
        }
      }
      if (full2 == 15) {
        full1 |= 1 << q1;
      } else if (full2 != 0) {
        part += QuarterMaskName(full2, false) + QuadrantName(q1) + "; ";
      }
    }
    if (full1 != 0) part += QuarterMaskName(full1, true) + "; ";
    if (part.empty()) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%2.2d", index + 1);
    if (!result.empty()) result += "+";
    result += number;
    result += part;
  }
  return result;
}

void ParseSectionsText(std::string_view sections, TSectionMasks& masks) {
  masks.Clear();
  TArea R;
  size_t start = 0;
  while (start <= sections.size()) {
    size_t end = start;
    // A "+" joins entries; CR and LF break lines as well.
    while (end < sections.size() && sections[end] != '+' && sections[end] != '\r' &&
           sections[end] != '\n')
      ++end;
    const std::string_view line = sections.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;

    const int s = StrToIntLoose(line.substr(0, 2));
    // Only sections 1 to 36 exist; any other number skips its line.
    if (s < 1 || s > TSectionMasks::SectionCount) continue;

    std::string t = Normalise(line.size() > 2 ? line.substr(2) : std::string_view{});
    if (t.empty()) t = "*";
    if (t == ";-" || t == "NONE") return;
    if (t[0] != '+' && t[0] != ',' && t[0] != '-' && t[0] != ';') R = TArea{};
    t += "; ";
    ParseLine(t, R);
    StoreArea(masks, s - 1, R);
  }
}

}  // namespace corvinel
