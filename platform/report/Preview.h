#pragma once
// The preview of a rendered report document: one page at a time scaled to the window's width,
// page buttons, printing through the standard print dialog on the process-wide printer, and
// saving through the save filters (comma-separated text, plain text, HTML).
#include <QDialog>
#include <string>

#include "platform/report/Report.h"

class QLabel;
class QPushButton;

namespace corvinel::report {

inline constexpr const char* kPreviewName = "frmReportPreview";
inline constexpr const char* kPreviewSaveDialogName = "PreviewSaveDialog";

class TfrmReportPreview : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmReportPreview(TReportDocument Document, QWidget* Parent = nullptr);
  ~TfrmReportPreview() override;

  const TReportDocument& Document() const { return document_; }
  int CurrentPage() const { return current_; }  // 0-based
  void ShowPage(int Index);
  // "Print": the standard print dialog, then the chosen pages as one job. True when printed.
  bool PrintDocument();
  // "Save": the save dialog, then the file by the chosen filter. True when saved.
  bool SaveDocument();

 private:
  class TPageView;
  TReportDocument document_;
  int current_ = 0;
  TPageView* view_ = nullptr;
  QLabel* lblPage_ = nullptr;
  QPushButton* btnFirst_ = nullptr;
  QPushButton* btnPrior_ = nullptr;
  QPushButton* btnNext_ = nullptr;
  QPushButton* btnLast_ = nullptr;
};

// Shows the document in the preview modally (through the prompt interface) until it is closed.
void Preview(const TReportDocument& Document);

}  // namespace corvinel::report
