// Printing the results: the "Print/Export" dialog, the grid on the printer with its page header,
// the export by extension, and the Legacy and Base reports of the searches under the selected
// node, previewed and printed as one document.
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/print/Printer.h"
#include "platform/report/Preview.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/Tree.h"
#include "searchmanager/BaseReport.h"
#include "searchmanager/LegacyReport.h"
#include "searchmanager/PrintWindow.h"
#include "searchmanager/ResultsFrame.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"

namespace corvinel {
namespace {

// Case and surrounding blanks do not matter: " true " counts, while "1", "YES" and an empty text
// do not.
bool IsTrue(const std::string& value) { return text::UpperCase(text::Trim(value)) == "TRUE"; }

// A null set, a set without criteria and a blank description all give an empty text. A non-empty
// result therefore also proves that the set and its criteria exist.
std::string Description(TSearchSet* set) {
  return set && set->Criteria() ? text::Trim(set->Criteria()->Describe()) : std::string();
}

// The effective-from date of a set; an empty one becomes "..." in the set itself.
std::string EffectiveFrom(TSearchSet& set) {
  if (set.MDYEffectiveDateFrom().empty()) set.MDYEffectiveDateFrom() = "...";
  return set.MDYEffectiveDateFrom();
}

// One search a report run or the group header prints: its tree node (null for a frame outside
// a search tree), its set and the frame that shows it.
struct TPrintedSearch {
  ui::TTreeNode* Node = nullptr;
  // Not null in the entries PrintedSearches returns.
  TSearchSet* Set = nullptr;
  // Can be null; FillHeader and RunReports then use the values of the frame that started the run.
  TfraSMResults* Frame = nullptr;
};

// The first selected node and the nodes under it: its children and itself in index order, or
// every node when it is "All". A frame outside a tree prints its own set.
std::vector<TPrintedSearch> PrintedSearches(TfraSMResults& frame, ui::TTreeNode*& selected) {
  std::vector<TPrintedSearch> searches;
  TfraSearchManager* manager = frame.SearchManager;
  // Also handed back to the caller, for whom null means there is no tree or nothing is selected in
  // it.
  selected = manager ? manager->tvSearches().Selected() : nullptr;
  if (!selected) {
    if (frame.SearchSet) searches.push_back({nullptr, frame.SearchSet, &frame});
    return searches;
  }
  for (ui::TTreeNode* node : manager->tvSearches().Nodes()) {
    // Only one level below the selected node is taken, so grandchildren stay out unless the
    // selection is AllNode.
    if (!(node == selected || node->Parent() == selected || selected == manager->AllNode)) continue;
    TSearchNode* object = TfraSearchManager::NodeObject(node);
    if (!object) continue;
    TSearchSet* set = object->GetSearchSet();
    // Drops nodes whose set is null, has no criteria or describes nothing, since their report
    // would have no search to name.
    if (Description(set).empty()) continue;
    searches.push_back({node, set, object->Results});
  }
  return searches;
}

// 0 "Parties", 1 "Properties", 2 any other group.
int TreeGroup(const TfraSMResults& frame, ui::TTreeNode* node) {
  // A frame outside a tree counts as group 2 and so gets the "Other" titles.
  if (!node || !frame.SearchManager) return 2;
  if (node->Parent() == frame.SearchManager->PartiesNode) return 0;
  if (node->Parent() == frame.SearchManager->PropertiesNode) return 1;
  return 2;
}

// Indexed by the result of TreeGroup, as is kBaseTitles, so the order of both must match its 0, 1
// and 2.
const char* const kLegacyTitles[] = {"SearchManager Parties Search Results", "SearchManager Properties Search Results",
                                     "SearchManager Other Search Results"};
const char* const kBaseTitles[] = {"Base Report Parties Search Results", "Base Report Properties Search Results",
                                   "Base Report Other Search Results"};
// In the order of LandFieldSlots. RunReports takes the first seven captions from here; slots 7 and
// 8 share labels and are tested as a pair.
const char* const kSlotCaptions[] = {"Lot", "Block", "Section", "Twnshp", "Range", "ARB", "QTR", "Plat Book", "Plat Page"};

// The header labels of one search's report.
void FillHeader(TResultsReport& report, const TfraSMResults& frame, const TPrintedSearch& search, bool selectedOnly,
                const std::string& orderNo) {
  // Stands in when a search has no criteria or options. It is a local because the reference below
  // may refer to it until the function ends.
  const TSearchOptions empty;
  const TCriteria* criteria = search.Set->Criteria();
  const TSearchOptions& options = criteria && criteria->SearchOptions() ? *criteria->SearchOptions() : empty;
  // Filter name and record count come from the search's own frame, while user and county come from
  // the frame that started the run.
  const TfraSMResults& own = search.Frame ? *search.Frame : frame;
  report.SetLabel("lblFilter", text::UpperCase(own.Filter.KindName()));
  report.SetLabel("lblPrinted", selectedOnly ? "Selected" : "ALL");
  // Only "0" reads as Off; an empty value counts as On.
  report.SetLabel("lblAR", text::UpperCase(text::Trim(options.UseAR())) == "0" ? "Off" : "On");
  const std::string docTypes = text::Trim(options.DocTypes());
  report.SetLabel("lblDocTypes", docTypes.empty() ? "ALL" : docTypes);
  const bool autoChainShown = criteria && IsTrue(criteria->DisplayOptions().SearchWithAutoChain());
  // Labels that apply to name searches alone are blanked here together with their captions, so no
  // caption is left without a value.
  if (!criteria || criteria->SearchType() != "NAME") {
    report.Blank({"QRLabel19", "lblType", "QRLabel20", "lblSource"});
    // The auto chain line needs both a search directly under PropertiesNode and the display option
    // set to TRUE; otherwise its caption goes too.
    if (TreeGroup(frame, search.Node) == 1 && autoChainShown)
      report.SetLabel("lblAutoChain", IsTrue(options.UseAutoChain()) ? "On" : "Off");
    else
      report.Blank({"QRLabel11", "lblAutoChain"});
    report.Blank({"QRLabel15", "lblLegacy", "QRLabel17", "lblInitial", "QRLabel18", "lblNickname", "QRLabel2",
                  "lblSoundex", "QRLabel3", "lblThreshold"});
  } else {
    const std::string types = text::Trim(options.NameTypes()), source = text::Trim(options.Source());
    report.SetLabel("lblType", types.empty() ? "ALL" : types);
    report.SetLabel("lblSource", source.empty() ? "ALL" : source);
    report.Blank({"QRLabel11", "lblAutoChain"});
    report.SetLabel("lblLegacy", IsTrue(options.UseLegacy()) ? "On" : "Off");
    report.SetLabel("lblInitial", IsTrue(options.UseInitial()) ? "On" : "Off");
    report.SetLabel("lblNickname", IsTrue(options.UseNickName()) ? "On" : "Off");
    // The threshold means something only while soundex is on, so the other branch blanks its
    // caption and value.
    if (TextToBool(options.UseSoundex())) {
      report.SetLabel("lblSoundex", "TRUE");
      report.SetLabel("lblThreshold", options.SoundexMatchingPercent() + "%");
    } else {
      report.SetLabel("lblSoundex", "FALSE");
      report.Blank({"QRLabel3", "lblThreshold"});
    }
  }
  // The heading row is not a record: 13 grid rows print as "12 Records Found".
  report.SetLabel("lblRecsFnd", std::to_string(own.grdResults().Grid().RowCount() - 1) + " Records Found");
  report.SetLabel("lblOrderNo", orderNo);
  // Blanks the caption along with the empty number.
  if (orderNo.empty()) report.Blank({"QRLabel1", "lblOrderNo"});
  report.SetLabel("lblDateTime", rtl::DateTimeToStr(rtl::Now()));
  report.SetLabel("lblDateTimeOfRun", UTCTextToLocalText(search.Set->DateRun()));
  report.SetLabel("lblEffDateTo", search.Set->MDYEffectiveDateTo());
  report.SetLabel("lblUser", frame.UserName);
  report.SetLabel("lblCounty", text::Trim(frame.County));
  report.SetLabel("lblSearchCriteria", criteria ? criteria->Describe() : "");
}

// One report per printed search, each over this frame's rowset file, previewed as one document.
// Make gives a new report set up for its kind; Prepare finishes it after the rowset is loaded.
void RunReports(TfraSMResults& frame, bool legacy, const std::string& orderNo, TfrmPrint& dialog,
                const std::function<std::unique_ptr<TResultsReport>()>& make) {
  const bool selectedOnly = dialog.Selected;
  frame.Reports.clear();
  ui::TTreeNode* selected = nullptr;
  const std::vector<TPrintedSearch> searches = PrintedSearches(frame, selected);
  // The loop below reuses this one frame for each search, so its set and filter are noted here and
  // put back before the preview.
  TSearchSet* const ownSet = frame.SearchSet;
  const uint8_t ownFilter = frame.Filter.Kind;
  const bool ownSelectedOnly = frame.Filter.Kind == 1;
  // Empties frame.Reports on every way out, exceptions included. It is declared before the
  // composite, so the composite, which works with plain pointers to those reports, is destroyed
  // first.
  struct TRestore {
    TfraSMResults& frame;
    ~TRestore() { frame.Reports.clear(); }
  } restore{frame};

  int number = 0;
  for (const TPrintedSearch& search : searches) {
    // A node is present only when the search came from the tree, so SearchManager is not null
    // here.
    if (search.Node) frame.SearchManager->tvSearches().SetSelected(search.Node);
    // The rows the search's own frame shows under its filter, as the report's "Filter:" says.
    const uint8_t kind = search.Frame ? search.Frame->Filter.Kind : ownFilter;
    frame.LoadSearchSet(search.Set, false);
    // The rows must match the wanted filter before the header is filled and the rowset written; if
    // the load already left that filter in place, the refill is spared.
    if (frame.Filter.Kind != kind) {
      frame.Filter.Kind = kind;
      frame.FillRows();
    }
    std::unique_ptr<TResultsReport> report = make();
    report->Name = "COF_Rep" + std::to_string(number++);
    FillHeader(*report, frame, search, selectedOnly, orderNo);
    const int group = TreeGroup(frame, search.Node);
    report->SetLabel("lblRepTitle", legacy ? kLegacyTitles[group] : kBaseTitles[group]);
    report->Title = report->LabelCaption("lblRepTitle");
    // Loaded into the report at once, since the next pass fills the frame with another search.
    report->DataSet.LoadFromFile(frame.WriteRowsetFile(legacy, selectedOnly));
    if (legacy) {
      // Parties reports, group 0, sort by "DATESORT DESC" alone; the other groups get "SORTING
      // ASC, DATESORT DESC".
      report->DataSet.SetSort(std::string(group != 0 ? "SORTING ASC, " : "") + "DATESORT DESC");
      // Both name lists run in slot order: slot 0 fills lblField1 and lblLot with "Lot", or with
      // an empty text when that slot is not in use.
      const char* pageNames[] = {"lblField1", "lblField2", "lblField3", "lblField4", "lblField5", "lblField6", "lblField7"};
      const char* titleNames[] = {"lblLot", "lblBlock", "lblSection", "lblTownship", "lblRange", "lblArb", "lblQtr"};
      for (int s = 0; s < 7; ++s) {
        const std::string caption = frame.LandFieldSlots[static_cast<size_t>(s)] ? kSlotCaptions[s] : "";
        report->SetLabel(pageNames[s], caption);
        report->SetLabel(titleNames[s], caption);
      }
      // Plat book and plat page share these labels, so they are blanked only when neither slot is
      // in use.
      if (!frame.LandFieldSlots[7] && !frame.LandFieldSlots[8]) report->Blank({"lblField8Field9", "lblPlatBkPg", "QRLabel25"});
    }
    // The frame owns the reports from here on; the composite gets plain pointers to them.
    frame.Reports.push_back(std::move(report));
  }

  report::TCompositeReport composite;
  composite.OnAddReports = [&](std::vector<report::TReport*>& reports) {
    for (const auto& r : frame.Reports) reports.push_back(r.get());
  };
  // The node selected before shows again, with the rows its filter showed.
  if (selected) frame.SearchManager->tvSearches().SetSelected(selected);
  // A selected node without a search object leaves this null, and the frame then gets back the set
  // it had before the run.
  TSearchNode* selectedObject = selected ? TfraSearchManager::NodeObject(selected) : nullptr;
  frame.LoadSearchSet(selectedObject ? selectedObject->GetSearchSet() : ownSet, ownSelectedOnly);
  // Set after the load and before FillRows, so the rows are rebuilt under the filter the user had
  // chosen.
  frame.Filter.Kind = ownFilter;
  frame.FillRows();
  // Comes last, when the frame already shows its former rows. The reports still exist at this
  // point because they are cleared only on return.
  report::Preview(composite.Render());
}

}  // namespace

void TfraSMResults::PrintResults(const std::string& OrderNo_, const std::string& EffectiveDate_) {
  OrderNo = OrderNo_;
  EffectiveDate = EffectiveDate_;
  // Leaves out the heading row. PrintGrid replaces this figure when only ticked records print.
  TotalListed = std::to_string(grdResults().Grid().RowCount() - 1);
  TfrmPrint dialog;
  // The alternate printer settings come from the search's options and must be in the dialog before
  // it opens. Without options the dialog keeps its defaults.
  if (SearchSet && SearchSet->Criteria() && SearchSet->Criteria()->SearchOptions()) {
    const TSearchOptions& options = *SearchSet->Criteria()->SearchOptions();
    dialog.AltPrinterSwitch = options.EnableAlternatePrinter();
    dialog.AltPrinterDriver = options.AlternatePrintDriver();
    dialog.AltPrinterLabel = options.AlternatePrintLabel();
  }
  // A cancelled dialog prints nothing, though the order number, date and total above are already
  // stored in the frame.
  if (!dialog.Execute()) return;
  switch (dialog.ReportKind()) {
    case 1: RunLegacyReport(OrderNo, EffectiveDate, dialog); break;
    case 2: RunBaseReport(OrderNo, EffectiveDate, dialog); break;
    // Any kind other than 1 and 2 means the grid itself, sent to a file or to the printer.
    default:
      if (dialog.ToFile) ExportToFile(dialog.FileName);
      else PrintGrid(dialog);
  }
}

void TfraSMResults::RunLegacyReport(const std::string& OrderNo_, const std::string&, TfrmPrint& Dialog) {
  RunReports(*this, true, OrderNo_, Dialog, [] { return std::make_unique<TfrmLegacyReport>(); });
}

void TfraSMResults::RunBaseReport(const std::string& OrderNo_, const std::string&, TfrmPrint& Dialog) {
  // The check boxes start from the frame's settings. The user's choices go to this run's reports
  // only and are not written back to the frame.
  TfrmBaseReportOptions options;
  options.cbLegal->setChecked(BaseRepLegal);
  options.cbParty->setChecked(BaseRepParty);
  options.cbRecording->setChecked(BaseRepRecording);
  options.cbUserFields->setChecked(BaseRepUserFields);
  options.cbAddress->setChecked(BaseRepAddress);
  options.cbDoNotShade->setChecked(BaseRepDoNotShade);
  // A cancel here ends the run before any tree node is selected or set loaded.
  if (ui::ShowModal(options) != ui::mrOK) return;
  const bool legal = options.cbLegal->isChecked(), party = options.cbParty->isChecked(),
             recording = options.cbRecording->isChecked(), userFields = options.cbUserFields->isChecked(),
             address = options.cbAddress->isChecked(), doNotShade = options.cbDoNotShade->isChecked();
  // The choices are captured by value and this runs once per search, so the reports of one run are
  // all set up alike.
  RunReports(*this, false, OrderNo_, Dialog, [=] {
    auto report = std::make_unique<TfrmBaseReport>();
    report->ShowLegal = legal;
    report->ShowParty = party;
    report->ShowRecording = recording;
    report->ShowUserFields = userFields;
    report->ShowAddress = address;
    report->DoNotShade = doNotShade;
    return report;
  });
}

std::vector<std::string> TfraSMResults::grdResultsPrintPageBegin(int Page,
                                                                 const std::function<int(const std::string&)>& Width) {
  // Positions are made from spaces, as a header line is plain text. Counting a space one unit
  // wider than measured makes lines come out a little short rather than past the margin. With a
  // space of 3, blank is 4 and a gap of 300 becomes 75 spaces.
  const int blank = Width(" ") + 1;
  auto gap = [&](int width) { return std::string(static_cast<size_t>(std::max(0, width / blank)), ' '); };
  // For a printable width of 800 and a text 200 wide the gap is 400 - 100 = 300. A text wider than
  // the page gives a negative gap, which becomes no spaces.
  auto centred = [&](const std::string& t) { return gap(PrintableWidth / 2 - Width(t) / 2) + t; };
  auto spread = [&](const std::string& l, const std::string& r) { return l + gap(PrintableWidth - Width(l) - Width(r)) + r; };
  std::vector<std::string> lines;
  lines.push_back(centred("SEARCH MANAGER " + text::UpperCase(text::Trim(County)) + " SEARCH RESULTS"));
  // Printed on page one only, so that page can have a taller header than the rest.
  if (FirstPage) lines.push_back(centred("Total Indexes Listed: " + TotalListed));
  lines.push_back(spread(OrderNo.empty() ? "" : "Order No.: " + OrderNo, "Page: " + std::to_string(Page)));
  const ui::TUiGridModel& grid = grdResults().Grid();
  // Row 0 holds the heading of the sorted column; a negative sort column means no sort, and the
  // name stays empty.
  const std::string sorted = grid.SortColumn() >= 0 ? grid.Cell(grid.SortColumn(), 0) : "";
  lines.push_back(spread("User: " + UserName + "    Sorted By: " +
                             (grid.SortDescending() ? "Descending By " : "Ascending By ") + sorted,
                         text::Trim("Date: " + rtl::FormatDateTime("mm/dd/yyyy h:mm AM/PM", rtl::Now()) + " ")));
  lines.emplace_back();
  // A non-empty description guarantees that SearchSet and its criteria can be used in the lines
  // below.
  if (!Description(SearchSet).empty()) {
    lines.push_back("Search Results for: " + SearchSet->Criteria()->Describe());
    lines.push_back("Effective Date From: " + EffectiveFrom(*SearchSet) + " To: " + SearchSet->MDYEffectiveDateTo());
    lines.push_back("Searched at: " + SearchSet->DateRun());
  } else if (FirstPage) {
    // With no description of its own to print, the frame lists the searches of the tree selection,
    // and does so once rather than on each page.
    PrintMultisHeader(lines);
  }
  lines.emplace_back();
  // Cleared last, because both first-page tests above depend on it. PrintGrid sets it again before
  // a new run.
  FirstPage = false;
  return lines;
}

void TfraSMResults::PrintMultisHeader(std::vector<std::string>& Lines) {
  ui::TTreeNode* selected = nullptr;
  // The list follows the same selection rules as the reports. The node handed back in selected is
  // not needed here.
  for (const TPrintedSearch& search : PrintedSearches(*this, selected)) {
    TSearchSet& set = *search.Set;
    std::string line = "Searched at: " + set.DateRun() + "  for: " + Description(&set) +
                       "  Date range: " + EffectiveFrom(set) + " - " + set.MDYEffectiveDateTo();
    const TCriteria& criteria = *set.Criteria();
    // The auto chain part is left out unless the display option is TRUE; when shown, missing
    // search options read as Off.
    if (IsTrue(criteria.DisplayOptions().SearchWithAutoChain()))
      line += criteria.SearchOptions() && IsTrue(criteria.SearchOptions()->UseAutoChain()) ? "  Auto Chain: On"
                                                                                           : "  Auto Chain: Off";
    Lines.push_back(line + ";");
  }
}

void TfraSMResults::PrintGrid(TfrmPrint& Dialog) {
  // Must be set before the first call of grdResultsPrintPageBegin, which prints the total only
  // while it is true and then clears it.
  FirstPage = true;
  ui::TUiGridModel& grid = grdResults().Grid();
  print::TPrinter& printer = print::Printer();

  // Margins are tenths of the page; a negative one, or a pair that leaves no width, is ignored.
  auto fraction = [](float margin, float other) {
    const double f = margin / 10.0;
    // On a page 5000 wide, margins 1 and 2 become 500 and 1000 and leave 3500. Margins 6 and 5 add
    // up to 1.1 of the page, so both calls return 0.
    return f < 0 || f + std::max(0.0, other / 10.0) >= 1 ? 0.0 : f;
  };
  const int pageW = printer.PageWidth(), pageH = printer.PageHeight();
  const int left = static_cast<int>(pageW * fraction(Dialog.MarginLeft, Dialog.MarginRight));
  const int right = static_cast<int>(pageW * fraction(Dialog.MarginRight, Dialog.MarginLeft));
  const int top = static_cast<int>(pageH * fraction(Dialog.MarginTop, Dialog.MarginBottom));
  const int bottom = static_cast<int>(pageH * fraction(Dialog.MarginBottom, Dialog.MarginTop));
  // Kept in the frame because grdResultsPrintPageBegin centres and spreads its lines by it.
  PrintableWidth = pageW - left - right;

  // The visible layout columns, each 4 pixels wider, shrunk to one page wide.
  std::vector<int> columns;
  double total = 0;
  // Screen widths count as 96 dots per inch. At 600 dots per inch the factor is 6.25, so a column
  // of 60 pixels takes (60 + 4) * 6.25 = 400 printer units.
  const double toPrinter = printer.DpiX() / 96.0;
  for (int c = FirstLayoutColumn; c < grid.ColCount(); ++c)
    if (grid.Column(c).Visible) {
      columns.push_back(c);
      total += (grdResults().columnWidth(c) + 4) * toPrinter;
    }
  // A total of 8000 on a width of 6000 gives 0.75. Narrow grids are not stretched, and with no
  // visible column the total is 0 and the division is avoided.
  const double shrink = total > PrintableWidth ? PrintableWidth / total : 1.0;

  // The rows: all, or the ticked records (their continuation rows carry no box and stay out).
  std::vector<int> rows;
  int ticked = 0;
  // Starts at 1 because the heading row is drawn separately on each page.
  for (int r = 1; r < grid.RowCount(); ++r) {
    const bool tick = grid.HasCheckBox(0, r) && grid.Checked(0, r);
    ticked += tick;
    if (!Dialog.Selected || tick) rows.push_back(r);
  }
  // Has to happen before the first page header is built, since that is where the total is printed.
  if (Dialog.Selected) TotalListed = std::to_string(ticked);

  print::TPrintJob job(printer);
  QPainter& canvas = printer.Canvas();
  QFont headerFont("Arial");
  headerFont.setPointSizeF(10);
  QFont cellFont("Arial");
  // The text shrinks with the columns: 0.75 gives 6.75 points. Below a shrink of about 0.44 it
  // stays at 4 points and the clipping in drawRow cuts what does not fit.
  cellFont.setPointSizeF(std::max(4.0, 9 * shrink));
  // No ligatures: the printed text stays searchable as the letters it was given.
  headerFont.setStyleStrategy(QFont::PreferNoShaping);
  cellFont.setStyleStrategy(QFont::PreferNoShaping);
  // Measured against the canvas's device, so text sizes are in the same units as the page and its
  // margins.
  const QFontMetrics headerMetrics(headerFont, canvas.device());
  const QFontMetrics cellMetrics(cellFont, canvas.device());
  const auto width = [&](const std::string& s) { return headerMetrics.horizontalAdvance(ui::ToQString(s)); };
  // "Wq" has a tall letter and a descender. With a height of 20 and a spacing of 2, each record
  // row grows by 40; zero or less adds nothing.
  const int extra = Dialog.Spacing > 0 ? cellMetrics.boundingRect("Wq").height() * Dialog.Spacing : 0;
  auto rowHeight = [&](int r) {
    // A row that reports no lines still gets the height of one. Three lines of 20 with a descent
    // of 4 make 64, to which record rows add the extra spacing.
    const int lines = std::max(1, grid.RowLines(r));
    return lines * cellMetrics.lineSpacing() + cellMetrics.descent() + (r > 0 ? extra : 0);
  };
  auto drawRow = [&](int r, int y, int h) {
    // Kept as a double so that fractions of a unit do not add up to a visible shift across many
    // columns.
    double x = left;
    for (int c : columns) {
      // The same sum as in the total above, so shrunk columns together fill exactly the printable
      // width. A change to one needs the same change to the other.
      const double w = (grdResults().columnWidth(c) + 4) * toPrinter * shrink;
      const QRectF cell(x, y, w, h);
      // A pen width of 0 draws a line one device pixel thick at any resolution.
      canvas.setPen(QPen(Qt::gray, 0));
      canvas.drawRect(cell);
      canvas.setPen(Qt::black);
      canvas.setFont(cellFont);
      if (r == 0) {
        QFont bold = cellFont;
        bold.setBold(true);
        canvas.setFont(bold);
      }
      // Paired with the restore below, which removes the clip; otherwise the next cell would still
      // be clipped to this one.
      canvas.save();
      canvas.setClipRect(cell);
      // Headings stay left as on screen; the cells keep their column's alignment.
      const Qt::Alignment align =
          r == 0 ? (Qt::AlignLeft | Qt::AlignTop) : ui::ToAlignment(grid.Column(c).Alignment);
      // The inset keeps text off the border lines. Line breaks become a single \n, at which
      // drawText starts a new line.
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
    // Built anew for each page, as the page number and the first-page lines differ. The rows start
    // wherever these lines end.
    for (const std::string& line : grdResultsPrintPageBegin(page, width)) {
      canvas.drawText(QPoint(left, y + headerMetrics.ascent()), ui::ToQString(line));
      y += headerMetrics.lineSpacing();
    }
    const int headingHeight = rowHeight(0);
    drawRow(0, y, headingHeight);
    y += headingHeight;
    // Remembers the page's first row, which is drawn even if it is too tall. Without that
    // exception such a row would be put off forever and the loop would not end.
    const size_t first = next;
    while (next < rows.size()) {
      const int h = rowHeight(rows[next]);
      // With y at 900, a height of 150 and a lower limit of 1000, the row would end at 1050 and so
      // moves to the next page.
      if (y + h > pageH - bottom && next > first) break;
      drawRow(rows[next], y, h);
      y += h;
      ++next;
    }
    printer.Note(QRect(left, top, PrintableWidth, y - top), "results page " + std::to_string(page));
    // Tested after drawing, so an empty row list still prints one page with header and headings,
    // and no blank page follows the last row.
    if (next >= rows.size()) break;
    printer.NewPage();
    ++page;
  }
  job.End();
}

}  // namespace corvinel
