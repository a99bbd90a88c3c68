// The Qt side of the prompt interface: TQtUi's boxes and user-interface thread, and dialogs shown
// through ui::ShowModal answered by the scripted responder.
#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel::ui {
namespace {

class ScriptedGuiResponderTest : public ::testing::Test {
 protected:
  // Declared before Installed, so it is destroyed after it: the responder outlives the time it is
  // installed.
  corvinel::testing::TScriptedGuiResponder Script;
  TScopedUi Installed{Script};
};

TEST_F(ScriptedGuiResponderTest, ModalActionFillsTheDialogAndGivesItsResult) {
  QDialog dialog;
  dialog.setObjectName("frmName");
  dialog.setWindowTitle("Name");
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("edtName");
  // Answers are matched by the dialog's object name. The action gets the dialog itself, and its
  // return value becomes the result of ShowModal.
  Script.AnswerModal("frmName", [](QDialog& shown) {
    shown.findChild<QLineEdit*>("edtName")->setText("Doe");
    return int(mrOK);
  });
  // Queued behind the action: the first ShowModal uses the action, the second this mrCancel, and
  // the third finds nothing.
  Script.Answer("frmName", mrCancel);
  EXPECT_EQ(ShowModal(dialog), mrOK);
  EXPECT_EQ(edit->text(), "Doe");
  EXPECT_EQ(ShowModal(dialog), mrCancel);
  EXPECT_EQ(dialog.result(), mrCancel);
  EXPECT_EQ(Script.Messages()[0].Caption, "Name");
  EXPECT_EQ(Script.Messages()[0].Result, mrOK);
  EXPECT_THROW(ShowModal(dialog), Exception);  // nothing left to answer with
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ScriptedGuiResponderTest, ModalActionRefusesAFormThatIsNoDialog) {
  // Implements the form interface without a QDialog behind it. The action needs a QDialog&, so the
  // responder must throw even though the name matches.
  class TPlainForm : public IModalForm {
   public:
    std::string Name() const override { return "frmName"; }
    std::string Caption() const override { return {}; }
    int Execute() override { return mrOK; }
    void SetResult(int) override {}
  } form;
  Script.AnswerModal("frmName", [](QDialog&) { return int(mrOK); });
  EXPECT_THROW(Ui().ShowModal(form), Exception);
}

// Runs the event loop until Done or a few seconds passed.
template <typename F>
void PumpUntil(F Done) {
  // A steady clock, so setting the system time can't stretch or cut the wait. Running out of time
  // isn't reported; the caller's own checks have to show it.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Done() && std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(QtUiTest, RunOnUiThreadRunsOnTheGuiThreadAndPassesExceptionsBack) {
  TQtUi& qt = QtUiInstance();
  // Atomic because the GUI thread reads it while the worker runs; ranOn and failed are read only
  // after join, which makes plain variables enough.
  std::atomic<bool> finished = false;
  QThread* ranOn = nullptr;
  bool failed = false;
  std::thread worker([&] {
    qt.RunOnUiThread([&] { ranOn = QThread::currentThread(); });
    try {
      // Thrown on the GUI thread, yet caught below on the worker that made the call.
      qt.RunOnUiThread([] { throw Exception("box failed"); });
    } catch (const Exception&) {
      failed = true;
    }
    finished = true;
  });
  // The worker's calls need this thread to process events, so joining before pumping would keep
  // them from being run.
  PumpUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(ranOn, QApplication::instance()->thread());
  EXPECT_TRUE(failed);
}

TEST(QtUiTest, RunOnUiThreadGivesUpWhenTheGuiThreadIsBlockedAndNeverRunsLate) {
  TQtUi& qt = QtUiInstance();
  // Short, so that the worker soon gives up; this thread processes no events while it waits in
  // join.
  SetRunOnUiThreadTimeout(50);
  std::atomic<bool> ran = false;
  // The GUI thread waits for the worker (as when it joins the mail threads): no deadlock.
  std::thread worker([&] { qt.RunOnUiThread([&] { ran = true; }); });
  worker.join();
  SetRunOnUiThreadTimeout(10000);
  // Gives a call left behind in the event queue the chance to run. It must not: its caller has
  // returned long ago, and what the call refers to may be gone.
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  EXPECT_FALSE(ran);
}

// A long call on the GUI thread that waits for something else (a scanner) lets the window
// paint; on another thread the call does nothing.
TEST(QtUiTest, ProcessEventsLetsTheWindowPaint) {
  struct TPainted : QWidget {
    std::atomic<int> Paints{0};
    void paintEvent(QPaintEvent*) override { ++Paints; }
  } window;
  window.resize(120, 80);
  window.show();
  // Gets the first paints out of the way, so that before is a settled count.
  QCoreApplication::processEvents();
  const int before = window.Paints;
  // Only schedules a paint; it happens when this thread next processes events.
  window.update();
  // Joined before the count is read, so the call from the other thread is known to be over and to
  // have painted nothing.
  std::thread([] { QtUiInstance().ProcessEvents(); }).join();
  EXPECT_EQ(window.Paints, before);
  QtUiInstance().ProcessEvents();
  EXPECT_GT(window.Paints, before);
}

TEST(QtUiTest, MessageBoxCarriesObjectNameCaptionAndButtonResults) {
  TQtUi qt;
  struct TCase {
    TMsgDlgButtons Buttons;
    // Compared with the button's full text, so the "&" that marks the keyboard shortcut belongs to
    // it.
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
    // MessageDlg blocks until the box is closed, so the click is queued beforehand and runs in the
    // box's own event loop.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Other top-level widgets may exist, so the box is picked by the object name given to
        // MessageDlg.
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

TEST(QtUiTest, ShowModalRunsTheDialogAndRejectedIsCancel) {
  TScopedUi installed(QtUiInstance());
  QDialog dialog;
  dialog.setObjectName("frmGotoPage");
  // Queued before ShowModal for the same reason: it closes the dialog from inside the modal loop.
  QTimer::singleShot(0, [&] { dialog.done(mrRetry); });
  EXPECT_EQ(ShowModal(dialog), mrRetry);
  // reject() ends the dialog with QDialog::Rejected, which is 0; ShowModal has to turn that into
  // mrCancel.
  QTimer::singleShot(0, [&] { dialog.reject(); });
  EXPECT_EQ(ShowModal(dialog), mrCancel);
  TDialogForm form(dialog);
  EXPECT_EQ(form.Name(), "frmGotoPage");
}

}  // namespace
}  // namespace corvinel::ui
