/*
 * Checks how questions to the user travel through Ui() and the client's services, and what comes
 * back. A scripted interface answers by object name and records each question, so those tests
 * queue answers first, ask, then compare the records in asking order. The threading tests call
 * from a worker while the test's own thread acts as the GUI thread. The last tests open real Qt
 * dialogs, whose blocking calls are ended by a button press queued beforehand.
 */
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "client/UiServices.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DateForm.h"

namespace corvinel::ui {
namespace {

// Script stands before Installed because Installed is built from it: members are constructed in
// declaration order and destroyed in reverse, so the script outlives its installation.
class ScriptedUiTest : public ::testing::Test {
 protected:
  ScriptedUi Script;
  TScopedUi Installed{Script};
};

TEST_F(ScriptedUiTest, AnswersByObjectNameBeforeAnyAndRecordsEveryQuestion) {
  Script.Answer("any", mrNo);
  Script.Answer("dlgSave", mrYes);
  // "dlgSave" takes its own answer although "any" was scripted first.
  EXPECT_EQ(Ui().MessageDlg("Save changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel,
                            "dlgSave"),
            mrYes);
  // No object name is passed, so the question is recorded as "MessageBox" and takes the "any"
  // answer. An answer serves once: two scripted, two asked, none pending.
  EXPECT_EQ(Ui().MessageDlg("Overwrite?", TMsgDlgType::mtWarning, mbYesNo), mrNo);
  EXPECT_EQ(Script.Pending(), 0u);

  std::vector<TUiMessage> messages = Script.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].ObjectName, "dlgSave");
  // The caption comes from the message type: mtConfirmation gives "Confirm", mtWarning gives
  // "Warning".
  EXPECT_EQ(messages[0].Caption, "Confirm");
  EXPECT_EQ(messages[0].Text, "Save changes?");
  EXPECT_EQ(messages[0].Buttons, mbYesNoCancel);
  EXPECT_EQ(messages[0].Result, mrYes);
  EXPECT_EQ(messages[1].ObjectName, "MessageBox");
  EXPECT_EQ(messages[1].Caption, "Warning");
  EXPECT_EQ(messages[1].Result, mrNo);
}

TEST_F(ScriptedUiTest, UnscriptedQuestionThrowsAndIsStillRecorded) {
  std::string value = "preset";
  // The text passed by reference must survive each throw. The modal dialog is the fourth question
  // asked, hence its record at index 3.
  EXPECT_THROW(Ui().MessageDlg("Delete?", TMsgDlgType::mtConfirmation, mbYesNo), Exception);
  EXPECT_THROW(Ui().InputQuery("Name", "Enter a name", value), Exception);
  EXPECT_THROW(Ui().PromptDate("Save as Starter", "Starter Date", value), Exception);
  QDialog dialog;
  dialog.setObjectName("frmCriteria");
  EXPECT_THROW(Ui().ShowModal(dialog), Exception);
  EXPECT_EQ(value, "preset");
  ASSERT_EQ(Script.MessageCount(), 4u);
  EXPECT_EQ(Script.Messages()[3].ObjectName, "frmCriteria");
  // An answer for another name does not answer this one.
  Script.Answer("other", mrYes);
  EXPECT_THROW(Ui().MessageDlg("Delete?", TMsgDlgType::mtConfirmation, mbYesNo), Exception);
  EXPECT_EQ(Script.Pending(), 1u);
}

TEST_F(ScriptedUiTest, OkOnlyBoxesNeedNoAnswerAndLeaveAnswersForQuestions) {
  // An unnamed box goes by "MessageBox", so this answer would fit the two OK-only boxes as well;
  // it has to stay queued until the Yes/No question takes it.
  Script.Answer("MessageBox", mrNo);
  SetApplicationTitle("Corvinel");
  Ui().ShowMessage("Done.");
  EXPECT_EQ(Ui().MessageDlg("Failed.", TMsgDlgType::mtError, mbOK), mrOK);
  EXPECT_EQ(Script.Pending(), 1u);
  EXPECT_EQ(Ui().MessageDlg("Continue?", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
  std::vector<TUiMessage> messages = Script.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].Caption, "Corvinel");
  EXPECT_EQ(messages[1].Caption, "Error");
  EXPECT_EQ(Script.Texts(), (std::vector<std::string>{"Done.", "Failed.", "Continue?"}));

  // With AutoOK off even an OK-only box needs an answer, and the single one queued has been used
  // by now.
  Script.AutoOK = false;
  EXPECT_THROW(Ui().ShowMessage("Unasked."), Exception);
  // The title is set outside Script, so the fixture does not undo it; it is cleared here for the
  // tests that follow.
  SetApplicationTitle("");
}

