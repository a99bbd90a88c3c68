/*
 * Holds an OCR page as a tree of regions, lines, words and characters, and handles its text form,
 * mouse-style hit tests and selections. LoadText builds the tree from tagged lines and then calls
 * LinkReadingOrder, whose Prev and Next links run across the borders of words, lines and regions.
 * A selection turns two points into a first and a last character through HitTest and keeps
 * pointers into the tree, so it has to be reset before the tree is emptied. Its GetText then
 * collects the text, the characters and the highest score between those two ends.
 */
#include "imaging/ocr/OCRData.h"

#include <algorithm>
#include <utility>

#include "core/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {

// One set of settings for the whole program; MatchForm takes its on/off switch and its score
// threshold from here.
TOCRSettings OCRSettings;

namespace {

const char kCRLF[] = "\r\n";
const char kParseError[] = "Error Parsing OCR: ";

// Distances in 64 bits: loaded rectangles may hold any 32-bit value.
int64_t Distance(int32_t From, int32_t To) { return int64_t(To) - int64_t(From); }

std::string Hex8(int32_t Value) { return rtl::IntToHex(static_cast<uint32_t>(Value), 8); }

std::string RectFields(const TRect& R) {
  return Hex8(R.Left) + Hex8(R.Top) + Hex8(R.Right) + Hex8(R.Bottom);
}

TRect Union(const TRect& A, const TRect& B) {
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
          std::max(A.Bottom, B.Bottom)};
}

// Both links of each item are overwritten, so nothing remains of an earlier order. The first
// item's Prev and the last one's Next are null.
template <class T>
void Chain(const std::vector<T*>& Items) {
  for (size_t i = 0; i < Items.size(); ++i) {
    Items[i]->Prev = i > 0 ? Items[i - 1] : nullptr;
    Items[i]->Next = i + 1 < Items.size() ? Items[i + 1] : nullptr;
  }
}

// The C line's fields after the rectangle: TextPos, the count and the alternatives. A count
// above the model's six stores six.
void ReadCharFields(const std::string& Line, TOCRChar& C) {
  C.TextPos = HexField(Line, 34, 8);
  // Columns count from 1: the tag, 32 digits of rectangle, TextPos at 34, the count at 42. The
  // mask keeps the count from being negative before it is limited to the size of the array.
  const int count = std::min(HexField(Line, 42, 2) & 0xFF, OCRMaxAlternatives);
  C.AltCount = static_cast<uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    // Each alternative takes three columns, a code and two score digits, so the codes stand at 44,
    // 47, 50 and so on.
    const int at = 44 + 3 * k;  // 1-based position of the code
    // A line cut short ends the reading as soon as a code has no score digit behind it. The
    // remaining alternatives keep their initial values, though AltCount still holds the count from
    // the line.
    if (at >= static_cast<int>(Line.size())) break;
    C.Alternatives[size_t(k)].Code = Line[size_t(at - 1)];
    C.Alternatives[size_t(k)].Score = static_cast<uint8_t>(HexField(Line, at + 1, 2) & 0xFF);
  }
}

std::string CharLine(const TOCRChar& C) {
  // The same limit as in reading keeps the loop inside the array. Two alternatives make a line of
  // 43 + 6 = 49 characters before the line break.
  const int count = std::min<int>(C.AltCount, OCRMaxAlternatives);
  std::string line = "C" + RectFields(C.Rect) + Hex8(C.TextPos) + rtl::IntToHex(count, 2);
  for (int k = 0; k < count; ++k) {
    line += C.Alternatives[size_t(k)].Code;
    line += rtl::IntToHex(C.Alternatives[size_t(k)].Score, 2);
  }
  return line + kCRLF;
}

// True when A comes before B in reading order (the tree's order, which the links follow).
bool FirstOf(const TOCRPage& Page, const TOCRChar* A, const TOCRChar* B) {
  for (TOCRRegion* r : Page.Regions)
    for (TOCRLine* l : r->Lines)
      for (TOCRWord* w : l->Words)
        for (TOCRChar* c : w->Chars) {
          // B is tested first, so the answer is false when A and B are the same character.
          if (c == B) return false;
          if (c == A) return true;
        }
  return false;
}

}  // namespace

// Adding "Block 2" to "Lot 1." gives "Lot 1.  Block 2", with two blanks after a full stop and one
// otherwise. An item of blanks changes nothing.
void AppendListItem(std::string& Text, const std::string& Item) {
  const std::string trimmed = text::Trim(Item);
  if (trimmed.empty()) return;
  if (!Text.empty()) Text += Text.back() == '.' ? "  " : " ";
  Text += trimmed;
}

