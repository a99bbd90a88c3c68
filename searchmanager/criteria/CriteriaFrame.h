#pragma once
// The criteria editor's frame: one page per kind of search, the advanced options below, and the
// name look-up and preview. It edits the criteria it is given; the dialog hands it a copy.
#include <string>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;

namespace corvinel {

class TCriteria;
class TIndex;
class TLFOptions;
class TSearchManagerClient;
class TfraAcreage;
class TfraAddress;
class TfraLand;
class TfrmSearch;
class TRadioGroup;

namespace rtl {
class TStringList;
}

class TfraCriteria : public QWidget {
  Q_OBJECT

 public:
  explicit TfraCriteria(QWidget* parent = nullptr);
  ~TfraCriteria() override;

  TfrmSearch* Search = nullptr;
  bool AdvancedShown = false;
  TSearchManagerClient* Client = nullptr;
  bool ValidationView = false;                         // always false in this dialog
  TCriteria* Criteria = nullptr;                       // not owned
  TLFOptions* LFOptions = nullptr;                     // not owned
  const rtl::TStringList* ConveyanceTypes = nullptr;   // not owned
  const rtl::TStringList* EncumbranceTypes = nullptr;  // not owned
  bool LandValidated = false;

  // Criteria into the controls.
  void display(TSearchManagerClient& Client, TfrmSearch* Dialog);
  // The controls into Criteria: the active page's search type and one template record.
  void Retrieve();

  // Handlers.
  void btnPreviewClick();
  void btnPhoneBookClick();
  void btnValidateLandClick();
  // Enables "&Search" when the active page holds something to search for (or a date does),
  // filling the default dates first.
  void AnyChange();
  void chkSoundexClick();
  void rgpDocTypesClick();
  void chkLegacyClick();

  // Helpers.
  void ShowAdvanced(bool Value);
  // The dates are empty or valid; else the bad one gets the focus with a beep.
  bool DatesValid();
  void ShowPercent(bool Value);
  // Makes Tab visible and active.
  void ShowTab(QWidget* Tab);

  // ---- components ----
  QTabWidget* tabSearch;
  QWidget* tsName;
  QWidget* tsLand;
  QWidget* tsAddress;
  QWidget* tsBook;
  QWidget* tsDoc;
  QWidget* tsRelated;
  QWidget* tsDTAPN;
  QWidget* tsDTArb;

  // tsName
  QPlainTextEdit* memNames;
  QWidget* panAdvName;
  TRadioGroup* rgpNameType;
  TRadioGroup* rgpSource;
  QGroupBox* grpNameMatching;
  QCheckBox* chkPhoneBook;
  QCheckBox* chkSoundex;
  QLabel* lblPercent;
  QSpinBox* spinPercent;
  QCheckBox* chkInitial;
  QCheckBox* chkNickName;
  QCheckBox* chkLegacy;
  QPushButton* btnPreview;
  QPushButton* btnPhoneBook;
  QCheckBox* chkSearchBlanks;

  // tsLand: the land entry frame, built from the county's layout by display; it scrolls
  // (sbxLand) when the layout is larger than the page.
  QScrollArea* sbxLand;
  TfraLand* fraLand;
  QPushButton* btnValidateLand;

  // tsAddress
  TfraAddress* fraAddress;

  // tsBook
  QComboBox* cmbBookType;
  QLineEdit* edtBook;
  QLineEdit* edtPage;

  // tsDoc
  QLineEdit* edtDoc;

  // tsRelated
  QComboBox* cmbRBookType;
  QLineEdit* edtRBook;
  QLineEdit* edtRPage;
  QLineEdit* edtRDoc;
  QComboBox* cmbRDocType;

  // tsDTAPN
  QLineEdit* edtDTAPN;

  // tsDTArb
  QLineEdit* edtDTTownship;
  QLineEdit* edtDTRange;
  QLineEdit* edtDTArb;
  TfraAcreage* fraAcreage;
  QCheckBox* cbAutoChain;

  // panAdvanced
  QWidget* panAdvanced;
  QLineEdit* mskFrom;
  QLineEdit* mskTo;
  TRadioGroup* rgpDocTypes;
  QLabel* lblInstrType;
  QComboBox* cmbInstrType;
  QCheckBox* cbIncludeOrders;
  TRadioGroup* rgpAandRs;
  QCheckBox* cbNullArbs;
  QCheckBox* cbExactLegal;

  // The text of a masked date field as shown: the empty mask is "  /  /    ".
  static std::string MaskText(const QLineEdit* Edit);

 protected:
  // Typing in memNames and the upper-case edits and lists: upper case, up to their limits;
  // F5 in mskTo puts today's date there.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildNamePage();
  void BuildOtherPages();
  void BuildAdvancedPanel();
  void WireChanges();
  // Step 14 of display: the county's pick lists into the lists.
  void LoadPickLists();
  // The page's values into R (a template record of Criteria).
  void RetrieveLand(TIndex& R);
  void RetrieveArb(TIndex& R);
  // Does the active page hold something to search for?
  bool PageHasValues() const;

  bool inAnyChange_ = false;
};

}  // namespace corvinel
