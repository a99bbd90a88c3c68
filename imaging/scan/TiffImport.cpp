#include "imaging/scan/TiffImport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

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

// How an import writes a page it has read: two-colour pages in CCITT group 4, the others in
// LZW, each with its resolution.
image::TTiffPage PageToImport(image::TTiffPageReader& In) {
  image::TTiffPage page{In.Read(), In.Info().Options()};
  page.Options.Compression =
      page.Image.IsBilevel() ? image::TTiffCompression::Group4 : image::TTiffCompression::Lzw;
  page.Options.BitsPerSample = 0;
  return page;
}

// A page that is already as an import writes it (two-colour, group 4, in strips) goes in as it
// stands in its file: decoding and encoding it again would give the same page at many times the
// cost.
bool TakenAsItStands(const image::TTiffPageReader& In) {
  return In.Bilevel() && In.Info().Compression == image::TTiffCompression::Group4;
}

// Hands every page of File to Use, one at a time, with the reader standing on it. Only a file
// all of whose pages can be read goes in, and so whole: its pages are first decoded without
// being kept, and a page that libtiff has anything to say about on the way is unreadable; a file
// that fails there adds nothing and its reason goes to Failures. One page is held at a time,
// however many a file has. A file that stops reading between the check and the pages (it changed
// on disk) throws.
void ForEachImportPage(const std::string& File, std::vector<std::string>& Failures,
                       const std::function<void(image::TTiffPageReader& In)>& Use) {
  int count = 0;
  try {
    count = image::TTiffFile(File).WholePageCount();  // a file cut short is refused whole
    image::TTiffPageReader check(File, 0);
    for (int i = 0; i < count; ++i) {
      if (i > 0) check.GoToPage(i);
      check.DecodeWhole();
    }
  } catch (const Exception& e) {
    Failures.emplace_back(e.what());
    return;
  }
  image::TTiffPageReader in(File, 0);
  for (int i = 0; i < count; ++i) {
    if (i > 0) in.GoToPage(i);
    Use(in);
  }
}

}  // namespace

TImportResult ImportTiffFiles(const std::vector<std::string>& Files,
                              const std::vector<std::string>& PageFiles, int32_t CurrentPage,
                              const std::function<void(int)>& Progress) {
  const std::string& target = ImportTarget(PageFiles, CurrentPage);
  TImportResult result;
  image::TTiffFile out(target);
  // One write for the whole import: the target's pages as they stand, then every new page as it
  // is read; the target changes once, at the end.
  out.AppendPages([&](const image::TTiffFile::TAppender& Out) {
    for (size_t f = 0; f < Files.size(); ++f) {
      ForEachImportPage(Files[f], result.Failures, [&](image::TTiffPageReader& in) {
        if (TakenAsItStands(in)) {
          Out.Copy(in);
        } else {
          const image::TTiffPage page = PageToImport(in);
          Out.Add(page.Image, page.Options);
        }
        ++result.PagesAdded;
      });
      if (Progress) Progress(int((f + 1) * 100 / Files.size()));
    }
  });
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
    const size_t before = result.NewFiles.size();
    try {
      ForEachImportPage(Files[f], result.Failures, [&](image::TTiffPageReader& in) {
        std::string name;
        // A name on disk that is no page of the list is left alone; the next one is taken.
        for (int tries = 0; name.empty(); ++tries) {
          try {
            name = Numbering.NextScanFileName({}, taken);
          } catch (const EPageNameRefused&) {
            if (tries >= 10000) throw;
          }
        }
        if (TakenAsItStands(in)) {
          image::TTiffFile::CopyPageFile(name, in);
        } else {
          const image::TTiffPage page = PageToImport(in);
          image::TTiffFile::WritePageFile(name, page.Image, page.Options);
        }
        taken.push_back(name);
        result.NewFiles.push_back(name);
        ++result.PagesAdded;
      });
    } catch (const std::exception& e) {
      // A file that cannot be written whole (a full disk) adds nothing either: the page files
      // it wrote go again, and the files before it stay in.
      for (size_t i = before; i < result.NewFiles.size(); ++i) {
        std::error_code ec;
        std::filesystem::remove(result.NewFiles[i], ec);
      }
      result.PagesAdded -= int32_t(result.NewFiles.size() - before);
      result.NewFiles.resize(before);
      result.Failures.push_back(Files[f] + ": " + e.what());
    }
    if (Progress) Progress(int((f + 1) * 100 / Files.size()));
  }
  result.TargetPageCount = int32_t(PageFiles.size() + result.NewFiles.size());
  return result;
}

}  // namespace corvinel
