#pragma once
// The TIFF import of the scan window: every page of every file, in order, added as a new last
// page to the file of the current page.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvinel {

struct TScanNumbering;

inline constexpr const char* kNoDocumentToImportInto =
    "There is no document to import the pages into.";

struct TImportResult {
  int32_t PagesAdded = 0;
  // The pages the file of the current page holds afterwards.
  int32_t TargetPageCount = 0;
  // Files that could not be read, each with the reason; their pages are left out whole.
  std::vector<std::string> Failures;
  // ImportTiffPageFiles: the page files written, in order.
  std::vector<std::string> NewFiles;
};

// Two-colour pages are written with CCITT group 4, all others with LZW; each page keeps its
// resolution. The target is written once: its own pages copied as they stand, the new ones added
// one at a time to the same temporary file, which replaces it at the end (a failure leaves it as
// it was); one page is held in memory at a time. A file goes in whole or not at all: one with a
// page that cannot be read, or that libtiff decodes only with a warning or an error, adds nothing
// and goes to Failures. Progress gets (files done x 100) div (number of files) after each file.
// Throws Exception(kNoDocumentToImportInto) when the page list has no page at CurrentPage (an
// empty list, a blank entry, an index outside it), and Exception when the target cannot be
// written.
TImportResult ImportTiffFiles(const std::vector<std::string>& Files,
                              const std::vector<std::string>& PageFiles, int32_t CurrentPage,
                              const std::function<void(int)>& Progress = {});

// The same import for a document of single-page files: every page becomes a page file of its
// own, named by Numbering (a name already taken is passed over), so that the new pages sort after
// the document's and each one is a page of the list. Refuses as ImportTiffFiles does. A file
// whose pages cannot all be written (a full disk) adds nothing: the page files it wrote are
// removed and it goes to Failures, named with the reason; the files before it keep their pages.
TImportResult ImportTiffPageFiles(const std::vector<std::string>& Files,
                                  const std::vector<std::string>& PageFiles, int32_t CurrentPage,
                                  TScanNumbering& Numbering,
                                  const std::function<void(int)>& Progress = {});

}  // namespace corvinel
