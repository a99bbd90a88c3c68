// Typed field controls: the editor each field type and pick-list setting makes, text in and out
// of every kind, masks, currency entry, the keystroke filter, validity and the grid.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "searchmanager/criteria/UberControl.h"

namespace corvinel {
namespace {

// The background expected on an invalid editor, compared exactly with the Base colour of its
// palette.
const QColor kYellow(255, 255, 0);

// sendEvent delivers straight to the target and returns after the handlers have run, so callers
// can check results at once, and the target needs no focus to get the key.
void Key(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}

// Qt's key codes for letters and digits equal their upper-case character codes, so 'a' is sent as
// Key_A with the text "a". Backspace has a code of its own and must be mapped separately.
void Type(QWidget* target, const QString& text) {
  for (QChar c : text) {
    const int key = c == u'\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
    Key(target, key, QString(c));
  }
}

// Counts OnChange and OnValidChanged.
struct TEvents {
  // The connections capture this object's address and last as long as the control, so the counter
  // must not be copied or moved, and the control must not emit after the counter is gone.
  explicit TEvents(TUberControl& control) {
    QObject::connect(&control, &TUberControl::OnChange, [this] { ++changes; });
    QObject::connect(&control, &TUberControl::OnValidChanged, [this] { ++validChanges; });
  }
  int changes = 0;
  int validChanges = 0;
};

TEST(UberControl, TheEditorFollowsFieldTypeAndPickListSettings) {
  // Without a pick list the field type alone decides, and multiList is ignored, as the date row
  // shows. With one, the type no longer matters: a memo becomes a combo. multiList then gives a
  // list box, except with csSimple, which stays a combo.
  struct Case {
    TFieldType type;
    bool pickList, multiList;
    TComboBoxStyle style;
    uint8_t kind;
  } cases[] = {
      {uftString, false, false, csDropDown, TUberControl::ekMaskEdit},
      {uftDate, false, true, csDropDown, TUberControl::ekMaskEdit},
      {uftCurrency, false, false, csDropDown, TUberControl::ekMaskEdit},
      {uftMemo, false, false, csDropDown, TUberControl::ekMemo},
      {uftString, true, false, csDropDown, TUberControl::ekCombo},
      {uftMemo, true, false, csDropDownList, TUberControl::ekCombo},
      {uftString, true, true, csDropDown, TUberControl::ekListBox},
      {uftString, true, true, csDropDownList, TUberControl::ekListBox},
      {uftString, true, true, csSimple, TUberControl::ekCombo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << c.pickList << c.multiList << int(c.style));
    TUberControl control;
    control.SetPickListType(c.style);
    control.SetMultiList(c.multiList);
    control.SetPickList(c.pickList);
    control.SetFieldType(c.type);
    EXPECT_EQ(control.EditorKind(), c.kind);
    ASSERT_NE(control.Editor(), nullptr);
    // The second editor exists only in range mode, and then has the same kind as the first.
    EXPECT_EQ(control.ToEditor(), nullptr);
    control.SetRange(true);
    EXPECT_EQ(control.ToEditorKind(), c.kind);
    EXPECT_NE(control.ToEditor(), nullptr);
  }
}

TEST(UberControl, TextOfEveryEditorKindInAndOut) {
  // A '|' separates list box entries and "--" separates the two ends of a range. An editable combo
  // keeps "beta" as written, while a drop-down list returns its own spelling, "Beta". A range with
  // only a start reads "7--", but one with both ends empty reads as an empty string, not as "--".
  struct Case {
    const char* name;
    TFieldType type;
    bool pickList, multiList, range;
    TComboBoxStyle style;
    const char* written;
    const char* read;
  } cases[] = {
      {"plain", uftString, false, false, false, csDropDown, "LOT 5", "LOT 5"},
      {"memo", uftMemo, false, false, false, csDropDown, "LINE 1\nLINE 2", "LINE 1\nLINE 2"},
      {"combo, an entry in another case", uftString, true, false, false, csDropDown, "beta",
       "beta"},
      {"list, an entry in another case", uftString, true, false, false, csDropDownList, "beta",
       "Beta"},
      {"combo, typed text", uftString, true, false, false, csDropDown, "GAMMA", "GAMMA"},
      {"list, not in it", uftString, true, false, false, csDropDownList, "GAMMA", ""},
      {"list box, list order", uftString, true, true, false, csDropDown, "Alpha|Delta",
       "Delta|Alpha"},
      {"list box, unknown part", uftString, true, true, false, csDropDown, "Beta|Zeta", "Beta"},
      {"range", uftString, false, false, true, csDropDown, "1--5", "1--5"},
      {"range, only from", uftString, false, false, true, csDropDown, "7", "7--"},
      {"range, empty", uftString, false, false, true, csDropDown, "--", ""},
      {"currency range", uftCurrency, false, false, true, csDropDown, "1000--2500.5",
       "1000.00--2500.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TUberControl control;
    // This order is neither alphabetical nor the one written in the list box case, so
    // "Delta|Alpha" can only come from the order of the items.
    control.SetItems({"Delta", "Alpha", "Beta"});
    control.SetPickListType(c.style);
    control.SetMultiList(c.multiList);
    control.SetPickList(c.pickList);
    control.SetFieldType(c.type);
    control.SetRange(c.range);
    // The text goes in last because a change of editor kind drops the value.
    control.SetText(c.written);
    EXPECT_EQ(control.Text(), c.read);
  }
}

TEST(UberControl, DropDownListSelectionOnEmptyAndUnknownValues) {
  TUberControl control;
  control.SetItems({"True", "False"});
  control.SetPickList(true);
  control.SetPickListType(csDropDownList);
  auto* combo = static_cast<QComboBox*>(control.Editor());
  EXPECT_FALSE(combo->isEditable());
  control.SetText("false");
  EXPECT_EQ(control.Text(), "False");
  control.SetText("MAYBE");  // not in the list: the selection stays
  EXPECT_EQ(control.Text(), "False");
  // Empty text is not treated like an unknown value: it clears the selection to -1, where "MAYBE"
  // left "False" selected.
  control.SetText("");
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(control.Text(), "");
}

TEST(UberControl, SortedPickListsAndItemChangesReachTheEditor) {
  TUberControl control;
  control.SetPickList(true);
  control.SetItems({"oak", "Birch", "ash"});
  auto* combo = static_cast<QComboBox*>(control.Editor());
  EXPECT_EQ(combo->itemText(0), "oak");  // unsorted: as given
  // The expected order ash, Birch, oak ignores case; a plain character comparison would put
  // "Birch" first. The combo pointer taken above is used to the end of the test, so sorting and
  // new items must refill the same editor and not replace it.
  control.SetPickListSorted(true);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "ash");
  EXPECT_EQ(combo->itemText(1), "Birch");
  EXPECT_EQ(combo->itemText(2), "oak");
  control.SetItems({"elm"});
  EXPECT_EQ(combo->count(), 1);
}

TEST(UberControl, WritingTheSameValueFiresNothingExceptForEditableCurrency) {
  // Text() returns the currency value "12" as "12.00", and writing that back to an editable field
  // fires OnChange a second time. Code that copies a currency field's text back into it from an
  // OnChange handler must allow for this.
  struct Case {
    TFieldType type;
    bool readOnly;
    int changesOnRewrite;
  } cases[] = {{uftString, false, 0}, {uftCurrency, true, 0}, {uftCurrency, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type) * 10 + c.readOnly);
    TUberControl control;
    control.SetFieldType(c.type);
    control.SetReadOnly(c.readOnly);
    TEvents events(control);
    control.SetText("12");
    EXPECT_EQ(events.changes, 1);
    control.SetText(control.Text());
    EXPECT_EQ(events.changes, 1 + c.changesOnRewrite);
  }
}

TEST(UberControl, CurrencyIsShownFormattedAndPlainWhileEntered) {
  TUberControl control;
  control.SetFieldType(uftCurrency);
  auto* edit = static_cast<QLineEdit*>(control.Editor());
  control.SetText("1234.5");
  EXPECT_EQ(edit->text(), "$1,234.50");
  EXPECT_EQ(control.Text(), "1234.50");
  // Entering swaps the formatted text for the plain number and leaving formats it again.
  // Entering() reads false once DoEnter() has returned.
  control.DoEnter();
  EXPECT_EQ(edit->text(), "1234.50");
  EXPECT_FALSE(control.Entering());
  control.DoExit();
  EXPECT_EQ(edit->text(), "$1,234.50");
  control.SetText("-20");
  EXPECT_EQ(edit->text(), "($20.00)");
  EXPECT_EQ(control.Text(), "-20.00");  // the bracket reads back as a minus
  // Text that is no number empties the editor; the earlier -20 does not stay.
  control.SetText("twelve");
  EXPECT_EQ(edit->text(), "");
  control.SetText("");
  EXPECT_EQ(control.Text(), "");

  // Stripping turns the brackets into a leading minus and drops the dollar sign, commas, spaces
  // and letters, so "$ 12a.5" becomes "12.5".
  EXPECT_EQ(TUberControl::StripCurrencyText("($1,234.50)"), "-1234.50");
  EXPECT_EQ(TUberControl::StripCurrencyText("$ 12a.5"), "12.5");
  // Formatting does not remove thousands separators itself, so text that may contain them has to
  // go through StripCurrencyText first.
  EXPECT_EQ(TUberControl::FormatCurrencyText("1,234"), "");  // no number to the runtime
}

TEST(UberControl, KeystrokeFilterByFieldTypeAndCase) {
  // Integer fields keep digits and the minus, numeric fields add the point, and currency fields
  // add the dollar sign and comma. The filter judges one key at a time and not the whole text, so
  // a misplaced minus stays, as in "1.-2". The memo row passes through unchanged.
  struct Case {
    TFieldType type;
    TEditCharCase charCase;
    const char* typed;
    const char* kept;
  } cases[] = {
      {uftInteger, ecNormal, "1a.-2 $", "1-2"},
      {uftNumeric, ecNormal, "1a.-2 $,", "1.-2"},
      {uftCurrency, ecNormal, "$1,2a.5-x", "$1,2.5-"},
      {uftString, ecUpperCase, "lot 5b", "LOT 5B"},
      {uftDate, ecLowerCase, "ABc1/", "abc1/"},
      {uftMemo, ecNormal, "Any text!", "Any text!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TUberControl control;
    control.SetFieldType(c.type);
    control.CharCase = c.charCase;
    std::string passed;
    control.OnKeyPress = [&](TUberControl&, char& key) {
      if (key) passed += key;
    };
    Type(control.Editor(), c.typed);
    if (c.type == uftMemo)
      EXPECT_EQ(static_cast<QPlainTextEdit*>(control.Editor())->toPlainText().toStdString(),
                c.kept);
    else EXPECT_EQ(static_cast<QLineEdit*>(control.Editor())->text().toStdString(), c.kept);
    EXPECT_EQ(passed, c.kept);  // OnKeyPress sees the changed key; discarded keys arrive as 0
  }
  // Control characters always pass: Backspace still deletes in an integer field.
  TUberControl integer;
  integer.SetFieldType(uftInteger);
  Type(integer.Editor(), "123\b");
  EXPECT_EQ(integer.Text(), "12");
}

TEST(UberControl, F5EntersTodayInAnEditableDateField) {
  // The clock stands at noon on 7 March 2026; the half day shows that F5 enters the date without
  // the time, month first.
  rtl::SetClock([] { return rtl::EncodeDate(2026, 3, 7) + 0.5; });
  struct Case {
    TFieldType type;
    bool readOnly;
    const char* text;
  } cases[] = {{uftDate, false, "03/07/2026"}, {uftDate, true, ""}, {uftString, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type) * 10 + c.readOnly);
    TUberControl control;
    control.SetFieldType(c.type);
    control.SetReadOnly(c.readOnly);
    std::vector<uint16_t> keys;
    control.OnKeyDown = [&](TUberControl&, uint16_t& key, Qt::KeyboardModifiers) {
      keys.push_back(key);
    };
    Key(control.Editor(), Qt::Key_F5);
    EXPECT_EQ(control.Text(), c.text);
    // 116 is the Windows virtual key code of F5, so handlers get that code and not Qt's. The
    // handler is called in all three cases, even where no date is entered.
    EXPECT_EQ(keys, std::vector<uint16_t>{116});
  }
  // A key handler may swallow F5.
  TUberControl control;
  control.SetFieldType(uftDate);
  // The key is passed by reference and setting it to 0 cancels it, which works only because the
  // handler runs before the control enters the date.
  control.OnKeyDown = [](TUberControl&, uint16_t& key, Qt::KeyboardModifiers) { key = 0; };
  Key(control.Editor(), Qt::Key_F5);
  EXPECT_EQ(control.Text(), "");
  // The clock belongs to no control, so it has to be put back for later tests. The checks above
  // are EXPECTs, which do not leave the test, so this line is reached even after one fails.
  rtl::SetClock({});
}

TEST(UberControl, MasksReadEmptyWithOnlyLiteralsAndValidateRequiredPositions) {
  // The part after the mask's first semicolon says whether literals are kept: with 1 the text is
  // "12/31/2024", with 0 it is "123456789". A 0 in the mask is a required digit and a 9 an
  // optional one. Unfilled positions read as spaces, so "12345" comes back with four of them. An
  // empty field is valid unless required, and date fields must also hold a real date.
  struct Case {
    TFieldType type;
    const char* mask;
    const char* typed;
    const char* text;
    bool required, valid;
  } cases[] = {
      {uftDate, "!99/99/0000;1;_", "", "", false, true},
      {uftDate, "!99/99/0000;1;_", "", "", true, false},
      {uftDate, "!99/99/0000;1;_", "12312024", "12/31/2024", false, true},
      {uftDate, "!99/99/0000;1;_", "1231", "12/31/    ", false, false},      // the year is required
      {uftDate, "!99/99/0000;1;_", "13452024", "13/45/2024", false, false},  // no such date
      {uftString, "!99/99/0000;1;_", "13452024", "13/45/2024", false, true},  // not a date field
      {uftString, "000-00-0000;0;_", "123456789", "123456789", false, true},  // literals not kept
      {uftString, "000-00-0000;0;_", "12345", "12345    ", false, false},
      {uftString, "000-00-0000;0;_", "", "", false, true},
      {uftDate, "", "anything", "anything", false, false},  // no mask, but no date either
      {uftString, "", "anything", "anything", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " / " + c.typed);
    TUberControl control;
    control.SetFieldType(c.type);
    control.SetMask(c.mask);
    control.SetRequired(c.required);
    auto* edit = static_cast<TUMaskEdit*>(control.Editor());
    edit->setFocus();
    // Typing starts at the first position, and the literals are stepped over: the keys "12312024"
    // land as "12/31/2024".
    edit->setCursorPosition(0);
    Type(edit, c.typed);
    EXPECT_EQ(control.Text(), c.text);
    EXPECT_EQ(control.Valid(), c.valid);
    const QColor base = edit->palette().color(QPalette::Base);
    // Checks both directions: an invalid editor must be yellow and a valid one must not be.
    EXPECT_EQ(base == kYellow, !c.valid);
  }
}

TEST(UberControl, ValidityChangesFireOnceAndRecolour) {
  TUberControl control;
  TEvents events(control);
  EXPECT_TRUE(control.Valid());
  // The field is empty, so requiring a value makes it invalid at once, without any change to the
  // text.
  control.SetRequired(true);
  EXPECT_FALSE(control.Valid());
  EXPECT_EQ(events.validChanges, 1);
  EXPECT_EQ(control.Editor()->palette().color(QPalette::Base), kYellow);
  control.SetText("X");
  // The first text already made the field valid; the second changes the text but not the validity,
  // so the count stays at 2.
  control.SetText("XY");
  EXPECT_TRUE(control.Valid());
  EXPECT_EQ(events.validChanges, 2);
  EXPECT_NE(control.Editor()->palette().color(QPalette::Base), kYellow);

  // A list box keeps its colour; a combo turns yellow.
  TUberControl list;
  list.SetItems({"A"});
  list.SetPickList(true);
  list.SetMultiList(true);
  list.SetRequired(true);
  EXPECT_FALSE(list.Valid());
  EXPECT_NE(list.Editor()->palette().color(QPalette::Base), kYellow);
  // The control is still invalid when the combo replaces the list box, so the new editor has to be
  // coloured when it is made, not only when validity changes.
  list.SetMultiList(false);
  EXPECT_EQ(list.EditorKind(), TUberControl::ekCombo);
  EXPECT_EQ(list.Editor()->palette().color(QPalette::Base), kYellow);
}

TEST(UberControl, PositionAndSizeSnapToTheGrid) {
  QWidget parent;
  // Each value goes to the nearest multiple of the grid, with halves rounded up: x 13 becomes 16
  // and width 203 becomes 200 on a grid of 8, while y 10 becomes 12 and height 30 becomes 32 on a
  // grid of 4. A grid of 0 leaves that axis as placed.
  struct Case {
    QRect placed;
    int gridX, gridY;
    QRect snapped;
  } cases[] = {
      {QRect(13, 10, 203, 30), 8, 4, QRect(16, 12, 200, 32)},
      {QRect(13, 10, 203, 30), 0, 4, QRect(13, 12, 203, 32)},
      {QRect(13, 10, 203, 30), 8, 0, QRect(16, 10, 200, 30)},
  };
  for (const Case& c : cases) {
    TUberControl control(&parent);
    control.GridX = c.gridX;
    control.GridY = c.gridY;
    control.SetBounds(c.placed.x(), c.placed.y(), c.placed.width(), c.placed.height());
    EXPECT_EQ(control.geometry(), c.snapped);
  }
  TUberControl control(&parent);
  control.SetBounds(0, 0, 300, 24);
  EXPECT_EQ(control.CaptionWidth(), 104);  // 100 on the 8-pixel grid
  EXPECT_EQ(control.height(), 25);         // the minimum height holds
  EXPECT_EQ(control.CaptionLabel().width(), 104);
  // 300 is 37.5 steps of 8 and rounds up to 38, which gives 304. The editor takes what the caption
  // leaves, 200 pixels.
  EXPECT_EQ(control.width(), 304);
  EXPECT_EQ(control.Editor()->geometry(), QRect(104, 0, 304 - 104, 25));
}

TEST(UberControl, RangeLayoutPutsFromAndToBetweenTheEditors) {
  QWidget parent;
  TUberControl control(&parent);
  control.SetCaptionWidth(80);
  control.SetRange(true);
  control.SetBounds(0, 0, 400, 24);
  // isVisible() is true only when all the ancestors are shown too, so the label checks need the
  // parent on screen.
  parent.show();
  EXPECT_TRUE(control.FromLabel().isVisible());
  // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge. From
  // left to right come the caption, the From label, the first editor, the To label and the second
  // editor, with gaps of 4 pixels around the first editor.
  const int fromRight = control.FromLabel().geometry().right() + 1;
  EXPECT_EQ(control.FromLabel().x(), 80);
  EXPECT_EQ(control.Editor()->x(), fromRight + 4);
  EXPECT_EQ(control.ToLabel().x(), control.Editor()->geometry().right() + 1 + 4);
  EXPECT_EQ(control.ToEditor()->geometry().right() + 1, 400);
  EXPECT_LT(control.Editor()->geometry().right(), control.ToLabel().x());
  control.SetRange(false);
  EXPECT_EQ(control.ToEditor(), nullptr);
  EXPECT_FALSE(control.FromLabel().isVisible());
  // With the range off, the single editor takes all the width beside the caption: 400 - 80 = 320.
  EXPECT_EQ(control.Editor()->geometry(), QRect(80, 0, 320, control.height()));

  // Memo: the caption above, the editor below it.
  TUberControl memo(&parent);
  memo.SetFieldType(uftMemo);
  // A memo's caption takes the full width and 20 pixels of height, which leaves the editor 100 -
  // 20 = 80.
  memo.SetBounds(0, 40, 200, 100);
  EXPECT_EQ(memo.CaptionLabel().geometry(), QRect(0, 0, 200, 20));
  EXPECT_EQ(memo.Editor()->geometry(), QRect(0, 20, 200, 80));
}

// A read-only pick in a window with a plain edit before it, the window active.
struct TReadOnlyPick {
  explicit TReadOnlyPick(TComboBoxStyle Style) {
    window.resize(400, 100);
    before.setGeometry(0, 0, 100, 25);
    control.setGeometry(0, 40, 300, 25);
    control.SetItems({"Alpha", "Bravo", "Charlie"});
    control.SetPickList(true);
    control.SetPickListType(Style);
    control.SetText("Bravo");
    control.SetReadOnly(true);
    window.show();
    // Keyboard focus takes effect only in the active window, so without this the focus checks of
    // the tests would fail.
    QApplication::setActiveWindow(&window);
    before.setFocus();
  }
  // The cast holds only while the control is a combo, so a test using it must not turn the pick
  // list off or switch to a list box.
  TUComboBox* Combo() { return static_cast<TUComboBox*>(control.Editor()); }
  // The window must stay the first member. Its two children are then destroyed before it and
  // detach themselves; in the other order the window would delete members it does not own.
  QWidget window;
  QLineEdit before{&window};
  TUberControl control{&window};
};

TEST(UberControl, ReadOnlyComboIgnoresTypingKeysAndTheMouse) {
  for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
    SCOPED_TRACE(int(style));
    TReadOnlyPick pick(style);
    TEvents events(pick.control);
    TUComboBox* combo = pick.Combo();
    EXPECT_TRUE(combo->ReadOnly());
    // "Bravo" is the middle one of three entries, so a key that moved the selection up, down, to
    // the start or to the end would change the text.
    for (int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_PageDown), int(Qt::Key_PageUp),
                    int(Qt::Key_End), int(Qt::Key_Home), int(Qt::Key_Left), int(Qt::Key_Right)})
      Key(combo, key);
    // Typing "C" would normally jump to "Charlie" in a drop-down list. Only the editable style has
    // a line edit, hence the null check before typing into it.
    Type(combo, "C");
    if (combo->lineEdit()) Type(combo->lineEdit(), "ZZ");
    EXPECT_EQ(pick.control.Text(), "Bravo");
    // The mouse neither drops the list down nor focuses the box.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(combo, &click);
    EXPECT_EQ(pick.control.Text(), "Bravo");
    EXPECT_EQ(events.changes, 0);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &pick.before);
    // Tab still reaches it.
    Key(&pick.before, Qt::Key_Tab, "\t");
    EXPECT_EQ(QApplication::focusWidget(), combo);

    // The counterpart to the checks above: the same Down key now moves to "Charlie" and fires one
    // change, so it was the read-only state that held it back before.
    pick.control.SetReadOnly(false);
    Key(combo, Qt::Key_Down);
    EXPECT_EQ(pick.control.Text(), "Charlie");
    EXPECT_EQ(events.changes, 1);
  }
}

