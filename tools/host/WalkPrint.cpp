/*
 * Prints through the real menus and dialogs and checks that a PDF arrived in the print spool. One
 * walk prints the documents of a single search, the other prints a report on the tree's first node
 * through the preview. In both, a 50 ms timer answers whatever popup or modal window is active,
 * while clicks that open a further window are queued so that the tick can return and the timer can
 * fire again. Each notes the state of the spool before printing and compares it afterwards, so an
 * older PDF does not count. When printing does not go to the spool, both succeed without printing.
 */
#include "tools/host/WalkPrint.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

namespace {

// The newest PDF of the print spool under the root folder the library uses.
std::filesystem::path NewestSpooledPdf() {
  namespace fs = std::filesystem;
  fs::path newest;
  std::error_code error;
  fs::file_time_type when{};
  // With the error code a folder that cannot be opened yields no entries instead of throwing, and
  // the result is an empty path.
  for (const auto& entry : fs::directory_iterator(SpoolFolder().toStdString(), error))
    if (entry.path().extension() == ".pdf" && (newest.empty() || entry.last_write_time() > when)) {
      newest = entry.path();
      when = entry.last_write_time();
    }
  return newest;
}

// The rows of the results grid shown, or 0 when its first row has no image.
int RowsWithImages(QWidget& searchManager) {
  // Several grids can carry this name, so only a visible one counts. The icon in column 1 of the
  // first row stands for the whole grid; later rows are not looked at.
  for (QTableView* view : searchManager.findChildren<QTableView*>("grdResults"))
    if (view->isVisible() && view->model()->rowCount() > 0 &&
        !view->model()->index(0, 1).data(Qt::DecorationRole).isNull())
      return view->model()->rowCount();
  return 0;
}

// The search with the fewest results that have images, selected; null when none has any.
QTreeWidgetItem* SelectSmallestSearch(QTreeWidget& tree, QWidget& searchManager) {
  // Only leaves below a top-level node are taken as searches; top-level nodes and nodes with
  // children are passed over.
  std::vector<QTreeWidgetItem*> searches;
  std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
    if (item->parent() && item->childCount() == 0) searches.push_back(item);
    for (int i = 0; i < item->childCount(); ++i) collect(item->child(i));
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i) collect(tree.topLevelItem(i));
  QTreeWidgetItem* best = nullptr;
  int fewest = 0;
  // The row count is read from the grid on screen, so each search has to be clicked and given time
  // to show its results first.
  auto select = [&](QTreeWidgetItem* item) {
    tree.setCurrentItem(item);
    emit tree.itemClicked(item, 0);
    Pump(200);
  };
  for (QTreeWidgetItem* item : searches) {
    select(item);
    const int rows = RowsWithImages(searchManager);
    // Searches without images count as 0 and are skipped, and a tie keeps the earlier one: with
    // 12, 0, 4 and 4 rows the third search wins.
    if (rows > 0 && (!best || rows < fewest)) {
      best = item;
      fewest = rows;
    }
  }
  // The loop leaves the last search selected, so the best one is clicked again before printing.
  if (best) select(best);
  return best;
}

}  // namespace

