#pragma once
// The name lookup dialog of the criteria editor: the phone-book names the service returned for
// the typed names, in a check list from which the examiner ticks the ones to search for.
#include <string>
#include <vector>

#include <QDialog>

#include "platform/com/Dispatch.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;

namespace corvinel {

class TParty;

// The type library's IPhoneBookSelect as the selection dialogs carry it: the standard form
// properties plus Names, NamesSelected, Act and SearchID. Nothing is kept: every setter does
// nothing and every getter gives zero, an empty text or nil, all with success.
class TPhoneBookSelectDispatch : public com::TDispatchObject {
 protected:
  const com::TDispatchTable& Table() const override;
  com::InterfaceId DispatchInterface() const override;
};

class TPhoneBookSelect : public QDialog {
  Q_OBJECT

 public:
  explicit TPhoneBookSelect(QWidget* parent = nullptr);

  // The button that closed the dialog: "OK" or "CANCEL".
  std::string Act;

  // An entry of lstNames carrying its party (not owned; may be null).
  void AddName(const std::string& Name, TParty* Party = nullptr);
  std::vector<TParty*> CheckedParties() const;
  std::vector<std::string> CheckedNames() const;

  void btnAllClick();
  void btnCleartClick();
  void btnOKClick(QObject* Sender);

  com::IDispatch& Dispatch() { return dispatch_; }

  QListWidget& lstNames() const { return *lstNames_; }
  QPushButton& btnOK() const { return *btnOK_; }
  QPushButton& Button1() const { return *Button1_; }
  QPushButton& btnAll() const { return *btnAll_; }
  QPushButton& btnCleart() const { return *btnCleart_; }
  QStatusBar& sbTotal() const { return *sbTotal_; }
  // The status bar's one panel.
  QLabel& sbTotalPanel() const { return *sbTotalPanel_; }

 private:
  void CheckAll(bool Checked);
  std::vector<QListWidgetItem*> CheckedItems() const;

  QListWidget* lstNames_;
  QPushButton* btnOK_;
  QPushButton* Button1_;
  QPushButton* btnAll_;
  QPushButton* btnCleart_;
  QStatusBar* sbTotal_;
  QLabel* sbTotalPanel_;
  TPhoneBookSelectDispatch dispatch_;
};

}  // namespace corvinel
