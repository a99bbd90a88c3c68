/*
 * Opens the analysis of the ticked records and drives its window, and the print dialogs over it,
 * from one timer. The flags seen, chosen and printed carry the progress from tick to tick: first
 * the shots of the window, then its print, then Cancel. This relies on trigger() returning only
 * after the window has closed, since the timer is stopped right behind it. When prints go to the
 * spool, the job count before and after shows whether a PDF was made.
 */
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
  bool seen = false, ok = true, chosen = false, printed = false;
  int jobs = 0;
  LastPrintJob(&jobs);
  // Asked once, because the same answer decides both whether Print is pressed and whether a new
  // job is expected at the end.
  const bool spooled = PrintsToSpool();
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    const QString name = dialog->objectName();
    if (name == "frmPrintOptions" && !chosen) {
      // The lists the window ticks for printing, as they are.
      chosen = true;
      ok = walk.Shot("analysis print options", dialog) && ok;
      // The click is queued so that this slot returns first; whatever the click opens then runs
      // outside it, and the timer can go on to answer the next dialog.
      if (auto* b = dialog->findChild<QPushButton*>("btnOK"))
        QTimer::singleShot(0, b, &QPushButton::click);
      return;
    }
    if (name == "PrintDialog") {
      dialog->accept();
      return;
    }
    if (seen) {
      // The analysis window is left alone until printed is set, as its print may still be under
      // way. Clearing the flag keeps a later tick from pressing Cancel twice.
      if (name == "frmSearchAnalysis" && printed) {
        printed = false;  // cancelled once
        if (auto* cancel = dialog->findChild<QPushButton*>("btnCancel")) cancel->click();
        else dialog->reject();
      } else if (name != "frmSearchAnalysis" && name != "frmPrintOptions") {
        RefuseDialog(*dialog, ok);
      }
      return;
    }
    // Set before the shots so that this branch runs once; later ticks take the branch above.
    seen = true;
    if (name != "frmSearchAnalysis") {
      RefuseDialog(*dialog, ok);
      return;
    }
    auto* tabs = dialog->findChild<QTabWidget*>("tabMain");
    auto* score = dialog->findChild<QLabel*>("lblScore");
    if (score) Say("analysis: " + score->text().toStdString());
    // Two sizes with two tabs give four pictures. With 7 as the next step number the first is
    // 07-analysis-tsFull-1280x800.png. The number is taken even without a shots folder.
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
      dialog->resize(size);
      for (const char* page : {"tsFull", "tsRE"}) {
        if (auto* w = dialog->findChild<QWidget*>(page); tabs && w) tabs->setCurrentWidget(w);
        Pump(100);
        char file[64];
        std::snprintf(file, sizeof file, "%02d-analysis-%s-%dx%d", walk.NextStep(), page,
                      size.width(), size.height());
        if (!shots.empty()) {
          const QString path = QDir(QString::fromStdString(shots)).filePath(QString(file) + ".png");
          ok = dialog->grab().save(path, "PNG") && ok;
        }
      }
    }
    // Its lists printed, then the window cancelled: nothing is stored.
    auto* print = spooled ? dialog->findChild<QPushButton*>("btnPrint") : nullptr;
    if (print) Say("print the analysis");
    // Runs after this slot has returned, so the dialogs Print opens can be answered by the timer.
    // The dialog is the context object, which drops the call if the dialog is gone by then. With
    // no print button the window is rejected straight away.
    QTimer::singleShot(0, dialog, [print, dialog, &printed] {
      if (print) print->click();
      printed = true;
      if (!print) dialog->reject();
    });
  });
  examiner.start();
  // The window answers itself here; the controls' other questions stay unattended.
  host.SetUnattended(false);
  analyze->trigger();
  host.SetUnattended(true);
  examiner.stop();
  if (!seen) Say("walk: the analysis window did not open");
  // Without the spool there is no job to look for, so the window and its pictures alone decide.
  if (!spooled) return seen && ok;
  int after = 0;
  const QMap<QString, QString> job = LastPrintJob(&after);
  // With 2 jobs before, at least 3 must be logged now; otherwise the last job is an older one.
  if (after <= jobs) {
    Say("walk: the analysis print left no PDF");
    return false;
  }
  const QString pdf = SpoolFolder() + "/" + job.value("pdf");
  std::string orientation;
  ok = ShotOfPdf(walk, pdf, "analysis pdf", &orientation) && ok;
  Say("printed the analysis: " + job.value("sheets").toStdString() + " sheets, " + orientation +
      ", title \"" + job.value("title").toStdString() + "\", PDF " + pdf.toStdString());
  return seen && ok;
}

}  // namespace corvinel::tools
