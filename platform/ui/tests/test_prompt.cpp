// The prompt interface without a GUI: the short forms, the headless default, forms shown by name
// and the scripted responder every test installs.
#include "platform/ui/UiServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

#include "platform/rtl/Exception.h"
#include "tests/support/ScriptedResponder.h"

namespace corvinel::ui {
namespace {

using corvinel::testing::TScriptedResponder;

// A form that records whether it ran.
class TRecordingForm : public IModalForm {
 public:
  // This name is the key the responder matches, so the tests script answers for this form under
  // "frmCriteria" and find it again as ObjectName.
  std::string Name() const override { return "frmCriteria"; }
  std::string Caption() const override { return "Criteria"; }
  // Counts its runs so a test can prove that the installed interface answered for the form; every
  // test here expects Runs to stay 0.
  int Execute() override {
    ++Runs;
    return mrOK;
  }
  // Keeps the result handed in from outside, which is how a form that never executes still learns
  // how it was closed.
  void SetResult(int Result) override { Given = Result; }
  int Runs = 0;
  int Given = mrNone;
};

class ScriptedResponderTest : public ::testing::Test {
 protected:
  TScriptedResponder Script;
  // Must stay declared after Script: members are destroyed in reverse order, so the installation
  // ends while the responder it refers to still exists.
  TScopedUi Installed{Script};
};

TEST_F(ScriptedResponderTest, AnswersByObjectNameBeforeAnyAndRecordsEveryQuestion) {
  // Scripted first on purpose: if answers were taken by order alone, the "dlgSave" question below
  // would get mrNo.
  Script.Answer("any", mrNo);
  Script.Answer("dlgSave", mrYes);
  // "dlgSave" takes its own answer although "any" was scripted first.
  EXPECT_EQ(Ui().MessageDlg("Save changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel, "dlgSave"),
            mrYes);
  // No object name is passed, so the box goes by "MessageBox"; nothing is scripted under that name
  // and the answer for "any" serves.
  EXPECT_EQ(Ui().MessageDlg("Overwrite?", TMsgDlgType::mtWarning, mbYesNo), mrNo);
  // An answer is used up by the question it serves: two were scripted, two questions were asked,
  // none is left.
  EXPECT_EQ(Script.Pending(), 0u);

  std::vector<TUiMessage> messages = Script.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].ObjectName, "dlgSave");
  // The call passed no caption; "Confirm" is derived from mtConfirmation, as "Warning" is from
  // mtWarning below.
  EXPECT_EQ(messages[0].Caption, "Confirm");
  EXPECT_EQ(messages[0].Text, "Save changes?");
  EXPECT_EQ(messages[0].Buttons, mbYesNoCancel);
  EXPECT_EQ(messages[0].Result, mrYes);
  EXPECT_EQ(messages[0].Thread, std::this_thread::get_id());
  EXPECT_EQ(messages[1].ObjectName, "MessageBox");
  EXPECT_EQ(messages[1].Caption, "Warning");
  EXPECT_EQ(messages[1].Result, mrNo);
}

TEST_F(ScriptedResponderTest, UnscriptedQuestionThrowsAndIsStillRecorded) {
  // Passed by reference to both text prompts, so the later check shows that a throwing prompt
  // leaves the caller's text alone.
  std::string value = "preset";
  TRecordingForm form;
  EXPECT_THROW(Ui().MessageDlg("Delete?", TMsgDlgType::mtConfirmation, mbYesNo), Exception);
  EXPECT_THROW(Ui().InputQuery("Name", "Enter a name", value), Exception);
  EXPECT_THROW(Ui().PromptDate("Save as Starter", "Starter Date", value), Exception);
  EXPECT_THROW(Ui().ShowModal(form), Exception);
  EXPECT_EQ(value, "preset");
  EXPECT_EQ(form.Runs, 0);
  // All four questions threw, yet all four are recorded, in the order asked; index 3 is therefore
  // the modal form.
  ASSERT_EQ(Script.MessageCount(), 4u);
  EXPECT_EQ(Script.Messages()[3].ObjectName, "frmCriteria");
  EXPECT_EQ(Script.Messages()[3].Kind, TUiMessage::TKind::Modal);
  // An answer for another name does not answer this one.
  Script.Answer("other", mrYes);
  EXPECT_THROW(Ui().MessageDlg("Delete?", TMsgDlgType::mtConfirmation, mbYesNo), Exception);
  // The answer for "other" is still waiting, since a question that finds no match uses nothing up.
  EXPECT_EQ(Script.Pending(), 1u);
}

TEST_F(ScriptedResponderTest, OkOnlyBoxesNeedNoAnswerAndLeaveAnswersForQuestions) {
  // Waits under the very name the two OK-only boxes carry, so it would be gone before "Continue?"
  // if they consumed answers.
  Script.Answer("MessageBox", mrNo);
  SetApplicationTitle("Corvinel");
  // ShowMessage takes no caption and shows the application title instead, which is why the title
  // is set first.
  Ui().ShowMessage("Done.");
  EXPECT_EQ(Ui().MessageDlg("Failed.", TMsgDlgType::mtError, mbOK), mrOK);
  EXPECT_EQ(Script.Pending(), 1u);
  EXPECT_EQ(Ui().MessageDlg("Continue?", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
  std::vector<TUiMessage> messages = Script.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].Caption, "Corvinel");
  EXPECT_EQ(messages[1].Caption, "Error");
  EXPECT_EQ(Script.Texts(), (std::vector<std::string>{"Done.", "Failed.", "Continue?"}));

  // With AutoOK off an OK-only box needs a scripted answer too; the only one was used by
  // "Continue?", so this message throws.
  Script.AutoOK = false;
  EXPECT_THROW(Ui().ShowMessage("Unasked."), Exception);
  // The title is set through a free function and not held by the fixture, so the test resets it
  // itself.
  SetApplicationTitle("");
}

TEST_F(ScriptedResponderTest, ShortFormsGiveTheSystemsCaptionsAndButtons) {
  SetApplicationTitle("Corvinel");
  Ui().ShowInformation("Pong");
  Ui().ShowError("Mail failed.");
  Ui().ShowText("Lien Searching", "Searching SMITH");
  // Only this question needs a script entry; the three boxes before it have just an OK button and
  // are answered by AutoOK.
  Script.Answer("dlgAsk", mrYes);
  EXPECT_EQ(Ui().MessageBox("Sure?", "Approval Denied", mbYesNo, TMsgDlgType::mtCustom, "dlgAsk"),
            mrYes);
  struct TExpected {
    const char* ObjectName;
    const char* Caption;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
  };
  // The rows stand in the order of the calls above, because the loop pairs them with the messages
  // by index.
  const TExpected expected[] = {
      {"MessageBox", "Information", TMsgDlgType::mtInformation, mbOK},
      {"MessageBox", "Error", TMsgDlgType::mtError, mbOK},
      {"frmMessage", "Lien Searching", TMsgDlgType::mtCustom, mbOK},
      {"dlgAsk", "Approval Denied", TMsgDlgType::mtCustom, mbYesNo},
  };
  std::vector<TUiMessage> messages = Script.Messages();
  // Has to be a fatal check: the loop runs to messages.size() and would read past the end of
  // expected if there were more messages than rows.
  ASSERT_EQ(messages.size(), std::size(expected));
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(messages[i].Text);
    EXPECT_EQ(messages[i].ObjectName, expected[i].ObjectName);
    EXPECT_EQ(messages[i].Caption, expected[i].Caption);
    EXPECT_EQ(messages[i].Type, expected[i].Type);
    EXPECT_EQ(messages[i].Buttons, expected[i].Buttons);
  }
  SetApplicationTitle("");
}