// ---- elements and lists ----

std::string TOCRChar::GetText() { return Code() == 0 ? std::string() : std::string(1, Code()); }

// The link back to the word is set here, as the other New methods do for their parents; Select
// climbs from character to line by these links. Prev and Next are not set until LinkReadingOrder
// runs.
TOCRChar* TOCRCharList::NewChar() {
  TOCRChar* c = Append();
  c->Word = Owner;
  return c;
}

std::string TOCRCharList::GetText() {
  std::string text;
  for (TOCRChar* c : *this) text += c->Code();
  return text;
}

TOCRWord* TOCRWordList::NewWord() {
  TOCRWord* w = Append();
  w->Line = Owner;
  return w;
}

TOCRLine* TOCRLineList::NewLine() {
  TOCRLine* l = Append();
  l->Region = Owner;
  return l;
}

TOCRRegion* TOCRRegionList::NewRegion() {
  TOCRRegion* r = Append();
  r->Page = Owner;
  return r;
}

// ---- page ----

TOCRPage::TOCRPage() : Selection(std::make_unique<TOCRSelection>(this)) {}

TOCRPage::~TOCRPage() = default;

std::string TOCRPage::GetText() {
  std::string text;
  for (TOCRRegion* r : Regions) {
    // Regions without text add no separator, so two texts are one blank line apart however many
    // empty regions lie between them.
    const std::string item = text::Trim(r->GetText());
    if (item.empty()) continue;
    if (!text.empty()) text += "\r\n\r\n";
    text += item;
  }
  return text;
}

// The old selection may point to characters just deleted, so it is replaced. A pointer to the
// former Selection object is invalid afterwards.
void TOCRPage::Clear() {
  Regions.Clear();
  Selection = std::make_unique<TOCRSelection>(this);
}

// Empty words are passed over, so null means that the page has no characters at all.
TOCRChar* TOCRPage::FirstChar() const {
  for (TOCRRegion* r : Regions)
    for (TOCRLine* l : r->Lines)
      for (TOCRWord* w : l->Words)
        if (w->Chars.Count() > 0) return w->Chars.First();
  return nullptr;
}

TOCRChar* TOCRPage::HitTest(TPoint P, int Mode) const {
  // The toolkit reads a rule or a box's edge as a line of blanks: no end of a selection, or a
  // drag across a boxed line would end on the box and select nothing of it.
  auto blank = [](const TOCRLine& l) {
    for (TOCRWord* w : l.Words)
      for (TOCRChar* c : w->Chars)
        if (c->Code() != ' ') return false;
    // A line whose words hold no characters counts as blank too. One without words does not, and
    // the result is null if it is the line chosen.
    return l.Words.Count() > 0;
  };
  for (TOCRRegion* r : Regions) {
    if (!RectContains(r->Rect, P)) continue;
    for (TOCRLine* l : r->Lines) {
      if (!RectContains(l->Rect, P) || blank(*l)) continue;
      for (TOCRWord* w : l->Words) {
        if (!RectContains(w->Rect, P)) continue;
        for (TOCRChar* c : w->Chars)
          if (RectContains(c->Rect, P)) return c;
      }
    }
  }

  // The line: the one holding P, else (modes 1 and 2) the nearest one on P's row in the mode's
  // direction, else the nearest one above (mode 1) or below (mode 2).
  TOCRLine* chosen = nullptr;
  // While no line contains P, the candidates are ranked: a line on P's row beats one above or
  // below, however near that one is.
  bool hitLine = false;
  bool sameRow = false;
  int64_t best = 0;
  for (TOCRRegion* r : Regions) {
    for (TOCRLine* l : r->Lines) {
      if (blank(*l)) continue;
      const TRect& R = l->Rect;
      if (RectContains(R, P)) {
        chosen = l;
        hitLine = true;
        break;
      }
      if (Mode != hmBefore && Mode != hmAfter) continue;
      if (R.Top <= P.Y && P.Y <= R.Bottom) {
        // The distance is positive only for lines on the wanted side. For hmBefore with P.X at
        // 500, a line ending at 420 gives 80 and beats one ending at 300 with 200; a line to the
        // right of P gives a negative value and is passed over.
        const int64_t d = Mode == hmBefore ? Distance(R.Right, P.X) : Distance(P.X, R.Left);
        if (d > 0 && (!sameRow || d < best)) {
          chosen = l;
          best = d;
          sameRow = true;
        }
      } else if (!sameRow) {
        const int64_t d = Mode == hmBefore ? Distance(R.Bottom, P.Y) : Distance(P.Y, R.Top);
        if (d > 0 && (chosen == nullptr || d < best)) {
          chosen = l;
          best = d;
        }
      }
    }
    if (hitLine) break;
  }
  if (chosen == nullptr || (Mode != hmBefore && Mode != hmAfter && !hitLine)) return nullptr;

  if (hitLine) {
    TOCRChar* nearest = nullptr;
    int64_t nearestDistance = 0;
    for (TOCRWord* w : chosen->Words) {
      for (TOCRChar* c : w->Chars) {
        // The first pass needed P inside the region and word rectangles too. Here a character is
        // found even where those do not reach P.
        if (RectContains(c->Rect, P)) return c;
        const int64_t d =
            Mode == hmBefore ? Distance(c->Rect.Right, P.X) : Distance(P.X, c->Rect.Left);
        // Inside a line the nearest character wholly on the wanted side is taken, touching
        // included. If there is none, as for hmBefore to the left of the first character, the
        // result is null.
        if ((Mode == hmBefore || Mode == hmAfter) && d >= 0 &&
            (nearest == nullptr || d < nearestDistance)) {
          nearest = c;
          nearestDistance = d;
        }
      }
    }
    return nearest;
  }
  // A line beside P: its end in the mode's direction; an end word without characters gives none.
  if (Mode == hmBefore) {
    TOCRWord* w = chosen->Words.Last();
    return w != nullptr ? w->Chars.Last() : nullptr;
  }
  TOCRWord* w = chosen->Words.First();
  return w != nullptr ? w->Chars.First() : nullptr;
}

