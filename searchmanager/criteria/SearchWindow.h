#pragma once
// The "Search Criteria" dialog: the criteria frame with its Search and Cancel buttons.
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace corvinel {

class TCriteria;
class TLFOptions;
class TSearchManagerClient;
class TfraCriteria;

class TfrmSearch : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSearch(QWidget* parent = nullptr);
  ~TfrmSearch() override;

  bool LandValidationActive = false;

  // Shows Criteria for editing. The frame edits a copy: only "Search" writes the edited values
  // back into Criteria (true); Cancel leaves it as it was (false). A failure while loading the
  // criteria (a pick list the service cannot give, a land whose type names no tab of the
  // county's layout) or while reading them back is shown and counts as Cancel.
  bool ShowSearch(TCriteria& Criteria, TLFOptions* LFOptions, TSearchManagerClient& Client);

  TfraCriteria& fraCriteria() const { return *fraCriteria_; }

  // Handlers.
  void btnOKClick();
  void FormShow();
  void fraCriteriabtnPhoneBookClick();
  void fraCriteriabtnValidateLandClick();

  // ---- components ----
  QPushButton* btnOK;           // "&Search", the default button
  QPushButton* Button2;         // "&Cancel"
  QCheckBox* chkSearchAllTabs;  // hidden

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TfraCriteria* fraCriteria_;
};

}  // namespace corvinel
