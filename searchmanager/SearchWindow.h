#pragma once
// The "Search Criteria" dialog: the criteria frame with its Search and Cancel buttons.
#include <QDialog>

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
  // back into Criteria (true); Cancel leaves it as it was (false).
  bool ShowSearch(TCriteria& Criteria, TLFOptions* LFOptions, TSearchManagerClient& Client);

  TfraCriteria& fraCriteria() const { return *fraCriteria_; }

 private:
  TfraCriteria* fraCriteria_;
};

}  // namespace corvinel
