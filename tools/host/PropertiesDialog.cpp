/*
 * Shows a control's properties in a two-column table and writes changed cells back through
 * IDispatch. Reload reads the values into rows_ and Fill copies them to the cells; Apply compares
 * the cells with the text last read, converts what differs and puts it. Table row r and rows_[r]
 * stand for the same property, and the order is fixed in the constructor. The status label holds
 * the failures of the last Apply, and OK depends on it being empty.
 */
#include "tools/host/PropertiesDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/com/Status.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"

namespace corvinel::tools {

namespace {

// The control's strings are ANSI and Qt takes UTF-8 here, so text is converted on its way into a
// cell and back again on its way out.
QString ToQt(const std::string& ansi) { return QString::fromStdString(text::AnsiToUtf8(ansi)); }
std::string FromQt(const QString& s) { return text::Utf8ToAnsi(s.toStdString()); }

// The control's own description is used only for DISP_E_EXCEPTION and when it is not empty;
// otherwise the text of the status code is shown.
std::string ErrorText(com::HResult hr, const com::ExcepInfo& excep) {
  if (hr == com::DISP_E_EXCEPTION && !excep.description.empty())
    return text::WideToAnsi(excep.description);
  return com::StatusText(hr);
}

}  // namespace

TPropertiesDialog::TPropertiesDialog(const std::string& ControlName, com::IDispatch& Control,
                                     std::vector<com::TMemberInfo> Members, QWidget* Parent)
    : QDialog(Parent), control_(Control) {
  setObjectName("dlgProperties");
  setWindowTitle(ToQt(ControlName + " Properties"));
  for (com::TMemberInfo& m : Members)
    if (!m.isMethod && (m.readable || m.writable)) rows_.push_back({std::move(m), {}, {}, false});
  // The sort is stable, so names that compare equal keep the order in which the control listed
  // them.
  std::stable_sort(rows_.begin(), rows_.end(), [](const TRow& a, const TRow& b) {
    return text::CompareText(a.Member.name, b.Member.name) < 0;
  });

  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(static_cast<int>(rows_.size()), 2, this);
  table_->setObjectName("tblProperties");
  table_->setHorizontalHeaderLabels({"Property", "Value"});
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  layout->addWidget(table_);
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setWordWrap(true);
  layout->addWidget(lblStatus_);
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("btnsProperties");
  buttons->button(QDialogButtonBox::Apply)->setObjectName("btnApply");
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
          [this] { Apply(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // OK closes only when everything edited was written.
    Apply();
    if (Status().empty()) accept();
  });
  // Cancel drops only the cell text not yet applied; values an earlier Apply wrote stay in the
  // control.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(460, 560);
  Reload();
}

void TPropertiesDialog::Reload() {
  for (TRow& row : rows_) {
    // The old state is cleared first, so a property that can only be written ends with an empty
    // text and an empty variant.
    row.Read = {};
    row.ReadText.clear();
    row.Readable = false;
    if (!row.Member.readable) continue;
    com::TArguments none;
    com::ExcepInfo excep;
    const com::HResult hr =
        control_.Invoke(row.Member.id, com::DISPATCH_PROPERTYGET, none, &row.Read, &excep);
    if (com::Succeeded(hr)) {
      try {
        // ToAnsi may throw, so Readable is set only after it; a value without text then stays
        // marked as unread and its cell cannot be edited.
        row.ReadText = row.Read.ToAnsi();
        row.Readable = true;
      } catch (const Exception& e) {  // a value with no text (an object)
        row.ReadText = std::string("(") + e.what() + ")";
      }
    } else {
      row.ReadText = "(" + ErrorText(hr, excep) + ")";
    }
  }
  // The cells are built anew, so text typed but not applied is lost on a reload.
  Fill();
  lblStatus_->clear();
}

void TPropertiesDialog::Fill() {
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const TRow& row = rows_[static_cast<size_t>(r)];
    auto* name = new QTableWidgetItem(ToQt(row.Member.name));
    name->setFlags(Qt::ItemIsEnabled);
    // The table owns its items and deletes the one it replaces, so Fill can run again without
    // freeing the old cells.
    table_->setItem(r, 0, name);
    auto* value = new QTableWidgetItem(ToQt(row.ReadText));
    // Editable when it can be written and what shows is its value (not a read error).
    const bool editable = row.Member.writable && (row.Readable || !row.Member.readable);
    value->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (!editable) value->setForeground(Qt::gray);
    table_->setItem(r, 1, value);
  }
  table_->resizeColumnToContents(0);
}

