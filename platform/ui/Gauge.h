#pragma once

#include <QProgressBar>
#include <QStaticText>

namespace corvinel::ui {

// A gauge: the done part in blue on the button face, the percentage centred over both, white
// on the blue. Progress shown during a download repaints at once for every step, so the paint
// is a few fills and one text kept from the last time, not the style's drawing of a bar.
class TGauge : public QProgressBar {
 public:
  explicit TGauge(QWidget* Parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QStaticText text_;
  int textPercent_ = -1;
};

}  // namespace corvinel::ui
