#pragma once
// One report per printed search of a Legacy or Base report run: its header labels, its title and
// its rowset; the reports of a run previewed as one document.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/Report.h"

namespace corvinel {

class TResultsReport;
class TResultsView;
class TSearchSet;

// One search of a report run as its report's header shows it.
struct TReportedSearch {
  TSearchSet* Set = nullptr;
  // The search's group in the tree: 0 "Parties", 1 "Properties", 2 any other.
  int Group = 2;
  // The row filter of the frame that shows the search, and that frame's grid rows.
  std::string FilterName;
  int GridRows = 0;
};

// What a run prints: the Legacy or the Base report, of all rows or the ticked ones.
struct TReportRun {
  bool Legacy = false;
  bool SelectedOnly = false;
  std::string OrderNo;
};

// Sets up Report for Search, shown in View: the header labels, the title, the rowset file
// RowsetFile and, for the Legacy report, its sort and the captions of the land columns the
// rowset has (LandFieldSlots).
void SetUpResultsReport(TResultsReport& Report, const TResultsView& View,
                        const TReportedSearch& Search, const TReportRun& Run,
                        const std::string& RowsetFile, const std::array<int, 9>& LandFieldSlots);

// Previews the reports of a run as one document.
void PreviewReports(const std::vector<std::unique_ptr<report::TReport>>& Reports);

}  // namespace corvinel
