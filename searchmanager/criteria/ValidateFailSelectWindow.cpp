/*
 * Builds a dialog that shows a validation message and records in Act, as a word, which button
 * closed it. Each button's click handler first calls btnOKClick, which writes Act, and then done
 * with that button's modal result, so Act is already set when the dialog closes. Esc goes through
 * a click on Button1 and so takes the same path. SetMessage only replaces the text shown.
 */
#include "searchmanager/criteria/ValidateFailSelectWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/form/FormControl.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

TValidateFailSelect::TValidateFailSelect(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"ValidateFailSelect", "Validation Failure", 362, 106, 11});
  QFont tahoma = font();
  tahoma.setFamily("Tahoma");
  setFont(tahoma);
  setMinimumSize(370, 140);
  setWindowFlag(Qt::WindowStaysOnTopHint);

  memValidationMessage_ = new QPlainTextEdit(this);
  memValidationMessage_->setObjectName("memValidationMessage");
  memValidationMessage_->setReadOnly(true);
  memValidationMessage_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memValidationMessage_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memValidationMessage_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The buttons have the keyboard first, so Enter and Esc work as the dialog opens.
  memValidationMessage_->setFocusPolicy(Qt::ClickFocus);

  // Each button's modal result; Locates closes as Cancel does, Act tells them apart.
  auto MakeButton = [this](QPushButton*& button, const char* name, const char* caption,
                           int result) {
    button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(name);
    // With autoDefault off, btnOK_ stays the default button, so Enter means Continue even while
    // another button has the focus.
    button->setAutoDefault(false);
    // The capture copies the pointer that the reference parameter names, so the handler stays
    // valid after MakeButton returns.
    ui::Connect(button, &QPushButton::clicked, this, [this, button, result] {
      btnOKClick(button);
      done(result);
    });
  };
  MakeButton(btnOK_, "btnOK", "&Continue", ui::mrOK);
  MakeButton(Button1_, "Button1", "&Cancel", ui::mrCancel);
  MakeButton(btnViewInfo_, "btnViewInfo", "&View Info", ui::mrYes);
  MakeButton(btnLocates_, "btnLocates", "&Locates", ui::mrCancel);
  btnOK_->setDefault(true);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {btnOK_, Button1_, btnViewInfo_, btnLocates_})
    buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(memValidationMessage_, 1);
  layout->addLayout(buttons);
}

void TValidateFailSelect::SetMessage(const std::u16string& Text) {
  memValidationMessage_->setPlainText(ui::ToQString(text::WideToAnsi(Text)));
}

void TValidateFailSelect::keyPressEvent(QKeyEvent* event) {
  // QDialog's own handling of Esc would reject the dialog without a click and leave Act unwritten.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Button1_->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Senders are compared by address; one that is none of the three named buttons, null included,
// counts as CANCEL.
void TValidateFailSelect::btnOKClick(QObject* Sender) {
  if (Sender == btnOK_) Act = "OK";
  else if (Sender == btnViewInfo_) Act = "VIEWINFO";
  else if (Sender == btnLocates_) Act = "LOCATES";
  else Act = "CANCEL";
}

}  // namespace corvinel
