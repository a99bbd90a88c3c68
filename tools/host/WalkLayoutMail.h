#pragma once
// The walk's layout and mail step: the search manager's Layout button, one column added in the
// "Layout Design" window and saved with OK; then the whole order (the "All" node) mailed through
// the results e-mail form, the reply address given when the form asks for it. The dialogs are
// real; a timer plays the examiner.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <string>

namespace corvinel::tools {

struct TWalkTools {
  std::function<void(const std::string&)> Say;
  std::function<void(int)> Pump;
  std::function<bool(const std::string&, QWidget*)> Shot;
  std::function<void(bool)> SetUnattended;
  std::function<void()> PrintMessages;
};

inline bool WalkLayoutAndMail(QWidget* searchManager, const TWalkTools& t) {
  if (!searchManager) return true;
  auto* layout = searchManager->findChild<QAction*>("actLayout");
  auto* mail = searchManager->findChild<QAction*>("actMail");
  auto* tree = searchManager->findChild<QTreeWidget*>("tvSearches");
  if (!layout || !mail || !tree || tree->topLevelItemCount() == 0) {
    t.Say("walk: the search manager offers no Layout or Mail");
    return false;
  }
  // The search manager's page in front.
  for (QWidget* up = searchManager->parentWidget(); up; up = up->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(up))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i) == searchManager || tabs->widget(i)->isAncestorOf(searchManager))
          tabs->setCurrentIndex(i);
  t.Pump(100);
  bool ok = true, designed = false, mailed = false;
  QTimer examiner;
  examiner.setInterval(50);
  QObject::connect(&examiner, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      const std::string text = box->text().toStdString();
      t.Say("layout: " + text);
      if (text != "Layout Saved.") ok = false;
      box->accept();
      return;
    }
    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
      t.Say("reply address asked: examiner@acme.example");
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
        t.Say("walk: the layout designer has no column to add");
        ok = false;
        dialog->reject();
        return;
      }
      available->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
      t.Say("layout: add " + available->currentItem()->text().toStdString());
      add->click();
      t.Pump(100);
      ok = t.Shot("layout design", dialog) && ok;
      // Clicked outside this timer call: the confirmation box it brings needs the timer again.
      QTimer::singleShot(0, save, &QPushButton::click);
    } else if (name == "frmSMeMail" && !mailed) {
      mailed = true;
      auto* to = dialog->findChild<QLineEdit*>("edtTo");
      auto* subject = dialog->findChild<QLineEdit*>("edtSubject");
      auto* send = dialog->findChild<QToolButton*>("btnSend");
      auto* selectedOnly = dialog->findChild<QCheckBox*>("chkSelected");
      if (!to || !subject || !send || !selectedOnly) {
        t.Say("walk: the e-mail form lacks its fields");
        ok = false;
        dialog->reject();
        return;
      }
      to->setText("closer@example.com");
      subject->setText("Search results");
      selectedOnly->setChecked(false);  // every document of the order, ticked or not
      t.Pump(100);
      ok = t.Shot("mail form", dialog) && ok;
      t.Say("mail: " + dialog->windowTitle().toStdString() + " to closer@example.com");
      QTimer::singleShot(0, send, &QToolButton::click);
    } else if (name != "frmLayoutDesign" && name != "frmSMeMail") {
      t.Say("walk: unexpected dialog " + name.toStdString());
      ok = false;
      dialog->reject();
    }
  });
  t.SetUnattended(false);
  examiner.start();
  layout->trigger();
  tree->setCurrentItem(tree->topLevelItem(0));
  t.Pump(200);
  mail->trigger();
  examiner.stop();
  t.SetUnattended(true);
  t.Pump(1000);  // the mail goes on a thread of its own; a failure shows as a message
  t.PrintMessages();
  if (!designed || !mailed) {
    t.Say(std::string("walk: ") + (designed ? "the e-mail form" : "the layout designer") +
          " did not open");
    return false;
  }
  return ok;
}

}  // namespace corvinel::tools
