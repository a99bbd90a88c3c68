#include "imaging/cache/PageCache.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include "client/Caches.h"
#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Index.h"
#include "imaging/cache/PageReads.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/system/System.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

// Seven positions right-aligned, blanks made "0" (so a minus sign stays among the zeros).
std::string ZeroPadded(int64_t value, int width) {
  std::string s = std::to_string(value);
  if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), ' ');
  for (char& c : s)
    if (c == ' ') c = '0';
  return s;
}

bool AllowedInFileName(unsigned char c) {
  if (c < 32 || c >= 127) return false;
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|': return false;
    default: return true;
  }
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Where one page download lands: "DT0<process id>-<n>.part" in the temporary folder, a name
// no other download of a running process takes and nothing stands at, so that the download makes
// one new file only and no rename lands on an existing file (ext4 writes such a file out at
// once). A leftover of a crash is swept as any part file. The file goes with this object; a page
// moved into the cache has gone from here already.
class TDownloadFile {
 public:
  explicit TDownloadFile(const fs::path& Folder) {
    static std::atomic<unsigned> counter{0};
    page_ = Folder / ("DT0" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter.fetch_add(1)) + ".part");
  }
  ~TDownloadFile() {
    std::error_code ec;
    fs::remove(page_, ec);
  }
  TDownloadFile(const TDownloadFile&) = delete;
  TDownloadFile& operator=(const TDownloadFile&) = delete;
  const fs::path& Page() const { return page_; }

 private:
  fs::path page_;
};

}  // namespace

std::string TImageIds::IdToText(int32_t Id) {
  if (Id < 10000000) return ZeroPadded(Id, 7);
  const int code = Id / 1000000 + 55;
  if (code > 255)
    throw Exception("Image id " + std::to_string(Id) + " has no name in the page cache");
  return std::string(1, char(code)) + ZeroPadded(Id % 1000000, 6);
}

std::string PageFileName(int32_t ImageID, int32_t Page) {
  const std::string id = TImageIds::IdToText(ImageID);
  for (unsigned char c : id)
    if (!AllowedInFileName(c))
      throw Exception("Image id " + std::to_string(ImageID) +
                      " cannot be kept in the page cache: its file name would hold the "
                      "character \"" +
                      std::string(1, char(c)) + "\"");
  return "D" + id + "." + ZeroPadded(Page, 3);
}

bool IsPageFileName(const std::string& Name) {
  if (Name.size() < 12 || Name[0] != 'D' || Name[8] != '.') return false;
  for (size_t i = 9; i < Name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(Name[i]))) return false;
  return true;
}

int32_t PageNumberOf(const std::string& Name) {
  if (!IsPageFileName(Name) || Name.size() > 18) return -1;
  return int32_t(std::stol(Name.substr(9)));
}

fs::path PageCacheRoot() { return InternetCacheFolder(); }

int32_t FilePageCount(const fs::path& File) {
  if (!IsRegularFile(File)) return 0;
  try {
    return image::TTiffFile(File).WholePageCount();
  } catch (const std::exception&) {
    return 0;
  }
}

fs::path CountyCacheFolder(const fs::path& Root, const std::string& County) {
  if (County.empty()) return Root;
  bool safe = County != "." && County != "..";
  for (unsigned char c : County)
    if (c < 32 || c == '/' || c == '\\' || c == ':') safe = false;
  if (!safe) throw Exception("The county \"" + County + "\" cannot be used as a page-cache folder");
  return Root / County;
}

void PurgeImageCache(const fs::path& Root) {
  std::error_code ec;
  for (fs::directory_iterator county(Root, ec), end; !ec && county != end; county.increment(ec)) {
    const std::string name = county->path().filename().string();
    if (name.empty() || name[0] == '.' || !county->is_directory(ec)) continue;
    std::error_code inner;
    for (fs::directory_iterator file(county->path(), inner), last; !inner && file != last;
         file.increment(inner)) {
      std::error_code ignored;
      if (IsPageFileName(file->path().filename().string()) && file->is_regular_file(ignored))
        fs::remove(file->path(), ignored);
    }
  }
}

namespace {

constexpr const char* kChecksumAttribute = "user.corvinel.crc32";

// The file's CRC-32 as 8 hexadecimal digits; empty when it cannot be read.
std::string FileChecksum(const fs::path& File) {
  std::string bytes;
  if (!sys::ReadFile(File, bytes)) return {};
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t at = 0; at < bytes.size();) {
    const auto n = static_cast<uInt>(std::min<size_t>(bytes.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), n);
    at += n;
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", crc & 0xFFFFFFFFul);
  return text;
}

}  // namespace

void StampPageChecksum(const fs::path& File) {
  const std::string sum = FileChecksum(File);
  if (!sum.empty()) ::setxattr(File.c_str(), kChecksumAttribute, sum.data(), sum.size(), 0);
}

