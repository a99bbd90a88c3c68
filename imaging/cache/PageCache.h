#pragma once
// The page cache of the image viewer and the fetch that fills it: one file per page in a folder
// per county under the internet cache folder, named "D" + the image id in seven characters +
// "." + the page number with at least three digits. The fetch asks the service for the
// document's information and page count, then downloads the pages of the page mode that are not
// cached yet; what it shows while it works goes through IPageFetchView, which the image frame
// fills (tests record it).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/cache/PageReads.h"

namespace corvinel {
class TSearchManagerBase;
class TIndex;
}  // namespace corvinel

namespace corvinel {

class TImageIds {
 public:
  // Seven characters: below 10,000,000 the id with leading zeros (a minus sign stays among the
  // zeros: -5 gives "00000-5"); from there one character of code id div 1,000,000 + 55 ("A" for
  // 10 million ... "Z" for 35 million, then the characters after "Z") and the last six digits.
  // Throws Exception for ids whose character code would pass 255.
  static std::string IdToText(int32_t Id);
};

// "D" + IdToText + "." + page with at least three digits. Throws Exception with a clear message
// when the name would not be a plain file name inside the county folder ("\", "/", characters
// not allowed in a file name).
std::string PageFileName(int32_t ImageID, int32_t Page);
// A name of that form: "D", seven characters, ".", three or more digits.
bool IsPageFileName(const std::string& Name);
// The page number of such a name; -1 for any other name.
int32_t PageNumberOf(const std::string& Name);

std::filesystem::path PageCacheRoot();  // the internet cache folder
// Root + county. An empty county is the root itself; a county that would name a folder outside
// the root ("..", "a\b", "a/b") is refused with Exception.
std::filesystem::path CountyCacheFolder(const std::filesystem::path& Root,
                                        const std::string& County);

// TIFF pages in a page file that holds them whole (image::TTiffFile::WholePageCount); more than
// one ends the fetch with that file. Page files are written without a flush to disk, so a crash
// may leave one cut short: the fetch checks each cached page this way before it uses it, and
// fetches again a page that is not whole (a download that is not whole never gets in).
// 0 for a file that is missing or not whole; never throws.
int32_t FilePageCount(const std::filesystem::path& File);

// A page's checksum (CRC-32 of its bytes) kept beside them in an extended attribute of the file,
// so that the file holds the page exactly as the service sent it and the checksum goes with it.
// A page whose bytes changed while their length survived (a bad disk, another file system) does
// not match and is fetched again. A file without a checksum (a page the viewer wrote back, or a
// file system without extended attributes) is judged by FilePageCount alone. Never throw.
void StampPageChecksum(const std::filesystem::path& File);
bool PageChecksumMatches(const std::filesystem::path& File);

// Deletes every page file (any page number) in every county folder under Root; folders,
// files of other names and files lying directly in Root stay. Never throws.
void PurgeImageCache(const std::filesystem::path& Root = PageCacheRoot());

// Moves a downloaded file to Target, also across file systems (copied under a temporary name
// beside Target, then renamed; not flushed, as a cache file). Throws Exception when the page
// could not be put there.
void MoveIntoCache(const std::filesystem::path& Source, const std::filesystem::path& Target);

// Page modes of Display: 0 all pages, 1 first, 2 first and last, 3 one chosen page.
enum TPageSelection : uint8_t { psAll = 0, psFirst = 1, psFirstLast = 2, psSelect = 3 };

// The page fetched after page P (0: none fetched yet) of N pages; 0 ends the fetch. All pages
// come in the order 1, N, 2, 3, ..., N-1; first and last 1, N; first 1; select the chosen page.
int32_t NextFetchPage(int32_t P, int32_t N, uint8_t Mode, int32_t SelectedPage);

// What the fetch shows and asks; every member has a do-nothing default.
class IPageFetchView {
 public:
  virtual ~IPageFetchView() = default;
  virtual void SetDownloadingCaption(const std::string& Text) {}  // the panel without a page
  virtual void SetProgressCaption(const std::string& Text) {}     // the panel at the bottom
  virtual void SetProgress(int32_t Percent) {}
  virtual void HideProgress() {}
  virtual void SetRefreshTimer(bool On) {}
  virtual void SetSaveAsEnabled(bool On) {}
  virtual void ProcessMessages() {}
  // The fetch reached its end with pages: the frame applies its fit zoom again.
  virtual void FetchFinished() {}
  // The "Page Number" input box: Text in and out; false when the user cancelled.
  virtual bool PromptPageNumber(const std::string& Caption, const std::string& Prompt,
                                std::string& Text) {
    return false;
  }
  virtual void ShowError(const std::string& Text) {}  // a message box
};

class TPageFetcher {
 public:
  TPageFetcher(TSearchManagerBase& Client, IPageFetchView& View);
  ~TPageFetcher();

  // Set before LoadImage.
  int32_t ImageID = 0;
  uint8_t PageSelection = psAll;
  std::filesystem::path CacheRoot;   // empty: PageCacheRoot()
  std::filesystem::path TempFolder;  // where downloads land first; empty: the system's
  // Every downloaded page is checked whole (its pages and their image data inside the file,
  // FilePageCount) and stamped with its checksum. The page shown first (the first the fetch
  // asks for, or the one FetchAgain fetches) is also read (decoded) as the display reads it,
  // while its usage event goes out, in the waits for the service; false reads it after. What
  // the fetch does and asks is the same. The others are read when they are shown.
  bool ReadAside = true;

  // Runs the whole fetch; shows its own errors through the view and never throws.
  void LoadImage();
  // Fetches again the page whose cache file is File (one the page display could not read),
  // with the requests of any page. False, and File left as it was, when File is no page file
  // of ImageID or the page could not be fetched; never throws. Set ImagePageCount before: the
  // progress caption names it.
  bool FetchAgain(const std::filesystem::path& File);

  // ---- what the fetch leaves ----
  // The page files in page order (by number, also past page 999).
  std::vector<std::string> PageFiles() const;
  const TIndex& IndexRecord() const { return *indexRecord_; }
  std::string BookType, BookNo, PageNo, DocumentNo, FiledDate, ImagePath;
  int32_t ImagePageCount = 0;
  int32_t FetchPage = 0;
  int32_t PrevFetchPage = 0;
  int32_t SelectedPage = 0;
  std::string SelectedPageText;
  bool MultiPage = false;  // set for every document, cached or downloaded
  std::filesystem::path CacheFolder;
  bool Fetching() const { return fetching_; }
  // The downloaded page shown first, as read at its check, for the display: a null page when it
  // came from the cache or the fetch failed. Forgets it.
  TReadPage TakeShownPage() noexcept { return std::exchange(shown_, {}); }

 private:
  std::filesystem::path CacheFileName(int32_t Page) const;
  void AskForPage();
  void FetchPages();
  // false ends the loop. Shown: the page is the one shown first.
  bool FetchOne(int32_t Page, bool Shown);
  // The page count of a downloaded page file, checked as above; throws Exception.
  int32_t CheckDownload(const std::filesystem::path& File, bool Shown);
  void EndDownload();
  void DownloadAborted();

  TSearchManagerBase& client_;
  IPageFetchView& view_;
  std::unique_ptr<TIndex> indexRecord_;
  std::map<int32_t, std::string> pages_;
  bool fetching_ = false;
  std::unique_ptr<TPageReads> reads_;  // made at the first download
  TReadPage shown_;
};

}  // namespace corvinel
