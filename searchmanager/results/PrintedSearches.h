#pragma once
// The search tree around a results frame, as its printing sees it: the selected node, the
// searches it prints, and the selecting of a node. The search manager gives it to the frames it
// makes; a frame outside a tree has none and prints its own set.
#include <optional>
#include <vector>

namespace corvinel {

class TSearchSet;
class TfraSMResults;
namespace ui {
class TTreeNode;
}

// One search a report run or the group header prints.
struct TPrintedSearch {
  ui::TTreeNode* Node = nullptr;  // null for a frame outside a search tree
  TSearchSet* Set = nullptr;
  TfraSMResults* Frame = nullptr;  // the frame that shows it; null when it has none
  int Group = 2;                   // 0 under "Parties", 1 under "Properties", 2 any other
};

class TPrintedSearches {
 public:
  virtual ~TPrintedSearches() = default;
  // The first selected node; null when none is.
  virtual ui::TTreeNode* Selected() const = 0;
  // Selected and the nodes under it (its children, or every node when it is "All"), in index
  // order, each that holds a search whose criteria describe something.
  virtual std::vector<TPrintedSearch> SearchesUnder(ui::TTreeNode* Selected) const = 0;
  // Selects Node, which shows its search.
  virtual void Select(ui::TTreeNode* Node) = 0;
  // The set of the search a node holds (which may be null); nothing when it holds no search.
  virtual std::optional<TSearchSet*> SetOf(ui::TTreeNode* Node) const = 0;
};

}  // namespace corvinel
