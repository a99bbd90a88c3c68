// The legal window: what it gives back on OK with and without a selection, and on Cancel.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <string>

#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/LegalWindow.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel::testing {
namespace {

TEST(LegalWindow, GivesTheSelectionOrTheWholeText) {
  // Positions 0 to 5 of the text select "LOT 4". The third case selects too, but an order's legal
  // ignores the selection and gives the whole text.
  struct Case {
    bool indexLegal;
    int selectFrom, selectTo;  // -1: no selection
    int result;
    std::string expected;
  } cases[] = {
      {true, 0, 5, ui::mrOK, "LOT 4"},
      {true, -1, -1, ui::mrOK, "LOT 4 BLOCK 7\r\nSUB A"},
      {false, 0, 5, ui::mrOK, "LOT 4 BLOCK 7\r\nSUB A"},
      {true, 0, 5, ui::mrCancel, "unchanged"},
  };
  for (const Case& c : cases) {
    TScriptedGuiResponder responder;
    ui::TScopedUi scoped(responder);
    // Runs inside ShowLegal, after the memo has been filled, so the selection is made as a user
    // would make it.
    responder.AnswerModal("frmLegal", [&c](QDialog& d) {
      auto& legal = static_cast<TfrmLegal&>(d);
      EXPECT_EQ(ui::FromQString(legal.btnOK().text()), c.indexLegal ? "C&opy" : "&OK");
      if (c.selectFrom >= 0) {
        QTextCursor cursor = legal.memLegal().textCursor();
        cursor.setPosition(c.selectFrom);
        cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
        legal.memLegal().setTextCursor(cursor);
      }
      return c.result;
    });
    TfrmLegal window;
    window.IndexLegal = c.indexLegal;
    // The trailing line break is there to be trimmed in the whole-text cases. On Cancel, text
    // written back by mistake would show as "uncha", the five characters selected.
    std::string text = c.result == ui::mrOK ? "LOT 4 BLOCK 7\r\nSUB A\r\n" : "unchanged";
    EXPECT_EQ(window.ShowLegal(text), c.result == ui::mrOK);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace corvinel::testing
