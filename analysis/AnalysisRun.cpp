// The analysis run: loading the selected records, the chain of title, encumbrances and their
// releases, special, prior and misc records, the rules, and the score with the findings lists.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "analysis/Analysis.h"
#include "analysis/ExceptionTemplates.h"
#include "analysis/Owners.h"
#include "analysis/ParseLegal.h"
#include "analysis/Rules.h"
#include "core/Conversions.h"
#include "core/Index.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/QuickSort.h"
#include "platform/text/Text.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace {

// Before every real record: the cutoff when no prior is active.
constexpr rtl::TDateTime kNoCutoff = -149000.0;

bool InList(const rtl::TStringList& list, std::string_view s) { return list.IndexOf(s) >= 0; }

// What of a name must agree for two names to match without nicknames and sound-alikes, folded
// as the string lists compare: the last name, and the first and middle names as far as the
// matching options let them differ (an initial, or nothing at all when a blank one matches).
std::string NameKey(std::string_view name, const TNameMatching& matching) {
  TName parsed;
  parsed.Parse(name);
  auto part = [](const std::string& text, bool initial, bool blank) {
    if (blank) return std::string();
    return initial ? text.substr(0, 1) : text;
  };
  std::string key = parsed.Last;
  key += '\x01';
  key += part(parsed.First, matching.FirstInitial, matching.FirstBlank);
  key += '\x01';
  key += part(parsed.Middle, matching.MiddleInitial, matching.MiddleBlank);
  return text::AnsiUpperCase(key);
}

using TIndexMap = std::unordered_map<const TAnalysisIndex*, TAnalysisIndex*>;

TAnalysisIndexRefs Remap(const TAnalysisIndexRefs& refs, const TIndexMap& map) {
  TAnalysisIndexRefs result;
  result.reserve(refs.size());
  for (const TAnalysisIndex* r : refs) {
    auto it = map.find(r);
    if (it != map.end()) result.push_back(it->second);
  }
  return result;
}

// A copy of an item. An item bound to a record of the analysis is bound to `boundTo`'s record
// (its copy, or the record itself when the records stay); any other item gets its own copy of
// its record (TExcept::Assign).
template <typename TBoundTo>
std::unique_ptr<TExcept> CopyItem(const TExcept& source, const TBoundTo& boundTo) {
  auto item = std::make_unique<TExcept>();
  TAnalysisIndex* bound = source.Index() ? boundTo(source.Index()) : nullptr;
  if (bound) {
    item->Description = source.Description;
    item->Requirement = source.Requirement;
    item->Exception = source.Exception;
    item->SetApply(source.Apply());
    item->Score = source.Score;
    item->Color = source.Color;
    item->SetIgnore(source.Ignore());
    item->Position = source.Position;
    item->Manual = source.Manual;
    item->iRecIdOfIndex = source.iRecIdOfIndex;
    item->SetIndex(bound);
  } else {
    item->Assign(source);
  }
  item->TypeUUid = source.TypeUUid;
  return item;
}

// A deep copy of the records and results; lists refer to the copied records. Changed and Owners
// start empty: the run rebuilds both.
TAnalysisResults CopyResults(const TAnalysisResults& source) {
  TAnalysisResults copy;
  TIndexMap map;
  auto copyOf = [&map](const TAnalysisIndex* index) -> TAnalysisIndex* {
    auto it = map.find(index);
    return it == map.end() ? nullptr : it->second;
  };
  map.reserve(source.Indexes.size());
  copy.Indexes.reserve(source.Indexes.size());
  for (const auto& index : source.Indexes) {
    auto c = std::make_unique<TAnalysisIndex>();
    c->Assign(*index);
    c->Buyers = index->Buyers;
    map[index.get()] = c.get();
    copy.Indexes.push_back(std::move(c));
  }
  for (size_t i = 0; i < source.Indexes.size(); ++i) {
    const TAnalysisIndex& from = *source.Indexes[i];
    TAnalysisIndex& to = *copy.Indexes[i];
    to.Releases = Remap(from.Releases, map);
    for (const auto& e : from.Exceptions) to.Exceptions.push_back(CopyItem(*e, copyOf));
  }
  copy.Chain = Remap(source.Chain, map);
  copy.ChainByDate = Remap(source.ChainByDate, map);
  copy.Liens = Remap(source.Liens, map);
  copy.Judgements = Remap(source.Judgements, map);
  copy.OpenEncumbrances = Remap(source.OpenEncumbrances, map);
  copy.SpecialIndexes = Remap(source.SpecialIndexes, map);
  copy.PriorIndexes = Remap(source.PriorIndexes, map);
  copy.MiscIndexes = Remap(source.MiscIndexes, map);
  copy.HiddenIndexes = Remap(source.HiddenIndexes, map);
  for (const auto& e : source.ViolatedRules) copy.ViolatedRules.push_back(CopyItem(*e, copyOf));
  for (const auto& e : source.AddedManually) copy.AddedManually.push_back(CopyItem(*e, copyOf));
  copy.Vesting = source.Vesting;
  copy.CutoffDate = source.CutoffDate;
  copy.Notes = source.Notes;
  copy.Buyers = source.Buyers;
  copy.Others = source.Others;
  return copy;
}

