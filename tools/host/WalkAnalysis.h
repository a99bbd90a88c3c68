#pragma once
// The walk's analysis: the order's records, all ticked, in the "Search Analysis" window, looked
// at on two tabs at 1280x800 and 1024x768, then closed with Cancel (nothing is stored).
namespace corvinel::tools {

class TWalk;

// False when Analyze is not available, the window does not open, or a screenshot fails.
bool AnalyzeOrder(TWalk& walk);

}  // namespace corvinel::tools
