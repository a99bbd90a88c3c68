/*
 * Supplies the radio group and the typing rules that the criteria pages share. The group uses each
 * button's position as its id, so the checked id is the item index and every change of choice ends
 * in one OnClick call. The typing rules are stored as properties on the control and read back for
 * each key press by whichever event filter calls ApplyTypingRules.
 */
#include "searchmanager/criteria/CriteriaControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/ui/Connect.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

TRadioGroup::TRadioGroup(QWidget* parent, const char* name, const char* caption,
                         std::initializer_list<const char*> items, int columns)
    : QGroupBox(QString::fromLatin1(caption), parent), buttons_(new QButtonGroup(this)) {
  setObjectName(name);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setVerticalSpacing(0);
  // Rounds up: 3 items in 1 column take 3 rows, 4 items in 4 columns take 1.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  int i = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(QString::fromLatin1(item), this);
    button->setObjectName(QString::fromLatin1(name) + QString::number(i));
    buttons_->addButton(button, i);
    // Items run down each column, then on to the next one.
    grid->addWidget(button, i % rows, i / rows);
    ++i;
  }
  // A change of choice toggles two buttons, the old one off and the new one on; testing checked
  // makes OnClick run once.
  ui::Connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked && OnClick) OnClick();
  });
}

int TRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

int TRadioGroup::Count() const { return static_cast<int>(buttons_->buttons().size()); }

void TRadioGroup::SetItemIndex(int Index) {
  if (Index == ItemIndex()) return;
  QAbstractButton* button = buttons_->button(Index);
  if (button) {
    button->setChecked(true);
    return;
  }
  // No item: clear the choice (an exclusive group will not uncheck its last button).
  buttons_->setExclusive(false);
  // Unchecking reports false, which the handler above ignores, so OnClick is called directly
  // below.
  if (QAbstractButton* checked = buttons_->checkedButton()) checked->setChecked(false);
  buttons_->setExclusive(true);
  if (OnClick) OnClick();
}

namespace {
constexpr const char* kUpperCase = "corvinelUpperCase";
constexpr const char* kTypingLimit = "corvinelTypingLimit";
}  // namespace

void SetTypingRules(QWidget* Control, QObject* Filter, bool UpperCase, int Limit) {
  Control->setProperty(kUpperCase, UpperCase);
  Control->setProperty(kTypingLimit, Limit);
  Control->installEventFilter(Filter);
}

bool ApplyTypingRules(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(Event);
  const QString text = key->text();
  if (text.size() != 1 || text.at(0).unicode() < 32) return false;
  const int limit = Watched->property(kTypingLimit).toInt();
  if (auto* edit = qobject_cast<QLineEdit*>(Watched); edit && limit > 0) {
    // Selected text is about to be replaced and does not count: with a limit of 20, a full field
    // with 5 characters selected counts 15 and accepts the key.
    if (edit->text().size() - edit->selectedText().size() >= limit) return true;
  }
  if (!Watched->property(kUpperCase).toBool()) return false;
  const QString upper = text.toUpper();
  // The resent event comes back through the filter and stops here, already in upper case.
  if (upper == text) return false;
  QKeyEvent raised(QEvent::KeyPress, key->key(), key->modifiers(), upper, key->isAutoRepeat(),
                   static_cast<quint16>(key->count()));
  QApplication::sendEvent(Watched, &raised);
  return true;
}

void ShowActionFailure(const std::exception& Failure) {
  ui::Ui().MessageBox(Failure.what(), ui::ApplicationTitle(), ui::mbOK, ui::TMsgDlgType::mtError);
}

}  // namespace corvinel
