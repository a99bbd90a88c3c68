#include "platform/ui/Tree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <optional>

#include "platform/rtl/Exception.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"

namespace corvinel::ui {

// ---- nodes ----

TTreeNode::TTreeNode(const std::string& Caption) { setText(0, ToQString(Caption)); }

std::string TTreeNode::Text() const { return FromQString(text(0)); }

void TTreeNode::SetText(const std::string& Caption) { setText(0, ToQString(Caption)); }

void TTreeNode::SetImageIndex(int Index) {
  Image = Index;
  UpdateIcon();
}

void TTreeNode::SetSelectedIndex(int Index) {
  SelectedImage = Index;
  UpdateIcon();
}

void TTreeNode::UpdateIcon() {
  TUiTree* tree = Tree();
  if (!tree) return;
  int index = isSelected() ? SelectedImage : Image;
  const QList<QIcon>& images = tree->Images();
  setIcon(0, index >= 0 && index < images.size() ? images[index] : QIcon());
}

TTreeNode* TTreeNode::Parent() const { return static_cast<TTreeNode*>(parent()); }

int TTreeNode::Count() const { return childCount(); }

TTreeNode* TTreeNode::Item(int Index) const {
  if (Index < 0 || Index >= childCount())
    throw Exception("Tree node index out of bounds (" + std::to_string(Index) + ")");
  return static_cast<TTreeNode*>(child(Index));
}

int TTreeNode::Index() const {
  if (QTreeWidgetItem* up = parent()) return up->indexOfChild(const_cast<TTreeNode*>(this));
  return treeWidget() ? treeWidget()->indexOfTopLevelItem(const_cast<TTreeNode*>(this)) : -1;
}

int TTreeNode::AbsoluteIndex() const {
  TUiTree* tree = Tree();
  if (!tree) return -1;
  std::vector<TTreeNode*> nodes = tree->Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == this) return static_cast<int>(i);
  return -1;
}

TUiTree* TTreeNode::Tree() const { return qobject_cast<TUiTree*>(treeWidget()); }

void TTreeNode::setData(int Column, int Role, const QVariant& Value) {
  QTreeWidgetItem::setData(Column, Role, Value);
  if (TUiTree* tree = Tree()) tree->NodeChanged(*this);
}

// ---- the tree ----

namespace {

// Whether Text is one line drawn in the font's own face alone: no line break, no character
// left to a fallback face (whose height may differ). Plain ASCII is taken to be in every face.
bool OneLineInOwnFace(const QString& Text, const QFont& Font) {
  std::optional<QRawFont> face;
  for (QChar c : Text) {
    if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      return false;
    if (c.unicode() < 0x80) continue;
    if (c.isSurrogate()) return false;
    if (!face) face.emplace(QRawFont::fromFont(Font));
    if (!face->supportsCharacter(c)) return false;
  }
  return true;
}

// Draws a node as Qt's own delegate does, but hands the style a long caption already elided
// as the style would elide it (the same call on the same room), marked not to be elided again:
// the style measures and lays out the caption several times per row, which for a long caption
// cut to a few words costs far more than the words shown. Where the style's room for the text
// might depend on the text, or a character might come from another face, the caption goes whole.
class TNodeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    Elide(option, *style);
    style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, widget);
  }

 private:
  void Elide(QStyleOptionViewItem& Option, const QStyle& Style) const {
    const QString& text = Option.text;
    // The text's room is the whole display rectangle only while the row shows its decoration
    // selected; otherwise it follows the text's own size.
    if (!(Option.features & QStyleOptionViewItem::HasDisplay) ||
        (Option.features & QStyleOptionViewItem::WrapText) ||
        Option.textElideMode == Qt::ElideNone || !Option.showDecorationSelected ||
        Option.direction != Qt::LeftToRight || text.isEmpty() || text.back().isSpace() ||
        text.contains(QChar(0x9c)) || text.isRightToLeft())
      return;
    const QFontMetrics metrics(Option.font);
    const int width = Room(Option, Style);
    if (static_cast<qint64>(text.size()) * metrics.maxWidth() <= width) return;  // fits surely
    if (!OneLineInOwnFace(text + QChar(0x2026), Option.font)) return;
    QString elided = metrics.elidedText(text, Option.textElideMode, width);
    if (elided == text || elided.isEmpty()) return;
    Option.text = std::move(elided);
    Option.textElideMode = Qt::ElideNone;  // drawn as it is, like the style's own result
  }

  // The width the style lays the text out in: its text rectangle less the text margins. The
  // rectangle is the row's less what its check box and decoration take, the same for every
  // row of one height: it is asked again only when those change.
  int Room(const QStyleOptionViewItem& Option, const QStyle& Style) const {
    const TRoomKey key{Option.rect.height(), Option.features, Option.decorationSize,
                       Option.decorationPosition, &Style};
    if (!(key == RoomKey)) {
      QStyleOptionViewItem probe = Option;
      probe.text = QStringLiteral("x");  // any text: the room does not follow it
      const QRect room = Style.subElementRect(QStyle::SE_ItemViewItemText, &probe, Option.widget);
      const int margin =
          Style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Option.widget) + 1;
      RoomLess = Option.rect.width() - (room.width() - 2 * margin);
      RoomKey = key;
    }
    return Option.rect.width() - RoomLess;
  }

  struct TRoomKey {
    int RowHeight = -1;
    QStyleOptionViewItem::ViewItemFeatures Features;
    QSize DecorationSize;
    QStyleOptionViewItem::Position DecorationPosition = QStyleOptionViewItem::Left;
    const QStyle* Style = nullptr;
    bool operator==(const TRoomKey&) const = default;
  };
  mutable TRoomKey RoomKey;
  mutable int RoomLess = 0;  // the row's width less the room
};

}  // namespace

