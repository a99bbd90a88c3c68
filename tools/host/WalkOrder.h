#pragma once
// The walk's first steps: an order opened from the order list, and its search tree walked.
namespace corvinel::tools {

class TWalk;

// Double-clicks the selected entry of the order list (the one --order selected, else the
// first); false when the list is empty, lacks that order, or the order did not open.
bool OpenOrderFromList(TWalk& walk);

// Every node of the opened order's search tree selected in turn, a screenshot each; false when
// the tree is missing or stays empty. Ok turns false when a screenshot fails.
bool WalkSearchTree(TWalk& walk, bool& ok);

}  // namespace corvinel::tools
