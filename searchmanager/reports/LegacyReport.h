#pragma once
// The "Legacy" search-results report: a row's main values on two silver boxes (document, legal
// columns Field1 to Field9), then the grantor, grantee, amount, remarks and related lines.
#include "searchmanager/reports/ResultsReport.h"

namespace corvinel {

class TfrmLegacyReport : public TResultsReport {
 public:
  TfrmLegacyReport();
  // The text of lblRelated for the current row ("Related: " and the two groups).
  std::string RelatedText() const;
};

}  // namespace corvinel
