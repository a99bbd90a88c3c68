/*
 * Drives New Search through its criteria editor with key events and a click on the editor's
 * button, then looks for a new node in the search tree. The public functions differ in the fill
 * callback they hand to NewSearch, which does the rest. The editor holds control while it is open,
 * so a timer tick finds it as the active modal window and runs the callback there. The ticks and
 * the code after the trigger share two flags: whether the editor was met, and whether all went
 * well so far.
 */
#include "tools/host/WalkSearches.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

namespace {

// Text typed into the named field of a dialog, as the keyboard would (the field's own rules,
// upper case for instance, apply).
template <class W>
bool Type(QDialog& dialog, const char* name, const std::string& text) {
  auto* field = dialog.findChild<W*>(name);
  if (!field || !field->isEnabled()) {
    Say(std::string("walk: the criteria editor has no ") + name);
    return false;
  }
  field->setFocus();
  for (const QChar c : QString::fromStdString(text)) {
    // The key code is 0 because text fields insert the event's text, not its code. The text goes
    // in at the cursor; nothing already in the field is cleared.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
  }
  return true;
}

// Unattended answers would cancel the editor, so for this step the dialogs are real and a
// timer plays the examiner.
bool NewSearch(TWalk& walk, const std::string& label, const std::function<bool(QDialog&)>& fill) {
  THostWindow& host = walk.Host();
  auto* tree = host.SearchManager().Find<QTreeWidget>("tvSearches");
  QAction* add = host.SearchManager().Find<QAction>("actAddSearch");
  if (!tree || !add || !add->isEnabled()) {
    Say("walk: New Search is not available");
    return false;
  }
  host.ShowPage(host.SearchManager());
  auto captions = [tree] {
    std::vector<std::string> all;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) all.push_back((*it)->text(0).toStdString());
    return all;
  };
  // Taken before the trigger, since the new node is found by comparing captions before and after.
  const std::vector<std::string> before = captions();
  Say("new search: " + label);
  bool filled = false, ok = true;
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Message boxes are tested first: a QMessageBox is a QDialog too and would otherwise be
    // refused below without its text being said.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      RefuseMessage(*box, ok);
      return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog && dialog->objectName() != "frmSearch") {
      RefuseDialog(*dialog, ok);
      return;
    }
    if (!dialog || filled) return;
    // Set before filling, so the editor is filled in at most once, even when the fill fails and
    // later ticks still see the dialog.
    filled = true;
    auto* search = dialog->findChild<QPushButton*>("btnOK");
    if (!fill(*dialog) || !search) {
      ok = false;
      // Rejecting ends the editor's modal loop; without it the trigger below would not return and
      // the walk would hang.
      dialog->reject();
      return;
    }
    // Gives the editor time to react to the typed text and repaint before the shot and the check
    // of its button.
    Pump(100);
    ok = walk.Shot("criteria " + label, dialog) && ok;
    if (!search->isEnabled()) {
      Say("walk: Search stays disabled");
      ok = false;
      dialog->reject();
      return;
    }
    search->click();
  });
  host.SetUnattended(false);
  examiner.start();
  // The ticks do their work during this call, so unattended mode must be off and the timer running
  // before it, and both are put back after it.
  add->trigger();
  examiner.stop();
  host.SetUnattended(true);
  host.PrintMessages();
  if (!filled) {
    Say("walk: New Search opened no criteria editor");
    return false;
  }
  tree->expandAll();
  Pump(200);
  std::vector<std::string> added;
  // Nodes are told apart by caption alone: going from A, B to A, B, C adds C, while a second node
  // captioned B counts as nothing new.
  for (const std::string& caption : captions())
    if (std::find(before.begin(), before.end(), caption) == before.end()) added.push_back(caption);
  for (const std::string& caption : added) Say("new node: " + caption);
  if (added.empty()) {
    Say("walk: the new search added no node");
    ok = false;
  }
  // The shot comes first in the condition so that a failed search is pictured too.
  return walk.Shot("new " + label) && ok;
}

}  // namespace

bool RunNameSearch(TWalk& walk) {
  const std::string& name = walk.Options().name;
  return NewSearch(walk, "name " + name,
                   [&](QDialog& d) { return Type<QPlainTextEdit>(d, "memNames", name); });
}

// "12|3|OAK HILL" gives three parts, and so does "12||OAK HILL", whose empty block types nothing.
// "12|3" gives two and is turned down before the editor opens.
bool RunLandSearch(TWalk& walk) {
  const std::string& parcel = walk.Options().land;
  const QStringList parts = QString::fromStdString(parcel).split('|');
  if (parts.size() != 3) {
    Say("walk: --land takes LOT|BLOCK|SUBDIVISION");
    return false;
  }
  return NewSearch(walk, "land " + parcel, [&](QDialog& d) {
    auto* tabs = d.findChild<QTabWidget*>("tabSearch");
    auto* arb = d.findChild<QWidget*>("tsDTArb");
    auto* land = d.findChild<QWidget*>("tsLand");
    if (!tabs || !land || tabs->indexOf(land) < 0 || !tabs->isTabVisible(tabs->indexOf(land))) {
      Say("walk: the criteria editor has no Land page");
      return false;
    }
    if (arb && tabs->isTabVisible(tabs->indexOf(arb))) {
      tabs->setCurrentWidget(arb);
      Pump(100);
      walk.Shot("acreage selector", &d);
    }
    tabs->setCurrentWidget(land);
    Pump(100);
    // The first page of the land frame holds the fields; each caption names its field.
    auto field = [&](const QString& caption) -> QWidget* {
      for (QLabel* label : land->findChildren<QLabel*>("CaptionLabel"))
        if (label->text().remove('&') == caption && label->parentWidget())
          for (QWidget* editor : label->parentWidget()->findChildren<QWidget*>("Editor"))
            return editor;
      return nullptr;
    };
    const char* captions[] = {"Lot", "Block", "Subdivision"};
    for (int i = 0; i < 3; ++i) {
      QWidget* editor = field(captions[i]);
      // An editable combo box takes its text in an inner line edit, so the keys go there.
      if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
        editor = combo->lineEdit();
      if (!editor) {
        Say(std::string("walk: the Land page has no ") + captions[i]);
        return false;
      }
      editor->setFocus();
      for (const QChar c : parts[i]) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
      }
    }
    return true;
  });
}

bool RunBookSearch(TWalk& walk) {
  const THostOptions& o = walk.Options();
  return NewSearch(walk, "book " + o.book + " page " + o.page, [&](QDialog& d) {
    auto* tabs = d.findChild<QTabWidget*>("tabSearch");
    auto* page = d.findChild<QWidget*>("tsBook");
    // The tab must be visible as well as present; returning false makes NewSearch reject the
    // editor and fail.
    if (!tabs || !page || tabs->indexOf(page) < 0 || !tabs->isTabVisible(tabs->indexOf(page)))
      return false;
    tabs->setCurrentWidget(page);
    return Type<QLineEdit>(d, "edtBook", o.book) && Type<QLineEdit>(d, "edtPage", o.page);
  });
}

}  // namespace corvinel::tools
