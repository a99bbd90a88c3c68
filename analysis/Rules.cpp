// A rule drives its own script engine: compiled anew, with the host functions registered, for
// every execution, so each run starts with empty variables.
#include "analysis/Rules.h"

#include <exception>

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
    AskAheadIn(Indexes, static_cast<size_t>(i));
  }
  return *Indexes[static_cast<size_t>(i)];
}

void TRule::DoField(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  result = UpperText(index.GetFieldValue(params[1]->ToText()));
}

void TRule::DoLandField(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  const int land = ZeroBased(*params[1]);
  if (land < 0 || land >= Count(index.Lands.size())) ListIndexError(land);
  result = UpperText(index.Lands[static_cast<size_t>(land)]->GetValue(params[2]->ToText()));
}

void TRule::DoGrantor(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  result = Variant(text::AnsiUpperCase(index.Grantors[ZeroBased(*params[1])]));
}

void TRule::DoGrantee(TParams params, Variant& result) {
  const TAnalysisIndex& index = IndexArg(*params[0]);
  result = Variant(text::AnsiUpperCase(index.Grantees[ZeroBased(*params[1])]));
}

void TRule::DoIndexCount(TParams, Variant& result) { result = Variant(Count(Indexes.size())); }

void TRule::DoLandCount(TParams params, Variant& result) {
  result = Variant(Count(IndexArg(*params[0]).Lands.size()));
}

void TRule::DoGrantorCount(TParams params, Variant& result) {
  result = Variant(int32_t{IndexArg(*params[0]).Grantors.Count()});
}

void TRule::DoGranteeCount(TParams params, Variant& result) {
  result = Variant(int32_t{IndexArg(*params[0]).Grantees.Count()});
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
