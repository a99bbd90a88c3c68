#pragma once
// Actions, the tool bar and pop-up menus of the frames. An action has an objectName, a caption
// and a hint; buttons and menu items take theirs from it. Popping a menu never blocks (no exec),
// so handlers that pop up menus run in tests.
//
// Tool buttons show an icon beside their caption: the desktop icon theme's, else one built into
// the library, chosen by the action's (or button's) name in one table. A button is never
// narrower than its icon and caption; the buttons that do not fit the bar's width are reached
// through the overflow button at its right end.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <functional>
#include <string>
#include <vector>

class QActionGroup;
class QToolButton;

namespace corvinel::ui {

// A QAction owned by Owner with objectName Name, caption (text, "&" marks the accelerator) and
// hint (tool tip and status tip; empty: none).
QAction* MakeAction(QObject* Owner, const std::string& Name, const std::string& Caption,
                    const std::string& Hint, std::function<void()> OnExecute = {});
std::string ActionCaption(const QAction& Action);
void SetActionCaption(QAction& Action, const std::string& Caption);

// The icon-theme name for an action or button name; empty when the table has none.
std::string ToolIconName(const std::string& Name);
// The icon for that name: the desktop theme's, else the built-in one; null when none.
QIcon ToolIcon(const std::string& Name);
// Every name the icon table knows.
std::vector<std::string> ToolIconNames();

class TUiToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit TUiToolBar(QWidget* Parent = nullptr);

  // Buttons show their icons and captions; every button has this size (115 x 30 by default),
  // wider where the caption needs it.
  void SetButtonSize(int Width, int Height);

  // A button for Action; Name is the button's objectName (the action's when empty).
  QToolButton* AddButton(QAction* Action, const std::string& Name = {});
  // A button with its own click handler.
  QToolButton* AddButton(const std::string& Name, const std::string& Caption,
                         const std::string& Hint, std::function<void()> OnClick);
  // A separator, named when Name is given (for SetButtonVisible).
  void AddSeparator(const std::string& Name = {});
  // Gives a button a drop-down menu: AutoPopup true pops it up on a click of the button; false
  // keeps the click for the button's action and the menu on the arrow. A null Menu makes it a
  // plain button.
  void SetDropDown(const std::string& Name, QMenu* Menu, bool AutoPopup);

  QToolButton* Button(const std::string& Name) const;
  // Hides or shows a button or named separator; unknown names throw corvinel::Exception.
  void SetButtonVisible(const std::string& Name, bool Visible);
  bool ButtonVisible(const std::string& Name) const;
  // objectNames of the buttons and named separators in order ("|" for an unnamed separator).
  std::vector<std::string> Layout() const;

  // The button at the bar's right end, shown while some buttons do not fit.
  QToolButton* OverflowButton() const { return overflowButton_; }
  // The items of the buttons that do not fit, in the bar's order (rebuilt on each call): a
  // button's action, a drop-down button's menu as a submenu, a plain button as an item that
  // clicks it. The overflow button pops it up.
  QMenu* OverflowMenu();

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QAction* Holder(const std::string& Name) const;
  void FitButton(QToolButton& Button) const;
  void ShowOverflow();
  int ButtonWidth = 115;
  int ButtonHeight = 30;
  QToolButton* overflowButton_ = nullptr;
  QMenu* overflow_ = nullptr;
};

class TUiPopupMenu : public QMenu {
  Q_OBJECT

 public:
  explicit TUiPopupMenu(const std::string& Name, QWidget* Parent = nullptr);

  QAction* AddItem(const std::string& Name, const std::string& Caption,
                   std::function<void()> OnClick = {});
  // An item for an existing action (shared with the tool bar).
  QAction* AddItem(QAction* Action);
  // A radio item of this menu's one group; Tag is kept as the action's data.
  QAction* AddRadioItem(const std::string& Name, const std::string& Caption, int Tag, bool Checked,
                        std::function<void()> OnClick = {});
  void AddSeparator();
  QAction* Item(const std::string& Name) const;
  static int Tag(const QAction& Item);

  // Runs OnPopup, then shows the menu at a screen point without waiting.
  void Popup(const QPoint& ScreenPos);
  std::function<void()> OnPopup;
  int PopupCount = 0;
  QPoint LastPopupPos;

 private:
  QActionGroup* Radio = nullptr;
};

}  // namespace corvinel::ui
