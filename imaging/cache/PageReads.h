#pragma once
// The read (decode) of a downloaded page before it enters the page cache, made as the display
// reads the page: a piece at a time while the fetch waits for the service, the rest when the
// outcome is wanted.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace corvinel {
namespace image {
class TTiffPageReader;
}

// Reads downloaded pages on the fetch's own thread, in the time it would otherwise spend
// waiting for the service: the client calls Start as soon as it has the page file whole and
// Step while the page's usage event goes out (TSearchManagerBase::WhileWaiting), and Pages
// finishes the read. No second thread: a thread waiting for a processor, or slowing the
// exchanges it runs beside, cost more than the read saved on a loaded machine. The read opens
// the file itself and keeps no pixels.
class TPageReads {
 public:
  // Without Aside, Start and Step do nothing and every page is read whole by Pages.
  explicit TPageReads(bool Aside);
  ~TPageReads();
  TPageReads(const TPageReads&) = delete;
  TPageReads& operator=(const TPageReads&) = delete;

  // Takes File as the page to read; its read is made by Step and Pages. A read started before
  // and not taken is forgotten.
  void Start(const std::string& File) noexcept;
  // Reads the next piece of the started read (some tens of microseconds); true while some is
  // left. A failure is kept for Pages.
  bool Step() noexcept;
  // File's first page decoded as the display reads it: its file's TIFF page count, or the
  // display's failure (Exception). The started read of File finished, or the read made now when
  // another file or none was started.
  int32_t Pages(const std::filesystem::path& File);
  // Forgets a started read, so that its file may go.
  void Drop() noexcept;
  // A started read is done and its outcome not taken yet.
  bool Done() const;

 private:
  void Begin(const std::filesystem::path& File);
  bool Read() noexcept;

  bool aside_;
  std::filesystem::path file_;  // the started read's file; empty: none
  std::unique_ptr<image::TTiffPageReader> reader_;
  bool done_ = false;
  int32_t pages_ = 0;
  std::exception_ptr error_;
};

}  // namespace corvinel
