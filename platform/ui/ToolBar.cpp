#include "platform/ui/ToolBar.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QIconEngine>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>
#include <map>
#include <utility>

#include "platform/rtl/Exception.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"

namespace corvinel::ui {

QAction* MakeAction(QObject* Owner, const std::string& Name, const std::string& Caption,
                    const std::string& Hint, std::function<void()> OnExecute) {
  auto* action = new QAction(ToQString(Caption), Owner);
  action->setObjectName(ToQString(Name));
  if (!Hint.empty()) {
    action->setToolTip(ToQString(Hint));
    action->setStatusTip(ToQString(Hint));
  } else {
    action->setToolTip({});
  }
  if (OnExecute)
    Connect(action, &QAction::triggered, action, [fn = std::move(OnExecute)] { fn(); });
  return action;
}

std::string ActionCaption(const QAction& Action) { return FromQString(Action.text()); }

void SetActionCaption(QAction& Action, const std::string& Caption) {
  Action.setText(ToQString(Caption));
}

// ---- icons ----

namespace {

// Action and button names to icon-theme names. The built-in fallback of each theme name is
// platform/ui/icons/<theme name>.svg.
struct TToolIconEntry {
  const char* Name;
  const char* Theme;
};
constexpr TToolIconEntry kToolIcons[] = {
    // search manager
    {"actSave", "document-save"},
    {"actCancel", "edit-undo"},
    {"actAddSearch", "list-add"},
    {"actUpdate", "view-refresh"},
    {"actDetails", "document-properties"},
    {"actFilter", "view-filter"},
    {"actCutDuplicates", "edit-cut"},
    {"actPrint", "document-print"},
    {"actMail", "mail-send"},
    {"actAnalyze", "view-statistics"},
    {"actLegalIndexView", "format-justify-fill"},
    {"actLayout", "view-list-details"},
    {"actViewIndex", "x-office-document"},
    {"tlbScanOnDemand", "scanner"},
    // image viewer
    {"actSaveAs", "document-save-as"},
    {"actScan", "scanner"},
    {"actAltPrint", "document-print-preview"},
    {"actZoomIn", "zoom-in"},
    {"actZoomOut", "zoom-out"},
    {"actRot90", "object-rotate-right"},
    {"actBestFit", "zoom-fit-best"},
    {"actFitWidth", "zoom-fit-width"},
    {"actFirst", "go-first"},
    {"actPageBack", "go-previous"},
    {"actPageNext", "go-next"},
    {"actLast", "go-last"},
    {"actGotoPage", "go-jump"},
    {"actMagnify", "edit-find"},
    {"actShowThumbs", "view-grid"},
    {"btnMissingImg", "dialog-warning"},
    {"actRedac", "format-text-strikethrough"},
};

// A built-in icon whose SVG is read when it is first drawn or measured: the buttons of a page not
// yet shown and the items of a menu not yet opened cost nothing at start-up. Copies of the icon
// share the engine, so the file is read once.
class TBuiltInIconEngine : public QIconEngine {
 public:
  explicit TBuiltInIconEngine(QString File) : file_(std::move(File)) {}

  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    Icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
  }
  QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().actualSize(Size, Mode, State);
  }
  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().pixmap(Size, Mode, State);
  }
  QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State,
                       qreal Scale) override {
    return Icon().pixmap(Size, Scale, Mode, State);
  }
  QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override {
    return Icon().availableSizes(Mode, State);
  }
  QString key() const override { return QStringLiteral("corvinel-builtin"); }
  QIconEngine* clone() const override { return new TBuiltInIconEngine(*this); }
  // Every built-in name has its file among the resources.
  bool isNull() override { return false; }

 private:
  const QIcon& Icon() {
    if (icon_.isNull()) icon_ = QIcon(file_);
    return icon_;
  }

  QString file_;
  QIcon icon_;
};

// The built-in icons, one per theme name for the application's life. Reading one's SVG file
// costs as much as the rest of a button; a shared icon reads it once and keeps the pictures it
// has drawn, so the next bar draws none. The icon engines belong to a plugin
// the application unloads: the icons go when the application does, not at exit, or with this
// code when a host unloads the library before its application ends.
std::map<QString, QIcon>* builtInIcons = nullptr;

void FreeBuiltInIcons() {
  delete builtInIcons;
  builtInIcons = nullptr;
}

struct TBuiltInIconsUnload {
  ~TBuiltInIconsUnload() {
    if (!builtInIcons) return;  // the application went first and freed them
    qRemovePostRoutine(FreeBuiltInIcons);
    FreeBuiltInIcons();
  }
} builtInIconsUnload;

QIcon BuiltInIcon(const QString& ThemeName) {
  const QString file = QStringLiteral(":/corvinel/icons/") + ThemeName + QStringLiteral(".svg");
  if (!QCoreApplication::instance()) return QIcon(file);  // nothing would free a kept one
  if (!builtInIcons) {
    builtInIcons = new std::map<QString, QIcon>;
    qAddPostRoutine(FreeBuiltInIcons);
  }
  auto found = builtInIcons->find(ThemeName);
  if (found == builtInIcons->end())
    found = builtInIcons->emplace(ThemeName, QIcon(new TBuiltInIconEngine(file))).first;
  return found->second;
}

}  // namespace

