#pragma once
// The results frame of one search-tree node: the index records of one search set in a grid.
// Column 0 holds each record's tag check box, then one picture column per icon link of the
// layout, then one column per column format of the shared layout. A record takes a block of
// rows when its values need more lines than one cell shows (MaxCellHeight).
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QModelIndex>
#include <QPoint>
#include <QWidget>

#include "platform/rtl/StringList.h"

class QLabel;

namespace corvinel {

class TSearchSet;
class TLayout;
class TIndex;
class TIndexRecord;
class TIntList;
class TCriteria;
class TSearchManagerClient;
class TfraSearchManager;
class TfrmPrint;
class TPrintedSearches;
namespace report {
class TReport;
}
namespace ui {
class TUiGrid;  // the frame's grid (platform/ui/Grid.h)
class TUiPopupMenu;
}  // namespace ui

// Row filter of a results frame: which records of the set show.
class TResultFilter {
 public:
  // 0 All, 1 Selected, 2 Conveyances, 3 Encumbrances, 4 Special, 5 Other.
  uint8_t Kind = 0;
  // Document types of the shown set: sorted, each once (case-insensitive); an entry's object is
  // non-null when it is ticked for kind Other.
  rtl::TStringList DocTypes;
  // The document-type classifier: 0 none, 1 conveyance, 2/3 assignment, 4 release, 5 special.
  std::function<uint8_t(const std::string& docType)> OnClassify;

  TResultFilter();
  bool Passes(const TIndexRecord& index) const;
  std::string KindName() const;
  // Lets the user tick the document types of kind Other (TfrmFilter); true on OK.
  bool ChooseDocTypes();
};

class TfraSMResults : public QWidget {
  Q_OBJECT

 public:
  // The client gives the settings (MaxCellHeight, BaseRep*), the county, the spare text and
  // ApplyPrinterSettings; it may be null (then those steps are skipped).
  explicit TfraSMResults(TSearchManagerClient* client, QWidget* parent = nullptr);
  ~TfraSMResults() override;

  // Builds the columns from Layout and fills the rows of set (nil empties the frame). The set is
  // not owned. selectedOnly starts the filter on "Selected" (merged sets of group nodes).
  void LoadSearchSet(TSearchSet* set, bool selectedOnly);
  // What loading a set writes into the set itself (the printer settings into its criteria);
  // also done for a node that is selected but never shown, which gets no frame.
  static void StampSearchSet(TSearchManagerClient* client, const TLayout* layout, TSearchSet* set);
  // Refills the rows for the current filter (after a filter or tag change).
  void FillRows();
  // Shows or hides the layout columns by content and the layout's Visible.
  void UpdateColumnVisibility();

  // ---- sorting, tagging and the duplicate-removed view (ResultsSort.cpp, ResultsTags.cpp,
  // ResultsDuplicates.cpp) ----
  // Sorts the rows by the sort entries (no entries: no sort column).
  void ApplyDefaultSort();
  // Re-reads the tags of the rows of the record with this ID (refills under "Selected").
  void RefreshTags(const std::string& Key);
  // Fills the grid with one row per record, the party, legal or related document that matched
  // the search first; tells how many duplicate lines it left out.
  void RemoveDuplicates();
  // Moves the first sub-list entry that matches the criteria of the shown set to the front.
  void MoveMatchingFirst(TIndex& Index);
  // The grid's handlers. Compare: negative when Row1's record comes first.
  int grdResultsCompareCells(int Col, int Row1, int Row2);
  void grdResultsEndSort();
  // Whether the column may be dropped at visible position ToPosition.
  bool grdResultsColumnDragDrop(int Col, int ToPosition) const;
  void grdResultsCheckBoxChanged(int Row, bool Ticked);
  void grdResultsMouseDown(Qt::MouseButton Button, const QPoint& ScreenPos);
  // "Select All" (Select true) and "Deselect All" of the pop-up menu.
  void mnuSelectAllClick(bool Select);
  void mnuDefaultSortClick();
  ui::TUiPopupMenu& mnuResults() const;  // made when first asked for

  // The record of the grid's current row; null when there is none.
  TIndex* SelectedRecord() const;
  // The record shown in a grid row (any row of its block); null for the heading row or no set.
  TIndex* RecordAtRow(int row) const;

  // Caption of Panel1, what shows while the grid is hidden (the search status).
  void SetPanelCaption(const std::string& caption);
  std::string PanelCaption() const;
  // True while the grid (not Panel1) is shown.
  bool GridShown() const;

