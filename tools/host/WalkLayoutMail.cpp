/*
 * Triggers the search manager's Layout and Mail actions and answers the windows they open. A 50 ms
 * timer looks at the active modal widget on each tick and picks the answer by widget type and
 * object name, so it has to be running before either action is triggered. The timer's lambda
 * shares three flags with the function body: one gathers failures, the other two record which
 * window was seen. The result is true only when both windows came up and nothing cleared the first
 * flag.
 */
#include "tools/host/WalkLayoutMail.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <string>

#include "tools/host/Say.h"
#include "tools/host/WalkTools.h"

namespace corvinel::tools {

bool WalkLayoutAndMail(TWalk& walk) {
  THostWindow& host = walk.Host();
  QWidget* searchManager = host.SearchManager().Widget();
  // Without a search manager widget there is nothing to walk, which counts as success; a widget
  // lacking its actions or with an empty tree is a failure.
  if (!searchManager) return true;
  auto* layout = searchManager->findChild<QAction*>("actLayout");
  auto* mail = searchManager->findChild<QAction*>("actMail");
  auto* tree = searchManager->findChild<QTreeWidget*>("tvSearches");
  if (!layout || !mail || !tree || tree->topLevelItemCount() == 0) {
    Say("walk: the search manager offers no Layout or Mail");
    return false;
  }
  // The search manager's page in front.
  BringPageToFront(*searchManager);
  Pump(100);
  // The timer ticks on while a window stays open, so designed and mailed make sure each window is
  // filled in once.
  bool ok = true, designed = false, mailed = false;
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Message boxes and input dialogs are tested before the general case because both are QDialogs
    // too and would otherwise end in the refusing branch. A text other than "Layout Saved." fails
    // the walk, yet the box is still accepted so that its modal loop ends.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      const std::string text = box->text().toStdString();
      Say("layout: " + text);
      if (text != "Layout Saved.") ok = false;
      box->accept();
      return;
    }
    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
      Say("reply address asked: examiner@acme.example");
      input->setTextValue("examiner@acme.example");
      input->accept();
      return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog) return;
    const QString name = dialog->objectName();
    if (name == "frmLayoutDesign" && !designed) {
      designed = true;
      auto* available = dialog->findChild<QListWidget*>("lstFieldsAvail");
      auto* add = dialog->findChild<QPushButton*>("butFieldsAdd");
      auto* save = dialog->findChild<QPushButton*>("butOK");
      if (!available || !add || !save || available->count() == 0) {
        Say("walk: the layout designer has no column to add");
        ok = false;
        dialog->reject();
        return;
      }
      available->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
      Say("layout: add " + available->currentItem()->text().toStdString());
      add->click();
      Pump(100);
      // The shot stands left of && so that it is taken even when ok is already false.
      ok = walk.Shot("layout design", dialog) && ok;
      // Clicked outside this timer call: the confirmation box it brings needs the timer again.
      QTimer::singleShot(0, save, &QPushButton::click);
    } else if (name == "frmSMeMail" && !mailed) {
      mailed = true;
      auto* to = dialog->findChild<QLineEdit*>("edtTo");
      auto* subject = dialog->findChild<QLineEdit*>("edtSubject");
      auto* send = dialog->findChild<QToolButton*>("btnSend");
      auto* selectedOnly = dialog->findChild<QCheckBox*>("chkSelected");
      if (!to || !subject || !send || !selectedOnly) {
        Say("walk: the e-mail form lacks its fields");
        ok = false;
        dialog->reject();
        return;
      }
      to->setText("closer@example.com");
      subject->setText("Search results");
      selectedOnly->setChecked(false);  // every document of the order, ticked or not
      Pump(100);
      ok = walk.Shot("mail form", dialog) && ok;
      Say("mail: " + dialog->windowTitle().toStdString() + " to closer@example.com");
      QTimer::singleShot(0, send, &QToolButton::click);
    } else if (name != "frmLayoutDesign" && name != "frmSMeMail") {
      // The two known names are excluded above, so a window already handled and still waiting for
      // its queued click is left alone.
      RefuseDialog(*dialog, ok);
    }
  });
  host.SetUnattended(false);
  examiner.start();
  layout->trigger();
  tree->setCurrentItem(tree->topLevelItem(0));
  Pump(200);
  // The timer is stopped right after this call, so the mail form has to be answered while
  // trigger() is still running.
  mail->trigger();
  examiner.stop();
  host.SetUnattended(true);
  Pump(1000);  // the mail goes on a thread of its own; a failure shows as a message
  host.PrintMessages();
  // Only the first missing window is named: with neither seen, the message speaks of the layout
  // designer.
  if (!designed || !mailed) {
    Say(std::string("walk: ") + (designed ? "the e-mail form" : "the layout designer") +
        " did not open");
    return false;
  }
  return ok;
}

}  // namespace corvinel::tools