TEST_F(ScriptedResponderTest, InputAndDateTakeTheTextOnlyOnOk) {
  // Answers under one name are used in the order they were scripted, so the first prompt gets OK
  // and the second gets Cancel.
  Script.Answer("InputBox", mrOK, "Smith");
  Script.Answer("InputBox", mrCancel, "ignored");
  Script.Answer(kDateFormName, mrOK, "01/02/2003");
  Script.Answer(kDateFormName, mrCancel, "12/31/1999");
  EXPECT_EQ(Ui().InputBox("Name", "Grantor", "Jones"), "Smith");
  // On Cancel the default comes back, and the scripted text "ignored" is dropped.
  EXPECT_EQ(Ui().InputBox("Name", "Grantor", "Jones"), "Jones");
  std::string date = "none";
  EXPECT_TRUE(Ui().PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "01/02/2003");
  // The cancelled prompt carries "12/31/1999", but date keeps "01/02/2003" from the accepted one.
  EXPECT_FALSE(Ui().PromptDate("Save as Starter", "Starter Date", date));
  EXPECT_EQ(date, "01/02/2003");
  std::vector<TUiMessage> messages = Script.Messages();
  ASSERT_EQ(messages.size(), 4u);
  // Value is the text offered when the prompt opened and Answer the text given back, here "Jones"
  // and "Smith".
  EXPECT_EQ(messages[0].Value, "Jones");
  EXPECT_EQ(messages[0].Answer, "Smith");
  EXPECT_EQ(messages[2].Kind, TUiMessage::TKind::Date);
  EXPECT_EQ(messages[2].Caption, "Save as Starter");
  EXPECT_EQ(messages[2].Text, "Starter Date");
  EXPECT_EQ(messages[2].Value, "none");
  // The record of a cancelled prompt holds no answer text, although the script supplied one.
  EXPECT_EQ(messages[3].Answer, "");
}

