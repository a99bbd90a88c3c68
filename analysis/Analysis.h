#pragma once
// The search analysis: TAnalysis holds the settings (its base), the records of one order and
// everything a run builds from them; TAnalysisManager is the facade the search-manager frame
// drives (load the records, run, show, hand back the texts). The rules are Rules.h; the stored
// analysis text and the comparison with the previous run (TChanged) are StoredText.cpp; the
// lien search is LienSearch.cpp.
//
// Nothing here shows a window itself: messages, the Yes/No question and the busy cursor go
// through the prompt interface (ui::Ui()); the analysis window through the manager's
// OnShowAnalysis, which the frame that has the window sets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisRecords.h"
#include "analysis/AnalysisSettings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

namespace corvinel {

class TAnalysis;
class TIndexes;
class TOwners;
class IAnalysisClient;

using TExceptRefs = std::vector<TExcept*>;

// Shows a document image: sender, image id, pages text.
using TViewImageEvent =
    std::function<void(void* sender, int32_t imageID, const std::string& pages)>;
// Called after the examiner edited a record's names in the window.
using TNamesEditedEvent = std::function<void(TAnalysisIndex* index)>;
// Shows the modal analysis window with the manager's events; true when the examiner saved.
using TShowAnalysisEvent =
    std::function<bool(TAnalysis& analysis, const TViewImageEvent& onViewImage,
                       const TNamesEditedEvent& onNamesEdited)>;

// What changed since the previous run (StoredText.cpp). The lists refer to records and items of
// the current analysis and of PriorAnalysis; they stay valid until the next Compare or Clear.
class TChanged {
 public:
  TChanged();
  ~TChanged();
  TChanged(const TChanged&) = delete;
  TChanged& operator=(const TChanged&) = delete;

  std::unique_ptr<TAnalysis> PriorAnalysis;  // the previous run, read from its stored text
  TAnalysisIndexRefs OldIndexes;             // resolved findings and missing or changed records
  TAnalysisIndexRefs NewIndexes;             // new findings and new or changed records
  TExceptRefs OldExceptions;                 // resolved rule violations
  TExceptRefs NewExceptions;                 // new rule violations

  // Empties the four lists and frees PriorAnalysis (defined below, with the run).
  void Clear();
  // Compares `analysis` with the previous run stored in analysis.PriorAnalysis; carries the
  // examiner's decisions over (hidden records, active prior, edited and manual findings).
  void Compare(TAnalysis& analysis);
};

// The records of one order and everything a run makes of them. Kept apart from the settings so
// that a run can be undone as a whole (TAnalysis::Analyze builds into a copy).
struct TAnalysisResults {
  TAnalysisResults();
  ~TAnalysisResults();
  TAnalysisResults(TAnalysisResults&&) noexcept;
  TAnalysisResults& operator=(TAnalysisResults&&) noexcept;

  std::vector<std::unique_ptr<TAnalysisIndex>> Indexes;  // owned: every record of the order
  TAnalysisIndexRefs Chain;                              // the chain of title (InChain records)
  TAnalysisIndexRefs ChainByDate;                        // Chain by Date (SortChainByDate)
  std::string Vesting;                                   // grantees of the chain's last record
  TAnalysisIndexRefs Liens;             // AssType 1 encumbrances, each after its releases
  TAnalysisIndexRefs Judgements;        // the other encumbrances, each after its releases
  TAnalysisIndexRefs OpenEncumbrances;  // unreleased, unexpired encumbrances
  TAnalysisIndexRefs SpecialIndexes;
  TAnalysisIndexRefs PriorIndexes;
  TAnalysisIndexRefs MiscIndexes;     // records of no listed kind
  TAnalysisIndexRefs HiddenIndexes;   // "Not Applicable"
  TExceptList ViolatedRules;          // owned: one item per violated rule
  TExceptList AddedManually;          // owned: the examiner's findings
  std::unique_ptr<TChanged> Changed;  // comparison with the previous run
  std::unique_ptr<TOwners> Owners;    // subjects of the lien search
  rtl::TDateTime CutoffDate = 0;      // last GetScore's cutoff
  std::string Notes;                  // kept with the stored analysis
  std::string Buyers;                 // names separated by "; "
  std::string Others;
};

class TAnalysis : public TAnalysisSettings, public TAnalysisResults {
 public:
  TAnalysis();
  ~TAnalysis() override;

