/*
 * Runs the viewer's Print action in the host, answers its options dialog from a timer, and checks
 * that a new job with a PDF came of it. The action holds the caller while its dialog is open, so
 * the timer's handler works inside that call and leaves its outcome in two shared flags. The job
 * log is read before and after, and the new PDF is then shot.
 */
#include "tools/host/WalkViewerPrint.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

bool WalkViewerPrint(TWalk& walk) {
  QWidget* viewer = walk.Host().Viewer().Widget();
  QAction* print = viewer ? viewer->findChild<QAction*>("actPrint") : nullptr;
  if (!print || !print->isEnabled()) {
    Say("walk: the viewer's Print is not available");
    return false;
  }
  int before = 0;
  LastPrintJob(&before);
  bool confirmed = false, ok = true;
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      RefuseMessage(*box, ok);
      return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog || confirmed) return;
    if (dialog->objectName() != "frmPrintOptionsImaging") {
      RefuseDialog(*dialog, ok);
      return;
    }
    // Set before Pump, which runs the event loop: the timer can fire again there and would click
    // OK twice.
    confirmed = true;
    Pump(100);
    ok = walk.Shot("print options", dialog) && ok;
    if (auto* button = dialog->findChild<QPushButton*>("butOK")) button->click();
  });
  Say("print the viewer's document");
  walk.Host().SetUnattended(false);
  examiner.start();
  print->trigger();
  examiner.stop();
  walk.Host().SetUnattended(true);
  if (!confirmed) {
    Say("walk: Print opened no print options dialog");
    return false;
  }
  int after = 0;
  const QMap<QString, QString> job = LastPrintJob(&after);
  const QString pdf = SpoolFolder() + "/" + job.value("pdf");
  // The log's last job may be an older one, so the count must grow: 2 before and 2 after fails.
  if (after <= before || job.value("pdf").isEmpty() || !QFileInfo::exists(pdf)) {
    Say("walk: the print left no PDF in the spool folder");
    return false;
  }
  Say("printed " + job.value("title").toStdString() + ": " + job.value("sheets").toStdString() +
      " sheets on " + job.value("printer").toStdString() + ", PDF " + pdf.toStdString() + " (" +
      std::to_string(QFileInfo(pdf).size()) + " bytes)");
  ok = ShotOfPdf(walk, pdf, "printed pdf") && ok;
  return ok;
}

}  // namespace corvinel::tools
