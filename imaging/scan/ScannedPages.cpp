#include "imaging/scan/ScannedPages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "imaging/scan/ScanNumbering.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"

namespace corvinel {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& name) {
  std::error_code ec;
  return fs::exists(name, ec);
}

void Move(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) throw Exception("Could not rename " + from + " to " + to + ": " + ec.message());
}

}  // namespace

bool IsBlankPage(const image::TBitmap& Page, int32_t Threshold) {
  if (!Page.IsBilevel()) return false;
  const uint64_t wordsPerRow = (uint64_t(Page.Width()) + 31) / 32;
  const uint64_t words = wordsPerRow * Page.Height();
  if (words == 0) return false;
  const double limit = std::round(double(Threshold) * 32.0 * double(words) / 1000.0);
  // Ink bits a word at a time; the bytes past the row's pixels are masked off.
  const size_t rowBytes = (size_t(Page.Width()) + 7) / 8;
  const unsigned tailBits = Page.Width() % 8;
  uint64_t count = 0;
  for (uint32_t y = 0; y < Page.Height(); ++y) {
    const uint8_t* line = Page.Line(y);
    for (uint64_t w = 0; w < wordsPerRow; ++w) {
      unsigned bits = 0;
      for (size_t b = size_t(w) * 4; b < size_t(w) * 4 + 4 && b < rowBytes; ++b) {
        uint8_t byte = line[b];
        if (b == rowBytes - 1 && tailBits) byte &= uint8_t(0xFF << (8 - tailBits));
        bits += unsigned(__builtin_popcount(byte));
      }
      count += bits;
      if (double(count) > limit) return false;
    }
  }
  return double(count) < limit;
}

void RemoveBlankPages(std::vector<std::string>& ScannedFiles, int32_t& ScannedCount,
                      int32_t Threshold, const std::function<void()>& MarkUnchanged) {
  size_t i = 0;
  while (i < ScannedFiles.size()) {
    const std::string name = ScannedFiles[i];
    bool blank = false;
    if (Exists(name)) {
      try {
        blank = IsBlankPage(image::TTiffFile(name).ReadPage(0), Threshold);
      } catch (const Exception&) {
        blank = false;  // a page that cannot be read is not judged
      }
    }
    std::error_code ec;
    if (!blank || !fs::remove(name, ec) || ec) {
      ++i;
      continue;
    }
    if (ScannedCount <= 1 && MarkUnchanged) MarkUnchanged();
    for (size_t j = i + 1; j < ScannedFiles.size(); ++j)
      if (Exists(ScannedFiles[j])) Move(ScannedFiles[j], ScannedFiles[j - 1]);
    // The last name has fallen free: the page now bearing this name is tested next.
    ScannedFiles.pop_back();
    --ScannedCount;
  }
}

int32_t InsertScannedPages(const std::string& File, const std::vector<std::string>& ScannedFiles,
                           uint8_t ScanTo, int32_t CurrentPage) {
  std::vector<std::string> pages;
  for (const std::string& s : ScannedFiles)
    if (Exists(s)) pages.push_back(s);
  if (pages.empty()) return 0;
  image::TTiffFile document(File);
  const int count = document.PageCount();
  const int64_t at = ScanTo == 1 ? CurrentPage : ScanTo == 2 ? int64_t(CurrentPage) + 1 : count;
  int32_t added = 0;
  document.InsertPages(int(std::clamp<int64_t>(at, 0, count)),
                       [&](const image::TTiffFile::TAppender& Out) {
                         for (const std::string& name : pages) {
                           image::TTiffPageReader page(name, 0);
                           for (int i = 0; i < page.PageCount(); ++i) {
                             if (i > 0) page.GoToPage(i);
                             Out.Copy(page);
                             ++added;
                           }
                         }
                       });
  std::error_code ec;
  for (const std::string& name : pages) fs::remove(name, ec);
  return added;
}

std::vector<std::string> PlaceScannedPages(const std::vector<std::string>& PageFiles,
                                           std::vector<std::string> ScannedFiles, uint8_t ScanTo,
                                           int32_t CurrentPage) {
  std::erase_if(ScannedFiles, [](const std::string& s) { return !Exists(s); });
  std::vector<std::string> E;
  for (const std::string& page : PageFiles)
    if (!IsBlankName(page)) E.push_back(page);
  const bool gaps = E.size() != PageFiles.size() && !E.empty();
  if (gaps) E = PageFiles;
  if (ScanTo == 0 || gaps || E.empty()) {
    E.insert(E.end(), ScannedFiles.begin(), ScannedFiles.end());
    return E;
  }
  int64_t P = CurrentPage;
  if (ScanTo == 2) ++P;
  const size_t at = size_t(std::clamp<int64_t>(P, 0, int64_t(E.size())));
  const size_t n = E.size(), m = ScannedFiles.size();
  E.insert(E.end(), ScannedFiles.begin(), ScannedFiles.end());
  if (at == n) return E;  // after the last page: every new page has its name already
  // The names from `at` on end up holding the new pages, then the pages that were there, each
  // m names further on. Each file moves once (the new pages twice), not once per new page.
  // The new pages out of the way first, so that every scanned name is free for a page.
  std::vector<std::string> S = ScannedFiles;
  for (size_t i = 0; i < m; ++i) {
    const std::string moved = S[i] + std::to_string(i);
    std::error_code ec;
    fs::remove(moved, ec);
    Move(S[i], moved);
    S[i] = moved;
  }
  // From the end down, so that every name is free when its page comes.
  for (size_t k = n + m; k-- > at + m;) Move(E[k - m], E[k]);
  for (size_t i = 0; i < m; ++i) Move(S[i], E[at + i]);
  return E;
}

}  // namespace corvinel
