// The stored analysis text (one key=value line per record, finding and note), the record and
// land texts inside it, and the comparison of a run with the previous one (TChanged).
//
// The plain form cannot carry every value: "|" splits a record text, "!!" a land text, "~~~"
// stands for a line break of the legal, and a line break splits the stored text itself. Such a
// value is written blanked under its own key, so readers of the plain form still find the rest
// of the record, and exactly under the key followed by "%" in escaped form, which this reader
// prefers. A text without "%" keys reads exactly as the plain form always did.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "analysis/Analysis.h"
#include "analysis/KeyValues.h"
#include "core/Conversions.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kLandSeparator = "!!";
constexpr std::string_view kLegalBreak = "~~~";

bool HasLineOrBar(std::string_view value) {
  return value.find_first_of("|\r\n") != std::string_view::npos;
}

// Names, each escaped and followed by ",": an empty list and a list of one empty name differ.
std::string EscapeNames(const rtl::TStringList& names) {
  std::string out;
  for (int i = 0; i < names.Count(); ++i) {
    out += EscapeExact(names[i]);
    out += ',';
  }
  return out;
}

void UnescapeNames(std::string_view text, rtl::TStringList& names) {
  names.Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    names.Add(UnescapeExact(text.substr(start, comma - start)));
    start = comma + 1;
  }
}

bool SameNames(const rtl::TStringList& a, const rtl::TStringList& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Writes "key=value|" pairs straight into the text being built and collects, apart, the exact
// forms that follow them (Finish).
class TRecordWriter {
 public:
  explicit TRecordWriter(std::string& out) : out_(out) {}
  void Plain(std::string_view key, std::string_view value) {
    out_.append(key).append("=").append(value).append("|");
  }
  // A plain value whose exact form is kept when it holds a separator.
  void Field(std::string_view key, std::string_view value) {
    if (HasLineOrBar(value)) {
      Plain(key, BlankSeparators(value, "|\r\n"));
      Exact(key, EscapeExact(value));
    } else {
      Plain(key, value);
    }
  }
  void Exact(std::string_view key, std::string_view escaped) {
    exact_.append(key).append("%=").append(escaped).append("|");
  }
  void Finish() { out_.append(exact_); }

 private:
  std::string& out_;
  std::string exact_;
};

// `key` followed by the decimal digits of `n`, without building a string.
void AppendNumbered(std::string& out, std::string_view key, size_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(key).append(digits, static_cast<size_t>(end - digits));
}

// The value of `key`, its exact form preferred.
std::string ValueOf(const TKeyValues& values, const std::string& key) {
  const std::string exactKey = key + "%";
  if (values.Has(exactKey)) return UnescapeExact(values.Value(exactKey));
  return values.Value(key);
}

std::string DateText(rtl::TDateTime date) { return rtl::FormatDateTime("mm/dd/yyyy", date); }

// "mm/dd/yyyy" as written now, else the locale's short date as older texts may hold.
bool ReadDate(std::string_view text, rtl::TDateTime& date) {
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int part = 0;
  bool shaped = !text.empty();
  for (char c : text) {
    if (c == '/' && part < 2 && digits[part] > 0) {
      ++part;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && digits[part] < 4) {
      parts[part] = parts[part] * 10 + (c - '0');
      ++digits[part];
    } else {
      shaped = false;
      break;
    }
  }
  if (shaped && part == 2 && digits[0] <= 2 && digits[1] <= 2 && digits[2] == 4 &&
      rtl::TryEncodeDate(parts[2], parts[0], parts[1], date)) {
    return true;
  }
  return rtl::TryStrToDate(text, date);
}

// The text of a land value; `held` keeps a converted one.
std::string_view LandValueText(const Variant& value, std::string& held) {
  if (value.Kind() == TVarKind::Text) return value.AsText();
  if (value.IsEmpty() || value.IsNull()) return {};
  try {
    held = value.ToText();
  } catch (const Exception&) {
    held.clear();
  }
  return held;
}

bool IsHostileLandValue(std::string_view value) {
  return HasLineOrBar(value) || value.find(kLandSeparator) != std::string_view::npos ||
         (!value.empty() && value.back() == '!');
}

// The final line break dropped, every other written as "|" (the plain form of the notes).
std::string NoteText(std::string_view value) {
  std::string text(value);
  if (text.size() >= 2 && text[text.size() - 2] == '\r') text.resize(text.size() - 2);
  return text::StringReplace(text, kCRLF, "|");
}

}  // namespace

