// A rule drives its own script engine: compiled anew, with the host functions registered, for
// every execution, so each run starts with empty variables.
#include "analysis/Rules.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "analysis/Analysis.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "script/Script.h"
#include "script/Variant.h"

namespace corvinel {

namespace {

// A script argument counted from 1, as a list position counted from 0. The engine's arithmetic
// does the subtraction, so a text holding a number works too.
int ZeroBased(const Variant& value) { return VarSubtract(value, Variant(int32_t{1})).ToInteger(); }

[[noreturn]] void ListIndexError(int index) {
  throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

// Read in place: copying a record's text value would write its reference count, and with it
// the record's memory, on every visit of every rule.
Variant UpperText(const Variant& value) {
  if (value.Kind() == TVarKind::Text) return Variant(text::AnsiUpperCase(value.AsText()));
  return value;
}

int32_t Count(size_t n) { return static_cast<int32_t>(n); }

}  // namespace

TRule::TRule(TAnalysis* analysis) : Script(std::make_unique<TScript>()), Analysis(analysis) {}

TRule::~TRule() = default;

void TRule::Compile() {
  ErrorLine = -1;
  Script->Clear();
  std::string text;
  for (int i = 0; i < Code.Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += Code[i];
  }
  try {
    Script->Compile(text);
  } catch (...) {
    ErrorLine = Script->LineIndex();
    Script->Clear();
    throw;
  }
  auto handler = [this](void (TRule::*method)(TParams, Variant&)) {
    return [this, method](TExternalFunction&, TParams params, Variant& result) {
      (this->*method)(params, result);
    };
  };
  Script->AddExternalFunction("FIELD", 2, handler(&TRule::DoField));
  Script->AddExternalFunction("LAND_FIELD", 3, handler(&TRule::DoLandField));
  Script->AddExternalFunction("GRANTOR", 2, handler(&TRule::DoGrantor));
  Script->AddExternalFunction("GRANTEE", 2, handler(&TRule::DoGrantee));
  Script->AddExternalFunction("INDEX_COUNT", 0, handler(&TRule::DoIndexCount));
  Script->AddExternalFunction("LAND_COUNT", 1, handler(&TRule::DoLandCount));
  Script->AddExternalFunction("GRANTOR_COUNT", 1, handler(&TRule::DoGrantorCount));
  Script->AddExternalFunction("GRANTEE_COUNT", 1, handler(&TRule::DoGranteeCount));
  Script->AddExternalFunction("FLAG_INDEX", 1, handler(&TRule::DoFlagIndex));
}

bool TRule::Execute() {
  if (InActive) return false;
  Variant result;
  try {
    struct TRelease {
      TRule& rule;
      ~TRelease() {
        rule.Indexes.clear();
        rule.Flagged.clear();
      }
    };
    Compile();
    Script->Prepare();
    Indexes.clear();
    lastIndex_ = -1;
    read_ = TReadParts();
    for (const auto& index : Analysis->Indexes) Indexes.push_back(index.get());
    Flagged.assign(Indexes.size(), false);
    TRelease release{*this};
    Script->Execute("", result);
  } catch (const std::exception& e) {
    Analysis->ShowMessage("Error executing rule " + Name + ": " + e.what());
    return false;
  }
  return result.IsTrue();
}

TAnalysisIndex& TRule::IndexArg(const Variant& value) {
  const int i = ZeroBased(value);
  if (i < 0 || i >= Count(Indexes.size())) ListIndexError(i);
  // A script walks the records in turn, and twenty rules each walk them all: a large order's
  // records do not stay in the cache from one rule to the next.
  if (i != lastIndex_) {
    lastIndex_ = i;
    AskAhead(static_cast<size_t>(i));
  }
  return *Indexes[static_cast<size_t>(i)];
}

namespace {

// Adds the cache line of `offset` to the `parts` offsets in `at`, while there is room.
template <size_t N>
void AddPart(uint16_t (&at)[N], uint8_t& parts, size_t offset) {
  for (size_t p = 0; p < parts; ++p)
    if (at[p] / 64 == offset / 64) return;
  if (parts < N) at[parts++] = static_cast<uint16_t>(offset);
}

// Where the record field named by IndexFieldNames[i] lies, as GetFieldValue reads it.
std::pair<const void*, size_t> FieldOf(const TAnalysisIndex& r, size_t i) {
  auto at = [](const auto& field) { return std::pair<const void*, size_t>(&field, sizeof field); };
  const std::pair<const void*, size_t> fields[] = {
      at(r.Date),  at(r.BookType),  at(r.Book),          at(r.Page),      at(r.DocType),
      at(r.Doc),   at(r.InstrDate), at(r.Consideration), at(r.RBookType), at(r.RBook),
      at(r.RPage), at(r.RDocType),  at(r.RDoc)};
  static_assert(std::size(fields) == IndexFieldNames.size());
  return fields[i];
}

// The first records of a walk show which parts the script reads; later ones only use that.
constexpr int kLearningRecords = 32;

}  // namespace

// Only the parts of a record that the script reads are asked for: all of every record and land
// in each of twenty walks is some 2 GB of memory traffic in a run over 100,000 records.
void TRule::ReadPart(const TAnalysisIndex& index, const void* part, size_t size) {
  if (lastIndex_ >= kLearningRecords) return;
  const size_t offset =
      static_cast<size_t>(static_cast<const char*>(part) - reinterpret_cast<const char*>(&index));
  AddPart(read_.recordAt, read_.recordParts, offset);
  AddPart(read_.recordAt, read_.recordParts, offset + size - 1);
}

void TRule::ReadLandPart(const TAnalysisLand& land, const Variant& value) {
  if (lastIndex_ >= kLearningRecords) return;
  const size_t offset = static_cast<size_t>(reinterpret_cast<const char*>(&value) -
                                            reinterpret_cast<const char*>(&land));
  AddPart(read_.landAt, read_.landParts, offset);
}

// Asked in stages, as where a record's lists and lands live is read from the record: the
// record's parts far ahead, its lists nearer, its land's parts just before.
void TRule::AskAhead(size_t i) const {
  const size_t count = Indexes.size();
  if (i + 16 < count) {
    const char* r = reinterpret_cast<const char*>(Indexes[i + 16]);
    for (size_t p = 0; p < read_.recordParts; ++p) __builtin_prefetch(r + read_.recordAt[p]);
  }
  if (i + 8 < count) {
    const TAnalysisIndex& r = *Indexes[i + 8];
    if (read_.grantors && r.Grantors.Count() > 0) __builtin_prefetch(&r.Grantors[0]);
    if (read_.grantees && r.Grantees.Count() > 0) __builtin_prefetch(&r.Grantees[0]);
    if (read_.landParts > 0 && !r.Lands.empty()) __builtin_prefetch(r.Lands.data());
  }
  if (i + 4 < count && read_.landParts > 0) {
    const TAnalysisIndex& r = *Indexes[i + 4];
    if (!r.Lands.empty()) {
      const char* land = reinterpret_cast<const char*>(r.Lands.front().get());
      for (size_t p = 0; p < read_.landParts; ++p) __builtin_prefetch(land + read_.landAt[p]);
    }
  }
}

void TRule::DoField(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  const std::string name = params[1]->ToText();
  result = UpperText(index.GetFieldValue(name));  // raises for a name of no field
  if (lastIndex_ < kLearningRecords) {
    const auto known = std::find(IndexFieldNames.begin(), IndexFieldNames.end(), name);
    if (known != IndexFieldNames.end()) {
      const auto [part, size] =
          FieldOf(index, static_cast<size_t>(known - IndexFieldNames.begin()));
      ReadPart(index, part, size);
    }
  }
}

void TRule::DoLandField(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  const int land = ZeroBased(*params[1]);
  ReadPart(index, &index.Lands, sizeof(index.Lands));
  if (land < 0 || land >= Count(index.Lands.size())) ListIndexError(land);
  const TAnalysisLand& read = *index.Lands[static_cast<size_t>(land)];
  const Variant& value = read.GetValue(params[2]->ToText());
  result = UpperText(value);
  ReadLandPart(read, value);
}

void TRule::DoGrantor(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  ReadPart(index, &index.Grantors, sizeof(index.Grantors));
  read_.grantors = true;
  result = Variant(text::AnsiUpperCase(index.Grantors[ZeroBased(*params[1])]));
}

void TRule::DoGrantee(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  ReadPart(index, &index.Grantees, sizeof(index.Grantees));
  read_.grantees = true;
  result = Variant(text::AnsiUpperCase(index.Grantees[ZeroBased(*params[1])]));
}

void TRule::DoIndexCount(TParams, Variant& result) { result = Variant(Count(Indexes.size())); }

void TRule::DoLandCount(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  ReadPart(index, &index.Lands, sizeof(index.Lands));
  result = Variant(Count(index.Lands.size()));
}

void TRule::DoGrantorCount(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  ReadPart(index, &index.Grantors, sizeof(index.Grantors));
  result = Variant(int32_t{index.Grantors.Count()});
}

void TRule::DoGranteeCount(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  ReadPart(index, &index.Grantees, sizeof(index.Grantees));
  result = Variant(int32_t{index.Grantees.Count()});
}

void TRule::DoFlagIndex(TParams params, Variant& result) {
  TAnalysisIndex& index = IndexArg(*params[0]);
  const size_t i = static_cast<size_t>(ZeroBased(*params[0]));
  if (Flagged[i]) return;  // once per record; the result stays as handed in
  index.Exceptions.push_back(Exception->CloneFor(&index));
  Flagged[i] = true;
  result = Variant(true);
}

}  // namespace corvinel
