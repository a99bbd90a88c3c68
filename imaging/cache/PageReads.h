#pragma once
// The read (decode) of the downloaded page that is shown first, made as the display reads the
// page: a piece at a time while the fetch waits for the service, the rest when the outcome is
// wanted. The pixels are kept for the display, which then need not read the page again.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/TiffFile.h"

namespace corvinel {

// The first page of a page file as the display reads it, with what identifies the file it was
// read from, so that it is used only while the file is that file still.
struct TReadPage {
  std::filesystem::path File;
  image::TBitmap Pixels;
  image::TTiffPageInfo Info;
  int32_t PageCount = 0;  // of the file
  uintmax_t Size = 0;
  std::filesystem::file_time_type Time;

  bool IsNull() const { return File.empty() || Pixels.IsNull(); }
  // Names File as it stands now (a page moved there keeps its time). Never throws.
  void Stamp(const std::filesystem::path& Now) noexcept;
  // File is there with the size and time it had when stamped. Never throws.
  bool Current() const noexcept;
};

// Reads downloaded pages on the fetch's own thread, in the time it would otherwise spend
// waiting for the service: the client calls Start as soon as it has the page file whole and
// Step while the page's usage event goes out (TSearchManagerBase::WhileWaiting), and Pages
// finishes the read. No second thread: a thread waiting for a processor, or slowing the
// exchanges it runs beside, cost more than the read saved on a loaded machine. The read opens
// the file itself; the pixels of the last read are kept until taken (TakePage).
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
  // another file or none was started. The page is kept for TakePage.
  int32_t Pages(const std::filesystem::path& File);
  // The page of the last Pages that succeeded (its File that file), and forgets it; a null page
  // when there is none.
  TReadPage TakePage() noexcept;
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
  TReadPage page_;  // the pixels the read decodes into, its description
  std::exception_ptr error_;
  TReadPage taken_;  // the last successful read's page, until taken
};

}  // namespace corvinel
