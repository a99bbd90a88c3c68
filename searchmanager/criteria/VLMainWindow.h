#pragma once
// "Validate Land": steps through the lands the service holds for a legal description that did
// not validate, so the examiner can see what the county has.
#include <QDialog>

class QLabel;
class QPushButton;

namespace corvinel {

class TCriteria;
class TLFOptions;
class TSearchManagerClient;
class TVIndexes;
class TfraVLMain;

class TfrmVLMain : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmVLMain(QWidget* parent = nullptr);

  // Shows the lands of Indexes' first record; true when closed with "&Ok". Nothing is kept.
  bool ShowValidation(const TCriteria& Criteria, const TVIndexes& Indexes,
                      TSearchManagerClient& Client, const TLFOptions& LFOptions);

  TfraVLMain& fraVLMain() const { return *fraVLMain_; }
  QPushButton& btnOK() const { return *btnOK_; }
  QPushButton& btnFirst() const { return *btnFirst_; }
  QPushButton& btnPrev() const { return *btnPrev_; }
  QPushButton& btnNext() const { return *btnNext_; }
  QPushButton& btnLast() const { return *btnLast_; }
  QLabel& lblRecords() const { return *lblRecords_; }

 private:
  TfraVLMain* fraVLMain_;
  QPushButton* btnOK_;
  QPushButton* btnFirst_;
  QPushButton* btnPrev_;
  QPushButton* btnNext_;
  QPushButton* btnLast_;
  QLabel* lblRecords_;
};

}  // namespace corvinel
