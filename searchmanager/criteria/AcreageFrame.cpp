/*
 * Draws a six by six grid of sections and one enlarged section, and lets the mouse and two menus
 * mark parts of them. Both pictures read Masks: sixteen words a section, one for each quarter of a
 * quarter, and sixteen bits a word for two more quarterings. A press goes from the paint box
 * through a hit test, which undoes the painter's pixel arithmetic, to a handler that stores the
 * section and quarters; a menu item later acts on those stored values. Changes made with mouse or
 * menu emit OnChange, while LoadSelection and moving between sections do not.
 */
#include "searchmanager/criteria/AcreageFrame.h"

#include <cmath>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "platform/ui/Connect.h"

namespace corvinel {

namespace {

// Rounds to the nearest integer, halves to even.
int R(double v) { return static_cast<int>(std::nearbyint(v)); }

const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);
constexpr int kTopBand = 24;  // the caption row above each drawing

void VLine(QPainter& p, int x, int width, int height, const QColor& colour) {
  p.fillRect(x, 0, width, height, colour);
}
void HLine(QPainter& p, int y, int width, int height, const QColor& colour) {
  p.fillRect(0, y, width, height, colour);
}

// Texts drawn grey on black and laid over the picture by XOR, so they read on white, grey and
// black cells alike.
struct TXorText {
  QRect Rect;
  QString Text;
};
void DrawXorTexts(QPainter& canvas, const QSize& size, const QFont& font,
                  const std::vector<TXorText>& texts) {
  // The layer has one pixel for each device pixel, while its ratio lets the text rectangles stay
  // in the widget's coordinates.
  const qreal ratio = canvas.device()->devicePixelRatioF();
  QImage layer(size * ratio, QImage::Format_RGB32);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::black);
  {
    QPainter p(&layer);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(kGrey);
    for (const TXorText& t : texts)
      p.drawText(t.Rect, Qt::AlignCenter | Qt::TextSingleLine, t.Text);
  }
  canvas.save();
  // XOR with black leaves a pixel alone and XOR with 128 keeps text visible: white 255 becomes
  // 127, black 0 becomes 128 and grey 128 becomes 0.
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.drawImage(QPoint(0, 0), layer);
  canvas.restore();
}

}  // namespace

// ---- TSectionPaintBox ----

TSectionPaintBox::TSectionPaintBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // no background erase: the picture covers the box
}

// Repaints the whole buffer at device resolution: white first, then whatever OnPaint adds. The
// image is allocated again only when the box or the ratio has changed its pixel size; without a
// handler the picture stays white.
void TSectionPaintBox::Render(qreal ratio) {
  const QSize pixels = size() * ratio;
  if (buffer_.size() != pixels) buffer_ = QImage(pixels, QImage::Format_RGB32);
  buffer_.setDevicePixelRatio(ratio);
  buffer_.fill(Qt::white);
  if (!OnPaint) return;
  QPainter p(&buffer_);
  OnPaint(*this, p);
}

// Renders afresh instead of relying on the last paint, so it works for a box not yet shown; the
// returned image shares its pixels with the buffer until the next Render writes to it and
// detaches.
QImage TSectionPaintBox::Picture() {
  Render(devicePixelRatioF());
  return buffer_;
}

void TSectionPaintBox::paintEvent(QPaintEvent*) {
  Render(devicePixelRatioF());
  QPainter screen(this);
  screen.drawImage(QPoint(0, 0), buffer_);
}

void TSectionPaintBox::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(*this, event->button(), event->position().toPoint());
  event->accept();
}

// ---- TfraAcreage ----

