#pragma once
// Small controls the scan windows share: a group of radio buttons with an item index.
#include <QGroupBox>
#include <functional>
#include <initializer_list>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace corvinel {

// Radio buttons in Columns columns; ItemIndex -1 when none is chosen. Items with an empty
// caption stay captionless (a control beside them says what they mean).
class TScanRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  TScanRadioGroup(QWidget* Parent, const char* Name, const char* Caption,
                  std::initializer_list<const char*> Items, int Columns = 1);

  int ItemIndex() const;
  // -1: none; past the last item: the last one.
  void SetItemIndex(int Index);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* Button(int Index) const { return buttons_.at(static_cast<size_t>(Index)); }
  // The buttons' grid: item i of n in rows of ceil(n / Columns), column by column.
  QGridLayout* Grid() const { return grid_; }

 private:
  std::vector<QRadioButton*> buttons_;
  QGridLayout* grid_;
  QButtonGroup* group_;
};

}  // namespace corvinel
