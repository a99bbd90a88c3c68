// The frame's printing and export entry points: the "Print/Export" dialog, then the grid print,
// the export or the Legacy and Base reports of the searches under the selected node. The work is
// the reports library's, over a view of this frame.
#include <QCheckBox>
#include <optional>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtUi.h"
#include "searchmanager/reports/BaseReport.h"
#include "searchmanager/reports/GridPrint.h"
#include "searchmanager/reports/LegacyReport.h"
#include "searchmanager/reports/PrintWindow.h"
#include "searchmanager/reports/ResultsExport.h"
#include "searchmanager/reports/ResultsReportRun.h"
#include "searchmanager/reports/ResultsRowset.h"
#include "searchmanager/reports/ResultsView.h"
#include "searchmanager/results/PrintedSearches.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {
namespace {

// The pick list of instrument types (the criteria editor's related-document types).
constexpr int32_t kDocTypePickList = 1;

// The results frame as the reports read it.
class TFrameView : public TResultsView {
 public:
  // The view keeps a reference and its getters read the frame afresh, so one view follows the
  // frame through reloads. It must not outlive the frame.
  explicit TFrameView(const TfraSMResults& frame) : frame_(frame) {}
  const ui::TUiGridModel& Grid() const override { return frame_.grdResults().Grid(); }
  int ColumnWidth(int Col) const override { return frame_.grdResults().columnWidth(Col); }
  int FirstLayoutColumn() const override { return frame_.FirstLayoutColumn; }
  TSearchSet* SearchSet() const override { return frame_.SearchSet; }
  const TLayout* Layout() const override { return frame_.Layout; }
  std::string UserName() const override { return frame_.UserName; }
  std::string County() const override { return frame_.County; }

 private:
  const TfraSMResults& frame_;
};

// The first selected node and the searches under it. A frame outside a tree prints its own set.
std::vector<TPrintedSearch> PrintedSearches(TfraSMResults& frame, ui::TTreeNode*& selected) {
  std::vector<TPrintedSearch> searches;
  selected = frame.Searches ? frame.Searches->Selected() : nullptr;
  if (!selected) {
    // Taken when there is no tree, and also when there is a tree with nothing selected in it. The
    // null node tells RunReports to select nothing before it loads this set. With no set either,
    // the list stays empty.
    if (frame.SearchSet) searches.push_back({nullptr, frame.SearchSet, &frame, 2});
    return searches;
  }
  return frame.Searches->SearchesUnder(selected);
}

// One report per printed search, each over this frame's rowset file, previewed as one document.
// Make gives a new report set up for its kind.
void RunReports(TfraSMResults& frame, bool legacy, const std::string& orderNo, TfrmPrint& dialog,
                const std::function<std::unique_ptr<TResultsReport>()>& make) {
  // One run description serves the whole loop, so the ticked-rows choice and the order number are
  // the same for every report of the document.
  const TReportRun run{legacy, dialog.Selected, orderNo};
  frame.Reports.clear();
  ui::TTreeNode* selected = nullptr;
  const std::vector<TPrintedSearch> searches = PrintedSearches(frame, selected);
  // The loop loads other sets into this same frame and may change its filter, so what the frame
  // shows now is kept here and put back before the preview.
  TSearchSet* const ownSet = frame.SearchSet;
  const uint8_t ownFilter = frame.Filter.Kind;
  const bool ownSelectedOnly = frame.Filter.Kind == 1;
  // The destructor empties the report list on every way out, an exception included. On the normal
  // path that comes after PreviewReports has returned, so the preview still finds the reports.
  struct TRestore {
    TfraSMResults& frame;
    ~TRestore() { frame.Reports.clear(); }
  } restore{frame};

  // Made once, before any set is loaded: it reads through to the frame, so each report sees the
  // set loaded at that moment.
  const TFrameView view(frame);
  int number = 0;
  for (const TPrintedSearch& search : searches) {
    if (search.Node) frame.Searches->Select(search.Node);
    // The rows the search's own frame shows under its filter, as the report's "Filter:" says.
    const uint8_t kind = search.Frame ? search.Frame->Filter.Kind : ownFilter;
    // The rowset is written from this frame's grid, so the search's set has to be loaded here
    // first. The filter kind is read before the load because search.Frame can be this very frame.
    frame.LoadSearchSet(search.Set, false);
    // The rows are filled again only when the kinds differ. With kind 0 here and 1 in the search's
    // frame, the filter becomes 1 and FillRows rebuilds the rows under it; with equal kinds the
    // loaded rows stand.
    if (frame.Filter.Kind != kind) {
      frame.Filter.Kind = kind;
      frame.FillRows();
    }
    std::unique_ptr<TResultsReport> report = make();
    // Numbered from zero in print order, COF_Rep0, COF_Rep1 and so on, so no two reports of a run
    // share a name.
    report->Name = "COF_Rep" + std::to_string(number++);
    // The filter name and row count come from the search's own frame. A search without one is
    // described by this frame, which by now holds its set.
    const TfraSMResults& own = search.Frame ? *search.Frame : frame;
    const TReportedSearch reported{search.Set, search.Group, own.Filter.KindName(),
                                   own.grdResults().Grid().RowCount()};
    // This has to come before SetUpResultsReport: a Legacy write also refreshes
    // frame.LandFieldSlots, which the next call passes on.
    const std::string rowset = frame.WriteRowsetFile(legacy, run.SelectedOnly);
    SetUpResultsReport(*report, view, reported, run, rowset, frame.LandFieldSlots);
    frame.Reports.push_back(std::move(report));
  }

  // The node selected before shows again, with the rows its filter showed.
  if (selected) frame.Searches->Select(selected);
  // Empty when no node was selected or when SetOf has no set to give; the load below then falls
  // back to the set the frame held at the start.
  const std::optional<TSearchSet*> selectedSet =
      selected ? frame.Searches->SetOf(selected) : std::nullopt;
  frame.LoadSearchSet(selectedSet.value_or(ownSet), ownSelectedOnly);
  // The filter goes back after the load and before the fill, so the rows are built from the
  // restored set under the restored filter.
  frame.Filter.Kind = ownFilter;
  frame.FillRows();
  PreviewReports(frame.Reports);
}

}  // namespace