std::string ToolIconName(const std::string& Name) {
  for (const TToolIconEntry& entry : kToolIcons)
    if (Name == entry.Name) return entry.Theme;
  return {};
}

QIcon ToolIcon(const std::string& Name) {
  const std::string theme = ToolIconName(Name);
  if (theme.empty()) return {};
  const QString themeName = ToQString(theme);
  return QIcon::fromTheme(themeName, BuiltInIcon(themeName));
}

std::vector<std::string> ToolIconNames() {
  std::vector<std::string> names;
  for (const TToolIconEntry& entry : kToolIcons) names.emplace_back(entry.Name);
  return names;
}

// ---- tool bar ----

TUiToolBar::TUiToolBar(QWidget* Parent) : QToolBar(Parent) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIconSize(QSize(16, 16));
  setMovable(false);
  setFloatable(false);
  // QToolBar's own extension button lists only plain actions, and every button here is a widget:
  // it opens this bar's overflow menu instead.
  overflowButton_ =
      findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
  if (overflowButton_) {
    overflowButton_->setToolTip(QStringLiteral("More"));
    overflowButton_->installEventFilter(this);
  }
}

void TUiToolBar::FitButton(QToolButton& Button) const {
  const QSize size(std::max(ButtonWidth, Button.sizeHint().width()), ButtonHeight);
  if (Button.minimumSize() != size || Button.maximumSize() != size) Button.setFixedSize(size);
}

void TUiToolBar::SetButtonSize(int Width, int Height) {
  ButtonWidth = Width;
  ButtonHeight = Height;
  for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (button != overflowButton_) FitButton(*button);
}

QToolButton* TUiToolBar::AddButton(QAction* Action, const std::string& Name) {
  if (!Action) throw Exception("A tool button needs an action");
  const std::string name = Name.empty() ? FromQString(Action->objectName()) : Name;
  if (Action->icon().isNull()) {
    QIcon icon = ToolIcon(FromQString(Action->objectName()));
    Action->setIcon(icon.isNull() ? ToolIcon(name) : icon);
  }
  auto* button = new QToolButton(this);
  button->setDefaultAction(Action);
  button->setObjectName(ToQString(name));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(iconSize());
  FitButton(*button);
  QAction* holder = addWidget(button);
  holder->setObjectName(button->objectName());
  return button;
}

QToolButton* TUiToolBar::AddButton(const std::string& Name, const std::string& Caption,
                                   const std::string& Hint, std::function<void()> OnClick) {
  auto* button = new QToolButton(this);
  button->setObjectName(ToQString(Name));
  button->setText(ToQString(Caption));
  button->setIcon(ToolIcon(Name));
  if (!Hint.empty()) button->setToolTip(ToQString(Hint));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(iconSize());
  FitButton(*button);
  if (OnClick) Connect(button, &QToolButton::clicked, button, [fn = std::move(OnClick)] { fn(); });
  QAction* holder = addWidget(button);
  holder->setObjectName(button->objectName());
  return button;
}

bool TUiToolBar::event(QEvent* Event) {
  // A caption changed (setText, a new action text): the buttons grow to keep it whole.
  if (Event->type() == QEvent::LayoutRequest)
    for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
      if (button != overflowButton_) FitButton(*button);
  return QToolBar::event(Event);
}

bool TUiToolBar::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == overflowButton_) {
    switch (Event->type()) {
      case QEvent::EnabledChange:
        // The bar's layout disables the button when only widgets are cut off: those are ours.
        if (!overflowButton_->isEnabled()) overflowButton_->setEnabled(true);
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
          ShowOverflow();
          return true;
        }
        break;
      case QEvent::MouseButtonRelease: return true;
      default: break;
    }
  }
  return QToolBar::eventFilter(Watched, Event);
}

QMenu* TUiToolBar::OverflowMenu() {
  if (overflow_) {
    overflow_->hide();
    overflow_->deleteLater();
  }
  overflow_ = new QMenu(this);
  overflow_->setObjectName(QStringLiteral("mnuOverflow"));
  bool separatorDue = false;
  auto add = [&](auto&& addItem) {
    if (separatorDue && !overflow_->isEmpty()) overflow_->addSeparator();
    separatorDue = false;
    addItem();
  };
  for (QAction* holder : actions()) {
    if (!holder->isVisible()) continue;  // hidden on purpose, not for want of room
    if (holder->isSeparator()) {
      separatorDue = true;
      continue;
    }
    QWidget* widget = widgetForAction(holder);
    if (!widget || !widget->isHidden()) continue;  // on the bar
    if (auto* button = qobject_cast<QToolButton*>(widget)) {
      QAction* action = button->defaultAction();
      QMenu* menu = button->menu();
      add([&] {
        if (action && !(menu && (button->popupMode() == QToolButton::InstantPopup ||
                                 menu->actions().contains(action))))
          overflow_->addAction(action);
        if (menu) {
          QMenu* sub = overflow_->addMenu(button->icon(), button->text());
          sub->addActions(menu->actions());
        }
        if (!action && !menu) {
          QAction* item = overflow_->addAction(button->icon(), button->text());
          item->setObjectName(button->objectName());
          item->setToolTip(button->toolTip());
          item->setEnabled(button->isEnabled());
          connect(item, &QAction::triggered, button, [target = QPointer<QToolButton>(button)] {
            if (target) target->click();
          });
        }
      });
    } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
      add([&] { overflow_->addAction(label->text())->setEnabled(false); });
    }
  }
  return overflow_;
}

