#pragma once
// The walk's report pages of the search manager: the tax report of the order's property, then
// the first party search screened against the sanctions lists and the "Patriot" report shown.
// The host reaches the control only through its widgets: it selects tree nodes, triggers the tree
// menu's item and waits until the web pane has painted the page.
namespace corvinel::tools {

class TWalk;

// Shows the tax report and a screening; false when either does not show.
bool WalkOutsideLinks(TWalk& walk);

}  // namespace corvinel::tools
