// The land validation dialogs: the failure dialog's buttons and what each gives back, choosing
// among duplicate lands (only the differing columns; no question when none differ), the bounded
// read of a picked land's problem message, and "Validate Land" stepping through the lands of
// the service's answer in the read-only land view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/com/Dispatch.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/ui/QtUi.h"
#include "searchmanager/criteria/LandFrameVL.h"
#include "searchmanager/criteria/LandSelectWindow.h"
#include "searchmanager/criteria/UberControl.h"
#include "searchmanager/criteria/VLMainFrame.h"
#include "searchmanager/criteria/VLMainWindow.h"
#include "searchmanager/criteria/ValidateFailSelectWindow.h"
#include "searchmanager/criteria/tests/SampleCounty.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleService.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

// With CORVINEL_GRAB_DIR set, the dialog as shown is written there as <name>-<screen>.png.
void Grab(QWidget& dialog, const std::string& name) {
  // An unset or empty variable ends the call here, so a plain test run writes no images and the
  // dialog is not shown by this helper.
  const char* dir = std::getenv("CORVINEL_GRAB_DIR");
  if (!dir || !*dir) return;
  // Showing the dialog and running the pending events lets layout and painting finish, so the grab
  // has the sizes a user would see. The dialog stays shown afterwards.
  dialog.show();
  QApplication::processEvents();
  const QSize screen = QApplication::primaryScreen()->size();
  const QString file =
      QDir(dir).filePath(QString::fromStdString(name) +
                         QString("-%1x%2.png").arg(screen.width()).arg(screen.height()));
  // A failed save, such as into a directory that does not exist, is reported as a test failure,
  // but the test goes on.
  EXPECT_TRUE(dialog.grab().save(file)) << file.toStdString();
}

// The name must be the objectName of a button inside the dialog. A miss is recorded as a failure
// and the null pointer is still returned, while the callers here dereference the result at once.
QPushButton* Button(QDialog& d, const char* name) {
  auto* button = d.findChild<QPushButton*>(name);
  EXPECT_NE(button, nullptr) << name;
  return button;
}

// The modal result a scripted click on a button leaves.
int Click(QDialog& d, const char* name) {
  // click() runs the connected slots before it returns, so the dialog's result can be read on the
  // next line. On a disabled button it does nothing.
  Button(d, name)->click();
  // A Qt dialog that was rejected holds QDialog::Rejected, which is 0, while the tests compare
  // with ui::mrCancel, so that one value is translated and the others pass through. A fresh dialog
  // that no button closed also holds 0 and so reads as mrCancel.
  return d.result() == QDialog::Rejected ? int(ui::mrCancel) : d.result();
}

// The order of the two members matters: installed is built from a reference to script, so script
// has to be constructed first and destroyed last.
struct DialogTest : ::testing::Test {
  testing::TScriptedGuiResponder script;
  ui::TScopedUi installed{script};
};

// ---- "Validation Failure" -------------------------------------------------------------------

using ValidateFailSelectTest = DialogTest;