  // Host values, copied in by TAnalysisManager::Analyze.
  bool AFWLinkEnabled = false;
  std::string AFWLinkHost;
  int32_t AFWLinkPort = 0;
  std::string AFWLinkEntity;
  std::string CriteriaUseAlternatePrinter;
  std::string AlternatePrintDriver;
  std::string AlternatePrintLabel;
  std::string MissingValueText;
  IAnalysisClient* SearchManagerClient = nullptr;  // not owned; the lien search uses it
  // Shown before each name search of the lien search (text, caption "Lien Searching").
  std::function<void(const std::string& text, const std::string& caption)> OnLienSearchProgress;

  bool SortByDate = false;    // the window's choice; the run does not read it
  std::string PriorAnalysis;  // stored analysis text of the previous run

  // Empties the run's lists, frees ViolatedRules, AddedManually and every record; clears
  // Vesting. ChainByDate, Owners, Notes, Buyers and Others are kept.
  void Clear();

  // The run, on a cleared analysis with its records loaded. All or nothing: when a step fails
  // the analysis is left as it was and the error propagates.
  void Analyze(bool lienSearch);
  void BuildChainOfTitle();

  rtl::TDateTime GetCutoffDate() const;
  int32_t GetScore();
  bool IsApproved();
  // The listed findings (the caller frees the list, not the items), renumbered.
  TExceptRefs GetExceptions();
  TExceptRefs GetRequirements();
  static void RenumberPositions(TExceptRefs& list);
  std::string GetExceptionsText();
  std::string GetRequirementsText();

  void SortChainByDate();
  // Hides the records whose legal matches `legal` below LegalMatchPercent; true when any was.
  bool FilterLegals(std::string_view legal);
  // Document types of Assignments, then of ReleaseTypes.
  rtl::TStringList GetEncumbranceDocTypes() const;

  // Index of `index` in Indexes, or -1.
  int IndexOf(const TAnalysisIndex* index) const;

  // StoredText.cpp: the stored analysis text.
  std::string SaveToText() const;
  void LoadFromText(std::string_view text);

  // LienSearch.cpp: searches the plant for liens against the chain's owners (run step 2).
  void LienSearch();

  // Reports a message (ui::Ui().ShowMessage).
  void ShowMessage(const std::string& text) const;

 protected:
  std::unique_ptr<TRuleSettings> CreateRule() override;

 private:
  void RunSteps(bool lienSearch);
  void CarryLienSearchRecords();
  void ClassifyEncumbrances();
  void MoveReleasesInFront();
  void ClassifySpecialPriorMisc();
  void RunRules();
  TExceptRefs ListedFindings(uint8_t apply);
};

class TAnalysisManager {
 public:
  TAnalysisManager();
  ~TAnalysisManager();
  TAnalysisManager(const TAnalysisManager&) = delete;
  TAnalysisManager& operator=(const TAnalysisManager&) = delete;

  std::unique_ptr<TAnalysis> Analysis;
  TViewImageEvent OnViewImage;
  TNamesEditedEvent OnNamesEdited;
  TShowAnalysisEvent OnShowAnalysis;  // unset: no window, so nothing is saved

  std::string AFWLinkHost;
  std::string AFWLinkEntity;
  int32_t AFWLinkPort = 0;
  bool AFWLinkEnabled = false;
  std::string CriteriaUseAlternatePrinter;
  std::string AlternatePrintDriver;
  std::string AlternatePrintLabel;
  std::string MissingValueText;  // "*" is used when empty

  void LoadSettings(std::string_view text);
  void SetPriorAnalysis(std::string text);
  // Clears the analysis and loads the selected records, merging duplicates. All or nothing: a
  // record that cannot be read leaves the analysis as it was, is reported and gives false.
  bool LoadIndexes(const TIndexes& indexes);
  // Sorts Indexes by date and merges records of the same document (every duplicate, not only
  // neighbours).
  void MergeDuplicateIndexes();
  // Runs the analysis and shows it (ShowResult: the approval message first). True when the
  // examiner saved it; the texts and Approved are set only then. A failed run leaves the
  // analysis as it was, is reported and gives false.
  bool Analyze(bool showResult, bool& approved, std::string& requirementsText,
               std::string& exceptionsText);
  std::string GetAnalysisText() const { return Analysis->SaveToText(); }
  // 1 conveyance, 2 lien, 3 other encumbrance, 4 release, 5 special, 0 none.
  uint8_t ClassifyDocType(std::string_view docType) const;
};

inline TChanged::TChanged() = default;
inline TChanged::~TChanged() = default;
inline void TChanged::Clear() {
  OldIndexes.clear();
  NewIndexes.clear();
  OldExceptions.clear();
  NewExceptions.clear();
  PriorAnalysis.reset();
}

}  // namespace corvinel
