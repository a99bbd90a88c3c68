/*
 * Lays a report's bands out on pages measured in points, then paints, prints or saves the result.
 * Rendering walks the data set, runs the bands' before-print steps and places their texts, lines
 * and boxes at fixed positions on a page. Beside these it records each printed band's texts.
 * Painting uses the placed items, while the save filters use the band records, so Place has to
 * fill both. Screen, paged device and printer all paint through PaintPage and differ only in the
 * scale and origin they give it.
 */
#include "platform/report/Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/print/Printer.h"
#include "platform/report/TableExport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"
#include "platform/ui/QtText.h"

namespace corvinel::report {
namespace {

// Frame widths are given in screen pixels (96 an inch).
constexpr double kPixel = 72.0 / 96.0;

QFont MakeFont(const TFontSpec& style) {
  QFont font(QString::fromStdString(style.Family));
  font.setPointSizeF(style.Size);
  font.setBold(style.Bold);
  font.setItalic(style.Italic);
  font.setUnderline(style.Underline);
  // No ligatures: the printed text stays searchable as the letters it was given ("ff", "fi").
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

// Text is measured as it lays out on a page: at 72 dots an inch one pixel is one point.
const QImage& MeasureDevice() {
  static const QImage image = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    // 72 / 0.0254 = 2834.6, rounded to the whole number Qt takes.
    i.setDotsPerMeterX(2835);  // 72 dpi
    i.setDotsPerMeterY(2835);
    return i;
  }();
  return image;
}

double TextHeight(const TReportLabel& label, const std::string& text) {
  QFontMetricsF metrics(MakeFont(label.Font), &MeasureDevice());
  // A label that does not stretch is one line high whatever its text. A stretching one is wrapped
  // at its own width under a practically unlimited height, and never comes out lower than one
  // line.
  if (!label.AutoStretch) return metrics.height();
  const QRectF r = metrics.boundingRect(QRectF(0, 0, label.Rect.width(), 1e6),
                                        Qt::TextWordWrap | Qt::AlignLeft, ui::ToQString(text));
  return std::max(metrics.height(), r.height());
}

Qt::Alignment QtAlign(TLabelAlign align) {
  switch (align) {
    case TLabelAlign::Center: return Qt::AlignHCenter;
    case TLabelAlign::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

}  // namespace

double TextWidth(const TFontSpec& Font, const std::string& Text) {
  // Uses the same font settings and measuring device as the layout, so widths agree with the
  // heights worked out there.
  return QFontMetricsF(MakeFont(Font), &MeasureDevice()).horizontalAdvance(ui::ToQString(Text));
}

// ---- bands ----

TReportBand::TReportBand(TReport& Owner, std::string BandName, TBandKind BandKind,
                         double BandHeight)
    : Name(std::move(BandName)), Kind(BandKind), Height(BandHeight), owner_(Owner) {}

TReportLabel& TReportBand::AddLabel(const std::string& LabelName, const std::string& Caption,
                                    double X, double Y, double Width, TFontSpec Font) {
  auto label = std::make_unique<TReportLabel>();
  label->Name = LabelName;
  label->Caption = Caption;
  // The starting height follows the font: 10 points give a label 15 high.
  label->Rect = QRectF(X, Y, Width, Font.Size * 1.5);
  label->Font = std::move(Font);
  Labels.push_back(std::move(label));
  // Labels are held by pointer, so this reference stays valid when more are added.
  return *Labels.back();
}

TReportLabel& TReportBand::AddDataLabel(const std::string& LabelName, const std::string& Field,
                                        double X, double Y, double Width, TFontSpec Font) {
  TReportLabel& label = AddLabel(LabelName, {}, X, Y, Width, std::move(Font));
  label.DataField = Field;
  return label;
}

TReportShape& TReportBand::AddShape(const std::string& ShapeName, QRectF Rect) {
  auto shape = std::make_unique<TReportShape>();
  shape->Name = ShapeName;
  shape->Rect = Rect;
  Shapes.push_back(std::move(shape));
  return *Shapes.back();
}

TReportBand& TReportBand::AddChild(const std::string& ChildName, double ChildHeight) {
  // The report owns the child; the parent keeps a plain pointer to it. Run does not ask for the
  // Child kind, so the band prints only by way of its parent.
  TReportBand& child = owner_.AddBand(ChildName, TBandKind::Child, ChildHeight);
  Children.push_back(&child);
  return child;
}

// ---- the report ----

TReport::TReport(std::string ReportName) : Name(std::move(ReportName)) {}
TReport::~TReport() = default;

TReportBand& TReport::AddBand(const std::string& BandName, TBandKind Kind, double Height) {
  bands_.push_back(std::make_unique<TReportBand>(*this, BandName, Kind, Height));
  return *bands_.back();
}

TReportBand* TReport::Band(const std::string& BandName) const {
  // The first band of that name wins, and a missing one gives null, whereas Label and Shape throw.
  for (const auto& b : bands_)
    if (b->Name == BandName) return b.get();
  return nullptr;
}

TReportLabel& TReport::Label(const std::string& LabelName) const {
  for (const auto& b : bands_)
    for (const auto& l : b->Labels)
      if (l->Name == LabelName) return *l;
  throw Exception(Name + ": no label " + LabelName);
}

TReportShape& TReport::Shape(const std::string& ShapeName) const {
  for (const auto& b : bands_)
    for (const auto& s : b->Shapes)
      if (s->Name == ShapeName) return *s;
  throw Exception(Name + ": no shape " + ShapeName);
}

std::string TReport::LabelText(const TReportLabel& L) const {
  // The order matters: a disabled label is empty whatever else is set, and a page number comes
  // before a field or a caption. The number counts pages of the whole document, so it runs on
  // through the reports of a composite.
  if (!L.Enabled) return {};
  if (L.PageNumber) return std::to_string(documentPage_);
  // A data label bound to a field the data set lacks shows nothing.
  if (!L.DataField.empty())
    return DataSet.HasField(L.DataField) ? DataSet.FieldByName(L.DataField) : "";
  return L.Caption;
}

// Lays one report's bands out on pages.
class TReportRenderer {
 public:
  TReportRenderer(TReport& Report, TReportDocument& Document) : r_(Report), doc_(Document) {}

  void Run() {
    // Counts pages within this report, so the first-page header setting applies afresh to each
    // report of a composite.
    r_.pageNumber_ = 0;
    // Runs before the cursor is set and the footer looked up, so the handler can still change the
    // data or the bands.
    if (r_.OnStartRun) r_.OnStartRun(r_);
    // Data labels in the page header and title take their values from the first row.
    r_.DataSet.First();
    for (const auto& b : r_.bands_)
      if (b->Kind == TBandKind::PageFooter) footer_ = b.get();
    StartPage();
    PrintKind(TBandKind::Title);
    PrintKind(TBandKind::ColumnHeader);
    // Goes back to the first row whatever the title or header steps did to the cursor.
    for (r_.DataSet.First(); !r_.DataSet.Eof(); r_.DataSet.Next()) PrintKind(TBandKind::Detail);
    // The cursor is past the last row by now, so data labels in a summary come out empty; totals
    // have to be set as captions.
    PrintKind(TBandKind::Summary);
    EndPage(true);
  }

 private:
  TReport& r_;
  TReportDocument& doc_;
  TReportBand* footer_ = nullptr;
  TPage* page_ = nullptr;
  double y_ = 0;

  double Bottom() const {
    // The lowest point a band may reach. A page 792 high with a bottom margin of 36 and a footer
    // of 20 leaves 792 - 36 - 20 = 736.
    return r_.PageSize.height() - r_.MarginBottom -
           (footer_ && footer_->Enabled ? footer_->Height : 0);
  }

  void StartPage() {
    ++r_.pageNumber_;
    doc_.Pages.emplace_back();
    r_.documentPage_ = static_cast<int>(doc_.Pages.size());
    // Adding a page can move the others in memory, so the pointer is taken anew after the append.
    page_ = &doc_.Pages.back();
    page_->Size = r_.PageSize;
    y_ = r_.MarginTop;
    if (r_.pageNumber_ > 1 || r_.FirstPageHeader) PrintKind(TBandKind::PageHeader);
  }

  void EndPage(bool last) {
    if (footer_ && (!last || r_.LastPageFooter)) {
      // Bottom() leaves out the footer's height, which makes it the footer's upper edge.
      y_ = Bottom();
      PrintBand(*footer_, false);
    }
  }

  void PrintKind(TBandKind kind) {
    // Bands of one kind print in the order they were added. Headers and footers may not break the
    // page: they are printed while a page is being started or ended, and a break there would start
    // another.
    for (const auto& b : r_.bands_)
      if (b->Kind == kind)
        PrintBand(*b, kind != TBandKind::PageHeader && kind != TBandKind::PageFooter);
  }

  // Prints the band (unless its before-print step skips it), then its children.
  void PrintBand(TReportBand& band, bool mayBreak) {
    // A disabled band takes its children with it. One skipped by its before-print step does not:
    // its children still print.
    if (!band.Enabled) return;
    bool print = true;
    // Called before the texts are read, so the step can change captions or label settings for this
    // row.
    if (band.BeforePrint) band.BeforePrint(band, print);
    if (print) {
      // The texts and the height the band takes in this row.
      std::vector<std::pair<const TReportLabel*, std::string>> texts;
      double height = band.Height;
      for (const auto& l : band.Labels) {
        const std::string t = r_.LabelText(*l);
        // An empty text takes no room and leaves no cell in the saved output.
        if (t.empty()) continue;
        texts.emplace_back(l.get(), t);
        // A stretching label at top 4 with 36 points of text makes a band of 20 grow to 40.
        if (l->AutoStretch) height = std::max(height, l->Rect.top() + TextHeight(*l, t));
      }
      // A band already at the top margin stays, however tall it is, since a new page would offer
      // no more room and leave this one blank. The half point absorbs rounding in y_.
      if (mayBreak && y_ + height > Bottom() && y_ > r_.MarginTop + 0.5) {
        EndPage(false);
        StartPage();
      }
      Place(band, texts, height);
    }
    // Children decide on a page break for themselves, so one can land on the page after its
    // parent.
    for (TReportBand* child : band.Children) PrintBand(*child, mayBreak);
  }

  void Place(const TReportBand& band,
             std::vector<std::pair<const TReportLabel*, std::string>>& texts, double height) {
    const double x0 = r_.MarginLeft;
    const double width = r_.PageWidth();
    // Shapes keep the size they were given; they do not grow with a stretched band.
    for (const auto& s : band.Shapes)
      page_->Boxes.push_back({s->Rect.translated(x0, y_), s->Fill, s->FrameWidth * kPixel});
    if (band.FrameTop)
      page_->Lines.push_back({{x0, y_}, {x0 + width, y_}, band.FrameWidth * kPixel});
    if (band.FrameBottom)
      page_->Lines.push_back(
          {{x0, y_ + height}, {x0 + width, y_ + height}, band.FrameWidth * kPixel});
    // Puts the cells in reading order for the save filters. PlainText depends on it, as it can
    // only pad a line forward to the next column.
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
      return a.first->Rect.left() < b.first->Rect.left();
    });
    TRenderedBand rendered{band.Name, band.Kind, {}, {}};
    for (const auto& [label, t] : texts) {
      QRectF rect = label->Rect.translated(x0, y_);
      if (label->AutoStretch) rect.setHeight(TextHeight(*label, t));
      // A centred label without a width is centred between the margins.
      if (label->Align == TLabelAlign::Center && label->Rect.width() <= 0)
        rect = QRectF(x0, rect.top(), width, rect.height());
      // Text from a field is clipped to its label, so a long value cannot run into the next
      // column. Fixed captions may run over.
      page_->Texts.push_back({rect, t, label->Font, label->Align, label->AutoStretch,
                              !label->DataField.empty() && rect.width() > 0});
      rendered.Texts.push_back(t);
      rendered.Columns.push_back(label->Rect.left());
    }
    page_->Bands.push_back(std::move(rendered));
    // Advances by the stretched height, so the next band starts below the wrapped text.
    y_ += height;
  }
};

void TReport::Render(TReportDocument& Document) {
  // In a composite the first report to render names the document; later ones find the title set.
  if (Document.Title.empty()) Document.Title = Title.empty() ? Name : Title;
  TReportRenderer(*this, Document).Run();
}

TReportDocument TReport::Render() {
  TReportDocument document;
  Render(document);
  return document;
}

TReportDocument TCompositeReport::Render() {
  std::vector<TReport*> reports;
  if (OnAddReports) OnAddReports(reports);
  TReportDocument document;
  // The reports add their pages to one document, each starting on a new page.
  for (TReport* r : reports) r->Render(document);
  return document;
}

// ---- painting ----

void TReportDocument::PaintPage(QPainter& Painter, int Index, double Scale) const {
  if (Index < 0 || Index >= static_cast<int>(Pages.size())) return;
  const TPage& page = Pages[static_cast<size_t>(Index)];
  Painter.save();
  // Positions and line widths stay in points, and the painter turns them into device pixels.
  Painter.scale(Scale, Scale);
  // Boxes come first, then lines, then text, so a filled box cannot cover what is written on it.
  for (const TDrawBox& b : page.Boxes) {
    Painter.setPen(b.FrameWidth > 0 ? QPen(Qt::black, b.FrameWidth) : QPen(Qt::NoPen));
    Painter.setBrush(b.Fill);
    Painter.drawRect(b.Rect);
  }
  Painter.setBrush(Qt::NoBrush);
  for (const TDrawLine& l : page.Lines) {
    Painter.setPen(QPen(Qt::black, l.Width));
    Painter.drawLine(l.From, l.To);
  }
  Painter.setPen(Qt::black);
  for (const TDrawText& t : page.Texts) {
    // Fonts are sized for the page's points whatever the device's resolution.
    QFont font = MakeFont(t.Font);
    // A size in points would be converted by the device's resolution and then scaled again by the
    // painter. In pixels it is scaled once: 12 stays 12 points. Qt does not accept a size of 0,
    // hence the minimum of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(t.Font.Size))));
    Painter.setFont(font);
    int flags = QtAlign(t.Align) | Qt::AlignTop | (t.Wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    if (!t.Clip) flags |= Qt::TextDontClip;
    Painter.drawText(t.Rect, flags, ui::ToQString(t.Text));
  }
  Painter.restore();
}

void TReportDocument::PrintTo(QPagedPaintDevice& Device) const {
  if (Pages.empty()) return;
  QPainter painter(&Device);
  // Device pixels to a point: 300 / 72 = 4.17.
  const double scale = Device.logicalDpiX() / 72.0;
  for (size_t i = 0; i < Pages.size(); ++i) {
    // The device starts on its first page, so a new one is needed only between pages.
    if (i > 0) Device.newPage();
    PaintPage(painter, static_cast<int>(i), scale);
  }
}

void TReportDocument::Print(print::TPrinter& Printer) const {
  if (Pages.empty()) return;
  const QSizeF first = Pages.front().Size;
  // The first page decides the orientation of the whole job. It is set before the job opens and
  // before the sheet is measured.
  Printer.SetOrientation(first.width() > first.height() ? print::TOrientation::Landscape
                                                        : print::TOrientation::Portrait);
  if (!Title.empty()) Printer.SetTitle(Title);
  // If painting throws, the guard closes the job on the way out.
  print::TPrintJob job(Printer);
  const double scale = Printer.DpiX() / 72.0;
  // The canvas starts at the printable area; pages are laid out on the whole sheet.
  const QPointF offset((Printer.PhysicalWidth() - Printer.PageWidth()) / 2.0,
                       (Printer.PhysicalHeight() - Printer.PageHeight()) / 2.0);
  for (size_t i = 0; i < Pages.size(); ++i) {
    if (i > 0) Printer.NewPage();
    QPainter& canvas = Printer.Canvas();
    canvas.save();
    // Half the unprintable width is taken as the margin on one side. A sheet 2550 wide with 2450
    // printable gives 50, and the page's origin moves 50 pixels left of the canvas.
    canvas.translate(-offset);
    PaintPage(canvas, static_cast<int>(i), scale);
    canvas.restore();
    Printer.Note(QRect(0, 0, Printer.PageWidth(), Printer.PageHeight()),
                 "report page " + std::to_string(i + 1));
  }
  job.End();
}

// ---- save filters ----

std::string TReportDocument::CsvText() const {
  // Bands without text, such as plain rules, add no row. Page headers and footers are bands like
  // the others, so their rows repeat with the pages.
  TTable table;
  for (const TPage& p : Pages)
    for (const TRenderedBand& b : p.Bands)
      if (!b.Texts.empty()) table.push_back(b.Texts);
  // The qualified name reaches the free function; a bare CsvText would find this member.
  return report::CsvText(table);
}

std::string TReportDocument::PlainText() const {
  // Each band one line; a text starts at its label's column (a character about 6 points wide).
  std::string out;
  for (size_t i = 0; i < Pages.size(); ++i) {
    // A form feed separates the pages.
    if (i > 0) out += "\f";
    for (const TRenderedBand& b : Pages[i].Bands) {
      std::string line;
      for (size_t t = 0; t < b.Texts.size(); ++t) {
        const size_t column = static_cast<size_t>(b.Columns[t] / 6.0);
        // A label 120 points from the left starts in column 20. If the text before it already
        // reaches that far, a single space parts the two and nothing is cut off.
        if (line.size() < column) line.resize(column, ' ');
        else if (!line.empty()) line += ' ';
        line += text::StringReplace(b.Texts[t], "\r\n", " ");
      }
      out += line + "\r\n";
    }
  }
  return out;
}

std::string TReportDocument::HtmlText() const {
  std::string out = "<html><head><title>" + HtmlEscape(Title) + "</title></head><body>\r\n";
  for (size_t i = 0; i < Pages.size(); ++i) {
    out += "<table class=\"page\" border=0 cellspacing=0 cellpadding=2>\r\n";
    for (const TRenderedBand& b : Pages[i].Bands) {
      out += "<tr>";
      // The text is escaped first and its line breaks are replaced afterwards; the other way round
      // the break tags would be escaped too.
      for (const std::string& t : b.Texts)
        out += "<td>" + text::StringReplace(HtmlEscape(t), "\r\n", "<br>") + "</td>";
      out += "</tr>\r\n";
    }
    out += "</table><hr>\r\n";
  }
  return out + "</body></html>\r\n";
}

bool TReportDocument::SaveToFile(const std::string& Path) const {
  // Upper case makes the match ignore case. For an unknown extension nothing is written and the
  // result is false, which the preview uses to add one and try again.
  const std::string ext = text::UpperCase(std::filesystem::path(Path).extension().string());
  if (ext == ".CSV") rtl::WriteFileAtomic(Path, CsvText());
  else if (ext == ".TXT") rtl::WriteFileAtomic(Path, PlainText());
  else if (ext == ".HTM" || ext == ".HTML") rtl::WriteFileAtomic(Path, HtmlText());
  else return false;
  return true;
}

}  // namespace corvinel::report
