#include "platform/ui/CachingStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace corvinel::ui {

namespace {

// A handful covers every palette the controls' parts are drawn in.
constexpr std::size_t kPalettesKept = 32;
// The looks of scroll bars kept, in kilobytes: some eighty bars of a screen's length.
constexpr qsizetype kScrollBarCacheKB = 4096;

// A look kept is the look drawn only where the painter adds nothing of its own to it, and
// where the bar's own bounds clip it (the base style may draw a pixel beyond them).
bool PaintsAsDrawn(const QPainter& Painter, const QStyleOption& Bar, const QWidget* Widget) {
  return Widget && Painter.device() == Widget && Bar.rect == Widget->rect() &&
         Painter.worldTransform().isIdentity() && Painter.opacity() == 1.0 &&
         Painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
         Painter.brushOrigin() == QPointF();
}

// The background that the base style reads for a scroll bar of a scroll area (it chooses the
// slider's brush by its darkness).
QRgb ScrollAreaBackground(const QWidget* Bar) {
  if (!Bar || !Bar->parentWidget()) return 0;
  const auto* area = qobject_cast<const QAbstractScrollArea*>(Bar->parentWidget()->parentWidget());
  return area ? area->palette().color(area->backgroundRole()).rgba() : 0;
}

bool Opaque(const QImage& Image) {
  if (!Image.hasAlphaChannel()) return true;
  const QImage argb = Image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    if (!std::all_of(line, line + argb.width(), [](QRgb p) { return qAlpha(p) == 255; }))
      return false;
  }
  return true;
}

void AddRect(QString& Key, const QRect& Rect) {
  Key += u'|';
  Key += QString::number(Rect.x());
  Key += u',';
  Key += QString::number(Rect.y());
  Key += u',';
  Key += QString::number(Rect.width());
  Key += u',';
  Key += QString::number(Rect.height());
}

}  // namespace

QPalette SharedPalette(const QPalette& Palette) {
  static std::vector<QPalette> kept;  // the latest met last
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    if (!(*it == Palette)) continue;
    QPalette shared = *it;
    shared.setCurrentColorGroup(Palette.currentColorGroup());
    return shared;
  }
  if (kept.size() == kPalettesKept) kept.erase(kept.begin());
  kept.push_back(Palette);
  return Palette;
}

TCachingStyle::TCachingStyle(QStyle* Base)
    : QProxyStyle(Base ? Base : QStyleFactory::create(QApplication::style()->name())),
      scrollBarLooks_(kScrollBarCacheKB) {}

void TCachingStyle::drawControl(ControlElement Element, const QStyleOption* Option,
                                QPainter* Painter, const QWidget* Widget) const {
  if (Element == CE_HeaderSection) {
    if (const auto* header = qstyleoption_cast<const QStyleOptionHeaderV2*>(Option)) {
      QStyleOptionHeaderV2 shared(*header);
      shared.palette = SharedPalette(header->palette);
      QProxyStyle::drawControl(Element, &shared, Painter, Widget);
      return;
    }
    if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(Option)) {
      QStyleOptionHeader shared(*header);
      shared.palette = SharedPalette(header->palette);
      QProxyStyle::drawControl(Element, &shared, Painter, Widget);
      return;
    }
  }
  QProxyStyle::drawControl(Element, Option, Painter, Widget);
}

void TCachingStyle::drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option,
                                       QPainter* Painter, const QWidget* Widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(Option);
  if (Control != CC_ScrollBar || !bar || !Painter || bar->rect.isEmpty()) {
    QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
    return;
  }
  QStyleOptionSlider shared(*bar);
  shared.palette = SharedPalette(bar->palette);
  // A transient bar fades in and out, and covers what lies under it only in part.
  if (!PaintsAsDrawn(*Painter, *bar, Widget) || styleHint(SH_ScrollBar_Transient, bar, Widget)) {
    QProxyStyle::drawComplexControl(Control, &shared, Painter, Widget);
    return;
  }
  const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatio() : 1.0;
  QString key = QStringLiteral("corvinel-scrollbar");
  for (const qint64 part :
       {shared.palette.cacheKey(), qint64(shared.palette.currentColorGroup()), qint64(bar->state),
        qint64(bar->direction), qint64(bar->orientation), qint64(bar->subControls),
        qint64(bar->activeSubControls), qint64(bar->minimum), qint64(bar->maximum),
        qint64(bar->sliderPosition), qint64(bar->sliderValue), qint64(bar->singleStep),
        qint64(bar->pageStep), qint64(bar->upsideDown), qint64(ScrollAreaBackground(Widget))}) {
    key += u'|';
    key += QString::number(part, 16);
  }
  key += u'|';
  key += QString::number(ratio);
  AddRect(key, shared.rect);
  for (const SubControl sub : {SC_ScrollBarGroove, SC_ScrollBarSlider, SC_ScrollBarAddLine,
                               SC_ScrollBarSubLine, SC_ScrollBarAddPage, SC_ScrollBarSubPage})
    AddRect(key, proxy()->subControlRect(Control, &shared, sub, Widget));

  if (const QPixmap* look = scrollBarLooks_.object(key)) {
    Painter->drawPixmap(0, 0, *look);
    return;
  }
  auto look = std::make_unique<QPixmap>(bar->rect.size() * ratio);
  look->setDevicePixelRatio(ratio);
  look->fill(Qt::transparent);
  {
    QPainter painter(look.get());
    painter.setRenderHints(Painter->renderHints());
    painter.setFont(Painter->font());
    painter.setPen(Painter->pen());
    painter.setBrush(Painter->brush());
    QProxyStyle::drawComplexControl(Control, &shared, &painter, Widget);
  }
  // Laid over what lies under the bar, a look with see-through pixels could round otherwise
  // than the bar drawn there: such a bar is drawn in place.
  if (!Opaque(look->toImage())) {
    QStyleOptionSlider inPlace(*bar);
    inPlace.palette = shared.palette;
    QProxyStyle::drawComplexControl(Control, &inPlace, Painter, Widget);
    return;
  }
  Painter->drawPixmap(0, 0, *look);
  const qsizetype cost = std::max<qsizetype>(1, look->width() * look->height() * 4 / 1024);
  scrollBarLooks_.insert(key, look.release(), cost);
}

}  // namespace corvinel::ui