TEST_F(ScriptedResponderTest, FormsTakeAResultOrAnActionWithoutRunning) {
  TRecordingForm form;
  // The action receives the form being shown, and the number it returns becomes the modal result.
  // It serves one showing only; the second one below falls through to "any".
  Script.AnswerForm("frmCriteria", [](IModalForm& shown) {
    EXPECT_EQ(shown.Caption(), "Criteria");
    return int(mrRetry);
  });
  Script.Answer("any", mrAbort);
  EXPECT_EQ(Ui().ShowModal(form), mrRetry);
  // The result reaches the form through SetResult as well as the caller, for an action and for a
  // plain answer alike.
  EXPECT_EQ(form.Given, mrRetry);
  EXPECT_EQ(Ui().ShowModal(form), mrAbort);
  EXPECT_EQ(form.Given, mrAbort);
  EXPECT_EQ(form.Runs, 0);
  EXPECT_EQ(Script.Messages()[0].Caption, "Criteria");
  EXPECT_EQ(Script.Messages()[1].Result, mrAbort);
}

TEST_F(ScriptedResponderTest, FailedAnswerThrowsItsMessageOnceAndIsRecorded) {
  // Makes both boxes draw on the script, so the failure and the mrOK behind it are used one after
  // the other.
  Script.AutoOK = false;
  Script.Fail("MessageBox", "message box unavailable");
  Script.Answer("MessageBox", mrOK);
  try {
    Ui().ShowMessage("first");
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "message box unavailable");
  }
  // Would throw out of the test if the failure stayed in force; it was used up by "first", so this
  // box takes mrOK.
  Ui().ShowMessage("second");
  EXPECT_EQ(Script.Texts(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ScriptedResponderTest, BusyCursorIsRestoredWhenAnExceptionLeavesTheScope) {
  try {
    TBusyCursor outer;
    TBusyCursor inner;
    // The depth counts nested cursors, so two live objects give 2; unwinding destroys both and
    // brings it back to 0.
    EXPECT_EQ(Script.BusyDepth(), 2);
    throw Exception("boom");
  } catch (const Exception&) {
  }
  EXPECT_EQ(Script.BusyDepth(), 0);
  // Unlike the depth, this total does not fall when a cursor ends.
  EXPECT_EQ(Script.BusyCount(), 2);
  Ui().Beep();
  EXPECT_EQ(Script.BeepCount(), 1);
}

TEST_F(ScriptedResponderTest, QueuedUiWorkRunsOnTheTestThreadOrIsDroppedWhenNobodyRunsIt) {
  // Off: work from another thread runs there at once.
  std::thread::id ranOn;
  // The join comes before ranOn is read, so the other thread has finished writing it.
  std::thread([&] { Ui().RunOnUiThread([&] { ranOn = std::this_thread::get_id(); }); }).join();
  EXPECT_NE(ranOn, std::this_thread::get_id());

  Script.QueueUiWork = true;
  // From the test's own thread it still runs at once (nothing to wait for).
  Ui().RunOnUiThread([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  std::atomic<bool> failed = false;
  // The worker asks twice. Its second request throws on the test thread, and the catch here shows
  // that the call waits for the work and passes the exception back to the asking thread.
  std::thread worker([&] {
    Ui().RunOnUiThread([&] { ranOn = std::this_thread::get_id(); });
    try {
      Ui().RunOnUiThread([] { throw Exception("box failed"); });
    } catch (const Exception&) {
      failed = true;
    }
  });
  // Clears the id left by the direct call above; otherwise the next comparison could pass on the
  // old value.
  ranOn = {};
  // Runs one queued item, waiting up to 20 seconds for the worker to deliver it. The worker can
  // queue its second item only after the first is done, hence the second call.
  ASSERT_TRUE(Script.RunQueued(std::chrono::seconds(20)));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  ASSERT_TRUE(Script.RunQueued(std::chrono::seconds(20)));
  worker.join();
  EXPECT_TRUE(failed);
  // With nothing queued the wait runs out after 10 ms and the result is false.
  EXPECT_FALSE(Script.RunQueued(std::chrono::milliseconds(10)));
}

TEST(PromptInterface, HeadlessDefaultShowsNothingAndCancels) {
  // The cast gives null for any other implementation, so a responder that is still installed fails
  // here before it can distort the checks below.
  ASSERT_EQ(dynamic_cast<THeadlessUi*>(&Ui()), &Ui()) << "a test left its responder installed";
  TRecordingForm form;
  std::string value = "preset";
  // The answer is mrCancel even though the box offers only Yes and No, so callers must cope with a
  // result that matches no button.
  EXPECT_EQ(Ui().MessageDlg("Sure?", TMsgDlgType::mtConfirmation, mbYesNo), mrCancel);
  EXPECT_FALSE(Ui().InputQuery("Name", "Grantor", value));
  EXPECT_EQ(Ui().InputBox("Name", "Grantor", "Jones"), "Jones");
  EXPECT_FALSE(Ui().PromptDate("Save as Starter", "Starter Date", value));
  EXPECT_EQ(value, "preset");
  EXPECT_EQ(Ui().ShowModal(form), mrCancel);
  EXPECT_EQ(form.Runs, 0);
  bool ran = false;
  Ui().RunOnUiThread([&] { ran = true; });
  EXPECT_TRUE(ran);
  // A form registered by name is not run either.
  RegisterForm(kDateFormName, [](IUi& Shown, TFormFields& Fields) {
    // Date is written below whatever the result is, so value can stay "preset" only if a prompt
    // that was not accepted ignores the fields.
    TRecordingForm inner;
    const int result = Shown.ShowModal(inner);
    Fields["Date"] = "never";
    return result;
  });
  EXPECT_FALSE(Ui().PromptDate("Save as Starter", "Starter Date", value));
  EXPECT_EQ(value, "preset");
  // The registration would outlive this test; registering an empty function removes it.
  RegisterForm(kDateFormName, {});
}

TEST(PromptInterface, FormsShownByNameFillAndGiveBackTheirFields) {
  TScriptedResponder script;
  TScopedUi installed(script);
  TFormFields fields{{"Date", "none"}};
  EXPECT_EQ(Ui().ShowForm("frmNobody", fields), mrCancel);  // nothing registered
  EXPECT_EQ(script.MessageCount(), 0u);

  // A registered form runs through the interface it was shown by, so the responder answers it.
  RegisterForm("frmDate", [](IUi& Shown, TFormFields& Fields) {
    // The inner form is named "frmCriteria", so its answers are scripted under that name and not
    // under "frmDate".
    TRecordingForm form;
    const int result = Shown.ShowModal(form);
    // The fields carry input and output: Caption "A" and GroupCaption "B" give Date "A B", and
    // only on OK.
    if (result == mrOK) Fields["Date"] = Fields["Caption"] + " " + Fields["GroupCaption"];
    return result;
  });
  script.Answer("frmCriteria", mrOK);
  script.Answer("frmCriteria", mrCancel);
  fields = {{"Caption", "A"}, {"GroupCaption", "B"}};
  EXPECT_EQ(Ui().ShowForm("frmDate", fields), mrOK);
  EXPECT_EQ(fields["Date"], "A B");
  fields["Date"] = "kept";
  EXPECT_EQ(Ui().ShowForm("frmDate", fields), mrCancel);
  EXPECT_EQ(fields["Date"], "kept");
  RegisterForm("frmDate", {});
  // Once unregistered, the name gives mrCancel again without asking anything, so the count stays
  // at the two showings above.
  EXPECT_EQ(Ui().ShowForm("frmDate", fields), mrCancel);
  EXPECT_EQ(script.MessageCount(), 2u);
}

}  // namespace
}  // namespace corvinel::ui
