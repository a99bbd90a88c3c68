/*
 * Converts a colour with red in its low byte to Qt's, dropping the top byte.
 */
#include "platform/ui/Color.h"

#include <QColor>

namespace corvinel::ui {

QColor ToQColor(TColor Color) {
  if (Color == clNone) return {};
  return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                static_cast<int>((Color >> 16) & 0xFF));
}

}  // namespace corvinel::ui
