/*
 * Paints a progress bar by hand: a one-pixel edge, the done and the remaining part, then the
 * percentage across both. Each paint works out the parts afresh from the range and value; only the
 * laid-out text is kept between paints, together with the percentage it was made for.
 */
#include "platform/ui/Gauge.h"

#include <QPainter>
#include <algorithm>

namespace corvinel::ui {

TGauge::TGauge(QWidget* Parent) : QProgressBar(Parent) {
  // Every pixel is painted below: nothing to clear first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect r = rect();
  // A one-pixel lowered edge.
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), pal.color(QPalette::Dark));
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), pal.color(QPalette::Dark));
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), pal.color(QPalette::Light));
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), pal.color(QPalette::Light));
  const QRect inner = r.adjusted(1, 1, -1, -1);

  const qint64 span = qint64(maximum()) - minimum();
  // A bar that was reset has a value below its minimum, which the clamp turns into 0. The sums are
  // in 64 bits, as maximum minus minimum can exceed an int. With a range of 50 to 250 and a value
  // of 100, span is 200, done is 50 and the percentage 25.
  const qint64 done = std::clamp<qint64>(qint64(value()) - minimum(), 0, span);
  const int percent = span > 0 ? int(done * 100 / span) : 100;
  const int doneWidth = span > 0 ? int(done * inner.width() / span) : inner.width();
  const QRect doneRect(inner.left(), inner.top(), doneWidth, inner.height());
  const QRect restRect(inner.left() + doneWidth, inner.top(), inner.width() - doneWidth,
                       inner.height());
  if (doneRect.width() > 0) p.fillRect(doneRect, QColor(Qt::blue));
  if (restRect.width() > 0) p.fillRect(restRect, pal.color(QPalette::Button));

  if (!isTextVisible()) return;
  if (percent != textPercent_) {
    text_.setText(QString::number(percent) + QLatin1Char('%'));
    text_.prepare(QTransform(), font());
    textPercent_ = percent;
  }
  const QSizeF size = text_.size();
  const QPointF at(inner.left() + (inner.width() - size.width()) / 2,
                   inner.top() + (inner.height() - size.height()) / 2);
  p.setFont(font());
  // Over each part in the colour that reads on it; a part that is not there is not clipped to.
  const auto drawOver = [&](const QRect& part, const QColor& colour, bool clip) {
    if (part.width() <= 0) return;
    p.setPen(colour);
    // Setting a clip replaces the one before, so the second part is not cut by the first.
    if (clip) p.setClipRect(part);
    p.drawStaticText(at, text_);
  };
  const bool both = doneRect.width() > 0 && restRect.width() > 0;
  drawOver(doneRect, Qt::white, both);
  drawOver(restRect, pal.color(QPalette::ButtonText), both);
}

}  // namespace corvinel::ui
