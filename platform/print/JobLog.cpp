#include "platform/print/JobLog.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/rtl/Exception.h"

namespace corvinel::print {
namespace {

std::string Escape(const std::string& Text) {
  std::string out;
  for (char c : Text) {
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
    if (Text[i] != '\\' || i + 1 == Text.size()) {
      out += Text[i];
      continue;
    }
    char c = Text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

int ToInt(const std::string& Text) {
  try {
    return std::stoi(Text);
  } catch (const std::exception&) {
    return 0;
  }
}

// "<sheet>:<x>,<y>,<w>,<h>:<what>"
bool ParsePlacement(const std::string& Text, TPlacement& Place) {
  size_t colon1 = Text.find(':');
  if (colon1 == std::string::npos) return false;
  size_t colon2 = Text.find(':', colon1 + 1);
  if (colon2 == std::string::npos) return false;
  int x = 0, y = 0, w = 0, h = 0;
  if (std::sscanf(Text.substr(colon1 + 1, colon2 - colon1 - 1).c_str(), "%d,%d,%d,%d", &x, &y, &w,
                  &h) != 4)
    return false;
  Place.Sheet = ToInt(Text.substr(0, colon1));
  Place.Rect = QRect(x, y, w, h);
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
  Job = TJobRecord{};
  bool any = false;
  std::istringstream fields(Line);
  std::string field;
  while (std::getline(fields, field, '\t')) {
    size_t eq = field.find('=');
    if (eq == std::string::npos) continue;
    std::string name = field.substr(0, eq);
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
  return any;
}

void AppendJob(const std::filesystem::path& Log, const TJobRecord& Job) {
  std::filesystem::create_directories(Log.parent_path());
  std::ofstream out(Log, std::ios::app | std::ios::binary);
  out << FormatJobLine(Job) << "\n";
  if (!out) throw Exception("Unable to write to " + Log.string());
}

std::vector<TJobRecord> ReadJobLog(const std::filesystem::path& Log) {
  std::vector<TJobRecord> jobs;
  std::ifstream in(Log, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    TJobRecord job;
    if (ParseJobLine(line, job)) jobs.push_back(std::move(job));
  }
  return jobs;
}

std::string NewJobId(const std::string& Prefix) {
  static std::atomic<int> counter{0};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return Prefix + "-" + stamp + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace corvinel::print