// ---- TAnalysisLand ----

namespace {

void AppendLandText(const TAnalysisLand& land, std::string& out) {
  const size_t start = out.size();
  std::string exact;
  std::string held;
  for (size_t i = 0; i < land.Values.size(); ++i) {
    const std::string_view value = LandValueText(land.Values[i], held);
    if (value.empty()) continue;
    AppendNumbered(out, "LANDFIELD", i);
    out += '=';
    if (IsHostileLandValue(value)) {
      out.append(BlankSeparators(value, "|\r\n!")).append(kLandSeparator);
      AppendNumbered(exact, "LANDFIELD", i);
      exact.append("%=").append(EscapeExact(value)).append(kLandSeparator);
    } else {
      out.append(value).append(kLandSeparator);
    }
  }
  out += exact;
  // An empty land text ended the lands for every reader; "!!" reads as a land without values.
  if (out.size() == start) out.append(kLandSeparator);
}

// Whether the comma text of `names` reads back as the same names. Without an empty name every
// name is written either bare (no blank, quote or comma in it) or quoted, and both read back
// whole; only then is the reading skipped.
bool CommaTextReadsBack(const rtl::TStringList& names, const std::string& comma) {
  bool anyEmpty = false;
  for (int i = 0; i < names.Count() && !anyEmpty; ++i) anyEmpty = names[i].empty();
  if (!anyEmpty) return true;
  rtl::TStringList reread;
  reread.SetCommaText(comma);
  return SameNames(reread, names);
}

void AppendRecordText(const TAnalysisIndex& r, std::string& out) {
  TRecordWriter w(out);
  w.Plain("iRecordID", std::to_string(r.iRecordID));
  w.Plain("Date", DateText(r.Date));
  w.Field("BookType", r.BookType);
  w.Plain("ImageID", std::to_string(r.ImageID));
  w.Field("Book", r.Book);
  w.Field("Page", r.Page);
  w.Field("DocType", r.DocType);
  w.Field("Doc", r.Doc);
  w.Plain("InstrDate", DateText(r.InstrDate));
  w.Plain("Consideration", rtl::CurrToStr(r.Consideration));
  w.Field("RBookType", r.RBookType);
  w.Field("RBook", r.RBook);
  w.Field("RPage", r.RPage);
  w.Field("RDoc", r.RDoc);
  for (const auto& [key, names] :
       {std::pair<const char*, const rtl::TStringList*>{"Grantors", &r.Grantors},
        {"Grantees", &r.Grantees}}) {
    const std::string comma = names->CommaText();
    if (HasLineOrBar(comma) || !CommaTextReadsBack(*names, comma)) {
      w.Plain(key, BlankSeparators(comma, "|\r\n"));
      w.Exact(key, EscapeNames(*names));
    } else {
      w.Plain(key, comma);
    }
  }
  for (size_t k = 0; k < r.Lands.size(); ++k) {
    AppendNumbered(out, "Lands", k);
    out += '=';
    AppendLandText(*r.Lands[k], out);
    out += '|';
  }
  // A legal without separators, line breaks or "~~~" is its own plain form.
  const std::string& legal = r.Legal;
  if (legal.find_first_of("|\r\n") == std::string::npos &&
      legal.find(kLegalBreak) == std::string::npos) {
    w.Plain("Legal", legal);
  } else {
    const std::string plain = text::StringReplace(legal, kCRLF, kLegalBreak);
    if (HasLineOrBar(plain) || text::StringReplace(plain, kLegalBreak, kCRLF) != legal) {
      w.Plain("Legal", BlankSeparators(plain, "|\r\n"));
      w.Exact("Legal", EscapeExact(legal));
    } else {
      w.Plain("Legal", plain);
    }
  }
  w.Finish();
}

// The record text and its flags.
void AppendStoredRecordText(const TAnalysisIndex& r, std::string& out) {
  AppendRecordText(r, out);
  out.append("IsActivePrior=").append(BoolToText(r.IsActivePrior));
  out.append("|IsHidden=").append(BoolToText(r.IsHidden));
  out.append("|IsAddedByLienSearch=").append(BoolToText(r.IsAddedByLienSearch)).append("|");
}

}  // namespace

