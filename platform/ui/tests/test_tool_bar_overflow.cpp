// Tool-bar icons, captions that fit their buttons, and the overflow menu of a narrow bar.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "tests/support/TempFolder.h"

namespace corvinel::ui {
namespace {

TEST(ToolIconTest, EveryNameOfTheTableHasAnIconWithoutADesktopTheme) {
  // The theme name is application-wide, so it is saved here and put back at the end of the test.
  const QString theme = QIcon::themeName();
  QIcon::setThemeName(QStringLiteral("corvinel-no-such-theme"));
  ASSERT_FALSE(ToolIconNames().empty());
  for (const std::string& name : ToolIconNames()) {
    EXPECT_FALSE(ToolIconName(name).empty()) << name;
    // Asks for a real 16 by 16 picture, because an icon object can be non-null and still have
    // nothing to draw.
    EXPECT_FALSE(ToolIcon(name).pixmap(16, 16).isNull())
        << name << " (" << ToolIconName(name) << ")";
  }
  EXPECT_TRUE(ToolIcon("actNoSuchAction").isNull());

  // A button takes its action's icon from the table, by the action's name or else the button's;
  // an action that has an icon keeps it.
  TUiToolBar bar;
  QAction* save = MakeAction(&bar, "actSave", "Save", "");
  // "actOther" finds no icon by its own name, so this action depends on the name of its button,
  // "btnMissingImg".
  QAction* other = MakeAction(&bar, "actOther", "Other", "");
  QPixmap red(16, 16);
  red.fill(Qt::red);
  QAction* own = MakeAction(&bar, "actZoomIn", "Zoom In", "");
  own->setIcon(QIcon(red));
  bar.AddButton(save, "ToolButton1");
  bar.AddButton(other, "btnMissingImg");
  bar.AddButton(own);
  bar.AddButton("tlbScanOnDemand", "Scan On Demand", "", [] {});
  EXPECT_FALSE(save->icon().isNull());
  EXPECT_FALSE(other->icon().isNull());
  // The middle pixel is still red, so adding the button did not replace the icon set beforehand.
  EXPECT_EQ(own->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
  EXPECT_FALSE(bar.Button("tlbScanOnDemand")->icon().isNull());
  QIcon::setThemeName(theme);
}

// The built-in icons are kept for the application's life; the desktop theme still decides at
// each call, both ways: a theme that has the picture wins over a kept built-in one, and a
// theme without it gets the built-in one again.
TEST(ToolIconTest, TheThemeDecidesEachTimeOverTheKeptBuiltInIcons) {
  const QString theme = QIcon::themeName();
  const QStringList paths = QIcon::themeSearchPaths();
  corvinel::testing::TTempFolder dir{"corvinel-theme"};
  // The folder carries the theme's name, since Qt looks for a theme as a folder of that name below
  // a search path.
  const std::string root = dir.Path().string() + "/corvinel-test-theme";
  std::filesystem::create_directories(root + "/16x16/actions");
  // The temporary stream closes at the end of this statement, so the index is complete on disk
  // before the theme is selected.
  std::ofstream(root + "/index.theme") << "[Icon Theme]\nName=corvinel-test-theme\n"
                                          "Directories=16x16/actions\n\n"
                                          "[16x16/actions]\nSize=16\nType=Fixed\n";
  // A plain colour lets a single pixel tell the theme's picture from the built-in one.
  QPixmap green(16, 16);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(QString::fromStdString(root + "/16x16/actions/document-save.png")));
  auto centre = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); };

  QIcon::setThemeName(QStringLiteral("corvinel-no-such-theme"));
  const QColor builtIn = centre(ToolIcon("actSave"));  // now kept
  // Taken as a whole image, because the theme gets no file for this icon and the later comparison
  // must be exact.
  const QImage builtInUndo = ToolIcon("actCancel").pixmap(16, 16).toImage();
  // If the built-in picture were green in the middle too, the checks below could not tell the two
  // sources apart.
  ASSERT_NE(builtIn, QColor(Qt::green));
  // The search path is the parent of the theme folder, and it is added before the theme is
  // selected by name.
  QIcon::setThemeSearchPaths(paths + QStringList{QString::fromStdString(dir.Path().string())});
  QIcon::setThemeName(QStringLiteral("corvinel-test-theme"));
  EXPECT_EQ(centre(ToolIcon("actSave")), QColor(Qt::green));
  // the theme lacks this one: the built-in picture, as without a theme
  EXPECT_EQ(ToolIcon("actCancel").pixmap(16, 16).toImage(), builtInUndo);
  QIcon::setThemeName(QStringLiteral("corvinel-no-such-theme"));
  // Going back must give the first colour again, which shows that the theme's green picture did
  // not replace the kept one.
  EXPECT_EQ(centre(ToolIcon("actSave")), builtIn);
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(theme);
}

