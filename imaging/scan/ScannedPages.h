#pragma once
// What a scan run does with its page files after scanning: removes blank pages and places the
// new pages in the document (at the end, before or after the current page). Both work on the
// files and on the names of the run's pages in scan order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"

namespace corvinel {

// A bilevel page is blank when it has fewer black pixels than Threshold tenths of a percent of
// its bits, counted in 32-bit words per row as the page is stored. Black pixels only count: the
// bits that pad a row to its word boundary are no ink. Grey and colour pages are never blank.
bool IsBlankPage(const image::TBitmap& Page, int32_t Threshold);

// Removes the blank pages among ScannedFiles (the first page of each file is tested): a removed
// page's file is deleted and every later file moves one name down, so the names stay gap-free;
// the name that falls free leaves the list, and ScannedCount counts the pages removed off.
// MarkUnchanged runs when the last page of a one-page run goes. A file that cannot be deleted
// stays, and nothing moves. Unreadable files are left as they are.
void RemoveBlankPages(std::vector<std::string>& ScannedFiles, int32_t& ScannedCount,
                      int32_t Threshold, const std::function<void()>& MarkUnchanged = {});

// Puts the pages of ScannedFiles, in order, into File (a document that is one file of all its
// pages) as ScanTo says: 0 after its last page, 1 before and 2 after its page CurrentPage. Every
// page goes in as it stands in its file. File is written whole through a temporary file beside
// it and a rename, and only then are the scanned files deleted. Returns the pages added. Throws
// Exception when File cannot be read or written; File and the scanned files are then as they were.
int32_t InsertScannedPages(const std::string& File, const std::vector<std::string>& ScannedFiles,
                           uint8_t ScanTo, int32_t CurrentPage);

// Places the scanned pages into the page list: ScanTo 0 appends, 1 inserts before and 2 after
// the page CurrentPage. Inserting renames files so that the new pages take the names from the
// place on and the pages there move up by the new pages' count; it relies on every scanned name
// sorting after every name in the list. Names whose files are gone are dropped. Returns the new
// page list, the new pages' names at the end of it. A list with missing pages (blank entries) gets
// the pages appended: no page is moved into a name that holds none. Throws Exception when a
// file cannot be renamed (every file then still holds a page).
std::vector<std::string> PlaceScannedPages(const std::vector<std::string>& PageFiles,
                                           std::vector<std::string> ScannedFiles, uint8_t ScanTo,
                                           int32_t CurrentPage);

}  // namespace corvinel