// The order number and the count are kept in the frame because grdResultsPrintPageBegin reads them
// there for each page heading. They are stored before the dialog opens, so a cancelled dialog
// leaves them changed.
void TfraSMResults::PrintResults(const std::string& OrderNo_, const std::string& EffectiveDate_) {
  OrderNo = OrderNo_;
  EffectiveDate = EffectiveDate_;
  // The grid counts its heading as a row: 41 rows give "40". PrintGrid replaces this figure when
  // only ticked rows print.
  TotalListed = std::to_string(grdResults().Grid().RowCount() - 1);
  TfrmPrint dialog;
  // The set, its criteria and the options can each be null; the dialog then keeps its own
  // alternate-printer values.
  if (SearchSet && SearchSet->Criteria() && SearchSet->Criteria()->SearchOptions()) {
    const TSearchOptions& options = *SearchSet->Criteria()->SearchOptions();
    dialog.AltPrinterSwitch = options.EnableAlternatePrinter();
    dialog.AltPrinterDriver = options.AlternatePrintDriver();
    dialog.AltPrinterLabel = options.AlternatePrintLabel();
  }
  if (!dialog.Execute()) return;
  // A kind other than 1 or 2 means the grid itself, and only there does ToFile choose between
  // export and printer.
  switch (dialog.ReportKind()) {
    case 1: RunLegacyReport(OrderNo, EffectiveDate, dialog); break;
    case 2: RunBaseReport(OrderNo, EffectiveDate, dialog); break;
    default:
      if (dialog.ToFile) ExportToFile(dialog.FileName);
      else PrintGrid(dialog);
  }
}

void TfraSMResults::RunLegacyReport(const std::string& OrderNo_, const std::string&,
                                    TfrmPrint& Dialog) {
  // The Doc Type column holds the county's longest instrument type, and any the set adds.
  std::vector<std::string> types;
  if (client_) {
    rtl::TStringList county;
    try {
      client_->GetPickList(kDocTypePickList, county);
    } catch (const std::exception&) {
      // Clearing also drops entries that arrived before the failure, so no partial county list is
      // used.
      county.Clear();  // the report prints all the same, on the set's own types
    }
    for (int i = 0; i < county.Count(); ++i) types.push_back(county[i]);
  }
  if (SearchSet)
    for (int i = 0; i < SearchSet->Indexes().Count(); ++i)
      types.push_back(SearchSet->Indexes().Items(i)->DocType());
  // The list is captured by reference, which holds because RunReports calls the maker only before
  // it returns. Each report is fitted to the same types.
  RunReports(*this, true, OrderNo_, Dialog, [&types] {
    auto report = std::make_unique<TfrmLegacyReport>();
    report->FitDocTypes(types);
    return report;
  });
}

