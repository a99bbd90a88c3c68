#include "platform/ui/CachingStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvinel::ui {
namespace {

// Stripes under the part: what it does not cover shows, and any blending with it too.
void PaintStripes(QPainter& Painter, QSize Size) {
  for (int x = 0; x < Size.width(); x += 6) {
    Painter.fillRect(QRect(x, 0, 3, Size.height()), QColor(200, 40, 40));
    Painter.fillRect(QRect(x + 3, 0, 3, Size.height()), QColor(30, 30, 160));
  }
}

QImage Backdrop(QSize Size) {
  QImage image(Size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  PaintStripes(painter, Size);
  return image;
}

template <typename Draw>
QImage Drawn(QSize Size, Draw&& How) {
  QImage image = Backdrop(Size);
  QPainter painter(&image);
  How(painter);
  return image;
}

struct TBarCase {
  const char* Name;
  Qt::Orientation Orientation;
  int Position;
  QStyle::State Extra;
  QStyle::SubControls Active;
  Qt::LayoutDirection Direction = Qt::LeftToRight;
  bool Enabled = true;
};

// A scroll bar that draws the option it is given (a hovered or pressed part included), as
// QScrollBar draws its own, on a striped pane.
class TDrawnBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;
  TBarCase Case{"", Qt::Horizontal, 0, {}, QStyle::SC_None};
  bool Shifted = false;  // a painter with a shift and an opacity of its own

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (Shifted) {
      painter.translate(0.5, 0);
      painter.setOpacity(0.5);
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.direction = Case.Direction;
    option.sliderPosition = option.sliderValue = Case.Position;
    option.subControls = QStyle::SC_All;
    option.activeSubControls = Case.Active;
    option.state |= Case.Extra;
    if (!Case.Enabled) {
      option.state &= ~QStyle::State_Enabled;
      option.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
  }
};

class TStripedPane : public QWidget {
 public:
  TStripedPane(QStyle& Style, Qt::Orientation Orientation) : Bar(new TDrawnBar(Orientation, this)) {
    Bar->setStyle(&Style);
    Bar->setRange(0, 100);
    Bar->setPageStep(25);
    Bar->setGeometry(Orientation == Qt::Horizontal ? QRect(5, 7, 400, 16) : QRect(5, 7, 16, 300));
    resize(Bar->geometry().bottomRight().x() + 6, Bar->geometry().bottomRight().y() + 6);
  }
  TDrawnBar* Bar;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    PaintStripes(painter, size());
  }
};

// Each look a bar takes, drawn anew or taken from the cache, equals the base style's drawing
// of it; a change of state never brings back an older look.
TEST(CachingStyleTest, ScrollBarsLookAsTheBaseStyleDrawsThem) {
  std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
  TCachingStyle caching(QStyleFactory::create(QStringLiteral("Fusion")));
  const TBarCase cases[] = {
      {"at the start", Qt::Horizontal, 0, {}, QStyle::SC_None},
      {"in the middle", Qt::Horizontal, 50, {}, QStyle::SC_None},
      {"at the end", Qt::Horizontal, 100, {}, QStyle::SC_None},
      {"slider hovered", Qt::Horizontal, 50, QStyle::State_MouseOver, QStyle::SC_ScrollBarSlider},
      {"slider pressed", Qt::Horizontal, 50, QStyle::State_Sunken, QStyle::SC_ScrollBarSlider},
      {"arrow pressed", Qt::Horizontal, 50, QStyle::State_Sunken, QStyle::SC_ScrollBarAddLine},
      {"disabled", Qt::Horizontal, 50, {}, QStyle::SC_None, Qt::LeftToRight, false},
      {"right to left", Qt::Horizontal, 30, {}, QStyle::SC_None, Qt::RightToLeft},
      {"vertical", Qt::Vertical, 0, {}, QStyle::SC_None},
      {"vertical, hovered", Qt::Vertical, 70, QStyle::State_MouseOver, QStyle::SC_ScrollBarSlider},
      {"vertical, at the end", Qt::Vertical, 100, {}, QStyle::SC_None},
  };
  for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
    TStripedPane expected(*base, orientation), got(caching, orientation);
    for (const TBarCase& c : cases) {
      if (c.Orientation != orientation) continue;
      SCOPED_TRACE(c.Name);
      expected.Bar->Case = got.Bar->Case = c;
      const QImage want = expected.grab().toImage();
      for (const char* round : {"drawn", "from the cache"}) {
        SCOPED_TRACE(round);
        EXPECT_EQ(got.grab().toImage(), want);
      }
    }
  }
}

// A painter that adds something of its own (a shift of half a pixel, an opacity) gets the bar
// drawn in place, as the base style draws it there.
TEST(CachingStyleTest, ScrollBarsUnderATransformedPainterAreDrawnInPlace) {
  std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
  TCachingStyle caching(QStyleFactory::create(QStringLiteral("Fusion")));
  TStripedPane expected(*base, Qt::Horizontal), got(caching, Qt::Horizontal);
  got.grab();  // the plain look kept
  expected.Bar->Shifted = got.Bar->Shifted = true;
  EXPECT_EQ(got.grab().toImage(), expected.grab().toImage());
}