TEST_F(ValidateFailSelectTest, EachButtonClosesWithItsResultAndAct) {
  // btnLocates and Button1 both close with mrCancel, so the modal result alone cannot tell them
  // apart; a caller has to look at Act.
  struct Case {
    const char* button;
    int result;
    const char* act;
  } cases[] = {{"btnOK", ui::mrOK, "OK"},
               {"btnViewInfo", ui::mrYes, "VIEWINFO"},
               {"btnLocates", ui::mrCancel, "LOCATES"},
               {"Button1", ui::mrCancel, "CANCEL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new dialog for each case keeps the Act of the previous button from satisfying the check.
    TValidateFailSelect dialog;
    // The answer is queued before ShowModal because a modal dialog with no scripted answer throws.
    script.AnswerModal("ValidateFailSelect", [&](QDialog& d) { return Click(d, c.button); });
    EXPECT_EQ(ui::ShowModal(dialog), c.result);
    EXPECT_EQ(dialog.Act, c.act);
  }
}

TEST_F(ValidateFailSelectTest, TheCloseBoxLeavesActEmpty) {
  TValidateFailSelect dialog;
  script.AnswerModal("ValidateFailSelect", [](QDialog& d) {
    // QDialog turns a close into a rejection only while it is visible, so it has to be shown first
    // for the close box's path to run.
    d.show();
    d.close();
    return d.result() == QDialog::Rejected ? int(ui::mrCancel) : d.result();
  });
  EXPECT_EQ(ui::ShowModal(dialog), ui::mrCancel);
  // The result equals that of the Cancel button, and only the empty Act tells the two apart:
  // Cancel would have left "CANCEL".
  EXPECT_EQ(dialog.Act, "");
}

// Esc presses Cancel in both selection dialogs; Enter the default button.
TEST_F(ValidateFailSelectTest, EscIsCancelAndEnterIsTheDefault) {
  // The key tests run the real exec() instead of a scripted answer, so that Qt's own handling of
  // Esc and Enter decides what happens.
  auto ExecWithKey = [](QDialog& dialog, Qt::Key key) {
    // exec() blocks, so the key press is queued beforehand and delivered once the dialog's event
    // loop is running. Passing the dialog as context ties the timer to its lifetime.
    QTimer::singleShot(0, &dialog, [&dialog, key] {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QWidget* focus = QApplication::focusWidget();
      // The press goes to the focused widget if it belongs to this dialog, as a real key would,
      // and otherwise to the dialog itself, for example where the platform gives the window no
      // focus.
      QApplication::sendEvent(focus && dialog.isAncestorOf(focus) ? focus : &dialog, &press);
    });
    return dialog.exec();
  };
  TValidateFailSelect fail;
  EXPECT_EQ(ExecWithKey(fail, Qt::Key_Escape), int(ui::mrCancel));
  EXPECT_EQ(fail.Act, "CANCEL");
  // The same dialog runs a second time here, so this also checks that the "CANCEL" left by the
  // first run is replaced.
  EXPECT_EQ(ExecWithKey(fail, Qt::Key_Return), int(ui::mrOK));
  EXPECT_EQ(fail.Act, "OK");
  TLandSelect select;
  // The result of exec() differs between the dialogs: this one gives Qt's plain Rejected, where
  // the failure dialog gives mrCancel. Act is "CANCEL" in both.
  EXPECT_EQ(ExecWithKey(select, Qt::Key_Escape), QDialog::Rejected);
  EXPECT_EQ(select.Act, "CANCEL");
}

TEST_F(ValidateFailSelectTest, CaptionsMessageAndShape) {
  TValidateFailSelect dialog;
  EXPECT_EQ(dialog.windowTitle(), "Validation Failure");
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog.font().family(), "Tahoma");
  EXPECT_EQ(dialog.btnOK().text(), "&Continue");
  EXPECT_TRUE(dialog.btnOK().isDefault());
  EXPECT_EQ(dialog.Button1().text(), "&Cancel");
  EXPECT_EQ(dialog.btnViewInfo().text(), "&View Info");
  EXPECT_EQ(dialog.btnLocates().text(), "&Locates");
  EXPECT_TRUE(dialog.memValidationMessage().isReadOnly());
  EXPECT_GE(dialog.minimumWidth(), 370);
  EXPECT_GE(dialog.minimumHeight(), 140);

  // The text goes in with a CR LF pair and is read back with a single LF, because QPlainTextEdit
  // reports its line breaks that way.
  dialog.SetMessage(u"LOT 999 FOX MILL is not a land of the plat of FOX MILL.\r\nSee the plat.");
  EXPECT_EQ(dialog.memValidationMessage().toPlainText(),
            "LOT 999 FOX MILL is not a land of the plat of FOX MILL.\nSee the plat.");
  // View Info is the caller's to enable: only with validation index records to show.
  dialog.btnViewInfo().setEnabled(false);
  for (const char* screen : {"ValidateFailSelect"}) Grab(dialog, screen);
  dialog.show();
  // Widths are checked after show(), when the layout has been applied. The ampersand only marks
  // the shortcut letter and is not drawn as text, so "&Continue" is measured as "Continue"; text()
  // returns a copy, so the caption itself stays unchanged.
  for (QPushButton* b :
       {&dialog.btnOK(), &dialog.Button1(), &dialog.btnViewInfo(), &dialog.btnLocates()})
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')))
        << b->objectName().toStdString();
  dialog.hide();
}

