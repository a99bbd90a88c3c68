#pragma once
// The small windows of scanning and import that the image frame opens itself: the batch window
// of a scanner-control batch, the progress window of the TIFF import, the import dialog, and the
// scanner's settings dialog built from the options its device offers.
#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;
class QProgressBar;
class QPushButton;
class QTreeView;
class QFileSystemModel;

namespace corvinel {

namespace scan {
class TSaneDevice;
}

// "Batch Scanning": what the batch does and its three buttons, which the frame binds.
class TfrmBatchScanning : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmBatchScanning(QWidget* Parent = nullptr);

  QLabel* lblMessage = nullptr;
  QPushButton* butPause = nullptr;
  QPushButton* butResume = nullptr;
  QPushButton* butCancel = nullptr;

  // Pause, Resume and Cancel; Escape and the window's close box count as Cancel.
  std::function<void()> OnPause, OnResume, OnCancel;
  // Raises the window and gives it the focus.
  void BringToFront();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
};

// "Processing...": a progress bar and a line of text while the frame copies pages.
class TfrmGaugeImage : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmGaugeImage(QWidget* Parent = nullptr);

  QProgressBar* pbGauge = nullptr;
  QTextEdit* memGauge = nullptr;

  // The text, the bar at 0, the window shown (not modal) and painted at once.
  void ShowText(const std::string& Text);
  void SetPosition(int Value);
  void HideGauge();
};

// "Import Tif Images": a folder and the files in it matching the mask, several chosen at once.
class TfrmImageImportSelect : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmImageImportSelect(QWidget* Parent = nullptr);

  QComboBox* drvImport = nullptr;
  QTreeView* dirImport = nullptr;
  QListWidget* filImport = nullptr;
  QLineEdit* edtMask = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // The folder whose files are listed; opens at the working folder.
  std::string Folder() const { return folder_; }
  void SetFolder(const std::string& Folder);
  // The mask of the file list ("*.*" at first); with SelectAll every file listed is selected.
  void SetMask(const std::string& Mask, bool SelectAll);

  // Shows the dialog; on OK with files selected, folder + "/" + name of each in list order;
  // otherwise nothing.
  std::vector<std::string> Execute();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FillFiles();
  QFileSystemModel* folders_ = nullptr;
  std::string folder_;
  std::string mask_ = "*.*";
};

// The scanner's own settings: one row per option its device offers, set on the device on OK.
class TfrmScannerOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmScannerOptions(scan::TSaneDevice& Device, QWidget* Parent = nullptr);

  // Runs the dialog; on OK sets every option whose value was changed on the device and answers
  // them (name -> value). Nothing on Cancel. A value the device refuses is reported and the
  // others still go in.
  bool Execute(std::map<std::string, std::string>& Changed);

  // The editor of an option by its name (a combo box, a spin box or a line edit); null when the
  // device has no such settable option.
  QWidget* Editor(const std::string& Name) const;

 private:
  scan::TSaneDevice& device_;
  std::map<std::string, QWidget*> editors_;
  std::map<std::string, std::string> values_;  // as the dialog opened
};

}  // namespace corvinel