// What a run without the lien search needs to undo itself. Such a run only adds records and
// changes the parts of a record kept in TRecordState, so the records stay where they are and
// only those parts are put aside: copying every record for a rollback that hardly ever happens
// doubled the memory a run goes through. The findings held before the run are put aside whole
// (a run may edit them) and the run works on copies of them, as it did on the copied results.
// A step that changes any other part of a record must add it to TRecordState.
class TRunUndo {
 public:
  // Everything that may fail for want of memory is done before the analysis is touched.
  explicit TRunUndo(TAnalysisResults& live) : live_(live) {
    const size_t count = live.Indexes.size();
    records_.reserve(count);
    for (const auto& index : live.Indexes) records_.push_back(index.get());
    sorted_.reserve(count);         // RecordOf sorts into it without allocating
    saved_.Indexes.reserve(count);  // Restore puts the records back without allocating
    for (TAnalysisIndex* record : records_) {
      if (!IsUntouched(*record)) states_.push_back(PutAside(*record));
    }
    TAnalysisIndexRefs* lists[] = {&live.Chain,        &live.ChainByDate,      &live.Liens,
                                   &live.Judgements,   &live.OpenEncumbrances, &live.SpecialIndexes,
                                   &live.PriorIndexes, &live.MiscIndexes,      &live.HiddenIndexes};
    TAnalysisIndexRefs* savedLists[] = {
        &saved_.Chain,        &saved_.ChainByDate,      &saved_.Liens,
        &saved_.Judgements,   &saved_.OpenEncumbrances, &saved_.SpecialIndexes,
        &saved_.PriorIndexes, &saved_.MiscIndexes,      &saved_.HiddenIndexes};
    TAnalysisIndexRefs kept[std::size(lists)];
    for (size_t l = 0; l < std::size(lists); ++l) {
      *savedLists[l] = *lists[l];
      kept[l] = KeptRecords(*lists[l]);
    }
    TExceptList ruleCopies = CopyAll(live.ViolatedRules);
    TExceptList manualCopies = CopyAll(live.AddedManually);
    saved_.Vesting = live.Vesting;
    saved_.CutoffDate = live.CutoffDate;
    saved_.Notes = live.Notes;
    saved_.Buyers = live.Buyers;
    saved_.Others = live.Others;

    // From here on nothing fails. The run works on copies of the findings and sees only
    // references to records of the analysis, as it did on the copied results.
    for (TRecordState& state : states_) {
      TAnalysisIndex& r = *state.record;
      std::swap(r.Exceptions, state.exceptions);
      std::swap(r.Releases, state.keptReleases);
    }
    for (size_t l = 0; l < std::size(lists); ++l) lists[l]->swap(kept[l]);
    saved_.ViolatedRules.swap(live.ViolatedRules);
    live.ViolatedRules.swap(ruleCopies);
    saved_.AddedManually.swap(live.AddedManually);
    live.AddedManually.swap(manualCopies);
    // The run starts with an empty comparison and no lien search subjects, and rebuilds both.
    std::swap(live.Changed, saved_.Changed);
    std::swap(live.Owners, saved_.Owners);
  }

  // Puts the analysis back as it was before the run; the records the run added are freed.
  void Restore() noexcept {
    for (auto& index : live_.Indexes) {
      if (RecordOf(index.get())) index.release();
      else index.reset();  // added by the run
    }
    live_.Indexes.clear();
    for (TAnalysisIndex* record : records_) {
      Untouch(*record);
      saved_.Indexes.emplace_back(record);
    }
    for (TRecordState& state : states_) TakeBack(state);
    states_.clear();
    live_ = std::move(saved_);
  }

 private:
  // What a run may change in a record it did not make, apart from its findings.
  struct TParts {
    rtl::TStringList missingParties;
    TAnalysisIndexRefs releases;
    std::string buyers;
    uint8_t assType = 0;
    bool released = false;
    bool inChain = false;
    bool isSpecial = false;
    bool isPrior = false;
    bool isActivePrior = false;
    bool isHidden = false;
    bool isAddedByLienSearch = false;
  };
  struct TRecordState {
    TAnalysisIndex* record = nullptr;
    TExceptList exceptions;  // copies until the run starts, then the record's own items
    TParts parts;
    TAnalysisIndexRefs keptReleases;  // the ones the run sees, until it starts
  };

  // Calls `f(record part, kept part)` for each of TParts, the one list of them.
  template <class TRecord, class TKept, class F>
  static void EachPart(TRecord& r, TKept& p, F f) {
    f(r.MissingParties, p.missingParties);
    f(r.Releases, p.releases);
    f(r.Buyers, p.buyers);
    f(r.AssType, p.assType);
    f(r.Released, p.released);
    f(r.InChain, p.inChain);
    f(r.IsSpecial, p.isSpecial);
    f(r.IsPrior, p.isPrior);
    f(r.IsActivePrior, p.isActivePrior);
    f(r.IsHidden, p.isHidden);
    f(r.IsAddedByLienSearch, p.isAddedByLienSearch);
  }

  static bool IsUntouched(const TAnalysisIndex& r) {
    return r.Exceptions.empty() && r.MissingParties.Count() == 0 && r.Releases.empty() &&
           r.Buyers.empty() && r.AssType == 0 && !r.Released && !r.InChain && !r.IsSpecial &&
           !r.IsPrior && !r.IsActivePrior && !r.IsHidden && !r.IsAddedByLienSearch;
  }

  // Back to what an untouched record holds (moving from empty parts allocates nothing).
  static void Untouch(TAnalysisIndex& r) noexcept {
    r.Exceptions.clear();
    TParts untouched;
    EachPart(r, untouched, [](auto& part, auto& kept) {
      if constexpr (std::is_same_v<std::decay_t<decltype(part)>, rtl::TStringList>)
        part.Clear();  // the list keeps its own sorting
      else part = std::move(kept);
    });
  }

  // `index` when it is one of the analysis's records, else nullptr.
  TAnalysisIndex* RecordOf(const TAnalysisIndex* index) noexcept {
    if (sorted_.size() != records_.size()) {
      sorted_ = records_;  // within the reserved room
      std::sort(sorted_.begin(), sorted_.end(), std::less<TAnalysisIndex*>());
    }
    auto it =
        std::lower_bound(sorted_.begin(), sorted_.end(), index, std::less<const TAnalysisIndex*>());
    return it != sorted_.end() && *it == index ? *it : nullptr;
  }

