#pragma once
// The host walk's print step: Print of the selected search with the "Legacy" report, a look at
// the preview, then the print itself; the PDF the print spool kept is copied beside the
// screenshots so a person can read it.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace corvinel::tools {

// The newest PDF of the print spool under the root folder the library uses.
inline std::filesystem::path NewestSpooledPdf() {
  namespace fs = std::filesystem;
  fs::path root;
  if (const char* r = std::getenv("CORVINEL_ROOT"); r && *r) root = r;
  else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) root = fs::path(x) / "corvinel";
  else root = fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / ".local" / "share" / "corvinel";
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

// Say reports a line; Shot takes a screenshot (of a dialog when given); Unattended switches the
// host's automatic answers; ShotsFolder is where the PDF copy goes (none when empty).
inline bool WalkPrint(QWidget* SearchManager, const std::function<void(const std::string&)>& Say,
                      const std::function<bool(const std::string&, QWidget*)>& Shot,
                      const std::function<void(bool)>& Unattended, const std::string& ShotsFolder) {
  // Only onto the PDF spool: a walk never sends paper to a real printer.
  const char* spool = std::getenv("CORVINEL_PRINT_SPOOL");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!(spool && std::string(spool) == "1") && !(platform && std::string(platform) == "offscreen")) {
    Say("print: skipped (set CORVINEL_PRINT_SPOOL=1 to print to the PDF spool)");
    return true;
  }
  QAction* print = SearchManager ? SearchManager->findChild<QAction*>("actPrint") : nullptr;
  auto* tree = SearchManager ? SearchManager->findChild<QTreeWidget*>("tvSearches") : nullptr;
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
      ok = Shot("print dialog", dialog) && ok;
      if (auto* b = dialog->findChild<QPushButton*>("btnOK")) QTimer::singleShot(0, b, &QPushButton::click);
    } else if (name == "frmReportPreview") {
      // Buttons are pressed from the event loop, not from this tick: the print dialog they open
      // runs a loop of its own in which this timer must tick again.
      if (!previewed) {
        previewed = true;
        dialog->resize(1024, 768);
        ok = Shot("report preview", dialog) && ok;
        if (auto* b = dialog->findChild<QPushButton*>("btnPrint"))
          QTimer::singleShot(0, b, [b, &printed] {
            b->click();
            printed = true;
          });
      } else if (printed) {
        if (auto* b = dialog->findChild<QPushButton*>("btnClose")) QTimer::singleShot(0, b, &QPushButton::click);
      }
    } else if (name == "PrintDialog") {
      dialog->accept();
    } else {
      Say("walk: unexpected dialog " + name);
      ok = false;
      dialog->reject();
    }
  });
  Say("print: the selected search as the Legacy report");
  Unattended(false);
  examiner.start();
  print->trigger();
  examiner.stop();
  Unattended(true);
  const std::filesystem::path pdf = NewestSpooledPdf();
  if (!previewed || pdf.empty() || pdf == before) {
    Say("walk: the print left no PDF in the spool");
    return false;
  }
  Say("printed: " + pdf.string());
  if (!ShotsFolder.empty()) {
    std::error_code error;
    std::filesystem::copy_file(pdf, std::filesystem::path(ShotsFolder) / "report.pdf",
                               std::filesystem::copy_options::overwrite_existing, error);
  }
  return ok;
}

}  // namespace corvinel::tools
