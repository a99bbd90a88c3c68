/*
 * Prints either the rows of a list view or plain text, page by page, and builds the dialog in
 * which the pages to print are ticked. Both print paths run Begin before they create the print
 * job, then measure the fonts on the printer's canvas, print the header and go on line by line.
 * They share y_, the vertical position of the next line: DrawLine only reads it, the callers
 * advance it, and PrintHeader resets it on each page. CheckNewPage has to run before a line is
 * drawn, as it alone breaks the page.
 */
#include "searchmanager/analysiswindow/AnalysisPrint.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "analysis/AnalysisRecords.h"
#include "platform/form/FormControl.h"
#include "platform/print/Printer.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/AnalysisFrames.h"

namespace corvinel {

namespace {

QString Q(const std::string& s) { return ui::ToQString(s); }

// The last installed printer whose name holds Part, ignoring case.
void SelectPrinterContaining(const std::string& Part) {
  std::string found;
  const std::string wanted = text::AnsiUpperCase(Part);
  for (const std::string& name : print::Printer().Printers())
    if (text::AnsiUpperCase(name).find(wanted) != std::string::npos) found = name;
  // Without a match the printer selected so far stays in use.
  if (!found.empty()) print::Printer().SelectPrinter(found);
}

}  // namespace

QPainter& TPrintGrid::Canvas() const { return print::Printer().Canvas(); }

QFont TPrintGrid::Font(bool Bold) const {
  QFont font = font_;
  font.setBold(Bold);
  return font;
}

// Draws in a band one row high at y_ and leaves y_ alone, so the cells of a row can be drawn side
// by side. Text wider than the band is clipped, not wrapped.
void TPrintGrid::DrawLine(const std::string& Text, int Left, int Right, int Alignment) {
  Canvas().drawText(QRect(Left, y_, Right - Left, rowHeight_),
                    Alignment | Qt::AlignBottom | Qt::TextSingleLine, Q(Text));
}

// Settings that must be in place before the job starts. ListView may be null here, as it is only
// needed for its font; Print itself requires it.
void TPrintGrid::Begin() {
  if (!PrinterName.empty()) SelectPrinterContaining(PrinterName);
  print::TPrinter& printer = print::Printer();
  if (Landscape) printer.SetOrientation(print::TOrientation::Landscape);
  printer.SetTitle("SEARCH ANALYSIS " + Title);
  leftMargin_ = topMargin_ = 0;
  // The list's font at its size in points, so that it prints as large as it shows.
  font_ = ListView ? ListView->font() : QFont();
  // A font sized in pixels is converted at 96 pixels and 72 points to the inch: 16 pixels become
  // 12 points. pixelSize() is -1 for a font already sized in points, which is kept.
  if (font_.pixelSize() > 0) font_.setPointSizeF(font_.pixelSize() * 72.0 / 96.0);
  page_ = 1;
}

void TPrintGrid::Print() {
  ui::TBusyCursor busy;
  Begin();
  print::TPrintJob job;
  QPainter& canvas = Canvas();
  print::TPrinter& printer = print::Printer();
  pageWidth_ = printer.PageWidth();
  pageHeight_ = printer.PageHeight();
  canvas.setFont(Font(true));
  lineHeight_ = canvas.fontMetrics().boundingRect("Wp").height();
  footerHeight_ = 2 * lineHeight_;
  gap_ = canvas.fontMetrics().horizontalAdvance("W");

  columns_.clear();
  const QFontMetrics screen(ListView->font());
  const int screenW = std::max(1, screen.horizontalAdvance("W"));
  // Cells print in the regular font, so the character width comes from it; bold is then restored
  // to measure the captions.
  canvas.setFont(Font(false));
  const int printW = canvas.fontMetrics().horizontalAdvance("W");
  canvas.setFont(Font(true));
  int left = leftMargin_;
  QTreeWidgetItem* header = ListView->headerItem();
  for (int c = 0; c < ListView->columnCount(); ++c) {
    TColumnInfo column;
    column.Caption = ui::FromQString(header->text(c));
    column.Index = c;
    // Scales the screen width in whole characters, as the division comes first: 105 pixels at 10
    // per "W" are 10 characters, which at 60 printer units give 600, not 630. The caption's width
    // is the minimum.
    column.Width = std::max(ListView->columnWidth(c) / screenW * printW,
                            canvas.fontMetrics().horizontalAdvance(Q(column.Caption)));
    // Stops at the first column that does not fit, so a narrower one further right is not moved up
    // out of order.
    if (left + column.Width + gap_ > pageWidth_) break;  // this one and the rest do not fit
    column.Left = left;
    const int align = header->textAlignment(c) & Qt::AlignHorizontal_Mask;
    column.Alignment = align & Qt::AlignRight     ? Qt::AlignRight
                       : align & Qt::AlignHCenter ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
    left += column.Width + gap_;
    columns_.push_back(column);
  }
  // Must be set before PrintHeader, which derives its top position from it.
  rowHeight_ = canvas.fontMetrics().boundingRect("Wp").height();
  rowGap_ = Spacing == 1 ? rowHeight_ / 2 : Spacing == 2 ? rowHeight_ : 0;

  PrintHeader();
  const int rows = ListView->topLevelItemCount();
  for (int r = 0; r < rows; ++r) {
    QTreeWidgetItem* row = ListView->topLevelItem(r);
    CheckNewPage();
    // Set after CheckNewPage, because a page break runs PrintHeader, which leaves the bold font on
    // the canvas.
    canvas.setFont(Font(false));
    for (const TColumnInfo& column : columns_)
      DrawLine(ui::FromQString(row->text(column.Index)), column.Left, column.Left + column.Width,
               column.Alignment);
    y_ += rowHeight_;
    if (const TAnalysisIndex* record = TfraAnalysisGrid::RecordOf(row)) {
      for (const auto& item : record->Exceptions) {
        // Each finding line gets its own check: none runs past the page's end.
        CheckNewPage();
        canvas.setFont(Font(false));
        DrawLine(item->Description, leftMargin_ + 5 * printW, pageWidth_, Qt::AlignLeft);
        y_ += rowHeight_;
      }
    }
    y_ += rowGap_;
  }
  canvas.setFont(Font(true));
  // Moves to a new page if the rows have used up this one. The total is then drawn at the foot of
  // the last page, wherever y_ stands; it counts list rows, not the finding lines below them.
  y_ += rowHeight_;
  CheckNewPage();
  canvas.drawText(QRect(0, pageHeight_ - lineHeight_, pageWidth_, lineHeight_), Qt::AlignHCenter,
                  Q("Total Rows: " + std::to_string(rows)));
  PrintFooter();
  job.End();
  columns_.clear();
}

void TPrintGrid::PrintText(const std::string& Text) {
  ui::TBusyCursor busy;
  // Makes PrintHeader leave out the column captions and rules.
  textMode_ = true;
  Begin();
  print::TPrintJob job;
  QPainter& canvas = Canvas();
  pageWidth_ = print::Printer().PageWidth();
  pageHeight_ = print::Printer().PageHeight();
  canvas.setFont(Font(true));
  lineHeight_ = canvas.fontMetrics().boundingRect("Wp").height();
  footerHeight_ = 2 * lineHeight_;
  gap_ = canvas.fontMetrics().horizontalAdvance("W");
  rowHeight_ = lineHeight_;
  rowGap_ = Spacing == 1 ? rowHeight_ / 2 : Spacing == 2 ? rowHeight_ : 0;
  PrintHeader();
  std::vector<std::string> lines;
  std::string rest = text::StringReplace(Text, "\r\n", "\n");
  size_t start = 0;
  // Blank lines are kept, but a final line break adds none: "a\n\nb\n" gives three lines. Empty
  // text gives no lines, and the page shows a total of 0.
  while (start < rest.size()) {
    const size_t end = rest.find('\n', start);
    lines.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const std::string& line : lines) {
    CheckNewPage();
    canvas.setFont(Font(false));
    DrawLine(line, leftMargin_, pageWidth_, Qt::AlignLeft);
    y_ += rowHeight_;
  }
  canvas.setFont(Font(true));
  y_ += rowHeight_;
  CheckNewPage();
  canvas.drawText(QRect(0, pageHeight_ - lineHeight_, pageWidth_, lineHeight_), Qt::AlignHCenter,
                  Q("Total Rows: " + std::to_string(lines.size())));
  PrintFooter();
  job.End();
  textMode_ = false;
}

// A line may still start exactly at the limit: with a page height of 3000 and a footer of 100, y_
// = 2900 prints here and 2901 breaks. The footer belongs to the page being left, so it comes
// before NewPage, and page_ is raised before PrintHeader prints it.
void TPrintGrid::CheckNewPage() {
  if (pageHeight_ - footerHeight_ >= y_) return;
  PrintFooter();
  print::Printer().NewPage();
  ++page_;
  PrintHeader();
}

void TPrintGrid::PrintHeader() {
  QPainter& canvas = Canvas();
  canvas.setFont(Font(true));
  y_ = 5 * rowHeight_ + topMargin_;
  // Draws wrapped text at y_ and returns its height without moving y_. The height is at least one
  // line, so an empty text still takes up its line.
  auto block = [&](const std::string& text, int flags) {
    const QRect area(leftMargin_, y_, pageWidth_ - leftMargin_, pageHeight_);
    QRect drawn;
    canvas.drawText(area, flags | Qt::TextWordWrap, Q(text), &drawn);
    return std::max(drawn.height(), lineHeight_);
  };
  // The right text is drawn first and its height ignored, so both share a line and only the left
  // one moves y_ on.
  auto pair = [&](const std::string& left, const std::string& right) {
    block(right, Qt::AlignRight);
    y_ += block(left, Qt::AlignLeft);
  };
  y_ += block("SEARCH ANALYSIS " + County + " " + Title, Qt::AlignHCenter);
  pair("Effective Date: " + EffectiveDate, "Page: " + std::to_string(page_));
  pair("Order No.: " + OrderNo,
       "Date: " + rtl::FormatDateTime("mm/dd/yyyy h:nn am/pm", rtl::Now()));
  y_ += block("User: " + UserName, Qt::AlignLeft);
  y_ += block("Search Criteria: " + SearchCriteria, Qt::AlignLeft) + lineHeight_;
  if (!textMode_ && !columns_.empty()) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const TColumnInfo& column = columns_[i];
      canvas.drawText(QRect(column.Left, y_, column.Width, lineHeight_),
                      column.Alignment | Qt::AlignBottom | Qt::TextSingleLine, Q(column.Caption));
      // Separators stand in the middle of the gap between two columns, so the last column has
      // none. They are drawn down to the footer at once, before any row is printed.
      if (i + 1 < columns_.size()) {
        const int x = column.Left + column.Width + gap_ / 2;
        canvas.drawLine(x, y_, x, pageHeight_ - footerHeight_);
      }
    }
    y_ += lineHeight_ * 3 / 2;
    const TColumnInfo& last = columns_.back();
    canvas.drawLine(leftMargin_, y_, last.Left + last.Width, y_);
  }
  y_ += lineHeight_ / 2;
}

