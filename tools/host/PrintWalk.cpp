/*
 * Triggers the viewer's actPrint, confirms the options dialog from a 50 ms timer, then checks the
 * job log and the spool folder for the PDF and shows its first sheet. The log is read before and
 * after the print, and the two job counts tell whether this run added one. A message box or a
 * failed shot only clears ok, while a dialog, job or PDF that does not come ends the step with
 * false.
 */
#include "tools/host/PrintWalk.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace corvinel::tools {
namespace {

// The root the library maps everything under (CORVINEL_ROOT, else the XDG data folder).
QString RootFolder() {
  // An empty variable counts as unset. CORVINEL_ROOT is used as it stands; with neither variable
  // set and the home folder /home/a the result is /home/a/.local/share/corvinel.
  const QString root = qEnvironmentVariable("CORVINEL_ROOT");
  if (!root.isEmpty()) return root;
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  return (data.isEmpty() ? QDir::homePath() + "/.local/share" : data) + "/corvinel";
}

// The job log's last line as name=value fields.
QMap<QString, QString> LastJob(int* Count) {
  // A log that cannot be opened gives count 0 and no fields, which serves as the baseline before a
  // first print.
  QFile log(RootFolder() + "/spool/print/jobs.log");
  QStringList lines;
  if (log.open(QIODevice::ReadOnly)) {
    QTextStream in(&log);
    while (!in.atEnd()) {
      const QString line = in.readLine();
      if (line.startsWith("job=")) lines << line;
    }
  }
  *Count = int(lines.size());
  QMap<QString, QString> fields;
  if (lines.isEmpty()) return fields;
  for (const QString& field : lines.last().split('\t')) {
    // Only the first '=' splits, so "title=a=b" gives title the value "a=b". A field without a
    // name or without '=' is dropped, and the first of two equal names wins.
    const qsizetype eq = field.indexOf('=');
    if (eq > 0 && !fields.contains(field.left(eq))) fields[field.left(eq)] = field.mid(eq + 1);
  }
  return fields;
}

}  // namespace

bool WalkViewerPrint(QWidget* Viewer, const TWalkHooks& Hooks) {
  QAction* print = Viewer ? Viewer->findChild<QAction*>("actPrint") : nullptr;
  if (!print || !print->isEnabled()) {
    Hooks.Say("walk: the viewer's Print is not available");
    return false;
  }
  int before = 0;
  LastJob(&before);
  bool confirmed = false, ok = true;
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Tested before the plain dialog because a QMessageBox is a QDialog too and would be reported
    // as an unexpected one.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      Hooks.Say("message: " + box->text().toStdString());
      ok = false;
      box->reject();
      return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog || confirmed) return;
    if (dialog->objectName() != "frmPrintOptionsImaging") {
      Hooks.Say("walk: unexpected dialog " + dialog->objectName().toStdString());
      ok = false;
      dialog->reject();
      return;
    }
    confirmed = true;
    Hooks.Pump(100);
    ok = Hooks.Shot("print options", dialog) && ok;
    if (auto* button = dialog->findChild<QPushButton*>("butOK")) button->click();
  });
  Hooks.Say("print the viewer's document");
  Hooks.SetUnattended(false);
  examiner.start();
  // The timer is stopped right after this call, so it can answer dialogs only while trigger() is
  // still running their event loop.
  print->trigger();
  examiner.stop();
  Hooks.SetUnattended(true);
  if (!confirmed) {
    Hooks.Say("walk: Print opened no print options dialog");
    return false;
  }
  int after = 0;
  const QMap<QString, QString> job = LastJob(&after);
  const QString pdf = RootFolder() + "/spool/print/" + job.value("pdf");
  // With 4 jobs before and 4 after, the last line belongs to an earlier print, so its PDF must not
  // count even if the file exists.
  if (after <= before || job.value("pdf").isEmpty() || !QFileInfo::exists(pdf)) {
    Hooks.Say("walk: the print left no PDF in the spool folder");
    return false;
  }
  Hooks.Say("printed " + job.value("title").toStdString() + ": " +
            job.value("sheets").toStdString() + " sheets on " +
            job.value("printer").toStdString() + ", PDF " + pdf.toStdString() + " (" +
            std::to_string(QFileInfo(pdf).size()) + " bytes)");
  // The first sheet as a person opening the PDF sees it.
  QTemporaryDir work;
  QProcess render;
  // The range 1 to 1 keeps the work to one page, and -singlefile leaves the page number out of the
  // name, so the result is exactly sheet.png.
  render.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf,
                            work.path() + "/sheet"});
  if (!render.waitForFinished(30000) || render.exitCode() != 0) {
    Hooks.Say("walk: pdftoppm could not render the printed PDF");
    return false;
  }
  QImage sheet(work.path() + "/sheet.png");
  if (sheet.isNull()) return false;
  QLabel view;
  view.setWindowTitle("Printed PDF");
  view.setPixmap(QPixmap::fromImage(sheet.scaledToHeight(560, Qt::SmoothTransformation)));
  view.setStyleSheet("background: #808080; padding: 8px;");
  view.move(40, 40);
  view.show();
  Hooks.Pump(200);
  ok = Hooks.Shot("printed pdf", &view) && ok;
  return ok;
}

}  // namespace corvinel::tools
