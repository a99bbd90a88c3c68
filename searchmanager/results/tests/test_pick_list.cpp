// The pick list of a link cell's values: what it offers, what its buttons tick, and the lines it
// gives back on OK (none changed on Cancel).
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/results/PickListWindow.h"
#include "tests/support/GrabDialog.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

using Lines = std::vector<std::string>;

// Copies the list into a vector so that one EXPECT_EQ compares count, order and text together; an
// empty list gives an empty vector.
Lines ListLines(const rtl::TStringList& list) {
  Lines lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

using testing::GrabDialog;

struct PickCase {
  const char* name;
  std::function<void(TfrmPickList&)> act;  // what the user does before OK or Cancel
  // Picks the button to press and is also the result expected from Execute.
  bool ok;
  bool okEnabled;  // OK's state before it is pressed
  // The caller's list after Execute: the ticked lines after OK, all three original lines after
  // Cancel.
  Lines expected;
};

TEST(PickList, GivesBackTheTickedLinesInOrderOrNothingOnCancel) {
  testing::TScriptedGuiResponder script;
  ui::TScopedUi scoped(script);
  // The returned action holds its own copy of the rows, since it runs later, inside the dialog,
  // when the argument is gone. Rows count from 0: {2, 0} ticks C before A, yet the case expects A,
  // C, so list order counts and not tick order.
  auto tick = [](const std::vector<int>& rows) {
    return [rows](TfrmPickList& p) {
      for (int r : rows) p.lstPickList().item(r)->setCheckState(Qt::Checked);
    };
  };
  const PickCase cases[] = {
      {"nothing ticked", [](TfrmPickList&) {}, false, false, {"A", "B", "C"}},
      {"first and last", tick(std::vector<int>{2, 0}), true, true, {"A", "C"}},
      {"All", [](TfrmPickList& p) { p.btnAll().click(); }, true, true, {"A", "B", "C"}},
      {"All then None",
       [](TfrmPickList& p) {
         p.btnAll().click();
         p.btnNone().click();
       },
       false,
       false,
       {"A", "B", "C"}},
      {"ticked then cleared",
       [](TfrmPickList& p) {
         p.lstPickList().item(1)->setCheckState(Qt::Checked);
         p.lstPickList().item(1)->setCheckState(Qt::Unchecked);
       },
       false,
       false,
       {"A", "B", "C"}},
      {"cancel after ticks", tick(std::vector<int>{1}), false, true, {"A", "B", "C"}},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    rtl::TStringList list;
    list.SetText("A\r\nB\r\nC\r\n");
    Lines offered;
    bool startedDisabled = false, enabled = false;
    // The answer must be set before Execute opens the dialog. It writes to locals that are checked
    // afterwards; if it never ran, offered would stay empty and startedDisabled false, and the
    // test would fail.
    script.AnswerModal("frmPickList", [&](QDialog& d) {
      auto& pick = static_cast<TfrmPickList&>(d);
      for (int i = 0; i < pick.lstPickList().count(); ++i) {
        offered.push_back(ui::FromQString(pick.lstPickList().item(i)->text()));
        EXPECT_EQ(pick.lstPickList().item(i)->checkState(), Qt::Unchecked);
      }
      // Read before the case acts, because ticking changes the button's state.
      startedDisabled = !pick.btnOK().isEnabled();
      c.act(pick);
      enabled = pick.btnOK().isEnabled();
      if (std::string(c.name) == "first and last") GrabDialog(pick, "picklist");
      // A disabled OK cannot be pressed: the user can only cancel.
      if (c.ok && enabled) pick.btnOK().click();
      else pick.btnCancel().click();
      // Taken from the dialog's own result and not from c.ok, so a click on OK that failed to
      // accept the dialog comes back as a cancel.
      return d.result() == QDialog::Accepted ? int(ui::mrOK) : int(ui::mrCancel);
    });
    TfrmPickList pick;
    EXPECT_EQ(pick.Execute(list), c.ok);
    EXPECT_EQ(offered, (Lines{"A", "B", "C"}));
    EXPECT_TRUE(startedDisabled);
    EXPECT_EQ(enabled, c.okEnabled);
    EXPECT_EQ(ListLines(list), c.expected);
  }
}

}  // namespace
}  // namespace corvinel