  TExceptList CopyAll(const TExceptList& items) {
    TExceptList copies;
    copies.reserve(items.size());
    for (const auto& e : items)
      copies.push_back(
          CopyItem(*e, [this](const TAnalysisIndex* index) { return RecordOf(index); }));
    return copies;
  }

  TAnalysisIndexRefs KeptRecords(const TAnalysisIndexRefs& refs) {
    TAnalysisIndexRefs kept;
    kept.reserve(refs.size());
    for (TAnalysisIndex* r : refs)
      if (RecordOf(r)) kept.push_back(r);
    return kept;
  }

  TRecordState PutAside(const TAnalysisIndex& r) {
    TRecordState state;
    state.record = const_cast<TAnalysisIndex*>(&r);
    state.exceptions = CopyAll(r.Exceptions);
    EachPart(r, state.parts, [](const auto& part, auto& kept) { kept = part; });
    state.keptReleases = KeptRecords(r.Releases);
    return state;
  }

  static void TakeBack(TRecordState& state) noexcept {
    TAnalysisIndex& r = *state.record;
    r.Exceptions = std::move(state.exceptions);
    EachPart(r, state.parts, [](auto& part, auto& kept) { part = std::move(kept); });
  }

  TAnalysisResults& live_;
  TAnalysisResults saved_;                // everything but the records, which stay in live_
  std::vector<TAnalysisIndex*> records_;  // the records before the run, in their order
  std::vector<TAnalysisIndex*> sorted_;   // the same, sorted, once a look-up needs it
  std::vector<TRecordState> states_;      // of the records a run has touched before
};

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

}  // namespace

// ---- TAnalysisResults ----

TAnalysisResults::TAnalysisResults()
    : Changed(std::make_unique<TChanged>()), Owners(std::make_unique<TOwners>()) {}
TAnalysisResults::~TAnalysisResults() = default;
TAnalysisResults::TAnalysisResults(TAnalysisResults&&) noexcept = default;
TAnalysisResults& TAnalysisResults::operator=(TAnalysisResults&&) noexcept = default;

// ---- TAnalysis ----

TAnalysis::TAnalysis() = default;

TAnalysis::~TAnalysis() {
  // The comparison refers to our records; let it go before them.
  if (Changed) Changed->Clear();
}

std::unique_ptr<TRuleSettings> TAnalysis::CreateRule() { return std::make_unique<TRule>(this); }

void TAnalysis::ShowMessage(const std::string& text) const { ui::Ui().ShowMessage(text); }

int TAnalysis::IndexOf(const TAnalysisIndex* index) const {
  for (size_t i = 0; i < Indexes.size(); ++i)
    if (Indexes[i].get() == index) return static_cast<int>(i);
  return -1;
}

void TAnalysis::Clear() {
  Chain.clear();
  Liens.clear();
  Judgements.clear();
  MiscIndexes.clear();
  OpenEncumbrances.clear();
  SpecialIndexes.clear();
  PriorIndexes.clear();
  HiddenIndexes.clear();
  ViolatedRules.clear();
  AddedManually.clear();
  Vesting.clear();
  // Both refer to the records freed below; a stale list would point at freed memory.
  ChainByDate.clear();
  Changed->Clear();
  Indexes.clear();
}

void TAnalysis::Analyze(bool lienSearch) {
  // All or nothing: a step that fails leaves the analysis as it was.
  if (lienSearch) {
    // The lien search replaces the records it found before, so it runs on a copy of them all.
    TAnalysisResults saved = CopyResults(*this);
    std::swap(static_cast<TAnalysisResults&>(*this), saved);
    try {
      RunSteps(lienSearch);
    } catch (...) {
      std::swap(static_cast<TAnalysisResults&>(*this), saved);
      throw;
    }
    return;
  }
  TRunUndo undo(*this);
  try {
    RunSteps(lienSearch);
  } catch (...) {
    undo.Restore();
    throw;
  }
}

void TAnalysis::RunSteps(bool lienSearch) {
  BuildChainOfTitle();
  if (lienSearch) LienSearch();
  else if (!PriorAnalysis.empty()) CarryLienSearchRecords();
  ClassifyEncumbrances();
  MoveReleasesInFront();
  ClassifySpecialPriorMisc();
  RunRules();
  if (!PriorAnalysis.empty()) Changed->Compare(*this);
  else Changed->Clear();
  for (const auto& index : Indexes)
    if (index->IsHidden) HiddenIndexes.push_back(index.get());
}

namespace {

// The chain records by the keys of their grantors' names (NameKey), so that the walk finds the
// records that may continue a conveyance without testing every later one: that grew with the
// square of the chain. The walk takes records from the part of the chain not walked yet, whose
// order among themselves never changes, so that part is the chain's first order without the
// records walked.
class TKeyedChain {
 public:
  TKeyedChain(const TAnalysisIndexRefs& chain, const TNameMatching& matching) : records_(chain) {
    walked_.assign(chain.size(), false);
    positionOf_.reserve(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
      positionOf_.emplace(chain[i], i);
      for (int k = 0; k < chain[i]->Grantors.Count(); ++k) {
        std::vector<size_t>& at = byKey_[NameKey(chain[i]->Grantors[k], matching)];
        if (at.empty() || at.back() != i) at.push_back(i);
      }
    }
    if (!chain.empty()) Walked(chain.front());
  }

