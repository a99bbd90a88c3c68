#pragma once
// The walk's print step: the image viewer's Print run as an examiner would (the "Print Options"
// dialog confirmed), then the job the print layer logged, its PDF found in the spool folder
// under the root and shown.
#include <functional>
#include <string>

class QWidget;

namespace corvinel::tools {

struct TWalkHooks {
  std::function<void(const std::string&)> Say;
  std::function<void(int)> Pump;                                   // milliseconds
  std::function<bool(const std::string&, QWidget*)> Shot;          // label, window over the host
  std::function<void(bool)> SetUnattended;
};

// False when Print is not available, the dialog did not come, or no PDF was written.
bool WalkViewerPrint(QWidget* Viewer, const TWalkHooks& Hooks);

}  // namespace corvinel::tools