TEST_F(ScriptedUiTest, InputAndDateTakeTheTextOnlyOnOk) {
  // Answers under one name are used in the order queued: the first InputBox call gets OK with
  // "Smith", the second gets Cancel and returns its default, "Jones".
  Script.Answer("InputBox", mrOK, "Smith");
  Script.Answer("InputBox", mrCancel, "ignored");
  Script.Answer(kDateFormName, mrOK, "01/02/2003");
  Script.Answer(kDateFormName, mrCancel, "12/31/1999");
  EXPECT_EQ(Ui().InputBox("Name", "Grantor", "Jones"), "Smith");
  EXPECT_EQ(Ui().InputBox("Name", "Grantor", "Jones"), "Jones");
  std::string date = "none";
  EXPECT_TRUE(Ui().PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "01/02/2003");
  EXPECT_FALSE(Ui().PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "01/02/2003");
  std::vector<TUiMessage> messages = Script.Messages();
  ASSERT_EQ(messages.size(), 4u);
  // Value holds the text offered when the question was asked, Answer the text taken from it. A
  // cancelled question records an empty Answer, even though the script supplied a date.
  EXPECT_EQ(messages[0].Value, "Jones");
  EXPECT_EQ(messages[0].Answer, "Smith");
  EXPECT_EQ(messages[2].Kind, TUiMessage::TKind::Date);
  EXPECT_EQ(messages[2].Caption, "Save as Starter");
  EXPECT_EQ(messages[2].Text, "Starter Date");
  EXPECT_EQ(messages[2].Value, "none");
  EXPECT_EQ(messages[3].Answer, "");
}

TEST_F(ScriptedUiTest, ModalActionFillsTheDialogAndGivesItsResult) {
  QDialog dialog;
  dialog.setObjectName("frmName");
  dialog.setWindowTitle("Name");
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("edtName");
  // The action gets the dialog itself and finds the edit by object name, so the name set above is
  // needed. Its return value becomes the modal result.
  Script.AnswerModal("frmName", [](QDialog& shown) {
    shown.findChild<QLineEdit*>("edtName")->setText("Doe");
    return int(mrOK);
  });
  Script.Answer("frmName", mrCancel);
  EXPECT_EQ(Ui().ShowModal(dialog), mrOK);
  EXPECT_EQ(edit->text(), "Doe");
  EXPECT_EQ(Ui().ShowModal(dialog), mrCancel);
  // The result is also stored in the dialog, for callers that read result() after ShowModal.
  EXPECT_EQ(dialog.result(), mrCancel);
  EXPECT_EQ(Script.Messages()[0].Caption, "Name");
  EXPECT_EQ(Script.Messages()[0].Result, mrOK);
}

TEST_F(ScriptedUiTest, BusyCursorIsRestoredWhenAnExceptionLeavesTheScope) {
  try {
    TBusyCursor outer;
    TBusyCursor inner;
    EXPECT_EQ(Script.BusyDepth(), 2);
    throw Exception("boom");
  } catch (const Exception&) {
  }
  // Unwinding destroys inner, then outer, taking the depth from 2 to 0 before the handler runs.
  // BusyCount keeps the number of times a busy cursor was set.
  EXPECT_EQ(Script.BusyDepth(), 0);
  EXPECT_EQ(Script.BusyCount(), 2);
}

TEST_F(ScriptedUiTest, ClientServicesGoThroughTheInstalledUi) {
  IUiServices& client = UiServices();
  client.ShowError("Mail failed.");
  client.ShowInformation("Pong");
  Script.Answer(kDateFormName, mrOK, "03/04/2005");
  std::string date = "none";
  EXPECT_TRUE(client.PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "03/04/2005");
  std::vector<TUiMessage> messages = Script.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(messages[0].Caption, "Error");
  EXPECT_EQ(messages[1].Caption, "Information");

  InstallUiServices();
  EXPECT_EQ(&DefaultUiServices(), &client);
  // Unregisters the default again, so that it does not carry over into later tests.
  SetDefaultUiServices(nullptr);
}