std::string TAnalysisLand::SaveToText() const {
  std::string text;
  AppendLandText(*this, text);
  return text;
}

void TAnalysisLand::LoadFromText(std::string_view text) {
  const TKeyValues values(text::StringReplace(text, kLandSeparator, kCRLF));
  for (int i = 0; i < kValueCount; ++i) {
    Values[static_cast<size_t>(i)] = Variant(ValueOf(values, "LANDFIELD" + std::to_string(i)));
  }
}

// ---- TAnalysisIndex ----

std::string TAnalysisIndex::GetText() const {
  std::string text;
  AppendRecordText(*this, text);
  return text;
}

std::string TAnalysisIndex::SaveToText() const {
  std::string text;
  AppendStoredRecordText(*this, text);
  return text;
}

// A field that does not convert keeps its value; the fields after it are still read.
void TAnalysisIndex::LoadFromText(std::string_view text) {
  const TKeyValues values(text::StringReplace(text, "|", kCRLF));
  auto value = [&](const char* key) { return ValueOf(values, key); };
  iRecordID = StrToIntLoose(value("iRecordID"));
  ReadDate(value("Date"), Date);
  BookType = value("BookType");
  Book = value("Book");
  Page = value("Page");
  DocType = value("DocType");
  ImageID = StrToIntLoose(value("ImageID"));
  Doc = value("Doc");
  ReadDate(value("InstrDate"), InstrDate);
  std::string amount = value("Consideration");
  std::erase_if(amount, [](char c) { return c == '$' || c == ','; });
  rtl::TryStrToCurr(amount, Consideration);
  RBookType = value("RBookType");
  RBook = value("RBook");
  RPage = value("RPage");
  RDoc = value("RDoc");
  for (const auto& [key, names] : {std::pair<const char*, rtl::TStringList*>{"Grantors", &Grantors},
                                   {"Grantees", &Grantees}}) {
    const std::string exactKey = std::string(key) + "%";
    if (values.Has(exactKey)) {
      UnescapeNames(values.Value(exactKey), *names);
    } else {
      names->SetCommaText(values.Value(key));
    }
  }
  // An empty land text ends the lands, as it always did; lands written now are never empty.
  Lands.clear();
  for (int k = 0;; ++k) {
    const std::string& land = values.Value("Lands" + std::to_string(k));
    if (land.empty()) break;
    auto item = std::make_unique<TAnalysisLand>();
    item->LoadFromText(land);
    Lands.push_back(std::move(item));
  }
  IsHidden = TextToBool(values.Value("IsHidden"));
  IsActivePrior = TextToBool(values.Value("IsActivePrior"));
  IsAddedByLienSearch = TextToBool(values.Value("IsAddedByLienSearch"));
  if (values.Has("Legal%")) {
    Legal = UnescapeExact(values.Value("Legal%"));
  } else {
    Legal = text::StringReplace(values.Value("Legal"), kLegalBreak, kCRLF);
  }
}

// ---- TAnalysis ----

