#pragma once
// The walk an examiner would make through the host's window, without a user: the order list, an
// order opened from it, each of its searches, new searches, documents found and shown, the report
// pages, the analysis, the property sheet and tool bars, the layout, mail and print. Each step
// prints what it did and takes a screenshot when --shots names a folder.
namespace corvinel::tools {

class THostWindow;
struct THostOptions;

// 0 when every step went through, else 1 (a step that leaves nothing to walk on ends it early).
int RunWalk(THostWindow& host, const THostOptions& options);

}  // namespace corvinel::tools