  // Row 0 of the grid is the heading; a record's block starts with the row holding its check box.
  ui::TUiGrid& grdResults() { return *grdResults_; }
  const ui::TUiGrid& grdResults() const { return *grdResults_; }
  TSearchManagerClient* Client() const { return client_; }

  // ---- state (see the frame's behaviour) ----
  uint8_t ClickGate = 2;
  bool Filling = false;
  std::unique_ptr<TIntList> ChainRoots;
  int32_t HoverCol = 0;
  int32_t HoverRow = 0;
  std::string OrderNo, TotalListed, EffectiveDate;
  int32_t FirstLayoutColumn = 1;
  int32_t SortEntryColumn = -1;
  rtl::TStringList SortEntries;
  std::string SortDirection;
  // The page of a report node (system text), or the address of the property viewer's page.
  std::string HtmlText;
  int32_t HighlightedRow = 0;
  uint32_t SavedRowColor = 0x1FFFFFFF;  // ui::clNone
  bool BaseRepLegal = false, BaseRepParty = false, BaseRepRecording = false,
       BaseRepUserFields = false, BaseRepAddress = false, BaseRepDoNotShade = false;
  int32_t MaxCellHeight = 1;
  std::string UserName, SpareText, County;
  TSearchSet* SearchSet = nullptr;             // not owned
  TfraSearchManager* SearchManager = nullptr;  // the owning search-manager frame
  TPrintedSearches* Searches = nullptr;        // its tree, as printing sees it; not owned
  TLayout* Layout = nullptr;                   // not owned, shared by all frames
  TResultFilter Filter;
  // True when the grid sorts descending (set from the layout's first sort item).
  bool SortDescending = true;

  // ---- events up to the search-manager frame ----
  std::function<void(TfraSMResults& sender, const std::string& key, bool selected)> OnTagChanged;
  std::function<void(TfraSMResults& sender, TCriteria& criteria)> OnFollowUpSearch;
  std::function<void(TfraSMResults& sender, int32_t imageId, const std::string& pages)> OnViewImage;
  std::function<void(TfraSMResults& sender, const std::string& link)> OnViewHTML;

  // ---- result menus and requests (ResultMenus.cpp) ----
  // The image-page menu of the image icons ("All Pages", "First Page", ...).
  ui::TUiPopupMenu& mnuPopVI() const;  // made when first asked for
  // A button released over the grid: only a left release lets the next click through.
  void grdResultsMouseUp(Qt::MouseButton Button);
  // A click on a cell of the grid; ScreenPos is where a menu it opens shows.
  // Cell: the cell clicked; invalid for the grid's current cell.
  void grdResultsClick(const QPoint& ScreenPos, const QModelIndex& Cell = {});
  // Hides the selection when it spans one row or one column, shows it otherwise.
  void ShowSelectionLook();
  // The image-page menu's items: the current row's image with their page mode.
  void mnuVIAllClick();
  void mnuVIFirstClick();
  void mnuVIFirstLastClick();
  void mnuVISelectClick();
  // The mouse over grid cell (Col, Row), row 0 the heading; Col 0 when over no cell. Link cells
  // show blue and underlined, and the hand pointer shows over them and over picture cells.
  void grdResultsMouseMove(int Col, int Row);
  // Gives the last highlighted row its colour back and highlights the current row.
  void HighlightCurrentRow();
  // The record of the current row, null when there is none.
  TIndex* CurrentIndex() const;
  // "View Index": the complete indexing of the current row's record, when the index viewer is
  // enabled.
  void grdResultsDblClick();
  // "Scan on Demand": the request form for the current row's record when it has no pages.
  void ScanonDemand1Click();
  ui::TUiPopupMenu& mnuScanOnDemand() const;  // made when first asked for

  // ---- printing and export (ResultsPrint.cpp; the work is the reports library's) ----
  // The results rowset file of the banded reports: each appends its lines to Lines; the Legacy
  // schema also sets LandFieldSlots.
  void WriteLegacySchema(rtl::TStringList& Lines);
  void WriteLegacyRows(rtl::TStringList& Lines, bool SelectedOnly);
  void WriteBaseSchema(rtl::TStringList& Lines);
  void WriteBaseRows(rtl::TStringList& Lines, bool SelectedOnly);
  // Writes ReportFolder + "SMGrid.xml" (the Legacy or the Base variant) and returns its path.
  std::string WriteRowsetFile(bool Legacy, bool SelectedOnly);
  // Slot n (1..9) of Field1..Field9: n when the Legacy rowset has that column, else 0.
  std::array<int, 9> LandFieldSlots{};