TUiTree::TUiTree(QWidget* Parent) : QTreeWidget(Parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(false);
  setIndentation(20);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(true);      // hot tracking
  setUniformRowHeights(true);  // no node yet
  setItemDelegate(new TNodeDelegate(this));
  Connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionMoved(); });
}

TUiTree::~TUiTree() {
  Silent = true;
  OnChange = nullptr;
}

TTreeNode* TUiTree::AddRoot(const std::string& Caption) {
  auto* node = new TTreeNode(Caption);
  addTopLevelItem(node);
  node->setExpanded(true);
  node->UpdateIcon();
  NodeChanged(*node);
  return node;
}

TTreeNode* TUiTree::AddChild(TTreeNode* Parent, const std::string& Caption) {
  if (!Parent) return AddRoot(Caption);
  if (Parent->Tree() != this) throw Exception("The parent node belongs to another tree");
  auto* node = new TTreeNode(Caption);
  Parent->addChild(node);
  Parent->setExpanded(true);
  node->UpdateIcon();
  NodeChanged(*node);
  return node;
}

void TUiTree::Delete(TTreeNode* Node) {
  if (!Node) return;
  if (Node->Tree() != this) throw Exception("The node belongs to another tree");
  bool selectionGoes = false;
  for (TTreeNode* at = LastSelected; at; at = at->Parent())
    if (at == Node) {
      selectionGoes = true;
      break;
    }
  // Qt reports the selection change while the rows are on their way out (or, when a node is
  // deleted in place, from inside its destructor). Hold the report until the node is out of the
  // tree and freed, then make it once against the tree as it now is.
  Silent = true;
  if (QTreeWidgetItem* up = Node->parent()) up->removeChild(Node);
  else takeTopLevelItem(indexOfTopLevelItem(Node));
  delete Node;
  Silent = false;
  if (!uniformRowHeights()) CheckRowHeights();
  if (selectionGoes) LastSelected = nullptr;
  SelectionMoved(selectionGoes);
}

void TUiTree::Clear() {
  Silent = true;
  LastSelected = nullptr;
  clear();
  Silent = false;
  if (!uniformRowHeights()) CheckRowHeights();
}

int TUiTree::NodeCount() const { return static_cast<int>(Nodes().size()); }

std::vector<TTreeNode*> TUiTree::Nodes() const {
  std::vector<TTreeNode*> nodes;
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
    nodes.push_back(static_cast<TTreeNode*>(item));
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
  };
  for (int i = 0; i < topLevelItemCount(); ++i) walk(topLevelItem(i));
  return nodes;
}

