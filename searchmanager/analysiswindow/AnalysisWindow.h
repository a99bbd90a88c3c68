#pragma once
// "Search Analysis": one analysis on its tabs, for the examiner to correct before it is stored.
// The window edits the analysis in place; ShowAnalysis reports whether it was closed with Save.
// Re-runs (Reanalyze -1, Lien Search) rebuild the analysis inside the open window: a re-run
// that fails leaves the analysis exactly as it was and shows why.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "analysis/Analysis.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace corvinel {

class TfraAnalysisGrid;
class TfrmPrintOptions;
class TPrintGrid;
class TfraRuleGrid;
class TfraRE;
class TfraNotes;
class TSearchManagerClient;

class TfrmSearchAnalysis : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSearchAnalysis(QWidget* Parent = nullptr);
  ~TfrmSearchAnalysis() override;

  TAnalysis* Analysis = nullptr;
  TViewImageEvent OnViewImage;
  TNamesEditedEvent OnNamesEdited;
  // Shows a record's complete indexing (unset: "View Index" stays disabled).
  std::function<void(TAnalysisIndex&)> OnViewIndex;

  // Fills the window and shows it modally; true when closed with Save. While the window is
  // showing, it refills it and returns true.
  bool ShowAnalysis(TAnalysis& Analysis, TViewImageEvent OnViewImage);
  // The frames' OnChange: -1 re-runs the analysis from its own text (an error propagates with
  // the analysis as before); any other value refreshes the lists and the score.
  void Reanalyze(int32_t Mode);
  void SetLegal(const std::string& Legal);
  void NotesChanged();
  void LienSearch();
  void FilterByLegal();
  void EditBuyers();
  void EditOthers();
  void SortByDateClick();
  void AFWSend(int Tag);
  // "&Print" and the alternate-printer button: the lists chosen in "Select Pages to Print",
  // each its own job, then the notes, then the PRINTSCANLIST event.
  void PrintLists(bool Alternate);
  // A grid's "Print This Page": the print dialog, then that grid alone (no event).
  void PrintPage(TfraAnalysisGrid& Grid);

  // The lists "Select Pages to Print" offers, with their boxes, in print order.
  struct TPrintEntry {
    TfraAnalysisGrid* Grid;
    const char* Box;
    bool PreChecked;
  };
  std::vector<TPrintEntry> PrintEntries;
  TfrmPrintOptions* PrintOptions() const { return printOptions_.get(); }
  static std::string GetVersionText();
  // The close box and Escape: only Save and Cancel close without asking.
  void reject() override;

  // ---- components ----
  QTabWidget& tabMain() const { return *tabMain_; }
  QWidget& Tab(const char* Name) const;
  TfraAnalysisGrid& Grid(const char* Name) const;
  TfraRuleGrid& RuleGrid(const char* Name) const;
  TfraRE& fraREExceptions() const { return *fraREExceptions_; }
  TfraRE& fraRERequirements() const { return *fraRERequirements_; }
  TfraNotes& fraNotes() const { return *fraNotes_; }
  QLabel& lblScore() const { return *lblScore_; }
  QLabel& lblOwner() const { return *lblOwner_; }
  QLabel& lblBuyers() const { return *lblBuyers_; }
  QLabel& lblOthers() const { return *lblOthers_; }
  QCheckBox& chkSortByDate() const { return *chkSortByDate_; }
  QPlainTextEdit& memLegal() const { return *memLegal_; }
  QPushButton& Button(const char* Name) const;
  QMenu& mnuAFW() const { return *mnuAFW_; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void BuildForm();
  void Fill();
  void FillScore();
  void RetextBuyers(const std::string& Buyers);
  TSearchManagerClient* Client() const;
  // Runs Rebuild on fresh results; on an error the previous results, the prior text and the
  // sort choice come back and the error propagates. The frames keep showing the previous
  // records (kept alive here) until the window is refilled.
  void Rerun(const std::function<void()>& Rebuild);
  // The header of a printed list; SearchCriteria as the order's legal searches describe it.
  void SetPrintHeader(TPrintGrid& Printer, TfraAnalysisGrid* Grid) const;
  void CopyRecordsFrom(const std::string& Text, bool SkipLienSearchRecords, bool CopyManuals);

  std::unique_ptr<TfrmPrintOptions> printOptions_;
  TAnalysisIndexRefs fullList_;  // every record, for the Full Analysis grid
  QTabWidget* tabMain_ = nullptr;
  TfraRE* fraREExceptions_ = nullptr;
  TfraRE* fraRERequirements_ = nullptr;
  TfraNotes* fraNotes_ = nullptr;
  QLabel* lblScore_ = nullptr;
  QLabel* lblOwner_ = nullptr;
  QLabel* lblBuyers_ = nullptr;
  QLabel* lblOthers_ = nullptr;
  QCheckBox* chkSortByDate_ = nullptr;
  QPlainTextEdit* memLegal_ = nullptr;
  QWidget* panButtons_ = nullptr;
  QWidget* panBottom_ = nullptr;
  QMenu* mnuAFW_ = nullptr;
  QTabWidget* tabChanges_ = nullptr;
  bool showing_ = false;  // inside the modal showing
  bool closing_ = false;  // Save or Cancel: close without asking
  bool filling_ = false;
};

}  // namespace corvinel
