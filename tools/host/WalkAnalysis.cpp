#include "tools/host/WalkAnalysis.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <string>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

bool AnalyzeOrder(TWalk& walk) {
  THostWindow& host = walk.Host();
  const std::string& shots = walk.ShotsFolder();
  QAction* analyze = host.SearchManager().Find<QAction>("actAnalyze");
  if (!analyze || !analyze->isEnabled()) {
    Say("walk: Analyze is not available");
    return false;
  }
  host.ShowPage(host.SearchManager());
  // Every record ticked, as an examiner does before analysing the whole order.
  for (QAction* all : host.SearchManager().Widget()->findChildren<QAction*>("mnuSelectAll"))
    all->trigger();
  Say("analyze");
  bool seen = false, ok = true;
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || seen) return;
    seen = true;
    if (dialog->objectName() != "frmSearchAnalysis") {
      RefuseDialog(*dialog, ok);
      return;
    }
    auto* tabs = dialog->findChild<QTabWidget*>("tabMain");
    auto* score = dialog->findChild<QLabel*>("lblScore");
    if (score) Say("analysis: " + score->text().toStdString());
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
      dialog->resize(size);
      for (const char* page : {"tsFull", "tsRE"}) {
        if (auto* w = dialog->findChild<QWidget*>(page); tabs && w) tabs->setCurrentWidget(w);
        Pump(100);
        char name[64];
        std::snprintf(name, sizeof name, "%02d-analysis-%s-%dx%d", walk.NextStep(), page,
                      size.width(), size.height());
        if (!shots.empty()) {
          const QString file = QDir(QString::fromStdString(shots)).filePath(QString(name) + ".png");
          ok = dialog->grab().save(file, "PNG") && ok;
        }
      }
    }
    if (auto* cancel = dialog->findChild<QPushButton*>("btnCancel")) cancel->click();
    else dialog->reject();
  });
  examiner.start();
  // The window answers itself here; the controls' other questions stay unattended.
  host.SetUnattended(false);
  analyze->trigger();
  host.SetUnattended(true);
  examiner.stop();
  if (!seen) Say("walk: the analysis window did not open");
  return seen && ok;
}

}  // namespace corvinel::tools
