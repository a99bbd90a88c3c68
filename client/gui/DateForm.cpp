/*
 * Builds a modal date dialog and registers it by name, so that the prompt interface can show it.
 * The constructor lays out the widgets and ties changes of the field's text to the check that
 * enables OK; Prepare then sets captions and date, and DateText reads the field back. The
 * registered function joins these to the caller's field map: it prepares a new form, shows it
 * through the interface it is given, and stores the date only when the result is OK.
 */
#include "client/gui/DateForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/rtl/DateTime.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel {

using ui::FromQString;
using ui::ToQString;

TfrmInputDate::TfrmInputDate(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(ui::kDateFormName);
  setWindowTitle("Save as Starter");
  setModal(true);

  GroupBox1 = new QGroupBox("Starter Date", this);
  GroupBox1->setObjectName("GroupBox1");
  mskDate = new QLineEdit(GroupBox1);
  mskDate->setObjectName("mskDate");
  mskDate->setInputMask("99/99/9999;_");
  mskDate->setMaxLength(10);
  auto* groupLayout = new QHBoxLayout(GroupBox1);
  groupLayout->addWidget(mskDate);

  butOK = new QPushButton("OK", this);
  butOK->setObjectName("butOK");
  butOK->setDefault(true);
  butCancel = new QPushButton("Cancel", this);
  butCancel->setObjectName("butCancel");
  ui::Connect(butOK, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
  ui::Connect(butCancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
  ui::Connect(mskDate, &QLineEdit::textChanged, this, [this] { mskDateChange(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOK);
  buttons->addWidget(butCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(buttons);
  // The dialog follows its size hint, so a longer group caption set by Prepare widens it, and the
  // user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The signal comes only with a change of text, so the state of OK for the untouched field is set
  // here.
  mskDateChange();
}

void TfrmInputDate::Prepare(const std::string& Caption, const std::string& GroupCaption,
                            const std::string& Date) {
  if (!text::Trim(Caption).empty()) setWindowTitle(ToQString(text::Trim(Caption)));
  if (!text::Trim(GroupCaption).empty()) GroupBox1->setTitle(ToQString(GroupCaption));
  mskDate->setText(ToQString(Date));
  // Setting a text equal to the present one emits no textChanged, so the check is run by hand.
  mskDateChange();
}

std::string TfrmInputDate::DateText() const { return FromQString(mskDate->text()); }

void TfrmInputDate::mskDateChange() {
  butOK->setEnabled(false);
  if (rtl::IsValidDate(DateText())) butOK->setEnabled(true);
}

void RegisterClientForms() {
  ui::RegisterForm(ui::kDateFormName, [](ui::IUi& Ui, ui::TFormFields& Fields) {
    // The form lives only for this call, so the date must be read from it before the return.
    TfrmInputDate form(QApplication::activeWindow());
    form.Prepare(Fields["Caption"], Fields["GroupCaption"], Fields["Date"]);
    ui::TDialogForm shown(form);
    const int result = Ui.ShowModal(shown);
    if (result == ui::mrOK) Fields["Date"] = form.DateText();
    return result;
  });
}

}  // namespace corvinel
