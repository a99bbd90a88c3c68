#include "imaging/cache/PageReads.h"

#include <utility>

#include "platform/image/TiffFile.h"

namespace corvinel {
namespace {

// Lines of a bilevel page decoded in one piece: a 2550-pixel G4 line takes about 60 ns, so a
// piece is some tens of microseconds and an answer of the service waits no longer than that.
constexpr uint32_t kLinesAPiece = 384;

}  // namespace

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
  file_ = File;
}

bool TPageReads::Step() noexcept { return !file_.empty() && !done_ && Read(); }

// One piece: the open (the file read, its pages counted, the page described), then lines.
// A page that is not bilevel is read in one piece. True while some is left.
bool TPageReads::Read() noexcept {
  try {
    if (!reader_) {
      reader_ = std::make_unique<image::TTiffPageReader>(file_, 0);
      return true;
    }
    if (reader_->Bilevel()) {
      if (!reader_->DecodeSomeLines(kLinesAPiece)) return true;
    } else {
      reader_->Read();
    }
    pages_ = reader_->PageCount();
  } catch (...) {
    error_ = std::current_exception();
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
  const int32_t pages = pages_;
  Drop();
  if (error) std::rethrow_exception(error);
  return pages;
}

void TPageReads::Drop() noexcept {
  file_.clear();
  reader_.reset();
  done_ = false;
  pages_ = 0;
  error_ = nullptr;
}

bool TPageReads::Done() const { return !file_.empty() && done_; }

}  // namespace corvinel
