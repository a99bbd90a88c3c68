/*
 * Builds the small dialogs that edit an analysis and keeps their widgets and its objects in step.
 * List rows carry raw pointers to exceptions they do not own, so those objects must outlive the
 * rows. The exception editor writes a change into its object at once and reports at the end
 * whether anything changed; the name and buyer editors hold their text back until OK. Of the
 * editors, the one for names does not block: it returns once shown and answers through a callback
 * as it closes.
 */
#include "searchmanager/analysiswindow/AnalysisDialogs.h"
#include "searchmanager/analysiswindow/AnalysisFrames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "analysis/ExceptionTemplates.h"
#include "core/Conversions.h"
#include "platform/form/FormControl.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "searchmanager/analysiswindow/MemoText.h"

namespace corvinel {

namespace {

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, bool wrap) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (!wrap) {
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  return memo;
}

// A group box holding one widget.
QGroupBox* Group(QWidget* parent, const char* caption, QWidget* inside) {
  auto* box = new QGroupBox(caption, parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(inside);
  return box;
}

QHBoxLayout* CentredRow(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* w : widgets) row->addWidget(w);
  row->addStretch();
  return row;
}

// The memo's non-blank lines, trimmed.
std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
  std::vector<std::string> lines;
  for (const QString& line : memo.toPlainText().split('\n')) {
    std::string trimmed = text::Trim(ui::FromQString(line));
    if (!trimmed.empty()) lines.push_back(std::move(trimmed));
  }
  return lines;
}

// Replaces a key press whose text has lower-case letters by the same press with upper-case text.
// The replacement comes through this filter again, finds its text already upper case and goes on
// to the memo, so the sending does not repeat. Pasted text does not arrive as key text and keeps
// its case.
class TUpperCaseFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString upper = key->text().toUpper();
    if (key->text().isEmpty() || upper == key->text()) return false;
    QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), upper, key->isAutoRepeat(),
                    static_cast<ushort>(key->count()));
    QApplication::sendEvent(watched, &typed);
    return true;
  }
};

}  // namespace

// The memo is the filter's parent, so the filter is freed with the memo.
void TypeInUpperCase(QPlainTextEdit& Memo) { Memo.installEventFilter(new TUpperCaseFilter(&Memo)); }

// ---- TfrmManuals ----