namespace {

// Asks the system for the pages of a large buffer in one go. A text of many megabytes is new
// memory each time, which the system otherwise hands over a page at a time as it is first
// written; on virtual machines each of those faults can cost more than writing the page. Huge
// pages where the system allows them: a 50 MB text then takes some 25 faults instead of some
// 12,000, which made the largest orders' text many times slower to store than a small one's.
constexpr size_t kLargeText = size_t{4} << 20;

void TakePagesAtOnce(char* data, size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  // Only hints: where the system does not know them, the pages come as they are written.
  if (to > from) {
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)size;
#endif
}

class TStoredWriter {
 public:
  void Line(const std::string& key, std::string_view value) {
    text_.append(key).append("=").append(value).append(kCRLF);
  }
  // A record's line, its text written in place (it never holds a line break).
  void Record(size_t i, const TAnalysisIndex& record) {
    AppendNumbered(text_, "Index_", i);
    text_ += '=';
    AppendStoredRecordText(record, text_);
    text_.append(kCRLF);
  }
  // Sizes the text once from the first `lines` lines of `total`, so a text of many megabytes
  // is not copied as it grows.
  void Expect(size_t lines, size_t total) {
    if (lines == 0 || total <= lines) return;
    const size_t expected = text_.size() / lines * total * 9 / 8;
    if (expected < kLargeText) return;
    text_.reserve(expected);
    TakePagesAtOnce(text_.data(), text_.capacity());
  }
  // An exception record text holding a bare line break would split its line.
  void Finding(const std::string& key, const TExcept& item) {
    const std::string text = item.SaveToText();
    if (text.find_first_of("\r\n") == std::string::npos) {
      Line(key, text);
    } else {
      Line(key, BlankSeparators(text, "\r\n"));
      Line(key + "%", EscapeExact(text));
    }
  }
  void Note(const std::string& key, const std::string& value) {
    const std::string plain = NoteText(value);
    Line(key, BlankSeparators(plain, "\r\n"));
    if (plain.find_first_of("\r\n") != std::string::npos ||
        text::StringReplace(plain, "|", kCRLF) != value) {
      Line(key + "%", EscapeExact(value));
    }
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

std::string TAnalysis::SaveToText() const {
  TStoredWriter w;
  constexpr size_t kSample = 64;
  for (size_t i = 0; i < Indexes.size(); ++i) {
    if (i == kSample) w.Expect(kSample, Indexes.size());
    AskAheadIn(Indexes, i);
    w.Record(i, *Indexes[i]);
    const TExceptList& items = Indexes[i]->Exceptions;
    for (size_t m = 0; m < items.size(); ++m) {
      w.Finding("Index_" + std::to_string(i) + "_Exception_" + std::to_string(m), *items[m]);
    }
  }
  for (size_t n = 0; n < ViolatedRules.size(); ++n) {
    w.Finding("ViolatedRule_" + std::to_string(n), *ViolatedRules[n]);
  }
  for (size_t n = 0; n < AddedManually.size(); ++n) {
    w.Finding("AddedManually_" + std::to_string(n), *AddedManually[n]);
  }
  w.Note("Notes_", Notes);
  w.Note("Buyers_", Buyers);
  w.Note("Others_", Others);
  return w.Take();
}

void TAnalysis::LoadFromText(std::string_view text) {
  Clear();
  const TKeyValues values(text);
  auto finding = [&](const std::string& key) {
    auto item = std::make_unique<TExcept>();
    item->LoadFromText(ValueOf(values, key));
    return item;
  };
  for (int i = 0;; ++i) {
    const std::string key = "Index_" + std::to_string(i);
    const std::string& recordText = values.Value(key);
    if (recordText.empty()) break;
    auto record = std::make_unique<TAnalysisIndex>();
    record->LoadFromText(recordText);
    for (int m = 0;; ++m) {
      const std::string itemKey = key + "_Exception_" + std::to_string(m);
      if (values.Value(itemKey).empty()) break;
      auto item = finding(itemKey);
      item->SetIndex(record.get());
      record->Exceptions.push_back(std::move(item));
    }
    Indexes.push_back(std::move(record));
  }
  for (auto [prefix, list] : {std::pair<const char*, TExceptList*>{"ViolatedRule_", &ViolatedRules},
                              {"AddedManually_", &AddedManually}}) {
    for (int n = 0;; ++n) {
      const std::string key = prefix + std::to_string(n);
      if (values.Value(key).empty()) break;
      list->push_back(finding(key));
    }
  }
  for (auto [key, field] : {std::pair<const char*, std::string*>{"Notes_", &Notes},
                            {"Buyers_", &Buyers},
                            {"Others_", &Others}}) {
    const std::string exactKey = std::string(key) + "%";
    if (values.Has(exactKey)) {
      *field = UnescapeExact(values.Value(exactKey));
    } else if (!values.Value(key).empty()) {
      *field = text::StringReplace(values.Value(key), "|", kCRLF);
    }
  }
}

// ---- TChanged ----

namespace {

// Record texts without flags, sorted ignoring case, each with its record.
void SortedTexts(const std::vector<std::unique_ptr<TAnalysisIndex>>& records,
                 rtl::TStringList& list) {
  list.SetSorted(true);
  list.SetDuplicates(rtl::TDuplicates::dupAccept);
  for (const auto& record : records) list.AddObject(record->GetText(), record.get());
}

TAnalysisIndex* Twin(const rtl::TStringList& list, std::string_view text) {
  int index = 0;
  return list.Find(text, index) ? static_cast<TAnalysisIndex*>(list.Objects(index)) : nullptr;
}

bool HasType(const TExceptList& items, std::string_view typeUuid) {
  return std::any_of(items.begin(), items.end(),
                     [&](const auto& item) { return item->TypeUUid == typeUuid; });
}

// The examiner's edits of a finding carried over to its successor.
void TakeOver(TExcept& target, const TExcept& edited) {
  target.Description = edited.Description;
  target.Requirement = edited.Requirement;
  target.Exception = edited.Exception;
  target.SetApply(edited.Apply());
  target.Score = edited.Score;
  target.Color = edited.Color;
  target.SetIgnore(edited.Ignore());
  target.Position = edited.Position;  // after Apply and Ignore, which reset it
  target.Manual = edited.Manual;
  target.iRecIdOfIndex = edited.iRecIdOfIndex;
}

}  // namespace

void TChanged::Compare(TAnalysis& analysis) {
  Clear();
  PriorAnalysis = std::make_unique<TAnalysis>();
  PriorAnalysis->LoadFromText(analysis.PriorAnalysis);
  TAnalysis& prior = *PriorAnalysis;

  rtl::TStringList current;
  rtl::TStringList previous;
  SortedTexts(analysis.Indexes, current);
  SortedTexts(prior.Indexes, previous);

  for (int i = 0; i < current.Count(); ++i) {
    auto* q = static_cast<TAnalysisIndex*>(current.Objects(i));
    TAnalysisIndex* r = Twin(previous, current[i]);
    if (!r) {
      NewIndexes.push_back(q);
      continue;
    }
    q->Buyers = prior.Buyers;
    r->Buyers = prior.Buyers;
    if (!r->IsHidden) {
      const bool newType =
          std::any_of(q->Exceptions.begin(), q->Exceptions.end(),
                      [&](const auto& f) { return !HasType(r->Exceptions, f->TypeUUid); });
      if (newType) NewIndexes.push_back(q);
      for (size_t m = r->Exceptions.size(); m-- > 0;) {
        const TExcept& e = *r->Exceptions[m];
        if (e.Manual) {
          q->Exceptions.push_back(e.CloneFor(q));
        } else {
          auto f = std::find_if(q->Exceptions.begin(), q->Exceptions.end(),
                                [&](const auto& item) { return item->TypeUUid == e.TypeUUid; });
          if (f == q->Exceptions.end()) continue;
          TakeOver(**f, e);
        }
        r->Exceptions.erase(r->Exceptions.begin() + static_cast<std::ptrdiff_t>(m));
      }
      if (!r->Exceptions.empty()) OldIndexes.push_back(r);
    }
    q->IsActivePrior = r->IsActivePrior;
    q->IsHidden = r->IsHidden;
  }
  for (int i = 0; i < previous.Count(); ++i) {
    if (!Twin(current, previous[i])) {
      OldIndexes.push_back(static_cast<TAnalysisIndex*>(previous.Objects(i)));
    }
  }

  // Rule violations, matched by their type.
  for (const auto& item : analysis.ViolatedRules) {
    auto before = std::find_if(prior.ViolatedRules.begin(), prior.ViolatedRules.end(),
                               [&](const auto& p) { return p->TypeUUid == item->TypeUUid; });
    if (before != prior.ViolatedRules.end()) {
      item->Assign(**before);
    } else {
      NewExceptions.push_back(item.get());
    }
  }
  for (const auto& item : prior.ViolatedRules) {
    if (!HasType(analysis.ViolatedRules, item->TypeUUid)) OldExceptions.push_back(item.get());
  }

  // Manual findings, each with its own copy of the record it names, when that is still here.
  for (const auto& e : prior.AddedManually) {
    TAnalysisIndex* record = nullptr;
    if (e->iRecIdOfIndex > 0) {
      for (const auto& candidate : analysis.Indexes) {
        if (candidate->iRecordID == e->iRecIdOfIndex) {
          record = candidate.get();
          break;
        }
      }
    }
    TExcept source;
    source.Assign(*e);
    source.Manual = e->Manual;
    source.TypeUUid = e->TypeUUid;
    if (record) source.SetIndex(record);
    analysis.AddedManually.push_back(source.CloneFor(nullptr));
  }

  analysis.Notes = prior.Notes;
  analysis.Buyers = prior.Buyers;
  analysis.Others = prior.Others;
}

}  // namespace corvinel
