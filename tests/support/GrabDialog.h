#pragma once
// A look at a dialog: when CORVINEL_GRAB_DIR names a folder, the dialog is grabbed centred on
// screens of 1280x800 and 1024x768 into <folder>/<name>-<width>.png. Not a check.
#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace corvinel::testing {

inline void GrabDialog(QDialog& dialog, const std::string& name) {
  const char* dir = std::getenv("CORVINEL_GRAB_DIR");
  if (!dir) return;
  for (QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
    QWidget screen;
    screen.setStyleSheet("background: #3a6ea5;");
    screen.resize(size);
    dialog.setParent(&screen, Qt::Widget);
    dialog.setStyleSheet("background: palette(window);");
    dialog.move((size.width() - dialog.width()) / 2, (size.height() - dialog.height()) / 2);
    dialog.show();
    screen.show();
    QApplication::processEvents();
    screen.grab().save(QString::fromStdString(std::string(dir) + "/" + name + "-" +
                                              std::to_string(size.width()) + ".png"));
    dialog.setParent(nullptr, Qt::Dialog);
  }
  dialog.setStyleSheet({});
}

}  // namespace corvinel::testing
