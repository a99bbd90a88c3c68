/*
 * Turns print job records into single text lines and back, and keeps those lines in a log that is
 * only appended to. AppendJob writes what FormatJobLine builds; ReadJobLog hands the lines one by
 * one to ParseJobLine. Escape and Unescape are a pair: a tab separates fields and a line break
 * separates jobs, so neither may stand raw inside a text value. Reading is lenient: an unreadable
 * count becomes 0, and a placement or line that cannot be used is dropped while the rest is kept.
 */
#include "platform/print/JobLog.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/rtl/Exception.h"

namespace corvinel::print {
namespace {

std::string Escape(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    // The backslash itself must be doubled, or a title holding a backslash followed by t would
    // read back as a tab.
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    // A lone backslash at the very end has nothing to combine with and is kept as it is.
    if (Text[i] != '\\' || i + 1 == Text.size()) {
      out += Text[i];
      continue;
    }
    // Both characters are consumed together, so a doubled backslash followed by t gives one
    // backslash and a plain t, not a tab.
    char c = Text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

int ToInt(const std::string& Text) {
  try {
    // stoi stops at the first character that is not a digit, so "12x" gives 12; text without a
    // leading number, or a number too large for int, throws and becomes 0.
    return std::stoi(Text);
  } catch (const std::exception&) {
    return 0;
  }
}

// A rectangle's side from its start and extent: QRect works out the far edge as start +
// extent - 1 and the extent back from it in int, so each of those steps must stay an int.
bool FitsSide(long long Start, long long Extent) {
  constexpr long long kMin = std::numeric_limits<int>::min();
  constexpr long long kMax = std::numeric_limits<int>::max();
  const long long past = Start + Extent;
  // A start of 2147483647 with extent 1 is refused: the sum is already one past int, although the
  // far edge itself would fit.
  return Start >= kMin && Start <= kMax && Extent > kMin && Extent <= kMax && past > kMin &&
         past <= kMax;
}

// "<sheet>:<x>,<y>,<w>,<h>:<what>"
bool ParsePlacement(const std::string& Text, TPlacement& Place) {
  // Only the first two colons separate, so the description may hold colons: "2:10,20,300,40:Label:
  // A" gives sheet 2, a 300 by 40 rectangle at 10,20 and the text "Label: A".
  size_t colon1 = Text.find(':');
  if (colon1 == std::string::npos) return false;
  size_t colon2 = Text.find(':', colon1 + 1);
  if (colon2 == std::string::npos) return false;
  const char* p = Text.data() + colon1 + 1;
  const char* const end = Text.data() + colon2;
  long long v[4] = {};  // x, y, w, h
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (p == end || *p++ != ',')) return false;
    auto [next, error] = std::from_chars(p, end, v[i]);
    if (error != std::errc()) return false;
    p = next;
  }
  // Text left over after the fourth number, such as a fifth one, refuses the placement. Place is
  // written only below this point, so a refused text leaves it untouched.
  if (p != end || !FitsSide(v[0], v[2]) || !FitsSide(v[1], v[3])) return false;
  const QRect rect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                   static_cast<int>(v[3]));
  Place.Sheet = ToInt(Text.substr(0, colon1));
  Place.Rect = rect;
  Place.What = Text.substr(colon2 + 1);
  return true;
}

}  // namespace

std::string FormatJobLine(const TJobRecord& Job) {
  std::ostringstream line;
  line << "job=" << Escape(Job.Id) << "\tprinter=" << Escape(Job.PrinterName)
       << "\ttitle=" << Escape(Job.Title) << "\tcopies=" << Job.Copies << "\tsheets=" << Job.Sheets
       << "\tstate=" << (Job.Aborted ? "aborted" : "ended") << "\torientation="
       << (Job.Orientation == TOrientation::Landscape ? "landscape" : "portrait")
       << "\tdpi=" << Job.Dpi << "\tpage=" << Job.PageWidth << "x" << Job.PageHeight
       << "\tpdf=" << Escape(Job.Pdf);
  for (const TPlacement& place : Job.Placements) {
    const QRect& r = place.Rect;
    line << "\tplace=" << place.Sheet << ":" << r.x() << "," << r.y() << "," << r.width() << ","
         << r.height() << ":" << Escape(place.What);
  }
  return line.str();
}

bool ParseJobLine(const std::string& Line, TJobRecord& Job) {
  // The record is cleared first, even if the line then turns out not to be a job line, so nothing
  // of the caller's old content shows through.
  Job = TJobRecord{};
  bool any = false;
  std::istringstream fields(Line);
  std::string field;
  while (std::getline(fields, field, '\t')) {
    size_t eq = field.find('=');
    if (eq == std::string::npos) continue;
    std::string name = field.substr(0, eq);
    // Unescaping has to come after the split at tabs and at the first '=': done earlier, a tab
    // inside a title would cut the field in two.
    std::string value = Unescape(field.substr(eq + 1));
    if (name == "job") {
      Job.Id = value;
      any = true;
    } else if (name == "printer") {
      Job.PrinterName = value;
    } else if (name == "title") {
      Job.Title = value;
    } else if (name == "copies") {
      Job.Copies = ToInt(value);
    } else if (name == "sheets") {
      Job.Sheets = ToInt(value);
    } else if (name == "state") {
      Job.Aborted = value == "aborted";
    } else if (name == "orientation") {
      Job.Orientation = value == "landscape" ? TOrientation::Landscape : TOrientation::Portrait;
    } else if (name == "dpi") {
      Job.Dpi = ToInt(value);
    } else if (name == "page") {
      std::sscanf(value.c_str(), "%dx%d", &Job.PageWidth, &Job.PageHeight);
    } else if (name == "pdf") {
      Job.Pdf = value;
    } else if (name == "place") {
      TPlacement place;
      if (ParsePlacement(value, place)) Job.Placements.push_back(place);
    }
  }
  // Only a job field makes the line count; a blank line, or one with other fields alone, returns
  // false.
  return any;
}

void AppendJob(const std::filesystem::path& Log, const TJobRecord& Job) {
  // Opening the stream creates the file but not its folder, so the folder has to exist first.
  std::filesystem::create_directories(Log.parent_path());
  std::ofstream out(Log, std::ios::app | std::ios::binary);
  out << FormatJobLine(Job) << "\n";
  if (!out) throw Exception("Unable to write to " + Log.string());
}

std::vector<TJobRecord> ReadJobLog(const std::filesystem::path& Log) {
  std::vector<TJobRecord> jobs;
  std::ifstream in(Log, std::ios::binary);
  std::string line;
  // With no log file the stream fails at once and the result is empty.
  while (std::getline(in, line)) {
    TJobRecord job;
    if (ParseJobLine(line, job)) jobs.push_back(std::move(job));
  }
  return jobs;
}

std::string NewJobId(const std::string& Prefix) {
  // The counter tells apart ids made within the same second; being atomic, it gives two threads
  // different numbers.
  static std::atomic<int> counter{0};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return Prefix + "-" + stamp + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace corvinel::print
