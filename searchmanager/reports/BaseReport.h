#pragma once
// The "Base" search-results report (two grey lines a row under two lines of headings, then the
// groups of further lines the user chose) and its options dialog "Base Report Options.".
#include <QDialog>

#include "searchmanager/reports/ResultsReport.h"

class QCheckBox;

namespace corvinel {

class TfrmBaseReport : public TResultsReport {
 public:
  TfrmBaseReport();
  bool ShowLegal = true;
  bool ShowParty = true;
  bool ShowRecording = true;
  bool ShowUserFields = true;
  bool ShowAddress = true;
  bool DoNotShade = false;
};

class TfrmBaseReportOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmBaseReportOptions(QWidget* Parent = nullptr);
  QCheckBox* cbLegal = nullptr;
  QCheckBox* cbParty = nullptr;
  QCheckBox* cbRecording = nullptr;
  QCheckBox* cbUserFields = nullptr;
  QCheckBox* cbAddress = nullptr;
  QCheckBox* cbDoNotShade = nullptr;
  // "ALL" ticks the five groups, "Clear" clears them; "Do Not Shade" stays.
  void btnAllClick();
  void btnClearClick();
};

}  // namespace corvinel
