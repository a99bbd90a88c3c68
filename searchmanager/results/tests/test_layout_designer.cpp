// The layout designer against the service program: what it loads into its lists, what every
// control does to them, and the exact layout it stores with SAVELAYOUT.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "client/SearchManagerClient.h"
#include "client/Settings.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/results/LayoutDesignWindow.h"
#include "searchmanager/results/SortWindow.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/GrabDialog.h"
#include "tests/support/LayoutStore.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/Service.h"

namespace corvinel::testing {
namespace {

using Strings = std::vector<std::string>;

// This link stands in the test layouts and is also what a layout without links is expected to be
// saved with, so it has to equal the link the designer adds.
const TLayoutLink kImageLink{"0", "0", "", "Image", "Index.ImageID"};
// The values are name, caption, minimum width, maximum width and visibility. Widths are text, and
// an empty one differs from "0": this column has the minimum "0", the next has none. kBook is the
// hidden one and so starts in the available list.
const TLayoutCol kFiled{"Index.FiledDate", "Filed Date", "0", "125", true};
const TLayoutCol kGrantor{"Grantor.Full", "Grantor", "", "200", true};
const TLayoutCol kType{"Index.DocType", "Instr Type", "10", "", true};
const TLayoutCol kBook{"Index.BookNo", "Book #", "", "", false};

// The known columns (hidden, without widths) whose names are not taken, in the known order.
std::vector<TLayoutCol> KnownRest(const std::set<std::string>& taken) {
  std::vector<TLayoutCol> rest;
  // The names are compared with their case, so callers must pass the known spelling even when the
  // layout under test writes the name in lower case.
  for (const TKnownColumn& k : KnownLayoutColumns())
    if (!taken.count(k.Name)) rest.push_back({k.Name, k.Caption, "", "", false});
  return rest;
}

std::vector<TLayoutCol> Join(std::initializer_list<std::vector<TLayoutCol>> parts) {
  std::vector<TLayoutCol> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The column is taken by value, so a shared constant such as kType stays visible for the other
// expectations.
TLayoutCol Hidden(TLayoutCol c) {
  c.Visible = false;
  return c;
}

Strings Captions(const std::vector<TLayoutCol>& cols) {
  Strings captions;
  for (const TLayoutCol& c : cols) captions.push_back(c.Caption);
  return captions;
}

// These must be exactly the columns of SmallLayout. A column added there but not here would stand
// twice in each expectation built with KnownRest.
const std::set<std::string> kSmallNames = {"Index.FiledDate", "Grantor.Full", "Index.DocType",
                                           "Index.BookNo"};

std::string SmallLayout(const std::vector<TLayoutLink>& links = {kImageLink}) {
  return LayoutText({kFiled, kGrantor, kType, kBook}, {{"Index.FiledDate", "DESC"}}, links);
}

Strings Rows(const QListWidget& list) {
  Strings rows;
  for (int r = 0; r < list.count(); ++r) rows.push_back(ui::FromQString(list.item(r)->text()));
  return rows;
}

// The first row given becomes the current one and clears the old selection; the others are only
// added to it. With {2, 3} both rows are selected and row 2 is current. Setting the current row
// for each would leave only the last one selected.
void SelectRows(QListWidget& list, std::initializer_list<int> rows) {
  list.clearSelection();
  bool first = true;
  for (int r : rows) {
    if (first) list.setCurrentRow(r, QItemSelectionModel::ClearAndSelect);
    else list.item(r)->setSelected(true);
    first = false;
  }
}

// The point is in viewport coordinates and is right only once the list is laid out, which is why
// Design shows the window and processes events before a test plays the user.
QPoint RowCentre(const QListWidget& list, int row) {
  return list.visualItemRect(list.item(row)).center();
}

// Item views take mouse input on their viewport, so the events go there and not to the list.
// sendEvent delivers at once: a dialog opened by the click runs before this returns, so its answer
// must be scripted beforehand.
void RightClick(QListWidget& list, int row) {
  const QPointF at = RowCentre(list, row);
  QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &release);
}

void SetWidths(TfraLayoutDesign& f, const char* minWidth, const char* maxWidth) {
  f.edtMinWidth().setText(minWidth);
  f.edtWidth().setText(maxWidth);
  // setText does not raise editingFinished, so it is emitted by hand, once, after both texts are
  // in place. The saved layouts show that this one signal stores the minimum as well as the
  // maximum.
  emit f.edtWidth().editingFinished();
}

// Clicks a button of a modal dialog and gives the modal result it closed with (0 while it stays
// open).
int Press(QDialog& dialog, QAbstractButton& button) {
  // The result alone cannot tell an open dialog from a cancelled one, since QDialog::Rejected is 0
  // too. The finished signal makes that difference.
  bool closed = false;
  const auto connection = QObject::connect(&dialog, &QDialog::finished, [&] { closed = true; });
  dialog.setResult(0);
  button.click();
  // The slot refers to a local variable, so it must not outlive this call; a dialog kept open by
  // the first press is often closed by a second one.
  QObject::disconnect(connection);
  if (!closed) return 0;
  // Rejected is turned into mrCancel, which leaves 0 free to mean that the dialog is still open.
  // Other results pass through unchanged.
  return dialog.result() == QDialog::Rejected ? int(ui::mrCancel) : dialog.result();
}

// The texts of the message boxes shown (not the dialogs).
Strings BoxTexts(const TScriptedGuiResponder& script) {
  Strings texts;
  for (const auto& m : script.Messages())
    if (m.Kind == ui::TUiMessage::TKind::Message) texts.push_back(m.Text);
  return texts;
}

class LayoutDesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = rootFolder_.emplace("corvinel-layout").Path();
    service_ = std::make_unique<tools::TService>(tools::TServiceOptions{});
    store_.Install(*service_);
    service_->Start();
    client_.LinkURI = service_->BaseURL("/link");
    client_.HomeURI = service_->BaseURL("/home");
    client_.County = "Du Page";
    client_.SetDefaultSettings(client_.Settings);
  }
  void TearDown() override {
    // store_ is declared after service_ and is therefore destroyed before it. Stopping the service
    // here ends its work while the store it was given still exists.
    service_->Stop();
    rootFolder_.reset();
  }

