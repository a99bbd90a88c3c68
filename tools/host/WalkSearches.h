#pragma once
// The walk's new searches, run through the criteria editor as an examiner runs them: the tool
// bar's New Search, the editor filled in with keys, "Search" pressed, the answer a new node of
// the tree. Each is false when a field is missing, Search stays disabled or no node comes.
namespace corvinel::tools {

class TWalk;

// A name search for --name.
bool RunNameSearch(TWalk& walk);
// A land search for --land LOT|BLOCK|SUBDIVISION on the editor's Land page, after a look at the
// acreage selector of the Arb tab.
bool RunLandSearch(TWalk& walk);
// A book search for --book and --page.
bool RunBookSearch(TWalk& walk);

}  // namespace corvinel::tools