// The type of the last value read decides the conversion: "12" typed for an Int32 property is sent
// as the number 12. A property never read has an empty variant and gets the text itself. An
// exception from a conversion becomes that row's failure line in Apply.
com::Variant TPropertiesDialog::Coerce(const TRow& Row, const std::string& Text) const {
  const com::Variant typed = com::Variant::FromAnsi(Text);
  switch (Row.Read.Type()) {
    case com::VarType::Int16: return com::Variant(typed.ToInt16());
    case com::VarType::Int32: return com::Variant(typed.ToInt32());
    case com::VarType::Double: return com::Variant(typed.ToDouble());
    case com::VarType::Bool: return com::Variant(typed.ToBool());
    default: return typed;
  }
}

int TPropertiesDialog::Apply() {
  std::string failures;
  int written = 0;
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    TRow& row = rows_[static_cast<size_t>(r)];
    const QTableWidgetItem* item = table_->item(r, 1);
    // Cells that are not editable may hold an error text in brackets, which must not be written to
    // the control.
    if (!item || !(item->flags() & Qt::ItemIsEditable)) continue;
    const std::string typed = FromQt(item->text());
    // ReadText is the baseline: a cell changed from "5" to "6" and back to "5" is not written.
    if (typed == row.ReadText) continue;
    std::string error;
    try {
      com::TArguments args{Coerce(row, typed)};
      com::ExcepInfo excep;
      const com::HResult hr =
          control_.Invoke(row.Member.id, com::DISPATCH_PROPERTYPUT, args, nullptr, &excep);
      if (com::Failed(hr)) error = ErrorText(hr, excep);
    } catch (const Exception& e) {
      error = e.what();
    }
    if (!error.empty()) {
      // The baseline stays as it was, so the typed text still differs from it and the next Apply
      // tries this row again. The other rows are still written.
      failures += (failures.empty() ? "" : "\n") + row.Member.name + ": " + error;
      continue;
    }
    ++written;
    // The control may have kept something else than what was typed: show what it holds now.
    com::TArguments none;
    com::Variant now;
    if (row.Member.readable &&
        com::Succeeded(
            control_.Invoke(row.Member.id, com::DISPATCH_PROPERTYGET, none, &now, nullptr))) {
      // The variant is renewed along with the text because its type steers the conversion of the
      // next edit.
      row.Read = now;
      row.ReadText = now.ToAnsi();
    } else {
      // Without a value to read back, the typed text becomes the baseline, so the next Apply does
      // not write it a second time.
      row.ReadText = typed;
    }
    table_->item(r, 1)->setText(ToQt(row.ReadText));
  }
  // Set on success too: an empty text clears the failures of an earlier Apply, and the OK handler
  // closes the dialog only then.
  lblStatus_->setText(ToQt(failures));
  return written;
}

int TPropertiesDialog::RowOf(const std::string& Name) const {
  for (size_t r = 0; r < rows_.size(); ++r)
    if (text::SameText(rows_[r].Member.name, Name)) return static_cast<int>(r);
  return -1;
}

// Returns what the cell shows, which may be an edit not yet applied or the text of a read error.
std::string TPropertiesDialog::Value(const std::string& Name) const {
  const int r = RowOf(Name);
  if (r < 0) throw Exception("No property " + Name);
  return FromQt(table_->item(r, 1)->text());
}

// Changes only the cell; the control gets the value when Apply runs.
void TPropertiesDialog::Edit(const std::string& Name, const std::string& Text) {
  const int r = RowOf(Name);
  if (r < 0) throw Exception("No property " + Name);
  if (!(table_->item(r, 1)->flags() & Qt::ItemIsEditable))
    throw Exception("Property " + Name + " is read-only");
  table_->item(r, 1)->setText(ToQt(Text));
}

std::string TPropertiesDialog::Status() const { return FromQt(lblStatus_->text()); }

}  // namespace corvinel::tools
