#pragma once
// The standard print dialog and the printer setup dialog on the process-wide printer, shown
// through the prompt interface (ui::ShowModal), so a test answers them by objectName and the
// answer is read back from the printer as a user's would be.
#include <string>

namespace corvinel::print {

class TPrinter;

inline constexpr const char* kPrintDialogName = "PrintDialog";
inline constexpr const char* kPrinterSetupDialogName = "PrinterSetupDialog";

// The standard print dialog's page choice.
enum class TPrintRange { All, Pages, Selection, CurrentPage };

struct TPrintDialogRequest {
  // What the dialog offers.
  int MinPage = 1;
  int MaxPage = 1;
  bool AllowPages = true;       // the from-to range
  bool AllowSelection = false;  // "Selection"
  bool AllowCurrentPage = false;
  // Preset on entry, the user's choice after OK.
  TPrintRange Range = TPrintRange::All;
  int FromPage = 0;  // 0: none
  int ToPage = 0;
};

// Shows the standard print dialog for Printer; true on OK, with the range, pages and copies
// (on the printer) the user chose; the printer chosen there becomes the selected one.
bool ExecutePrintDialog(TPrinter& Printer, TPrintDialogRequest& Request);
// The printer setup dialog: printer ("cboPrinter"), paper ("cboPaper": Letter, Legal, A4) and
// orientation ("rbPortrait", "rbLandscape"); true on OK, when the choice is on the printer.
bool ExecutePrinterSetupDialog(TPrinter& Printer);

}  // namespace corvinel::print
