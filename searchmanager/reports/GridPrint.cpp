/*
 * Prints the results grid through the process-wide printer and builds the text of its page
 * headers. PrintResultsGrid works out margins, columns and rows first, hands the layout to
 * OnLayout, then opens the job and loops over pages, asking OnPageBegin for the header lines
 * before it draws the heading row and as many rows as fit. GridPrintPageHeader makes such lines
 * from the view and a TGridPrintHeading, whose PrintableWidth has to be the width OnLayout
 * delivered if centred text is to match the page. Positions and widths are printer pixels.
 */
#include "searchmanager/reports/GridPrint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "core/Criteria.h"
#include "platform/print/Printer.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtText.h"
#include "searchmanager/reports/PrintWindow.h"
#include "searchmanager/reports/ResultsView.h"

namespace corvinel {
namespace {

// Case and outer blanks do not count, so " true " passes; "1", "yes" and an empty text are false.
bool IsTrue(const std::string& value) { return text::UpperCase(text::Trim(value)) == "TRUE"; }

// The effective-from date of a set; an empty one becomes "..." in the set itself.
std::string EffectiveFrom(TSearchSet& set) {
  if (set.MDYEffectiveDateFrom().empty()) set.MDYEffectiveDateFrom() = "...";
  return set.MDYEffectiveDateFrom();
}

// The heading of every page, and the print job's title.
std::string GridPrintTitle(const TResultsView& View) {
  return "SEARCH MANAGER " + text::UpperCase(text::Trim(View.County())) + " SEARCH RESULTS";
}

}  // namespace

std::string SearchDescription(const TSearchSet* Set) {
  return Set && Set->Criteria() ? text::Trim(Set->Criteria()->Describe()) : std::string();
}

// The set must have criteria, since they are read directly here. The Auto Chain part appears only
// if the display options ask for it, and absent search options then read as "Off".
std::string MultisHeaderLine(TSearchSet& Set) {
  std::string line = "Searched at: " + Set.DateRun() + "  for: " + SearchDescription(&Set) +
                     "  Date range: " + EffectiveFrom(Set) + " - " + Set.MDYEffectiveDateTo();
  const TCriteria& criteria = *Set.Criteria();
  if (IsTrue(criteria.DisplayOptions().SearchWithAutoChain()))
    line += criteria.SearchOptions() && IsTrue(criteria.SearchOptions()->UseAutoChain())
                ? "  Auto Chain: On"
                : "  Auto Chain: Off";
  return line + ";";
}

std::vector<std::string> GridPrintPageHeader(
    const TResultsView& View, const TGridPrintHeading& Heading, int Page, const TTextWidth& Width,
    const std::function<void(std::vector<std::string>&)>& MultisHeader) {
  // One pixel more than a space keeps the divisor above zero and lets padding fall short rather
  // than run over: with a 5-pixel space, a gap of 240 pixels becomes 240 / 6 = 40 spaces, 200
  // pixels in print.
  const int blank = Width(" ") + 1;
  auto gap = [&](int width) {
    return std::string(static_cast<size_t>(std::max(0, width / blank)), ' ');
  };
  auto centred = [&](const std::string& t) {
    return gap(Heading.PrintableWidth / 2 - Width(t) / 2) + t;
  };
  // Two texts that together exceed the printable width get no gap and touch each other.
  auto spread = [&](const std::string& l, const std::string& r) {
    return l + gap(Heading.PrintableWidth - Width(l) - Width(r)) + r;
  };
  std::vector<std::string> lines;
  lines.push_back(centred(GridPrintTitle(View)));
  if (Heading.FirstPage) lines.push_back(centred("Total Indexes Listed: " + Heading.TotalListed));
  lines.push_back(spread(Heading.OrderNo.empty() ? "" : "Order No.: " + Heading.OrderNo,
                         "Page: " + std::to_string(Page)));
  const ui::TUiGridModel& grid = View.Grid();
  // Row 0 holds the column headings; a negative sort column means no sorting, and the name stays
  // blank.
  const std::string sorted = grid.SortColumn() >= 0 ? grid.Cell(grid.SortColumn(), 0) : "";
  lines.push_back(spread(
      "User: " + View.UserName() +
          "    Sorted By: " + (grid.SortDescending() ? "Descending By " : "Ascending By ") + sorted,
      text::Trim("Date: " + rtl::FormatDateTime("mm/dd/yyyy h:mm AM/PM", rtl::Now()) + " ")));
  lines.emplace_back();
  TSearchSet* set = View.SearchSet();
  // A non-empty description implies that both the set and its criteria exist, which the
  // dereferences below depend on. With an empty one, MultisHeader adds its lines on the first page
  // alone.
  if (!SearchDescription(set).empty()) {
    lines.push_back("Search Results for: " + set->Criteria()->Describe());
    lines.push_back("Effective Date From: " + EffectiveFrom(*set) +
                    " To: " + set->MDYEffectiveDateTo());
    lines.push_back("Searched at: " + set->DateRun());
  } else if (Heading.FirstPage) {
    MultisHeader(lines);
  }
  lines.emplace_back();
  return lines;
}

void PrintResultsGrid(const TResultsView& View, const TfrmPrint& Dialog,
                      const TGridPrintHooks& Hooks) {
  const ui::TUiGridModel& grid = View.Grid();
  print::TPrinter& printer = print::Printer();

  // Margins are tenths of the page; a negative one, or a pair that leaves no width, is ignored.
  auto fraction = [](float margin, float other) {
    // A margin of 1 is 1 / 10 = 0.1 of the page, 300 pixels of 3000. For 6 and 5 the sum is 1.1,
    // so each call returns 0 and both margins go.
    const double f = margin / 10.0;
    return f < 0 || f + std::max(0.0, other / 10.0) >= 1 ? 0.0 : f;
  };
  const int pageW = printer.PageWidth(), pageH = printer.PageHeight();
  const int left = static_cast<int>(pageW * fraction(Dialog.MarginLeft, Dialog.MarginRight));
  const int right = static_cast<int>(pageW * fraction(Dialog.MarginRight, Dialog.MarginLeft));
  const int top = static_cast<int>(pageH * fraction(Dialog.MarginTop, Dialog.MarginBottom));
  const int bottom = static_cast<int>(pageH * fraction(Dialog.MarginBottom, Dialog.MarginTop));
  const int printableWidth = pageW - left - right;

  // The visible layout columns, each 4 pixels wider, shrunk to one page wide.
  std::vector<int> columns;
  double total = 0;
  // Column widths count 96 pixels to the inch: on a 600 dpi printer the factor is 6.25, and a
  // column of 76 + 4 pixels takes 500.
  const double toPrinter = printer.DpiX() / 96.0;
  for (int c = View.FirstLayoutColumn(); c < grid.ColCount(); ++c)
    if (grid.Column(c).Visible) {
      columns.push_back(c);
      total += (View.ColumnWidth(c) + 4) * toPrinter;
    }
  // Columns are only ever made narrower: 8000 pixels on a printable 6000 give 0.75, while a total
  // that fits keeps 1.
  const double shrink = total > printableWidth ? printableWidth / total : 1.0;

  // The rows: all, or the ticked records (their continuation rows carry no box and stay out).
  std::vector<int> rows;
  int ticked = 0;
  // Row 0 is the heading row and is drawn on each page, so it never enters the list. Ticks are
  // counted even when all rows print, because OnLayout reports them either way.
  for (int r = 1; r < grid.RowCount(); ++r) {
    const bool tick = grid.HasCheckBox(0, r) && grid.Checked(0, r);
    ticked += tick;
    if (!Dialog.Selected || tick) rows.push_back(r);
  }
  Hooks.OnLayout(printableWidth, ticked);

  // The printer is the process's: the last job's title would stay.
  printer.SetTitle(GridPrintTitle(View));
  print::TPrintJob job(printer);
  QPainter& canvas = printer.Canvas();
  QFont headerFont("Arial");
  headerFont.setPointSizeF(10);
  QFont cellFont("Arial");
  // The text shrinks with the columns, 9 points at 0.75 becoming 6.75, but stops at 4 points;
  // beyond that the clip in drawRow cuts what no longer fits.
  cellFont.setPointSizeF(std::max(4.0, 9 * shrink));
  // No ligatures: the printed text stays searchable as the letters it was given.
  headerFont.setStyleStrategy(QFont::PreferNoShaping);
  cellFont.setStyleStrategy(QFont::PreferNoShaping);
  // Measured on the printer's device, so heights and widths come out in printer pixels and not in
  // screen pixels.
  const QFontMetrics headerMetrics(headerFont, canvas.device());
  const QFontMetrics cellMetrics(cellFont, canvas.device());
  const auto width = [&](const std::string& s) {
    return headerMetrics.horizontalAdvance(ui::ToQString(s));
  };
  const int extra =
      Dialog.Spacing > 0 ? cellMetrics.boundingRect("Wq").height() * Dialog.Spacing : 0;
  // Two lines at a spacing of 60 with a descent of 12 and an extra of 55 make 120 + 12 + 55 = 187
  // pixels. The heading row gets no extra.
  auto rowHeight = [&](int r) {
    const int lines = std::max(1, grid.RowLines(r));
    return lines * cellMetrics.lineSpacing() + cellMetrics.descent() + (r > 0 ? extra : 0);
  };
  auto drawRow = [&](int r, int y, int h) {
    double x = left;
    for (int c : columns) {
      const double w = (View.ColumnWidth(c) + 4) * toPrinter * shrink;
      const QRectF cell(x, y, w, h);
      canvas.setPen(QPen(Qt::gray, 0));
      canvas.drawRect(cell);
      canvas.setPen(Qt::black);
      canvas.setFont(cellFont);
      if (r == 0) {
        QFont bold = cellFont;
        bold.setBold(true);
        canvas.setFont(bold);
      }
      // Save and restore confine the clip to this cell; otherwise it would also cut the next
      // cell's frame.
      canvas.save();
      canvas.setClipRect(cell);
      // Headings stay left as on screen; the cells keep their column's alignment.
      const Qt::Alignment align =
          r == 0 ? (Qt::AlignLeft | Qt::AlignTop) : ui::ToAlignment(grid.Column(c).Alignment);
      canvas.drawText(cell.adjusted(3, 1, -2, 0), align,
                      ui::ToQString(text::StringReplace(grid.Cell(c, r), "\r\n", "\n")));
      canvas.restore();
      x += w;
    }
  };

  int page = 1;
  size_t next = 0;
  while (true) {
    int y = top;
    canvas.setFont(headerFont);
    canvas.setPen(Qt::black);
    for (const std::string& line : Hooks.OnPageBegin(page, width)) {
      canvas.drawText(QPoint(left, y + headerMetrics.ascent()), ui::ToQString(line));
      y += headerMetrics.lineSpacing();
    }
    const int headingHeight = rowHeight(0);
    drawRow(0, y, headingHeight);
    y += headingHeight;
    const size_t first = next;
    while (next < rows.size()) {
      const int h = rowHeight(rows[next]);
      // The test on first lets a page take at least one row, even one taller than the page;
      // without it such a row would start new pages forever.
      if (y + h > pageH - bottom && next > first) break;
      drawRow(rows[next], y, h);
      y += h;
      ++next;
    }
    printer.Note(QRect(left, top, printableWidth, y - top), "results page " + std::to_string(page));
    // Tested after drawing, so an empty row list still gives one page with header and headings,
    // and no blank page follows the last row.
    if (next >= rows.size()) break;
    printer.NewPage();
    ++page;
  }
  job.End();
}

}  // namespace corvinel
