/*
 * Helpers the walk's steps share: numbered screenshots, mouse clicks, turns of the event loop,
 * refusal of unexpected windows, and a look at what the print spool holds. The refusals clear the
 * caller's result flag and close the window, so a blocked step can go on to its end and still
 * report failure. For printing, the job log is read from the spool folder, and a PDF's first sheet
 * is rendered and shown in a window that goes through the same screenshot path as the rest.
 */
#include "tools/host/WalkTools.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <cctype>
#include <cstdio>

#include "tools/host/Say.h"

namespace corvinel::tools {

namespace {

std::string SafeName(const std::string& text) {
  std::string name;
  // The unsigned char matters: isalnum is undefined for negative values, which plain char can give
  // for non-ASCII bytes.
  for (unsigned char c : text) name += std::isalnum(c) ? static_cast<char>(c) : '_';
  return name.empty() ? "node" : name;
}

}  // namespace

bool TWalk::Shot(const std::string& label, QWidget* popup) {
  char prefix[8];
  // The step number advances even when no screenshot folder is set. With step_ at 7, the label
  // "name O'Neil" becomes 07-name_O_Neil.png.
  std::snprintf(prefix, sizeof prefix, "%02d-", step_++);
  if (options_.shots.empty()) return true;
  const QString file = QDir(QString::fromStdString(options_.shots))
                           .filePath(QString::fromStdString(prefix + SafeName(label) + ".png"));
  QMainWindow& window = host_.Window();
  QPixmap picture = window.grab();
  if (popup && popup->isVisible()) {
    QPainter painter(&picture);
    // Grabbing the main window leaves out other top-level windows, so the popup is painted in at
    // its offset: a popup at 100,80 on the screen over a window at 60,50 lands at 40,30.
    painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
  }
  const bool ok = picture.save(file, "PNG");
  Say(std::string(ok ? "screenshot " : "screenshot failed ") + file.toStdString());
  return ok;
}

void Pump(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // Events are handled at least once, even for 0 milliseconds. A slow handler can make the call
  // last longer than asked.
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  } while (timer.elapsed() < milliseconds);
}

// The point is in the widget's own coordinates, so for a list or tree pass the viewport. The
// release reports no button held, as Qt does for a real click.
void ClickAt(QWidget* on, QPoint at) {
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), on->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(on, &e);
  }
}

void BringPageToFront(QWidget& widget) {
  // Climbs through all the parents, so with nested tab widgets each level is turned to the page
  // that holds the widget.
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

bool PrintsToSpool() {
  // Only onto the PDF spool: a walk never sends paper to a real printer.
  if (qEnvironmentVariable("CORVINEL_PRINT_SPOOL") == "1" ||
      qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen")
    return true;
  Say("print: skipped (set CORVINEL_PRINT_SPOOL=1 to print to the PDF spool)");
  return false;
}

QString SpoolFolder() {
  QString root = qEnvironmentVariable("CORVINEL_ROOT");
  // An unset and an empty variable count the same. With only XDG_DATA_HOME=/data set, the result
  // is /data/corvinel/spool/print.
  if (root.isEmpty()) {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    root = (data.isEmpty() ? QDir::homePath() + "/.local/share" : data) + "/corvinel";
  }
  return root + "/spool/print";
}

QMap<QString, QString> LastPrintJob(int* Count) {
  QFile log(SpoolFolder() + "/jobs.log");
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
    // Only the first "=" splits a field, so "title=a=b" gives the value "a=b". Fields without a
    // key are dropped, and the first of a repeated key wins.
    if (eq > 0 && !fields.contains(field.left(eq))) fields[field.left(eq)] = field.mid(eq + 1);
  }
  return fields;
}

bool ShotOfPdf(TWalk& walk, const QString& pdf, const std::string& label,
               std::string* Orientation) {
  QTemporaryDir work;
  QProcess render;
  // Renders page 1 only; -singlefile keeps the page number out of the name, so the result is
  // exactly sheet.png in the temporary folder.
  render.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf,
                            work.path() + "/sheet"});
  if (!render.waitForFinished(30000) || render.exitCode() != 0) {
    Say("walk: pdftoppm could not render " + pdf.toStdString());
    return false;
  }
  QImage sheet(work.path() + "/sheet.png");
  if (sheet.isNull()) return false;
  // A letter page upright at 60 dpi is 510 by 660 and so portrait; a square sheet also counts as
  // portrait. On an earlier failure the caller's string is left untouched.
  if (Orientation) *Orientation = sheet.width() > sheet.height() ? "landscape" : "portrait";
  QLabel view;
  view.setWindowTitle("Printed PDF");
  view.setPixmap(QPixmap::fromImage(sheet.scaledToHeight(560, Qt::SmoothTransformation)));
  view.setStyleSheet("background: #808080; padding: 8px;");
  view.resize(view.sizeHint());  // adjustSize() would keep it within 2/3 of the screen
  view.move(40, 40);
  // Shot paints in only a visible popup, so the label must be shown and its events handled before
  // the picture is taken.
  view.show();
  Pump(200);
  return walk.Shot(label, &view);
}

}  // namespace corvinel::tools