// A bar in a window of a given width, with buttons of every kind, each counting its triggers.
class NarrowBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(window_.get());
    // Without margins the bar gets the full window width, so the widths passed to ShowAt are the
    // widths of the bar.
    row->setContentsMargins(0, 0, 0, 0);
    // The window owns the bar through Qt's parent relation, so the fixture holds plain pointers
    // and frees everything by releasing window_.
    bar_ = new TUiToolBar(window_.get());
    row->addWidget(bar_);
    bar_->SetButtonSize(78, 26);
    const char* names[] = {"actSaveAs", "actPrint",    "actZoomIn",    "actZoomOut",
                           "actRot90",  "actFirst",    "actPageBack",  "actPageNext",
                           "actLast",   "actGotoPage", "actShowThumbs"};
    for (const char* name : names) {
      // The caption is the name without its first three letters, so "actZoomOut" reads "ZoomOut",
      // the text the overflow test looks for. Each callback keeps its own copy of the name as its
      // counting key.
      QAction* action = MakeAction(bar_, name, std::string(name).substr(3), "",
                                   [this, n = std::string(name)] { ++counts_[n]; });
      bar_->AddButton(action);
      if (std::string(name) == "actFirst") bar_->AddSeparator("ToolSpace4");
    }
    bar_->SetButtonVisible("actZoomOut", false);  // hidden on purpose: never offered
    page_ = new QLabel(QStringLiteral("2 of 7"), bar_);
    // The label goes before whatever action has index 8 at this moment, so adding or removing a
    // button earlier in the row moves it. The object name is given to the action that insertWidget
    // returns, not to the label.
    bar_->insertWidget(bar_->actions().at(8), page_)->setObjectName("lblPage");
    // a drop-down that pops its menu, one whose arrow pops it, a plain button
    filter_ = new QMenu(bar_);
    for (const char* item : {"mnuAll", "mnuSelected"})
      MakeAction(filter_, item, item, "", [this, n = std::string(item)] { ++counts_[n]; });
    filter_->addActions(filter_->findChildren<QAction*>());
    // This counter acts as an alarm: the button should only open its menu, and any trigger would
    // add a key that the expected map lacks.
    bar_->AddButton(MakeAction(bar_, "actFilter", "All", "", [this] { ++counts_["actFilter"]; }));
    bar_->SetDropDown("actFilter", filter_, true);
    legals_ = new QMenu(bar_);
    // The same action serves the button and the first item of its menu, which matters when the
    // triggers are counted.
    QAction* legal = MakeAction(bar_, "actLegalIndexView", "View Index Legal", "",
                                [this] { ++counts_["actLegalIndexView"]; });
    legals_->addAction(legal);
    legals_->addAction(MakeAction(legals_, "actLegalView", "View Order Legal", "",
                                  [this] { ++counts_["actLegalView"]; }));
    bar_->AddButton(legal, "tbLegal");
    // Changes the text of the button only; the action, and with it the menu item, keeps "View
    // Index Legal".
    bar_->Button("tbLegal")->setText("Legal");
    bar_->SetDropDown("tbLegal", legals_, false);
    bar_->AddButton("btnMissingImg", "Report Missing Image", "",
                    [this] { ++counts_["btnMissingImg"]; });
  }

  void ShowAt(int width) {
    window_->resize(width, 40);
    window_->show();
    // Resize and layout events must be delivered before a test reads positions or asks which
    // buttons were cut off.
    QApplication::processEvents();
  }

  // Every action a user reaches: the bar's shown buttons (a drop-down's menu items as well) and
  // the overflow menu's items, each triggered once.
  std::map<std::string, int> TriggerEverythingReachable() {
    counts_.clear();
    // Direct children only, so that tool buttons nested deeper inside other widgets are not
    // counted as bar buttons.
    for (QToolButton* button : bar_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
      if (button == bar_->OverflowButton() || button->isHidden()) continue;
      // A button left on the bar must lie fully inside it. QRect counts right() inclusively: x 0
      // and width 78 give 77.
      EXPECT_LE(button->geometry().right(), bar_->width()) << FromQString(button->objectName());
      if (button->menu()) {
        for (QAction* item : button->menu()->actions()) item->trigger();
        // Clicks a drop-down only if that adds something. An instant popup would just open its
        // menu, and the action of "tbLegal" is already among its menu items, so a click would
        // count it twice.
        if (button->popupMode() != QToolButton::InstantPopup &&
            !button->menu()->actions().contains(button->defaultAction()))
          button->click();
      } else {
        button->click();
      }
    }
    for (QAction* item : bar_->OverflowMenu()->actions()) {
      // A cut-off drop-down appears as a submenu, whose items are triggered in place of the entry
      // itself.
      if (item->menu()) {
        for (QAction* sub : item->menu()->actions()) sub->trigger();
      } else {
        item->trigger();
      }
    }
    return counts_;
  }

  std::unique_ptr<QWidget> window_;
  TUiToolBar* bar_ = nullptr;
  QLabel* page_ = nullptr;
  QMenu* filter_ = nullptr;
  QMenu* legals_ = nullptr;
  std::map<std::string, int> counts_;
};

