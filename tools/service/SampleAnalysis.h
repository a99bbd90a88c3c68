#pragma once
// The sample county's analysis settings: the document types of its plant as conveyances,
// mortgages with their releases and special documents, with their findings and a pass score.
#include <string>

namespace corvinel::tools {

// The analysis settings text answering SASETTINGSLOAD.
std::string SampleAnalysisSettings();

}  // namespace corvinel::tools
