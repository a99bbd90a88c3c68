#include "tools/host/WalkScan.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstring>
#include <functional>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/TiffFile.h"
#include "platform/system/System.h"
#include "tools/host/Say.h"
#include "tools/host/WalkOCR.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {
namespace {

constexpr int kScanPages = 2;
constexpr int kImportPages = 2;

// A bilevel page with a frame and a diagonal, falling on the first page and rising on the
// second, so that the imported pages show and differ.
image::TBitmap DrawnPage(bool Rising) {
  image::TBitmap page(850, 1100, image::TPixelFormat::Mono);
  const uint32_t w = page.Width(), h = page.Height();
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const bool edge = x < 20 || y < 20 || x >= w - 20 || y >= h - 20;
      const uint32_t along = (Rising ? w - 1 - x : x) * h / w;
      if (edge || (along / 8 == y / 8)) page.SetInk(x, y);
    }
  return page;
}

// A file's bytes; empty when it cannot be read.
QByteArray Contents(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The page file beside a redaction's backup: its name without "original_".
QString PageOfBackup(const QString& backup) {
  const QFileInfo info(backup);
  return info.dir().filePath(info.fileName().mid(int(strlen("original_"))));
}

// The redaction backups under the root, each with the bytes of the page file beside it. A
// backup stays from an earlier run of the walk; the page beside it changes with a redaction.
QMap<QString, QByteArray> Backups() {
  QMap<QString, QByteArray> found;
  QDirIterator it(QString::fromStdString(sys::Root().string()), {"original_*"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString backup = it.next();
    found.insert(backup, Contents(PageOfBackup(backup)));
  }
  return found;
}

// Runs Step on every tick while a modal window of the step runs; the step clicks through
// queued calls, so that a window it opens runs its own loop outside the tick.
class TExaminer {
 public:
  explicit TExaminer(std::function<void(QWidget*)> Step) {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout,
                     [Step = std::move(Step)] { Step(QApplication::activeModalWidget()); });
    timer_.start();
  }

 private:
  QTimer timer_;
};

void Later(std::function<void()> Call) { QTimer::singleShot(0, std::move(Call)); }

void Check(QWidget* parent, const char* name) {
  if (auto* b = parent->findChild<QRadioButton*>(name)) b->click();
}

int Lines(QWidget& window) {
  auto* list = window.findChild<QListWidget*>("lstPages");
  return list ? list->count() : -1;
}

// The scanner's own interface while a scan runs: the test device's flatbed with its grid
// picture, confirmed; a shot of it unless one was taken.
void AnswerScannerOptions(TWalk& walk, QWidget& modal, bool& shot, bool& ok) {
  auto* button = modal.findChild<QPushButton*>("btnOK");
  if (!button) return;
  if (auto* source = modal.findChild<QComboBox*>("source")) source->setCurrentText("Flatbed");
  if (auto* picture = modal.findChild<QComboBox*>("test-picture")) picture->setCurrentText("Grid");
  if (!shot) ok = walk.Shot("scanner settings", &modal) && ok;
  shot = true;
  Say("the scanner's own settings: OK");
  Later([button] { button->click(); });
}

// "One page" from the flatbed at 100 dpi in the scan window.
void OnePageFromTheFlatbed(QWidget& window) {
  Check(&window, "rgpNumberPages1");
  Check(&window, "rgpPaperSource1");
  if (auto* dpi = window.findChild<QSpinBox*>("spnDPI")) dpi->setValue(100);
}

// Scan clicked from the event loop: the scan runs the scanner's own window in its loop. Done
// runs when the click has returned.
void ClickScanLater(QWidget& window, const std::string& what, std::function<void()> Done) {
  Say("scan " + what + " from the flatbed");
  auto* button = window.findChild<QPushButton*>("btnScan");
  Later([button, Done = std::move(Done)] {
    if (button) button->click();
    Done();
  });
}

// The window's Close clicked from the event loop.
void CloseLater(QWidget& window) {
  auto* button = window.findChild<QPushButton*>("btnClose");
  Later([button] {
    if (button) button->click();
  });
}

// Opens the scan window with the viewer's Scan, the controls' prompts left to the step that
// answers them; false when the window closed before the step was Through.
bool RunScanWindow(TWalk& walk, QAction& scan, const std::string& what,
                   const std::function<bool()>& Through) {
  walk.Host().SetUnattended(false);
  Say("open the scan window" + what);
  scan.trigger();
  walk.Host().SetUnattended(true);
  walk.Host().PrintMessages();
  if (Through()) return true;
  Say("walk: the scan window closed before the walk was through");
  return false;
}

bool ScanAndImport(TWalk& walk, QWidget& frame, const QString& folder) {
  QAction* scan = frame.findChild<QAction*>("actScan");
  if (!scan || !scan->isEnabled()) {
    Say("walk: the viewer's Scan is not available");
    return false;
  }
  enum {
    kOpen,
    kScanningOne,
    kScannedOne,
    kScanning,
    kScanned,
    kImporting,
    kChosen,
    kImported,
    kDeleted,
    kClosed
  } state = kOpen;
  bool ok = true, settingsShot = false;
  int before = 0;
  auto startScan = [&state](QWidget& window, const std::string& what, decltype(state) scanning,
                            decltype(state) scanned) {
    state = scanning;
    ClickScanLater(window, what, [&state, scanned] { state = scanned; });
  };
  TExaminer examiner([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      RefuseMessage(*box, ok);
      return;
    }
    if (!modal) return;
    const QString name = modal->objectName();
    if ((state == kScanning || state == kScanningOne) && name == "frmScannerOptions") {
      AnswerScannerOptions(walk, *modal, settingsShot, ok);
    } else if (state == kOpen && name == "frmScan") {
      before = Lines(*modal);
      Say("scan window: " + std::to_string(before) + " pages");
      // One page into the document shown first.
      OnePageFromTheFlatbed(*modal);
      ok = walk.Shot("scan window", modal) && ok;
      startScan(*modal, "one page", kScanningOne, kScannedOne);
    } else if (state == kScannedOne && name == "frmScan") {
      Say("after one page: " + std::to_string(Lines(*modal)) + " pages");
      ok = walk.Shot("scanned one page", modal) && ok;
      Check(modal, "rgpNumberPages2");
      if (auto* n = modal->findChild<QSpinBox*>("spnNumberPages")) n->setValue(kScanPages);
      startScan(*modal, std::to_string(kScanPages) + " pages", kScanning, kScanned);
    } else if (state == kScanned && name == "frmScan") {
      Say("after the scan: " + std::to_string(Lines(*modal)) + " pages");
      ok = walk.Shot("scanned", modal) && ok;
      state = kImporting;
      auto* button = modal->findChild<QPushButton*>("btnImport");
      Later([button, &state] {
        if (button) button->click();
        // The import runs inside the click; Cancel in the dialog leaves the state as it was.
        if (state == kChosen) state = kImported;
      });
    } else if (state == kImporting && name == "frmImageImportSelect") {
      auto* tree = modal->findChild<QTreeView*>("dirImport");
      auto* model = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
      auto* files = modal->findChild<QListWidget*>("filImport");
      auto* okButton = modal->findChild<QPushButton*>("btnOK");
      if (!model || !files || !okButton) {
        Say("walk: the import dialog lacks its folders, files or OK");
        ok = false;
        modal->close();
        return;
      }
      tree->setCurrentIndex(model->index(folder));
      files->selectAll();
      if (files->selectedItems().isEmpty()) return;  // the folder's files are not listed yet
      Say("import " + folder.toStdString() + "/" +
          files->selectedItems().front()->text().toStdString());
      ok = walk.Shot("import", modal) && ok;
      Later([okButton] { okButton->click(); });
      state = kChosen;
    } else if (state == kImported && name == "frmScan") {
      Say("after the import: " + std::to_string(Lines(*modal)) + " pages");
      ok = walk.Shot("imported", modal) && ok;
      // The page the one-page scan added, selected with a click and deleted.
      auto* list = modal->findChild<QListWidget*>("lstPages");
      auto* button = modal->findChild<QPushButton*>("btnDelete");
      if (!list || !button || before >= list->count()) {
        Say("walk: the scan window has no page to delete");
        ok = false;
        state = kDeleted;
        return;
      }
      // A click toggles a line: the lines left selected are clicked off first, so that only
      // the page the walk means goes.
      for (QListWidgetItem* other : list->selectedItems()) {
        if (other == list->item(before)) continue;
        list->scrollToItem(other);
        ClickAt(list->viewport(), list->visualItemRect(other).center());
      }
      QListWidgetItem* page = list->item(before);
      list->scrollToItem(page);
      if (!page->isSelected()) ClickAt(list->viewport(), list->visualItemRect(page).center());
      Say("delete page " + std::to_string(before + 1) + " of the list: " +
          page->text().toStdString() + (page->isSelected() ? "" : " (not selected)"));
      ok = walk.Shot("page selected", modal) && ok;
      state = kDeleted;
      Later([button] { button->click(); });
    } else if (state == kDeleted && name == "frmScan") {
      Say("after the delete: " + std::to_string(Lines(*modal)) + " pages");
      ok = walk.Shot("page deleted", modal) && ok;
      state = kClosed;
      CloseLater(*modal);
    } else if (name != "frmScan" && name != "frmBatchScanning" && name != "frmGaugeImage" &&
               name != "frmImageImportSelect" && name != "frmScannerOptions") {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) RefuseDialog(*dialog, ok);
    }
  });
  return RunScanWindow(walk, *scan, "", [&] { return state == kClosed; }) && ok;
}

