#pragma once
// The records of the search analysis: a recorded document with typed fields (TAnalysisIndex), its
// legal descriptions (TAnalysisLand), and the findings (TExcept: an exception or a requirement)
// attached to records or held by the analysis. The settings objects (TAssignment, TSpecialType)
// hold finding templates; see AnalysisSettings.h.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/RecordPool.h"
#include "core/Conversions.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "script/Variant.h"

namespace corvinel {

class TIndex;
class TLand;
class TAnalysisIndex;
class TExcept;

using TExceptList = std::vector<std::unique_ptr<TExcept>>;
using TAnalysisIndexRefs = std::vector<TAnalysisIndex*>;

// The land field names of the rule scripts, in the order of TAnalysisLand::Values.
inline constexpr std::array<std::string_view, 20> LandFieldNames = {
    "ABSTRACT #",   "ABSTRACT NAME",   "ADDITION",  "ARB",
    "BLOCK",        "LAND COMMENT",    "LOT",       "PARCEL",
    "PID",          "PLAT BOOK",       "PLAT PAGE", "PLAT TYPE",
    "PREVIOUS ARB", "PREVIOUS PARCEL", "QUARTERS",  "RANGE",
    "SECTION",      "SUBDIVISION",     "TOWNSHIP",  "UNIT"};

// The record field names of the rule scripts (TAnalysisIndex::GetFieldValue).
inline constexpr std::array<std::string_view, 13> IndexFieldNames = {
    "DATE",          "BOOK TYPE",  "BOOK",  "PAGE",  "DOC TYPE",  "DOC #", "INSTRUMENT DATE",
    "CONSIDERATION", "RBOOK TYPE", "RBOOK", "RPAGE", "RDOC TYPE", "RDOC #"};

// The window-text system colour: the display colour of a record without findings.
inline constexpr int32_t kWindowTextColor = static_cast<int32_t>(0xFF000008);

// Land texts shared by the records of one load: the same lot, block or subdivision text is held
// once, however many records name it (a value's text never changes once made).
class TLandTexts {
 public:
  // A value holding `text`, sharing an earlier one of the same text when there is one.
  Variant Of(const std::string& text);

 private:
  // Beyond this many texts the rest are made on their own: a load of unique values only pays
  // the look-up.
  static constexpr size_t kMostTexts = 4096;
  std::unordered_map<std::string_view, Variant> texts_;  // keys view the values' own texts
};

// One legal description: a tagged value per land field, in the order of LandFieldNames.
class TAnalysisLand : public TPooledRecord {
 public:
  static constexpr int kValueCount = 20;
  std::array<Variant, kValueCount> Values;

  // The value whose name equals `name` exactly; Exception("Field <name> not found in land
  // collection.") for any other name.
  const Variant& GetValue(std::string_view name) const;
  // The core land's fields as texts ("QUARTERS" and "SECTION" both take its Sections text).
  // With `shared`, equal texts of the lands of one load share their value.
  void AssignFromLand(const TLand& land, TLandTexts* shared = nullptr);

  // The land text of the stored analysis: "LANDFIELD<i>=<value>!!" for each non-empty value
  // (StoredText.cpp). A land without values is written "!!" so that readers do not stop at it;
  // a value the plain form cannot carry gets an extra escaped entry.
  std::string SaveToText() const;
  void LoadFromText(std::string_view text);
};

// A finding: an exception (Apply 1) or a requirement (Apply 0). A template is held by the
// settings; an item made from it (CloneFor) is attached to a record or held by the analysis and
// shares the template's TypeUUid.
class TExcept : public TPooledRecord {
 public:
  TExcept();
  ~TExcept();
  TExcept(const TExcept&) = delete;
  TExcept& operator=(const TExcept&) = delete;

  // A template: as new, with a newly made TypeUUid.
  static std::unique_ptr<TExcept> CreateType();