  using TPlay = std::function<int(TfrmLayoutDesign&, TfraLayoutDesign&)>;
  // Opens the designer on the layout the server holds, shown at its size; Play is the user.
  void Design(const std::string& held, const TPlay& play) {
    // The store is filled before the designer loads, and old requests are dropped, so Saved and
    // Actions tell about the latest opening only. Messages in script_ are not cleared here: a test
    // that opens the designer repeatedly and checks them must do that itself.
    store_.Set(held);
    service_->ClearRequests();
    // The answer has to be registered before Execute, which runs it in place of a user while the
    // dialog is open.
    script_.AnswerModal("frmLayoutDesign", [&](QDialog& d) {
      auto& window = static_cast<TfrmLayoutDesign&>(d);
      window.show();
      QApplication::processEvents();
      return play(window, window.fraLayoutDesign());
    });
    TfrmLayoutDesign designer;
    designer.Execute(client_);
  }
  // Bodies of the SAVELAYOUT requests since the designer opened.
  Strings Saved() const {
    Strings bodies;
    for (const auto& r : service_->Requests())
      if (r.Action == "SAVELAYOUT") bodies.push_back(r.Body);
    return bodies;
  }
  Strings Actions() const {
    Strings actions;
    for (const auto& r : service_->Requests()) actions.push_back(r.Action);
    return actions;
  }

  std::optional<testing::TTempRoot> rootFolder_;
  std::filesystem::path root_;
  TScriptedGuiResponder script_;
  // This is declared after script_, which it refers to, so it is built later and destroyed
  // earlier.
  ui::TScopedUi installed_{script_};
  std::unique_ptr<tools::TService> service_;
  TLayoutStore store_;
  TSearchManagerClient client_;
};

