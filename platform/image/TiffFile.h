#pragma once
// TIFF page files over libtiff: count, read, write back, add, remove and reorder pages.
//
// Pages are TBitmaps (Bitmap.h) in the system's 1-bit convention: ReadPage gives every bilevel
// page as a Mono bitmap (1 = black) whatever the file's photometric says; the writers write a Mono
// bitmap with the photometric of the page options (MINISWHITE unless said otherwise). No GUI
// library is involved; the QImage adapter is platform/image/gui/QtBitmap.h.
//
// Every failure (missing, truncated or garbage file, zero or huge dimensions, a page index out of
// range) is a corvinel::Exception with the file name and the reason. Pages whose decoded size
// would exceed kMaxPageBytes are refused before any pixel memory is taken.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/rtl/FileIO.h"

namespace corvinel::image {

// libtiff's own codes, named as the rest of the system uses them.
enum class TTiffCompression : uint16_t {
  None = 1,
  CcittRle = 2,
  Group3 = 3,
  Group4 = 4,
  Lzw = 5,
  OJpeg = 6,
  Jpeg = 7,
  Deflate = 8,
  PackBits = 32773,
};

// What a page keeps when it is written back.
struct TTiffPageOptions {
  TTiffCompression Compression = TTiffCompression::Group4;
  uint16_t Photometric = 0;    // bilevel only: 0 MINISWHITE (default) or 1 MINISBLACK
  uint16_t BitsPerSample = 0;  // grey and palette pages: 1, 2, 4 or 8; 0 = by the image
  double XResolution = 0;      // 0 = no resolution tags
  double YResolution = 0;
  uint16_t ResolutionUnit = 2;  // 1 none, 2 inch, 3 centimetre
  bool Rgb = false;             // a page that is not bilevel: 24-bit RGB even when all grey
};

// The description of one page as it stands in the file.
struct TTiffPageInfo {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint16_t BitsPerSample = 0;
  uint16_t SamplesPerPixel = 0;
  uint16_t Photometric = 0;
  TTiffCompression Compression = TTiffCompression::None;
  double XResolution = 0;
  double YResolution = 0;
  uint16_t ResolutionUnit = 2;

  int BitsPerPixel() const { return BitsPerSample * SamplesPerPixel; }
  // The options that write this page back as it came (compression, depth, resolution).
  TTiffPageOptions Options() const;
};

struct TTiffPage {
  TBitmap Image;
  TTiffPageOptions Options;
};

inline constexpr uint64_t kMaxPageBytes = 256ull << 20;  // decoded pixels of one page
inline constexpr uint32_t kMaxPageSide = 200000;         // pixels in either direction

class TTiffPageReader;

class TTiffFile {
 public:
  explicit TTiffFile(std::filesystem::path path);
  const std::filesystem::path& FileName() const { return path_; }

  int PageCount() const;
  TTiffPageInfo PageInfo(int page) const;  // 0-based
  TBitmap ReadPage(int page) const;
  std::vector<TTiffPage> ReadAll() const;

  // Replaces page `page` in place: compression and resolution are those of the page it replaces
  // (Group 3/4 become PackBits when the new image is not bilevel). Other pages keep theirs.
  void WritePage(int page, const TBitmap& image);
  // As WritePage with the compression chosen by the caller.
  void WritePage(int page, const TBitmap& image, TTiffCompression compression);
  // Replaces page `page` by image in `compression`, with the resolution of the page it replaces;
  // every other page is copied as it stands in the file (its tags and its compressed data, not
  // decoded), so it keeps its pixels, compression, depth and resolution to the byte.
  void ReplacePage(int page, const TBitmap& image, TTiffCompression compression);
  // Adds a page at the end as AppendPages does (creates the file).
  void AppendPage(const TBitmap& image, const TTiffPageOptions& options);
  // What AppendPages hands its caller: each call writes one page at the end at once.
  struct TAppender {
    // A page of pixels, written with options.
    std::function<void(const TBitmap& image, const TTiffPageOptions& options)> Add;
    // The page a reader stands on, copied as it stands in its file: its tags and compressed
    // data, not decoded (as ReplacePage copies pages).
    std::function<void(TTiffPageReader& from)> Copy;
  };
  // Adds pages at the end, a page at a time: the file's own pages are copied as they stand, then
  // AddPages hands Out its new pages, all into one temporary file in the same folder that
  // replaces the file at the end. Time and memory do not grow with the pages already written.
  // A failure (also one that AddPages throws) leaves the file as it was, and so does a call that
  // adds no page. Creates a file that does not exist.
  void AppendPages(const std::function<void(const TAppender& Out)>& AddPages);
  // As AppendPages, but the new pages go before the page at index (clamped to the file's pages):
  // the pages before it, the new ones, then the rest.
  void InsertPages(int index, const std::function<void(const TAppender& Out)>& AddPages);
  void InsertPage(int index, const TBitmap& image, const TTiffPageOptions& options);
  void DeletePage(int page);  // the last page deleted leaves no file
  void SwapPages(int a, int b);
  // Moves a page so that it ends at index `to`; the pages between shift by one.
  void MovePage(int from, int to);

