#pragma once
#include <QAbstractButton>

#include "tests/support/UserInput.h"

namespace corvinel::testing {

// A click on the mark of a radio button or check box, where a user clicks it (a click beyond
// its text does not count).
inline void ClickMark(QAbstractButton& Button) {
  MouseClick(Button, Qt::LeftButton, QPoint(8, Button.height() / 2));
}

}  // namespace corvinel::testing
