#pragma once
namespace corvinel::tools {

class TWalk;

// Scanning in the viewer: the scan window opened from the frame's Scan button, two pages
// scanned from the flatbed, a two-page TIFF imported through the import dialog; then one area of
// the page shown redacted and saved. True when Scan is off.
bool WalkScan(TWalk& walk);

}  // namespace corvinel::tools