  // `record` is now part of the walked chain.
  void Walked(const TAnalysisIndex* record) {
    const auto it = positionOf_.find(record);
    if (it != positionOf_.end()) walked_[it->second] = true;
  }

  // The records not walked yet whose grantors share one of `keys`, in chain order.
  TAnalysisIndexRefs Sharing(const std::vector<std::string>& keys) const {
    std::vector<size_t> found;
    for (const std::string& key : keys) {
      const auto it = byKey_.find(key);
      if (it == byKey_.end()) continue;
      for (size_t i : it->second)
        if (!walked_[i]) found.push_back(i);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    TAnalysisIndexRefs result;
    result.reserve(found.size());
    for (size_t i : found) result.push_back(records_[i]);
    return result;
  }

 private:
  TAnalysisIndexRefs records_;  // the chain in its first order
  std::vector<bool> walked_;
  std::unordered_map<const TAnalysisIndex*, size_t> positionOf_;
  std::unordered_map<std::string, std::vector<size_t>> byKey_;  // record positions, ascending
};

}  // namespace

void TAnalysis::BuildChainOfTitle() {
  Chain.clear();
  Owners->Clear();
  for (const auto& index : Indexes) {
    if (index->IsHidden || !InList(Conveyances, index->DocType)) continue;
    Chain.push_back(index.get());
    index->InChain = true;
  }

  // Without nicknames and sound-alikes, a grantor conveys a grantee's interest only when their
  // names' keys agree: the chain walk looks only at records that share one.
  const bool byKey = !NameMatching.NickNames && !NameMatching.Soundex;
  std::optional<TKeyedChain> keyed;
  if (byKey) keyed.emplace(Chain, NameMatching);

  const int count = static_cast<int>(Chain.size());
  for (int p = 0; p + 1 < count; ++p) {
    rtl::TStringList remaining;  // Chain[p]'s grantees not yet conveyed, in their sorted order
    for (int i = 0; i < Chain[p]->Grantees.Count(); ++i) remaining.Add(Chain[p]->Grantees[i]);
    const int granteeCount = remaining.Count();

    // Whether Chain[j] continues Chain[p]; when it does, it is moved next to it.
    auto continues = [&](int j) {
      TAnalysisIndex* next = Chain[j];
      for (int g = remaining.Count() - 1; g >= 0; --g)
        if (next->Grantors.IndexOf(remaining[g]) >= 0) remaining.Delete(g);

      // Names the plant spells differently still convey; only an inexact match is a finding.
      for (int g = 0; g < remaining.Count();) {
        bool conveyed = false;
        for (int k = 0; k < next->Grantors.Count(); ++k) {
          const std::string& grantor = next->Grantors[k];
          if (!NameMatching.Matches(grantor, remaining[g])) continue;
          if (NameMatching.Compare(grantor, remaining[g]) == nmInexact)
            next->Exceptions.push_back(ConveyanceInexact->CloneFor(next));
          remaining.Delete(g);
          conveyed = true;
          break;
        }
        if (!conveyed) ++g;
      }

      if (remaining.Count() == granteeCount) return false;
      if (remaining.Count() > 0) {
        next->Exceptions.insert(next->Exceptions.begin(), ConveyanceMissing->CloneFor(next));
        next->MissingParties.Clear();
        for (int g = 0; g < remaining.Count(); ++g) next->MissingParties.Add(remaining[g]);
      }
      if (j > p + 1) {
        next->Exceptions.push_back(ConveyanceOOO->CloneFor(next));
        Chain.erase(Chain.begin() + j);
        Chain.insert(Chain.begin() + p + 1, next);
      }
      return true;
    };

    bool continued = false;
    if (keyed) {
      std::vector<std::string> granteeKeys;
      for (int g = 0; g < remaining.Count(); ++g)
        granteeKeys.push_back(NameKey(remaining[g], NameMatching));
      for (const TAnalysisIndex* next : keyed->Sharing(granteeKeys)) {
        const auto at = std::find(Chain.begin() + p + 1, Chain.end(), next);
        if ((continued = continues(static_cast<int>(at - Chain.begin())))) break;
      }
    } else {
      for (int j = p + 1; j < count && !continued; ++j) continued = continues(j);
    }

    if (!continued) {
      TAnalysisIndex* next = Chain[p + 1];
      next->Exceptions.push_back(ConveyanceMissing->CloneFor(next));
      next->MissingParties.Clear();
      for (int g = 0; g < Chain[p]->Grantees.Count(); ++g)
        next->MissingParties.Add(Chain[p]->Grantees[g]);
    }
    if (keyed) keyed->Walked(Chain[p + 1]);
  }

  Vesting = Chain.empty() ? std::string("UNDETERMINED") : Chain.back()->GranteesText();
}

void TAnalysis::CarryLienSearchRecords() {
  TAnalysis prior;
  prior.LoadFromText(PriorAnalysis);
  for (const auto& old : prior.Indexes) {
    if (!old->IsAddedByLienSearch) continue;
    auto same = std::find_if(Indexes.begin(), Indexes.end(),
                             [&](const auto& index) { return index->iRecordID == old->iRecordID; });
    if (same != Indexes.end()) {
      (*same)->IsAddedByLienSearch = true;
      continue;
    }
    auto index = std::make_unique<TAnalysisIndex>();
    index->Assign(*old);
    index->IsAddedByLienSearch = true;
    Indexes.push_back(std::move(index));
  }
}

namespace {

// The records of one assignment's release types, in record order, with the keys RefersTo
// compares: the related document number, and the related book and page.
class TReleaseCandidates {
 public:
  void Add(TAnalysisIndex* release) {
    const size_t at = records_.size();
    records_.push_back(release);
    byDoc_[release->RDoc].push_back(at);
    byBookPage_[{release->RBook, release->RPage}].push_back(at);
  }

