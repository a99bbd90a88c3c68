#pragma once
// The process-wide printer (the platform's printer object) over QPrinter. It lists the real
// printers (CUPS) with their default; without one, and always when spooling is forced (tests),
// the list holds PDF spool printers instead: each job becomes a PDF in <root>/spool/print and a
// line in the job log there (title, copies, sheets, what was placed where), so every print can
// be checked and is kept as a PDF. One job at a time: BeginDoc, NewPage between sheets, EndDoc
// or Abort; TPrintJob ends or aborts a job on every path.
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QRect>
#include <QSizeF>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace corvinel::print {

namespace fs = std::filesystem;

// The name of the spool printer when nothing else names one.
inline constexpr const char* kSpoolPrinterName = "Corvinel PDF";

enum class TOrientation { Portrait, Landscape };

// One thing placed on a sheet: the sheet (1-based), the rectangle in device pixels and what it is.
struct TPlacement {
  int Sheet = 0;
  QRect Rect;
  std::string What;
};

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // ---- the printer list
  // The printers a job can go to: the real printers, or the spool printers while spooling.
  std::vector<std::string> Printers() const;
  // The system's default printer (the first spool printer while spooling).
  std::string DefaultPrinter() const;
  void SelectDefaultPrinter();
  // Selects the printer of that exact name; false (and no change) when there is none.
  bool SelectPrinter(const std::string& Name);
  // Selects by position in Printers(); out of range selects the first.
  void SetPrinterIndex(int Index);
  int PrinterIndex() const;
  std::string PrinterName() const;
  // True when the selected printer is a PDF spool printer.
  bool Spooling() const;

  // Forces spooling with these spool printers (an empty list: the one kSpoolPrinterName);
  // SpoolOnly(false) goes back to the real printers when there are any. Tests and
  // CORVINEL_PRINT_SPOOL=1 in the environment force it.
  void UseSpoolPrinters(const std::vector<std::string>& Names = {});
  void UseRealPrinters();
  // The resolution of the spool printers (dots per inch, default 300).
  void SetSpoolResolution(int Dpi);
  // Where the PDFs and the job log go: <root>/spool/print (created on use).
  static fs::path SpoolFolder();
  static fs::path JobLogPath();

  // ---- the page
  // Paper, orientation and copies back to the selected printer's defaults (Letter, portrait,
  // one copy for the spool printers).
  void ResetDefaults();
  TOrientation Orientation() const;
  void SetOrientation(TOrientation Value);
  QPageSize::PageSizeId PaperSize() const;
  void SetPaperSize(QPageSize::PageSizeId Id);
  // The sheet in millimetres as it lies (landscape swaps width and height).
  QSizeF PaperSizeMM() const;
  // Dots per inch, horizontally and vertically.
  int DpiX() const;
  int DpiY() const;
  // The printable area in device pixels (the page a job draws on).
  int PageWidth() const;
  int PageHeight() const;
  // The whole sheet in device pixels.
  int PhysicalWidth() const;
  int PhysicalHeight() const;
  int Copies() const;
  void SetCopies(int Value);  // below 1 counts as 1
  std::string Title() const;
  void SetTitle(const std::string& Value);

  // ---- the job
  // Opens a job on the selected printer. Throws corvinel::Exception when a job is open already
  // or the printer cannot start one.
  void BeginDoc();
  // Starts the next sheet.
  void NewPage();
  // Closes the job: the pages go to the printer (or the PDF is written) and the job is logged.
  void EndDoc();
  // Drops the job: nothing is printed (the spool's PDF is removed); logged as aborted.
  void Abort();
  bool Printing() const;
  // The sheet being drawn (1-based; 0 before anything was drawn).
  int PageNumber() const;
  // The canvas of the current sheet, origin at the top-left of the printable area.
  QPainter& Canvas();
  // Notes what was placed where on the current sheet (the job log keeps it).
  void Note(const QRect& Rect, const std::string& What);
  // Draws Image stretched into Target and notes it.
  void DrawImage(const QRect& Target, const QImage& Image, const std::string& What);

  // The real Qt printer, for the standard dialogs.
  QPrinter& QtPrinter();
  // Takes over the printer chosen in a dialog that worked on QtPrinter().
  void AdoptDialogChoice();

 private:
  struct TState;
  std::unique_ptr<TState> d;
  void ApplySelection();
  void StartPainting();
  void FinishJob(bool Aborted);
};

// The process-wide printer (created on first use, on the GUI thread).
TPrinter& Printer();

// Keeps one job: begins it, and ends or aborts it when the scope is left without End or Abort
// (an exception, an early return). OnUnwind says which.
class TPrintJob {
 public:
  enum class TOnUnwind { End, Abort };
  explicit TPrintJob(TPrinter& Target = Printer(), TOnUnwind OnUnwind = TOnUnwind::Abort);
  ~TPrintJob();
  TPrintJob(const TPrintJob&) = delete;
  TPrintJob& operator=(const TPrintJob&) = delete;
  void End();
  void Abort();
  bool Open() const { return open_; }

 private:
  TPrinter& printer_;
  TOnUnwind onUnwind_;
  bool open_ = true;
};

}  // namespace corvinel::print