  // The print action's entry: the "Print/Export" dialog, then the grid print, the export or the
  // Legacy or Base reports of the searches under the selected node, previewed as one document.
  void PrintResults(const std::string& OrderNo, const std::string& EffectiveDate);
  void RunLegacyReport(const std::string& OrderNo, const std::string& EffectiveDate,
                       TfrmPrint& Dialog);
  void RunBaseReport(const std::string& OrderNo, const std::string& EffectiveDate,
                     TfrmPrint& Dialog);
  // The grid on the process-wide printer with the dialog's rows, spacing and margins.
  void PrintGrid(TfrmPrint& Dialog);
  // The print header of a page of the grid print (one text a line).
  std::vector<std::string> grdResultsPrintPageBegin(
      int Page, const std::function<int(const std::string&)>& Width);
  // The header lines of the searches under the selected group node.
  void PrintMultisHeader(std::vector<std::string>& Lines);
  bool FirstPage = true;
  int32_t PrintableWidth = 0;
  // The reports of the last report run (kept until its preview closed).
  std::vector<std::unique_ptr<report::TReport>> Reports;

  // Export of the grid by the file's extension: ".XLS" workbook, ".DOC" RTF, ".CSV",
  // ".HTM"/".HTML" table, ".TXT" tab-separated, ".XML" the search set's own document; any other
  // extension is reported to the user.
  void ExportToFile(const std::string& FileName);
  void WriteHtmlTable(const std::string& FileName, const std::string& Separator,
                      const std::vector<std::string>& Rows);
  // The heading and record rows of the visible layout columns (not the check-box and icon
  // columns).
  std::vector<std::vector<std::string>> VisibleCells() const;

  // Takes the settings of the client into the frame (MaxCellHeight, the six BaseRep presets,
  // County, SpareText); a convenience for the creator.
  void ApplyClientSettings();

  // ---- the page of a web node: the frame keeps it, the search manager's web pane shows it
  // (defined in searchmanager/ResultsWeb.cpp, beside the pane; only the control calls them) ----
  void SetHtmlText(const std::string& Html);
  // Shows Html (the kept page when empty; else Html is kept) with scripts off.
  void ShowReportHtml(const std::string& Html);
  // Goes to the property viewer's page Url (the kept address when empty; else Url is kept)
  // when the order's first address has a street and a city, else to a blank page.
  void ShowPropertyViewer(const std::string& Url);
  // The property viewer's page has loaded: the node names the address.
  void OnPropertyViewerLoaded();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildColumns();
  void BuildResultMenus();
  void RequestImage(const std::string& Pages);
  // A click on a cell of a link column with text: the pick list, then the follow-up searches.
  // False when the column shows no link field.
  bool FollowUpFromCell(int Col, int Row);
  // Drops the link look of the hovered cell (before the rows or columns are rebuilt).
  void ClearHover();
  // A setting of the client read as a Boolean; false without a client.
  bool Setting(const char* Name) const;
  void ApplyDefaultSortEntries();
  void BuildSortAndTags();
  // The rows of FillRows, or with OneRowPerRecord those of the duplicate-removed view; gives
  // the number of duplicate lines left out.
  int FillGrid(bool OneRowPerRecord);
  // Record index of the root a record sorts under: its chain's root when that one is shown.
  int ShownRoot(int Record);
  bool IsOwnChainRoot(int Record) const;
  const std::string& SortKey(int Record, int Column);
  int VisibleColumnPosition(int Col) const;

  // Sort keys of one sort, computed once per record (a sort compares n log n times).
  struct TSortCache {
    int Column = -1;
    std::vector<std::string> Keys, DateKeys;
    std::vector<char> HaveKey, HaveDate;
    std::vector<int> Roots;  // -1: not yet known
  };
  TSortCache sortCache_;
  bool revertingMove_ = false;

  TSearchManagerClient* client_ = nullptr;
  QLabel* Panel1_ = nullptr;
  ui::TUiGrid* grdResults_ = nullptr;
  mutable ui::TUiPopupMenu* mnuPopVI_ = nullptr;
  mutable ui::TUiPopupMenu* mnuResults_ = nullptr;
  mutable ui::TUiPopupMenu* mnuScanOnDemand_ = nullptr;
  QPoint lastReleasePos_;  // screen position of the last button release over the grid
};

// A new list holding the first count lines of list; list keeps the rest.
rtl::TStringList StringsTok(rtl::TStringList& list, int count);

// Folder of the results rowset file; computed by every frame constructor.
extern std::string ReportFolder;

}  // namespace corvinel
