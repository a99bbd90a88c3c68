#pragma once
// Reads prints back in tests: switches the process-wide printer to PDF spool printers for the
// test's lifetime, lists the jobs logged since, finds each job's PDF, and reads a PDF with
// poppler-utils (pdfinfo: pages and size; pdftotext: text; pdftoppm: a grey raster to find where
// the ink landed). Link corvinel_print.
#include <QRect>
#include <QSizeF>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/JobLog.h"
#include "platform/print/Printer.h"
#include "platform/rtl/Exception.h"

namespace corvinel::testing {

// One page of a PDF rendered grey (0 black .. 255 white).
struct TGrayPage {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Pixels;

  unsigned char At(int X, int Y) const { return Pixels[size_t(Y) * Width + X]; }
  // The smallest rectangle holding every pixel darker than Threshold (empty when none).
  QRect InkBounds(int Threshold = 128) const {
    int left = Width, top = Height, right = -1, bottom = -1;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        if (At(x, y) < Threshold) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    if (right < 0) return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
  }
  // Share of dark pixels in Area.
  double InkShare(const QRect& Area, int Threshold = 128) const {
    QRect r = Area.intersected(QRect(0, 0, Width, Height));
    if (r.isEmpty()) return 0;
    long dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) dark += At(x, y) < Threshold;
    return double(dark) / (double(r.width()) * r.height());
  }
};

class TPrintSpool {
 public:
  // The spool printers (default: the one kSpoolPrinterName) at Dpi dots per inch.
  explicit TPrintSpool(const std::vector<std::string>& Printers = {}, int Dpi = 300) {
    print::Printer().UseSpoolPrinters(Printers);
    print::Printer().SetSpoolResolution(Dpi);
    print::Printer().SetTitle("");
    skip_ = print::ReadJobLog(print::TPrinter::JobLogPath()).size();
  }
  ~TPrintSpool() { print::Printer().Abort(); }
  TPrintSpool(const TPrintSpool&) = delete;
  TPrintSpool& operator=(const TPrintSpool&) = delete;

  // The jobs logged since the spool was made, oldest first.
  std::vector<print::TJobRecord> Jobs() const {
    std::vector<print::TJobRecord> all = print::ReadJobLog(print::TPrinter::JobLogPath());
    if (all.size() <= skip_) return {};
    return std::vector<print::TJobRecord>(all.begin() + long(skip_), all.end());
  }
  print::TJobRecord LastJob() const {
    std::vector<print::TJobRecord> jobs = Jobs();
    if (jobs.empty()) throw Exception("no print job was logged");
    return jobs.back();
  }
  static std::filesystem::path PdfOf(const print::TJobRecord& Job) {
    if (Job.Pdf.empty()) return {};
    return print::TPrinter::SpoolFolder() / Job.Pdf;
  }

  // ---- reading a PDF with poppler-utils
  static std::string Run(const std::string& Command) {
    std::string out;
    FILE* pipe = ::popen(Command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }
  static std::string Quote(const std::filesystem::path& Path) {
    std::string q = "'";
    for (char c : Path.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }
  static int PdfPageCount(const std::filesystem::path& Pdf) {
    std::istringstream info(Run("pdfinfo " + Quote(Pdf) + " 2>/dev/null"));
    std::string line;
    while (std::getline(info, line))
      if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
    return 0;
  }
  // The size of a page in points (1/72 inch).
  static QSizeF PdfPageSize(const std::filesystem::path& Pdf, int Page = 1) {
    std::string p = std::to_string(Page);
    std::istringstream info(
        Run("pdfinfo -f " + p + " -l " + p + " " + Quote(Pdf) + " 2>/dev/null"));
    std::string line;
    while (std::getline(info, line)) {
      double w = 0, h = 0;
      size_t at = line.find("size:");
      if (line.rfind("Page", 0) == 0 && at != std::string::npos &&
          std::sscanf(line.c_str() + at + 5, "%lf x %lf", &w, &h) == 2)
        return QSizeF(w, h);
    }
    return {};
  }
  static std::string PdfText(const std::filesystem::path& Pdf) {
    return Run("pdftotext -layout " + Quote(Pdf) + " - 2>/dev/null");
  }
  // Renders one page (1-based) grey at Dpi.
  static TGrayPage RenderPage(const std::filesystem::path& Pdf, int Page, int Dpi) {
    std::filesystem::path out = Pdf;
    out.replace_extension(".render-" + std::to_string(Page));
    std::string p = std::to_string(Page);
    Run("pdftoppm -gray -r " + std::to_string(Dpi) + " -f " + p + " -l " + p + " -singlefile " +
        Quote(Pdf) + " " + Quote(out) + " 2>/dev/null");
    std::filesystem::path pgm = out.string() + ".pgm";
    TGrayPage page;
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> page.Width >> page.Height >> maxValue;
    in.get();
    if (magic != "P5" || page.Width <= 0 || page.Height <= 0 || maxValue != 255) return {};
    page.Pixels.resize(size_t(page.Width) * page.Height);
    in.read(reinterpret_cast<char*>(page.Pixels.data()), std::streamsize(page.Pixels.size()));
    in.close();
    std::error_code error;
    std::filesystem::remove(pgm, error);
    return page;
  }

 private:
  size_t skip_ = 0;
};

}  // namespace corvinel::testing
