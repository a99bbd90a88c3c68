#pragma once
// The host's OCR menu: the viewer's frame keeps its own menus hidden and gives its OCR actions no
// keys, so an installation that switches OCR on offers them in its own window.
#include <functional>

class QMenuBar;
class QWidget;

namespace corvinel::tools {

// Adds "OCR" to Bar: OCR of the page shown (Shift+F2, after ShowViewer brings the viewer to the
// front), and the frame's copies of the text selected on the page. The menu shows while the
// viewer's OCR is on; each entry is enabled while the frame's action is.
void AddOCRMenu(QMenuBar& Bar, QWidget& Viewer, std::function<void()> ShowViewer);

}  // namespace corvinel::tools