bool PageChecksumMatches(const fs::path& File) {
  char stored[16];
  const ssize_t n = ::getxattr(File.c_str(), kChecksumAttribute, stored, sizeof stored);
  if (n < 0) return true;  // none kept: the structural check decides
  return std::string(stored, static_cast<size_t>(n)) == FileChecksum(File);
}

void MoveIntoCache(const fs::path& Source, const fs::path& Target) {
  std::error_code ec;
  fs::rename(Source, Target, ec);
  if (!ec && IsRegularFile(Target)) return;
  // Another file system (or a rename refused): copy through the atomic write, so the cache
  // never holds half a page.
  std::string bytes;
  if (!sys::ReadFile(Source, bytes))
    throw Exception(
        "Could not move the page into the cache as " + Target.string() + ": " +
        (ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)).message());
  try {
    rtl::TAtomicFile file(Target.string(), rtl::TSync::Cache);
    file.Write(bytes);
    file.Commit();
    StampPageChecksum(Target);
  } catch (const Exception& e) {
    throw Exception("Could not move the page into the cache as " + Target.string() + ": " +
                    e.what());
  }
  std::error_code ignored;
  fs::remove(Source, ignored);
}

int32_t NextFetchPage(int32_t P, int32_t N, uint8_t Mode, int32_t SelectedPage) {
  if (Mode == psSelect) return SelectedPage != P ? SelectedPage : 0;
  if (P == 0) return N >= 1 ? 1 : 0;
  if (P == 1 && N > 1 && (Mode == psAll || Mode == psFirstLast)) return N;
  if (P == N && N > 2 && Mode == psAll) return 2;
  if (P < N - 1 && Mode == psAll) return P + 1;
  return 0;
}

TPageFetcher::TPageFetcher(TSearchManagerBase& Client, IPageFetchView& View)
    : client_(Client), view_(View), indexRecord_(std::make_unique<TIndex>()) {}

TPageFetcher::~TPageFetcher() = default;

std::vector<std::string> TPageFetcher::PageFiles() const {
  std::vector<std::string> files;
  for (const auto& [page, file] : pages_) files.push_back(file);
  return files;
}

fs::path TPageFetcher::CacheFileName(int32_t Page) const {
  return CacheFolder / PageFileName(ImageID, Page);
}

void TPageFetcher::LoadImage() {
  fetching_ = true;
  pages_.clear();
  shown_ = {};
  FetchPage = 0;
  MultiPage = false;  // each document says for itself, from its first file
  try {
    CacheFolder =
        CountyCacheFolder(CacheRoot.empty() ? PageCacheRoot() : CacheRoot, client_.County);
    view_.SetDownloadingCaption("Downloading ...");
    view_.SetSaveAsEnabled(false);
    view_.ProcessMessages();
    view_.SetRefreshTimer(true);

    const std::string id = std::to_string(ImageID);
    std::string xml;
    client_.GetDocInfoFromImgID(id, xml);
    indexRecord_->FromXMLString(xml);
    BookType = indexRecord_->BookType();
    BookNo = indexRecord_->BookNo();
    PageNo = indexRecord_->PageNo();
    DocumentNo = indexRecord_->DocNo();
    FiledDate = indexRecord_->FiledDate();
    client_.GetImagePath(id, ImagePath);

    ImagePageCount = client_.GetImagePage(ImageID, -1, "", nullptr);
    // A negative count is as good as none: there is nothing to fetch or to choose from.
    if (ImagePageCount <= 0) {
      ImagePageCount = 0;
      EndDownload();
      view_.SetDownloadingCaption("No Image Found.");
      return;
    }
    if (ImagePageCount == 1) PageSelection = psAll;
    if (PageSelection == psSelect) AskForPage();
    FetchPages();
  } catch (const std::exception& e) {
    view_.ShowError(std::string("Error: ") + e.what());
    EndDownload();
    view_.SetDownloadingCaption("Not Downloaded.");
  }
}

bool TPageFetcher::FetchAgain(const fs::path& File) {
  const int32_t page = PageNumberOf(File.filename().string());
  try {
    if (page <= 0 || File.filename() != PageFileName(ImageID, page)) return false;
  } catch (const Exception&) {
    return false;
  }
  fetching_ = true;
  pages_.clear();
  shown_ = {};
  CacheFolder = File.parent_path();
  FetchPage = page;
  std::error_code ec;
  fs::remove(File, ec);
  try {
    FetchOne(page, true);
  } catch (const std::exception&) {
    DownloadAborted();
  }
  EndDownload();
  return pages_.count(page) > 0;
}