TEST_F(LayoutDesignerTest, LoadsTheListsAndTheSortMemo) {
  // The expected captions are read from the built-in layout itself, so changing its columns does
  // not break this test.
  TLayout builtIn;
  builtIn.FromXMLString(DefaultLayoutXml());
  Strings defaultShown;
  for (int i = 0; i < builtIn.Columns().Count(); ++i)
    if (builtIn.Columns().Items(i)->Visible() == "TRUE")
      defaultShown.push_back(builtIn.Columns().Items(i)->Caption());

  const struct {
    const char* name;
    std::string held;
    Strings selected;
    Strings available;  // empty: not checked
    // The memo holds caption=direction entries separated by commas. An entry with a blank or a
    // quote is put in quotes and its inner quotes are doubled, while a plain one such as
    // Grantor=ASC stands bare.
    std::string memo;
  } cases[] = {
      {"the built-in layout when the server has none",
       "",
       defaultShown,
       {},
       R"("Filed Date=DESC")"},
      {"hidden columns before the known ones",
       SmallLayout(),
       {"Filed Date", "Grantor", "Instr Type"},
       Captions(Join({{kBook}, KnownRest(kSmallNames)})),
       R"("Filed Date=DESC")"},
      // A lower-case name keeps the known column out; a sort item of a column the layout lacks
      // is dropped, even a known one; the direction is kept as it came.
      {"names matched without case",
       LayoutText({{"index.fileddate", "Recorded", "", "", true}},
                  {{"Index.DocType", "ASC"}, {"INDEX.FILEDDATE", " DESC"}}, {}),
       {"Recorded"},
       Captions(KnownRest({"Index.FiledDate"})),
       R"("Recorded= DESC")"},
      {"no sort items", LayoutText({kGrantor}, {}, {}), {"Grantor"}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Design(c.held, [&](TfrmLayoutDesign&, TfraLayoutDesign& f) {
      EXPECT_EQ(Rows(f.lstFieldsSel()), c.selected);
      if (!c.available.empty()) {
        EXPECT_EQ(Rows(f.lstFieldsAvail()), c.available);
      }
      EXPECT_EQ(ui::FromQString(f.tmSortFields().toPlainText()), c.memo);
      EXPECT_FALSE(f.Modified);
      return int(ui::mrCancel);
    });
    // The single request proves that loading and cancelling store nothing.
    EXPECT_EQ(Actions(), Strings{"GETDEFAULTLAYOUT"});
  }
}

// Add, double-click, the arrows, Remove and drag and drop, then Save: the server gets the rows
// in list order, the selected ones visible.
TEST_F(LayoutDesignerTest, ListControlsMoveRowsAndSaveTheirOrder) {
  Design(SmallLayout(), [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
    GrabDialog(w, "layout-design");
    w.show();
    QApplication::processEvents();
    QListWidget& sel = f.lstFieldsSel();
    QListWidget& avail = f.lstFieldsAvail();
    // This pins down the row number used next: if the order of the known columns changes, the test
    // fails here and not at some later, less clear step.
    EXPECT_EQ(Rows(avail)[2], "Grantee");
    SelectRows(avail, {2});
    f.butFieldsAdd().click();
    EXPECT_EQ(Rows(sel), (Strings{"Filed Date", "Grantor", "Instr Type", "Grantee"}));
    EXPECT_EQ(sel.currentRow(), 3);
    EXPECT_TRUE(f.Modified);
    // The row now at the same place is selected, so a double-click adds it.
    EXPECT_EQ(ui::FromQString(avail.currentItem()->text()), "Page #");
    emit avail.itemDoubleClicked(avail.currentItem());
    EXPECT_EQ(Rows(sel).back(), "Page #");

    SelectRows(sel, {1});
    // Each step starts from the rows the one before left, with Grantor selected throughout. The
    // first Up takes it from row 1 to row 0, the second finds it at the top and changes nothing,
    // and the two Downs carry it to row 2.
    const struct {
      QToolButton* button;
      Strings rows;
    } arrows[] = {
        {&f.butFieldUp(), {"Grantor", "Filed Date", "Instr Type", "Grantee", "Page #"}},
        {&f.butFieldUp(), {"Grantor", "Filed Date", "Instr Type", "Grantee", "Page #"}},
        {&f.butFieldDown(), {"Filed Date", "Grantor", "Instr Type", "Grantee", "Page #"}},
        {&f.butFieldDown(), {"Filed Date", "Instr Type", "Grantor", "Grantee", "Page #"}},
    };
    for (const auto& a : arrows) {
      a.button->click();
      EXPECT_EQ(Rows(sel), a.rows);
      EXPECT_EQ(ui::FromQString(sel.currentItem()->text()), "Grantor");
    }

    // Row 1 is now Instr Type. Removing it puts it at the end of the available list, which later
    // makes it the last column saved, and Grantor, moving up from row 2, becomes the current row.
    SelectRows(sel, {1});
    f.butFieldsRem().click();
    EXPECT_EQ(Rows(sel), (Strings{"Filed Date", "Grantor", "Grantee", "Page #"}));
    EXPECT_EQ(Rows(avail).back(), "Instr Type");
    EXPECT_EQ(sel.currentRow(), 1);

    // Two rows dragged onto the first available row, one row dragged below the last.
    SelectRows(sel, {2, 3});
    // Dropped rows go in before the row under the point and keep their order: Grantee and Page #
    // land ahead of Book #.
    f.DropRows(sel, avail, RowCentre(avail, 0));
    EXPECT_EQ(Rows(sel), (Strings{"Filed Date", "Grantor"}));
    EXPECT_EQ((Strings{Rows(avail)[0], Rows(avail)[1], Rows(avail)[2]}),
              (Strings{"Grantee", "Page #", "Book #"}));
    SelectRows(sel, {0});
    // A point near the bottom edge lies below both remaining rows, so the dragged row goes to the
    // end. Source and target are the same list here, so the drop is a reordering: the dragged row
    // must neither be lost nor appear twice.
    f.DropRows(sel, sel, QPoint(5, sel.viewport()->height() - 2));
    EXPECT_EQ(Rows(sel), (Strings{"Grantor", "Filed Date"}));
    SelectRows(avail, {3});
    EXPECT_EQ(ui::FromQString(avail.item(3)->text()), "Changed");
    f.DropRows(avail, sel, RowCentre(sel, 0));
    EXPECT_EQ(Rows(sel), (Strings{"Changed", "Grantor", "Filed Date"}));

    // Save stores the layout and leaves the window open, and Cancel then closes it without storing
    // again. That is why one body and one message are expected.
    f.butSave().click();
    return Press(w, f.butCancel());
  });
  const TLayoutCol changed{"Index.Changed", "Changed", "", "", true};
  const TLayoutCol grantee{"Grantee.Full", "Grantee", "", "", false};
  const TLayoutCol page{"Index.PageNo", "Page #", "", "", false};
  const auto rest = KnownRest({"Index.FiledDate", "Grantor.Full", "Index.DocType", "Index.BookNo",
                               "Index.Changed", "Grantee.Full", "Index.PageNo"});
  // The saved order is the selected list followed by the available one. Grantee and Page # were
  // shown for a while and dragged back, so they are hidden again, and Instr Type keeps its minimum
  // width although it is now hidden.
  EXPECT_EQ(Saved(),
            Strings{LayoutText(
                Join({{changed, kGrantor, kFiled, grantee, page, kBook}, rest, {Hidden(kType)}}),
                {{"Index.FiledDate", "DESC"}}, {kImageLink})});
  EXPECT_EQ(BoxTexts(script_), Strings{"Layout Saved."});
}

TEST_F(LayoutDesignerTest, AddAllAndRemoveAllTakeTheRowsFromTheBottomUp) {
  Design(SmallLayout(), [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
    const Strings selected = Rows(f.lstFieldsSel());
    const Strings available = Rows(f.lstFieldsAvail());
    f.butFieldsAddAll().click();
    Strings expected = selected;
    // Taking rows from the bottom reverses them: S1 S2 with A1 A2 available becomes S1 S2 A2 A1.
    // Removing them all the same way then gives A1 A2 S2 S1.
    expected.insert(expected.end(), available.rbegin(), available.rend());
    EXPECT_EQ(Rows(f.lstFieldsSel()), expected);
    EXPECT_TRUE(Rows(f.lstFieldsAvail()).empty());
    f.butFieldsRemAll().click();
    EXPECT_EQ(Rows(f.lstFieldsAvail()), Strings(expected.rbegin(), expected.rend()));
    EXPECT_TRUE(Rows(f.lstFieldsSel()).empty());
    return Press(w, f.butOK());
  });
  ASSERT_EQ(Saved().size(), 1u);
  TLayout saved;
  saved.FromXMLString(Saved()[0]);
  // No column may get lost on the way through both lists: the four of the layout and the remaining
  // known ones are all stored, even with none left visible.
  ASSERT_EQ(saved.Columns().Count(), 4 + static_cast<int>(KnownRest(kSmallNames).size()));
  // Twice reversed: the hidden column that was first is first again, the first shown one last.
  EXPECT_EQ(saved.Columns().Items(0)->Name(), "Index.BookNo");
  EXPECT_EQ(saved.Columns().Items(saved.Columns().Count() - 1)->Name(), "Index.FiledDate");
  for (int i = 0; i < saved.Columns().Count(); ++i)
    EXPECT_EQ(saved.Columns().Items(i)->Visible(), "FALSE");
}

// The width edits follow the selected rows; the caption editor and the sort editor change the
// column and the sort; a renamed sort column keeps its sort entry; "&" and quotes survive.
TEST_F(LayoutDesignerTest, WidthsCaptionsAndSortAreSavedExactly) {
  // The blanks, the ampersand and the quotes test two encodings at once: the escaping in the
  // stored XML and the quoting in the sort memo.
  const std::string renamed = "Recorded & \"Filed\"";
  Design(SmallLayout(), [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
    // Here the maximum width comes before the minimum, the other way round from SetWidths.
    const struct {
      int row;
      const char* maxWidth;
      const char* minWidth;
    } shown[] = {{0, "125", "0"}, {1, "200", ""}, {2, "", "10"}};
    for (const auto& s : shown) {
      SelectRows(f.lstFieldsSel(), {s.row});
      EXPECT_EQ(f.edtWidth().text().toStdString(), s.maxWidth);
      EXPECT_EQ(f.edtMinWidth().text().toStdString(), s.minWidth);
    }
    EXPECT_FALSE(f.Modified);  // selecting is no edit
    SelectRows(f.lstFieldsSel(), {1});
    SetWidths(f, "15", "90");
    EXPECT_TRUE(f.Modified);
    // With two rows selected an edit goes to both, so Filed Date and Instr Type get 5 and 70 while
    // Grantor, not selected, keeps the 15 and 90 set just before.
    SelectRows(f.lstFieldsSel(), {0, 2});
    SetWidths(f, "5", "70");

    // The editor receives the caption with a blank at each end, and the list must show it without
    // them. The row is renamed by the right-click below, which opens this dialog.
    script_.AnswerModal("frmChangeColCaption", [&](QDialog& d) {
      auto& editor = static_cast<TfrmChangeColCaption&>(d);
      EXPECT_EQ(editor.lblFieldName().text().toStdString(), "Field Name: Index.FiledDate");
      EXPECT_EQ(editor.lblCaption().text().toStdString(), "Original Caption: Filed Date");
      EXPECT_EQ(editor.edtCaption().text().toStdString(), "Filed Date");
      editor.edtCaption().setText(ui::ToQString(" " + renamed + " "));
      return Press(d, editor.butOK());
    });
    RightClick(f.lstFieldsSel(), 0);
    EXPECT_EQ(Rows(f.lstFieldsSel())[0], renamed);
    EXPECT_EQ(ui::FromQString(f.tmSortFields().toPlainText()), R"("Recorded & ""Filed""=DESC")");

    script_.AnswerModal("frmSort", [&](QDialog& d) {
      auto& sort = static_cast<TfrmSort&>(d);
      GrabDialog(sort, "layout-sort");
      EXPECT_EQ(sort.lvFieldsSel().rowCount(), 1);
      EXPECT_EQ(ui::FromQString(sort.lvFieldsSel().item(0, 0)->text()), renamed);
      EXPECT_TRUE(sort.rbDescending().isChecked());
      // The sort editor offers the three selected columns only; Book # and the other available
      // ones are left out.
      EXPECT_EQ(sort.cmbSort().count(), 3);
      sort.cmbSort().setCurrentIndex(1);
      EXPECT_EQ(sort.cmbSort().currentText().toStdString(), "Grantor");
      sort.butAdd().click();
      // The direction belongs to the whole list, so adding Grantor with Ascending checked also
      // turns the existing Filed Date entry from DESC to ASC.
      sort.rbAscending().setChecked(true);
      return Press(d, sort.butOK());
    });
    f.butFieldsDefSort().click();
    EXPECT_EQ(ui::FromQString(f.tmSortFields().toPlainText()),
              R"("Recorded & ""Filed""=ASC",Grantor=ASC)");
    f.butSave().click();
    return Press(w, f.butCancel());
  });
  const TLayoutCol filed{"Index.FiledDate", renamed, "5", "70", true};
  const TLayoutCol grantor{"Grantor.Full", "Grantor", "15", "90", true};
  const TLayoutCol type{"Index.DocType", "Instr Type", "5", "70", true};
  EXPECT_EQ(Saved(), Strings{LayoutText(
                         Join({{filed, grantor, type, kBook}, KnownRest(kSmallNames)}),
                         {{"Index.FiledDate", "ASC"}, {"Grantor.Full", "ASC"}}, {kImageLink})});
  // What was saved loads back as it was edited.
  Design(store_.Text(), [&](TfrmLayoutDesign&, TfraLayoutDesign& f) {
    EXPECT_EQ(Rows(f.lstFieldsSel()), (Strings{renamed, "Grantor", "Instr Type"}));
    SelectRows(f.lstFieldsSel(), {1});
    EXPECT_EQ(f.edtWidth().text().toStdString(), "90");
    return int(ui::mrCancel);
  });
}

// A caption given on the available list, and one on a sort column, closed with OK.
TEST_F(LayoutDesignerTest, RenamedColumnsKeepTheirSortEntriesOnOK) {
  Design("", [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
    const Strings available = Rows(f.lstFieldsAvail());
    // The built-in layout decides where the columns stand, so both rows are looked up by caption.
    // A caption that is not found gives an index equal to the list's size.
    const int row = static_cast<int>(std::find(available.begin(), available.end(), "Book Type") -
                                     available.begin());
    if (row >= static_cast<int>(available.size())) {
      // ASSERT macros return without a value and cannot be used in a lambda that must return an
      // int, so the failure is added by hand and the dialog is cancelled.
      ADD_FAILURE() << "no Book Type column";
      return int(ui::mrCancel);
    }
    const Strings selected = Rows(f.lstFieldsSel());
    const int filed = static_cast<int>(std::find(selected.begin(), selected.end(), "Filed Date") -
                                       selected.begin());
    if (filed >= static_cast<int>(selected.size())) {
      ADD_FAILURE() << "no Filed Date column";
      return int(ui::mrCancel);
    }
    for (auto [list, at, caption] : {std::tuple{&f.lstFieldsAvail(), row, "Kind of Book"},
                                     std::tuple{&f.lstFieldsSel(), filed, "Recorded"}}) {
      // The built-in layout can have more rows than fit in the list, and a click only reaches a
      // row that lies within the viewport.
      list->scrollToItem(list->item(at));
      // The caption is copied by an init-capture because a structured binding cannot be captured
      // by name before C++20.
      script_.AnswerModal("frmChangeColCaption", [caption = std::string(caption)](QDialog& d) {
        auto& editor = static_cast<TfrmChangeColCaption&>(d);
        editor.edtCaption().setText(ui::ToQString(caption));
        return Press(d, editor.butOK());
      });
      RightClick(*list, at);
    }
    EXPECT_EQ(Rows(f.lstFieldsSel())[static_cast<size_t>(filed)], "Recorded");
    return Press(w, f.butOK());
  });
  ASSERT_EQ(Saved().size(), 1u);
  TLayout saved;
  saved.FromXMLString(Saved()[0]);
  ASSERT_EQ(saved.SortItems().Count(), 1);
  // A sort entry is stored under the column's name and not its caption, so renaming the column to
  // "Recorded" must leave both the entry and its direction alone.
  EXPECT_EQ(saved.SortItems().Items(0)->Name(), "Index.FiledDate");
  EXPECT_EQ(saved.SortItems().Items(0)->Direction(), "DESC");
  std::map<std::string, std::string> captions;
  for (int i = 0; i < saved.Columns().Count(); ++i)
    captions[saved.Columns().Items(i)->Name()] = saved.Columns().Items(i)->Caption();
  EXPECT_EQ(captions["Index.FiledDate"], "Recorded");
  EXPECT_EQ(captions["Index.BookType"], "Kind of Book");
  EXPECT_EQ(BoxTexts(script_), Strings{"Layout Saved."});
}

// Two columns of one caption stay two: each keeps its widths, and the sort editor tells them
// apart.
TEST_F(LayoutDesignerTest, EqualCaptionsStayTwoColumns) {
  const TLayoutCol filed{"Index.FiledDate", "Date", "0", "125", true};
  const TLayoutCol signedOn{"Index.DocDate", "Date", "", "80", true};
  Design(LayoutText({filed, signedOn}, {{"Index.DocDate", "ASC"}}, {kImageLink}),
         [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
           EXPECT_EQ(Rows(f.lstFieldsSel()), (Strings{"Date", "Date"}));
           SelectRows(f.lstFieldsSel(), {1});
           EXPECT_EQ(f.edtWidth().text().toStdString(), "80");
           SetWidths(f, "", "95");
           // Going back to the first "Date" must still show 125. If the edit had looked up its
           // column by caption, the 95 could have landed here.
           SelectRows(f.lstFieldsSel(), {0});
           EXPECT_EQ(f.edtWidth().text().toStdString(), "125");

           script_.AnswerModal("frmSort", [&](QDialog& d) {
             auto& sort = static_cast<TfrmSort&>(d);
             // Index 1 is the second "Date", which the loaded layout already sorts by, so adding
             // it is refused and the count stays at 1. Index 0 has the same caption but another
             // key and is accepted as a second row.
             sort.cmbSort().setCurrentIndex(1);  // the column already sorted by
             sort.butAdd().click();
             EXPECT_EQ(sort.lvFieldsSel().rowCount(), 1);
             sort.cmbSort().setCurrentIndex(0);
             sort.butAdd().click();
             EXPECT_EQ(sort.lvFieldsSel().rowCount(), 2);
             return Press(d, sort.butOK());
           });
           f.butFieldsDefSort().click();
           return Press(w, f.butOK());
         });
  EXPECT_EQ(BoxTexts(script_),
            (Strings{"Date has already added into sort fields list.", "Layout Saved."}));
  const TLayoutCol widened{"Index.DocDate", "Date", "", "95", true};
  EXPECT_EQ(Saved(), Strings{LayoutText(
                         Join({{filed, widened}, KnownRest({"Index.FiledDate", "Index.DocDate"})}),
                         {{"Index.DocDate", "ASC"}, {"Index.FiledDate", "ASC"}}, {kImageLink})});
}

TEST_F(LayoutDesignerTest, LoadedIconLinksAreKeptAndALayoutWithoutGetsTheImageLink) {
  const std::vector<TLayoutLink> two = {
      {"1", "3", "http://maps/?q=Address.PropAddress", "Map", "Address.PropAddress"}, kImageLink};
  // A layout that holds links must come back with the same ones in the same order, and an empty
  // list must come back with the image link alone.
  const struct {
    const char* name;
    std::vector<TLayoutLink> held, saved;
  } cases[] = {
      {"several links", two, two},
      {"no link", {}, {kImageLink}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Design(SmallLayout(c.held), [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
      f.butFieldUp().click();  // at the top: nothing moves, but the layout counts as edited
      return Press(w, f.butOK());
    });
    EXPECT_EQ(Saved(),
              Strings{LayoutText(Join({{kFiled, kGrantor, kType, kBook}, KnownRest(kSmallNames)}),
                                 {{"Index.FiledDate", "DESC"}}, c.saved)});
  }
}

TEST_F(LayoutDesignerTest, ResetStoresTheEmptyLayoutAndLoadsTheDefault) {
  TLayout builtIn;
  builtIn.FromXMLString(DefaultLayoutXml());
  Design(SmallLayout(), [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
    // Emptying the list first marks the layout as edited, so the check for an unmodified state
    // below tests what the reset does and not how the window opened.
    f.butFieldsRemAll().click();
    f.butDefault().click();
    EXPECT_FALSE(f.Modified);
    EXPECT_EQ(Rows(f.lstFieldsSel()).front(), builtIn.Columns().Items(0)->Caption());
    EXPECT_EQ(ui::FromQString(f.tmSortFields().toPlainText()), R"("Filed Date=DESC")");
    return Press(w, f.butOK());  // nothing changed since the reset: nothing is sent
  });
  // The reset stores an empty body and then asks for the layout again. The server now holds none,
  // so the built-in one is loaded.
  EXPECT_EQ(Actions(), (Strings{"GETDEFAULTLAYOUT", "SAVELAYOUT", "GETDEFAULTLAYOUT"}));
  EXPECT_EQ(Saved(), Strings{""});
  EXPECT_TRUE(BoxTexts(script_).empty());
  // The pointer is checked with an ASSERT because the next line reads through it. The client
  // itself must hold the built-in layout after the reset, not just the window's lists.
  ASSERT_NE(client_.Layout, nullptr);
  EXPECT_EQ(client_.Layout->ToXMLString(), builtIn.ToXMLString());
}

TEST_F(LayoutDesignerTest, OnlyAChangedLayoutIsSent) {
  const struct {
    const char* name;
    bool edit;
    // Each press of Save sends the layout, even when nothing changed since the one before, so two
    // presses give two requests. Cancel afterwards neither adds a request nor takes one back.
    int saves;  // presses of Save before closing
    bool ok;
    size_t sent;
  } cases[] = {
      {"OK unchanged", false, 0, true, 0},
      {"OK after a change", true, 0, true, 1},
      {"Save twice, then Cancel", true, 2, false, 2},
      {"Cancel after a change", true, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages pile up across openings, and the count below is for one case alone.
    script_.Clear();
    Design(SmallLayout(), [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
      EXPECT_TRUE(f.butCancel().isDefault());  // Enter closes without saving
      if (c.edit) f.butFieldDown().click();
      for (int i = 0; i < c.saves; ++i) f.butSave().click();
      const int result = Press(w, c.ok ? f.butOK() : f.butCancel());
      EXPECT_EQ(result, c.ok ? int(ui::mrOK) : int(ui::mrCancel));
      return result;
    });
    EXPECT_EQ(Saved().size(), c.sent);
    // The parentheses matter: they build c.sent copies of the text, so no message at all is
    // expected when nothing was sent.
    EXPECT_EQ(BoxTexts(script_), Strings(c.sent, "Layout Saved."));
  }
}

TEST_F(LayoutDesignerTest, AFailedSaveShowsTheErrorAndKeepsTheWindowOpen) {
  service_->SetFailure("SAVELAYOUT", tools::ParseFailRule("status:500:Layout store down"));
  Design(SmallLayout(), [&](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
    f.butFieldDown().click();
    // 0 means that OK did not close the window, so the user's changes are still there after the
    // failure. Cancel then ends the dialog.
    EXPECT_EQ(Press(w, f.butOK()), 0);
    return Press(w, f.butCancel());
  });
  EXPECT_EQ(BoxTexts(script_), Strings{"Layout store down (SAVELAYOUT)"});
}

TEST_F(LayoutDesignerTest, AVisibleThatIsNoBooleanStopsTheLoad) {
  TLayout bad;
  bad.FromXMLString(SmallLayout());
  // The value is put in through TLayout and not written into the text by hand, so the rest of the
  // stored layout stays valid and the load can only fail on this field.
  bad.Columns().Items(1)->Visible() = "maybe";
  store_.Set(bad.ToXMLString());
  TfrmLayoutDesign designer;
  EXPECT_THROW(designer.Execute(client_), Exception);
  // The exception must come before the dialog opens, which is also why no answer is scripted here.
  EXPECT_TRUE(script_.Messages().empty());  // no window was shown
}

// ---- the two small editors ----

struct SortEditorTest : ::testing::Test {
  TScriptedGuiResponder script_;
  ui::TScopedUi installed_{script_};
  const std::vector<TSortField> fields_ = {{1, "Alpha"}, {2, "Beta"}, {3, "Gamma"}};

  static Strings RowsOf(const TfrmSort& sort) {
    Strings rows;
    for (const TSortField& f : sort.Rows()) rows.push_back(f.Caption);
    return rows;
  }
};

TEST_F(SortEditorTest, OpensOnTheFirstEntrysDirection) {
  // Blanks around the direction are ignored but its case counts: " DESC " opens as descending,
  // while "desc" and an empty text open as ascending. The null case stands for an empty sort list.
  const struct {
    const char* direction;
    bool descending;
  } cases[] = {{"DESC", true}, {" DESC ", true}, {"desc", false}, {"", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction ? c.direction : "(no sort)");
    std::vector<TSortColumn> list;
    // The second entry is always ASC, so a descending start can only come from the first.
    if (c.direction) list = {{{2, "Beta"}, c.direction}, {{1, "Alpha"}, "ASC"}};
    const auto before = list.size();
    script_.AnswerModal("frmSort", [&](QDialog& d) {
      auto& sort = static_cast<TfrmSort&>(d);
      EXPECT_EQ(sort.rbDescending().isChecked(), c.descending);
      EXPECT_EQ(sort.cmbSort().currentIndex(), 0);
      // The rows are all removed before Cancel, so an unchanged list proves that the editor works
      // on rows of its own until OK.
      sort.butRemoveAll().click();
      return Press(d, sort.butCancel());
    });
    TfrmSort sort;
    EXPECT_FALSE(sort.Execute(list, fields_));
    EXPECT_EQ(list.size(), before);  // Cancel leaves the list
  }
}

TEST_F(SortEditorTest, ButtonsEditTheRowsAndOKGivesOneDirection) {
  std::vector<TSortColumn> list = {{{2, "Beta"}, "DESC"}};
  script_.AnswerModal("frmSort", [&](QDialog& d) {
    auto& sort = static_cast<TfrmSort&>(d);
    sort.butAddAll().click();
    // Add All keeps the row already there in front and appends the missing fields in the order
    // offered. The combo box ends on Gamma, which the two Add steps below rely on.
    EXPECT_EQ(RowsOf(sort), (Strings{"Beta", "Alpha", "Gamma"}));
    EXPECT_EQ(sort.cmbSort().currentIndex(), 2);
    // The steps build on each other. Moving Beta down takes the selection along to row 1, and
    // moves past either end change nothing. Removing Beta selects Gamma, which took its place.
    // Removing Gamma leaves nothing below, so the selection falls back to row 0.
    const struct {
      QAbstractButton* button;
      int selectRow;  // -1: keep the selection
      Strings rows;
      int selectedAfter;
    } steps[] = {
        {&sort.butDown(), 0, {"Alpha", "Beta", "Gamma"}, 1},
        {&sort.butUp(), 0, {"Alpha", "Beta", "Gamma"}, 0},
        {&sort.butDown(), 2, {"Alpha", "Beta", "Gamma"}, 2},
        {&sort.butRemove(), 1, {"Alpha", "Gamma"}, 1},
        {&sort.butRemove(), -1, {"Alpha"}, 0},
        {&sort.butAdd(), -1, {"Alpha", "Gamma"}, 1},
        {&sort.butAdd(), -1, {"Alpha", "Gamma"}, 1},  // already there: the message
    };
    for (const auto& s : steps) {
      if (s.selectRow >= 0) sort.lvFieldsSel().selectRow(s.selectRow);
      s.button->click();
      EXPECT_EQ(RowsOf(sort), s.rows);
      const auto selected = sort.lvFieldsSel().selectedItems();
      EXPECT_EQ(selected.isEmpty() ? -1 : selected.front()->row(), s.selectedAfter);
    }
    sort.rbAscending().setChecked(true);
    return Press(d, sort.butOK());
  });
  TfrmSort sort;
  ASSERT_TRUE(sort.Execute(list, fields_));
  ASSERT_EQ(list.size(), 2u);
  // The list was passed in with Beta DESC, and nothing of that is left: OK replaces the whole
  // content with the final rows and the direction checked last.
  EXPECT_EQ(list[0].Field.Key, 1);
  EXPECT_EQ(list[1].Field.Key, 3);
  EXPECT_EQ(list[1].Field.Caption, "Gamma");
  for (const TSortColumn& c : list) EXPECT_EQ(c.Direction, "ASC");
  EXPECT_EQ(BoxTexts(script_), Strings{"Gamma has already added into sort fields list."});
}

TEST(CaptionEditor, ConfirmsOnlyAChangedCaptionThatIsNotBlank) {
  TScriptedGuiResponder script;
  ui::TScopedUi installed{script};
  const struct {
    const char* name;
    // The texts are typed into one open editor in turn. "  " is refused with a message and the
    // editor stays open, so the next text can follow.
    std::vector<const char*> typed;  // each followed by OK; nullptr: press Cancel
    bool result;
    std::string caption;
    Strings messages;
  } cases[] = {
      {"blank, then a caption",
       {"  ", " New Caption "},
       true,
       "New Caption",
       {"You cannot have a blank caption."}},
      {"OK without a change", {}, false, "Old", {}},
      {"changed, then Cancel", {"Other", nullptr}, false, "Old", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script.Clear();
    script.AnswerModal("frmChangeColCaption", [&](QDialog& d) {
      auto& editor = static_cast<TfrmChangeColCaption&>(d);
      int result = 0;
      for (const char* text : c.typed) {
        // Cancel ends the case at once. In that case "Other" was typed and OK pressed before it.
        if (!text) return Press(d, editor.butCancel());
        editor.edtCaption().setText(text);
        result = Press(d, editor.butOK());
      }
      // With nothing typed, OK is pressed on the caption the editor opened with. Otherwise the
      // result of the last OK is returned, since an earlier one may be 0 from a refused caption.
      return c.typed.empty() ? Press(d, editor.butOK()) : result;
    });
    TfrmChangeColCaption editor;
    std::string caption = "Old";
    // True is returned only for a changed caption, which is then stored without its outer blanks:
    // " New Caption " becomes "New Caption". In the other cases the caller's string keeps "Old".
    EXPECT_EQ(editor.Execute("Index.Comment", caption), c.result);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(BoxTexts(script), c.messages);
  }
}

}  // namespace
}  // namespace corvinel::testing
