#pragma once
// "Multiple Validation Hits": the service found several lands for the typed legal description;
// the examiner picks one, seeing only the columns in which the candidates differ.
#include <cstdint>
#include <string>

#include <QDialog>

#include "searchmanager/criteria/PhoneBookSelectWindow.h"

class QPushButton;
class QTableWidget;

namespace corvinel {

class TDataObjectList;
class TLand;
class TProblemMessages;

class TLandSelect : public QDialog {
  Q_OBJECT

 public:
  explicit TLandSelect(QWidget* parent = nullptr);

  std::string Act;             // "OK" or "CANCEL"
  bool Chosen = false;         // a land was chosen, or no choice was needed
  int32_t SelectedIndex = -1;  // the chosen land's position; -1 when none

  // One of Lands (not a copy), or null; asks only when the lands differ in a compared column.
  TLand* SelectLand(const TDataObjectList& Lands);

  void lvMainClick();
  void btnOKClick(QObject* Sender);

  com::IDispatch& Dispatch() { return dispatch_; }

  QTableWidget& lvMain() const { return *lvMain_; }
  QPushButton& btnOK() const { return *btnOK_; }
  QPushButton& btnCancel() const { return *btnCancel_; }

 private:
  int SelectedRow() const;

  QTableWidget* lvMain_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
  TPhoneBookSelectDispatch dispatch_;
};

// The trimmed problem message of the picked land: some message of the list carries the land's
// LandID and the message at the picked land's position is not blank; else empty. A position
// outside the list has no message.
std::string PickedLandProblem(const TProblemMessages& Messages, const TLand& Picked,
                              int32_t PickedIndex);

}  // namespace corvinel
