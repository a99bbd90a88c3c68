#pragma once
// A small banded-report engine: a report is a list of bands (page header, title, column header,
// detail with its child bands, summary, page footer) holding labels, data labels bound to fields
// of the report's data set, and shaded boxes. Rendering lays the bands out on pages (in points,
// 1/72 inch) once; the pages then paint on any QPainter (the preview, the printer, a PDF) and
// feed the save filters. A composite renders several reports into one document.
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/DataSet.h"

class QPainter;
class QPagedPaintDevice;

namespace corvinel::print {
class TPrinter;
}

namespace corvinel::report {

enum class TBandKind { PageHeader, Title, ColumnHeader, Detail, Child, Summary, PageFooter };

struct TFontSpec {
  std::string Family = "Arial";
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

enum class TLabelAlign { Left, Center, Right };

// A label (a fixed caption), a data label (DataField set: the field's value in the current row)
// or the page number (PageNumber set). Rectangles are in points within the band.
struct TReportLabel {
  std::string Name;
  std::string Caption;
  std::string DataField;
  bool PageNumber = false;
  QRectF Rect;
  TFontSpec Font;
  TLabelAlign Align = TLabelAlign::Left;
  bool AutoStretch = false;  // wraps within its width; the band grows to hold it
  bool Enabled = true;
};

// A filled box with a frame (the shaded boxes of a detail row).
struct TReportShape {
  std::string Name;
  QRectF Rect;
  QColor Fill = Qt::white;
  double FrameWidth = 1;  // pixels at 96 per inch
};

class TReport;

// The width (points) a label's text takes on a page in that font.
double TextWidth(const TFontSpec& Font, const std::string& Text);

class TReportBand {
 public:
  TReportBand(TReport& Owner, std::string Name, TBandKind Kind, double Height);

  TReport& Report() const { return owner_; }
  std::string Name;
  TBandKind Kind;
  double Height;  // points
  // Rules along the band's top and bottom edges, and their width (pixels at 96 per inch).
  bool FrameTop = false;
  bool FrameBottom = false;
  double FrameWidth = 1;
  bool Enabled = true;
  // Runs before the band prints; setting PrintBand false skips it (its child bands still run).
  std::function<void(TReportBand& Band, bool& PrintBand)> BeforePrint;

  TReportLabel& AddLabel(const std::string& Name, const std::string& Caption, double X, double Y,
                         double Width, TFontSpec Font = {});
  TReportLabel& AddDataLabel(const std::string& Name, const std::string& Field, double X, double Y,
                             double Width, TFontSpec Font = {});
  TReportShape& AddShape(const std::string& Name, QRectF Rect);
  TReportBand& AddChild(const std::string& Name, double Height);

  std::vector<std::unique_ptr<TReportLabel>> Labels;
  std::vector<std::unique_ptr<TReportShape>> Shapes;
  std::vector<TReportBand*> Children;  // owned by the report, printed after this band in order

 private:
  TReport& owner_;
};

// What a page holds once rendered.
struct TDrawText {
  QRectF Rect;
  std::string Text;  // 8-bit
  TFontSpec Font;
  TLabelAlign Align = TLabelAlign::Left;
  bool Wrap = false;
  bool Clip = false;  // data values stay inside their label; captions may run over
};
struct TDrawBox {
  QRectF Rect;
  QColor Fill;
  double FrameWidth = 0;  // 0: no frame
};
struct TDrawLine {
  QPointF From, To;
  double Width = 1;
};
struct TRenderedBand {
  std::string Name;
  TBandKind Kind;
  std::vector<std::string> Texts;  // the band's non-empty texts, left to right
  std::vector<double> Columns;     // their x positions (points)
};
struct TPage {
  QSizeF Size;  // points
  std::vector<TDrawBox> Boxes;
  std::vector<TDrawLine> Lines;
  std::vector<TDrawText> Texts;
  std::vector<TRenderedBand> Bands;
};

// The rendered pages of one or more reports.
class TReportDocument {
 public:
  std::vector<TPage> Pages;
  std::string Title;

  // Paints page Index with its top-left at the painter's origin, Scale device pixels a point.
  void PaintPage(QPainter& Painter, int Index, double Scale) const;
  // Every page on a paged device (a QPdfWriter, a QPrinter), one sheet a page.
  void PrintTo(QPagedPaintDevice& Device) const;
  // Every page as one job on the printer (landscape when the first page is wider than high).
  void Print(print::TPrinter& Printer) const;

  // The save filters: one record per printed band.
  std::string CsvText() const;
  std::string PlainText() const;
  std::string HtmlText() const;
  // By extension: ".csv", ".txt", ".htm"/".html"; false for any other (nothing written).
  bool SaveToFile(const std::string& Path) const;
};

class TReport {
 public:
  explicit TReport(std::string Name = {});
  virtual ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  std::string Name;
  std::string Title;
  // Page: Letter landscape, half-inch margins unless changed (points).
  QSizeF PageSize{11 * 72.0, 8.5 * 72.0};
  double MarginLeft = 36, MarginTop = 36, MarginRight = 36, MarginBottom = 36;
  // The page header also on the first page; the page footer also on the last.
  bool FirstPageHeader = true;
  bool LastPageFooter = true;
  TDataSet DataSet;
  // Runs when a print run starts (every run, so printing again behaves like the first time).
  std::function<void(TReport&)> OnStartRun;
  // The page being rendered (1-based) while rendering: within this report, and within the
  // document it goes into (which a composite numbers through; the page number labels show it).
  int PageNumber() const { return pageNumber_; }
  int DocumentPageNumber() const { return documentPage_; }
  double PageWidth() const { return PageSize.width() - MarginLeft - MarginRight; }

  TReportBand& AddBand(const std::string& Name, TBandKind Kind, double Height);
  TReportBand* Band(const std::string& Name) const;
  // The label of that name in any band; throws Exception when there is none.
  TReportLabel& Label(const std::string& Name) const;
  TReportShape& Shape(const std::string& Name) const;
  // The text a label shows in the current row.
  std::string LabelText(const TReportLabel& Label) const;

  // Lays the report out on pages, appended to Document.
  void Render(TReportDocument& Document);
  TReportDocument Render();

 private:
  friend class TReportRenderer;
  std::vector<std::unique_ptr<TReportBand>> bands_;
  int pageNumber_ = 0;
  int documentPage_ = 0;
};

// Several reports previewed and printed as one document.
class TCompositeReport {
 public:
  // Collects the reports when a run starts (the add-reports event).
  std::function<void(std::vector<TReport*>& Reports)> OnAddReports;
  TReportDocument Render();
};

}  // namespace corvinel::report
