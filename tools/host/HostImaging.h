#pragma once
// What an installation of the viewer with its options does before the viewer is used: the OCR
// toolkit where the registry names it, and the viewer's OCR switches on.
#include <string>

class QWidget;

namespace corvinel::tools {

// Puts the toolkit library Toolkit into the folder the registry names (under the root) and
// switches OCR on in the viewer's frame and its image control; false, with the reason printed,
// when the toolkit cannot be installed (OCR then stays off).
bool SwitchViewerOCROn(QWidget& Viewer, const std::string& Toolkit);

}  // namespace corvinel::tools
