#pragma once
// The magnifier: a small window without caption that stays on top, follows the pointer just
// below it and shows the page around the pointer at its own scale (the INI "ScalePercent"),
// whatever the page's zoom. A double click on the page switches it on, holds it, and closes it.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>

namespace corvinel {

namespace image {
class TDocumentImage;
}
class TfraImage;

class TfrmMagnify : public QWidget {
  Q_OBJECT

 public:
  // Watches the double clicks on Frame's page.
  explicit TfrmMagnify(TfraImage* Frame);
  ~TfrmMagnify() override;

  int32_t LastX = 0, LastY = 0;
  image::TDocumentImage* Image = nullptr;
  int32_t Scale = 100;  // percent; 0 counts as 100

  void StartMagnify();
  void StopMagnify();
  // Draws the area around (X, Y) of the image control's client area.
  void MagnifyAt(int32_t X, int32_t Y);
  // What the window shows: the page area last drawn (page pixels; parts outside the page are
  // white) and the drawing itself.
  QRect SourceRect() const { return source_; }
  const QImage& Drawing() const { return buffer_; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TfraImage* frame_;
  QImage buffer_;
  QRect source_;
};

}  // namespace corvinel