  // Writes all pages as a new file (through a temporary name in the same folder and a rename),
  // flushed to disk unless `sync` says the caller syncs it later.
  static void WriteAll(const std::filesystem::path& path, const std::vector<TTiffPage>& pages,
                       rtl::TSync sync = rtl::TSync::Durable);
  // A file of one page, written as WriteAll writes it (the bitmap is not copied).
  static void WritePageFile(const std::filesystem::path& path, const TBitmap& image,
                            const TTiffPageOptions& options, rtl::TSync sync = rtl::TSync::Durable);
  // A file of one page, the page a reader stands on copied as it stands (as TAppender::Copy).
  static void CopyPageFile(const std::filesystem::path& path, TTiffPageReader& from,
                           rtl::TSync sync = rtl::TSync::Durable);

  // The page count of a file that holds all of its pages, without decoding them: throws as
  // PageCount does, and also when a page's image data (strips or tiles) reaches past the end of
  // the file or the chain of pages breaks off, as in a file cut short.
  int WholePageCount() const;

 private:
  void CheckIndex(int page, int count) const;
  std::filesystem::path path_;
};

// One page of a file through a single open: the page count, the page's description and its
// pixels, as PageCount, PageInfo and ReadPage give them (the same failures and messages). A
// bilevel page can be decoded straight into memory the caller holds, a line at a time, so that
// showing it needs no copy of it.
class TTiffPageReader {
 public:
  // Throws Exception as PageCount and then PageInfo would.
  TTiffPageReader(const std::filesystem::path& path, int page);
  ~TTiffPageReader();
  TTiffPageReader(const TTiffPageReader&) = delete;
  TTiffPageReader& operator=(const TTiffPageReader&) = delete;

  int PageCount() const;
  // Moves to another page of the same file, as a reader made for it would stand (throws as
  // the constructor does).
  void GoToPage(int page);
  const TTiffPageInfo& Info() const;
  // True for a page that ReadPage gives as a Mono bitmap read line by line (1 bit, in strips).
  bool Bilevel() const;
  // A bilevel page: decodes every line, top to bottom, into lineAt(y), (Width + 7) / 8 bytes in
  // the 1-bit convention, as ReadPage gives them. lineAt(0) is asked for once the page's size has
  // been checked, so the memory is best taken then; lineAt may give nullptr when there is none:
  // the read then fails as out of memory. Throws Exception as ReadPage.
  void ReadLines(const std::function<uint8_t*(uint32_t y)>& lineAt);
  // The same a part at a time: up to Count more lines, from where the last call stopped; true
  // once the last line is read. After a failure the reader reads no more.
  bool ReadSomeLines(uint32_t Count, const std::function<uint8_t*(uint32_t y)>& lineAt);
  // Decodes up to Count more lines of a bilevel page as ReadSomeLines does, with the same
  // failures and messages, but keeps no pixels: the runs a fax line decodes to are not even
  // drawn into a line. For a check that the page can be read. True once the last line is in.
  bool DecodeSomeLines(uint32_t Count);
  // Decodes the whole page, keeping no pixels of a bilevel one, for an import that takes only
  // whole pages: fails as DecodeSomeLines and Read do, and also when libtiff says anything (a
  // warning too) while the page's data is decoded, as it does for data cut short or garbled that
  // it decodes as best it can. What it says about the page's directory (unknown or private
  // tags) does not count.
  void DecodeWhole();
  // Any page, as ReadPage gives it.
  TBitmap Read();

 private:
  friend class TTiffFile;  // copies the page a reader stands on
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace corvinel::image