// The last character of a word leads to the first one of the next word, even in another line or
// region; FindMarker relies on this to read markers of several words. After elements are added or
// removed this has to run again.
void TOCRPage::LinkReadingOrder() {
  std::vector<TOCRRegion*> regions;
  std::vector<TOCRLine*> lines;
  std::vector<TOCRWord*> words;
  std::vector<TOCRChar*> chars;
  for (TOCRRegion* r : Regions) {
    regions.push_back(r);
    for (TOCRLine* l : r->Lines) {
      lines.push_back(l);
      for (TOCRWord* w : l->Words) {
        words.push_back(w);
        for (TOCRChar* c : w->Chars) chars.push_back(c);
      }
    }
  }
  Chain(regions);
  Chain(lines);
  Chain(words);
  Chain(chars);
}

// Each parent is written before its children, the order LoadText needs to attach them. Links are
// not written, since loading rebuilds them.
std::string TOCRPage::SaveText() {
  std::string text;
  for (TOCRRegion* r : Regions) {
    text += "R" + RectFields(r->Rect) + kCRLF;
    for (TOCRLine* l : r->Lines) {
      text += "L" + RectFields(l->Rect) + kCRLF;
      for (TOCRWord* w : l->Words) {
        text += "W" + RectFields(w->Rect) + kCRLF;
        for (TOCRChar* c : w->Chars) text += CharLine(*c);
      }
    }
  }
  return text;
}

// Each line is attached to the latest parent of the level above. A child without such a parent
// throws, and the elements read up to then stay on the page without reading-order links.
void TOCRPage::LoadText(const std::string& Text) {
  // The selection must not keep characters that are about to go.
  Selection->Reset();
  Regions.Clear();
  rtl::TStringList lines;
  lines.SetText(Text);
  TOCRRegion* region = nullptr;
  TOCRLine* line = nullptr;
  TOCRWord* word = nullptr;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& s = lines[i];
    if (text::Trim(s).empty()) continue;
    TOCRElement* element = nullptr;
    switch (s[0]) {
      case 'R':
        region = Regions.NewRegion();
        // Forgetting the previous line and word makes a W or C directly after an R an error, where
        // it would otherwise join the region before.
        line = nullptr;
        word = nullptr;
        element = region;
        break;
      case 'L':
        if (region == nullptr) throw Exception(std::string(kParseError) + "Line before region.");
        line = region->Lines.NewLine();
        word = nullptr;
        element = line;
        break;
      case 'W':
        if (line == nullptr) throw Exception(std::string(kParseError) + "Word before line.");
        word = line->Words.NewWord();
        element = word;
        break;
      case 'C': {
        if (word == nullptr) throw Exception(std::string(kParseError) + "Char before word.");
        TOCRChar* c = word->Chars.NewChar();
        ReadCharFields(s, *c);
        element = c;
        break;
      }
      // Unknown tags, the F line of a form page among them, go straight to the next line and get
      // no rectangle.
      default: continue;
    }
    element->Rect = {HexField(s, 2, 8), HexField(s, 10, 8), HexField(s, 18, 8), HexField(s, 26, 8)};
  }
  LinkReadingOrder();
}

