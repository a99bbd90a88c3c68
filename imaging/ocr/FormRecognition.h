#pragma once
// Form recognition over an OCR page (which known layout a page is, where its fields lie) and the
// rewriting of a selected party name into "LAST, FIRST" lines.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/ocr/OCRData.h"
#include "platform/rtl/StringList.h"

namespace corvinel {

constexpr int OCRFormFieldCount = 34;

// The names of field numbers 1 to 34 (entry N - 1).
extern const std::array<const char*, OCRFormFieldCount> OCRFormFieldNames;

class TNameOptions {
 public:
  TNameOptions();

  bool LastFirst = false;   // last word first, then ", " and the other words
  bool SplitNames = false;  // split joint names, cut at "HUSBAND"
  rtl::TStringList Separators;

  // One name per line (CR LF between them), upper-cased and cleaned of recognition slips.
  std::string Rewrite(const std::string& Name) const;
};

struct TOCRFormField {
  std::vector<TRect> Areas;  // page pixels, set by recognition
  // A blank stands for a word boundary; the other characters are compared with upper-cased
  // readings.
  rtl::TStringList StartMarkers;
  rtl::TStringList EndMarkers;
};

struct TOCRFormAnchor {
  TRect Rect;  // template pixels
  std::string Text;
};

class TOCRFormTemplate {
 public:
  bool TextMatching = false;
  // Field numbers in the order their areas are computed; a 0 ends the list.
  std::array<int32_t, OCRFormFieldCount> FieldOrder{};
  std::array<TOCRFormField, OCRFormFieldCount> Fields;  // field number N is entry N - 1
  std::vector<TOCRFormAnchor> Anchors;
  std::string Name;
  TNameOptions NameOptions2;
  TNameOptions NameOptions1;

  // Searches Marker from From on (text-matching templates only). First and Last are the first
  // and last matched characters, Skipped the number of starts that failed.
  bool FindMarker(const std::string& Marker, TOCRChar* From, TOCRChar*& First, TOCRChar*& Last,
                  int& Skipped) const;
};

class TOCRForms {
 public:
  TOCRFormTemplate* Add(std::unique_ptr<TOCRFormTemplate> Template);
  TOCRFormTemplate* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TOCRFormTemplate* Items(int Index) const { return items_.at(size_t(Index)).get(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TOCRFormTemplate>> items_;
};

// The one template list; empty until a host adds templates.
extern TOCRForms OCRForms;

// ASCII letters upper-cased; each run of blanks, CR and LF one blank, none at the start.
std::string NormalizeText(const std::string& T);
// The pieces between separators, empty ones dropped.
std::vector<std::string> SplitWords(const std::string& T, char Separator);
// 0..100: how many of A's characters B has at about the same place, word by word.
int TextSimilarity(const std::string& A, const std::string& B);
// The best TextSimilarity of Needle against Haystack from a position holding Needle's first
// character on; Position is 1-based, -1 when nothing scored.
int FindBestMatch(const std::string& Needle, const std::string& Haystack, int& Position);
// How well the page's text or regions match the template's anchors, 0..100; sets the offsets of
// the page against the template where the anchors tell them.
int FormScore(const TOCRFormTemplate& Template, TOCRPage& Page, int32_t& OffsetX, int32_t& OffsetY);

class TOCRFormPage;
// The best template at or above the threshold, its field areas computed; none when forms are
// off or nothing scores.
TOCRFormTemplate* MatchForm(const TOCRForms& List, TOCRFormPage& Page);
void ComputeFieldAreas(TOCRFormTemplate& Template, TOCRPage& Page);
TOCRFormTemplate* FindForm(const TOCRForms& List, const std::string& Name);

// The page as the image control keeps it: with the recognised form, written as an "F" line.
class TOCRFormPage : public TOCRPage {
 public:
  std::string FormName;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;

  std::string SaveText() override;
  void LoadText(const std::string& Text) override;
  void Clear() override;

  TOCRFormTemplate* Form() const { return FindForm(OCRForms, FormName); }
  bool HasForm() const { return Form() != nullptr; }
  bool RecognizeForm();
};

}  // namespace corvinel