TEST_F(ValidateFailSelectTest, TheSelectionInterfaceKeepsNothing) {
  TValidateFailSelect fail;
  TLandSelect select;
  // Through the dispatch interface, setting Act is accepted without an error but has no effect: it
  // reads back empty, and SearchID reads 0. Both dialogs must behave alike here.
  for (com::IDispatch* dispatch : {&fail.Dispatch(), &select.Dispatch()}) {
    com::SetProperty(*dispatch, "Act", com::Variant(u"OK"));
    EXPECT_EQ(com::GetProperty(*dispatch, "Act").ToAnsi(), "");
    EXPECT_EQ(com::GetProperty(*dispatch, "SearchID").ToInt32(), 0);
  }
}

// ---- "Multiple Validation Hits" ----------------------------------------------------------------

std::unique_ptr<TDuplicateLands> Lands(std::initializer_list<std::function<void(TLand&)>> fills) {
  auto lands = std::make_unique<TDuplicateLands>();
  for (const auto& fill : fills) {
    // Each fill yields one land, and all start with the same subdivision and block, so two lands
    // differ only in what their fills set. An empty list of fills gives an empty list of lands.
    TLand* land = lands->NewItem();
    land->Subdivision() = "FOX MILL";
    land->Blocks() = "1";
    fill(*land);
  }
  return lands;
}

std::vector<std::string> Headers(const QTableWidget& list) {
  std::vector<std::string> headers;
  // Columns are read from left to right, so comparing the result checks their order as well as
  // their presence.
  for (int c = 0; c < list.columnCount(); ++c)
    headers.push_back(list.horizontalHeaderItem(c)->text().toStdString());
  return headers;
}

std::vector<std::string> Row(const QTableWidget& list, int row) {
  std::vector<std::string> cells;
  // item() returns null for a cell that was not filled, so the dialog must put an item in blank
  // cells too; they then read as "".
  for (int c = 0; c < list.columnCount(); ++c)
    cells.push_back(list.item(row, c)->text().toStdString());
  return cells;
}

using LandSelectTest = DialogTest;

TEST_F(LandSelectTest, OnlyTheDifferingColumnsAreShownAndTheChosenRowIsReturned) {
  std::unique_ptr<TDuplicateLands> owned =
      Lands({[](TLand& l) { l.PlatPageNo() = "12"; }, [](TLand& l) { l.PlatPageNo() = "13"; }});
  TDuplicateLands& lands = *owned;
  TLandSelect dialog;
  std::vector<std::string> headers;
  script.AnswerModal("LandSelect", [&](QDialog& d) {
    auto& select = static_cast<TLandSelect&>(d);
    headers = Headers(select.lvMain());
    EXPECT_EQ(select.lvMain().currentRow(), 0) << "the first row starts selected";
    EXPECT_TRUE(select.btnOK().isEnabled());
    // Moving off the preselected first row makes sure the result comes from the selection and not
    // from the default.
    select.lvMain().selectRow(1);
    return Click(d, "btnOK");
  });
  // The pointers are compared: SelectLand returns the land held in the caller's list, so the list
  // must outlive the use of the result.
  EXPECT_EQ(dialog.SelectLand(lands), lands.Items(1));
  EXPECT_EQ(headers, std::vector<std::string>{"Page"});
  EXPECT_EQ(dialog.SelectedIndex, 1);
  EXPECT_EQ(dialog.Act, "OK");
  EXPECT_TRUE(dialog.Chosen);
}

