#pragma once
// The tree of the search-manager frame: nodes with a caption, an image index, a selected-image
// index and a data pointer (not owned; the owner of the tree frees what it put there). Nodes are
// numbered in absolute index order (depth first, parents before children).
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

namespace corvinel::ui {

class TUiTree;

class TTreeNode : public QTreeWidgetItem {
 public:
  std::string Text() const;
  void SetText(const std::string& Caption);

  void* Data = nullptr;

  int ImageIndex() const { return Image; }
  void SetImageIndex(int Index);
  int SelectedIndex() const { return SelectedImage; }
  void SetSelectedIndex(int Index);

  TTreeNode* Parent() const;
  int Count() const;
  TTreeNode* Item(int Index) const;
  int Index() const;          // among its siblings
  int AbsoluteIndex() const;  // in the whole tree
  TUiTree* Tree() const;

  void setData(int Column, int Role, const QVariant& Value) override;

 private:
  friend class TUiTree;
  explicit TTreeNode(const std::string& Caption);
  void UpdateIcon();
  int Image = 0;
  int SelectedImage = 0;
  bool OwnHeight = false;  // its row may differ from a plain one (TUiTree::HasOwnHeight)
};

class TUiTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TUiTree(QWidget* Parent = nullptr);
  ~TUiTree() override;

  // A root node after the last one, or the last child of Parent.
  TTreeNode* AddRoot(const std::string& Caption);
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& Caption);
  // Removes Node and its children (their Data is left to the caller). When the selection goes
  // with them, OnChange is called once, after they are out of the tree.
  void Delete(TTreeNode* Node);
  // Removes every node without calling OnChange for each.
  void Clear();

  int NodeCount() const;
  std::vector<TTreeNode*> Nodes() const;  // absolute index order
  TTreeNode* Node(int AbsoluteIndex) const;
  int RootCount() const;
  TTreeNode* Root(int Index) const;

  TTreeNode* Selected() const;
  // Selects Node (null: nothing); calls OnChange when the selection changes.
  void SetSelected(TTreeNode* Node);
  TTreeNode* NodeAt(const QPoint& Pos) const;  // viewport coordinates

  // The image list of the nodes.
  void SetImages(QList<QIcon> Images);
  const QList<QIcon>& Images() const { return ImageList; }

  bool RightClickSelect = true;
  // The selection changed (the node, or null).
  std::function<void(TTreeNode*)> OnChange;
  // A mouse button went down (after a right click selected its node); Pos in viewport
  // coordinates.
  std::function<void(Qt::MouseButton, const QPoint&)> OnMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  friend class TTreeNode;
  // Every row is as high as a plain one (one line of caption in the tree's font, nothing else)
  // while each node is plain: the view then measures one row instead of each.
  bool HasOwnHeight(const TTreeNode& Node) const;
  void NodeChanged(TTreeNode& Node);
  void CheckRowHeights();
  // Lost: the selected node went away, so report even when nothing is selected now.
  void SelectionMoved(bool Lost = false);
  QList<QIcon> ImageList;
  TTreeNode* LastSelected = nullptr;
  bool Silent = false;  // selection changes are not reported (clearing, deleting)
};

}  // namespace corvinel::ui
