#pragma once
// Small controls of the criteria editor: a captioned group of radio buttons with an item index,
// a limit on typed length that leaves loaded values whole, and typing in upper case.
#include <exception>
#include <functional>
#include <initializer_list>

#include <QGroupBox>

class QButtonGroup;
class QEvent;
class QLineEdit;
class QObject;

namespace corvinel {

// A group of radio buttons in Columns columns; ItemIndex -1 means none is chosen.
class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  TRadioGroup(QWidget* parent, const char* name, const char* caption,
              std::initializer_list<const char*> items, int columns);

  int ItemIndex() const;
  // Chooses item Index (-1: none); runs OnClick when the choice changes.
  void SetItemIndex(int Index);
  int Count() const;

  // Runs when the choice changes, by the user or by SetItemIndex.
  std::function<void()> OnClick;

 private:
  QButtonGroup* buttons_;
};

// What typing may do in a control: turn letters to upper case, and stop at Limit characters
// (0: no limit). Unlike a maximum length, the limit leaves text set by the program whole, so a
// longer stored value survives being shown and read back (and can still be shortened).
// The rules are kept on the control; Filter's event filter applies them (ApplyTypingRules).
void SetTypingRules(QWidget* Control, QObject* Filter, bool UpperCase, int Limit = 0);
// For an event filter: a typed character beyond the limit is swallowed, a lower-case one is sent
// on in upper case. True when the event was swallowed or replaced.
bool ApplyTypingRules(QObject* Watched, QEvent* Event);

// Shows the failure of a user action as the host's message loop would: the message in an
// error box under the application's title.
void ShowActionFailure(const std::exception& Failure);

}  // namespace corvinel