TEST_F(LandSelectTest, ColumnsFollowTheirOrderAndRowsTheLands) {
  // One differing land is enough to show a column: the first two lands share Addition "FIRST", but
  // "SECOND" in the third brings the column in, and its Parcel "7" does the same against two
  // blanks. Lots differs as well, "9" against blank, yet gets no column because it is not
  // compared.
  std::unique_ptr<TDuplicateLands> owned = Lands({[](TLand& l) {
                                                    l.PID() = "09-27-101-001";
                                                    l.Addition() = "FIRST";
                                                  },
                                                  [](TLand& l) {
                                                    l.PID() = "09-27-101-002";
                                                    l.Addition() = "FIRST";
                                                  },
                                                  [](TLand& l) {
                                                    l.PID() = "09-27-101-003";
                                                    l.Addition() = "SECOND";
                                                    l.Parcel() = "7";
                                                    l.Lots() = "9";
                                                  }});
  TDuplicateLands& lands = *owned;
  TLandSelect dialog;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  script.AnswerModal("LandSelect", [&](QDialog& d) {
    auto& list = static_cast<TLandSelect&>(d).lvMain();
    headers = Headers(list);
    for (int r = 0; r < list.rowCount(); ++r) rows.push_back(Row(list, r));
    // Headers that cannot be clicked offer no sorting, which keeps row n of the list on land n;
    // SelectedIndex depends on that match.
    EXPECT_FALSE(list.horizontalHeader()->sectionsClickable());
    EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    Grab(d, "LandSelect");
    return Click(d, "btnCancel");
  });
  EXPECT_EQ(dialog.SelectLand(lands), nullptr);
  EXPECT_EQ(headers, (std::vector<std::string>{"Addition", "PID", "Parcel"}));
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"FIRST", "09-27-101-001", ""},
                                                         {"FIRST", "09-27-101-002", ""},
                                                         {"SECOND", "09-27-101-003", "7"}}));
  // Cancel resets the choice in full: a null land, index -1 and Chosen false, even though the
  // first row starts out selected.
  EXPECT_EQ(dialog.SelectedIndex, -1);
  EXPECT_EQ(dialog.Act, "CANCEL");
  EXPECT_FALSE(dialog.Chosen);
}

TEST_F(LandSelectTest, NoQuestionWhenNoComparedColumnDiffers) {
  struct Case {
    const char* name;
    // The unique_ptr makes a Case movable but not copyable, so the cases are pushed one by one; a
    // braced list for the vector would need copies.
    std::unique_ptr<TDuplicateLands> lands;
    int index;
  };
  std::vector<Case> cases;
  // The lots "1" and "2" differ, but lots are not a compared column, so no dialog opens and the
  // first land is taken.
  cases.push_back({"lots only",
                   Lands({[](TLand& l) { l.Lots() = "1"; }, [](TLand& l) { l.Lots() = "2"; }}), 0});
  cases.push_back({"arbs, units, comment, sections",
                   Lands({[](TLand& l) {
                            l.Arbs() = "2701";
                            l.Units() = "A";
                          },
                          [](TLand& l) {
                            l.LandComment() = "X";
                            l.Sections() = "27NE;";
                          }}),
                   0});
  cases.push_back({"one land", Lands({[](TLand&) {}}), 0});
  // An empty list also gives a null land and index -1, like a cancelled dialog. Chosen stays true
  // here, and that is how a caller tells the two apart.
  cases.push_back({"no lands", Lands({}), -1});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLandSelect dialog;
    TLand* picked = dialog.SelectLand(*c.lands);  // a question would throw: none is scripted
    // The index is tested first so that Items is not asked for position -1.
    EXPECT_EQ(picked, c.index < 0 ? nullptr : c.lands->Items(c.index));
    EXPECT_EQ(dialog.SelectedIndex, c.index);
    EXPECT_TRUE(dialog.Chosen);
  }
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(LandSelectTest, OkNeedsARowAndADoubleClickOnOneChoosesIt) {
  std::unique_ptr<TDuplicateLands> owned =
      Lands({[](TLand& l) { l.PID() = "1"; }, [](TLand& l) { l.PID() = "2"; },
             [](TLand& l) { l.PID() = "3"; }});
  TDuplicateLands& lands = *owned;
  TLandSelect dialog;
  // OK taken with no row selected: the first land.
  script.AnswerModal("LandSelect", [](QDialog& d) {
    auto& select = static_cast<TLandSelect&>(d);
    select.lvMain().clearSelection();
    // Clearing the selection in code is not a mouse click, so the click handler is called by hand
    // before the state of OK is checked.
    select.lvMainClick();
    EXPECT_FALSE(select.btnOK().isEnabled());
    // The result is returned directly, since OK is disabled at this point and a click on it would
    // do nothing.
    return int(ui::mrOK);
  });
  EXPECT_EQ(dialog.SelectLand(lands), lands.Items(0));
  EXPECT_EQ(dialog.SelectedIndex, 0);

  // The dialog is reused with index 0 left from the first run, so the second choice must overwrite
  // it.
  script.AnswerModal("LandSelect", [](QDialog& d) {
    auto& select = static_cast<TLandSelect&>(d);
    select.lvMain().selectRow(2);
    // The signal is emitted directly in place of a mouse double click; its handler must close the
    // dialog with OK, and the resulting state is read without a button being pressed.
    emit select.lvMain().cellDoubleClicked(2, 0);
    return d.result() == QDialog::Rejected ? int(ui::mrCancel) : d.result();
  });
  EXPECT_EQ(dialog.SelectLand(lands), lands.Items(2));
  EXPECT_EQ(dialog.SelectedIndex, 2);
  EXPECT_EQ(dialog.Act, "OK");
}