TfraAcreage::TfraAcreage(QWidget* parent) : QWidget(parent) {
  setObjectName("fraAcreage");
  panMain_ = new QFrame(this);
  panMain_->setObjectName("panMain");
  panMain_->setFrameShape(QFrame::Box);
  panMain_->setLineWidth(1);
  QPalette white = panMain_->palette();
  white.setColor(QPalette::Window, Qt::white);
  panMain_->setPalette(white);
  panMain_->setAutoFillBackground(true);

  panUnzoomed_ = new QWidget(panMain_);
  panUnzoomed_->setObjectName("panUnzoomed");
  lblAcreage_ = new QLabel("Acreage", panUnzoomed_);
  lblAcreage_->setObjectName("lblAcreage");
  lblAcreage_->setAlignment(Qt::AlignCenter);
  btnZoom_ = new QPushButton("Zoom", panUnzoomed_);
  btnZoom_->setObjectName("btnZoom");
  panSections_ = new QWidget(panUnzoomed_);
  panSections_->setObjectName("panSections");

  panZoomed_ = new QWidget(panMain_);
  panZoomed_->setObjectName("panZoomed");
  panSectLabel_ = new QWidget(panZoomed_);
  panSectLabel_->setObjectName("panSectLabel");
  lblSection_ = new QLabel("Section: 1", panSectLabel_);
  lblSection_->setObjectName("lblSection");
  udSection_ = new QWidget(panSectLabel_);
  udSection_->setObjectName("udSection");
  auto* previous = new QToolButton(udSection_);
  previous->setObjectName("udSectionPrev");
  previous->setArrowType(Qt::LeftArrow);
  previous->setToolTip("Previous section");
  auto* next = new QToolButton(udSection_);
  next->setObjectName("udSectionNext");
  next->setArrowType(Qt::RightArrow);
  next->setToolTip("Next section");
  auto* upDown = new QHBoxLayout(udSection_);
  upDown->setContentsMargins(0, 0, 0, 0);
  upDown->setSpacing(0);
  upDown->addWidget(previous);
  upDown->addWidget(next);
  auto* sectLabel = new QHBoxLayout(panSectLabel_);
  sectLabel->setContentsMargins(0, 0, 0, 0);
  sectLabel->setSpacing(6);
  sectLabel->addWidget(lblSection_);
  sectLabel->addWidget(udSection_);
  btnUnzoom_ = new QPushButton("UnZoom", panZoomed_);
  btnUnzoom_->setObjectName("btnUnzoom");
  panSection_ = new QWidget(panZoomed_);
  panSection_->setObjectName("panSection");

  sectionsBox_ = new TSectionPaintBox(panSections_);
  sectionsBox_->setObjectName("SectionsBox");
  sectionsBox_->OnPaint = [this](TSectionPaintBox& box, QPainter& p) { pbSectionsPaint(box, p); };
  sectionsBox_->OnMouseDown = [this](TSectionPaintBox&, Qt::MouseButton b, QPoint at) {
    pbSectionsMouseDown(b, at);
  };
  sectionBox_ = new TSectionPaintBox(panSection_);
  sectionBox_->setObjectName("SectionBox");
  sectionBox_->OnPaint = [this](TSectionPaintBox& box, QPainter& p) { pbSectionPaint(box, p); };
  sectionBox_->OnMouseDown = [this](TSectionPaintBox&, Qt::MouseButton b, QPoint at) {
    pbSectionMouseDown(b, at);
  };
  mnuZoomed_ = new QMenu(this);
  mnuZoomed_->setObjectName("mnuZoomed");
  // The last argument is the tag read by mnuDeselectWholeSectionClick: 0 is the whole section, 1
  // to 4 the depth of quartering, plus 16 to deselect. Empty captions are filled in by the mouse
  // handlers before the menu pops up, which find the items by these object names.
  Item(mnuZoomed_, "mnuSelectQ4", "", 4);
  Item(mnuZoomed_, "mnuSelectQ3", "", 3);
  Item(mnuZoomed_, "mnuSelectQ2", "", 2);
  Item(mnuZoomed_, "mnuSelectQ1", "", 1);
  Item(mnuZoomed_, "mnuSelectWhole", "Select Whole Section", 0);
  mnuZoomed_->addSeparator()->setObjectName("n1");
  Item(mnuZoomed_, "mnuDeselectQ4", "", 20);
  Item(mnuZoomed_, "mnuDeselectQ3", "", 19);
  Item(mnuZoomed_, "mnuDeselectQ2", "", 18);
  Item(mnuZoomed_, "mnuDeselectQ1", "", 17);
  Item(mnuZoomed_, "mnuDeselectWholeSection", "Deselect Whole Section", 16);

  mnuUnZoomed_ = new QMenu(this);
  mnuUnZoomed_->setObjectName("mnuUnZoomed");
  QAction* zoom = mnuUnZoomed_->addAction("Zoom");
  zoom->setObjectName("mnuZoom");
  ui::Connect(zoom, &QAction::triggered, this, &TfraAcreage::btnZoomClick);
  mnuUnZoomed_->addSeparator()->setObjectName("N2");
  // This menu stops at depth 2, the finest part the small picture can hit, so it never needs
  // Quarter3 or Quarter4.
  Item(mnuUnZoomed_, "mnuSelQ2", "", 2);
  Item(mnuUnZoomed_, "mnuSelQ1", "", 1);
  Item(mnuUnZoomed_, "mnuSelWholeSect", "Select Whole Section", 0);
  mnuUnZoomed_->addSeparator()->setObjectName("N3");
  Item(mnuUnZoomed_, "mnuDeSelQ2", "", 18);
  Item(mnuUnZoomed_, "mnuDeSelQ1", "", 17);
  Item(mnuUnZoomed_, "mnuDeselWholeSect", "Deselect Whole Section", 16);

  ui::Connect(btnZoom_, &QPushButton::clicked, this, &TfraAcreage::btnZoomClick);
  ui::Connect(btnUnzoom_, &QPushButton::clicked, this, &TfraAcreage::btnUnzoomClick);
  ui::Connect(previous, &QToolButton::clicked, this, [this] { udSectionClick(false); });
  ui::Connect(next, &QToolButton::clicked, this, [this] { udSectionClick(true); });

  panZoomed_->hide();
  panUnzoomed_->show();
  resize(300, 300);
  // Qt holds back the resize event of a widget that is not yet shown, so the first layout is done
  // by hand.
  LayoutPanels();
}

