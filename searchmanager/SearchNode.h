#pragma once
// The object behind every node of the search tree (except the "Patriot" root): the node's
// results frame and the search set it shows (a search of the order, or a merged set of
// everything below the node).
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace corvinel {

class TSearchSet;
class TCriteria;
class TfraSMResults;
class TfraSearchManager;
class TLayout;
class TSearchManagerClient;

namespace ui {
class TTreeNode;
}

// A node's results frame, made on first use with what the node took when it was made: a frame
// (with its style sheet) for every node of the tree before any is shown made start-up slow.
class TNodeResults {
 public:
  TfraSMResults* Get();                           // makes the frame when it is not made yet
  TfraSMResults* Made() const { return frame_; }  // nullptr until then
  TfraSMResults* operator->() { return Get(); }
  TfraSMResults& operator*() { return *Get(); }
  operator TfraSMResults*() { return Get(); }

 private:
  friend class TSearchNode;
  std::function<TfraSMResults*()> make_;
  TfraSMResults* frame_ = nullptr;
};

class TSearchNode {
 public:
  // Takes the frame's settings and callbacks from Manager now; the results frame itself is made
  // on Panel when it is first used (shown, most often).
  TSearchNode(TfraSearchManager& Manager, ui::TTreeNode* Node, QWidget* Panel);
  ~TSearchNode();
  TSearchNode(const TSearchNode&) = delete;
  TSearchNode& operator=(const TSearchNode&) = delete;

  TSearchSet* SearchSet = nullptr;  // a leaf: the order's set; else the merged set (owned)
  TNodeResults Results;             // owned
  bool OwnsSearchSet = false;
  ui::TTreeNode* TreeNode = nullptr;
  TfraSearchManager* Owner = nullptr;

  // The set shown: the leaf's own set, or a merged set built from the children.
  TSearchSet* GetSearchSet();
  void ShowResults(bool Visible);
  // The node was selected while the frame puts off showing it (a burst of selections): what
  // showing writes into the set is done now; the results frame waits until the node is shown.
  void TakeSelection();
  // Hides and empties the frame and frees a merged set (rebuilt on the next show).
  void HideResults();
  // Searches again and merges the answer: a leaf runs Criteria when given (an edited copy of
  // its criteria), else its own; a group node refreshes each child. Only an accepted answer
  // changes the leaf's set, and its criteria then become the answer's.
  void Refresh(const TCriteria* Criteria = nullptr);
  // The caption over the results, kept until the frame is made.
  void SetPanelCaption(const std::string& Caption);
  // A report node's page (the frame's HtmlText), kept until the frame is made; showing it puts
  // it in the web pane (put off while the tree is built).
  std::string ReportHtml() const;
  void ShowReportHtml(const std::string& Html);
  // Expires when the node object goes: work that lets messages through between its steps
  // (printing the documents) sees whether its node is still there.
  std::weak_ptr<const bool> Life() const { return life_; }

 private:
  std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
  std::string caption_;
  std::string reportHtml_;
  TSearchManagerClient* client_ = nullptr;  // the frame's client when the node was made
  TLayout* layout_ = nullptr;
  std::unique_ptr<TSearchSet> ownedSet_;
  bool loaded_ = false;
};

}  // namespace corvinel
