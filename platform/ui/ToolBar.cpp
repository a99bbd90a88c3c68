#include "platform/ui/ToolBar.h"

#include <QActionGroup>
#include <QToolButton>
#include <QWidgetAction>

#include "platform/rtl/Exception.h"
#include "platform/ui/QtText.h"

namespace corvinel::ui {

QAction* MakeAction(QObject* Owner, const std::string& Name, const std::string& Caption,
                    const std::string& Hint, std::function<void()> OnExecute) {
  auto* action = new QAction(ToQString(Caption), Owner);
  action->setObjectName(ToQString(Name));
  if (!Hint.empty()) {
    action->setToolTip(ToQString(Hint));
    action->setStatusTip(ToQString(Hint));
  } else {
    action->setToolTip({});
  }
  if (OnExecute) QObject::connect(action, &QAction::triggered, action, [fn = std::move(OnExecute)] { fn(); });
  return action;
}

std::string ActionCaption(const QAction& Action) { return FromQString(Action.text()); }

void SetActionCaption(QAction& Action, const std::string& Caption) {
  Action.setText(ToQString(Caption));
}

// ---- tool bar ----

TUiToolBar::TUiToolBar(QWidget* Parent) : QToolBar(Parent) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setMovable(false);
  setFloatable(false);
}

void TUiToolBar::SetButtonSize(int Width, int Height) {
  ButtonWidth = Width;
  ButtonHeight = Height;
  for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    button->setFixedSize(ButtonWidth, ButtonHeight);
}

QToolButton* TUiToolBar::AddButton(QAction* Action, const std::string& Name) {
  if (!Action) throw Exception("A tool button needs an action");
  auto* button = new QToolButton(this);
  button->setDefaultAction(Action);
  button->setObjectName(Name.empty() ? Action->objectName() : ToQString(Name));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setFixedSize(ButtonWidth, ButtonHeight);
  QAction* holder = addWidget(button);
  holder->setObjectName(button->objectName());
  return button;
}

QToolButton* TUiToolBar::AddButton(const std::string& Name, const std::string& Caption,
                                   const std::string& Hint, std::function<void()> OnClick) {
  auto* button = new QToolButton(this);
  button->setObjectName(ToQString(Name));
  button->setText(ToQString(Caption));
  if (!Hint.empty()) button->setToolTip(ToQString(Hint));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setFixedSize(ButtonWidth, ButtonHeight);
  if (OnClick) connect(button, &QToolButton::clicked, button, [fn = std::move(OnClick)] { fn(); });
  QAction* holder = addWidget(button);
  holder->setObjectName(button->objectName());
  return button;
}

void TUiToolBar::AddSeparator(const std::string& Name) {
  QAction* separator = addSeparator();
  if (!Name.empty()) separator->setObjectName(ToQString(Name));
}

void TUiToolBar::SetDropDown(const std::string& Name, QMenu* Menu, bool AutoPopup) {
  QToolButton* button = Button(Name);
  if (!button) throw Exception("No tool button \"" + Name + "\"");
  button->setMenu(Menu);
  button->setPopupMode(AutoPopup ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
}

QAction* TUiToolBar::Holder(const std::string& Name) const {
  QString name = ToQString(Name);
  for (QAction* action : actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

QToolButton* TUiToolBar::Button(const std::string& Name) const {
  QAction* holder = Holder(Name);
  return holder ? qobject_cast<QToolButton*>(widgetForAction(holder)) : nullptr;
}

void TUiToolBar::SetButtonVisible(const std::string& Name, bool Visible) {
  QAction* holder = Holder(Name);
  if (!holder) throw Exception("No tool button \"" + Name + "\"");
  holder->setVisible(Visible);
}

bool TUiToolBar::ButtonVisible(const std::string& Name) const {
  QAction* holder = Holder(Name);
  if (!holder) throw Exception("No tool button \"" + Name + "\"");
  return holder->isVisible();
}

std::vector<std::string> TUiToolBar::Layout() const {
  std::vector<std::string> names;
  for (QAction* action : actions()) {
    if (action->isSeparator() && action->objectName().isEmpty()) names.push_back("|");
    else names.push_back(FromQString(action->objectName()));
  }
  return names;
}

// ---- pop-up menu ----

TUiPopupMenu::TUiPopupMenu(const std::string& Name, QWidget* Parent) : QMenu(Parent) {
  setObjectName(ToQString(Name));
}

QAction* TUiPopupMenu::AddItem(const std::string& Name, const std::string& Caption,
                               std::function<void()> OnClick) {
  QAction* item = MakeAction(this, Name, Caption, {}, std::move(OnClick));
  addAction(item);
  return item;
}

QAction* TUiPopupMenu::AddItem(QAction* Action) {
  if (!Action) throw Exception("A menu item needs an action");
  addAction(Action);
  return Action;
}

QAction* TUiPopupMenu::AddRadioItem(const std::string& Name, const std::string& Caption, int Tag,
                                    bool Checked, std::function<void()> OnClick) {
  if (!Radio) {
    Radio = new QActionGroup(this);
    Radio->setExclusive(true);
  }
  QAction* item = AddItem(Name, Caption, std::move(OnClick));
  item->setCheckable(true);
  item->setData(Tag);
  Radio->addAction(item);
  item->setChecked(Checked);
  return item;
}

void TUiPopupMenu::AddSeparator() { addSeparator(); }

QAction* TUiPopupMenu::Item(const std::string& Name) const {
  QString name = ToQString(Name);
  for (QAction* action : actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

int TUiPopupMenu::Tag(const QAction& Item) { return Item.data().toInt(); }

void TUiPopupMenu::Popup(const QPoint& ScreenPos) {
  if (OnPopup) OnPopup();
  ++PopupCount;
  LastPopupPos = ScreenPos;
  popup(ScreenPos);
}

}  // namespace corvinel::ui