// ---- TfrmPrintOptions ----

TfrmPrintOptions::TfrmPrintOptions(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmPrintOptions", "Select Pages to Print", 0, 0, 13});
  const std::pair<const char*, const char*> boxes[] = {{"FullAnalysis", "Full Analysis"},
                                                       {"OandE", "Owner and Encumbrances"},
                                                       {"ChainOfTitle", "Chain of Title"},
                                                       {"Encumberances", "Encumbrances(V)"},
                                                       {"Judgments", "Encumbrances(I)"},
                                                       {"General", "General"},
                                                       {"Misc", "Misc"},
                                                       {"ChangesNew", "New Exceptions"},
                                                       {"ChangesOld", "Resolved Exceptions"},
                                                       {"Priors", "Priors"},
                                                       {"NotApplicable", "Not Applicable"},
                                                       {"Notes", "Notes"}};
  auto* grid = new QGridLayout;
  int n = 0;
  for (const auto& [name, caption] : boxes) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    // The comparison goes through std::string to compare the characters, not the pointers. Every
    // box but this one starts ticked.
    box->setChecked(std::string(name) != "NotApplicable");
    // Fills downwards, six boxes to a column: the eighth box (n = 7) lands in row 1, column 1,
    // counted from 0.
    grid->addWidget(box, n % 6, n / 6);
    ++n;
  }
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("btnCancel");
  ui::Connect(ok, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
  ui::Connect(cancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

}  // namespace corvinel
