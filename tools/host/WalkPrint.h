#pragma once
// The walk's print of the results: Print of the selected search with the "Legacy" report, a
// look at the preview, then the print itself; the PDF the print spool kept is copied beside the
// screenshots so a person can read it.
namespace corvinel::tools {

class TWalk;

// Prints only onto the PDF spool (skipped, true, when neither it nor the offscreen platform is
// set); false when Print is not available or no PDF came.
bool WalkPrint(TWalk& walk);

// Print > All Documents of the search with the fewest documents, as a user opens it from the
// Print button, its print dialog confirmed; the PDF's first sheet shown, its orientation and job
// title said. False when the menu or the PDF did not come.
bool WalkPrintDocuments(TWalk& walk);

}  // namespace corvinel::tools
