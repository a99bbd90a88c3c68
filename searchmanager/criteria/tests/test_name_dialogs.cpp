// Name lookup and name preview dialogs: ticking all and none, which button closed the lookup
// (also by Esc and Enter), its no-op dispatch interface, and the preview's sorted columns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <string>
#include <vector>

#include "core/Index.h"
#include "platform/ui/QtUi.h"
#include "searchmanager/criteria/ClassIds.h"
#include "searchmanager/criteria/NameVariationsWindow.h"
#include "searchmanager/criteria/PhoneBookSelectWindow.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

using com::Variant;

// States come back in row order, so comparing the result with S(3, state) checks the number of
// entries as well as each tick.
std::vector<Qt::CheckState> States(const QListWidget& list) {
  std::vector<Qt::CheckState> states;
  for (int i = 0; i < list.count(); ++i) states.push_back(list.item(i)->checkState());
  return states;
}

// The dialog is given the addresses of the three parties, and CheckedParties() hands the same
// pointers back. They are declared before the dialog so that they are still alive when it is
// destroyed.
struct PhoneBookSelectTest : ::testing::Test {
  TParty doe, roe, poe;
  TPhoneBookSelect dialog;
  PhoneBookSelectTest() {
    dialog.AddName("DOE JOHN", &doe);
    dialog.AddName("ROE JANE", &roe);
    dialog.AddName("POE EDGAR", &poe);
  }
  // Runs the dialog and presses key once it is up.
  int ExecWithKey(Qt::Key key) {
    // exec() blocks, so the key has to be queued first; the zero timer fires once the dialog's
    // event loop runs. The key goes to the list, not to the dialog, so the expected result also
    // depends on the list letting Esc and Enter through.
    QTimer::singleShot(0, &dialog, [this, key] {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(&dialog.lstNames(), &press);
    });
    return dialog.exec();
  }
};

TEST_F(PhoneBookSelectTest, AllTicksEveryEntryAndClearUnticksThem) {
  using S = std::vector<Qt::CheckState>;
  EXPECT_EQ(States(dialog.lstNames()), S(3, Qt::Unchecked));
  // Starting from one ticked entry shows that All sets the ticks and does not flip them: flipping
  // would leave ROE JANE unticked.
  dialog.lstNames().item(1)->setCheckState(Qt::Checked);
  dialog.btnAll().click();
  EXPECT_EQ(States(dialog.lstNames()), S(3, Qt::Checked));
  EXPECT_EQ(dialog.CheckedParties(), (std::vector<TParty*>{&doe, &roe, &poe}));
  dialog.btnCleart().click();
  EXPECT_EQ(States(dialog.lstNames()), S(3, Qt::Unchecked));
  EXPECT_TRUE(dialog.CheckedParties().empty());
}

TEST_F(PhoneBookSelectTest, OkAndCancelSetActAndTheModalResult) {
  // The third case repeats OK after Cancel, which shows that the same dialog can be run again and
  // that Act is overwritten on each run and not left at "CANCEL".
  struct Case {
    QPushButton* button;
    int result;
    const char* act;
  } cases[] = {{&dialog.btnOK(), QDialog::Accepted, "OK"},
               {&dialog.Button1(), QDialog::Rejected, "CANCEL"},
               {&dialog.btnOK(), QDialog::Accepted, "OK"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.act);
    // The click is queued before the blocking exec(); without it the call would not return.
    QTimer::singleShot(0, c.button, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), c.result);
    EXPECT_EQ(dialog.Act, c.act);
  }
  // Nothing ticked: OK closes all the same with an empty choice.
  EXPECT_TRUE(dialog.CheckedParties().empty());
  EXPECT_TRUE(dialog.CheckedNames().empty());
}

TEST_F(PhoneBookSelectTest, EscIsCancelAndEnterIsOk) {
  // This tick has to outlive the cancelled first run, since the choice is read only after the
  // second run is closed with Enter.
  dialog.lstNames().item(2)->setCheckState(Qt::Checked);
  EXPECT_EQ(ExecWithKey(Qt::Key_Escape), QDialog::Rejected);
  EXPECT_EQ(dialog.Act, "CANCEL");
  EXPECT_EQ(ExecWithKey(Qt::Key_Return), QDialog::Accepted);
  EXPECT_EQ(dialog.Act, "OK");
  EXPECT_EQ(dialog.CheckedParties(), std::vector<TParty*>{&poe});
  EXPECT_EQ(dialog.CheckedNames(), std::vector<std::string>{"POE EDGAR"});
}