QAction* TfraAcreage::Item(QMenu* menu, const char* name, const char* caption, int tag) {
  QAction* item = menu->addAction(QString::fromLatin1(caption));
  item->setObjectName(name);
  item->setData(tag);
  ui::Connect(item, &QAction::triggered, this, [this, tag] { mnuDeselectWholeSectionClick(tag); });
  return item;
}

void TfraAcreage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanels();
}

void TfraAcreage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  LayoutPanels();
}

// Both big panels fill panMain; each has its top row and, below it, its drawing.
void TfraAcreage::LayoutPanels() {
  panMain_->setGeometry(rect());
  const QRect inside = panMain_->contentsRect();
  for (QWidget* panel : {panUnzoomed_, panZoomed_}) {
    panel->setGeometry(inside);
    const int w = inside.width(), h = inside.height();
    QPushButton* button = panel == panZoomed_ ? btnUnzoom_ : btnZoom_;
    const int buttonWidth = std::max(56, button->sizeHint().width());
    button->setGeometry(w - buttonWidth - 1, 1, buttonWidth, kTopBand - 2);
    QWidget* drawing = panel == panZoomed_ ? panSection_ : panSections_;
    drawing->setGeometry(0, kTopBand, w, std::max(0, h - kTopBand));
    (panel == panZoomed_ ? static_cast<QWidget*>(sectionBox_) : sectionsBox_)
        ->setGeometry(0, 0, drawing->width(), drawing->height());
  }
  lblAcreage_->setGeometry(0, 0, inside.width(), kTopBand);
  // Must follow the loop: the section label is centred in the space left of btnUnzoom_, whose
  // position is set there.
  panZoomedResize();
}

