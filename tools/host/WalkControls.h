#pragma once
// The walk's look at the controls as a form designer's user sees them: a property sheet, and the
// tool bars at the window's width.
namespace corvinel::tools {

class TWalk;
struct TControl;

// The search manager's property sheet, opened from the Controls menu: a property typed into it
// reaches the control. False when the sheet does not open or the value does not arrive.
bool EditPropertySheet(TWalk& walk);

// Each tool bar of a control on its page: the buttons on the bar, those its overflow menu offers
// (opened with a click, as a user would), and a screenshot. A button shown on purpose that is in
// neither place is unreachable; false then, or when a screenshot fails.
bool CheckToolBars(TWalk& walk, const TControl& control, const char* label);

}  // namespace corvinel::tools