  // The records that refer to `encumbrance` (TAnalysisIndex::RefersTo), in record order.
  TAnalysisIndexRefs ReferringTo(const TAnalysisIndex& encumbrance) const {
    static const std::vector<size_t> kNone;
    const std::vector<size_t>* byDoc = &kNone;
    const std::vector<size_t>* byBookPage = &kNone;
    if (!encumbrance.Doc.empty()) {
      if (auto it = byDoc_.find(encumbrance.Doc); it != byDoc_.end()) byDoc = &it->second;
    }
    if (!(encumbrance.Page.empty() && encumbrance.Book.empty())) {
      auto it = byBookPage_.find({encumbrance.Book, encumbrance.Page});
      if (it != byBookPage_.end()) byBookPage = &it->second;
    }
    // Both lists are in record order; a record in both counts once.
    std::vector<size_t> merged;
    merged.reserve(byDoc->size() + byBookPage->size());
    std::set_union(byDoc->begin(), byDoc->end(), byBookPage->begin(), byBookPage->end(),
                   std::back_inserter(merged));
    TAnalysisIndexRefs result;
    result.reserve(merged.size());
    for (size_t at : merged) result.push_back(records_[at]);
    return result;
  }

 private:
  struct TKeyHash {
    size_t operator()(const std::pair<std::string, std::string>& key) const {
      const size_t h = std::hash<std::string>()(key.first);
      return h ^
             (std::hash<std::string>()(key.second) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    }
  };
  TAnalysisIndexRefs records_;
  std::unordered_map<std::string, std::vector<size_t>> byDoc_;
  std::unordered_map<std::pair<std::string, std::string>, std::vector<size_t>, TKeyHash>
      byBookPage_;
};

}  // namespace

void TAnalysis::ClassifyEncumbrances() {
  const rtl::TDateTime today = rtl::Date();  // whole days: the anniversary itself still counts
  // Gathered once per assignment and looked up by key: testing every release against every
  // encumbrance grew with the square of the order.
  std::unordered_map<const TAssignment*, TReleaseCandidates> releasesOf;
  for (const auto& owned : Indexes) {
    TAnalysisIndex* index = owned.get();
    if (index->IsHidden) continue;
    TAssignment* assignment = Assignments.Find(index->DocType);
    if (!assignment) continue;

    index->AssType = assignment->AssType;
    TAnalysisIndexRefs& target = index->AssType == 1 ? Liens : Judgements;
    target.push_back(index);
    auto [candidates, first] = releasesOf.try_emplace(assignment);
    if (first) {
      for (const auto& release : Indexes)
        if (!release->IsHidden && InList(assignment->Releases, release->DocType))
          candidates->second.Add(release.get());
    }
    for (TAnalysisIndex* release : candidates->second.ReferringTo(*index)) {
      index->Releases.push_back(release);
      release->Released = true;
      // The list ends with the releases in the order found, then the encumbrance.
      target.insert(target.end() - 1, release);
    }

    const bool released = !index->Releases.empty();
    const bool expired = !released && !assignment->Expires.IsZero() &&
                         today > assignment->Expires.AddTo(index->Date);
    if (released || expired) continue;
    index->Exceptions.push_back(assignment->Exception->CloneFor(index));
    OpenEncumbrances.push_back(index);
  }
}

void TAnalysis::MoveReleasesInFront() {
  // Each encumbrance, visited in record order, takes the releases that come after it to the
  // place in front of it, in their order; the first release taken then stands at the visited
  // place and the walk goes on after it. Done on a linked list of the records: moving within
  // the array made the step grow with the square of the order.
  const size_t count = Indexes.size();
  constexpr size_t kEnd = static_cast<size_t>(-1);
  std::vector<size_t> next(count), prev(count);
  std::vector<bool> passed(count, false);  // before the visited place
  // Each record's slot, looked up by address in one sorted array (a hash node per record cost
  // an allocation each).
  std::vector<std::pair<const TAnalysisIndex*, size_t>> slotOf(count);
  for (size_t i = 0; i < count; ++i) {
    next[i] = i + 1 < count ? i + 1 : kEnd;
    prev[i] = i > 0 ? i - 1 : kEnd;
    slotOf[i] = {Indexes[i].get(), i};
  }
  const auto byAddress = [](const auto& a, const auto& b) {
    return std::less<const TAnalysisIndex*>()(a.first, b.first);
  };
  std::sort(slotOf.begin(), slotOf.end(), byAddress);
  auto slot = [&](const TAnalysisIndex* record) {
    auto it = std::lower_bound(slotOf.begin(), slotOf.end(),
                               std::pair<const TAnalysisIndex*, size_t>{record, 0}, byAddress);
    return it != slotOf.end() && it->first == record ? it->second : kEnd;
  };
  size_t head = count > 0 ? 0 : kEnd;
  auto unlink = [&](size_t s) {
    (prev[s] == kEnd ? head : next[prev[s]]) = next[s];
    if (next[s] != kEnd) prev[next[s]] = prev[s];
  };
  auto insertBefore = [&](size_t s, size_t before) {
    prev[s] = prev[before];
    next[s] = before;
    (prev[before] == kEnd ? head : next[prev[before]]) = s;
    prev[before] = s;
  };
  for (size_t visited = head; visited != kEnd;) {
    size_t atPlace = visited;  // the record at the visited place
    const TAnalysisIndex& encumbrance = *Indexes[visited];
    if (encumbrance.AssType != 0) {
      for (auto r = encumbrance.Releases.rbegin(); r != encumbrance.Releases.rend(); ++r) {
        const size_t s = slot(*r);
        if (s == kEnd) continue;
        if (passed[s] || s == atPlace) continue;  // not after the visited place
        unlink(s);
        insertBefore(s, atPlace);
        atPlace = s;
      }
    }
    passed[atPlace] = true;
    visited = next[atPlace];
  }
  std::vector<std::unique_ptr<TAnalysisIndex>> ordered;
  ordered.reserve(count);
  for (size_t s = head; s != kEnd; s = next[s]) ordered.push_back(std::move(Indexes[s]));
  Indexes = std::move(ordered);
}

void TAnalysis::ClassifySpecialPriorMisc() {
  // One pass: what decides a record's kinds is the record itself, and each list still gets its
  // records in record order. Three passes over a large order each went through memory anew.
  for (const auto& owned : Indexes) {
    TAnalysisIndex* index = owned.get();
    if (index->IsHidden) continue;
    if (TSpecialType* special = SpecialTypes.Find(index->DocType)) {
      index->IsSpecial = true;
      index->Exceptions.push_back(special->Exception->CloneFor(index));
      SpecialIndexes.push_back(index);
    }
    if (!index->IsSpecial && InList(PriorTypes, index->DocType)) {
      index->IsPrior = true;
      PriorIndexes.push_back(index);
    }
    if (index->Released || index->IsPrior || index->InChain || index->IsSpecial ||
        index->AssType != 0)
      continue;
    MiscIndexes.push_back(index);
  }
}

void TAnalysis::RunRules() {
  for (const auto& settings : Rules) {
    auto* rule = dynamic_cast<TRule*>(settings.get());
    if (rule && rule->Execute()) ViolatedRules.push_back(rule->Exception->CloneFor(nullptr));
  }
}

// ---- score and findings ----

rtl::TDateTime TAnalysis::GetCutoffDate() const {
  rtl::TDateTime cutoff = kNoCutoff;
  for (const TAnalysisIndex* prior : PriorIndexes)
    if (prior->IsActivePrior) cutoff = prior->Date;
  return cutoff;
}

int32_t TAnalysis::GetScore() {
  CutoffDate = GetCutoffDate();
  int32_t score = 0;
  for (const auto& index : Indexes) {
    if (index->IsHidden || index->Date < CutoffDate) continue;
    for (const auto& e : index->Exceptions)
      if (!e->Ignore()) score += e->Score;
  }
  for (const auto& e : ViolatedRules)
    if (!e->Ignore()) score += e->Score;
  return score;
}

bool TAnalysis::IsApproved() { return GetScore() < PassScore; }

TExceptRefs TAnalysis::ListedFindings(uint8_t apply) {
  auto listed = [apply](const TExcept& e) {
    const std::string& text = apply == 1 ? e.Exception : e.Requirement;
    return e.Apply() == apply && !e.Ignore() && !text.empty();
  };
  TExceptRefs list;
  const rtl::TDateTime cutoff = GetCutoffDate();
  for (const auto& index : Indexes) {
    if (index->IsHidden || (index->Date < cutoff && !index->IsSpecial)) continue;
    for (const auto& e : index->Exceptions)
      if (listed(*e)) list.push_back(e.get());
  }
  for (const auto& e : ViolatedRules)
    if (listed(*e)) list.push_back(e.get());
  for (const auto& e : AddedManually) {
    if (!listed(*e)) continue;
    bool shown = e->iRecIdOfIndex < 1;
    if (!shown) {
      auto record = std::find_if(Indexes.begin(), Indexes.end(), [&](const auto& index) {
        return index->iRecordID == e->iRecIdOfIndex;
      });
      shown = record != Indexes.end() && !(*record)->IsHidden;
    }
    if (shown) list.push_back(e.get());
  }
  RenumberPositions(list);
  return list;
}

TExceptRefs TAnalysis::GetExceptions() { return ListedFindings(1); }
TExceptRefs TAnalysis::GetRequirements() { return ListedFindings(0); }

void TAnalysis::RenumberPositions(TExceptRefs& list) {
  for (TExcept* e : list)
    if (e->Position < 1) e->Position = 50000;
  // The runtime's quicksort: the order it gives equal positions (new items) is the system's.
  rtl::ClassicQuickSort(list, [](const TExcept* a, const TExcept* b) {
    return a->Position < b->Position ? -1 : (a->Position > b->Position ? 1 : 0);
  });
  int32_t position = 0;
  for (TExcept* e : list) e->Position = ++position;
}

namespace {
std::string FindingsText(const TExceptRefs& list) {
  std::string text;
  for (const TExcept* e : list) {
    std::string item = ReplaceAll(e->GetDisplayText(), "\xAB\r\n", "\x0B");
    item.erase(std::remove(item.begin(), item.end(), '\xB6'), item.end());
    text += item;
    text += "\r\n\r\n";
  }
  return text;
}
}  // namespace

std::string TAnalysis::GetExceptionsText() { return FindingsText(GetExceptions()); }
std::string TAnalysis::GetRequirementsText() { return FindingsText(GetRequirements()); }

// ---- other operations ----

void TAnalysis::SortChainByDate() {
  ChainByDate = Chain;
  std::stable_sort(
      ChainByDate.begin(), ChainByDate.end(),
      [](const TAnalysisIndex* a, const TAnalysisIndex* b) { return a->Date < b->Date; });
}

bool TAnalysis::FilterLegals(std::string_view legal) {
  const std::string trimmed = text::Trim(legal);
  if (trimmed.empty()) {
    ShowMessage("No legal entered.");
    return false;
  }
  TLegalParser parser;
  parser.Parse(trimmed);
  if (parser.Numbers.empty()) {
    ShowMessage("Legal not detailed enough for filtering.");
    return false;
  }
  int hidden = 0;
  {
    ui::TBusyCursor busy;
    for (const auto& index : Indexes) {
      if (index->IsHidden || parser.MatchPercent(index->Legal) >= LegalMatchPercent) continue;
      index->IsHidden = true;
      ++hidden;
    }
  }
  ShowMessage("Legal filtering complete.\r\n" + std::to_string(hidden) + " indexes deselected.");
  return hidden > 0;
}

rtl::TStringList TAnalysis::GetEncumbranceDocTypes() const {
  rtl::TStringList list;
  for (int i = 0; i < Assignments.Count(); ++i) list.Add(Assignments.Names(i));
  for (int i = 0; i < ReleaseTypes.Count(); ++i) list.Add(ReleaseTypes[i]);
  return list;
}

// ---- TAnalysisManager ----

TAnalysisManager::TAnalysisManager() : Analysis(std::make_unique<TAnalysis>()) {}
TAnalysisManager::~TAnalysisManager() = default;

void TAnalysisManager::LoadSettings(std::string_view text) { Analysis->LoadSettings(text); }

void TAnalysisManager::SetPriorAnalysis(std::string text) {
  Analysis->PriorAnalysis = std::move(text);
}

namespace {

// The parts of a record that make it the same document as another: its number, book and page
// run together (so "12", "3" is the document "1", "23"), its book type and its type.
struct TSameDocument {
  static std::array<std::string_view, 3> RunTogether(const TAnalysisIndex& r) {
    return {r.Doc, r.Book, r.Page};
  }
  size_t operator()(const TAnalysisIndex* r) const {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    auto add = [&h](std::string_view part) {
      for (char c : part) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    };
    for (std::string_view part : RunTogether(*r)) add(part);
    h = (h ^ 0x100) * 1099511628211ull;
    add(r->BookType);
    h = (h ^ 0x200) * 1099511628211ull;
    add(r->DocType);
    return static_cast<size_t>(h);
  }
  bool operator()(const TAnalysisIndex* a, const TAnalysisIndex* b) const {
    return a->BookType == b->BookType && a->DocType == b->DocType &&
           SameRunTogether(RunTogether(*a), RunTogether(*b));
  }
  static bool SameRunTogether(const std::array<std::string_view, 3>& a,
                              const std::array<std::string_view, 3>& b) {
    if (a[0].size() + a[1].size() + a[2].size() != b[0].size() + b[1].size() + b[2].size())
      return false;
    size_t i = 0, j = 0;  // the parts being compared
    std::string_view x = a[0], y = b[0];
    for (;;) {
      while (x.empty() && i < 2) x = a[++i];
      while (y.empty() && j < 2) y = b[++j];
      if (x.empty() || y.empty()) return x.empty() && y.empty();
      const size_t n = std::min(x.size(), y.size());
      if (x.compare(0, n, y.substr(0, n)) != 0) return false;
      x.remove_prefix(n);
      y.remove_prefix(n);
    }
  }
};

// The runtime's quicksort by date (it copies its pivot, so it sorts plain values), on dates
// held beside the items: reading them through records all over memory made the sort the
// slowest part of a large load.
template <class T>
void SortByDate(std::vector<std::pair<rtl::TDateTime, T>>& items) {
  rtl::ClassicQuickSort(items, [](const auto& a, const auto& b) {
    return a.first < b.first ? -1 : (a.first > b.first ? 1 : 0);
  });
}

// The first record of each document, in one table probed in place: a hash node per record
// cost an allocation each and a further miss of the cache on every look-up.
class TFirstOfDocument {
 public:
  explicit TFirstOfDocument(size_t count) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.resize(size);
    mask_ = size - 1;
  }