TEST_F(LandSelectTest, CaptionsAndShape) {
  TLandSelect dialog;
  EXPECT_EQ(dialog.windowTitle(), "Multiple Validation Hits");
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog.btnOK().text(), "&OK");
  EXPECT_TRUE(dialog.btnOK().isDefault());
  EXPECT_EQ(dialog.btnCancel().text(), "&Cancel");
  // Selecting whole rows means that a click in one cell picks the land, not a single value of it.
  EXPECT_EQ(dialog.lvMain().selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(dialog.lvMain().showGrid());
}

// ---- the picked land's problem message ----------------------------------------------------------

TEST(PickedLandProblem, ReadsOnlyInsideTheListAndOnlyForAKnownLand) {
  TProblemMessages messages;
  // Messages are kept in the order added, so land 1 sits at position 0, land 2 at 1 and land 3 at
  // 2. The cases below rely on position and id being separate things.
  auto add = [&](int32_t id, const char* text) {
    TProblemMessage* m = messages.NewItem();
    m->LandID = id;
    m->ProblemMessage = text;
  };
  add(1, "");
  add(2, "  The lot was vacated.  ");
  add(3, "   ");
  // The index chooses the text, while the LandID only has to occur somewhere in the list. For "1"
  // at index 1, the id is found at position 0, but the text comes from position 1 and is returned
  // without its outer blanks. For "9" at index 1 the same text exists, but no message has that id,
  // so the result is empty.
  struct Case {
    const char* landID;
    int32_t index;
    const char* expected;
  } cases[] = {
      {"2", 1, "The lot was vacated."},
      {" 2 ", 1, "The lot was vacated."},  // the LandID is read trimmed
      {"1", 1, "The lot was vacated."},    // any message carrying the land's id will do
      {"2", 0, ""},                        // blank at the picked position
      {"3", 2, ""},                        // only blanks
      {"9", 1, ""},                        // no message carries the land
      {"2", 3, ""},                        // past the list's end
      {"2", 400, ""},
      {"2", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.landID) + " at " + std::to_string(c.index));
    TLand picked;
    picked.LandID() = c.landID;
    EXPECT_EQ(PickedLandProblem(messages, picked, c.index), c.expected);
  }
  TLand any;
  any.LandID() = "1";
  // With an empty list, index 0 is already past the end, so the answer is empty and nothing is
  // read.
  EXPECT_EQ(PickedLandProblem(TProblemMessages(), any, 0), "");
}

// ---- "Validate Land", against the sample service ------------------------------------------------

class VLMainTest : public DialogTest {
 protected:
  void SetUp() override {
    layout_ = client_.GetLFOptions();
    // With LEGAL the Land page shows although SearchByLand is "FALSE". A NAME search shows it only
    // when that option is "TRUE", as the cases further down check.
    criteria_.SearchType() = "LEGAL";
    criteria_.DisplayOptions().SearchByLand() = "FALSE";
  }

  // One validation index record with a land per lot of FOX MILL block 1.
  void AddLands(std::initializer_list<const char*> lots) {
    // Each call starts a new record, so lands that are to be stepped through together must be
    // passed in one call.
    TVIndex* record = indexes_.NewItem();
    for (const char* lot : lots) {
      TVLand* land = record->Lands().NewItem();
      // Type "0" is one the land view accepts, and Lot reads the shown land from the first tab. A
      // type without a tab, such as "7", makes ShowValidation throw.
      land->LandType() = "0";
      land->Lots() = lot;
      land->Blocks() = "1";
      land->Subdivision() = "FOX MILL";
    }
  }