TTreeNode* TUiTree::Node(int AbsoluteIndex) const {
  std::vector<TTreeNode*> nodes = Nodes();
  if (AbsoluteIndex < 0 || AbsoluteIndex >= static_cast<int>(nodes.size()))
    throw Exception("Tree node index out of bounds (" + std::to_string(AbsoluteIndex) + ")");
  return nodes[static_cast<std::size_t>(AbsoluteIndex)];
}

int TUiTree::RootCount() const { return topLevelItemCount(); }

TTreeNode* TUiTree::Root(int Index) const {
  if (Index < 0 || Index >= topLevelItemCount())
    throw Exception("Tree node index out of bounds (" + std::to_string(Index) + ")");
  return static_cast<TTreeNode*>(topLevelItem(Index));
}

TTreeNode* TUiTree::Selected() const {
  QList<QTreeWidgetItem*> items = selectedItems();
  return items.isEmpty() ? nullptr : static_cast<TTreeNode*>(items.front());
}

void TUiTree::SetSelected(TTreeNode* Node) {
  if (Node && Node->Tree() != this) throw Exception("The node belongs to another tree");
  if (!Node) {
    clearSelection();
    setCurrentItem(nullptr);
  } else {
    setCurrentItem(Node);
    Node->setSelected(true);
  }
}

TTreeNode* TUiTree::NodeAt(const QPoint& Pos) const { return static_cast<TTreeNode*>(itemAt(Pos)); }

void TUiTree::SetImages(QList<QIcon> Images) {
  ImageList = std::move(Images);
  for (TTreeNode* node : Nodes()) node->UpdateIcon();
}

bool TUiTree::HasOwnHeight(const TTreeNode& Node) const {
  // A picture, a font or a size of its own, a check box or a caption that is not one line in the
  // tree's face make a row's height.
  for (int role : {Qt::DecorationRole, Qt::FontRole, Qt::SizeHintRole, Qt::CheckStateRole}) {
    const QVariant value = Node.data(0, role);
    if (value.isValid() && !(role == Qt::DecorationRole && value.value<QIcon>().isNull()))
      return true;
  }
  return !OneLineInOwnFace(Node.text(0), font());
}

void TUiTree::NodeChanged(TTreeNode& Node) {
  const bool own = HasOwnHeight(Node);
  if (own == Node.OwnHeight) return;
  Node.OwnHeight = own;
  if (own && uniformRowHeights()) {
    setUniformRowHeights(false);
    scheduleDelayedItemsLayout();
  } else if (!own && !uniformRowHeights()) {
    CheckRowHeights();
  }
}

void TUiTree::CheckRowHeights() {
  bool uniform = true;
  for (TTreeNode* node : Nodes()) {
    if (!uniform) break;
    uniform = !node->OwnHeight;
  }
  if (uniform == uniformRowHeights()) return;
  setUniformRowHeights(uniform);
  scheduleDelayedItemsLayout();
}

void TUiTree::changeEvent(QEvent* Event) {
  QTreeWidget::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) {
    for (TTreeNode* node : Nodes()) node->OwnHeight = HasOwnHeight(*node);
    CheckRowHeights();
  }
}

void TUiTree::SelectionMoved(bool Lost) {
  if (Silent) return;
  TTreeNode* now = Selected();
  if (now == LastSelected && !Lost) return;
  TTreeNode* before = LastSelected;
  LastSelected = now;
  if (before) before->UpdateIcon();
  if (now) {
    now->UpdateIcon();
    setToolTip(ToQString(now->Text()));
  } else {
    setToolTip({});
  }
  if (OnChange) OnChange(now);
}

void TUiTree::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::RightButton) {
    if (RightClickSelect) {
      if (TTreeNode* node = NodeAt(Event->position().toPoint())) SetSelected(node);
    }
    Event->accept();
  } else {
    QTreeWidget::mousePressEvent(Event);
  }
  if (OnMouseDown) Guard([&] { OnMouseDown(Event->button(), Event->position().toPoint()); });
}

}  // namespace corvinel::ui
