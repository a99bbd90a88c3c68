/*
 * Works out where the numbering of new page files continues and then hands out their names one at
 * a time. NumberingFor and NumberingForOneFile settle the stem and style, partly through Parse,
 * and StartAfter moves the next number past what the list and the folder already hold. StartRun
 * has to come before the first name of a run, since it resets the step and the count and fixes the
 * lowest number allowed. StartBackPass then redirects the sequence, using the count of names that
 * the front pass left in ScannedCount.
 */
#include "imaging/scan/ScanNumbering.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace corvinel {

namespace {

// An empty string is refused explicitly because all_of would accept it, and "page." has no number.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// Index of the first character after the last separator of either kind, or 0 for a name without a
// folder.
size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

// A page file's number in either style, with its stem and extension.
struct TNumbered {
  bool Padded = false;
  std::string Stem, Extension;
  long long Number = -1;
};

// "scan.007" gives the padded style with stem "scan" and number 7; "page12.tif" gives stem
// "page12", extension "tif" and number 12. A name that fits neither keeps Number at -1, which
// callers test for.
TNumbered Parse(const std::string& path) {
  TNumbered n;
  const size_t start = NameStart(path);
  const size_t dot = path.rfind('.');
  // A dot in a folder, as in "a.b/page", does not begin an extension.
  if (dot == std::string::npos || dot < start) return n;
  const std::string ext = path.substr(dot + 1);
  // Nine digits at most keep the number within int32_t. Fewer than three fall through to the other
  // style: "page7.12" is number 7 with extension "12".
  if (AllDigits(ext) && ext.size() >= 3 && ext.size() <= 9) {
    n.Padded = true;
    n.Stem = path.substr(0, dot);
    n.Number = std::stoll(ext);
    return n;
  }
  size_t digits = dot;
  while (digits > start && std::isdigit(static_cast<unsigned char>(path[digits - 1]))) --digits;
  if (digits == dot || dot - digits > 9) return n;
  n.Stem = path.substr(0, dot);
  n.Extension = ext;
  n.Number = std::stoll(path.substr(digits, dot - digits));
  return n;
}

// Lets "page09" and "page10" compare as the same family, "page".
std::string WithoutTrailingDigits(std::string name) {
  while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name;
}

// The highest number of the numbering's family among the files in its folder: a page left there
// by a run that ended early, or one the page cache holds, keeps its name.
long long HighestOnDisk(const TScanNumbering& n) {
  const std::filesystem::path base(n.ScanBaseName);
  const std::string stem = base.filename().string();
  std::filesystem::path folder = base.parent_path();
  if (folder.empty()) folder = ".";
  long long highest = 0;
  std::error_code ec;
  // With the error code, a folder that cannot be read ends the loop instead of throwing, and the
  // highest number found so far stands.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const TNumbered p = Parse(it->path().filename().string());
    if (p.Number < 0 || p.Padded != n.ScanNumberPadded) continue;
    const bool family = p.Padded ? p.Stem == stem
                                 : p.Extension == n.ScanExtension &&
                                       WithoutTrailingDigits(p.Stem) == WithoutTrailingDigits(stem);
    if (family) highest = std::max(highest, p.Number);
  }
  return highest;
}

// With 12 the highest in the list and 15 on disk, the next number is 16. Parse yields at most
// 999999999, so one past it stays below the cap of 1073741823.
void StartAfter(TScanNumbering& n, long long highest) {
  highest = std::max(highest, HighestOnDisk(n));
  n.NextScanNumber = static_cast<int32_t>(std::min<long long>(highest + 1, INT32_MAX / 2));
  n.RunFirstNumber = n.NextScanNumber;
}

}  // namespace

