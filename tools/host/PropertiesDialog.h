#pragma once
// The host's property sheet of one control: a table of the control's dispatch properties, read
// by name with property get; edited values are written back with property put on Apply or OK.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/com/ComAdapter.h"

class QLabel;
class QTableWidget;

namespace corvinel::tools {

class TPropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  // members: the control's dispatch members (methods are left out). Control must outlive the
  // dialog.
  TPropertiesDialog(const std::string& ControlName, com::IDispatch& Control,
                    std::vector<com::TMemberInfo> Members, QWidget* Parent = nullptr);

  // Reads every property again; a property whose get fails shows its error and stays read-only.
  void Reload();
  // Writes each edited value back, converted to the type the property gave; returns how many
  // were written. Failures are listed in Status() and their rows keep the typed text.
  int Apply();

  QTableWidget& tblProperties() const { return *table_; }
  // Row of a property (-1 when the sheet has none of that name, ignoring case).
  int RowOf(const std::string& Name) const;
  std::string Value(const std::string& Name) const;
  // Types Text into the value cell of a property, as the user does.
  void Edit(const std::string& Name, const std::string& Text);
  std::string Status() const;

 private:
  struct TRow {
    com::TMemberInfo Member;
    com::Variant Read;      // the value as read (its type converts what is typed)
    std::string ReadText;   // its text, to see what was edited
    bool Readable = false;  // the get succeeded
  };
  void Fill();
  com::Variant Coerce(const TRow& Row, const std::string& Text) const;

  com::IDispatch& control_;
  std::vector<TRow> rows_;
  QTableWidget* table_ = nullptr;
  QLabel* lblStatus_ = nullptr;
};

}  // namespace corvinel::tools