TfrmManuals::TfrmManuals(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmManuals", "Add Exception", 360, 320, 13});
  lstManuals_ = new QListWidget(this);
  lstManuals_->setObjectName("lstManuals");
  lstManuals_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The list sorts its rows by name, so a row's number says nothing about the place of its
  // template in the analysis; the pointer stored in the row does.
  lstManuals_->setSortingEnabled(true);
  btnAdd_ = MakeButton(this, "btnAdd", "Add");
  ui::Connect(btnAdd_, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
  ui::Connect(lstManuals_, &QListWidget::itemDoubleClicked, this, [this] { done(ui::mrOK); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(lstManuals_, 1);
  layout->addLayout(CentredRow({btnAdd_}));
}

// Refills the list on each call. The result holds the templates themselves, not copies, so
// AddManuals clones them before they are changed.
TExceptRefs TfrmManuals::Execute(TAnalysis& Analysis) {
  lstManuals_->clear();
  for (int i = 0; i < Analysis.ManualExceptions.Count(); ++i) {
    auto* row = new QListWidgetItem(ui::ToQString(Analysis.ManualExceptions.Names(i)));
    row->setData(Qt::UserRole, QVariant::fromValue<quintptr>(
                                   reinterpret_cast<quintptr>(Analysis.ManualExceptions.Items(i))));
    lstManuals_->addItem(row);
  }
  TExceptRefs chosen;
  if (ui::ShowModal(*this) != ui::mrOK) return chosen;
  for (int i = 0; i < lstManuals_->count(); ++i)
    if (lstManuals_->item(i)->isSelected())
      chosen.push_back(
          reinterpret_cast<TExcept*>(lstManuals_->item(i)->data(Qt::UserRole).value<quintptr>()));
  return chosen;
}

// ---- TfrmExceptions ----

TfrmExceptions::TfrmExceptions(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmExceptions", "Exceptions", 520, 420, 13});
  setMinimumSize(300, 200);
  lstExceptions_ = new QListWidget(this);
  lstExceptions_->setObjectName("lstExceptions");
  memReq_ = MakeMemo(this, "memReq", true);
  panApply_ = new QWidget(this);
  panApply_->setObjectName("panApply");
  chkApplyReq_ = new QRadioButton("Requirement", panApply_);
  chkApplyReq_->setObjectName("chkApplyReq");
  chkApplyExcept_ = new QRadioButton("Exception", panApply_);
  chkApplyExcept_->setObjectName("chkApplyExcept");
  btnAdd_ = MakeButton(panApply_, "btnAdd", "&Add");
  auto* apply = new QHBoxLayout(panApply_);
  apply->setContentsMargins(4, 0, 4, 0);
  apply->addWidget(chkApplyReq_);
  apply->addWidget(chkApplyExcept_);
  apply->addStretch();
  apply->addWidget(btnAdd_);
  apply->addStretch();

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(Group(this, "Exceptions", lstExceptions_));
  splitter->addWidget(Group(this, "Requirement/Exception", memReq_));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter, 1);
  layout->addWidget(panApply_);

  ui::Connect(lstExceptions_, &QListWidget::currentRowChanged, this, [this] { ShowRow(); });
  // A tick means the item is not ignored, so the flag stored is the reverse. Only the current row
  // counts, and showing_ shuts out changes made by the dialog itself.
  ui::Connect(lstExceptions_, &QListWidget::itemChanged, this, [this](QListWidgetItem* row) {
    if (showing_ || row != lstExceptions_->currentItem()) return;
    ItemOf(lstExceptions_->row(row))->SetIgnore(row->checkState() != Qt::Checked);
    Modified = true;
  });
  // Writes the text into the item on every edit, so closing the dialog does not undo it. One line
  // break at the end is dropped: "A\r\n" is stored as "A", and "A\r\n\r\n" as "A\r\n".
  ui::Connect(memReq_, &QPlainTextEdit::textChanged, this, [this] {
    TExcept* item = ItemOf(lstExceptions_->currentRow());
    if (showing_ || !item) return;
    std::string text = FromMemo(memReq_->toPlainText());
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
      text.resize(text.size() - 2);
    item->SetText(std::move(text));
    Modified = true;
  });
  ui::Connect(chkApplyReq_, &QRadioButton::clicked, this, [this] { ApplyClicked(false); });
  ui::Connect(chkApplyExcept_, &QRadioButton::clicked, this, [this] { ApplyClicked(true); });
  ui::Connect(btnAdd_, &QPushButton::clicked, this, [this] { AddManuals(); });
}

// Gives nullptr for a row outside the list, which includes the -1 that currentRow() returns when
// nothing is current.
TExcept* TfrmExceptions::ItemOf(int Row) const {
  if (Row < 0 || Row >= lstExceptions_->count()) return nullptr;
  return reinterpret_cast<TExcept*>(
      lstExceptions_->item(Row)->data(Qt::UserRole).value<quintptr>());
}

void TfrmExceptions::AddRow(TExcept* Item) {
  showing_ = true;
  auto* row = new QListWidgetItem(ui::ToQString(Item->Description));
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setCheckState(Item->Ignore() ? Qt::Unchecked : Qt::Checked);
  row->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(Item)));
  lstExceptions_->addItem(row);
  showing_ = false;
}

// Analysis and Index must be set before the call when manual items are wanted: without Analysis
// there is no Add button, and without both the record's manual exceptions are not listed. The
// result covers changes however the dialog is closed, as they are already in the items.
bool TfrmExceptions::Execute(const TExceptRefs& List) {
  Items = List;
  btnAdd_->setVisible(Analysis != nullptr);
  lstExceptions_->clear();
  for (TExcept* item : Items) AddRow(item);
  if (Analysis && Index)
    for (const auto& manual : Analysis->AddedManually)
      if (manual->iRecIdOfIndex == Index->iRecordID) AddRow(manual.get());
  if (lstExceptions_->count() > 0) lstExceptions_->setCurrentRow(0);
  // An empty list may send no row change, so the memo is emptied and disabled by this call.
  ShowRow();
  // Cleared after the filling, so that only what happens while the dialog is open counts.
  Modified = false;
  ui::ShowModal(*this);
  return Modified;
}

