#pragma once
// Buttons of the system's dialogs, made with their object names so tests and the host find them.
#include <QPushButton>
#include <QToolButton>

namespace corvinel::ui {

// A push button that Enter does not press unless it is the dialog's default button.
inline QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption) {
  auto* button = new QPushButton(Caption, Parent);
  button->setObjectName(Name);
  button->setAutoDefault(false);
  return button;
}

// A small arrow button (the up and down of an ordered list).
inline QToolButton* MakeArrow(QWidget* Parent, const char* Name, Qt::ArrowType Arrow) {
  auto* button = new QToolButton(Parent);
  button->setObjectName(Name);
  button->setArrowType(Arrow);
  return button;
}

}  // namespace corvinel::ui
