/*
 * Searches for encumbrances name by name along the chain of title and adds the records found to
 * the analysis. Run builds a TLienSearchRun, calls Search and then Commit. Search walks the chain
 * from its last conveyance to its first, then takes buyers and others; SearchNames drops names
 * already searched, SearchOwner queries the client for one name, and SearchReleases follows up
 * each new encumbrance whose document type has an assignment. New records wait in found_ until
 * Commit, while owners are added to the analysis at once and taken out again by Run when something
 * throws.
 */
#include "analysis/LienSearch.h"

#include <memory>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisClient.h"
#include "analysis/Owners.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

std::string LienSearchNamePart(std::string_view part) {
  if (part.size() == 1) return std::string(part) + "%";
  if (part.size() == 2 && part.find('.') != std::string_view::npos) {
    return std::string(1, part[0]) + "%";
  }
  return std::string(part);
}

namespace {

// Only Full is set here, so Normalize must run before SearchOwner reads the last, first and middle
// parts.
void AddNames(TOwner& owner, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    TParty* party = owner.Parties().NewItem();
    party->Full() = name;
    party->Normalize();
  }
}

std::vector<std::string> NamesOf(const rtl::TStringList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
  return names;
}

// Splits only at a semicolon followed by a blank: "DOE, ANN; ROE, JIM" gives two names, "A;B"
// stays one. An empty text would give one empty name, which is why Search tests for empty texts
// first.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t sep = text.find("; ", start);
    names.push_back(text.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos) break;
    start = sep + 2;
  }
  return names;
}

// Decides the last date searched: Grantee up to the next conveyance, Grantor up to the conveyance
// itself, Undated without a limit.
enum class TSearchMode { Grantee, Grantor, Undated };

// The state of one lien search. Everything it finds is kept apart until the whole search has
// succeeded, so a failed search leaves the analysis untouched.
class TLienSearchRun {
 public:
  TLienSearchRun(TAnalysis& analysis, IAnalysisClient& client,
                 const std::function<void(const std::string&, const std::string&)>& progress)
      : analysis_(analysis), client_(client), progress_(progress) {
    // Both lists are looked up with Find, the binary search of a sorted list, so they must be
    // sorted before anything is added.
    searched_.SetSorted(true);
    known_.SetSorted(true);
    for (int i = 0; i < analysis.Assignments.Count(); ++i) {
      const TAssignment* assignment = analysis.Assignments.Items(i);
      if (assignment->AssType == 2) encumbranceTypes_ += assignment->DocType + ",";
    }
    for (const auto& record : analysis.Indexes) {
      // Records of the previous lien search are left out because Commit removes them; if they
      // counted as known, Take would refuse them and they would be lost.
      if (!record->IsAddedByLienSearch) known_.Add(std::to_string(record->iRecordID));
    }
  }

  void Search() {
    const TAnalysisIndexRefs& chain = analysis_.Chain;
    const rtl::TDateTime cutoff = analysis_.CutoffDate;
    bool stop = false;
    // Going backwards, a person who appears more than once is first met at the latest conveyance,
    // so the one search made for the name has the latest end date the chain gives it.
    for (int q = static_cast<int>(chain.size()) - 1; q >= 0; --q) {
      const TAnalysisIndex& conveyance = *chain[static_cast<size_t>(q)];
      // A cutoff of -1 means no limit. Otherwise the first conveyance met that is older than the
      // cutoff is still searched, for its grantees only, since they held the title when the cutoff
      // period began; older ones after it are skipped. With a cutoff in 1990 and conveyances of
      // 1970, 1985 and 2000, the walk searches both sides of 2000, the grantees of 1985 and
      // nothing of 1970.
      if (conveyance.Date < cutoff && cutoff != -1.0 && stop) continue;
      if (conveyance.Date < cutoff && cutoff > -1.0) stop = true;
      SearchNames(NamesOf(conveyance.Grantees), TSearchMode::Grantee, q);
      if (!stop) SearchNames(NamesOf(conveyance.Grantors), TSearchMode::Grantor, q);
    }
    if (!analysis_.Buyers.empty()) {
      SearchNames(SplitNames(analysis_.Buyers), TSearchMode::Undated, -1);
    }
    if (!analysis_.Others.empty()) {
      SearchNames(SplitNames(analysis_.Others), TSearchMode::Undated, -1);
    }
  }

