#pragma once
// The results frame of one search-tree node: the index records of one search set in a grid.
// Column 0 holds each record's tag check box, then one picture column per icon link of the
// layout, then one column per column format of the shared layout. A record takes a block of
// rows when its values need more lines than one cell shows (MaxCellHeight).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
namespace ui {
class TUiGrid;  // the frame's grid (platform/ui/Grid.h)
class TUiPopupMenu;
}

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
  // Refills the rows for the current filter (after a filter or tag change).
  void FillRows();
  // Shows or hides the layout columns by content and the layout's Visible.
  void UpdateColumnVisibility();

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
  std::string HtmlText;
  int32_t HighlightedRow = 0;
  bool BaseRepLegal = false, BaseRepParty = false, BaseRepRecording = false,
       BaseRepUserFields = false, BaseRepAddress = false, BaseRepDoNotShade = false;
  int32_t MaxCellHeight = 1;
  std::string UserName, SpareText, County;
  TSearchSet* SearchSet = nullptr;               // not owned
  TfraSearchManager* SearchManager = nullptr;    // the owning search-manager frame
  TLayout* Layout = nullptr;                     // not owned, shared by all frames
  TResultFilter Filter;
  // True when the grid sorts descending (set from the layout's first sort item).
  bool SortDescending = true;

  // ---- events up to the search-manager frame ----
  std::function<void(TfraSMResults& sender, const std::string& key, bool selected)> OnTagChanged;
  std::function<void(TfraSMResults& sender, TCriteria& criteria)> OnFollowUpSearch;
  std::function<void(TfraSMResults& sender, int32_t imageId, const std::string& pages)>
      OnViewImage;
  std::function<void(TfraSMResults& sender, const std::string& link)> OnViewHTML;

  // ---- result menus and requests (ResultMenus.cpp) ----
  // The image-page menu of the image icons ("All Pages", "First Page", ...).
  ui::TUiPopupMenu& mnuPopVI() const { return *mnuPopVI_; }
  // A button released over the grid: only a left release lets the next click through.
  void grdResultsMouseUp(Qt::MouseButton Button);
  // A click on the grid's current cell; ScreenPos is where a menu it opens shows.
  void grdResultsClick(const QPoint& ScreenPos);
  // The image-page menu's items: the current row's image with their page mode.
  void mnuVIAllClick();
  void mnuVIFirstClick();
  void mnuVIFirstLastClick();
  void mnuVISelectClick();

  // Takes the settings of the client into the frame (MaxCellHeight, the six BaseRep presets,
  // County, SpareText); a convenience for the creator.
  void ApplyClientSettings();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildColumns();
  void BuildResultMenus();
  void RequestImage(const std::string& Pages);
  void ApplyDefaultSortEntries();

  TSearchManagerClient* client_ = nullptr;
  QLabel* Panel1_ = nullptr;
  ui::TUiGrid* grdResults_ = nullptr;
  ui::TUiPopupMenu* mnuPopVI_ = nullptr;
  QPoint lastReleasePos_;  // screen position of the last button release over the grid
};

// A new list holding the first count lines of list; list keeps the rest.
rtl::TStringList StringsTok(rtl::TStringList& list, int count);

// Folder of the results rowset file; computed by every frame constructor.
extern std::string ReportFolder;

}  // namespace corvinel
