#pragma once
// The job log of the PDF spool: one line per job, tab-separated name=value fields (tab, line
// break and backslash in a value written as \t, \n, \\):
//   job=<id> printer=<name> title=<title> copies=<n> sheets=<n> state=ended|aborted
//   orientation=portrait|landscape dpi=<n> page=<width>x<height> (printable, device pixels)
//   pdf=<file name in the spool folder, empty when nothing was drawn>
//   place=<sheet>:<x>,<y>,<w>,<h>:<what>   (once per placement, in order)
#include <QRect>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/print/Printer.h"

namespace corvinel::print {

struct TJobRecord {
  std::string Id;
  std::string PrinterName;
  std::string Title;
  int Copies = 1;
  int Sheets = 0;
  bool Aborted = false;
  TOrientation Orientation = TOrientation::Portrait;
  int Dpi = 0;
  int PageWidth = 0;
  int PageHeight = 0;
  std::string Pdf;  // file name in the spool folder
  std::vector<TPlacement> Placements;
};

std::string FormatJobLine(const TJobRecord& Job);
// Reads one line back; false when it is not a job line.
bool ParseJobLine(const std::string& Line, TJobRecord& Job);
// Appends one job to the log file.
void AppendJob(const std::filesystem::path& Log, const TJobRecord& Job);
// A job id unique in this process and across processes: Prefix-date-time-pid-counter.
std::string NewJobId(const std::string& Prefix);
// Every job of the log, oldest first (none when there is no log).
std::vector<TJobRecord> ReadJobLog(const std::filesystem::path& Log);

}  // namespace corvinel::print
