#pragma once
// How a page is drawn at a scale, and the arithmetic of the fit modes.
#include <QImage>
#include <QSize>

namespace corvinel::image {

// The page as it is shown at `percent` (100 = one screen pixel per page pixel). Below 100 %
// bilevel and palette pages become grey-scale and are averaged down, so thin strokes stay
// visible as grey instead of dropping out; at 100 % and above pixels are repeated.
QImage DisplayImage(const QImage& page, double percent);

// Fit width: the control's client width less two vertical scroll bars, over the page width,
// in percent. 0 when there is no page.
double FitWidthScale(int clientWidth, int scrollBarWidth, int pageWidth);
// Best fit: the largest scale at which the whole page is visible in `area`. 0 without a page.
double BestFitScale(QSize area, QSize page);
// The page's size in screen pixels at `percent`, truncated, at least 1 x 1 for a page.
QSize ScaledSize(QSize page, double percent);

}  // namespace corvinel::image