// Puts the current item into the memo and the radio buttons. showing_ must be set around this:
// setPlainText sends textChanged, and without the flag merely selecting a row would write its text
// back and mark the dialog as modified.
void TfrmExceptions::ShowRow() {
  showing_ = true;
  TExcept* item = ItemOf(lstExceptions_->currentRow());
  if (!item) {
    memReq_->clear();
    memReq_->setEnabled(false);
  } else {
    memReq_->setPlainText(ToMemo(item->GetText()));
    memReq_->setEnabled(true);
    panApply_->setEnabled(true);
    // Apply 0 is a requirement; any other value shows as an exception.
    chkApplyExcept_->setChecked(item->Apply() != 0);
    chkApplyReq_->setChecked(item->Apply() == 0);
  }
  showing_ = false;
}

void TfrmExceptions::ApplyClicked(bool Exception) {
  TExcept* item = ItemOf(lstExceptions_->currentRow());
  if (!item) return;
  item->SetApply(Exception ? 1 : 0);
  Modified = true;
  ShowRow();
}

void TfrmExceptions::AddManuals() {
  if (!Analysis) return;
  TfrmManuals manuals(this);
  for (TExcept* chosen : manuals.Execute(*Analysis)) {
    // The template stays untouched: the list gets a clone made for Index, and AddedManually owns
    // it. The row's pointer stays valid when that vector grows, since its elements are smart
    // pointers to the objects.
    Analysis->AddedManually.push_back(chosen->CloneFor(Index));
    AddRow(Analysis->AddedManually.back().get());
    lstExceptions_->setCurrentRow(lstExceptions_->count() - 1);
    Modified = true;
  }
  if (QListWidgetItem* row = lstExceptions_->currentItem()) {
    showing_ = true;
    row->setCheckState(Qt::Checked);
    showing_ = false;
    TExcept* item = ItemOf(lstExceptions_->currentRow());
    // An ignored item comes back and loses its place: the caller must refresh and store it.
    if (item->Ignore() || item->Position != 0) Modified = true;
    item->SetIgnore(false);
  }
}

void TfrmExceptions::FindSpecialEntry() {
  static const QString kMarker = "[SPECIAL ENTRY]";
  // Searches an upper-case copy from the start each time, so the case of the marker does not
  // matter and F3 again selects the same first marker.
  const int at = memReq_->toPlainText().toUpper().indexOf(kMarker);
  if (at < 0) return;
  QTextCursor cursor = memReq_->textCursor();
  cursor.setPosition(at);
  cursor.setPosition(at + static_cast<int>(kMarker.size()), QTextCursor::KeepAnchor);
  memReq_->setTextCursor(cursor);
  memReq_->setFocus();
}

