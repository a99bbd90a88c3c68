#pragma once
// What a user does with the mouse and the keyboard, as the window system delivers it: a press
// and a release per click and per key, sent to the widget under the pointer or with the focus.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

namespace corvinel::testing {

// A click at At (the widget's centre when not given).
inline void MouseClick(QWidget& Target, Qt::MouseButton Button = Qt::LeftButton,
                       QPoint At = QPoint(-1, -1)) {
  const QPointF local = At == QPoint(-1, -1) ? QPointF(Target.rect().center()) : QPointF(At);
  const QPointF global = Target.mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Button, Button, Qt::NoModifier);
  QApplication::sendEvent(&Target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&Target, &release);
}

// One key pressed and released.
inline void KeyClick(QWidget& Target, int Key, const QString& Text = {},
                     Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Text);
  QApplication::sendEvent(&Target, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Modifiers, Text);
  QApplication::sendEvent(&Target, &release);
}

// Text typed a character at a time.
inline void KeyClicks(QWidget& Target, const QString& Text) {
  for (QChar c : Text) KeyClick(Target, int(c.toUpper().unicode()), QString(c));
}

}  // namespace corvinel::testing