void TfraAcreage::panZoomedResize() {
  // The label's width varies with the number, so it is measured again before centring: with the
  // button at 241 and a width of 101 it goes to (241 - 101) / 2 = 70.
  panSectLabel_->adjustSize();
  panSectLabel_->setGeometry((btnUnzoom_->x() - panSectLabel_->width()) / 2, 1,
                             panSectLabel_->width(), kTopBand - 2);
}

std::string TfraAcreage::PositionName(int Position) {
  // Bit 0 of the index means east and bit 1 south, which the painters and hit tests use as well
  // when they turn quarters into columns and rows.
  static const char* const names[] = {"NW", "NE", "SW", "SE"};
  return Position >= 0 && Position < 4 ? names[Position] : "";
}

// isHidden tells which panel was chosen even while the frame itself is not on screen, when
// isVisible would be false for both.
bool TfraAcreage::Zoomed() const { return !panZoomed_->isHidden(); }

// Replaces the masks and goes back to the first section; the zoom state stays and OnChange is not
// emitted, so a caller can load without hearing its own change.
void TfraAcreage::LoadSelection(const TSectionMasks& Source) {
  Masks = Source;
  Section = 0;
  ShowSectionNumber();
  Repaint();
}

void TfraAcreage::ShowSectionNumber() {
  lblSection_->setText(QString("Section: %1").arg(Section + 1));
  panZoomedResize();
}

void TfraAcreage::Repaint() {
  sectionsBox_->update();
  sectionBox_->update();
}

// ---- drawing ----

void TfraAcreage::pbSectionsPaint(TSectionPaintBox& Box, QPainter& p) {
  const int W = Box.width(), H = Box.height();
  // 32 pixels go to lines: seven black ones of 2 and eighteen silver ones of 1; the rest is shared
  // by 24 cells a side. A box 272 wide gives a = 10, so section column 1 starts with its black
  // line at 40 + 5 = 45 and its first cell at 47.
  const double a = (W - 32) / 24.0, b = (H - 32) / 24.0;
  p.fillRect(0, 0, W, H, Qt::white);
  for (int c = 0; c <= 5; ++c)
    for (int j = 1; j <= 3; ++j) {
      VLine(p, R((4 * c + j) * a) + 5 * c + j + 1, 1, H, kSilver);
      HLine(p, R((4 * c + j) * b) + 5 * c + j + 1, W, 1, kSilver);
    }
  // Drawn after the silver lines so that the section borders stay unbroken where they cross.
  for (int c = 0; c <= 6; ++c) {
    VLine(p, R(4 * c * a) + 5 * c, 2, H, Qt::black);
    HLine(p, R(4 * c * b) + 5 * c, W, 2, Qt::black);
  }
  std::vector<TXorText> numbers;
  for (int s = 0; s < TSectionMasks::SectionCount; ++s) {
    const int r = s / 6;
    // Sections are numbered to and fro: even rows run right to left, odd rows left to right.
    // Section 1 (s = 0) is at the top right, 6 at the top left and 7 right below 6.
    const int c = r % 2 == 1 ? s % 6 : 5 - s % 6;
    for (int q1 = 0; q1 < 4; ++q1)
      for (int q2 = 0; q2 < 4; ++q2) {
        const uint16_t word = Masks[s][static_cast<size_t>(4 * q1 + q2)];
        if (word == 0) continue;
        const int qc = 2 * (q1 % 2) + q2 % 2, qr = 2 * (q1 / 2) + q2 / 2;
        // Each edge is rounded separately from its cell number, so neighbouring cells and the line
        // between them leave no gap at fractional sizes.
        const int x0 = R(a * (4 * c + qc)) + 5 * c + qc + 2,
                  x1 = R(a * (4 * c + qc + 1)) + 5 * c + qc + 2;
        const int y0 = R(b * (4 * r + qr)) + 5 * r + qr + 2,
                  y1 = R(b * (4 * r + qr + 1)) + 5 * r + qr + 2;
        // Black means all sixteen bits of the word are set, grey only some; an empty word was
        // skipped above and stays white.
        p.fillRect(x0, y0, x1 - x0, y1 - y0, word == 0xFFFF ? QColor(Qt::black) : kGrey);
      }
    const int left = R(4 * c * a) + 5 * c + 2, right = R((4 * c + 4) * a) + 5 * c + 5;
    const int top = R(4 * r * b) + 5 * r + 2, bottom = R((4 * r + 4) * b) + 5 * r + 5;
    numbers.push_back({QRect(left, top, right - left, bottom - top), QString::number(s + 1)});
  }
  DrawXorTexts(p, Box.size(), Box.font(), numbers);
}

