#pragma once

#include <QCache>
#include <QPixmap>
#include <QProxyStyle>
#include <QString>

class QWidget;

namespace corvinel::ui {

// The application's style for the parts that every new view draws again the same: header
// sections and scroll bars. The pixels are the base style's own.
// - Fusion keeps what it draws of a header section and of a scroll bar's arrows in the pixmap
//   cache under the palette's cache key, and a widget under a palette of its own has a key of
//   its own: every new view drew them again. Here palettes equal in value share one key.
// - A scroll bar's long edges are drawn as runs of one-pixel spans, which the raster engine of
//   Qt 6.4 hands to the thread pool 64 at a time: dozens of thread wake-ups each time a scroll
//   bar is drawn. Each look of a scroll bar is drawn once and kept.
class TCachingStyle : public QProxyStyle {
 public:
  // Proxies Base (owned), or the application's style when null.
  explicit TCachingStyle(QStyle* Base = nullptr);

  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget) const override;
  void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option,
                          QPainter* Painter, const QWidget* Widget) const override;

 private:
  // The looks of scroll bars drawn through this style, by all they depend on.
  mutable QCache<QString, QPixmap> scrollBarLooks_;
};

// The palette equal in value to Palette that this application met first (of those kept), so
// that styles keying their caches on QPalette::cacheKey find what they drew for an equal one.
QPalette SharedPalette(const QPalette& Palette);

}  // namespace corvinel::ui
