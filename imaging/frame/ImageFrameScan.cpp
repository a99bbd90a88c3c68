// Scanning into the frame's page files and the TIFF import.
#include "imaging/frame/ImageFrame.h"
#include "imaging/scan/ScanOptions.h"
#include "platform/rtl/Exception.h"

namespace corvinel {

// Being built: each entry point says so instead of pretending to work.
void TfraImage::ScanPages(TScanOptions&) { throw Exception("Scanning is not available."); }
void TfraImage::ScannerSetup(TScanOptions&) { throw Exception("Scanning is not available."); }
void TfraImage::actSelScanExecute() { throw Exception("Scanning is not available."); }
void TfraImage::ImportFiles() { throw Exception("Import is not available."); }
void TfraImage::ImportTiffFiles(const std::vector<std::string>&) {
  throw Exception("Import is not available.");
}

}  // namespace corvinel
