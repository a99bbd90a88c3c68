#pragma once
// The walk's print of the viewer: its Print run as an examiner would (the "Print Options" dialog
// confirmed), then the job the print layer logged, its PDF found in the spool folder under the
// root and shown.
namespace corvinel::tools {

class TWalk;

// False when Print is not available, the dialog did not come, or no PDF was written.
bool WalkViewerPrint(TWalk& walk);

}  // namespace corvinel::tools
