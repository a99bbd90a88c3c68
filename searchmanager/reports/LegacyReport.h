#pragma once
// The "Legacy" search-results report: a row's main values on two silver boxes (document, legal
// columns Field1 to Field9), then the grantor, grantee, amount, remarks and related lines.
#include <string>
#include <vector>

#include "searchmanager/reports/ResultsReport.h"

namespace corvinel {

class TfrmLegacyReport : public TResultsReport {
 public:
  TfrmLegacyReport();
  // The text of lblRelated for the current row ("Related: " and the two groups).
  std::string RelatedText() const;
  // Widens the Doc Type column to hold the longest of these instrument types (up to a third
  // of the width); the columns right of it share what is left.
  void FitDocTypes(const std::vector<std::string>& DocTypes);
};

}  // namespace corvinel
