// The TIFF import on arbitrary bytes, into a document of one file and into one of page files,
// in a scratch folder: the input goes in whole (every page it has, each one reading back) or
// not at all, named among the failures with the document as it was; never a crash, a hang or a
// temporary file left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/scan/ScanNumbering.h"
#include "imaging/scan/TiffImport.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "tests/support/FuzzScratch.h"

namespace {

namespace fs = std::filesystem;
using corvinel::image::TTiffFile;

std::string Bytes(const fs::path& file) {
  std::string bytes;
  corvinel::rtl::ReadWholeFile(file.string(), bytes);
  return bytes;
}

// Every page of the file reads, and decodes with no word from libtiff.
bool ReadsWhole(const std::string& file, int pages) {
  try {
    corvinel::image::TTiffPageReader reader(file, 0);
    if (reader.PageCount() != pages) return false;
    for (int i = 0; i < pages; ++i) {
      if (i > 0) reader.GoToPage(i);
      reader.DecodeWhole();
    }
    return true;
  } catch (const corvinel::Exception&) {
    return false;
  }
}

bool NoLeftovers(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".~") != std::string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvinel;
  static const fs::path folder = testing::FuzzScratch() / "import";
  static const std::string document = (folder / "D0000001.001").string();
  static const std::string original = [] {
    fs::create_directories(folder);
    image::TBitmap page(40, 20, image::TPixelFormat::Mono);
    page.SetInk(3, 4);
    TTiffFile::WritePageFile(document, page, {});
    return Bytes(document);
  }();
  const std::string input = (folder / "input.tif").string();
  if (!testing::WriteFuzzFile(input, data, size) ||
      !testing::WriteFuzzFile(document, reinterpret_cast<const uint8_t*>(original.data()),
                              original.size()))
    return 0;
  int whole = 0;
  try {
    whole = TTiffFile(input).WholePageCount();
  } catch (const Exception&) {
  }

  // Into the document's one file.
  try {
    const TImportResult r = ImportTiffFiles({input}, {document}, 0);
    if (r.PagesAdded == 0) {
      if (r.Failures.size() != 1 || Bytes(document) != original) std::abort();
    } else if (!r.Failures.empty() || r.PagesAdded != whole || r.TargetPageCount != whole + 1 ||
               !ReadsWhole(document, whole + 1)) {
      std::abort();
    }
  } catch (const Exception&) {
    if (Bytes(document) != original) std::abort();  // a failure on the way changes nothing
  }
  if (!NoLeftovers(folder)) std::abort();

  // Into page files.
  TScanNumbering numbering = NumberingFor({document}, "");
  const TImportResult r = ImportTiffPageFiles({input}, {document}, 0, numbering);
  if (r.PagesAdded != int32_t(r.NewFiles.size()) ||
      (r.NewFiles.empty() ? r.Failures.size() != 1 : !r.Failures.empty() || r.PagesAdded != whole))
    std::abort();
  for (const std::string& file : r.NewFiles) {
    if (!ReadsWhole(file, 1)) std::abort();
    fs::remove(file);
  }
  if (!NoLeftovers(folder)) std::abort();
  return 0;
}