void TfraAcreage::pbSectionPaint(TSectionPaintBox& Box, QPainter& p) {
  const int W = Box.width(), H = Box.height();
  // Same scheme as the small picture: 22 pixels of lines (five of 2, twelve of 1) and 16 cells a
  // side. At a width of 342, a is 20.
  const double a = (W - 22) / 16.0, b = (H - 22) / 16.0;
  p.fillRect(0, 0, W, H, Qt::white);
  for (int i = 0; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      VLine(p, R((4 * i + j) * a) + 5 * i + j + 1, 1, H, kSilver);
      HLine(p, R((4 * i + j) * b) + 5 * i + j + 1, W, 1, kSilver);
    }
  for (int i = 0; i <= 4; ++i) {
    VLine(p, R(4 * i * a) + 5 * i, 2, H, kGrey);
    HLine(p, R(4 * i * b) + 5 * i, W, 2, kGrey);
  }
  const auto& words = Masks[Section];
  for (int q1 = 0; q1 < 4; ++q1)
    for (int q2 = 0; q2 < 4; ++q2)
      for (int q3 = 0; q3 < 4; ++q3)
        for (int q4 = 0; q4 < 4; ++q4) {
          if (!(words[static_cast<size_t>(4 * q1 + q2)] & (1u << (4 * q3 + q4)))) continue;
          // Each quartering adds one binary digit to column and row, the largest quarter first.
          // For q1 = 1, q2 = 2, q3 = 0, q4 = 3 the column is 8 + 0 + 0 + 1 = 9 and the row 0 + 4 +
          // 0 + 1 = 5.
          const int C = 8 * (q1 % 2) + 4 * (q2 % 2) + 2 * (q3 % 2) + q4 % 2;
          const int Rw = 8 * (q1 / 2) + 4 * (q2 / 2) + 2 * (q3 / 2) + q4 / 2;
          // bc and br pick one of four blocks, ic and ir the cell within it, for the line pixels
          // to skip: here 5 * 2 + 1 + 2 = 13 across.
          const int bc = 2 * (q1 % 2) + q2 % 2, ic = 2 * (q3 % 2) + q4 % 2;
          const int br = 2 * (q1 / 2) + q2 / 2, ir = 2 * (q3 / 2) + q4 / 2;
          const int x0 = R(C * a) + 5 * bc + ic + 2, x1 = R((C + 1) * a) + 5 * bc + ic + 2;
          const int y0 = R(Rw * b) + 5 * br + ir + 2, y1 = R((Rw + 1) * b) + 5 * br + ir + 2;
          p.fillRect(x0, y0, x1 - x0, y1 - y0, Qt::black);
        }
  std::vector<TXorText> labels;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // The smaller quarter comes first, as in the menu captions: column 1, row 0 reads NENW, the
      // NE quarter of the NW quarter.
      const QString name = QString(j % 2 ? "S" : "N") + (i % 2 ? "E" : "W") + (j < 2 ? "N" : "S") +
                           (i < 2 ? "W" : "E");
      const int left = R(4 * i * a) + 5 * i + 2, right = R((4 * i + 4) * a) + 5 * i + 5;
      const int top = R(4 * j * b) + 5 * j + 2, bottom = R((4 * j + 4) * b) + 5 * j + 5;
      labels.push_back({QRect(left, top, right - left, bottom - top), name});
    }
  DrawXorTexts(p, Box.size(), Box.font(), labels);
}

