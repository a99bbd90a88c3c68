/*
 * Shows a fixed list of choices as radio buttons in a titled box and reads or sets the choice as
 * an index in the order of the items, -1 for none.
 */
#include "imaging/scanwindow/ScanControls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <string>

namespace corvinel {

TScanRadioGroup::TScanRadioGroup(QWidget* Parent, const char* Name, const char* Caption,
                                 std::initializer_list<const char*> Items, int Columns)
    : QGroupBox(Caption, Parent), grid_(new QGridLayout(this)), group_(new QButtonGroup(this)) {
  setObjectName(Name);
  grid_->setContentsMargins(8, 4, 8, 4);
  grid_->setVerticalSpacing(2);
  const int count = static_cast<int>(Items.size());
  // Rounded up so that the columns hold every item: 5 items in 2 columns take 3 rows.
  const int rows = Columns > 0 ? (count + Columns - 1) / Columns : count;
  int i = 0;
  for (const char* item : Items) {
    auto* button = new QRadioButton(item, this);
    button->setObjectName(QString::fromLatin1(Name) + QString::number(i));
    group_->addButton(button, i);
    // Items run down a column before the next begins: with 3 rows, item 3 stands in row 0, column
    // 1.
    grid_->addWidget(button, rows ? i % rows : i, rows ? i / rows : 0);
    buttons_.push_back(button);
    ++i;
  }
}

int TScanRadioGroup::ItemIndex() const {
  for (int i = 0; i < Count(); ++i)
    if (Button(i)->isChecked()) return i;
  return -1;
}

void TScanRadioGroup::SetItemIndex(int Index) {
  // An index past the items (an edited INI file) chooses the last one.
  if (Index >= Count()) Index = Count() - 1;
  // Without items the limit above turns 0 into -1, so no button is looked up.
  if (Index >= 0) {
    Button(Index)->setChecked(true);
    return;
  }
  // None chosen: the exclusive group would keep one checked.
  group_->setExclusive(false);
  for (QRadioButton* button : buttons_) button->setChecked(false);
  // Exclusive again, so that checking one button unchecks the others.
  group_->setExclusive(true);
}

}  // namespace corvinel