void TPageFetcher::AskForPage() {
  const std::string prompt = "Page number between 1 and " + std::to_string(ImagePageCount) + "?";
  // Until an answer is taken: a number above the page count asks again.
  while (true) {
    SelectedPageText.clear();
    int32_t page = 0;
    if (view_.PromptPageNumber("Page Number", prompt, SelectedPageText)) {
      // A whole number only; anything else (and a negative one) is no choice.
      const std::string& t = SelectedPageText;
      size_t digits = 0;
      const size_t sign = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
      while (sign + digits < t.size() && std::isdigit(static_cast<unsigned char>(t[sign + digits])))
        ++digits;
      if (digits > 0 && digits < 10 && sign + digits == t.size()) page = StrToIntLoose(t);
      if (page < 0) page = 0;
    }
    if (page <= ImagePageCount) {
      SelectedPage = page;
      break;
    }
  }
  if (SelectedPage == 0) PageSelection = psAll;
}

void TPageFetcher::FetchPages() {
  while (true) {
    PrevFetchPage = FetchPage;
    const int32_t page = NextFetchPage(PrevFetchPage, ImagePageCount, PageSelection, SelectedPage);
    if (page == 0) {
      view_.HideProgress();
      view_.FetchFinished();
      EndDownload();
      return;
    }
    FetchPage = page;
    if (!FetchOne(page, PrevFetchPage == 0)) return;
  }
}

bool TPageFetcher::FetchOne(int32_t Page, bool Shown) {
  view_.SetProgress(0);
  view_.SetProgressCaption(" Downloading " + std::to_string(Page) + "\\" +
                           std::to_string(ImagePageCount));
  view_.ProcessMessages();

  const fs::path target = CacheFileName(Page);
  // A cached page is used only when it is whole and its bytes are those that came; one cut
  // short or changed is fetched again.
  int32_t pages = PageChecksumMatches(target) ? FilePageCount(target) : 0;
  if (pages == 0) {
    // A cached file that is not whole goes now: the page then comes to a free name.
    std::error_code ec;
    if (IsRegularFile(target)) fs::remove(target, ec);
    fs::create_directories(CacheFolder, ec);
    if (ec) throw Exception("Unable to create directory " + CacheFolder.string());
    const TDownloadFile download(TempFolder.empty() ? sys::TempFolder() : TempFolder);
    if (!reads_) reads_ = std::make_unique<TPageReads>(ReadAside);
    TPageReads& reads = *reads_;
    // The shown page is read while its usage event goes out. A fetch started from within this
    // one's progress (the view processes events) puts this one's hooks back when it ends.
    const auto written = [&reads](const std::string& file) { reads.Start(file); };
    const auto waiting = [&reads] { return reads.Step(); };
    auto outerWritten =
        std::exchange(client_.OnPageWritten, Shown ? std::function(written) : nullptr);
    auto outerWaiting =
        std::exchange(client_.WhileWaiting, Shown ? std::function(waiting) : nullptr);
    const int32_t result = client_.GetImagePage(
        ImageID, Page, download.Page().string(),
        [this](TObject*, int32_t p) {
          view_.SetProgress(p);
          view_.ProcessMessages();
        },
        rtl::TSync::Cache);
    client_.OnPageWritten = std::move(outerWritten);
    client_.WhileWaiting = std::move(outerWaiting);
    if (result <= 0) {
      reads.Drop();
      DownloadAborted();
      return false;
    }
    // A body that is no TIFF page (an error page, garbage, a cut file) is a failed download,
    // never a page in the cache; so is a shown page whose pixels no reader can decode.
    pages = CheckDownload(download.Page(), Shown);
    // Stamped before the move: the page and its checksum come into the cache together.
    StampPageChecksum(download.Page());
    try {
      MoveIntoCache(download.Page(), target);
    } catch (const Exception& e) {
      shown_ = {};
      view_.ShowError(std::string("Error: ") + e.what());
      DownloadAborted();
      return false;
    }
    if (Shown) shown_.Stamp(target);
  }
  // A cached file says as much as a downloaded one: a multi-page file is the whole document.
  MultiPage = pages > 1;
  if (MultiPage) {
    view_.SetProgress(100);
    view_.SetProgressCaption(" Download completed.");
    pages_[Page] = target.string();
    view_.HideProgress();
    view_.FetchFinished();
    EndDownload();
    return false;
  }
  view_.SetProgress(100);
  view_.SetProgressCaption(" Download completed.");
  pages_[Page] = target.string();
  return true;
}

int32_t TPageFetcher::CheckDownload(const fs::path& File, bool Shown) {
  const int32_t pages = image::TTiffFile(File).WholePageCount();
  if (!Shown) return pages;
  reads_->Pages(File);  // throws what the display would meet
  shown_ = reads_->TakePage();
  return pages;
}

void TPageFetcher::EndDownload() {
  fetching_ = false;
  view_.SetSaveAsEnabled(true);
  view_.SetRefreshTimer(false);
}

void TPageFetcher::DownloadAborted() {
  EndDownload();
  view_.SetProgressCaption(" Download aborted.");
  view_.SetDownloadingCaption("Download Aborted");
}

}  // namespace corvinel
