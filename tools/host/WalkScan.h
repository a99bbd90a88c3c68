#pragma once
namespace corvinel::tools {

class TWalk;

// Scanning in the viewer: the scan window opened from the frame's Scan button, two pages
// scanned from the flatbed, a two-page TIFF imported through the import dialog; then one area of
// the page shown redacted and saved. True when Scan is off.
bool WalkScan(TWalk& walk);

// Scanning into a document that came as one file of all its pages (the sample county's back
// file), when the viewer shows one: one page from the flatbed, which joins that file as its last
// page; the scan window is shown before and after. True when Scan is off or the document shown
// is no such file.
bool WalkScanOneFile(TWalk& walk);

}  // namespace corvinel::tools
