#pragma once
// The results-grid layout designer ("Layout Design"): which columns the grids show and in which
// order, their captions and widths, and the default sort; the edited layout is stored on the
// server through the client. Columns are told apart by identity throughout (list rows and sort
// entries refer to their column, not to its caption), so equal captions and renamed columns
// keep their own widths and sort entries.
#include <QDialog>
#include <QListWidget>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "searchmanager/results/SortWindow.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace corvinel {

class TLayout;
class TSearchManagerBase;

// One column as the designer sees it.
struct TLayoutFieldType {
  std::string Name;  // qualified column name, such as "Index.FiledDate"
  std::string Caption;
  std::string MinWidth;  // digits or empty
  std::string MaxWidth;
  bool Visible = false;
};
using TFieldsType = std::vector<std::unique_ptr<TLayoutFieldType>>;

// The columns the designer always offers, in this order, with the caption a column gets when
// the layout lacks it.
struct TKnownColumn {
  const char* Name;
  const char* Caption;
};
std::span<const TKnownColumn> KnownLayoutColumns();

// A list box of the designer: takes rows dragged from either list, and reports a right click
// while it has a current row and the focus it receives.
class TLayoutList : public QListWidget {
  Q_OBJECT

 public:
  explicit TLayoutList(const char* Name, QWidget* Parent);
  std::function<void(QListWidget& Source, const QPoint& Pos)> OnDropRows;
  std::function<void()> OnRightClick;
  std::function<void()> OnFocusIn;

 protected:
  void focusInEvent(QFocusEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
};

// The caption editor ("Change Column Caption.").
class TfrmChangeColCaption : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmChangeColCaption(QWidget* Parent = nullptr);
  // True when the user changed the caption and confirmed it; Caption is then the new text.
  bool Execute(const std::string& FieldName, std::string& Caption);

  QLabel& lblFieldName() const { return *lblFieldName_; }
  QLabel& lblCaption() const { return *lblCaption_; }
  QLineEdit& edtCaption() const { return *edtCaption_; }
  QPushButton& butOK() const { return *butOK_; }
  QPushButton& butCancel() const { return *butCancel_; }

 private:
  void butOKClick();
  QLabel* lblFieldName_;
  QLabel* lblCaption_;
  QLineEdit* edtCaption_;
  QPushButton* butOK_;
  QPushButton* butCancel_;
  bool changed_ = false;
  std::string caption_;
};

class TfraLayoutDesign : public QWidget {
  Q_OBJECT

 public:
  explicit TfraLayoutDesign(QWidget* Parent = nullptr);
  ~TfraLayoutDesign() override;

  // Fetches the layout anew through the client and loads it; clears the modified mark.
  // A column whose Visible is no Boolean text stops the load with a conversion error.
  void Init(TSearchManagerBase& Client);
  // The layout's lines as the designer writes them (before the record round trip).
  std::vector<std::string> WriteLayout() const;
  // The written layout read into the client's layout record and stored on the server.
  void SaveLayout();

  // ---- handlers ----
  void butFieldsAddClick();
  void butFieldsAddAllClick();
  void butFieldsRemClick();
  void butFieldsRemAllClick();
  void MoveSelectedRow(int Step);  // the arrow buttons: -1 up, +1 down
  // Drops every selected row of Source into Target before the row at Pos (in Target's
  // viewport), or at the end below the last row.
  void DropRows(QListWidget& Source, QListWidget& Target, const QPoint& Pos);
  void lstFieldsSelClick();               // shows the widths of the selected rows' columns
  void WidthEditExit();                   // stores the width edits into the selected rows' columns
  void ChangeCaption(QListWidget& List);  // the caption editor for List's current row
  void butFieldsDefSortClick();
  void butSaveClick();     // saves when modified, then "Layout Saved."
  void butDefaultClick();  // the server's layout reset, then loaded again

  // ---- state ----
  TSearchManagerBase* Client = nullptr;
  TLayout* Layout = nullptr;  // the client's current layout record
  TFieldsType Fields;
  // The default sort: each entry a column (by its place in Fields) and its direction.
  struct TSortEntry {
    int Field = -1;
    std::string Direction;
  };
  std::vector<TSortEntry> SortList;
  bool Modified = false;
  // The loaded layout's icon links, each its five fields; written back as they came.
  std::vector<std::vector<std::pair<std::string, std::string>>> IconLinks;

  // The sort list as the memo shows it: "caption=direction" entries as comma text.
  std::string SortText() const;

  // ---- components ----
  TLayoutList& lstFieldsSel() const { return *lstFieldsSel_; }
  TLayoutList& lstFieldsAvail() const { return *lstFieldsAvail_; }
  QPushButton& butFieldsAdd() const { return *butFieldsAdd_; }
  QPushButton& butFieldsAddAll() const { return *butFieldsAddAll_; }
  QPushButton& butFieldsRem() const { return *butFieldsRem_; }
  QPushButton& butFieldsRemAll() const { return *butFieldsRemAll_; }
  QToolButton& butFieldUp() const { return *butFieldUp_; }
  QToolButton& butFieldDown() const { return *butFieldDown_; }
  QLineEdit& edtWidth() const { return *edtWidth_; }
  QLineEdit& edtMinWidth() const { return *edtMinWidth_; }
  QPushButton& butFieldsDefSort() const { return *butFieldsDefSort_; }
  QPlainTextEdit& tmSortFields() const { return *tmSortFields_; }
  QPushButton& butSave() const { return *butSave_; }
  QPushButton& butDefault() const { return *butDefault_; }
  QPushButton& butOK() const { return *butOK_; }
  QPushButton& butCancel() const { return *butCancel_; }

 private:
  void Clear();
  void LoadColumns();
  void FillLists();
  void ShowSortList();
  QListWidgetItem* MakeRow(int Field) const;
  TLayoutFieldType* FieldOf(const QListWidgetItem* Row) const;
  void MoveFirstSelected(QListWidget& From, QListWidget& To);
  void MoveAll(QListWidget& From, QListWidget& To);

  TLayoutList* lstFieldsSel_;
  TLayoutList* lstFieldsAvail_;
  QPushButton* butFieldsAdd_;
  QPushButton* butFieldsAddAll_;
  QPushButton* butFieldsRem_;
  QPushButton* butFieldsRemAll_;
  QToolButton* butFieldUp_;
  QToolButton* butFieldDown_;
  QLineEdit* edtWidth_;
  QLineEdit* edtMinWidth_;
  QPushButton* butFieldsDefSort_;
  QPlainTextEdit* tmSortFields_;
  QPushButton* butSave_;
  QPushButton* butDefault_;
  QPushButton* butOK_;
  QPushButton* butCancel_;
};

class TfrmLayoutDesign : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmLayoutDesign(QWidget* Parent = nullptr);
  // Loads the client's layout and shows the window modally. What was saved is on the server and
  // in the client's current layout record.
  void Execute(TSearchManagerBase& Client);

  TfraLayoutDesign& fraLayoutDesign() const { return *fraLayoutDesign_; }

 private:
  TfraLayoutDesign* fraLayoutDesign_;
};

}  // namespace corvinel