bool IsBlankName(const std::string& Name) {
  return std::all_of(Name.begin(), Name.end(),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

void TScanNumbering::StartRun(bool SimulatedDuplex, bool DeviceDuplex) {
  BackPassStarted = false;
  ScannedCount = 0;
  ScanNumberStep = 1;
  RunFirstNumber = NextScanNumber;
  // Fronts take every other number and leave the gaps for the backs: starting at 5, fronts get 5,
  // 7, 9 and the first back is 6.
  if (SimulatedDuplex && !DeviceDuplex) {
    ScanNumberStep = 2;
    DuplexFirstNumber = NextScanNumber + 1;
  }
}

std::string TScanNumbering::NumberedName(int32_t n) const {
  const std::string digits = std::to_string(n);
  if (ScanNumberPadded) {
    // Three digits at least; a thousandth page takes a fourth rather than wrapping to 000.
    return ScanBaseName + "." + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') +
           digits;
  }
  // The number is written over the end of the stem, never into its folder.
  const size_t start = NameStart(ScanBaseName);
  // Stem "page009" with number 10 keeps "page0" and becomes "page010". The min stops the cut at
  // the start of the file name when the number has more digits than the name has characters.
  const size_t keep = ScanBaseName.size() - std::min(digits.size(), ScanBaseName.size() - start);
  return ScanBaseName.substr(0, keep) + digits + "." + ScanExtension;
}

std::string TScanNumbering::NextScanFileName(const std::string& ScanFileName,
                                             const std::vector<std::string>& PageFiles) {
  // One page goes into the scan file; without one it is numbered as a batch's pages are.
  if (ScanPageCount == 1 && !IsBlankName(ScanFileName)) return ScanFileName;
  const int32_t number = NextScanNumber;
  std::string name = NumberedName(number);
  NextScanNumber += ScanNumberStep;
  std::error_code ec;
  if (std::find(PageFiles.begin(), PageFiles.end(), name) != PageFiles.end() ||
      std::filesystem::exists(name, ec))
    throw EPageNameRefused("Page file already exists: " + name, name);
  // Names below the run's first would sort among the document's pages.
  if (number < RunFirstNumber || number < 0)
    throw EPageNameRefused("Page number below the first page of the scan: " + name, name);
  ++ScannedCount;
  return name;
}

bool TScanNumbering::StartBackPass(bool SimulatedDuplex, uint8_t Order, bool DeviceDuplex,
                                   std::string& Prompt) {
  // One back pass per run: BackPassStarted stays set until the next StartRun.
  if (!SimulatedDuplex || BackPassStarted || DeviceDuplex) return false;
  BackPassStarted = true;
  Prompt.clear();
  if (Order == 0) {
    // After fronts 5, 7, 9 the count is 3 and the first back 6, so this starts at 6 + 6 - 2 = 10
    // and goes down 10, 8, 6. One back too many would get 4, which lies below the run's first
    // number and is refused.
    NextScanNumber = DuplexFirstNumber + 2 * ScannedCount - 2;
    ScanNumberStep = -2;
    Prompt = "Insert document stack in reverse order.";
  } else if (Order == 1) {
    // The step of 2 from StartRun still holds, so the backs go 6, 8, 10.
    NextScanNumber = DuplexFirstNumber;
    Prompt = "Insert document stack in same order.";
  }
  return true;
}

TScanNumbering NumberingFor(const std::vector<std::string>& PageFiles,
                            const std::string& ScanFileName) {
  TScanNumbering n;
  bool found = false;
  long long highest = 0;
  for (const std::string& page : PageFiles) {
    if (IsBlankName(page)) continue;
    const TNumbered p = Parse(page);
    if (p.Number < 0) continue;
    if (!found) {
      found = true;
      n.ScanNumberPadded = p.Padded;
      n.ScanBaseName = p.Stem;
      n.ScanExtension = p.Extension;
    }
    // Only names of the first numbered page's family count.
    if (p.Padded == n.ScanNumberPadded &&
        (p.Padded ? p.Stem == n.ScanBaseName : p.Extension == n.ScanExtension))
      highest = std::max(highest, p.Number);
  }
  // Without a numbered page the scan file lends its stem: "in/letter.tif" leads to "in/letter.001"
  // when the folder holds no such number yet.
  if (!found) {
    if (IsBlankName(ScanFileName)) throw Exception("No file name to scan into");
    const size_t dot = ScanFileName.rfind('.');
    n.ScanBaseName = dot == std::string::npos || dot < NameStart(ScanFileName)
                         ? ScanFileName
                         : ScanFileName.substr(0, dot);
    n.ScanNumberPadded = true;
  }
  StartAfter(n, highest);
  return n;
}

TScanNumbering NumberingForOneFile(const std::string& DocumentFile) {
  TScanNumbering n;
  n.ScanBaseName = DocumentFile + ".scan";
  n.ScanNumberPadded = true;
  // No page list is consulted, so only files left in the folder move the start: with ".scan.004"
  // there, the next number is 5.
  StartAfter(n, 0);
  return n;
}

}  // namespace corvinel
