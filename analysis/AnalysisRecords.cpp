/*
 * Fills the records of the search analysis from core index records, copies them, and turns
 * findings into a one-line text and back. A load calls AssignFromIndex on a record, which builds a
 * TAnalysisLand per legal description and may share land texts between records through one
 * TLandTexts. Findings start as templates; CloneFor makes items from them that keep the template's
 * TypeUUid and are tied to a record. TExcept and TAnalysisIndex refer to each other: a record owns
 * its findings, while a finding only points at its record unless Assign gave it a private copy.
 * Rule scripts read values by field name, and walks over many records use the memory hints.
 */
#include "analysis/AnalysisRecords.h"

#include "analysis/KeyValues.h"
#include "analysis/Uuids.h"
#include "core/Index.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"

namespace corvinel {

// ---- TAnalysisLand ----

const Variant& TAnalysisLand::GetValue(std::string_view name) const {
  // The position in LandFieldNames is also the position in Values, so the two orders must change
  // together. The reference returned lives only as long as this land.
  for (size_t i = 0; i < LandFieldNames.size(); ++i) {
    if (LandFieldNames[i] == name) return Values[i];
  }
  throw corvinel::Exception("Field " + std::string(name) + " not found in land collection.");
}

Variant TLandTexts::Of(const std::string& text) {
  if (text.empty()) return Variant(text);  // holds no text to share
  // A known text is found even after the table is full; only the storing of new texts stops at the
  // limit.
  if (auto it = texts_.find(text); it != texts_.end()) return it->second;
  Variant value(text);
  // The key must view the text held by the value, not the caller's string, which may be gone at
  // the next look-up. The copy stored beside it keeps that text alive.
  if (texts_.size() < kMostTexts) texts_.emplace(value.AsText(), value);
  return value;
}

void TAnalysisLand::AssignFromLand(const TLand& land, TLandTexts* shared) {
  // The order is that of LandFieldNames. Sections stands at places 14 and 16, for "QUARTERS" and
  // "SECTION".
  const std::string* texts[kValueCount] = {
      &land.AbstractNo(),  &land.AbstractName(),   &land.Addition(),   &land.Arbs(),
      &land.Blocks(),      &land.LandComment(),    &land.Lots(),       &land.Parcel(),
      &land.PID(),         &land.PlatBookNo(),     &land.PlatPageNo(), &land.PlatBookType(),
      &land.PreviousArb(), &land.PreviousParcel(), &land.Sections(),   &land.Range(),
      &land.Sections(),    &land.Subdivision(),    &land.Township(),   &land.Units()};
  // A text named twice is made once and shared, as copies of a value are.
  for (size_t i = 0; i < Values.size(); ++i) {
    // Addresses are compared, not contents, so this finds fields filled from the same member. For
    // i = 16 it stops at 14 and the value is copied; elsewhere it stops at i itself, which also
    // bounds the loop.
    size_t first = 0;
    while (texts[first] != texts[i]) ++first;
    if (first < i) Values[i] = Values[first];
    else Values[i] = shared ? shared->Of(*texts[i]) : Variant(*texts[i]);
  }
}

// ---- TExcept ----

TExcept::TExcept() = default;
// Defined here because ownIndex_ holds a TAnalysisIndex, which is still incomplete where TExcept
// is declared.
TExcept::~TExcept() = default;

// The plain constructor leaves TypeUUid empty; only a template needs a new one, since its clones
// take over the same value.
std::unique_ptr<TExcept> TExcept::CreateType() {
  auto item = std::make_unique<TExcept>();
  item->NewTypeUUid();
  return item;
}

// Position is reset even when the value does not change, so code that restores a position must set
// it after both setters.
void TExcept::SetApply(uint8_t value) {
  apply_ = value;
  Position = 0;
}

void TExcept::SetIgnore(bool value) {
  ignore_ = value;
  Position = 0;
}

void TExcept::SetIndex(TAnalysisIndex* index) {
  index_ = index;
  // An own copy is freed once the item points elsewhere, nullptr included. Binding the item to its
  // own copy again keeps it.
  if (ownIndex_ && ownIndex_.get() != index) ownIndex_.reset();
}

void TExcept::NewTypeUUid() {
  TUUID uuid;
  uuid.CreateNew();
  TypeUUid = uuid.ToText();
}

const std::string& TExcept::GetText() const { return apply_ ? Exception : Requirement; }

// Writes the text that GetText returns at this moment, so Apply has to be set before the text.
void TExcept::SetText(std::string text) {
  if (apply_) {
    Exception = std::move(text);
  } else {
    Requirement = std::move(text);
  }
}

std::string TExcept::GetDisplayText() const {
  if (!index_) return GetText();
  return index_->ExpandTemplate(GetText());
}

void TExcept::Assign(const TExcept& source) {
  // Without this test a self-assignment would lose Position: SetApply zeroes it before it is
  // copied.
  if (&source == this) return;
  Description = source.Description;
  Requirement = source.Requirement;
  Exception = source.Exception;
  SetApply(source.apply_);
  Score = source.Score;
  Color = source.Color;
  SetIgnore(source.ignore_);
  // Has to follow SetApply and SetIgnore, which both reset it.
  Position = source.Position;
  Manual = source.Manual;
  iRecIdOfIndex = source.iRecIdOfIndex;
  if (source.index_) {
    // An item that already has a record keeps it and has its contents overwritten, whether or not
    // it owns that record.
    if (!index_) {
      ownIndex_ = std::make_unique<TAnalysisIndex>();
      index_ = ownIndex_.get();
    }
    index_->Assign(*source.index_);
    // Replaces the number copied above, so that it agrees with the record the item now points at.
    iRecIdOfIndex = index_->iRecordID;
  } else {
    SetIndex(nullptr);
  }
}

std::unique_ptr<TExcept> TExcept::CloneFor(TAnalysisIndex* index) const {
  auto item = std::make_unique<TExcept>();
  item->Assign(*this);
  item->Manual = Manual;
  // Only an unbound source takes `index` as its record. A source with a record has given the clone
  // a private copy, which stays, while iRecIdOfIndex below still names `index`.
  if (!item->index_) item->index_ = index;
  item->TypeUUid = TypeUUid;
  if (index) item->iRecIdOfIndex = index->iRecordID;
  return item;
}

namespace {

// Every key SaveToText writes must be listed here: RecordLines splits only before these, so an
// unlisted one would be read as part of the preceding value.
constexpr std::string_view kRecordKeys[] = {
    "Description", "Requirement", "Exception", "Apply",  "Color",        "Score",
    "Manual",      "TypeUUid",    "Position",  "Ignore", "iRecIdOfIndex"};

// The texts that may need an exact form; the numbers never do.
constexpr std::string_view kTextKeys[] = {"Description", "Requirement", "Exception", "TypeUUid"};
constexpr std::string_view kSeparators = "|\r\n";

// True when `text` starts a line of the record: a key and "=", or with `exact` also a key and
// "%=" (the exact forms, which only this reader knows).
bool StartsWithRecordKey(std::string_view text, bool exact) {
  for (std::string_view key : kRecordKeys) {
    // The length test comes first, so the character after the key can be read below.
    if (text.size() <= key.size() || !text::SameText(text.substr(0, key.size()), key)) continue;
    if (text[key.size()] == '=') return true;
    if (exact && text.size() > key.size() + 1 && text[key.size()] == '%' &&
        text[key.size() + 1] == '=')
      return true;
  }
  return false;
}

// Finds values that would be split on reading: "A", a blank line and "Apply=1" become
// "A||Apply=1", whose second half looks like a line of its own. The search moves on by one
// character so that "|||" is tested at both places.
bool HasKeyAfterBars(std::string_view text) {
  for (size_t bars = text.find("||"); bars != std::string_view::npos;
       bars = text.find("||", bars + 1)) {
    if (StartsWithRecordKey(text.substr(bars + 2), false)) return true;
  }
  return false;
}

// Whether the plain form reads `value` of `key` back exactly and leaves the other lines alone.
// Requirement and Exception are written with their line breaks as "|"; the other texts as
// they are, and the plain reader cuts a Description at "||".
bool PlainCarries(std::string_view key, std::string_view value) {
  if (key == "Requirement" || key == "Exception") {
    // The value must survive the round trip. "A|B" does not, because its bar would come back as a
    // line break; a lone CR or LF does not either, because it would end the line.
    const std::string plain = text::StringReplace(value, "\r\n", "|");
    return plain.find_first_of("\r\n") == std::string::npos &&
           text::StringReplace(plain, "|", "\r\n") == value && !HasKeyAfterBars(plain);
  }
  return value.find_first_of("\r\n") == std::string_view::npos &&
         value.find("||") == std::string_view::npos;
}

// The lines of an exception record text. The writer joins its lines with "||" and writes line
// breaks inside the texts as "|", so a text that ends with a line break or holds a blank line
// puts "|" next to a separator ("Exception=A|||Apply=1", "Requirement=A||B"). Only a "||"
// followed by a key and "=" (with `exact`, also "%=") separates lines; the others stay in the
// value.
std::string RecordLines(std::string_view text, bool exact) {
  std::string lines;
  size_t start = 0;
  size_t from = 0;
  for (;;) {
    const size_t bars = text.find("||", from);
    if (bars == std::string_view::npos) break;
    if (StartsWithRecordKey(text.substr(bars + 2), exact)) {
      lines.append(text.substr(start, bars - start));
      lines.append("\r\n");
      start = from = bars + 2;
    } else {
      // Advancing by one lets a bar belong to the value: in "Exception=A|||Apply=1" the first pair
      // is followed by "|Apply", the second by a key, so the value is "A|". In
      // "Requirement=A||B||Apply=1" the first pair is passed over and the value stays "A||B".
      from = bars + 1;
    }
  }
  lines.append(text.substr(start));
  return lines;
}

// An exact form counts only beside the blanked plain value written with it, so an older text
// whose value happens to hold "||Exception%=" still reads as it always did.
bool ExactFormsAgree(const TKeyValues& values) {
  for (std::string_view key : kTextKeys) {
    const std::string exactKey = std::string(key) + "%";
    if (!values.Has(exactKey)) continue;
    // In "Exception=A||Exception%=B" the plain value "A" is not the blanked form of "B", so the
    // result is false and LoadFromText keeps the whole text as one value.
    if (!values.Has(key) ||
        values.Value(key) != BlankSeparators(UnescapeExact(values.Value(exactKey)), kSeparators))
      return false;
  }
  return true;
}

}  // namespace

std::string TExcept::SaveToText() const {
  const std::string number[] = {std::to_string(apply_), std::to_string(Color),
                                std::to_string(Score), std::to_string(Manual ? 1 : 0)};
  const std::pair<std::string_view, const std::string*> lines[] = {
      {"Description", &Description}, {"Requirement", &Requirement}, {"Exception", &Exception},
      {"Apply", &number[0]},         {"Color", &number[1]},         {"Score", &number[2]},
      {"Manual", &number[3]},        {"TypeUUid", &TypeUUid},       {"Position", nullptr},
      {"Ignore", nullptr},           {"iRecIdOfIndex", nullptr},
  };
  // The three entries without a field above take these in turn, so both must keep the same order.
  const std::string tail[] = {std::to_string(Position), std::to_string(ignore_ ? 1 : 0),
                              std::to_string(iRecIdOfIndex)};
  // A text the plain form cannot carry is written blanked, so that older readers still find
  // every line, and exactly under "<key>%" after the plain lines.
  std::string text;
  std::string exact;
  size_t next = 0;
  for (const auto& [key, field] : lines) {
    const std::string& value = field ? *field : tail[next++];
    // Only texts can be empty; the numbers are written even when 0. The plain part is therefore
    // never empty, and the leading "||" of an exact form always has a line before it.
    if (value.empty()) continue;
    std::string plain;
    if (!PlainCarries(key, value)) {
      plain = BlankSeparators(value, kSeparators);
      exact.append("||").append(key).append("%=").append(EscapeExact(value));
    } else if (key == "Requirement" || key == "Exception") {
      plain = text::StringReplace(value, "\r\n", "|");
    } else {
      plain = value;
    }
    if (!text.empty()) text += "||";
    text.append(key).append("=").append(plain);
  }
  return text + exact;
}

void TExcept::LoadFromText(std::string_view text) {
  // Reads with the exact forms first and splits again without them when they do not match their
  // plain values. The second split leaves "||<key>%=" inside the value where it stood.
  TKeyValues values(RecordLines(text, true));
  if (!ExactFormsAgree(values)) values.SetText(RecordLines(text, false));
  int32_t number = 0;
  // All numbers pass through one variable, which is used only after a successful conversion.
  auto readNumber = [&](const char* key) { return rtl::TryStrToInt(values.Value(key), number); };
  auto exactText = [&](std::string_view key, std::string& field) {
    const std::string exactKey = std::string(key) + "%";
    if (!values.Has(exactKey)) return false;
    field = UnescapeExact(values.Value(exactKey));
    return true;
  };

  // The plain description is written as it is: a line break in it ended it for every reader.
  if (!exactText("Description", Description)) {
    const std::string& description = values.Value("Description");
    Description = description.substr(0, description.find("||"));
  }
  if (!exactText("Requirement", Requirement))
    Requirement = text::StringReplace(values.Value("Requirement"), "|", "\r\n");
  if (!exactText("Exception", Exception))
    Exception = text::StringReplace(values.Value("Exception"), "|", "\r\n");
  // Only the low byte is kept: 257 reads as 1 and 256 as 0.
  if (readNumber("Apply")) SetApply(static_cast<uint8_t>(number & 0xFF));
  if (readNumber("Color")) Color = number;
  if (readNumber("Score")) Score = number;
  if (readNumber("Manual")) Manual = number != 0;
  if (readNumber("Ignore")) SetIgnore(number != 0);
  if (readNumber("Position")) Position = number;  // after Apply and Ignore, which reset it
  if (!exactText("TypeUUid", TypeUUid)) TypeUUid = values.Value("TypeUUid");
  if (TypeUUid.empty()) NewTypeUUid();
  // Unlike the other numbers, a missing or malformed record number resets the field, so no earlier
  // binding number survives.
  iRecIdOfIndex = readNumber("iRecIdOfIndex") ? number : 0;
}

// ---- TAnalysisIndex ----

TAnalysisIndex::TAnalysisIndex() {
  Grantees.SetSorted(true);
  MissingParties.SetSorted(true);
}

TAnalysisIndex::~TAnalysisIndex() = default;

void TAnalysisIndex::AssignFromIndex(const TIndex& index, TLandTexts* shared) {
  // Meant for a new record: empty dates, an empty consideration and a missing related document
  // leave their fields as they were, while names and lands are replaced.
  iRecordID = StrToIntLoose(index.ID());
  if (!index.FiledDate().empty()) Date = TextToDate(index.FiledDate());
  BookType = index.BookType();
  Book = index.BookNo();
  Page = index.PageNo();
  ImageID = StrToIntLoose(index.ImageID());
  DocType = index.DocType();
  Doc = index.DocNo();
  if (!index.DocDate().empty()) InstrDate = TextToDate(index.DocDate());
  if (!index.Consideration().empty()) {
    std::string amount = index.Consideration();
    // "$1,250.00" becomes "1250.00". When the conversion raises, the fields above are already set
    // but names and lands are not, so the record should not be used further.
    std::erase_if(amount, [](char c) { return c == '$' || c == ','; });
    Consideration = rtl::StrToCurr(amount);
  }
  if (index.Relateds().Count() > 0) {
    // Only the first related document is taken, and RefersTo compares with that one alone.
    const TRelated& related = *index.Relateds().Items(0);
    RBookType = related.RBookType();
    RBook = related.RBookNo();
    RPage = related.RPageNo();
    RDocType = related.RDocType();
    RDoc = related.RDocNo();
  }
  Grantors.Clear();
  for (int i = 0; i < index.Grantors().Count(); ++i) {
    Grantors.Add(index.Grantors().Items(i)->Full());
  }
  Grantees.Clear();
  for (int i = 0; i < index.Grantees().Count(); ++i) {
    Grantees.Add(index.Grantees().Items(i)->Full());
  }
  Lands.clear();
  for (int i = 0; i < index.Lands().Count(); ++i) {
    auto land = std::make_unique<TAnalysisLand>();
    land->AssignFromLand(*index.Lands().Items(i), shared);
    Lands.push_back(std::move(land));
  }
  Legal = index.FullLegal();
}

void TAnalysisIndex::Assign(const TAnalysisIndex& source) {
  // Needed because Lands is cleared before it is copied from the source. It also covers two
  // findings bound to the same record, where TExcept::Assign passes the record itself.
  if (&source == this) return;
  iRecordID = source.iRecordID;
  Date = source.Date;
  BookType = source.BookType;
  Book = source.Book;
  Page = source.Page;
  ImageID = source.ImageID;
  DocType = source.DocType;
  Doc = source.Doc;
  InstrDate = source.InstrDate;
  Consideration = source.Consideration;
  RBookType = source.RBookType;
  RBook = source.RBook;
  RPage = source.RPage;
  RDocType = source.RDocType;
  RDoc = source.RDoc;
  Grantors.Assign(source.Grantors);
  Grantees.Assign(source.Grantees);
  Lands.clear();
  for (const auto& land : source.Lands) {
    // Each land is a new object, so the two records can be changed and freed independently.
    // Findings are not copied: TExcept::Assign calls this method, and copying them would recurse
    // through findings that point back at their record.
    auto copy = std::make_unique<TAnalysisLand>();
    copy->Values = land->Values;
    Lands.push_back(std::move(copy));
  }
  IsHidden = source.IsHidden;
  IsActivePrior = source.IsActivePrior;
  IsAddedByLienSearch = source.IsAddedByLienSearch;
  Released = source.Released;
  InChain = source.InChain;
  IsSpecial = source.IsSpecial;
  IsPrior = source.IsPrior;
  MissingParties.Assign(source.MissingParties);
  AssType = source.AssType;
  Legal = source.Legal;
}

std::string JoinNames(const rtl::TStringList& names) {
  std::string text;
  for (int i = 0; i < names.Count(); ++i) {
    if (i > 0) text += "; ";
    text += names[i];
  }
  return text;
}

void AskForBytes(const void* object, size_t size) {
  // One hint per 64 bytes: an object of 200 bytes gets four, at 0, 64, 128 and 192.
  const char* bytes = static_cast<const char*>(object);
  for (size_t at = 0; at < size; at += 64) __builtin_prefetch(bytes + at);
}

namespace {
template <class T>
void AskFor(const T* object) {
  // Covers the object itself, not the memory its strings and lists point to.
  AskForBytes(object, sizeof(T));
}
}  // namespace

// Each stage reads what an earlier one asked for. With AskAheadIn, record 20 is asked for whole at
// place 4, its lists at place 12, its first land and finding at place 16, and it is read at place
// 20.
void AskAhead(const TAnalysisIndex* whole, const TAnalysisIndex* lists,
              const TAnalysisIndex* parts) {
  if (whole) AskFor(whole);
  if (lists) {
    if (lists->Grantors.Count() > 0) __builtin_prefetch(&lists->Grantors[0]);
    if (lists->Grantees.Count() > 0) __builtin_prefetch(&lists->Grantees[0]);
    if (!lists->Lands.empty()) __builtin_prefetch(lists->Lands.data());
    if (!lists->Exceptions.empty()) __builtin_prefetch(lists->Exceptions.data());
  }
  if (parts) {
    // The pointer read here lies in the array asked for in the lists stage. The test for an empty
    // list is required, as front() needs an element.
    if (!parts->Lands.empty()) AskFor(parts->Lands.front().get());
    if (!parts->Exceptions.empty()) AskFor(parts->Exceptions.front().get());
  }
}

std::string TAnalysisIndex::GrantorsText() const { return JoinNames(Grantors); }
std::string TAnalysisIndex::GranteesText() const { return JoinNames(Grantees); }
std::string TAnalysisIndex::MissingPartiesText() const { return JoinNames(MissingParties); }

bool TAnalysisIndex::RefersTo(const TAnalysisIndex& other) const {
  // The test for an empty number keeps two records without document numbers from matching. A
  // number that differs does not decide the matter; book and page are still compared.
  if (!other.Doc.empty() && RDoc == other.Doc) return true;
  // Both must be equal, and `other` must have at least one of them. Otherwise a record without a
  // related document would match every record that has neither book nor page.
  return RPage == other.Page && RBook == other.Book && !(other.Page.empty() && other.Book.empty());
}

int32_t TAnalysisIndex::DisplayColor() const {
  return Exceptions.empty() ? kWindowTextColor : Exceptions.front()->Color;
}

// Must offer the same names as IndexFieldNames. Other members, such as the names, Legal and
// ImageID, cannot be reached this way and end in the exception. An unknown date is passed on as 0.
Variant TAnalysisIndex::GetFieldValue(std::string_view name) const {
  if (name == "DATE") return Variant::FromDate(Date);
  if (name == "BOOK TYPE") return Variant(BookType);
  if (name == "BOOK") return Variant(Book);
  if (name == "PAGE") return Variant(Page);
  if (name == "DOC TYPE") return Variant(DocType);
  if (name == "DOC #") return Variant(Doc);
  if (name == "INSTRUMENT DATE") return Variant::FromDate(InstrDate);
  if (name == "CONSIDERATION") return Variant(Consideration);
  if (name == "RBOOK TYPE") return Variant(RBookType);
  if (name == "RBOOK") return Variant(RBook);
  if (name == "RPAGE") return Variant(RPage);
  if (name == "RDOC TYPE") return Variant(RDocType);
  if (name == "RDOC #") return Variant(RDoc);
  throw corvinel::Exception("Field " + std::string(name) + " not found in index collection.");
}

// ---- settings records ----

TAssignment::TAssignment() : Exception(TExcept::CreateType()) { Releases.SetSorted(true); }
TAssignment::~TAssignment() = default;

// The template exists from the start and already has its TypeUUid.
TSpecialType::TSpecialType() : Exception(TExcept::CreateType()) {}
TSpecialType::~TSpecialType() = default;

}  // namespace corvinel
