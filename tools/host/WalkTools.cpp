#include "tools/host/WalkTools.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <cctype>
#include <cstdio>

#include "tools/host/Say.h"

namespace corvinel::tools {

namespace {

std::string SafeName(const std::string& text) {
  std::string name;
  for (unsigned char c : text) name += std::isalnum(c) ? static_cast<char>(c) : '_';
  return name.empty() ? "node" : name;
}

}  // namespace

bool TWalk::Shot(const std::string& label, QWidget* popup) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d-", step_++);
  if (options_.shots.empty()) return true;
  const QString file = QDir(QString::fromStdString(options_.shots))
                           .filePath(QString::fromStdString(prefix + SafeName(label) + ".png"));
  QMainWindow& window = host_.Window();
  QPixmap picture = window.grab();
  if (popup && popup->isVisible()) {
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
  }
  const bool ok = picture.save(file, "PNG");
  Say(std::string(ok ? "screenshot " : "screenshot failed ") + file.toStdString());
  return ok;
}

void Pump(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  } while (timer.elapsed() < milliseconds);
}

void BringPageToFront(QWidget& widget) {
  for (QWidget* up = &widget; up; up = up->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(up))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i) == &widget || tabs->widget(i)->isAncestorOf(&widget))
          tabs->setCurrentIndex(i);
}

void RefuseMessage(QMessageBox& box, bool& ok) {
  Say("message: " + box.text().toStdString());
  ok = false;
  box.reject();
}

void RefuseDialog(QDialog& dialog, bool& ok) {
  Say("walk: unexpected dialog " + dialog.objectName().toStdString());
  ok = false;
  dialog.reject();
}

}  // namespace corvinel::tools
