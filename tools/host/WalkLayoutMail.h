#pragma once
// The walk's layout and mail: the search manager's Layout button, one column added in the
// "Layout Design" window and saved with OK; then the whole order (the "All" node) mailed through
// the results e-mail form, the reply address given when the form asks for it. The dialogs are
// real; a timer plays the examiner.
namespace corvinel::tools {

class TWalk;

// False when Layout or Mail is missing, either window does not open, or the layout is not saved.
bool WalkLayoutAndMail(TWalk& walk);

}  // namespace corvinel::tools