// Runs the event loop until Done or a few seconds passed.
template <typename F>
void PumpUntil(F Done) {
  // The limit is a fallback against waiting forever; the steady clock keeps it unaffected by
  // changes of the system time.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Done() && std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(ScriptedUiTest, RunOnUiThreadRunsOnTheGuiThreadAndPassesExceptionsBack) {
  std::atomic<bool> finished = false;
  QThread* ranOn = nullptr;
  bool failed = false;
  std::thread worker([&] {
    UiServices().RunOnUiThread([&] { ranOn = QThread::currentThread(); });
    try {
      UiServices().RunOnUiThread([] { throw Exception("box failed"); });
    } catch (const Exception&) {
      failed = true;
    }
    finished = true;
  });
  // Events must be pumped before the join: the worker waits for its actions to run on this thread,
  // and a blocked join would not serve them. The flag is atomic because both threads use it while
  // running.
  PumpUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(ranOn, QApplication::instance()->thread());
  EXPECT_TRUE(failed);
}

TEST_F(ScriptedUiTest, RunOnUiThreadGivesUpWhenTheGuiThreadIsBlockedAndNeverRunsLate) {
  // A short start time-out keeps the test quick, as the join below blocks until the worker gives
  // up. Giving up must return normally, since an exception leaving the worker's function would end
  // the program.
  SetRunOnUiThreadTimeout(50);
  std::atomic<bool> ran = false;
  // The GUI thread waits for the worker (as when it joins the mail threads): no deadlock.
  std::thread worker([&] { UiServices().RunOnUiThread([&] { ran = true; }); });
  worker.join();
  SetRunOnUiThreadTimeout(10000);
  // Lets a call still queued from the worker be delivered; it must find itself dropped and leave
  // the flag alone.
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  EXPECT_FALSE(ran);
}

TEST(QtUiTest, MessageBoxCarriesObjectNameCaptionAndButtonResults) {
  QtUi qt;
  struct TCase {
    TMsgDlgButtons Buttons;
    const char* Press;  // caption of the button to press
    int Expected;
  };
  const TCase cases[] = {
      {mbYesNoCancel, "&No", mrNo},
      {mbYesNo, "&Yes", mrYes},
      {mbOKCancel, "Cancel", mrCancel},
      {mbAbort | mbRetry | mbIgnore, "&Retry", mrRetry},
  };
  for (const TCase& c : cases) {
    QString title;
    // MessageDlg blocks in its own event loop, so the press is queued first and fires inside that
    // loop. The captures by reference hold because the call returns only after the box closes.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || box->objectName() != "dlgAsk") continue;
        title = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
          if (b->text() == c.Press) b->click();
      }
    });
    EXPECT_EQ(qt.MessageDlg("Sure?", TMsgDlgType::mtConfirmation, c.Buttons, "dlgAsk"), c.Expected)
        << c.Press;
    EXPECT_EQ(title, "Confirm");
  }
}

TEST(DateFormTest, OkOnlyForAValidDateAndCaptionsOnlyWhenGiven) {
  TfrmInputDate form;
  // Blank captions leave the form's own ones in place, and "none" is no date, so OK starts
  // disabled.
  form.Prepare("  ", " ", "none");
  EXPECT_EQ(form.windowTitle(), "Save as Starter");
  EXPECT_EQ(form.GroupBox1->title(), "Starter Date");
  EXPECT_FALSE(form.butOK->isEnabled());
  form.mskDate->setText("02/30/2020");
  EXPECT_FALSE(form.butOK->isEnabled());
  // 2020 is a leap year: February 29 exists and enables OK, while February 30 did not.
  form.mskDate->setText("02/29/2020");
  EXPECT_TRUE(form.butOK->isEnabled());
  EXPECT_EQ(form.DateText(), "02/29/2020");
  form.Prepare(" Close Order ", "Date", "01/15/2021");
  EXPECT_EQ(form.windowTitle(), "Close Order");
  EXPECT_EQ(form.GroupBox1->title(), "Date");
  EXPECT_TRUE(form.butOK->isEnabled());
}

TEST(DateFormTest, QtUiPromptDateWritesBackOnlyOnOk) {
  QtUi qt;
  auto press = [](const char* Button, const char* Typed) {
    // Captures by copy, because the timer fires after press has returned and its parameters are
    // gone.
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
  // The typed date must be dropped on Cancel, leaving the one accepted before.
  press("butCancel", "01/01/2001");
  EXPECT_FALSE(qt.PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "07/08/2009");
}

}  // namespace
}  // namespace corvinel::ui
