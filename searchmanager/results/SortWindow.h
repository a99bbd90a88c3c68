#pragma once
// The default-sort editor ("Sort"): the columns the results grid sorts by, in order, and one
// direction for all of them. Columns are told apart by a key, not by caption, so two columns of
// equal caption stay two columns.
#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace corvinel {

// A column the editor can offer: its key and caption.
struct TSortField {
  int Key = -1;
  std::string Caption;
};

// One sort column: the column and "ASC" or "DESC".
struct TSortColumn {
  TSortField Field;
  std::string Direction;
};

class TfrmSort : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSort(QWidget* Parent = nullptr);

  // Shows SortList and offers Fields. On OK SortList becomes the rows, top to bottom, each with
  // the chosen direction, and the result is true; Cancel leaves SortList as it was.
  bool Execute(std::vector<TSortColumn>& SortList, const std::vector<TSortField>& Fields);

  // The buttons' handlers.
  void butAddClick();
  void butAddAllClick();
  void butRemoveClick();
  void butRemoveAllClick();
  void MoveRow(int Step);  // -1 up, +1 down

  QComboBox& cmbSort() const { return *cmbSort_; }
  QRadioButton& rbAscending() const { return *rbAscending_; }
  QRadioButton& rbDescending() const { return *rbDescending_; }
  QTableWidget& lvFieldsSel() const { return *lvFieldsSel_; }
  QPushButton& butAdd() const { return *butAdd_; }
  QPushButton& butAddAll() const { return *butAddAll_; }
  QPushButton& butRemove() const { return *butRemove_; }
  QPushButton& butRemoveAll() const { return *butRemoveAll_; }
  QToolButton& butUp() const { return *butUp_; }
  QToolButton& butDown() const { return *butDown_; }
  QPushButton& butOK() const { return *butOK_; }
  QPushButton& butCancel() const { return *butCancel_; }

  // The rows, top to bottom.
  std::vector<TSortField> Rows() const;

 private:
  bool HasRow(int Key) const;
  void AppendRow(const TSortField& Field);
  void SelectRow(int Row);
  int SelectedRow() const;

  QComboBox* cmbSort_;
  QRadioButton* rbAscending_;
  QRadioButton* rbDescending_;
  QTableWidget* lvFieldsSel_;
  QPushButton* butAdd_;
  QPushButton* butAddAll_;
  QPushButton* butRemove_;
  QPushButton* butRemoveAll_;
  QToolButton* butUp_;
  QToolButton* butDown_;
  QPushButton* butOK_;
  QPushButton* butCancel_;
};

}  // namespace corvinel
