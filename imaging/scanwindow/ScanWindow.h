#pragma once
// The scan window "Scan Images": an image frame of its own on the pages of the frame that opened
// it, a numbered page list that follows the frame's page events, the buttons that move, delete,
// clear and import pages, and the scan options of the window's controls. The options are read
// from IniFileName when the window opens and written back when it closes.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QWidget;

namespace corvinel {

class TfraImage;
class TScanOptions;
class TVelmorThumbNails;
class TScanRadioGroup;

class TfrmScan : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmScan(QWidget* Parent = nullptr);
  ~TfrmScan() override;

  // ---- components ----
  TfraImage* fraImage;
  QWidget* Panel1;
  QWidget* panControls;
  TVelmorThumbNails* uthThumbs;
  QGroupBox* grpPages;
  QListWidget* lstPages;
  QPushButton* btnUp;
  QPushButton* btnDown;
  QCheckBox* chkSimulatedDuplex;
  QPushButton* btnScan;
  TScanRadioGroup* rgpNumberPages;
  QSpinBox* spnNumberPages;
  QLabel* lblPageCount;  // "page(s)" after the spin edit
  QPushButton* btnClose;
  QPushButton* btnDelete;
  QPushButton* btnClear;
  QPushButton* btnSettings;
  TScanRadioGroup* rgpScanLocation;
  TScanRadioGroup* rgpPaperSize;
  QGroupBox* grpDPI;
  QSpinBox* spnDPI;
  TScanRadioGroup* rgpPaperSource;
  QPushButton* btnImport;
  QAction* actScan;

  // The options of the open window: from Execute's start until it returns.
  std::unique_ptr<TScanOptions> Options;
  bool Deleting = false;
  std::string IniFileName;  // empty: the frame's own INI file (TfraImage::IniFile)

  // Shows the window modally on fraImage's pages; FileName becomes the frame's ScanFileName.
  int Execute(const std::string& FileName, const std::string& Caption);

  void actScanExecute();
  void StoreControls();
  // The panel's height and the controls the scanner's own interface replaces.
  void LayoutControls();

  // The frame's page events.
  void PageAdded(int32_t PageIndex);
  void PageDeleted(int32_t PageIndex);
  void PagesSwapped(int32_t A, int32_t B);
  void PageChanged(int32_t PageIndex);
  void HasImageChanged();

  void lstPagesClick();
  void btnUpClick();
  void btnDownClick();
  void btnDeleteClick();
  void btnClearClick();
  void btnSettingsClick();
  void btnImportClick();
  void btnCloseClick();
  void FormCloseQuery();

  void done(int Result) override;

 private:
  void LoadControls();
  void BindFrame(bool On);
  bool Selected(int Line) const;
  bool clicking_ = false;  // a click on the list shows its line's page
  void SetSelected(int Line, bool On);
};

}  // namespace corvinel