TEST(UberControl, ReadOnlyEditableComboStillMovesItsCaret) {
  TReadOnlyPick pick(csDropDown);
  TUComboBox* combo = pick.Combo();
  Key(&pick.before, Qt::Key_Tab, "\t");
  ASSERT_EQ(QApplication::focusWidget(), combo);
  const QLineEdit& edit = *combo->lineEdit();
  // The steps build on each other, each starting from the caret the one before left: 0, 1, then 5
  // at the end of "Bravo", then 4. Down and PageUp must leave it at 4. The keys are sent to the
  // combo, while the caret read is that of its line edit.
  const struct {
    int key;
    int caret;
  } steps[] = {{Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_End, 5},
               {Qt::Key_Left, 4}, {Qt::Key_Down, 4},  {Qt::Key_PageUp, 4}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    Key(combo, step.key);
    EXPECT_EQ(edit.cursorPosition(), step.caret);
    EXPECT_EQ(pick.control.Text(), "Bravo");
  }
}

TEST(UberControl, ChangingTheKindDropsTheValueAndRewiresTheEditor) {
  TUberControl control;
  TEvents events(control);
  control.SetText("KEEP?");
  control.SetFieldType(uftMemo);
  EXPECT_EQ(control.Text(), "");
  // The count is taken after the change of kind, so events fired by the change itself do not
  // matter. The text is then set on the editor directly, and the event arrives only if the new
  // editor has been connected.
  const int before = events.changes;
  static_cast<QPlainTextEdit*>(control.Editor())->setPlainText("typed");
  EXPECT_EQ(events.changes, before + 1);
  EXPECT_EQ(control.Text(), "typed");
  // The limit is set while the editor is a memo and must carry over to the line edit made next,
  // where "ABCDE" stops at "ABC". That result also shows that "typed" was dropped.
  control.SetMaxLength(3);
  control.SetFieldType(uftString);
  Type(control.Editor(), "ABCDE");
  EXPECT_EQ(control.Text(), "ABC");
}

}  // namespace
}  // namespace corvinel
