#include "imaging/cache/PageReads.h"

#include <new>
#include <system_error>
#include <utility>

namespace corvinel {
namespace {

namespace fs = std::filesystem;

// Lines of a bilevel page decoded in one piece: a 2550-pixel G4 line takes about 60 ns, so a
// piece is some tens of microseconds and an answer of the service waits no longer than that.
constexpr uint32_t kLinesAPiece = 384;

}  // namespace

void TReadPage::Stamp(const fs::path& Now) noexcept {
  std::error_code size, time;
  Size = fs::file_size(Now, size);
  Time = fs::last_write_time(Now, time);
  try {
    File = size || time ? fs::path() : Now;
  } catch (...) {
    File.clear();  // no memory for the name: the page is not used
  }
}

bool TReadPage::Current() const noexcept {
  if (IsNull()) return false;
  std::error_code size, time;
  return fs::file_size(File, size) == Size && !size && fs::last_write_time(File, time) == Time &&
         !time;
}

TPageReads::TPageReads(bool Aside) : aside_(Aside) {}

TPageReads::~TPageReads() = default;

void TPageReads::Start(const std::string& File) noexcept {
  if (!aside_) return;
  try {
    Begin(File);
  } catch (...) {
    Drop();  // no memory for the name: Pages reads the page
  }
}

void TPageReads::Begin(const std::filesystem::path& File) {
  Drop();
  taken_ = {};
  file_ = File;
}

bool TPageReads::Step() noexcept { return !file_.empty() && !done_ && Read(); }

// One piece: the open (the file read, its pages counted, the page described), then lines into
// the page's memory, taken once the page's size has been checked. A page that is not bilevel is
// read in one piece. True while some is left.
bool TPageReads::Read() noexcept {
  try {
    if (!reader_) {
      reader_ = std::make_unique<image::TTiffPageReader>(file_, 0);
      page_.Info = reader_->Info();
      page_.PageCount = reader_->PageCount();
      return true;
    }
    if (reader_->Bilevel()) {
      const auto lineAt = [this](uint32_t y) -> uint8_t* {
        if (y == 0) {
          try {
            // Every byte of every line is read into it before the page is taken, or the read
            // fails.
            page_.Pixels = image::TBitmap(page_.Info.Width, page_.Info.Height,
                                          image::TPixelFormat::Mono, image::TBitmap::TUnfilled{});
          } catch (const std::bad_alloc&) {
            return nullptr;  // the read fails as out of memory
          }
        }
        return page_.Pixels.Line(y);
      };
      if (!reader_->ReadSomeLines(kLinesAPiece, lineAt)) return true;
    } else {
      page_.Pixels = reader_->Read();
    }
  } catch (...) {
    error_ = std::current_exception();
    page_ = {};
  }
  done_ = true;
  reader_.reset();
  return false;
}

int32_t TPageReads::Pages(const std::filesystem::path& File) {
  if (file_ != File) Begin(File);
  while (!done_ && Read()) {
  }
  const std::exception_ptr error = std::exchange(error_, nullptr);
  TReadPage page = std::exchange(page_, {});
  Drop();
  if (error) std::rethrow_exception(error);
  page.File = File;
  taken_ = std::move(page);
  return taken_.PageCount;
}

TReadPage TPageReads::TakePage() noexcept { return std::exchange(taken_, {}); }

void TPageReads::Drop() noexcept {
  file_.clear();
  reader_.reset();
  done_ = false;
  page_ = {};
  error_ = nullptr;
}

bool TPageReads::Done() const { return !file_.empty() && done_; }

}  // namespace corvinel