void TfrmExceptions::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_F3) {
    FindSpecialEntry();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// ---- TfrmEditNames ----

TfrmEditNames::TfrmEditNames(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmEditNames", "Edit Names", 420, 360, 13});
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint);
  // Frees the dialog after closeEvent has returned, so OnDone still runs while the dialog exists.
  setAttribute(Qt::WA_DeleteOnClose);
  memGrantors_ = MakeMemo(this, "memGrantors", false);
  memGrantees_ = MakeMemo(this, "memGrantees", false);
  TypeInUpperCase(*memGrantors_);
  TypeInUpperCase(*memGrantees_);
  btnOK_ = MakeButton(this, "btnOK", "&OK");
  btnOK_->setDefault(true);
  btnCancel_ = MakeButton(this, "btnCancel", "&Cancel");
  ui::Connect(btnOK_, &QPushButton::clicked, this, [this] {
    Accepted = true;
    close();
  });
  ui::Connect(btnCancel_, &QPushButton::clicked, this, [this] { close(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(Group(this, "Grantors", memGrantors_), 1);
  layout->addWidget(Group(this, "Grantees", memGrantees_), 1);
  layout->addLayout(CentredRow({btnOK_, btnCancel_}));
}

// Returns as soon as the form is shown. Record is kept by address and written on closing, so it
// must live until then. The names go in as upper case, one to a line.
void TfrmEditNames::Execute(TAnalysisIndex& Record, std::function<void(bool)> Done) {
  Index = &Record;
  OnDone = std::move(Done);
  auto lines = [](const rtl::TStringList& names) {
    std::string text;
    for (int i = 0; i < names.Count(); ++i) text += text::AnsiUpperCase(names[i]) + "\n";
    return ui::ToQString(text);
  };
  memGrantors_->setPlainText(lines(Record.Grantors));
  memGrantees_->setPlainText(lines(Record.Grantees));
  Accepted = false;
  show();
}

// Calls OnDone once, with true only after OK; done_ stops a second close event from repeating it.
// Names go back only after OK, in the form CapitalizeWords gives them, so even names nobody
// touched are rewritten.
void TfrmEditNames::closeEvent(QCloseEvent* Event) {
  QDialog::closeEvent(Event);
  if (done_ || !Event->isAccepted()) return;
  done_ = true;
  if (Accepted && Index) {
    const std::pair<QPlainTextEdit*, rtl::TStringList*> lists[] = {
        {memGrantors_, &Index->Grantors}, {memGrantees_, &Index->Grantees}};
    for (auto [memo, names] : lists) {
      names->Clear();
      for (const std::string& line : MemoLines(*memo)) names->Add(CapitalizeWords(line));
    }
  }
  if (OnDone) OnDone(Accepted);
}

// ---- TfrmBuyers ----

TfrmBuyers::TfrmBuyers(QWidget* Parent, const std::string& Caption) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmBuyers", "Buyer(s)", 340, 260, 13});
  setWindowTitle(ui::ToQString(Caption));
  memBuyers_ = MakeMemo(this, "memBuyers", false);
  TypeInUpperCase(*memBuyers_);
  btnOK_ = MakeButton(this, "btnOK", "&OK");
  btnOK_->setDefault(true);
  auto* cancel = MakeButton(this, "btnCancel", "&Cancel");
  // Joins the lines: "A\r\nB\r\n" becomes "A; B; ", is trimmed to "A; B;" and loses its last
  // semicolon, giving "A; B". Within the dialog Text changes only here, so Cancel keeps the old
  // value.
  ui::Connect(btnOK_, &QPushButton::clicked, this, [this] {
    std::string joined = text::StringReplace(FromMemo(memBuyers_->toPlainText()), "\r\n", "; ");
    joined = text::Trim(joined);
    if (!joined.empty() && joined.back() == ';') joined.pop_back();
    Text = joined;
    done(ui::mrOK);
  });
  ui::Connect(cancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(Group(this, Caption.c_str(), memBuyers_), 1);
  layout->addLayout(CentredRow({btnOK_, cancel}));
}

void TfrmBuyers::Execute() {
  // The way back from the joined form: "A; B" shows as two lines. A name that itself contains "; "
  // would therefore come apart.
  memBuyers_->setPlainText(ui::ToQString(text::StringReplace(Text, "; ", "\n")));
  memBuyers_->setFocus();
  ui::ShowModal(*this);
}

// ---- TfrmMessage ----

TfrmMessage::TfrmMessage(QWidget* Parent)
    : QWidget(Parent, Qt::Dialog | Qt::WindowMinimizeButtonHint) {
  ui::ShapeForm(*this, {"frmMessage", "Please Wait...", 320, 90, 13});
  lblMessage_ = new QLabel(this);
  lblMessage_->setObjectName("lblMessage");
  lblMessage_->setAlignment(Qt::AlignCenter);
  lblMessage_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblMessage_);
}

void TfrmMessage::ShowText(const std::string& Text, const std::string& Caption) {
  // The text shows as given: a QLabel makes no shortcut of an "&".
  lblMessage_->setText(ui::ToQString(Text));
  setWindowTitle(ui::ToQString(Caption));
  show();
  // Paints at once instead of waiting for the event loop, which work that follows in the same call
  // chain would hold up.
  repaint();
}

}  // namespace corvinel
