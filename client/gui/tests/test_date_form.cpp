// The client's starter-date prompt: the form, and its showing by name through the prompt
// interface.
#include "client/gui/DateForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/ui/QtUi.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

// Drives the form without showing it. Blank captions must leave the constructor's titles in place,
// and each later setText reaches the date check through textChanged.
TEST(DateFormTest, OkOnlyForAValidDateAndCaptionsOnlyWhenGiven) {
  TfrmInputDate form;
  // The letters of "none" fit none of the mask's digit positions, so the field stays without
  // digits and OK stays off.
  form.Prepare("  ", " ", "none");
  EXPECT_EQ(form.windowTitle(), "Save as Starter");
  EXPECT_EQ(form.GroupBox1->title(), "Starter Date");
  EXPECT_FALSE(form.butOK->isEnabled());
  // Both dates fit the mask, but 2020 is a leap year whose February ends on the 29th, so only the
  // second one enables OK.
  form.mskDate->setText("02/30/2020");
  EXPECT_FALSE(form.butOK->isEnabled());
  form.mskDate->setText("02/29/2020");
  EXPECT_TRUE(form.butOK->isEnabled());
  EXPECT_EQ(form.DateText(), "02/29/2020");
  form.Prepare(" Close Order ", "Date", "01/15/2021");
  EXPECT_EQ(form.windowTitle(), "Close Order");
  EXPECT_EQ(form.GroupBox1->title(), "Date");
  EXPECT_TRUE(form.butOK->isEnabled());
}

TEST(DateFormTest, QtUiPromptDateWritesBackOnlyOnOk) {
  RegisterClientForms();
  ui::TQtUi& qt = ui::QtUiInstance();
  ui::TScopedUi installed(qt);
  // PromptDate blocks while the dialog is open, so the answer has to be queued before the call.
  // The zero timer fires once the dialog's event loop runs, finds the visible form, types the date
  // and clicks the button.
  auto press = [](const char* Button, const char* Typed) {
    QTimer::singleShot(0, [=] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TfrmInputDate*>(w);
        if (!form || !form->isVisible()) continue;
        if (Typed) form->mskDate->setText(Typed);
        form->findChild<QPushButton*>(Button)->click();
      }
    });
  };
  std::string date = "04/05/2006";
  press("butOK", "07/08/2009");
  EXPECT_TRUE(qt.PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "07/08/2009");
  // The typed date differs from the stored one, so an unchanged result shows that Cancel dropped
  // it.
  press("butCancel", "01/01/2001");
  EXPECT_FALSE(qt.PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "07/08/2009");
  // The registration outlives the test, so an empty function replaces it.
  ui::RegisterForm(ui::kDateFormName, {});
}

// The date form shown by name runs through the interface that shows it: a responder answers the
// form itself by filling its field.
TEST(DateFormTest, FormShownByNameIsAnsweredByTheResponder) {
  RegisterClientForms();
  testing::TScriptedGuiResponder script;
  ui::TScopedUi installed(script);
  // This function plays the user: it checks what Prepare put in the form, types a date and returns
  // the modal result.
  script.AnswerModal(ui::kDateFormName, [](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmInputDate&>(dialog);
    EXPECT_EQ(form.windowTitle(), "Close Order");
    EXPECT_EQ(form.GroupBox1->title(), "Starter Date");
    EXPECT_EQ(form.DateText(), "04/05/2006");
    form.mskDate->setText("09/10/2011");
    return int(ui::mrOK);
  });
  // Answers the second ShowForm below, as the function above is used up by the first.
  script.Answer(ui::kDateFormName, ui::mrCancel);
  // The blank group caption is why the form is expected to keep "Starter Date".
  ui::TFormFields fields{{"Caption", "Close Order"}, {"GroupCaption", " "}, {"Date", "04/05/2006"}};
  EXPECT_EQ(ui::Ui().ShowForm(ui::kDateFormName, fields), ui::mrOK);
  EXPECT_EQ(fields["Date"], "09/10/2011");
  EXPECT_EQ(ui::Ui().ShowForm(ui::kDateFormName, fields), ui::mrCancel);
  EXPECT_EQ(fields["Date"], "09/10/2011");
  ASSERT_EQ(script.MessageCount(), 2u);
  EXPECT_EQ(script.Messages()[0].Kind, ui::TUiMessage::TKind::Modal);
  EXPECT_EQ(script.Messages()[0].Caption, "Close Order");

  // Without the client's forms there is no date form: Cancel, nothing shown.
  ui::RegisterForm(ui::kDateFormName, {});
  std::string date = "04/05/2006";
  EXPECT_FALSE(ui::QtUiInstance().PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "04/05/2006");
  EXPECT_EQ(script.MessageCount(), 2u);
}

}  // namespace
}  // namespace corvinel