// ---- selection ----

void TOCRSelection::Reset() {
  Rects.clear();
  StartChar = nullptr;
  EndChar = nullptr;
  Chars.clear();
  MaxScore = 0;
}

// Returns true on every path, also when nothing is selected; Rects and the two end characters tell
// the outcome.
bool TOCRSelection::Select(TPoint P1, TPoint P2) {
  // A is the upper-left end, with a tolerance of three pixels.
  TPoint A = P1;
  TPoint B = P2;
  // On nearly the same height the left point comes first: from (300,100) to (50,102) the ends are
  // swapped. From (300,100) to (50,110) they stay, since the second point is clearly lower.
  if (Distance(P2.Y, P1.Y) > 3 || (Distance(P1.Y, P2.Y) < 3 && Distance(P2.X, P1.X) > 3))
    std::swap(A, B);
  TOCRChar* const oldStart = StartChar;
  TOCRChar* const oldEnd = EndChar;
  // The start looks forward and the end backward, so points in a margin or between lines move
  // inwards to the text they enclose.
  StartChar = Page != nullptr ? Page->HitTest(A, hmAfter) : nullptr;
  EndChar = Page != nullptr ? Page->HitTest(B, hmBefore) : nullptr;
  // The start lying wholly below the end means that there was no text between the points.
  if (StartChar != nullptr && EndChar != nullptr && StartChar->Rect.Top > EndChar->Rect.Bottom) {
    StartChar = nullptr;
    EndChar = nullptr;
  }
  // With both ends unchanged the rectangles are still right and are kept, which spares work while
  // the mouse moves within one character.
  if (StartChar == oldStart && EndChar == oldEnd) return true;
  Rects.clear();
  if (StartChar == nullptr || EndChar == nullptr) return true;

  // Whichever end comes first in reading order is the start.
  if (FirstOf(*Page, EndChar, StartChar)) std::swap(StartChar, EndChar);

  TOCRLine* const startLine = StartChar->Word->Line;
  TOCRLine* const endLine = EndChar->Word->Line;
  bool inside = false;
  for (TOCRRegion* r : Page->Regions) {
    for (TOCRLine* l : r->Lines) {
      if (l == startLine) {
        inside = true;
        if (l == endLine) {
          AddRect(Union(StartChar->Rect, EndChar->Rect));
          return true;
        }
        // Over several lines, the first rectangle runs from the start character to the end of its
        // line, the last one from its line's beginning to the end character, and those between
        // cover whole lines.
        TRect R = l->Rect;
        R.Left = StartChar->Rect.Left;
        AddRect(R);
      } else if (l == endLine && inside) {
        TRect R = l->Rect;
        R.Right = EndChar->Rect.Right;
        AddRect(R);
        return true;
      } else if (inside) {
        AddRect(l->Rect);
      }
    }
  }
  return true;
}

// Chars, MaxScore and the characters' TextPos are filled here and not by Select, so they fit the
// selection only after this call. Lines are joined with blanks; a line break follows only a
// region.
std::string TOCRSelection::GetText() {
  std::string text;
  Chars.clear();
  MaxScore = 0;
  if (StartChar == nullptr || EndChar == nullptr || Page == nullptr) return text;
  bool inside = false;
  for (TOCRRegion* r : Page->Regions) {
    for (TOCRLine* l : r->Lines) {
      for (TOCRWord* w : l->Words) {
        bool firstOfWord = true;
        for (TOCRChar* c : w->Chars) {
          if (c == StartChar) inside = true;
          if (inside) {
            if (firstOfWord && !text.empty() && text.back() != ' ')
              text += text.back() == '.' ? "  " : " ";
            text += c->GetText();
            // TextPos is the 0-based index in the returned text. For the words "A." and "B" the
            // text is "A.  B" and the positions are 0, 1 and 4.
            c->TextPos = static_cast<int32_t>(text.size()) - 1;
            Chars.push_back(c);
            MaxScore = std::max<int32_t>(MaxScore, c->Score());
            if (c == EndChar) return text;
          }
          firstOfWord = false;
        }
      }
    }
    if (inside) text += kCRLF;
  }
  return text;
}

}  // namespace corvinel