void TfraSMResults::RunBaseReport(const std::string& OrderNo_, const std::string&,
                                  TfrmPrint& Dialog) {
  // The boxes open with the frame's stored choices. Cancel returns before RunReports, so no set is
  // loaded and no report is made.
  TfrmBaseReportOptions options;
  options.cbLegal->setChecked(BaseRepLegal);
  options.cbParty->setChecked(BaseRepParty);
  options.cbRecording->setChecked(BaseRepRecording);
  options.cbUserFields->setChecked(BaseRepUserFields);
  options.cbAddress->setChecked(BaseRepAddress);
  options.cbDoNotShade->setChecked(BaseRepDoNotShade);
  if (ui::ShowModal(options) != ui::mrOK) return;
  // Copied into plain values, so the maker depends on no widget and gives every report of the run
  // the same sections.
  const bool legal = options.cbLegal->isChecked(), party = options.cbParty->isChecked(),
             recording = options.cbRecording->isChecked(),
             userFields = options.cbUserFields->isChecked(),
             address = options.cbAddress->isChecked(),
             doNotShade = options.cbDoNotShade->isChecked();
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

std::vector<std::string> TfraSMResults::grdResultsPrintPageBegin(
    int Page, const std::function<int(const std::string&)>& Width) {
  const TGridPrintHeading heading{OrderNo, TotalListed, PrintableWidth, FirstPage};
  std::vector<std::string> lines =
      GridPrintPageHeader(TFrameView(*this), heading, Page, Width,
                          [this](std::vector<std::string>& Lines) { PrintMultisHeader(Lines); });
  // The heading above has already taken the flag. Clearing it here makes only the first page's
  // heading see true, until PrintGrid sets it again for the next print.
  FirstPage = false;
  return lines;
}

// Adds one line per search that a report run would cover, in the same order. PrintedSearches also
// hands back the selected node, which is not needed here.
void TfraSMResults::PrintMultisHeader(std::vector<std::string>& Lines) {
  ui::TTreeNode* selected = nullptr;
  for (const TPrintedSearch& search : PrintedSearches(*this, selected))
    Lines.push_back(MultisHeaderLine(*search.Set));
}

void TfraSMResults::PrintGrid(TfrmPrint& Dialog) {
  FirstPage = true;
  TGridPrintHooks hooks;
  // Page headings read PrintableWidth and TotalListed from the frame, so what is set here counts
  // for pages begun afterwards. With 40 rows listed and 3 ticked, a selected-only print says "3".
  hooks.OnLayout = [&](int Width, int Ticked) {
    PrintableWidth = Width;
    if (Dialog.Selected) TotalListed = std::to_string(Ticked);
  };
  hooks.OnPageBegin = [this](int Page, const TTextWidth& Width) {
    return grdResultsPrintPageBegin(Page, Width);
  };
  // The hooks refer to Dialog and to this frame, and the view is a temporary, so all of them are
  // good only for the length of this call.
  PrintResultsGrid(TFrameView(*this), Dialog, hooks);
}

// ---- export and the rowset file ----

std::vector<std::vector<std::string>> TfraSMResults::VisibleCells() const {
  // The namespace is spelled out because the member of the same name would otherwise hide the
  // library function.
  return corvinel::VisibleCells(TFrameView(*this));
}

void TfraSMResults::ExportToFile(const std::string& FileName) {
  ExportResults(TFrameView(*this), FileName);
}

void TfraSMResults::WriteHtmlTable(const std::string& FileName, const std::string& Separator,
                                   const std::vector<std::string>& Rows) {
  // Without the namespace this would call the member itself, with the same arguments, and never
  // end.
  corvinel::WriteHtmlTable(FileName, Separator, Rows);
}

void TfraSMResults::WriteLegacySchema(rtl::TStringList& Lines) {
  const TFrameView view(*this);
  TResultsRowset rowset(view);
  rowset.WriteLegacySchema(Lines);
  // The rowset is gone when this method returns, so its slots are copied to the frame for the
  // report set-up.
  LandFieldSlots = rowset.LandFieldSlots;
}

void TfraSMResults::WriteLegacyRows(rtl::TStringList& Lines, bool SelectedOnly) {
  const TFrameView view(*this);
  TResultsRowset(view).WriteLegacyRows(Lines, SelectedOnly);
}

void TfraSMResults::WriteBaseSchema(rtl::TStringList& Lines) {
  const TFrameView view(*this);
  TResultsRowset(view).WriteBaseSchema(Lines);
}

void TfraSMResults::WriteBaseRows(rtl::TStringList& Lines, bool SelectedOnly) {
  const TFrameView view(*this);
  TResultsRowset(view).WriteBaseRows(Lines, SelectedOnly);
}

// Builds the document from the rows the frame shows now and returns what SaveRowsetFile gives,
// which RunReports hands to the report. A Base run leaves LandFieldSlots as they were.
std::string TfraSMResults::WriteRowsetFile(bool Legacy, bool SelectedOnly) {
  const TFrameView view(*this);
  TResultsRowset rowset(view);
  const rtl::TStringList document = rowset.Document(Legacy, SelectedOnly);
  if (Legacy) LandFieldSlots = rowset.LandFieldSlots;
  return SaveRowsetFile(document, ReportFolder);
}

}  // namespace corvinel
