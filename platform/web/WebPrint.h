#pragma once
// Printing the pane's page on the process-wide printer, after the standard print dialog. The
// engine lays the page out itself: on a spool printer it writes the job's PDF straight into the
// spool folder, on a real printer it prints through the printer's QPrinter; either way the job
// goes into the job log like every other print.
#include <functional>

namespace corvinel::print {
class TPrinter;
}

namespace corvinel::web {

class TWebPane;

// Shows the print dialog for Printer (the user's prompt); false when the user cancelled.
// Otherwise the page prints and Done gets whether it did (the engine answers later, through the
// event loop).
bool PrintWithPrompt(TWebPane& Pane, print::TPrinter& Printer,
                     const std::function<void(bool Ok)>& Done);

}  // namespace corvinel::web