void TUiToolBar::ShowOverflow() {
  QMenu* menu = OverflowMenu();
  if (menu->isEmpty() || !overflowButton_) return;
  // Below the button, or above it when the bar sits at the bottom of its window; its right
  // edge at the button's when the window has no room to the right.
  const QSize size = menu->sizeHint();
  QPoint at = overflowButton_->mapTo(window(), QPoint(0, overflowButton_->height()));
  if (at.y() + size.height() > window()->height())
    at.setY(overflowButton_->mapTo(window(), QPoint(0, 0)).y() - size.height());
  if (at.x() + size.width() > window()->width())
    at.setX(overflowButton_->mapTo(window(), QPoint(overflowButton_->width(), 0)).x() -
            size.width());
  menu->popup(window()->mapToGlobal(at));
}

void TUiToolBar::AddSeparator(const std::string& Name) {
  QAction* separator = addSeparator();
  if (!Name.empty()) separator->setObjectName(ToQString(Name));
}

void TUiToolBar::SetDropDown(const std::string& Name, QMenu* Menu, bool AutoPopup) {
  QToolButton* button = Button(Name);
  if (!button) throw Exception("No tool button \"" + Name + "\"");
  button->setMenu(Menu);
  // Without a menu it is a plain button again: no arrow that would swallow a click.
  if (!Menu) button->setPopupMode(QToolButton::DelayedPopup);
  else button->setPopupMode(AutoPopup ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
}

QAction* TUiToolBar::Holder(const std::string& Name) const {
  QString name = ToQString(Name);
  for (QAction* action : actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

QToolButton* TUiToolBar::Button(const std::string& Name) const {
  QAction* holder = Holder(Name);
  return holder ? qobject_cast<QToolButton*>(widgetForAction(holder)) : nullptr;
}

void TUiToolBar::SetButtonVisible(const std::string& Name, bool Visible) {
  QAction* holder = Holder(Name);
  if (!holder) throw Exception("No tool button \"" + Name + "\"");
  holder->setVisible(Visible);
}

bool TUiToolBar::ButtonVisible(const std::string& Name) const {
  QAction* holder = Holder(Name);
  if (!holder) throw Exception("No tool button \"" + Name + "\"");
  return holder->isVisible();
}

std::vector<std::string> TUiToolBar::Layout() const {
  std::vector<std::string> names;
  for (QAction* action : actions()) {
    if (action->isSeparator() && action->objectName().isEmpty()) names.emplace_back("|");
    else names.push_back(FromQString(action->objectName()));
  }
  return names;
}

// ---- pop-up menu ----

TUiPopupMenu::TUiPopupMenu(const std::string& Name, QWidget* Parent) : QMenu(Parent) {
  setObjectName(ToQString(Name));
}

QAction* TUiPopupMenu::AddItem(const std::string& Name, const std::string& Caption,
                               std::function<void()> OnClick) {
  QAction* item = MakeAction(this, Name, Caption, {}, std::move(OnClick));
  addAction(item);
  return item;
}

QAction* TUiPopupMenu::AddItem(QAction* Action) {
  if (!Action) throw Exception("A menu item needs an action");
  addAction(Action);
  return Action;
}

QAction* TUiPopupMenu::AddRadioItem(const std::string& Name, const std::string& Caption, int Tag,
                                    bool Checked, std::function<void()> OnClick) {
  if (!Radio) {
    Radio = new QActionGroup(this);
    Radio->setExclusive(true);
  }
  QAction* item = AddItem(Name, Caption, std::move(OnClick));
  item->setCheckable(true);
  item->setData(Tag);
  Radio->addAction(item);
  item->setChecked(Checked);
  return item;
}

void TUiPopupMenu::AddSeparator() { addSeparator(); }

QAction* TUiPopupMenu::Item(const std::string& Name) const {
  QString name = ToQString(Name);
  for (QAction* action : actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

int TUiPopupMenu::Tag(const QAction& Item) { return Item.data().toInt(); }

void TUiPopupMenu::Popup(const QPoint& ScreenPos) {
  if (OnPopup) Guard(OnPopup);
  ++PopupCount;
  LastPopupPos = ScreenPos;
  popup(ScreenPos);
}

}  // namespace corvinel::ui
