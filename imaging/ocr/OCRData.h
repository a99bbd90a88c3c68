#pragma once
// The recognised text of one page image: page -> regions -> lines -> words -> characters, each
// with its rectangle in page pixels (inclusive edges), reading-order links across the whole page,
// a selection over the characters, the global OCR settings, and the page's line-based text form
// with every number in hexadecimal.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Geometry.h"

namespace corvinel {

using rtl::TPoint;
using rtl::TRect;

class TOCRChar;
class TOCRWord;
class TOCRLine;
class TOCRRegion;
class TOCRPage;

class TOCRElement {
 public:
  TOCRElement() = default;
  TOCRElement(const TOCRElement&) = delete;
  TOCRElement& operator=(const TOCRElement&) = delete;
  virtual ~TOCRElement() = default;

  TRect Rect;
  virtual std::string GetText() = 0;
};

// The reading-order links of one level; they cross parent boundaries.
template <class T>
class TOCRLinked : public TOCRElement {
 public:
  T* Next = nullptr;
  T* Prev = nullptr;
};

// Appends one item's text by the list rule (see TOCRList::GetText).
void AppendListItem(std::string& Text, const std::string& Item);

// An owning list of elements that sets each new element's owner.
template <class T>
class TOCRList {
 public:
  TOCRList() = default;
  TOCRList(const TOCRList&) = delete;
  TOCRList& operator=(const TOCRList&) = delete;
  virtual ~TOCRList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  T* Items(int Index) const { return items_.at(static_cast<size_t>(Index)).get(); }
  T* First() const { return items_.empty() ? nullptr : items_.front().get(); }
  T* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  void Clear() { items_.clear(); }

  // Each item's text trimmed; empty ones skipped; joined by one blank, two after a full stop.
  virtual std::string GetText();

  class iterator {
   public:
    explicit iterator(typename std::vector<std::unique_ptr<T>>::const_iterator at) : at_(at) {}
    T* operator*() const { return at_->get(); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const iterator&) const = default;

   private:
    typename std::vector<std::unique_ptr<T>>::const_iterator at_;
  };
  iterator begin() const { return iterator(items_.begin()); }
  iterator end() const { return iterator(items_.end()); }

 protected:
  T* Append() {
    items_.push_back(std::make_unique<T>());
    return items_.back().get();
  }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

template <class T>
std::string TOCRList<T>::GetText() {
  std::string text;
  for (T* item : *this) AppendListItem(text, item->GetText());
  return text;
}

struct TOCRAlternative {
  char Code = 0;
  uint8_t Score = 0;  // 0..100
};

constexpr int OCRMaxAlternatives = 6;

class TOCRChar : public TOCRLinked<TOCRChar> {
 public:
  uint8_t AltCount = 0;
  TOCRWord* Word = nullptr;
  // Entry 0 is the recognised character, the others further readings.
  std::array<TOCRAlternative, OCRMaxAlternatives> Alternatives{};
  // Position in the text of the last selection that included it; -1 once overwritten.
  int32_t TextPos = 0;

  char Code() const { return Alternatives[0].Code; }
  uint8_t Score() const { return Alternatives[0].Score; }
  std::string GetText() override;
};

class TOCRCharList : public TOCRList<TOCRChar> {
 public:
  explicit TOCRCharList(TOCRWord* owner) : Owner(owner) {}
  TOCRWord* const Owner;
  TOCRChar* NewChar();
  // Every character's code in order, a code 0 included.
  std::string GetText() override;
};

class TOCRWord : public TOCRLinked<TOCRWord> {
 public:
  TOCRLine* Line = nullptr;
  TOCRCharList Chars{this};
  std::string GetText() override { return Chars.GetText(); }
};

class TOCRWordList : public TOCRList<TOCRWord> {
 public:
  explicit TOCRWordList(TOCRLine* owner) : Owner(owner) {}
  TOCRLine* const Owner;
  TOCRWord* NewWord();
};

class TOCRLine : public TOCRLinked<TOCRLine> {
 public:
  TOCRRegion* Region = nullptr;
  TOCRWordList Words{this};
  std::string GetText() override { return Words.GetText(); }
};

class TOCRLineList : public TOCRList<TOCRLine> {
 public:
  explicit TOCRLineList(TOCRRegion* owner) : Owner(owner) {}
  TOCRRegion* const Owner;
  TOCRLine* NewLine();
};

class TOCRRegion : public TOCRLinked<TOCRRegion> {
 public:
  TOCRPage* Page = nullptr;
  TOCRLineList Lines{this};
  std::string GetText() override { return Lines.GetText(); }
};

class TOCRRegionList : public TOCRList<TOCRRegion> {
 public:
  explicit TOCRRegionList(TOCRPage* owner) : Owner(owner) {}
  TOCRPage* const Owner;
  TOCRRegion* NewRegion();
};

// A selection over a page's characters: its rectangles (one per selected line) and its text.
// Its own rectangle is not used.
class TOCRSelection : public TOCRElement {
 public:
  explicit TOCRSelection(TOCRPage* page = nullptr) : Page(page) {}

  TOCRPage* Page;
  std::vector<TRect> Rects;
  TOCRChar* StartChar = nullptr;
  TOCRChar* EndChar = nullptr;
  // Filled by GetText: the selected characters in reading order and their highest score.
  std::vector<TOCRChar*> Chars;
  int32_t MaxScore = 0;

  // P1 and P2 in page pixels, either end first; always true.
  bool Select(TPoint P1, TPoint P2);
  // Lines of a region joined by blanks, regions by CR LF; sets each character's TextPos.
  std::string GetText() override;
  void AddRect(const TRect& R) { Rects.push_back(R); }
  // Forgets every character (the page is about to free them).
  void Reset();
};

enum THitMode : int { hmExact = 0, hmBefore = 1, hmAfter = 2 };

class TOCRPage : public TOCRElement {
 public:
  TOCRPage();
  ~TOCRPage() override;

  TOCRRegionList Regions{this};
  std::unique_ptr<TOCRSelection> Selection;

  // Regions trimmed, empty ones skipped, joined by CR LF CR LF.
  std::string GetText() override;
  virtual std::string SaveText();
  // Throws Exception("Error Parsing OCR: ...") at the first record out of order; what was read
  // so far stays, unlinked.
  virtual void LoadText(const std::string& Text);
  virtual void Clear();

  bool HasRegions() const { return Regions.Count() > 0; }
  TOCRChar* FirstChar() const;
  TOCRChar* HitTest(TPoint P, int Mode) const;
  void LinkReadingOrder();
};

struct TOCRSettings {
  // 0 never, 1 always, 2 when the selection's MaxScore reaches SuspectThreshold.
  uint8_t CorrectionMode = 0;
  int32_t SuspectThreshold = 0;
  int32_t FormScoreThreshold = 0;
  bool RecognizeForms = false;
};

// The one settings object; all zero until a host sets it.
extern TOCRSettings OCRSettings;

// Inclusive: a point on an edge is inside.
inline bool RectContains(const TRect& R, TPoint P) {
  return R.Left <= P.X && P.X <= R.Right && R.Top <= P.Y && P.Y <= R.Bottom;
}

}  // namespace corvinel
