#pragma once
// The walk's images: a document found by book and page on the order list, and the image icon of
// a search's first result opened in the viewer.
namespace corvinel::tools {

class TWalk;

// Quick Images on the order list: --book and --page typed, View pressed; the request that comes
// back shows the document in the viewer.
bool QuickImageSearch(TWalk& walk);

// The image icon of the first result of a search, clicked in the search manager; its page menu's
// "All Pages" brings the document up in the viewer. False when no result has an icon, the menu
// does not come or the viewer stays behind.
bool OpenImageIcon(TWalk& walk);

}  // namespace corvinel::tools
