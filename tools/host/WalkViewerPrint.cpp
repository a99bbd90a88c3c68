#include "tools/host/WalkViewerPrint.h"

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

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {
namespace {

// The root the library maps everything under (CORVINEL_ROOT, else the XDG data folder).
QString RootFolder() {
  const QString root = qEnvironmentVariable("CORVINEL_ROOT");
  if (!root.isEmpty()) return root;
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  return (data.isEmpty() ? QDir::homePath() + "/.local/share" : data) + "/corvinel";
}

// The job log's last line as name=value fields.
QMap<QString, QString> LastJob(int* Count) {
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
    const qsizetype eq = field.indexOf('=');
    if (eq > 0 && !fields.contains(field.left(eq))) fields[field.left(eq)] = field.mid(eq + 1);
  }
  return fields;
}

}  // namespace

bool WalkViewerPrint(TWalk& walk) {
  QWidget* viewer = walk.Host().Viewer().Widget();
  QAction* print = viewer ? viewer->findChild<QAction*>("actPrint") : nullptr;
  if (!print || !print->isEnabled()) {
    Say("walk: the viewer's Print is not available");
    return false;
  }
  int before = 0;
  LastJob(&before);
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
  const QMap<QString, QString> job = LastJob(&after);
  const QString pdf = RootFolder() + "/spool/print/" + job.value("pdf");
  if (after <= before || job.value("pdf").isEmpty() || !QFileInfo::exists(pdf)) {
    Say("walk: the print left no PDF in the spool folder");
    return false;
  }
  Say("printed " + job.value("title").toStdString() + ": " + job.value("sheets").toStdString() +
      " sheets on " + job.value("printer").toStdString() + ", PDF " + pdf.toStdString() + " (" +
      std::to_string(QFileInfo(pdf).size()) + " bytes)");
  // The first sheet as a person opening the PDF sees it.
  QTemporaryDir work;
  QProcess render;
  render.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf,
                            work.path() + "/sheet"});
  if (!render.waitForFinished(30000) || render.exitCode() != 0) {
    Say("walk: pdftoppm could not render the printed PDF");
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
  Pump(200);
  ok = walk.Shot("printed pdf", &view) && ok;
  return ok;
}

}  // namespace corvinel::tools