bool WalkPrintDocuments(TWalk& walk) {
  THostWindow& host = walk.Host();
  QWidget* searchManager = host.SearchManager().Widget();
  auto* tree = host.SearchManager().Find<QTreeWidget>("tvSearches");
  if (!searchManager || !tree) return false;
  if (!PrintsToSpool()) return true;
  host.ShowPage(host.SearchManager());
  QTreeWidgetItem* search = SelectSmallestSearch(*tree, *searchManager);
  if (!search) {
    Say("walk: no search has documents to print");
    return false;
  }
  // The Print button's drop-down of documents: on the bar, or in its overflow menu when the
  // window is too narrow for it.
  QToolButton* button = nullptr;
  for (QToolButton* b : searchManager->findChildren<QToolButton*>())
    if (b->menu() && b->menu()->objectName() == "mnuPrintDocs") button = b;
  QAction* all = button ? button->menu()->findChild<QAction*>("mnuPrintAllDocs") : nullptr;
  if (!all) {
    Say("walk: the search manager's Print offers no documents");
    return false;
  }
  QToolButton* opener = button;
  QPoint at = button->popupMode() == QToolButton::MenuButtonPopup
                  ? QPoint(button->width() - 4, button->height() / 2)  // a split button's arrow
                  : button->rect().center();
  if (!button->isVisible()) {
    QWidget* bar = button->parentWidget();
    // This is the object name Qt itself gives a tool bar's extension button, which is a direct
    // child of the bar.
    opener = bar ? bar->findChild<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly)
                 : nullptr;
    if (!opener || !opener->isVisible()) {
      Say("walk: the Print button is neither on its bar nor in its overflow menu");
      return false;
    }
    at = opener->rect().center();
    Say("open the tool bar's overflow menu");
  }
  Say("print all documents of " + search->text(0).toStdString());
  int jobs = 0;
  // The job count before printing; a later count must be higher, so a job left by an earlier step
  // is not mistaken for this one.
  LastPrintJob(&jobs);
  // shown is set once the documents' menu is up, opened once its entry in the overflow menu was
  // chosen, and done once the click on the print entry has returned.
  bool ok = true, shown = false, opened = false, done = false;
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    // After the documents' menu has been handled, popups are ignored and the ticks go on to the
    // modal windows that printing brings up.
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()); popup && !shown) {
      if (popup->actions().contains(all)) {
        shown = true;
        ok = walk.Shot("print documents menu", popup) && ok;
        Say("choose " + all->text().toStdString());
        // Queued, because the click may not return until the dialogs it opens are closed, and
        // those need further ticks. The popup is the context object, so the call is dropped if the
        // popup is destroyed first.
        QTimer::singleShot(0, popup, [popup, all, &done] {
          ClickAt(popup, popup->actionGeometry(all).center());
          done = true;
        });
      } else if (!opened) {
        // The overflow menu: its entry of the Print button opens the documents' menu.
        for (QAction* entry : popup->actions())
          if (entry->menu() && entry->menu()->actions().contains(all)) {
            // Keeps later ticks from clicking the entry again while its submenu is still opening.
            opened = true;
            Say("open " + entry->text().toStdString() + " in it");
            QTimer::singleShot(0, popup, [popup, entry] {
              ClickAt(popup, popup->actionGeometry(entry).center());
            });
          }
      }
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      RefuseMessage(*box, ok);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      if (dialog->objectName() == "PrintDialog") dialog->accept();
      else RefuseDialog(*dialog, ok);
    }
  });
  host.SetUnattended(false);
  examiner.start();
  // Queued so that the click happens inside the waiting loop below. That loop allows three
  // minutes, but checks the time only between calls of Pump.
  QTimer::singleShot(0, opener, [opener, at] { ClickAt(opener, at); });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 180000) Pump(50);
  examiner.stop();
  host.SetUnattended(true);
  host.PrintMessages();
  if (!shown) {
    Say("walk: the Print button opened no menu");
    return false;
  }
  int after = 0;
  const QMap<QString, QString> job = LastPrintJob(&after);
  const QString pdf = SpoolFolder() + "/" + job.value("pdf");
  // All three are needed: the click came back, the job count rose, and the file the job names
  // exists. With 3 jobs before, the count must now be at least 4.
  if (!done || after <= jobs || !QFileInfo::exists(pdf)) {
    Say("walk: printing the documents left no PDF");
    return false;
  }
  std::string orientation;
  ok = ShotOfPdf(walk, pdf, "printed documents pdf", &orientation) && ok;
  Say("printed the documents: " + job.value("sheets").toStdString() + " sheets, " + orientation +
      ", title \"" + job.value("title").toStdString() + "\", PDF " + pdf.toStdString());
  return ok;
}

bool WalkPrint(TWalk& walk) {
  THostWindow& host = walk.Host();
  QWidget* searchManager = host.SearchManager().Widget();
  if (!PrintsToSpool()) return true;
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
  // The newest PDF beforehand; finding the same path after printing means that nothing new was
  // spooled.
  const std::filesystem::path before = NewestSpooledPdf();
  // chosen and previewed let the print form and the preview each be handled once, although ticks
  // keep finding them open.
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
      // The report choice is optional here: without this radio button the form is confirmed with
      // whatever it has preselected.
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
            // Set only after click() has returned, so that a later tick presses Close when the
            // preview's printing is over.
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
  // The timer stops right after this call, so the whole chain of form, preview and print dialog
  // has to run inside trigger().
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
    // The copy is an extra for the shots folder: its error is collected and not looked at, so a
    // failed copy does not change the result.
    std::error_code error;
    std::filesystem::copy_file(pdf, std::filesystem::path(walk.ShotsFolder()) / "report.pdf",
                               std::filesystem::copy_options::overwrite_existing, error);
  }
  return ok;
}

}  // namespace corvinel::tools
