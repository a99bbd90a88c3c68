/*
 * Runs the print dialog, has the pane's engine print the page, and logs the job once the engine
 * answers. The job record is filled from the printer as the dialog left it, then shared with the
 * engine's callback, which marks the outcome, logs the job and calls Done last. A cancelled dialog
 * leaves no record, while a failed print is logged as aborted.
 */
#include "platform/web/WebPrint.h"

#include <QPageLayout>
#include <QPrinter>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/print/JobLog.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/web/WebPane.h"

namespace corvinel::web {

namespace {

namespace fs = std::filesystem;

// The page objects of a PDF the engine wrote ("/Type /Page", not "/Pages").
int PdfSheets(const fs::path& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int pages = 0;
  for (size_t at = bytes.find("/Type"); at != std::string::npos; at = bytes.find("/Type", at + 5)) {
    size_t p = at + 5;
    while (p < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[p]))) ++p;
    // In "/Type /Pages" the five characters match too, but the "s" after them is a letter, so the
    // page tree node is not counted; "/Type /Page/Parent" counts as one.
    if (bytes.compare(p, 5, "/Page") == 0 &&
        (p + 5 >= bytes.size() || !std::isalpha(static_cast<unsigned char>(bytes[p + 5]))))
      ++pages;
  }
  return pages;
}

print::TJobRecord NewRecord(print::TPrinter& printer) {
  print::TJobRecord job;
  job.Id = print::NewJobId("web");
  job.PrinterName = printer.PrinterName();
  job.Title = printer.Title();
  job.Copies = printer.Copies();
  job.Orientation = printer.Orientation();
  job.Dpi = printer.DpiX();
  job.PageWidth = printer.PageWidth();
  job.PageHeight = printer.PageHeight();
  return job;
}

void Log(const print::TJobRecord& job) {
  try {
    print::AppendJob(print::TPrinter::JobLogPath(), job);
  } catch (const std::exception&) {
    // the log only records; a full disk must not fail the print itself
  }
}

}  // namespace

bool PrintWithPrompt(TWebPane& Pane, print::TPrinter& Printer,
                     const std::function<void(bool Ok)>& Done) {
  print::TPrintDialogRequest request;
  request.AllowPages = false;  // the engine decides the pages
  if (!print::ExecutePrintDialog(Printer, request)) return false;

  // Shared because the callback runs after this function has returned, and std::function needs a
  // copyable capture.
  auto job = std::make_shared<print::TJobRecord>(NewRecord(Printer));
  if (!Printer.Spooling()) {
    Pane.Print(Printer.QtPrinter(), [job, Done](bool ok) {
      job->Aborted = !ok;
      Log(*job);
      if (Done) Done(ok);
    });
    return true;
  }
  std::error_code error;
  // The error_code overload does not throw; a folder that already exists is no error.
  fs::create_directories(print::TPrinter::SpoolFolder(), error);
  const fs::path pdf = print::TPrinter::SpoolFolder() / (job->Id + ".pdf");
  Pane.PrintToPdf(pdf.string(), Printer.QtPrinter().pageLayout(), [job, Done, pdf](bool ok) {
    job->Aborted = !ok;
    if (ok) {
      // Only the file name is logged, without the spool folder's path.
      job->Pdf = pdf.filename().string();
      job->Sheets = PdfSheets(pdf);
    }
    Log(*job);
    if (Done) Done(ok);
  });
  return true;
}

}  // namespace corvinel::web