// ---- hit tests ----

bool TfraAcreage::HitSections(int X, int Y, int& HitSection, int& Q1, int& Q2) const {
  const double a = (sectionsBox_->width() - 32) / 24.0, b = (sectionsBox_->height() - 32) / 24.0;
  struct TAxis {
    bool Hit = false;
    int Section = 0, J = 0, K = 0;
  };
  auto find = [](int v, double size) {
    TAxis axis;
    for (int c = 0; c <= 5 && !axis.Hit; ++c)
      for (int j = 0; j <= 1 && !axis.Hit; ++j)
        for (int k = 0; k <= 1 && !axis.Hit; ++k) {
          const int g = 4 * c + 2 * j + k;
          const int offset = 5 * c + 2 * j + k + 1;
          // A cell also takes the line pixel just before it: with size 10, cell 0 covers 1 to 11
          // and cell 1 covers 12 to 22. Cell 3 ends at 44 and cell 4 starts at 46, so 45, the
          // first pixel of a black line, hits nothing.
          if (R(g * size) + offset <= v && v <= R((g + 1) * size) + offset) axis = {true, c, j, k};
        }
    return axis;
  };
  const TAxis across = find(X, a), down = find(Y, b);
  if (!across.Hit || !down.Hit) return false;
  const int r = down.Section, c = across.Section;
  // Inverse of the painter's numbering: row 1, column 0 gives 6, shown as section 7.
  HitSection = r % 2 == 1 ? 6 * r + c : 6 * r + 5 - c;
  Q1 = across.J + 2 * down.J;
  Q2 = across.K + 2 * down.K;
  return true;
}

bool TfraAcreage::HitSection(int X, int Y, int& Q1, int& Q2, int& Q3, int& Q4) const {
  // Must stay in step with pbSectionPaint's a and b, or clicks would land beside the cells drawn.
  const double a = (sectionBox_->width() - 22) / 16.0, b = (sectionBox_->height() - 22) / 16.0;
  struct TAxis {
    bool Hit = false;
    int I = 0, J = 0, K = 0, L = 0;
  };
  auto find = [](int v, double size) {
    TAxis axis;
    for (int i = 0; i <= 1 && !axis.Hit; ++i)
      for (int j = 0; j <= 1 && !axis.Hit; ++j)
        for (int k = 0; k <= 1 && !axis.Hit; ++k)
          for (int l = 0; l <= 1 && !axis.Hit; ++l) {
            const int cell = 8 * i + 4 * j + 2 * k + l;
            const int offset = 10 * i + 5 * j + 2 * k + l + 1;
            if (R(cell * size) + offset <= v && v <= R((cell + 1) * size) + offset)
              axis = {true, i, j, k, l};
          }
    return axis;
  };
  const TAxis across = find(X, a), down = find(Y, b);
  if (!across.Hit || !down.Hit) return false;
  Q1 = across.I + 2 * down.I;
  Q2 = across.J + 2 * down.J;
  Q3 = across.K + 2 * down.K;
  Q4 = across.L + 2 * down.L;
  return true;
}

// ---- mouse and menus ----

void TfraAcreage::pbSectionsMouseDown(Qt::MouseButton Button, QPoint At) {
  int s, q1, q2;
  if (!HitSections(At.x(), At.y(), s, q1, q2)) return;
  // Stored for either use: the zoomed view shows this section, and a menu item reads these fields
  // after popup has returned.
  Section = s;
  Quarter1 = q1;
  Quarter2 = q2;
  ShowSectionNumber();
  sectionBox_->update();
  if (Button == Qt::LeftButton) {
    btnZoomClick();
  } else if (Button == Qt::RightButton) {
    const QString n1 = QString::fromStdString(PositionName(q1));
    const QString n21 = QString::fromStdString(PositionName(q2)) + n1;
    auto caption = [this](const char* name, const QString& text) {
      mnuUnZoomed_->findChild<QAction*>(name)->setText(text);
    };
    caption("mnuSelQ2", "Select " + n21);
    caption("mnuSelQ1", "Select " + n1);
    caption("mnuDeSelQ2", "Deselect " + n21);
    caption("mnuDeSelQ1", "Deselect " + n1);
    mnuUnZoomed_->popup(sectionsBox_->mapToGlobal(At));
  }
}

