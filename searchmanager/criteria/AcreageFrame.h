#pragma once
// The acreage selector: a drawn survey township (36 sections in serpentine order, 16
// quarter-quarters each) and a magnified section (16 x 16 cells of 2.5 acres) on which the
// examiner clicks parts of sections in and out. The selection is a TSectionMasks that the land
// record turns into and out of its Sections text.
#include <functional>
#include <string>

#include <QImage>
#include <QWidget>

#include "core/Sections.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QToolButton;

namespace corvinel {

// A custom-drawn box: every paint goes to an off-screen image first (at the screen's pixel
// ratio) and reaches the screen in one piece.
class TSectionPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TSectionPaintBox(QWidget* parent = nullptr);

  // Paints the whole box in logical pixels.
  std::function<void(TSectionPaintBox& Sender, QPainter& Canvas)> OnPaint;
  std::function<void(TSectionPaintBox& Sender, Qt::MouseButton Button, QPoint At)> OnMouseDown;

  // The picture as the last paint left it, drawn again now (for tests and screenshots).
  QImage Picture();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Render(qreal ratio);
  QImage buffer_;
};

class TfraAcreage : public QWidget {
  Q_OBJECT

 public:
  explicit TfraAcreage(QWidget* parent = nullptr);

  TSectionMasks Masks;                                         // the selection
  int Section = 0;                                             // current section, 0 to 35
  int Quarter1 = 0, Quarter2 = 0, Quarter3 = 0, Quarter4 = 0;  // position codes of the last hit

  // Copies Source, shows section 1 and repaints; fires no OnChange.
  void LoadSelection(const TSectionMasks& Source);

  // The cell of the township drawing (Section, q1, q2) or of the section drawing (q1 to q4)
  // under a point of that drawing; false between sections and outside.
  bool HitSections(int X, int Y, int& HitSection, int& Q1, int& Q2) const;
  bool HitSection(int X, int Y, int& Q1, int& Q2, int& Q3, int& Q4) const;

  // The handlers, callable as the controls call them.
  void pbSectionsMouseDown(Qt::MouseButton Button, QPoint At);
  void pbSectionMouseDown(Qt::MouseButton Button, QPoint At);
  void mnuDeselectWholeSectionClick(int Tag);
  void btnZoomClick();
  void btnUnzoomClick();
  void udSectionClick(bool Next);
  bool Zoomed() const;

  // "NW", "NE", "SW", "SE" by position code.
  static std::string PositionName(int Position);

  TSectionPaintBox& SectionsBox() const { return *sectionsBox_; }
  TSectionPaintBox& SectionBox() const { return *sectionBox_; }
  QMenu& mnuUnZoomed() const { return *mnuUnZoomed_; }
  QMenu& mnuZoomed() const { return *mnuZoomed_; }
  QLabel& lblSection() const { return *lblSection_; }
  QPushButton& btnZoom() const { return *btnZoom_; }
  QPushButton& btnUnzoom() const { return *btnUnzoom_; }
  QWidget& panZoomed() const { return *panZoomed_; }
  QWidget& panUnzoomed() const { return *panUnzoomed_; }
  QWidget& panSectLabel() const { return *panSectLabel_; }

 signals:
  void OnChange(corvinel::TfraAcreage* Sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void pbSectionsPaint(TSectionPaintBox& Box, QPainter& Canvas);
  void pbSectionPaint(TSectionPaintBox& Box, QPainter& Canvas);
  void ShowSectionNumber();
  void Repaint();
  void panZoomedResize();
  void LayoutPanels();
  QAction* Item(QMenu* menu, const char* name, const char* caption, int tag);

  QFrame* panMain_;
  QWidget* panUnzoomed_;
  QWidget* panZoomed_;
  QWidget* panSections_;
  QWidget* panSection_;
  QWidget* panSectLabel_;
  QLabel* lblAcreage_;
  QLabel* lblSection_;
  QWidget* udSection_;
  QPushButton* btnZoom_;
  QPushButton* btnUnzoom_;
  TSectionPaintBox* sectionsBox_;
  TSectionPaintBox* sectionBox_;
  QMenu* mnuUnZoomed_;
  QMenu* mnuZoomed_;
};

}  // namespace corvinel