  // The lot field of the shown land.
  static std::string Lot(TfrmVLMain& form) {
    TfraLandVL& view = form.fraVLMain().fraLand();
    // Field 1 of the first tab is the one that shows the lot. The lookup's result is dereferenced
    // directly, so that tab must have the field.
    return view.FindField(*view.Tabs.at(0), 1)->Control->Text();
  }

  // State and the step table fill this struct by position, so the order of its members must stay
  // in line with both.
  struct TState {
    std::string records;
    bool first, prev, next, last;
    std::string lot;
  };
  static TState State(TfrmVLMain& form) {
    return {form.lblRecords().text().toStdString(),
            form.btnFirst().isEnabled(),
            form.btnPrev().isEnabled(),
            form.btnNext().isEnabled(),
            form.btnLast().isEnabled(),
            Lot(form)};
  }
  static void ExpectState(TfrmVLMain& form, const TState& want) {
    // The form is read once and then compared member by member, so a failure names the value that
    // is wrong.
    const TState have = State(form);
    EXPECT_EQ(have.records, want.records);
    EXPECT_EQ(have.first, want.first);
    EXPECT_EQ(have.prev, want.prev);
    EXPECT_EQ(have.next, want.next);
    EXPECT_EQ(have.last, want.last);
    EXPECT_EQ(have.lot, want.lot);
  }

  // The order of declaration matters: client_ refers to a member of county_, so county_ must be
  // constructed before it. The form keeps pointers to criteria_, indexes_ and the layout, which
  // outlive it because each test holds its form as a local.
  testing::TSampleCounty county_{"validate"};
  TSearchManagerClient& client_ = county_.Client;
  std::unique_ptr<TLFOptions> layout_;
  TCriteria criteria_;
  TVIndexes indexes_;
};

TEST_F(VLMainTest, StepsThroughTheLandsOfTheFirstRecord) {
  AddLands({"1", "2", "3"});
  TfrmVLMain form;
  script.AnswerModal("frmVLMain", [&](QDialog& d) {
    auto& f = static_cast<TfrmVLMain&>(d);
    EXPECT_EQ(f.fraVLMain().tabSearch().currentWidget(), &f.fraVLMain().tsLand());
    EXPECT_TRUE(f.btnOK().isEnabled());
    ExpectState(f, {"1 of 3", false, false, true, true, "1"});
    Grab(d, "VLMain");
    // The steps build on each other from land 1: Last goes to 3, Prev to 2, Next to 3, First to 1.
    // The final Prev is disabled by then, so its click changes nothing and the state stays at "1
    // of 3".
    struct Step {
      QPushButton* button;
      TState after;
    } steps[] = {
        {&f.btnLast(), {"3 of 3", true, true, false, false, "3"}},
        {&f.btnPrev(), {"2 of 3", true, true, true, true, "2"}},
        {&f.btnNext(), {"3 of 3", true, true, false, false, "3"}},
        {&f.btnFirst(), {"1 of 3", false, false, true, true, "1"}},
        {&f.btnPrev(), {"1 of 3", false, false, true, true, "1"}},  // nothing before the first
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.button->objectName().toStdString());
      s.button->click();
      ExpectState(f, s.after);
    }
    return Click(d, "btnOK");
  });
  EXPECT_TRUE(form.ShowValidation(criteria_, indexes_, client_, *layout_));
  // The addresses are compared: the frame works on the caller's own objects and not on copies, and
  // still points to them after the dialog has closed.
  EXPECT_EQ(form.fraVLMain().Criteria, &criteria_);
  EXPECT_EQ(form.fraVLMain().Indexes, &indexes_);
  EXPECT_EQ(form.fraVLMain().LFOptions, layout_.get());
  EXPECT_TRUE(form.fraVLMain().fraLand().Quiet);
}