  // Kept as a byte: a text may hold 2 and more, which counts as set for the text but is listed
  // neither as an exception nor as a requirement.
  uint8_t Apply() const { return apply_; }
  bool Ignore() const { return ignore_; }
  // Both also set Position to 0, so a changed item is placed anew in its list.
  void SetApply(uint8_t value);
  void SetIgnore(bool value);

  std::string Description;  // short name; the key of manual templates
  std::string Requirement;  // template texts; may hold placeholders and line breaks
  std::string Exception;
  int32_t Score = 5;
  int32_t Color = 255;        // red in the lowest byte, then green, then blue
  int32_t Position = 0;       // order in the finding lists; 0 = not placed yet
  bool Manual = false;        // added by the examiner
  std::string TypeUUid;       // the exception type (26 characters)
  int32_t iRecIdOfIndex = 0;  // iRecordID of the record; 0 when none

  // The record the item belongs to; nullptr for templates, rule items and unbound manual ones.
  TAnalysisIndex* Index() const { return index_; }
  // Binds the item to a record it does not own (a record of the analysis).
  void SetIndex(TAnalysisIndex* index);

  void NewTypeUUid();

  // Exception when Apply is set, else Requirement.
  const std::string& GetText() const;
  void SetText(std::string text);
  // GetText with its placeholders expanded against the record, when there is one.
  std::string GetDisplayText() const;

  // Copies everything but TypeUUid. A source record is copied into this item's record: a copy
  // owned by the item when it has none (iRecIdOfIndex then names that copy); without a source
  // record the item is unbound.
  void Assign(const TExcept& source);
  // A new item (no new TypeUUid) assigned from this one, keeping TypeUUid and Manual; bound to
  // `index` when this item has no record of its own. iRecIdOfIndex names `index` when given.
  std::unique_ptr<TExcept> CloneFor(TAnalysisIndex* index) const;

  // The exception record text: key=value lines joined by "||", line breaks inside the texts
  // written as "|"; empty texts left out. A text the plain form cannot carry (holding "|",
  // "||", a bare line break, a line break in the Description) is written blanked, with its
  // exact form under "<key>%" in escaped form at the end.
  std::string SaveToText() const;
  // Reads that text, the exact forms preferred. Malformed numbers leave their fields; a missing
  // TypeUUid gets a new one. In the plain form, texts ending in a line break or holding blank
  // lines read back whole and a line break in the Description ends it.
  void LoadFromText(std::string_view text);

 private:
  uint8_t apply_ = 0;
  bool ignore_ = false;
  TAnalysisIndex* index_ = nullptr;
  std::unique_ptr<TAnalysisIndex> ownIndex_;  // the copy made by Assign, when index_ is it
};

// One recorded document of the analysis.
class TAnalysisIndex : public TPooledRecord {
 public:
  TAnalysisIndex();
  ~TAnalysisIndex();
  TAnalysisIndex(const TAnalysisIndex&) = delete;
  TAnalysisIndex& operator=(const TAnalysisIndex&) = delete;

  int32_t iRecordID = 0;
  rtl::TDateTime Date = 0;  // filed date; 0 when unknown
  std::string BookType;
  std::string Book;
  std::string Page;
  std::string DocType;
  std::string Doc;
  rtl::TDateTime InstrDate = 0;  // 0 when unknown
  rtl::Currency Consideration;
  std::string RBookType;  // the first related document
  std::string RBook;
  std::string RPage;
  std::string RDocType;
  std::string RDoc;
  TExceptList Exceptions;     // findings attached to this record
  rtl::TStringList Grantors;  // "LAST, FIRST MIDDLE", in source order
  rtl::TStringList Grantees;  // sorted, ignoring case; equal names kept once
  rtl::TStringList
      MissingParties;           // sorted: grantees of the previous conveyance not conveying here
  uint8_t AssType = 0;          // encumbrance kind; 0 = no encumbrance
  TAnalysisIndexRefs Releases;  // release records of this encumbrance (not owned)
  bool Released = false;
  bool InChain = false;
  bool IsSpecial = false;
  bool IsPrior = false;
  bool IsActivePrior = false;
  bool IsHidden = false;
  std::vector<std::unique_ptr<TAnalysisLand>> Lands;
  int32_t ImageID = 0;
  std::string Buyers;  // for the {Buyers} placeholder
  std::string Legal;   // full legal description; may hold line breaks
  bool IsAddedByLienSearch = false;