// A base style whose scroll bars are partly see-through: laid over the pane as a whole, their
// look would round otherwise than drawn on it.
class TSeeThroughBars : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option,
                          QPainter* Painter, const QWidget* Widget) const override {
    if (Control != CC_ScrollBar)
      return QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
    Painter->fillRect(Option->rect, QColor(20, 200, 90, 101));
    Painter->fillRect(Option->rect.adjusted(3, 3, -3, -3), QColor(250, 250, 10, 77));
  }
};

TEST(CachingStyleTest, SeeThroughScrollBarsAreDrawnInPlace) {
  TSeeThroughBars base(QStyleFactory::create(QStringLiteral("Fusion")));
  TCachingStyle caching(new TSeeThroughBars(QStyleFactory::create(QStringLiteral("Fusion"))));
  TStripedPane expected(base, Qt::Horizontal), got(caching, Qt::Horizontal);
  const QImage want = expected.grab().toImage();
  for (const char* round : {"first", "second"}) {
    SCOPED_TRACE(round);
    EXPECT_EQ(got.grab().toImage(), want);
  }
}

// Palettes equal in value share one cache key; each keeps the colour group it was asked with,
// which a disabled or inactive part is drawn in.
TEST(CachingStyleTest, EqualPalettesShareAKeyAndKeepTheirColourGroup) {
  QPalette first = QApplication::palette();
  first.setColor(QPalette::Disabled, QPalette::Button, QColor(1, 2, 3));
  QPalette equal = QApplication::palette();
  equal.setColor(QPalette::Disabled, QPalette::Button, QColor(1, 2, 3));
  ASSERT_NE(first.cacheKey(), equal.cacheKey());
  QPalette other = first;
  other.setColor(QPalette::Active, QPalette::Window, QColor(9, 9, 9));

  const QPalette sharedFirst = SharedPalette(first);
  equal.setCurrentColorGroup(QPalette::Disabled);
  const QPalette sharedEqual = SharedPalette(equal);
  EXPECT_EQ(sharedEqual.cacheKey(), sharedFirst.cacheKey());
  EXPECT_EQ(sharedEqual.currentColorGroup(), QPalette::Disabled);
  EXPECT_EQ(sharedEqual.color(QPalette::Button), QColor(1, 2, 3));
  EXPECT_NE(SharedPalette(other).cacheKey(), sharedFirst.cacheKey());
}

// Header sections drawn with a shared palette: the same pixels as the base style's, in each
// state, also when an equal palette was met in another colour group first.
TEST(CachingStyleTest, HeaderSectionsLookAsTheBaseStyleDrawsThem) {
  std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
  TCachingStyle caching(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Disabled, QPalette::Button, QColor(90, 160, 90));
  palette.setColor(QPalette::Inactive, QPalette::Button, QColor(160, 90, 90));
  struct TCase {
    const char* Name;
    QPalette::ColorGroup Group;
    QStyle::State State;
    QStyleOptionHeader::SectionPosition Position;
  };
  const TCase cases[] = {
      {"active", QPalette::Active, QStyle::State_Enabled | QStyle::State_Active,
       QStyleOptionHeader::Middle},
      {"disabled", QPalette::Disabled, QStyle::State_None, QStyleOptionHeader::Beginning},
      {"inactive", QPalette::Inactive, QStyle::State_Enabled, QStyleOptionHeader::End},
      {"active again", QPalette::Active, QStyle::State_Enabled | QStyle::State_Active,
       QStyleOptionHeader::OnlyOneSection},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QStyleOptionHeaderV2 option;
    option.palette = palette;
    option.palette.setCurrentColorGroup(c.Group);
    option.state = c.State | QStyle::State_Horizontal;
    option.rect = QRect(2, 3, 170, 22);
    option.orientation = Qt::Horizontal;
    option.position = c.Position;
    const QImage expected = Drawn(QSize(180, 30), [&](QPainter& p) {
      base->drawControl(QStyle::CE_HeaderSection, &option, &p, nullptr);
    });
    // A palette equal in value, with a key of its own, which the shared one stands in for.
    QStyleOptionHeaderV2 copy = option;
    copy.palette = QApplication::palette();
    copy.palette.setColor(QPalette::Disabled, QPalette::Button, QColor(90, 160, 90));
    copy.palette.setColor(QPalette::Inactive, QPalette::Button, QColor(160, 90, 90));
    copy.palette.setCurrentColorGroup(c.Group);
    ASSERT_NE(copy.palette.cacheKey(), option.palette.cacheKey());
    const QImage got = Drawn(QSize(180, 30), [&](QPainter& p) {
      caching.drawControl(QStyle::CE_HeaderSection, &copy, &p, nullptr);
    });
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace corvinel::ui
