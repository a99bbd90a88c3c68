#pragma once
// The object behind every node of the search tree (except the "Patriot" root): the node's
// results frame and the search set it shows (a search of the order, or a merged set of
// everything below the node).
#include <memory>

class QWidget;

namespace corvinel {

class TSearchSet;
class TCriteria;
class TfraSMResults;
class TfraSearchManager;

namespace ui {
class TTreeNode;
}

class TSearchNode {
 public:
  // Makes the node's results frame on Panel with the frame's settings and callbacks.
  TSearchNode(TfraSearchManager& Manager, ui::TTreeNode* Node, QWidget* Panel);
  ~TSearchNode();
  TSearchNode(const TSearchNode&) = delete;
  TSearchNode& operator=(const TSearchNode&) = delete;

  TSearchSet* SearchSet = nullptr;  // a leaf: the order's set; else the merged set (owned)
  TfraSMResults* Results = nullptr;  // owned
  bool OwnsSearchSet = false;
  ui::TTreeNode* TreeNode = nullptr;
  TfraSearchManager* Owner = nullptr;

  // The set shown: the leaf's own set, or a merged set built from the children.
  TSearchSet* GetSearchSet();
  void ShowResults(bool Visible);
  // Hides and empties the frame and frees a merged set (rebuilt on the next show).
  void HideResults();
  // Searches again and merges the answer: a leaf runs Criteria when given (an edited copy of
  // its criteria), else its own; a group node refreshes each child. Only an accepted answer
  // changes the leaf's set, and its criteria then become the answer's.
  void Refresh(const TCriteria* Criteria = nullptr);

 private:
  std::unique_ptr<TSearchSet> ownedSet_;
  bool loaded_ = false;
};

}  // namespace corvinel
