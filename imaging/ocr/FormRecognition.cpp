/*
 * Decides which stored template an OCR page fits, works out where that template's fields lie on
 * the page, and rewrites party names. Recognition runs from RecognizeForm through MatchForm, which
 * scores the templates with FormScore and hands the winner to ComputeFieldAreas; that step walks
 * the page's characters from marker to marker. The computed areas are written into the template in
 * the shared list OCRForms, so they describe the page computed last. A page remembers its template
 * by name and looks it up again when asked. Saving puts offsets and name in a line ahead of the
 * page text, and loading computes the areas anew.
 */
#include "imaging/ocr/FormRecognition.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/Conversions.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"

namespace corvinel {

// The order is the numbering: a FieldOrder entry of 8 means "Grantor", the eighth name. Moving or
// inserting a name changes what the numbers in existing templates refer to.
const std::array<const char*, OCRFormFieldCount> OCRFormFieldNames = {"Instrument Type",
                                                                      "Doc #",
                                                                      "Book Type",
                                                                      "Book #",
                                                                      "Page #",
                                                                      "Filed Date",
                                                                      "Instrument Date",
                                                                      "Grantor",
                                                                      "Grantee",
                                                                      "Unit",
                                                                      "Lot",
                                                                      "Block",
                                                                      "Addition",
                                                                      "Subdivision",
                                                                      "Section",
                                                                      "Township",
                                                                      "Range",
                                                                      "Quarters",
                                                                      "PID",
                                                                      "Abstract Name",
                                                                      "Abstract #",
                                                                      "Comment",
                                                                      "Land Comment",
                                                                      "Market Source",
                                                                      "Rel Instr Type",
                                                                      "Rel Doc #",
                                                                      "Rel Book Type",
                                                                      "Rel Book #",
                                                                      "Rel Page #",
                                                                      "Consideration",
                                                                      "Arb",
                                                                      "Plat Book",
                                                                      "Plat Page",
                                                                      "Legal"};

TOCRForms OCRForms;

namespace {

const char kSplitMark[] = "(_)";

// The first Max pieces between separators, empty ones dropped.
std::vector<std::string> SplitWordsUpTo(const std::string& T, char Separator, size_t Max) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < T.size() && words.size() < Max) {
    // A missing separator makes find return npos, which min turns into the end of the text, so the
    // last piece needs no separator after it.
    const size_t end = std::min(T.find(Separator, i), T.size());
    if (end > i) words.push_back(T.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

bool IsUpperS(char c) { return c == 'S' || c == 's'; }
bool IsUpperT(char c) { return c == 'T' || c == 't'; }

// ".", ":" and ";" go; a "1" is an "I" except in "1ST".
std::string CleanName(const std::string& T) {
  std::string out;
  for (size_t i = 0; i < T.size(); ++i) {
    char c = T[i];
    if (c == '.' || c == ':' || c == ';') continue;
    // "WILL1AMS" becomes "WILLIAMS", while the 1 of "21ST" stays. The bound on i + 2 keeps the
    // look-ahead inside the text, so a 1 among the last two characters becomes an I.
    if (c == '1' && !(i + 2 < T.size() && IsUpperS(T[i + 1]) && IsUpperT(T[i + 2]))) c = 'I';
    out += c;
  }
  return out;
}

// Overlap with Right and Bottom taken as exclusive.
bool Overlaps(const TRect& A, const TRect& B) {
  // The subtraction is done in 64 bits because two extreme 32-bit coordinates can differ by more
  // than 32 bits hold. Rectangles that only touch give 0 and do not overlap.
  const int64_t w = int64_t(std::min(A.Right, B.Right)) - std::max(A.Left, B.Left);
  const int64_t h = int64_t(std::min(A.Bottom, B.Bottom)) - std::max(A.Top, B.Top);
  return w > 0 && h > 0;
}

int32_t Difference(int32_t A, int32_t B) {
  // Unsigned subtraction wraps around, where a signed one would be undefined on overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}

}  // namespace

// ---- name rewriting ----

TNameOptions::TNameOptions() {
  // Rewrite applies the separators in list order.
  Separators.Add("AND");
  Separators.Add("&");
}

// With both options on, "John Smith and Mary Smith, husband and wife" is cut to "JOHN SMITH AND
// MARY SMITH", split at AND, and returned as "SMITH, JOHN" and "SMITH, MARY" on two lines. Without
// SplitNames the whole text is handled as one name.
std::string TNameOptions::Rewrite(const std::string& Name) const {
  std::vector<std::string> parts;
  if (SplitNames) {
    std::string t = text::Trim(text::AnsiUpperCase(Name));
    const int husband = text::Pos("HUSBAND", t);
    // Pos counts from 1, so husband - 1 is the length of the text before the word. The comma that
    // usually stands there is then dropped from the end.
    if (husband > 0) t = text::Trim(t.substr(0, size_t(husband - 1)));
    while (!t.empty() && (t.back() == ' ' || t.back() == ',')) t.pop_back();
    for (int i = 0; i < Separators.Count(); ++i) {
      std::string s = text::Trim(Separators[i]);
      // Longer separators must stand between blanks, so AND does not cut "ANDERSON". A single
      // character such as & needs none and also cuts "A&B".
      if (s.size() > 1) s = " " + s + " ";
      if (!s.empty()) t = text::StringReplace(t, s, kSplitMark);
    }
    size_t at = 0;
    while (at <= t.size()) {
      const size_t mark = std::min(t.find(kSplitMark, at), t.size());
      std::string part = text::Trim(t.substr(at, mark - at));
      if (!part.empty()) parts.push_back(std::move(part));
      // sizeof counts the terminating zero, so this steps over the three characters of the mark.
      // After the last part it puts the position beyond the end of the text and the loop stops.
      at = mark + sizeof kSplitMark - 1;
    }
  } else {
    parts.push_back(text::Trim(text::AnsiUpperCase(Name)));
  }
  if (LastFirst) {
    for (std::string& part : parts) {
      // The parts are already trimmed, so a blank found here has a word after it. A name of one
      // word has no blank and stays as it is.
      const size_t blank = part.rfind(' ');
      // 1-based position B of the last blank, reversed when 1 < B < length
      if (blank != std::string::npos && blank >= 1 && blank + 1 < part.size())
        part = part.substr(blank + 1) + ", " + text::Trim(part.substr(0, blank));
    }
  }
  std::string text;
  for (const std::string& part : parts) text += part + "\r\n";
  // Cleaning comes last, so separators and HUSBAND are looked for in the text as it was read. It
  // leaves the line breaks and the added commas alone.
  return CleanName(TrimTrailingCRLF(text));
}

// ---- text matching ----

std::string NormalizeText(const std::string& T) {
  // "Deed \r\n of" becomes "DEED OF". A blank at the end is kept, tabs are copied like other
  // characters, and bytes outside a to z keep their value.
  std::string out;
  out.reserve(T.size());
  for (const char c : T) {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return out;
}

std::vector<std::string> SplitWords(const std::string& T, char Separator) {
  // A text cannot hold more pieces than it has characters, so its length as the maximum sets no
  // limit.
  return SplitWordsUpTo(T, Separator, T.size());
}

// Words are paired by their place, so a word missing in B shifts the later pairs. Only A's
// characters count in the total, which makes the result depend on the order of the arguments. Case
// is compared as it stands. For "WARRANTY DEED" against "WARRANTY DFFD", 8 + 2 of 12 characters
// match and the score is 83.
int TextSimilarity(const std::string& A, const std::string& B) {
  const std::vector<std::string> a = SplitWords(A, ' ');
  // Only as many of B's words as A has are paired.
  const std::vector<std::string> b = SplitWordsUpTo(B, ' ', a.size());
  int64_t total = 0;
  for (const std::string& w : a) total += int64_t(w.size());
  if (total == 0) return 0;
  int64_t matches = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const std::string& wa = a[i];
    const std::string& wb = b[i];
    const size_t longer = std::max(wa.size(), wb.size());
    // Words whose lengths differ by two or more earn nothing, but A's word still counts in the
    // total.
    if (longer - std::min(wa.size(), wb.size()) >= 2) continue;
    for (size_t j = 0; j < wa.size(); ++j) {  // 0-based here: j - 1, j, j + 1 in B's word
      const char c = wa[j];
      // Looking one place to either side forgives a single lost or added character. It also lets
      // one character of B serve twice: "DEED" against "DEFD" matches in full, as the second E
      // finds the E before it.
      if ((j >= 1 && j - 1 < wb.size() && wb[j - 1] == c) || (j < wb.size() && wb[j] == c) ||
          (j + 1 < wb.size() && wb[j + 1] == c))
        ++matches;
    }
  }
  // Each character of A adds at most one match, so the result stays within 0 to 100. The division
  // rounds down.
  return static_cast<int>(matches * 100 / total);
}

// For "DEED" in "A DEED" the only candidate start is the D at index 2, which scores 100 and sets
// Position to 3. The test for a higher score keeps the earliest of equal matches.
int FindBestMatch(const std::string& Needle, const std::string& Haystack, int& Position) {
  Position = -1;
  int best = 0;
  if (Needle.empty()) return best;
  for (size_t p = 0; p < Haystack.size(); ++p) {
    if (Haystack[p] != Needle[0]) continue;
    // The tail may run to the end of the page; TextSimilarity pairs only as many of its words as
    // Needle has.
    const int s = TextSimilarity(Needle, Haystack.substr(p));
    if (s > best) {
      best = s;
      Position = static_cast<int>(p) + 1;
      if (s == 100) break;
    }
  }
  return best;
}

// ---- forms ----

int FormScore(const TOCRFormTemplate& Template, TOCRPage& Page, int32_t& OffsetX,
              int32_t& OffsetY) {
  // The offsets are left untouched here, so the caller has to set them beforehand, as MatchForm
  // does with 0.
  if (Template.Anchors.empty()) return 0;
  // An anchor without text is neither searched nor counted.
  const auto withText = std::count_if(Template.Anchors.begin(), Template.Anchors.end(),
                                      [](const TOCRFormAnchor& a) { return !a.Text.empty(); });
  int64_t sum = 0;
  if (Template.TextMatching) {
    OffsetX = 0;
    OffsetY = 0;
    // The page text is upper-cased but the anchor text is not, so lower-case letters in an anchor
    // cannot match in this mode.
    const std::string text = NormalizeText(Page.GetText());
    size_t from = 1;
    int64_t index = 0;
    for (const TOCRFormAnchor& anchor : Template.Anchors) {
      if (anchor.Text.empty()) continue;
      int position = -1;
      const int s = FindBestMatch(anchor.Text, text.substr(from - 1), position);
      // The next anchor is searched from where this one matched.
      if (s > 94) from += size_t(position) - 1;
      sum += s;
      // The running sum goes by the anchor's index, not by the number scored.
      if (index > 4 && sum / index < 50) break;
      ++index;
    }
    return withText == 0 ? 0 : static_cast<int>(sum / withText);
  }
  int good = 0;
  for (const TOCRFormAnchor& anchor : Template.Anchors) {
    if (anchor.Text.empty()) continue;
    int best = 0;
    for (TOCRRegion* r : Page.Regions) {
      if (!Overlaps(r->Rect, anchor.Rect)) continue;
      // Cutting the region's text to the anchor's length lets an anchor match the beginning of a
      // longer text: "DEED" scores 100 against "DEEDS OF TRUST". Neither side is upper-cased here.
      const int s = TextSimilarity(anchor.Text, r->GetText().substr(0, anchor.Text.size()));
      if (s > best) {
        // The first anchor to reach 75 sets the offsets. While its regions are still being tried,
        // good stays 0 and a better region replaces them; later anchors leave them alone. A region
        // at Left 120 for an anchor at 100 gives 20.
        if (good == 0 && s >= 75) {
          OffsetX = Difference(r->Rect.Left, anchor.Rect.Left);
          OffsetY = Difference(r->Rect.Top, anchor.Rect.Top);
        }
        best = s;
      }
    }
    sum += best;
    if (best >= 75) ++good;
  }
  return withText == 0 ? 0 : static_cast<int>(sum / withText);
}

// Equal scores keep the earlier template, and a template scoring 0 is not chosen whatever the
// threshold. The page's offsets follow the best score so far, before the threshold is checked, so
// the returned pointer tells whether a form was found, not the offsets.
TOCRFormTemplate* MatchForm(const TOCRForms& List, TOCRFormPage& Page) {
  if (!OCRSettings.RecognizeForms) return nullptr;
  int max = 0;
  TOCRFormTemplate* best = nullptr;
  for (int i = 0; i < List.Count(); ++i) {
    TOCRFormTemplate* t = List.Items(i);
    int32_t x = 0;
    int32_t y = 0;
    const int s = FormScore(*t, Page, x, y);
    if (s > max) {
      max = s;
      best = t;
      Page.OffsetX = x;
      Page.OffsetY = y;
    }
  }
  if (best == nullptr || max < OCRSettings.FormScoreThreshold) return nullptr;
  ComputeFieldAreas(*best, Page);
  return best;
}

// Tries each character from From on as a start and returns to the one after it when a comparison
// fails. For the marker "NO" in the characters B, O, O, K, N, O, four starts fail, First is the N,
// Last the final O and Skipped is 4. An empty marker matches at From at once; running out of
// characters returns false with Last null.
bool TOCRFormTemplate::FindMarker(const std::string& Marker, TOCRChar* From, TOCRChar*& First,
                                  TOCRChar*& Last, int& Skipped) const {
  First = From;
  Last = nullptr;
  Skipped = 0;
  if (!TextMatching || From == nullptr) return false;
  TOCRChar* cur = From;
  size_t i = 0;
  while (i < Marker.size() && cur != nullptr) {
    bool matched = false;
    if (Marker[i] == ' ') {
      // a word boundary: cur starts a word that follows another
      matched = cur->Prev != nullptr && cur->Prev->Word != cur->Word;
      if (matched) ++i;
    } else {
      // One of the character's alternative readings is enough, so a marker is found even where the
      // best reading is wrong. Marker letters must be upper case to match.
      for (const TOCRAlternative& alt : cur->Alternatives)
        if (text::AnsiUpper(alt.Code) == Marker[i]) {
          matched = true;
          break;
        }
      // cur moves on only while marker characters remain, so at the end it still points to the
      // last one matched.
      if (matched && ++i < Marker.size()) cur = cur->Next;
    }
    if (!matched) {
      ++Skipped;
      i = 0;
      First = First->Next;
      cur = First;
    }
  }
  Last = cur;
  return i >= Marker.size() && cur != nullptr;
}

namespace {

// The marker found with the fewest skipped starts (the earlier one on a tie).
bool FindBestMarker(const TOCRFormTemplate& Template, const rtl::TStringList& Markers,
                    TOCRChar* From, TOCRChar*& First, TOCRChar*& Last) {
  int fewest = -1;
  for (int i = 0; i < Markers.Count(); ++i) {
    TOCRChar* first = nullptr;
    TOCRChar* last = nullptr;
    int skipped = 0;
    if (!Template.FindMarker(Markers[i], From, first, last, skipped)) continue;
    // A failed start moves First on by one character, so the fewest skips mean the match nearest
    // to From. On failure First and Last keep the caller's values.
    if (fewest < 0 || skipped < fewest) {
      fewest = skipped;
      First = first;
      Last = last;
    }
  }
  return fewest >= 0;
}

}  // namespace

namespace {
// Page text comes from files: a coordinate at the edge of its type stays there.
int32_t Beside(int32_t Coordinate, int32_t By) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Coordinate} + By, INT32_MIN, INT32_MAX));
}
}  // namespace