  // Fills the record from a core index record. A consideration that is no number once "$" and
  // "," are removed raises EConvertError.
  // With `shared`, the lands' texts are shared with the other records of one load.
  void AssignFromIndex(const TIndex& index, TLandTexts* shared = nullptr);
  // Copies the fields, names, lands, flags, AssType and Legal; not Exceptions, Releases, Buyers.
  void Assign(const TAnalysisIndex& source);

  // Names joined by "; ".
  std::string GrantorsText() const;
  std::string GranteesText() const;
  std::string MissingPartiesText() const;

  // True when this record's related document is `other` (by document number, else by book and
  // page); exact comparisons.
  bool RefersTo(const TAnalysisIndex& other) const;
  // Colour of the first finding, or kWindowTextColor.
  int32_t DisplayColor() const;

  // The field named by one of IndexFieldNames, exactly; Exception("Field <name> not found in
  // index collection.") for any other name.
  Variant GetFieldValue(std::string_view name) const;

  // The template with every placeholder replaced for this record (ExceptionTemplates.h).
  std::string ExpandTemplate(std::string_view templateText) const;

  // The record text of the stored analysis (StoredText.cpp): "key=value|" pairs, dates as
  // mm/dd/yyyy. GetText leaves out the flags and decides which records of two runs are twins;
  // SaveToText adds IsActivePrior, IsHidden and IsAddedByLienSearch. A value the plain form
  // cannot carry is written blanked, with its exact form under "<key>%" in escaped form.
  std::string GetText() const;
  std::string SaveToText() const;
  // Reads either form; a field that does not convert keeps its default and reading goes on.
  void LoadFromText(std::string_view text);
};

// One encumbrance document type of the settings.
class TAssignment {
 public:
  TAssignment();
  ~TAssignment();
  TAssignment(const TAssignment&) = delete;
  TAssignment& operator=(const TAssignment&) = delete;

  std::string DocType;
  std::unique_ptr<TExcept> Exception;  // the finding of an open encumbrance (a template)
  rtl::TStringList Releases;           // sorted: the document types that release it
  TTimeInterval Expires;               // after the filed date; all zero = never
  uint8_t AssType = 0;                 // 1: Liens list; else Judgements; 2: lien-searched
};

// One special document type of the settings.
class TSpecialType {
 public:
  TSpecialType();
  ~TSpecialType();
  TSpecialType(const TSpecialType&) = delete;
  TSpecialType& operator=(const TSpecialType&) = delete;

  std::string DocType;
  std::unique_ptr<TExcept> Exception;  // a template
};

// "a; b; c" of a list's names.
std::string JoinNames(const rtl::TStringList& names);

// Asks for the `size` bytes at `object` ahead of their reading; only a hint.
void AskForBytes(const void* object, size_t size);

// Hints for a walk that reads every record in turn (the rules, the stored text): memory asked
// for ahead of the walk, so that a large order's records, which do not stay in the cache
// between walks, are on their way before they are read. Where a record's names, lands and
// findings live is read from the record, so that is asked in stages: all of `whole`, the
// lists of `lists`, the first land and finding of `parts`; nullptr past the end. Only hints:
// a walk in another order gains nothing and loses nothing.
void AskAhead(const TAnalysisIndex* whole, const TAnalysisIndex* lists,
              const TAnalysisIndex* parts);

// The same for the walk of `list` (records or references to them) at place `i`.
template <class TList>
void AskAheadIn(const TList& list, size_t i) {
  auto at = [&list](size_t k) -> const TAnalysisIndex* {
    return k < list.size() ? &*list[k] : nullptr;
  };
  AskAhead(at(i + 16), at(i + 8), at(i + 4));
}

}  // namespace corvinel
