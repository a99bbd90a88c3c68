#pragma once
// Actions, the tool bar and pop-up menus of the frames. An action has an objectName, a caption
// and a hint; buttons and menu items take theirs from it. Popping a menu never blocks (no exec),
// so handlers that pop up menus run in tests.
#include <QAction>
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

class TUiToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit TUiToolBar(QWidget* Parent = nullptr);

  // Buttons show their captions; every button has this size (115 x 30 by default).
  void SetButtonSize(int Width, int Height);

  // A button for Action; Name is the button's objectName (the action's when empty).
  QToolButton* AddButton(QAction* Action, const std::string& Name = {});
  // A button with its own click handler.
  QToolButton* AddButton(const std::string& Name, const std::string& Caption,
                         const std::string& Hint, std::function<void()> OnClick);
  // A separator, named when Name is given (for SetButtonVisible).
  void AddSeparator(const std::string& Name = {});
  // Gives a button a drop-down menu: AutoPopup true pops it up on a click of the button; false
  // keeps the click for the button's action and the menu on the arrow.
  void SetDropDown(const std::string& Name, QMenu* Menu, bool AutoPopup);

  QToolButton* Button(const std::string& Name) const;
  // Hides or shows a button or named separator; unknown names throw corvinel::Exception.
  void SetButtonVisible(const std::string& Name, bool Visible);
  bool ButtonVisible(const std::string& Name) const;
  // objectNames of the buttons and named separators in order ("|" for an unnamed separator).
  std::vector<std::string> Layout() const;

 private:
  QAction* Holder(const std::string& Name) const;
  int ButtonWidth = 115;
  int ButtonHeight = 30;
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
  QAction* AddRadioItem(const std::string& Name, const std::string& Caption, int Tag,
                        bool Checked, std::function<void()> OnClick = {});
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