// Fields are found in one forward walk, so FieldOrder has to follow their order on the page. A
// field with a missing marker keeps empty areas and does not move the walk. Templates without
// TextMatching get no areas, because FindMarker refuses them.
void ComputeFieldAreas(TOCRFormTemplate& Template, TOCRPage& Page) {
  // A selection of its own leaves the page's current selection undisturbed.
  TOCRSelection selection(&Page);
  TOCRChar* cur = Page.FirstChar();
  // All fields are cleared first, so none keeps areas from an earlier page.
  for (TOCRFormField& field : Template.Fields) field.Areas.clear();
  for (const int32_t number : Template.FieldOrder) {
    if (number == 0) break;
    if (number < 1 || number > OCRFormFieldCount) continue;
    TOCRFormField& field = Template.Fields[size_t(number - 1)];
    TOCRChar* first = nullptr;
    TOCRChar* start = nullptr;  // the start marker's last character
    if (!FindBestMarker(Template, field.StartMarkers, cur, first, start)) continue;
    TOCRChar* end = nullptr;  // the end marker's first character
    TOCRChar* last = nullptr;
    // When the start marker ends on the page's last character, Next is null and FindMarker returns
    // false.
    if (!FindBestMarker(Template, field.EndMarkers, start->Next, end, last)) continue;
    // The next search begins on the end marker itself, so one field's end marker can also be the
    // next one's start marker.
    cur = end;
    const TRect& s = start->Rect;
    const TRect& e = end->Rect;
    if (start->Next == end) {
      // No character lies between the markers, so there is nothing to select and the gap itself is
      // the area. A start marker ending at 200 and an end marker starting at 260 give 201 to 259.
      field.Areas = {{Beside(s.Right, 1), s.Top, Beside(e.Left, -1), e.Bottom}};
    } else {
      selection.Select({Beside(s.Right, 1), s.Top}, {Beside(e.Left, -1), e.Bottom});
      field.Areas = selection.Rects;
    }
  }
}

