#pragma once
// What the walk's steps share: the host's window and controls, the options, and screenshots
// numbered in the order the steps take them.
#include <QMap>
#include <QString>
#include <string>

#include "tools/host/HostOptions.h"
#include "tools/host/HostWindow.h"

class QDialog;
class QMessageBox;
class QPoint;
class QWidget;

namespace corvinel::tools {

class TWalk {
 public:
  TWalk(THostWindow& host, const THostOptions& options) : host_(host), options_(options) {}

  THostWindow& Host() const { return host_; }
  const THostOptions& Options() const { return options_; }
  // The folder of the screenshots; empty when none are taken.
  const std::string& ShotsFolder() const { return options_.shots; }
  // The window as "NN-label.png" in the shots folder, an open pop-up menu or dialog drawn over
  // it where it shows; true when none are taken.
  bool Shot(const std::string& label, QWidget* popup = nullptr);
  // The next screenshot's number, for a step that names and takes its own.
  int NextStep() { return step_++; }

 private:
  THostWindow& host_;
  const THostOptions& options_;
  int step_ = 0;
};

// Lets the event loop run for that long, as a user looking at the screen would.
void Pump(int milliseconds);

// A left click at that point of the widget, as the mouse sends it.
void ClickAt(QWidget* on, QPoint at);

// The tab page holding the widget in front, in every tab widget around it.
void BringPageToFront(QWidget& widget);

// A message box where a step expects none, or a dialog it does not know: said and refused, and
// the step fails (ok turns false).
void RefuseMessage(QMessageBox& box, bool& ok);
void RefuseDialog(QDialog& dialog, bool& ok);

// True when prints go to the PDF spool; else said, and the walk's prints are skipped.
bool PrintsToSpool();
// The print layer's spool folder under the root the library uses.
QString SpoolFolder();
// The job log's last job as name=value fields (job, title, sheets, printer, pdf, ...), and in
// Count how many jobs it holds.
QMap<QString, QString> LastPrintJob(int* Count);
// The first sheet of a printed PDF as a person opening it sees it, shot over the window; false
// when it cannot be rendered. Orientation gets "portrait" or "landscape" from the sheet's shape.
bool ShotOfPdf(TWalk& walk, const QString& pdf, const std::string& label,
               std::string* Orientation = nullptr);

}  // namespace corvinel::tools
