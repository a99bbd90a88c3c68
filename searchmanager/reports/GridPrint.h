#pragma once
// The results grid on the process-wide printer: the visible layout columns shrunk to one page
// wide, the rows of the dialog's choice, and a header on every page.
#include <functional>
#include <string>
#include <vector>

namespace corvinel {

class TResultsView;
class TSearchSet;
class TfrmPrint;

// Width of a text in the page header's font, in printer pixels.
using TTextWidth = std::function<int(const std::string&)>;

struct TGridPrintHooks {
  // Before the first page: the width between the margins and the number of ticked records.
  std::function<void(int PrintableWidth, int Ticked)> OnLayout;
  // The header lines of a page (one text a line).
  std::function<std::vector<std::string>(int Page, const TTextWidth& Width)> OnPageBegin;
};

// Prints the grid with the dialog's rows (all or the ticked records), spacing and margins.
void PrintResultsGrid(const TResultsView& View, const TfrmPrint& Dialog,
                      const TGridPrintHooks& Hooks);

// What the page header of a grid print shows besides the view.
struct TGridPrintHeading {
  std::string OrderNo;
  std::string TotalListed;
  int PrintableWidth = 0;
  bool FirstPage = true;
};

// The header lines of page Page: title, totals, order, user, sort and date, then the shown
// search, or on the first page of a group node the lines MultisHeader adds for its searches.
std::vector<std::string> GridPrintPageHeader(
    const TResultsView& View, const TGridPrintHeading& Heading, int Page, const TTextWidth& Width,
    const std::function<void(std::vector<std::string>&)>& MultisHeader);

// The trimmed description of a set's criteria; empty without a set or criteria.
std::string SearchDescription(const TSearchSet* Set);
// The header line of one search under a group node.
std::string MultisHeaderLine(TSearchSet& Set);

}  // namespace corvinel
