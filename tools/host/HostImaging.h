#pragma once
// What an installation of the viewer with its options does before the viewer is used: the OCR
// toolkit where the registry names it, the viewer's OCR switches on, its scanner source and the
// Scan and Redaction switches.
#include <string>

class QWidget;

namespace corvinel::tools {

// Puts the toolkit library Toolkit into the folder the registry names (under the root) and
// switches OCR on in the viewer's frame and its image control; false, with the reason printed,
// when the toolkit cannot be installed (OCR then stays off).
bool SwitchViewerOCROn(QWidget& Viewer, const std::string& Toolkit);

// Makes Source the default scanner source, as a scanner driver's installation does.
void InstallScanner(const std::string& Source);

// Switches Scan and Redaction on in the viewer's frame, with its options in a file under the
// root; false, with the reason printed, when the viewer has no frame. The viewer's Display
// switches them off, so this follows every Display.
bool SwitchViewerScanOn(QWidget& Viewer);

}  // namespace corvinel::tools