TEST_F(PhoneBookSelectTest, ShapeCaptionsAndStatusPanel) {
  EXPECT_EQ(dialog.windowTitle(), "PhoneBookSelect");
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(dialog.btnOK().isDefault());
  EXPECT_EQ(dialog.btnOK().text(), "&OK");
  EXPECT_EQ(dialog.Button1().text(), "&Cancel");
  EXPECT_EQ(dialog.btnAll().text(), "&All");
  EXPECT_EQ(dialog.btnCleart().text(), "C&lear");
  EXPECT_EQ(dialog.sbTotalPanel().text(), "Total Names: ");
  EXPECT_FALSE(dialog.sbTotal().isSizeGripEnabled());
  // The widths are measured after show(), when the layout has given the widgets their real sizes.
  dialog.show();
  EXPECT_GE(dialog.lstNames().width(), 300);
  // The ampersand only marks the shortcut letter and is not drawn, so "C&lear" is measured as
  // "Clear". text() returns a copy, so removing the ampersand leaves the button's caption alone.
  for (QPushButton* b : {&dialog.btnOK(), &dialog.Button1(), &dialog.btnAll(), &dialog.btnCleart()})
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')))
        << b->objectName().toStdString();
  dialog.hide();
}

TEST(PhoneBookSelectDispatch, EveryAccessorSucceedsAndKeepsNothing) {
  TPhoneBookSelect dialog;
  com::IDispatch& dispatch = dialog.Dispatch();
  // Each property accepts a write with S_OK and then reads back the empty value of its own type:
  // an empty string, 0 or false. SearchID, for example, is written as 42 and read as 0.
  struct Case {
    const char16_t* name;
    Variant written;
    Variant expected;
  } cases[] = {
      {u"Names", Variant(u"DOE JOHN"), Variant(std::u16string())},
      {u"NamesSelected", Variant(u"DOE JOHN"), Variant(std::u16string())},
      {u"act", Variant(u"OK"), Variant(std::u16string())},
      {u"SearchID", Variant(std::int32_t{42}), Variant(std::int32_t{0})},
      {u"Caption", Variant(u"Lookup"), Variant(std::u16string())},
      {u"Visible", Variant(true), Variant(false)},
      {u"PixelsPerInch", Variant(std::int32_t{120}), Variant(std::int32_t{0})},
      {u"Cursor", Variant(std::int32_t{-11}), Variant(std::int32_t{0})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    com::DispId id = com::DISPID_UNKNOWN;
    // This is an ASSERT because the Invoke calls below mean nothing without a resolved id.
    ASSERT_EQ(dispatch.GetIDsOfNames(c.name, id), com::S_OK);
    com::TArguments put{c.written};
    EXPECT_EQ(dispatch.Invoke(id, com::DISPATCH_PROPERTYPUT, put, nullptr, nullptr), com::S_OK);
    com::TArguments none;
    // The result starts as 7, which no case expects, so a getter that returned S_OK without
    // filling it in would fail the comparison.
    Variant read(std::int32_t{7});
    EXPECT_EQ(dispatch.Invoke(id, com::DISPATCH_PROPERTYGET, none, &read, nullptr), com::S_OK);
    EXPECT_EQ(read, c.expected);
  }
  EXPECT_EQ(dialog.Act, "");  // the interface's Act is not the dialog's
  // "Lookup" was written to Caption in the loop, yet the window title is unchanged.
  EXPECT_EQ(dialog.windowTitle(), "PhoneBookSelect");

  com::DispId font = com::DISPID_UNKNOWN;
  ASSERT_EQ(dispatch.GetIDsOfNames(u"Font", font), com::S_OK);
  com::TArguments none;
  Variant read(std::int32_t{7});
  EXPECT_EQ(dispatch.Invoke(font, com::DISPATCH_PROPERTYGET, none, &read, nullptr), com::S_OK);
  // Font reads as a null object pointer together with S_OK, so the status alone does not tell a
  // caller that there is an object.
  EXPECT_EQ(read, Variant(std::shared_ptr<com::IDispatch>()));

  com::DispId missing = 0;
  EXPECT_NE(dispatch.GetIDsOfNames(u"Display", missing), com::S_OK);

  // The cast is unchecked and relies on Dispatch() returning a TDispatchObject.
  auto& object = static_cast<com::TDispatchObject&>(dispatch);
  EXPECT_TRUE(object.Supports(IID_IPhoneBookSelect));
}

// Declaration order matters here: script must exist before installed takes it, and the form comes
// last, so it is destroyed while the other two are still there.
struct NameVariationsTest : ::testing::Test {
  testing::TScriptedGuiResponder script;
  ui::TScopedUi installed{script};
  TfrmNameVariations form;
};

TEST_F(NameVariationsTest, ShowNamesReplacesTheEntriesSortedAndShowsModally) {
  std::vector<std::string> shown;
  int shownCount = 0;
  // Reads the list at the moment the form is shown modally. shown is cleared on every run, so the
  // last, empty run cannot pass or fail on names left from the one before.
  auto Capture = [&](QDialog& d) {
    ++shownCount;
    auto& list = static_cast<TfrmNameVariations&>(d).lstNames();
    shown.clear();
    for (int i = 0; i < list.count(); ++i) shown.push_back(list.item(i)->text().toStdString());
    return int(ui::mrCancel);
  };
  script.AnswerModal("frmNameVariations", Capture);
  form.ShowNames({"SMITH JOHN", "DOE J", "ADAMS Q", "DOE JOHN"});
  EXPECT_EQ(shownCount, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"ADAMS Q", "DOE J", "DOE JOHN", "SMITH JOHN"}));

  // None of the first four names may remain after this call, so the list is replaced and not added
  // to.
  script.AnswerModal("frmNameVariations", Capture);
  form.ShowNames({"ZED", "ABLE"});
  EXPECT_EQ(shown, (std::vector<std::string>{"ABLE", "ZED"}));

  script.AnswerModal("frmNameVariations", Capture);
  // An empty set of names still shows the form, which is why the count reaches 3.
  form.ShowNames({});
  EXPECT_EQ(shownCount, 3);
  EXPECT_TRUE(shown.empty());
}