TEST_F(VLMainTest, OkStaysOffForAnEmptyLandOrAHiddenLandPage) {
  struct Case {
    const char* name;
    const char* searchType;
    const char* byLand;
    std::initializer_list<const char*> lots;
    bool landVisible, okEnabled;
  } cases[] = {
      {"empty land", "LEGAL", "FALSE", {""}, true, false},
      {"land page hidden", "NAME", "FALSE", {"4"}, false, false},
      {"land page shown", "NAME", "TRUE", {"4"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the fixture's indexes_, so the previous record is removed first; otherwise
    // Items(0) would still be the earlier case's land.
    indexes_.Clear();
    criteria_.SearchType() = c.searchType;
    criteria_.DisplayOptions().SearchByLand() = c.byLand;
    AddLands(c.lots);
    // The first character of the first lot decides: for "" it is the terminating zero, so block
    // and subdivision are blanked too and the land is empty apart from its type. For "4" they are
    // set again to what AddLands gave them.
    indexes_.Items(0)->Lands().Items(0)->Blocks() = c.lots.begin()[0][0] ? "1" : "";
    indexes_.Items(0)->Lands().Items(0)->Subdivision() = c.lots.begin()[0][0] ? "FOX MILL" : "";
    TfrmVLMain form;
    // The starting values fail at least one check in each case if the scripted answer does not
    // run: the first and third expect a visible page, the second expects OK to be off.
    bool visible = false, ok = true;
    script.AnswerModal("frmVLMain", [&](QDialog& d) {
      auto& f = static_cast<TfrmVLMain&>(d);
      visible = f.fraVLMain().tabSearch().isTabVisible(0);
      ok = f.btnOK().isEnabled();
      return int(ui::mrCancel);
    });
    EXPECT_FALSE(form.ShowValidation(criteria_, indexes_, client_, *layout_));
    EXPECT_EQ(visible, c.landVisible);
    EXPECT_EQ(ok, c.okEnabled);
  }
}

TEST_F(VLMainTest, ALandOfNoTabIsRefusedAndNothingIsShown) {
  AddLands({"1"});
  indexes_.Items(0)->Lands().Items(0)->LandType() = "7";
  TfrmVLMain form;
  try {
    // No answer is scripted, and an unexpected dialog would throw as well, so the text of the
    // error is what shows that the land was refused before any dialog opened.
    form.ShowValidation(criteria_, indexes_, client_, *layout_);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid land tab.");
  }
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(VLMainTest, NoLandsLeaveTheCountAtNothing) {
  // The record exists but holds no lands, which is a different case from having no records at all;
  // the label must then read "0 of 0".
  indexes_.NewItem();
  TfrmVLMain form;
  std::string records;
  script.AnswerModal("frmVLMain", [&](QDialog& d) {
    records = static_cast<TfrmVLMain&>(d).lblRecords().text().toStdString();
    return int(ui::mrCancel);
  });
  EXPECT_FALSE(form.ShowValidation(criteria_, indexes_, client_, *layout_));
  EXPECT_EQ(records, "0 of 0");
  EXPECT_EQ(form.windowTitle(), "Validate Land");
  EXPECT_EQ(form.btnOK().text(), "&Ok");
  EXPECT_EQ(form.fraVLMain().tabSearch().tabText(0), "Land");
}

TEST_F(VLMainTest, ShowingAndSteppingWriteTheirLogLines) {
  // The setting is written before the form is created, so that its log lines are switched on. The
  // temporary stream closes at the end of this statement, which puts the text on disk before
  // anything reads it.
  std::ofstream(sys::WindowsFolder() / "corvnl.ini") << "[CORVINEL]\r\nIsInDebug=True\r\n";
  AddLands({"1", "2"});
  TfrmVLMain form;
  script.AnswerModal("frmVLMain", [](QDialog& d) {
    Button(d, "btnNext")->click();
    return int(ui::mrCancel);
  });
  form.ShowValidation(criteria_, indexes_, client_, *layout_);
  std::ifstream in(sys::MapWindowsPath("C:\\Program Files\\Velmor\\logs\\SearchManagerThick.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The log lines end in CR LF and getline removes only the LF, so the CR is dropped here to let
    // the texts match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Everything up to and including the first ": " is cut off, leaving the message alone. The
    // comparison therefore does not depend on that leading part, but each line is expected to have
    // it.
    const std::string message = line.substr(line.find(": ") + 2);
    // The pick lists' own lines (file names) are the client's.
    if (message.rfind("sFN", 0) == 0 || message.rfind("sLocFN", 0) == 0 ||
        message.rfind("sCacheDir", 0) == 0)
      continue;
    lines.push_back(message);
  }
  // This block is expected twice, once after the first land is displayed and once after the step
  // to the next. The texts must match letter by letter, odd spelling included.
  const std::vector<std::string> enableDisable = {
      "Entering EnableDisalble.", "EnableDisalble before label set",
      "EnableDisalble after label set", "Enable disable before d.free", "Leaving EnableDisable"};
  std::vector<std::string> expected = {"Before VLmain Assign Criteria",
                                       "After VLmain Assign Criteria",
                                       "Entering fraVLMain.display",
                                       "tsLand.TabVisible FALSE",
                                       "Loading LandGrid",
                                       "Exiting LandGrid",
                                       "Indexes.Count=1",
                                       "fraLand Before DisplayLand",
                                       "fraLand After DisplayLand"};
  expected.insert(expected.end(), enableDisable.begin(), enableDisable.end());
  expected.insert(expected.end(),
                  {"Before VLmain ShowModal", "Entering TfraVLMain.btnNextLandClick"});
  expected.insert(expected.end(), enableDisable.begin(), enableDisable.end());
  expected.insert(expected.end(),
                  {"Leaving TfraVLMain.btnNextLandClick", "After VLmain ShowModal"});
  // The whole list is compared, so an extra, missing or reordered line fails the test, not just a
  // changed text.
  EXPECT_EQ(lines, expected);
}

// The service's duplicates through the client: the examiner picks one in "Multiple Validation
// Hits" and looks at the lands in "Validate Land".
TEST_F(VLMainTest, DuplicatesFromTheServiceArePickedAndViewed) {
  const tools::TSamplePlant plant;
  const TLand& known = *plant.Records().Items(0)->Lands().Items(0);
  // Only block and subdivision are copied from a land of the sample data and the lot is left
  // blank, so the request fits several lands and the service answers with duplicates.
  TLand* wanted = static_cast<TLand*>(criteria_.Indexes().NewItem()->LandList().NewItem());
  wanted->Blocks() = known.Blocks();
  wanted->Subdivision() = known.Subdivision();
  std::unique_ptr<TValidationSearchSet> answer = client_.ValidateLand(criteria_);
  ASSERT_EQ(answer->ValidationType(), "DUPLICATES");
  const int count = answer->DuplicateLands().Count();
  // The rest of the test needs at least two lands: with one, SelectLand would ask nothing and the
  // scripted answer would stay unused.
  ASSERT_GT(count, 1);

  TLandSelect select;
  std::vector<std::string> headers;
  script.AnswerModal("LandSelect", [&](QDialog& d) {
    auto& s = static_cast<TLandSelect&>(d);
    headers = Headers(s.lvMain());
    // The last row is chosen because the first is preselected, so a lost selection would show up
    // as the wrong land.
    s.lvMain().selectRow(count - 1);
    return Click(d, "btnOK");
  });
  TLand* picked = select.SelectLand(answer->DuplicateLands());
  EXPECT_EQ(headers, std::vector<std::string>{"PID"});
  ASSERT_EQ(picked, answer->DuplicateLands().Items(count - 1));
  EXPECT_EQ(PickedLandProblem(answer->ProblemMessages(), *picked, select.SelectedIndex), "");

  TfrmVLMain form;
  std::string records;
  script.AnswerModal("frmVLMain", [&](QDialog& d) {
    records = static_cast<TfrmVLMain&>(d).lblRecords().text().toStdString();
    return Click(d, "btnOK");
  });
  // The viewer gets the answer's index records, not its list of duplicates. The label must still
  // count as many lands as there were duplicates, starting at the first and not at the one picked.
  EXPECT_TRUE(form.ShowValidation(criteria_, answer->Indexes(), client_, *layout_));
  EXPECT_EQ(records, "1 of " + std::to_string(count));
}

}  // namespace
}  // namespace corvinel