TEST_F(NarrowBarTest, EveryShownActionIsReachedOnTheBarOrInTheOverflowMenu) {
  // The comparison is exact in both directions: a lost action is missing from the map, one offered
  // twice counts 2, and "actZoomOut" or "actFilter" would show up as an extra key.
  const std::map<std::string, int> everything = {
      {"actSaveAs", 1},         {"actPrint", 1},      {"actZoomIn", 1},    {"actRot90", 1},
      {"actFirst", 1},          {"actPageBack", 1},   {"actPageNext", 1},  {"actLast", 1},
      {"actGotoPage", 1},       {"actShowThumbs", 1}, {"mnuAll", 1},       {"mnuSelected", 1},
      {"actLegalIndexView", 1}, {"actLegalView", 1},  {"btnMissingImg", 1}};
  for (int width : {2600, 1024, 640, 300}) {
    SCOPED_TRACE("width " + std::to_string(width));
    ShowAt(width);
    // Of the four widths only 2600 has room for the whole row; 1024, 640 and 300 must show the
    // overflow button.
    const bool cut = width < 1500;
    EXPECT_EQ(bar_->OverflowButton()->isVisible(), cut);
    if (cut) {
      EXPECT_TRUE(bar_->OverflowButton()->isEnabled());
    }
    // The same map is expected at every width, because narrowing may move an action into the menu
    // but not drop or double it.
    EXPECT_EQ(TriggerEverythingReachable(), everything);
    QStringList texts;
    for (QAction* item : bar_->OverflowMenu()->actions()) texts << item->text();
    EXPECT_EQ(texts.isEmpty(), !cut) << FromQString(texts.join(", "));
    EXPECT_FALSE(texts.contains("ZoomOut"));  // hidden on purpose
    // The page label is no button and has nothing to trigger, so when it is cut off its text is
    // looked for in the menu instead.
    if (page_->isHidden()) {
      EXPECT_TRUE(texts.contains("2 of 7"));
    }
  }
}

TEST_F(NarrowBarTest, TheOverflowButtonPopsUpTheMenuOfTheCutOffButtons) {
  ShowAt(400);
  QToolButton* more = bar_->OverflowButton();
  ASSERT_TRUE(more->isVisible());
  const QPoint at = more->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, more->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the press before it returns, so the menu can be checked straight
  // afterwards.
  QApplication::sendEvent(more, &press);
  QMenu* shown = bar_->findChild<QMenu*>("mnuOverflow");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  bool lastShown = false;
  // This caption belongs to the button added last in SetUp, which 400 pixels leave no room for.
  for (QAction* item : shown->actions())
    lastShown = lastShown || item->text() == "Report Missing Image";
  EXPECT_TRUE(lastShown);
  shown->hide();
}

TEST_F(NarrowBarTest, CaptionsFitTheirButtons) {
  ShowAt(2600);
  for (QToolButton* button : bar_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    if (button == bar_->OverflowButton()) continue;
    EXPECT_GE(button->width(), button->sizeHint().width()) << FromQString(button->text());
    // The 78 given to SetButtonSize is a minimum that long captions may exceed, while the height
    // of 26 is exact.
    EXPECT_GE(button->width(), 78);
    EXPECT_EQ(button->height(), 26);
  }
  EXPECT_GT(bar_->Button("btnMissingImg")->width(), 78);
  // a caption that grows later widens its button
  const int before = bar_->Button("actGotoPage")->width();
  SetActionCaption(*bar_->findChild<QAction*>("actGotoPage"), "Go to a page of the document");
  // The new caption changes the size hint, but the button gets its new width only once the pending
  // layout events have run.
  QApplication::processEvents();
  QToolButton* go = bar_->Button("actGotoPage");
  EXPECT_GT(go->width(), before);
  EXPECT_GE(go->width(), go->sizeHint().width());
}

}  // namespace
}  // namespace corvinel::ui