void TfraAcreage::pbSectionMouseDown(Qt::MouseButton Button, QPoint At) {
  int q1, q2, q3, q4;
  if (!HitSection(At.x(), At.y(), q1, q2, q3, q4)) return;
  Quarter1 = q1;
  Quarter2 = q2;
  Quarter3 = q3;
  Quarter4 = q4;
  if (Button == Qt::LeftButton) {
    // Flips one bit: q1 = 0, q2 = 1, q3 = 2, q4 = 3 is bit 11 of word 1, so 0x0800.
    Masks[Section][static_cast<size_t>(4 * q1 + q2)] ^= static_cast<uint16_t>(1u << (4 * q3 + q4));
    sectionBox_->update();
    emit OnChange(this);
  } else if (Button == Qt::RightButton) {
    const QString n1 = QString::fromStdString(PositionName(q1));
    const QString n2 = QString::fromStdString(PositionName(q2)) + n1;
    const QString n3 = QString::fromStdString(PositionName(q3)) + n2;
    const QString n4 = QString::fromStdString(PositionName(q4)) + n3;
    const QString names[] = {n1, n2, n3, n4};
    for (int level = 1; level <= 4; ++level) {
      const QString select = QString("mnuSelectQ%1").arg(level);
      const QString deselect = QString("mnuDeselectQ%1").arg(level);
      mnuZoomed_->findChild<QAction*>(select)->setText("Select " + names[level - 1]);
      mnuZoomed_->findChild<QAction*>(deselect)->setText("Deselect " + names[level - 1]);
    }
    mnuZoomed_->popup(sectionBox_->mapToGlobal(At));
  }
}

void TfraAcreage::mnuDeselectWholeSectionClick(int Tag) {
  // Tag 19, for example, gives level 3 and deselects; an unknown level returns without repainting
  // or emitting.
  const int level = Tag % 16;
  const bool select = Tag < 16;
  auto& words = Masks[Section];
  auto apply = [&](int word, uint16_t bits) {
    uint16_t& w = words[static_cast<size_t>(word)];
    w = select ? static_cast<uint16_t>(w | bits) : static_cast<uint16_t>(w & ~bits);
  };
  const int pair = 4 * Quarter1 + Quarter2;
  switch (level) {
    case 0:
      for (int w = 0; w < 16; ++w) apply(w, 0xFFFF);
      break;
    case 1:
      // Quarter1 = 2 covers words 8 to 11.
      for (int q2 = 0; q2 < 4; ++q2) apply(4 * Quarter1 + q2, 0xFFFF);
      break;
    case 2: apply(pair, 0xFFFF); break;
    // Four neighbouring bits: Quarter3 = 2 gives 0x0F00.
    case 3: apply(pair, static_cast<uint16_t>(0xF << (4 * Quarter3))); break;
    case 4: apply(pair, static_cast<uint16_t>(1u << (4 * Quarter3 + Quarter4))); break;
    default: return;
  }
  Repaint();
  emit OnChange(this);
}

void TfraAcreage::btnZoomClick() {
  panUnzoomed_->hide();
  panZoomed_->show();
}

void TfraAcreage::btnUnzoomClick() {
  panZoomed_->hide();
  panUnzoomed_->show();
}

void TfraAcreage::udSectionClick(bool Next) {
  // Wraps at both ends; adding SectionCount - 1 steps back without a negative remainder, so 0
  // becomes the last section.
  Section = Next ? (Section + 1) % TSectionMasks::SectionCount
                 : (Section + TSectionMasks::SectionCount - 1) % TSectionMasks::SectionCount;
  ShowSectionNumber();
  sectionBox_->update();
}

}  // namespace corvinel
