#include "imaging/scan/TiffImport.h"

#include <algorithm>
#include <cctype>

#include "imaging/scan/ScanNumbering.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"

namespace corvinel {

namespace {

const std::string& ImportTarget(const std::vector<std::string>& PageFiles, int32_t CurrentPage) {
  if (CurrentPage < 0 || size_t(CurrentPage) >= PageFiles.size())
    throw Exception(kNoDocumentToImportInto);
  const std::string& target = PageFiles[size_t(CurrentPage)];
  if (IsBlankName(target)) throw Exception(kNoDocumentToImportInto);
  return target;
}

// Every page of File, read whole before any of its pages goes in, so a broken file adds nothing
// (its reason goes to Failures).
std::vector<image::TTiffPage> ImportPages(const std::string& File,
                                          std::vector<std::string>& Failures) {
  std::vector<image::TTiffPage> pages;
  try {
    const image::TTiffFile in(File);
    const int count = in.WholePageCount();  // a file cut short is refused whole
    for (int i = 0; i < count; ++i) {
      const image::TTiffPageInfo info = in.PageInfo(i);
      image::TTiffPage page{in.ReadPage(i), info.Options()};
      page.Options.Compression =
          page.Image.IsBilevel() ? image::TTiffCompression::Group4 : image::TTiffCompression::Lzw;
      page.Options.BitsPerSample = 0;
      pages.push_back(std::move(page));
    }
  } catch (const Exception& e) {
    Failures.emplace_back(e.what());
    pages.clear();
  }
  return pages;
}

}  // namespace

TImportResult ImportTiffFiles(const std::vector<std::string>& Files,
                              const std::vector<std::string>& PageFiles, int32_t CurrentPage,
                              const std::function<void(int)>& Progress) {
  const std::string& target = ImportTarget(PageFiles, CurrentPage);
  TImportResult result;
  image::TTiffFile out(target);
  for (size_t f = 0; f < Files.size(); ++f) {
    for (const auto& page : ImportPages(Files[f], result.Failures)) {
      out.AppendPage(page.Image, page.Options);
      ++result.PagesAdded;
    }
    if (Progress) Progress(int((f + 1) * 100 / Files.size()));
  }
  result.TargetPageCount = out.PageCount();
  return result;
}

TImportResult ImportTiffPageFiles(const std::vector<std::string>& Files,
                                  const std::vector<std::string>& PageFiles, int32_t CurrentPage,
                                  TScanNumbering& Numbering,
                                  const std::function<void(int)>& Progress) {
  ImportTarget(PageFiles, CurrentPage);
  Numbering.ScanPageCount = 0;  // numbered names, never the scan file itself
  TImportResult result;
  std::vector<std::string> taken = PageFiles;
  for (size_t f = 0; f < Files.size(); ++f) {
    for (auto& page : ImportPages(Files[f], result.Failures)) {
      std::string name;
      // A name on disk that is no page of the list is left alone; the next one is taken.
      for (int tries = 0; name.empty(); ++tries) {
        try {
          name = Numbering.NextScanFileName({}, taken);
        } catch (const EPageNameRefused&) {
          if (tries >= 10000) throw;
        }
      }
      image::TTiffFile::WriteAll(name, {std::move(page)});
      taken.push_back(name);
      result.NewFiles.push_back(name);
      ++result.PagesAdded;
    }
    if (Progress) Progress(int((f + 1) * 100 / Files.size()));
  }
  result.TargetPageCount = int32_t(PageFiles.size() + result.NewFiles.size());
  return result;
}

}  // namespace corvinel
