#pragma once
// The analysis lists printed as plain tables on the process-wide printer: TPrintGrid prints one
// record grid (its columns, its rows and under each row the descriptions of the record's
// findings) or a free text with the same page header; "Select Pages to Print" chooses the lists
// the window prints.
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QTreeWidget;

namespace corvinel {

struct TColumnInfo {
  std::string Caption;
  int Left = 0;
  int Width = 0;
  int Index = 0;
  int Alignment = 0;  // Qt::AlignLeft, AlignHCenter or AlignRight
};

class TPrintGrid {
 public:
  std::string County;
  std::string SearchCriteria;
  std::string UserName;
  std::string OrderNo;
  std::string EffectiveDate;
  bool Landscape = false;
  int Spacing = 0;  // 1: half a row after each record; 2: a full row; else none
  std::string Title;
  QTreeWidget* ListView = nullptr;  // rows hold the analysis records
  std::string PrinterName;          // part of the printer's name, when not empty

  // One print job of ListView; one of Text, line by line.
  void Print();
  void PrintText(const std::string& Text);

 private:
  void Begin();
  void PrintHeader();
  void CheckNewPage();
  void PrintFooter() {}  // the page end prints nothing
  void DrawLine(const std::string& Text, int Left, int Right, int Alignment);
  QPainter& Canvas() const;
  QFont Font(bool Bold) const;

  bool textMode_ = false;
  std::vector<TColumnInfo> columns_;
  int rowHeight_ = 0, lineHeight_ = 0, gap_ = 0, rowGap_ = 0, footerHeight_ = 0, y_ = 0;
  int leftMargin_ = 0, topMargin_ = 0, pageWidth_ = 0, pageHeight_ = 0, page_ = 0;
  QFont font_;
};

// "Select Pages to Print".
class TfrmPrintOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmPrintOptions(QWidget* Parent);
  QCheckBox& Box(const char* Name) const { return *findChild<QCheckBox*>(Name); }
};

}  // namespace corvinel