TEST_F(NameVariationsTest, EntriesFlowDownThreeColumns) {
  EXPECT_EQ(form.windowTitle(), "Names Preview");
  EXPECT_EQ(form.lblCaption().text(), "Name Variations For Search");
  EXPECT_TRUE(form.lblCaption().wordWrap());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  std::vector<std::string> names;
  // The names are built from "NAME 129" down to "NAME 100", so finding "NAME 100" in the first row
  // proves the sorting. Three digits throughout keep text order equal to number order.
  for (int i = 29; i >= 0; --i) names.push_back("NAME " + std::to_string(100 + i));
  script.AnswerModal("frmNameVariations", [](QDialog&) { return int(ui::mrOK); });
  form.ShowNames(names);
  // The scripted answer stands in for the modal run, so the form is shown here to get it laid out
  // before item rectangles are read.
  form.show();
  QListWidget& list = form.lstNames();
  ASSERT_EQ(list.count(), 30);
  // Integer division drops the remainder, so a 301-pixel viewport gives columns 100 pixels apart,
  // and the form has to round the same way.
  const int third = list.viewport()->width() / 3;
  // First entry top left; the next below it; the columns are a third of the width apart.
  const QRect first = list.visualItemRect(list.item(0));
  const QRect second = list.visualItemRect(list.item(1));
  EXPECT_EQ(list.item(0)->text(), "NAME 100");
  EXPECT_EQ(second.left(), first.left());
  EXPECT_GT(second.top(), first.top());
  // Collects the distinct left edges in item order. As entries run down a column before starting
  // the next, the edges come out from left to right; the ASSERT below guards the reads of lefts[1]
  // and lefts[2].
  std::vector<int> lefts;
  for (int i = 0; i < list.count(); ++i) {
    const int left = list.visualItemRect(list.item(i)).left();
    if (std::find(lefts.begin(), lefts.end(), left) == lefts.end()) lefts.push_back(left);
  }
  ASSERT_GE(lefts.size(), 3u);
  EXPECT_EQ(lefts[1] - lefts[0], third);
  EXPECT_EQ(lefts[2] - lefts[1], third);
  form.hide();
}

}  // namespace
}  // namespace corvinel