  // The first record of `record`'s document; `record` itself when it is the first.
  TAnalysisIndex* FirstOf(TAnalysisIndex* record) {
    const size_t hash = TSameDocument()(record);
    // FNV's high bits are its best mixed; fold them into the ones that pick the slot.
    for (size_t at = (hash ^ (hash >> 29)) & mask_;; at = (at + 1) & mask_) {
      TSlot& slot = slots_[at];
      if (!slot.record) {
        slot = {hash, record};
        return record;
      }
      if (slot.hash == hash && TSameDocument()(slot.record, record)) return slot.record;
    }
  }

 private:
  struct TSlot {
    size_t hash = 0;
    TAnalysisIndex* record = nullptr;
  };
  std::vector<TSlot> slots_;
  size_t mask_ = 0;
};

// Every later record of the same document joins the first one, wherever the sort put it.
// Sameness is an equivalence, so one pass with the first record of each document suffices.
void MergeSortedDuplicates(std::vector<std::unique_ptr<TAnalysisIndex>>& indexes) {
  TFirstOfDocument firsts(indexes.size());
  std::vector<std::unique_ptr<TAnalysisIndex>> kept;
  kept.reserve(indexes.size());
  for (auto& owned : indexes) {
    TAnalysisIndex& dup = *owned;
    if (dup.Doc.empty() && dup.Book.empty() && dup.Page.empty()) {
      kept.push_back(std::move(owned));
      continue;
    }
    TAnalysisIndex& keep = *firsts.FirstOf(&dup);
    if (&keep == &dup) {
      kept.push_back(std::move(owned));
      continue;
    }
    for (int g = 0; g < dup.Grantees.Count(); ++g)
      if (keep.Grantees.IndexOf(dup.Grantees[g]) < 0) keep.Grantees.Add(dup.Grantees[g]);
    for (int g = 0; g < dup.Grantors.Count(); ++g)
      if (keep.Grantors.IndexOf(dup.Grantors[g]) < 0) keep.Grantors.Add(dup.Grantors[g]);
  }
  indexes = std::move(kept);
}

}  // namespace

namespace {

// The set's records are read in date order, which is not the order they lie in: a large set's
// records are asked for some places ahead, the record first, its names and lands nearer (where
// they live is read from the record).
void AskAheadOfLoad(const std::vector<std::pair<rtl::TDateTime, const TIndex*>>& byDate, size_t i) {
  if (i + 16 < byDate.size()) AskForBytes(byDate[i + 16].second, sizeof(TIndex));
  if (i + 8 < byDate.size()) {
    const TIndex& index = *byDate[i + 8].second;
    if (index.Lands().Count() > 0) AskForBytes(index.Lands().Items(0), sizeof(TLand));
    if (index.Grantors().Count() > 0) AskForBytes(index.Grantors().Items(0), sizeof(TParty));
    if (index.Grantees().Count() > 0) AskForBytes(index.Grantees().Items(0), sizeof(TParty));
  }
}

}  // namespace

bool TAnalysisManager::LoadIndexes(const TIndexes& indexes) {
  // The selected records are made in the order the date sort gives them (a record's date is
  // the only field the sort reads), so that the run's many passes over them walk memory
  // forward instead of all over it.
  std::vector<std::pair<rtl::TDateTime, const TIndex*>> byDate;
  byDate.reserve(static_cast<size_t>(indexes.Count()));
  for (int i = 0; i < indexes.Count(); ++i) {
    const TIndex& index = *indexes.Items(i);
    if (!index.Selected) continue;
    byDate.emplace_back(index.FiledDate().empty() ? 0 : TextToDate(index.FiledDate()), &index);
  }
  SortByDate(byDate);
  std::vector<std::unique_ptr<TAnalysisIndex>> loaded;
  loaded.reserve(byDate.size());
  try {
    // Lots, blocks and subdivisions repeat across an order's records: each text is held once,
    // which saves an allocation per value and keeps the rules' reads of them in the cache.
    TLandTexts landTexts;
    for (size_t i = 0; i < byDate.size(); ++i) {
      AskAheadOfLoad(byDate, i);
      auto record = std::make_unique<TAnalysisIndex>();
      record->AssignFromIndex(*byDate[i].second, &landTexts);
      loaded.push_back(std::move(record));
    }
  } catch (const std::exception&) {
    // Told as the set's own order meets it: the first selected record that cannot be read.
    for (int i = 0; i < indexes.Count(); ++i) {
      const TIndex& index = *indexes.Items(i);
      if (!index.Selected) continue;
      try {
        TAnalysisIndex().AssignFromIndex(index);
      } catch (const std::exception& e) {
        ui::Ui().ShowMessage(e.what());
        break;
      }
    }
    return false;
  }
  Analysis->Clear();
  Analysis->Indexes = std::move(loaded);
  MergeSortedDuplicates(Analysis->Indexes);
  return true;
}

void TAnalysisManager::MergeDuplicateIndexes() {
  auto& indexes = Analysis->Indexes;
  std::vector<std::pair<rtl::TDateTime, TAnalysisIndex*>> byDate;
  byDate.reserve(indexes.size());
  for (auto& index : indexes) {
    const rtl::TDateTime date = index->Date;
    byDate.emplace_back(date, index.release());
  }
  SortByDate(byDate);
  indexes.clear();
  for (const auto& [date, index] : byDate) indexes.emplace_back(index);
  MergeSortedDuplicates(indexes);
}

bool TAnalysisManager::Analyze(bool showResult, bool& approved, std::string& requirementsText,
                               std::string& exceptionsText) {
  requirementsText.clear();
  exceptionsText.clear();
  TAnalysis& analysis = *Analysis;
  analysis.AFWLinkHost = AFWLinkHost;
  analysis.AFWLinkEntity = AFWLinkEntity;
  analysis.AFWLinkPort = AFWLinkPort;
  analysis.AFWLinkEnabled = AFWLinkEnabled;
  analysis.CriteriaUseAlternatePrinter = CriteriaUseAlternatePrinter;
  analysis.AlternatePrintDriver = AlternatePrintDriver;
  analysis.AlternatePrintLabel = AlternatePrintLabel;
  analysis.MissingValueText = MissingValueText;
  SetTemplateMissingValueText(MissingValueText);  // empty sets "*"
  SetTemplateNameCase(analysis.Case);

  try {
    analysis.Analyze(false);
  } catch (const std::exception& e) {
    analysis.ShowMessage(e.what());
    return false;
  }

  bool result = showResult;
  if (showResult) {
    const int32_t score = analysis.GetScore();
    const std::string numbers =
        std::to_string(score) + " of " + std::to_string(analysis.PassScore) + ".";
    if (analysis.IsApproved()) analysis.ShowMessage("Approved with score " + numbers);
    else
      result = ui::Ui().MessageBox(
                   "Approval DENIED with score " + numbers + "\r\n\r\nView analysis now?",
                   "Approval Denied", ui::mbYesNo) != ui::mrYes;
  }
  if (!result) result = OnShowAnalysis && OnShowAnalysis(analysis, OnViewImage, OnNamesEdited);
  if (!result) return false;

  requirementsText = analysis.GetRequirementsText();
  exceptionsText = analysis.GetExceptionsText();
  approved = analysis.IsApproved();
  return true;
}

uint8_t TAnalysisManager::ClassifyDocType(std::string_view docType) const {
  const TAnalysis& a = *Analysis;
  if (InList(a.Conveyances, docType)) return 1;
  if (const TAssignment* assignment = a.Assignments.Find(docType))
    return assignment->AssType == 1 ? 2 : 3;
  if (InList(a.ReleaseTypes, docType)) return 4;
  if (a.SpecialTypes.Find(docType)) return 5;
  return 0;
}

}  // namespace corvinel
