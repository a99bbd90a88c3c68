#include "imaging/scan/TiffImport.h"

#include <algorithm>
#include <cctype>

#include "imaging/scan/ScanNumbering.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"

namespace corvinel {

TImportResult ImportTiffFiles(const std::vector<std::string>& Files,
                              const std::vector<std::string>& PageFiles, int32_t CurrentPage,
                              const std::function<void(int)>& Progress) {
  if (CurrentPage < 0 || size_t(CurrentPage) >= PageFiles.size())
    throw Exception(kNoDocumentToImportInto);
  const std::string& target = PageFiles[size_t(CurrentPage)];
  if (IsBlankName(target)) throw Exception(kNoDocumentToImportInto);

  TImportResult result;
  image::TTiffFile out(target);
  for (size_t f = 0; f < Files.size(); ++f) {
    // A file is read whole before any of its pages goes in, so a broken file adds nothing.
    std::vector<image::TTiffPage> pages;
    try {
      const image::TTiffFile in(Files[f]);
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
      result.Failures.emplace_back(e.what());
      pages.clear();
    }
    for (const auto& page : pages) {
      out.AppendPage(page.Image, page.Options);
      ++result.PagesAdded;
    }
    if (Progress) Progress(int((f + 1) * 100 / Files.size()));
  }
  result.TargetPageCount = out.PageCount();
  return result;
}

}  // namespace corvinel