// The name must match exactly, case included, and the first of several equal names wins. An empty
// name finds nothing, which is how a page without a form is told apart.
TOCRFormTemplate* FindForm(const TOCRForms& List, const std::string& Name) {
  if (Name.empty()) return nullptr;
  for (int i = 0; i < List.Count(); ++i)
    if (List.Items(i)->Name == Name) return List.Items(i);
  return nullptr;
}

// The list owns the template. The returned pointer stays valid as the list grows, since only the
// owning pointers move, and ends with Clear.
TOCRFormTemplate* TOCRForms::Add(std::unique_ptr<TOCRFormTemplate> Template) {
  items_.push_back(std::move(Template));
  return items_.back().get();
}

TOCRFormTemplate* TOCRForms::Add() { return Add(std::make_unique<TOCRFormTemplate>()); }

// ---- the page with its form ----

void TOCRFormPage::Clear() {
  FormName.clear();
  OffsetX = 0;
  OffsetY = 0;
  TOCRPage::Clear();
}

bool TOCRFormPage::RecognizeForm() {
  FormName.clear();
  TOCRFormTemplate* t = MatchForm(OCRForms, *this);
  if (t != nullptr) FormName = t->Name;
  return t != nullptr;
}

// Offsets 20 and -3 with the form "Deed" give "F00000014FFFFFFFDDeed": negative values are written
// as their unsigned bit pattern. A page whose form is not in OCRForms writes a bare "F".
std::string TOCRFormPage::SaveText() {
  if (!HasRegions()) return std::string();
  std::string line = "F";
  if (HasForm())
    line += rtl::IntToHex(static_cast<uint32_t>(OffsetX), 8) +
            rtl::IntToHex(static_cast<uint32_t>(OffsetY), 8) + FormName;
  return line + "\r\n" + TOCRPage::SaveText();
}

void TOCRFormPage::LoadText(const std::string& Text) {
  Clear();
  if (Text.empty()) return;
  rtl::TStringList lines;
  lines.SetText(Text);
  std::string formLine;
  bool hasFormLine = false;
  for (int i = 0; i < lines.Count() && !hasFormLine; ++i) {
    if (!lines[i].empty() && lines[i][0] == 'F') {
      formLine = lines[i];
      hasFormLine = true;
    }
  }
  // The base class skips the F line, as it knows only R, L, W and C. It must run before the areas
  // are computed, because that walk needs the loaded and linked characters.
  TOCRPage::LoadText(Text);
  // A one-region page keeps no form.
  if (Regions.Count() <= 1 || !hasFormLine) return;
  OffsetX = HexField(formLine, 2, 8);
  OffsetY = HexField(formLine, 10, 8);
  // The name starts at the 18th character, after the F and two fields of eight digits. The length
  // test keeps substr from throwing on a short line.
  const std::string name = text::Trim(formLine.size() > 17 ? formLine.substr(17) : "");
  if (TOCRFormTemplate* t = FindForm(OCRForms, name)) {
    FormName = name;
    ComputeFieldAreas(*t, *this);
  }
}

}  // namespace corvinel