void Drag(QWidget* to, QPoint from, QPoint till) {
  auto send = [to](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, to->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, (from + till) / 2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, till, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, till, Qt::LeftButton, Qt::NoButton);
}

bool Redact(TWalk& walk, QWidget& frame) {
  QAction* redact = frame.findChild<QAction*>("actRedac");
  if (QAction* first = frame.findChild<QAction*>("actFirst"); first && first->isEnabled())
    first->trigger();
  if (!redact || !redact->isEnabled()) {
    Say("walk: the viewer's Redaction is not available");
    return false;
  }
  const QMap<QString, QByteArray> before = Backups();
  bool ok = true, saved = false;
  TExaminer examiner([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      RefuseMessage(*box, ok);
      return;
    }
    if (!modal || saved) return;
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog && dialog->objectName() != "frmRedac") {
      RefuseDialog(*dialog, ok);
      return;
    }
    auto* image = modal->findChild<QAbstractScrollArea*>("image");
    auto* save = modal->findChild<QPushButton*>("butSave");
    auto* close = modal->findChild<QPushButton*>("butClose");
    if (!image || !save || !close) return;
    saved = true;
    const QSize area = image->viewport()->size();
    Say("drag a rectangle over the page");
    Drag(image->viewport(), QPoint(area.width() / 5, area.height() / 5),
         QPoint(area.width() / 2, area.height() / 3));
    Pump(100);
    ok = walk.Shot("redaction marked", modal) && ok;
    save->click();
    Pump(100);
    ok = walk.Shot("redaction saved", modal) && ok;
    Later([close] { close->click(); });
  });
  walk.Host().SetUnattended(false);
  Say("open Redaction");
  redact->trigger();
  walk.Host().SetUnattended(true);
  walk.Host().PrintMessages();
  // The backup of the page redacted: a new one, or one whose page changed.
  QString backup;
  const QMap<QString, QByteArray> after = Backups();
  for (auto it = after.begin(); it != after.end(); ++it) {
    const auto was = before.find(it.key());
    if (was == before.end() || was.value() != it.value()) backup = it.key();
  }
  if (!saved || backup.isEmpty()) {
    Say("walk: the redaction changed no page beside a backup");
    return false;
  }
  // The page file beside its backup holds the burnt page; the backup the page as it came.
  const QString page = PageOfBackup(backup);
  if (Contents(page) == Contents(backup)) {
    Say("walk: the redaction left " + page.toStdString() + " as it was");
    return false;
  }
  Say("redacted " + page.toStdString() + ", backup " + backup.toStdString());
  return ok;
}