  // Replaces the records of the previous lien search by the ones found now.
  void Commit() {
    auto& indexes = analysis_.Indexes;
    // Runs from the end so that erasing an entry does not shift those still to be visited.
    for (size_t i = indexes.size(); i-- > 0;) {
      if (!indexes[i]->IsAddedByLienSearch) continue;
      const TAnalysisIndex* gone = indexes[i].get();
      for (TAnalysisIndexRefs* refs : {&analysis_.Chain, &analysis_.ChainByDate}) {
        // Chain and ChainByDate hold plain pointers to the records, so they must let go of this
        // one before the erase below destroys it.
        std::erase(*refs, gone);
      }
      indexes.erase(indexes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (auto& record : found_) indexes.push_back(std::move(record));
    found_.clear();
  }

 private:
  // Gives every name not yet searched its own TOwner in the analysis. The scratch owner only
  // normalises the names, so that duplicates are recognised before an owner is created for them.
  void SearchNames(const std::vector<std::string>& names, TSearchMode mode, int q) {
    TOwner scratch;
    AddNames(scratch, names);
    for (int p = 0; p < scratch.Parties().Count(); ++p) {
      const std::string full = scratch.Parties().Items(p)->Full();
      const std::string upper = text::AnsiUpperCase(full);
      int at = 0;
      if (searched_.Find(upper, at)) continue;
      searched_.Add(upper);
      TOwner& owner = *analysis_.Owners->NewItem();
      AddNames(owner, {full});
      SearchOwner(owner, mode, q);
    }
  }

  // q must be an index into the chain unless the mode is Undated; the -1 passed then is never used
  // as an index.
  void SearchOwner(TOwner& owner, TSearchMode mode, int q) {
    std::string through;
    if (mode != TSearchMode::Undated) {
      const TAnalysisIndexRefs& chain = analysis_.Chain;
      owner.FromDate = DateToText(chain[static_cast<size_t>(q)]->Date);
      if (static_cast<size_t>(q) + 1 < chain.size()) {
        owner.ToDate = DateToText(chain[static_cast<size_t>(q) + 1]->Date);
      }
      // With conveyances of 01/10/2001 and 06/01/2005, a grantee of the first is searched through
      // 06/01/2005 and its grantors through 01/10/2001. A grantee of the last conveyance has no
      // ToDate, which leaves the search open-ended.
      through = mode == TSearchMode::Grantee ? owner.ToDate : owner.FromDate;
    }

    std::vector<std::string> variants;
    const int count = owner.Parties().Count();
    for (int i = 0; i < count; ++i) {
      TParty& party = *owner.Parties().Items(i);
      party.First() = LienSearchNamePart(party.First());
      if (!party.Middle().empty()) {
        const std::string middle = LienSearchNamePart(party.Middle());
        if (party.First() != middle) {
          // People also record under their middle name, so it is searched as a first name: "SMITH,
          // JOHN Q." adds "SMITH, Q%". The variant is marked as searched, so the same name met
          // later gets no search of its own.
          const std::string variant = party.Last() + ", " + middle;
          variants.push_back(variant);
          searched_.Add(text::AnsiUpperCase(variant));
        }
      }
    }
    // Added only after the loop, so that variants do not produce variants themselves.
    AddNames(owner, variants);
    for (int i = 0; i < owner.Parties().Count(); ++i) {
      TParty& party = *owner.Parties().Items(i);
      party.Middle().clear();
      // The middle name is dropped and Full rebuilt, so the query carries last and first name
      // alone, with any prefix pattern.
      party.Full() = party.Last() + ", " + party.First();
    }

    if (progress_) {
      progress_("Searching " + owner.Parties().Describe() + "\r\n(through " +
                    (through.empty() ? std::string("Effective Date") : through) + ").",
                "Lien Searching");
    }

    TCriteria criteria;
    TIndex* subject = criteria.Indexes().NewItem();
    subject->Grantors().Assign(owner.Parties());
    // The settings go in before the search type and options, so the values assigned below have the
    // last word.
    client_.ApplySettingsToCriteria(criteria);
    criteria.SearchType() = "NAME";
    TSearchOptions& options = *criteria.SearchOptions();
    const TNameMatching& matching = analysis_.NameMatching;
    options.DateTo() = through;
    options.DocTypes() = "ENCUMBRANCES";
    options.DocTypeList() = encumbranceTypes_;
    options.UseNickName() = BoolToText(matching.NickNames);
    options.UseInitial() = BoolToText(matching.FirstInitial);
    options.UseSoundex() = BoolToText(matching.Soundex);
    options.SoundexMatchingPercent() = std::to_string(matching.SoundexPercent);
    const std::unique_ptr<TSearchSet> answer = client_.Search(criteria);
    // No answer counts as nothing found; only an exception makes the whole search fail.
    if (!answer) return;
    for (int i = 0; i < answer->Indexes().Count(); ++i) {
      const TIndex& record = *answer->Indexes().Items(i);
      // A record already known is passed over together with its release search, so no encumbrance
      // is followed up twice in a run.
      if (!Take(record)) continue;
      if (const TAssignment* assignment = analysis_.Assignments.Find(record.DocType())) {
        SearchReleases(record, *assignment, through);
      }
    }
  }

  void SearchReleases(const TIndex& record, const TAssignment& assignment,
                      const std::string& through) {
    TCriteria criteria;
    TIndex* subject = criteria.Indexes().NewItem();
    TRelated* related = subject->Relateds().NewItem();
    // Book and page identify the encumbrance only together; if either is missing, the document
    // number is used instead.
    if (!record.BookNo().empty() && !record.PageNo().empty()) {
      related->RBookType() = record.BookType();
      related->RBookNo() = record.BookNo();
      related->RPageNo() = record.PageNo();
    } else {
      related->RDocNo() = record.DocNo();
    }
    client_.ApplySettingsToCriteria(criteria);
    criteria.SearchType() = "RELATED";
    TSearchOptions& options = *criteria.SearchOptions();
    options.DateTo() = through;
    std::string releaseTypes;
    for (int i = 0; i < assignment.Releases.Count(); ++i)
      releaseTypes += assignment.Releases[i] + ",";
    options.DocTypeList() = releaseTypes;
    options.UseAR() = "1";
    options.bIncludeOrders() = "FALSE";
    const std::unique_ptr<TSearchSet> answer = client_.Search(criteria);
    if (!answer) return;
    // Releases are taken without a further search for records related to them.
    for (int i = 0; i < answer->Indexes().Count(); ++i) Take(*answer->Indexes().Items(i));
  }

  // Adds a record not seen before in this analysis; false for a known one.
  bool Take(const TIndex& record) {
    int at = 0;
    if (known_.Find(record.ID(), at)) return false;
    auto index = std::make_unique<TAnalysisIndex>();
    index->AssignFromIndex(record);
    index->IsAddedByLienSearch = true;
    known_.Add(record.ID());
    found_.push_back(std::move(index));
    return true;
  }

  TAnalysis& analysis_;
  IAnalysisClient& client_;
  // A reference, so the callback must outlive the run; an empty function turns the messages off.
  const std::function<void(const std::string&, const std::string&)>& progress_;
  std::string encumbranceTypes_;
  rtl::TStringList searched_;  // upper-cased names already searched
  rtl::TStringList known_;     // record ids in the analysis or found
  std::vector<std::unique_ptr<TAnalysisIndex>> found_;
};

}  // namespace

void TLienSearch::Run() {
  if (!analysis_.SearchManagerClient || !analysis_.Owners) return;
  TOwners& owners = *analysis_.Owners;
  // New owners go to the end of the list, so on failure deleting down to this count removes just
  // those of this run.
  const int ownersBefore = owners.Count();
  try {
    TLienSearchRun run(analysis_, *analysis_.SearchManagerClient, OnProgress);
    run.Search();
    run.Commit();
  } catch (...) {
    while (owners.Count() > ownersBefore) owners.Delete(owners.Count() - 1);
    throw;
  }
}

void TAnalysis::LienSearch() {
  TLienSearch search(*this);
  search.OnProgress = OnLienSearchProgress;
  // Lives until the method ends, also when Run throws.
  ui::TBusyCursor busy;
  search.Run();
}

}  // namespace corvinel
