#include "tools/host/WalkPrint.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

namespace {

// The newest PDF of the print spool under the root folder the library uses.
std::filesystem::path NewestSpooledPdf() {
  namespace fs = std::filesystem;
  fs::path root;
  if (const char* r = std::getenv("CORVINEL_ROOT"); r && *r) root = r;
  else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) root = fs::path(x) / "corvinel";
  else
    root = fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / ".local" / "share" /
           "corvinel";
  fs::path newest;
  std::error_code error;
  fs::file_time_type when{};
  for (const auto& entry : fs::directory_iterator(root / "spool" / "print", error))
    if (entry.path().extension() == ".pdf" && (newest.empty() || entry.last_write_time() > when)) {
      newest = entry.path();
      when = entry.last_write_time();
    }
  return newest;
}

}  // namespace

bool WalkPrint(TWalk& walk) {
  THostWindow& host = walk.Host();
  QWidget* searchManager = host.SearchManager().Widget();
  // Only onto the PDF spool: a walk never sends paper to a real printer.
  const char* spool = std::getenv("CORVINEL_PRINT_SPOOL");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!(spool && std::string(spool) == "1") &&
      !(platform && std::string(platform) == "offscreen")) {
    Say("print: skipped (set CORVINEL_PRINT_SPOOL=1 to print to the PDF spool)");
    return true;
  }
  QAction* print = searchManager ? searchManager->findChild<QAction*>("actPrint") : nullptr;
  auto* tree = searchManager ? searchManager->findChild<QTreeWidget*>("tvSearches") : nullptr;
  if (!print || !print->isEnabled() || !tree || tree->topLevelItemCount() == 0) {
    Say("walk: Print is not available");
    return false;
  }
  // "All": every search of the order, one report each, in one preview.
  tree->setCurrentItem(tree->topLevelItem(0));
  emit tree->itemClicked(tree->topLevelItem(0), 0);
  QApplication::processEvents();
  const std::filesystem::path before = NewestSpooledPdf();
  bool ok = true, chosen = false, previewed = false, printed = false;
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    const std::string name = dialog->objectName().toStdString();
    if (name == "frmPrint") {
      if (chosen) return;
      chosen = true;
      auto* legacy = dialog->findChild<QRadioButton*>("grpReport1");
      if (legacy) legacy->click();
      ok = walk.Shot("print dialog", dialog) && ok;
      if (auto* b = dialog->findChild<QPushButton*>("btnOK"))
        QTimer::singleShot(0, b, &QPushButton::click);
    } else if (name == "frmReportPreview") {
      // Buttons are pressed from the event loop, not from this tick: the print dialog they open
      // runs a loop of its own in which this timer must tick again.
      if (!previewed) {
        previewed = true;
        dialog->resize(1024, 768);
        ok = walk.Shot("report preview", dialog) && ok;
        if (auto* b = dialog->findChild<QPushButton*>("btnPrint"))
          QTimer::singleShot(0, b, [b, &printed] {
            b->click();
            printed = true;
          });
      } else if (printed) {
        if (auto* b = dialog->findChild<QPushButton*>("btnClose"))
          QTimer::singleShot(0, b, &QPushButton::click);
      }
    } else if (name == "PrintDialog") {
      dialog->accept();
    } else {
      RefuseDialog(*dialog, ok);
    }
  });
  Say("print: the selected search as the Legacy report");
  host.SetUnattended(false);
  examiner.start();
  print->trigger();
  examiner.stop();
  host.SetUnattended(true);
  const std::filesystem::path pdf = NewestSpooledPdf();
  if (!previewed || pdf.empty() || pdf == before) {
    Say("walk: the print left no PDF in the spool");
    return false;
  }
  Say("printed: " + pdf.string());
  if (!walk.ShotsFolder().empty()) {
    std::error_code error;
    std::filesystem::copy_file(pdf, std::filesystem::path(walk.ShotsFolder()) / "report.pdf",
                               std::filesystem::copy_options::overwrite_existing, error);
  }
  return ok;
}

}  // namespace corvinel::tools
