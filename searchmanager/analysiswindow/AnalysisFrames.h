#pragma once
// The four kinds of frame the analysis window is built from: the record grid, the rule grid,
// the requirement or exception list (reordered by buttons or drag and drop) and the notes.
// Frames never own what they show; they edit the analysis in place and report edits through
// OnChange (Mode -1: re-run the analysis; any other value: refresh the lists and the score).
#include <cstdint>
#include <functional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "analysis/Analysis.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace corvinel {

class TfrmEditNames;

using TAnalysisChange = std::function<void(int32_t Mode)>;
using TLegalChosen = std::function<void(const std::string& Legal)>;

// A push button with its object name.
QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption);
// Widgets stacked top to bottom with Margin around and between them.
QVBoxLayout* StackLayout(QWidget& Widget, int Margin);
// Shows the items' tab image on every tab sheet among Frame's parents (-1: no image).
void SetTabImage(QWidget& Frame, bool HasRows, bool ClearWhenEmpty);

class TfraAnalysisGrid : public QWidget {
  Q_OBJECT

 public:
  explicit TfraAnalysisGrid(QWidget* Parent, const char* Name);
  ~TfraAnalysisGrid() override;

  std::string Title;
  TAnalysis* Analysis = nullptr;
  const TAnalysisIndexRefs* Items = nullptr;  // nil: never filled
  bool ShowHidden = false;
  TAnalysisChange OnChange;
  TViewImageEvent OnViewImage;
  TNamesEditedEvent OnNamesEdited;
  TLegalChosen OnLegal;
  // "Print This Page"; unset leaves the item disabled.
  std::function<void(TfraAnalysisGrid&)> OnPrintPage;
  // "View Index": the setting EnableIndexViewer, and who shows the record's complete indexing.
  bool EnableIndexViewer = false;
  std::function<void(TAnalysisIndex&)> OnViewIndex;
  bool CheckBoxes = false;  // the Priors grid: the check mark is the active prior

  void Fill();
  void Clear();  // empties the rows (they refer to records a re-run frees)
  void FillItem(QTreeWidgetItem& Row);
  void SetLegalVisible(bool Value);
  void ViewImage(const std::string& Pages);
  void ViewExceptions();
  // Inverts the hidden flag of the selected rows' records and re-runs; false (flags back, the
  // error shown) when the re-run failed.
  bool ToggleHidden();
  void RemoveIndex();
  void EditNames();
  void NamesEdited(bool Accepted);
  void ViewLegal();
  void ViewIndex();

  // The record of a row, and the focused row's (nullptr when none).
  static TAnalysisIndex* RecordOf(const QTreeWidgetItem* Row);
  TAnalysisIndex* FocusedRecord() const;
  int RowCount() const;

  QTreeWidget& lvMain() const { return *lvMain_; }
  QMenu& mnuAnalysis() const { return *mnuAnalysis_; }
  QAction* MenuItem(const char* Name) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void PriorClicked(QTreeWidgetItem* Row);
  QTreeWidget* lvMain_;
  QMenu* mnuAnalysis_;
  QPointer<TfrmEditNames> editNames_;
  bool filling_ = false;
};

class TfraRuleGrid : public QWidget {
  Q_OBJECT

 public:
  explicit TfraRuleGrid(QWidget* Parent, const char* Name);

  TExceptRefs Items;    // not owned; copied from the analysis at every fill
  bool Filled = false;  // false: never filled
  TAnalysisChange OnChange;

  void Fill();
  void Clear();
  void EditItems();  // the double-click
  QTreeWidget& lvMain() const { return *lvMain_; }

 private:
  QTreeWidget* lvMain_;
};

// The drag of a list row: scrolls the list while the mouse is above or below it.
class TListDrag : public QObject {
  Q_OBJECT

 public:
  explicit TListDrag(QListWidget& List);
  ~TListDrag() override;
  int ScrollDirection = 0;
  QTimer& Timer() const { return *timer_; }
  void Tick();

 private:
  QListWidget& list_;
  QTimer* timer_;
};

class TfraRE : public QWidget {
  Q_OBJECT

 public:
  explicit TfraRE(QWidget* Parent, const char* Name);
  ~TfraRE() override;

  TAnalysis* Analysis = nullptr;
  TAnalysisChange OnChange;

  void Fill(const TExceptRefs& Items);
  void Clear();
  TExcept* ItemOf(int Row) const;
  // Each row's text with its Buyers placeholders expanded to Buyers.
  void RetextBuyers(const std::string& Buyers);
  std::string RowText(int Row) const;
  void CopyToClipboard();
  void Add();
  void Up();
  void Dn();
  void EditRow(int Row);  // the double-click

  // Drag and drop inside the list (positions in the list's viewport).
  void StartDrag();
  bool DragOver(const QPoint& Pos);  // updates the scroll direction; true when a drop is accepted
  void DragDrop(const QPoint& Pos);
  void EndDrag();
  TListDrag* Drag() const { return drag_; }

  QListWidget& memRE() const { return *memRE_; }
  QPushButton& btnCopy() const { return *btnCopy_; }
  QPushButton& btnAdd() const { return *btnAdd_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Swap(int Row, int Other);
  QListWidget* memRE_;
  QPushButton* btnCopy_;
  QPushButton* btnAdd_;
  QPushButton* btnUp_;
  QPushButton* btnDn_;
  TListDrag* drag_ = nullptr;
  QPoint pressAt_;
  bool pressed_ = false;
};

class TfraNotes : public QWidget {
  Q_OBJECT

 public:
  explicit TfraNotes(QWidget* Parent, const char* Name);

  std::string UserName;
  std::function<void()> OnChange;

  void SetNotes(const std::string& Notes, const std::string& UserName);
  std::string Notes() const;  // the memo's lines, each ended by CR LF
  // "--USER mm/dd/yyyy h:mm am/pm--" at the caret (F5).
  void InsertStamp();
  QPlainTextEdit& memNotes() const { return *memNotes_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QPlainTextEdit* memNotes_;
};

}  // namespace corvinel