QWidget* ViewerFrame(TWalk& walk) {
  QWidget* viewer = walk.Host().Viewer().Widget();
  return viewer ? viewer->findChild<QWidget*>("fraImage") : nullptr;
}

}  // namespace

bool WalkScanOneFile(TWalk& walk) {
  QWidget* frame = ViewerFrame(walk);
  if (!frame || !frame->property("CanScan").toBool()) return true;
  std::string name;
  const int pages = ShownFirstFilePages(walk, name);
  if (pages < 2) return pages >= 0;
  QAction* scan = frame->findChild<QAction*>("actScan");
  if (!scan || !scan->isEnabled()) {
    Say("walk: the viewer's Scan is not available");
    return false;
  }
  enum { kOpen, kScanning, kScanned, kClosed } state = kOpen;
  bool ok = true, settingsShot = true;  // the other scan step shows the scanner's settings
  TExaminer examiner([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      RefuseMessage(*box, ok);
      return;
    }
    if (!modal) return;
    const QString window = modal->objectName();
    if (state == kScanning && window == "frmScannerOptions") {
      AnswerScannerOptions(walk, *modal, settingsShot, ok);
    } else if (state == kOpen && window == "frmScan") {
      Say("scan window on the one file: " + std::to_string(Lines(*modal)) + " pages");
      OnePageFromTheFlatbed(*modal);
      ok = walk.Shot("scan window on the one file", modal) && ok;
      state = kScanning;
      ClickScanLater(*modal, "one page into the one file", [&state] { state = kScanned; });
    } else if (state == kScanned && window == "frmScan") {
      // The new page is the last line, selected, and the page the viewer shows.
      auto* list = modal->findChild<QListWidget*>("lstPages");
      auto* label = modal->findChild<QLabel*>("lblPage");
      const QListWidgetItem* line = list ? list->currentItem() : nullptr;
      Say("after one page into the one file: " + std::to_string(Lines(*modal)) + " pages, line " +
          (line && line->isSelected() ? line->text().toStdString() : "none") +
          " selected, the viewer on " + (label ? label->text().toStdString() : "nothing"));
      ok = walk.Shot("scanned into the one file", modal) && ok;
      state = kClosed;
      CloseLater(*modal);
    } else if (window != "frmScan" && window != "frmScannerOptions") {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) RefuseDialog(*dialog, ok);
    }
  });
  if (!RunScanWindow(walk, *scan, " on the one file", [&] { return state == kClosed; }))
    return false;
  const int after = ShownFirstFilePages(walk, name);
  Say(name + " holds " + std::to_string(after) + " pages");
  return ok && after == pages + 1;
}

bool WalkScan(TWalk& walk) {
  QWidget* frame = ViewerFrame(walk);
  if (!frame) return true;
  if (!frame->property("CanScan").toBool()) {
    Say("Scan is off in the viewer");
    return true;
  }
  // The TIFF to import, two pages, in a folder of its own under the root.
  QTemporaryDir folder(QString::fromStdString((sys::Root() / "import-XXXXXX").string()));
  const std::string tiff = (folder.path() + "/import.tif").toStdString();
  try {
    std::vector<image::TTiffPage> pages;
    for (int i = 0; i < kImportPages; ++i) pages.push_back({DrawnPage(i == 1), {}});
    image::TTiffFile::WriteAll(tiff, pages);
  } catch (const std::exception& e) {
    Say(std::string("walk: the TIFF to import could not be written: ") + e.what());
    return false;
  }
  bool ok = ScanAndImport(walk, *frame, folder.path());
  ok = Redact(walk, *frame) && ok;
  return ok;
}

}  // namespace corvinel::tools
