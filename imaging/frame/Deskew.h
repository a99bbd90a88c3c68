#pragma once
// Straightening a scanned page (Leptonica finds the skew of its text lines and rotates it back;
// the corners brought in are white). Bilevel pages stay bilevel, grey pages grey; colour pages
// are straightened in colour.
#include <QImage>

namespace corvinel {

// The page straightened; the page itself when no skew is found.
QImage DeskewPage(const QImage& Page);
// The skew Leptonica finds, in degrees (0 when it finds none it trusts).
double FindSkew(const QImage& Page);

}  // namespace corvinel
