#pragma once
// The shapes of the image frame's select mode: a rectangle over the image control with four
// corner handles. Coordinates are the control's client (viewport) pixels.
//
// The control repaints itself whole, so a shape does not draw when asked: it records what is
// on screen (outline, handles) and the control paints it over the page through Paint. The
// handles keep their exclusive-or nature: showing them twice takes them away again.
#include <cstdint>

class QPainter;

namespace corvinel::image {
class TDocumentImage;
}

namespace corvinel {

// A rectangle with ordered sides; Right and Bottom are included.
struct TBounds {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TBounds&) const = default;
};

class TGraphicBase {
 public:
  // 0 none, 1 X1/Y1, 2 X2/Y1, 3 X2/Y2, 4 X1/Y2.
  enum : uint8_t { cnNone = 0, cnTopLeft = 1, cnTopRight = 2, cnBottomRight = 3, cnBottomLeft = 4 };

  explicit TGraphicBase(image::TDocumentImage* AImage) : Image(AImage) {}
  virtual ~TGraphicBase() = default;

  virtual bool HitTest(int32_t X, int32_t Y) = 0;
  virtual void SelectCorner(int32_t X, int32_t Y) = 0;
  virtual void CenterOn(int32_t X, int32_t Y) = 0;
  virtual void DragCorner(int32_t X, int32_t Y) = 0;
  virtual void Draw() = 0;
  virtual void ShowHandles() = 0;
  virtual void HideHandles() = 0;
  virtual TBounds GetBounds() const = 0;
  // Paints what is on screen of the shape; the control calls it on each repaint.
  virtual void Paint(QPainter& Canvas) const = 0;

  image::TDocumentImage* Image;  // may be null: the shape then only keeps its geometry
  uint8_t Corner = cnNone;
};

class TGraphicRect : public TGraphicBase {
 public:
  explicit TGraphicRect(image::TDocumentImage* AImage) : TGraphicBase(AImage) {}

  bool HitTest(int32_t X, int32_t Y) override;
  void SelectCorner(int32_t X, int32_t Y) override;
  void CenterOn(int32_t X, int32_t Y) override;
  void DragCorner(int32_t X, int32_t Y) override;
  void Draw() override;
  void ShowHandles() override;
  void HideHandles() override;
  TBounds GetBounds() const override;
  void Paint(QPainter& Canvas) const override;

  bool OutlineShown() const { return outline_ != olNone; }
  bool HandlesShown() const { return handles_; }

  // The corners, in either order.
  int32_t X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  uint32_t Color = 0x000000;  // RGB of the solid outline

 private:
  enum : uint8_t { olNone, olSolid, olInverted };
  void ToggleHandles();
  void Repaint() const;

  uint8_t outline_ = olNone;
  bool handles_ = false;
};

}  // namespace corvinel
