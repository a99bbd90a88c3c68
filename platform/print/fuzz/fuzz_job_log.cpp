// Hostile lines of the print job log: a line is read or refused, never a crash; what is read
// writes a line that reads back to the same job.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/print/JobLog.h"

namespace {

bool Same(const corvinel::print::TJobRecord& a, const corvinel::print::TJobRecord& b) {
  if (a.Placements.size() != b.Placements.size()) return false;
  for (size_t i = 0; i < a.Placements.size(); ++i)
    if (a.Placements[i].Sheet != b.Placements[i].Sheet ||
        a.Placements[i].Rect != b.Placements[i].Rect ||
        a.Placements[i].What != b.Placements[i].What)
      return false;
  return a.Id == b.Id && a.PrinterName == b.PrinterName && a.Title == b.Title &&
         a.Copies == b.Copies && a.Sheets == b.Sheets && a.Aborted == b.Aborted &&
         a.Orientation == b.Orientation && a.Dpi == b.Dpi && a.PageWidth == b.PageWidth &&
         a.PageHeight == b.PageHeight && a.Pdf == b.Pdf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    corvinel::print::TJobRecord job;
    if (corvinel::print::ParseJobLine(std::string(text.substr(start, end - start)), job)) {
      corvinel::print::TJobRecord back;
      if (!corvinel::print::ParseJobLine(corvinel::print::FormatJobLine(job), back) ||
          !Same(job, back))
        std::abort();
    }
    start = end + 1;
  }
  return 0;
}
