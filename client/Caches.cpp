// Pick-list cache, nickname file refresh and the cache purge at library load.
#include "client/Caches.h"

#include <array>
#include <system_error>
#include <vector>

#include "client/DebugLog.h"
#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

// Answers pick-list and nickname requests from local files and asks the service only when a file
// is missing, unreadable or outdated. GetPickList turns county and kind into a file name, and
// stores what it fetched under that name for the next call. PurgeInternetCache deletes those
// files, after which each list is fetched anew. RefreshNickNameFile goes by a version number
// instead, recorded beside the file and updated last.
constexpr std::array<const char*, 7> kPickListKinds{
    "BookTypes.ult",     "DocTypes.ult",    "GrantorTypes.ult", "GranteeTypes.ult",
    "AdditionTypes.ult", "SubDivTypes.ult", "MarketTypes.ult"};

// Longest cache file name we make; well below the 255 bytes a file system allows.
constexpr size_t kMaxFileName = 200;

// "%" is escaped too, to keep names distinct: "A/" becomes "A%2F", while a literal "A%2F" becomes
// "A%252F". Bytes from 128 up pass unchanged.
bool NeedsEscape(unsigned char c) {
  if (c < 32 || c == 127) return true;
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '%':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|': return true;
    default: return false;
  }
}

// 64-bit FNV-1a; the multiplication is meant to wrap. Unlike std::hash, it gives the same value in
// every build, which a file name on disk needs.
uint64_t Fnv1a(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// A folder that already exists is no error; a real failure is thrown with its path.
void CreateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Exception("Unable to create directory " + folder.string() + ": " + ec.message());
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

fs::path InternetCacheFolder() { return sys::MapWindowsPath(kInternetCacheDir); }

fs::path NickNameFilePath() { return sys::MakerFolder() / "nickname.dat"; }

fs::path NickNameVersionFile() { return sys::MakerFolder() / "SearchManager1.ini"; }

std::string PickListKindName(int32_t Kind) {
  // The kind is both the index into this table and the number GetPickList sends to the service, so
  // the table's order must not change.
  if (Kind < 0 || Kind >= static_cast<int32_t>(kPickListKinds.size())) return {};
  return kPickListKinds[static_cast<size_t>(Kind)];
}

std::string PickListFileName(std::string_view County, int32_t Kind) {
  std::string kind = PickListKindName(Kind);
  std::string name = text::Trim(std::string(County) + "_" + kind);
  std::string safe;
  safe.reserve(name.size());
  for (unsigned char c : name) {
    if (NeedsEscape(c)) {
      safe += '%';
      safe += rtl::IntToHex(c, 2);
    } else {
      safe += static_cast<char>(c);
    }
  }
  // The name always holds "_", so it is never "." or "..".
  if (safe.size() > kMaxFileName) {
    // The hash covers the whole escaped name before it is cut, so long names with the same
    // beginning still differ. For "BookTypes.ult" the tail takes 1 + 16 + 1 + 13 = 31 bytes, which
    // leaves 169 of the name.
    std::string tail = "~" + rtl::IntToHex(Fnv1a(safe), 16) + "_" + kind;
    safe = safe.substr(0, kMaxFileName - tail.size()) + tail;
  }
  return safe;
}

void TSearchManagerClient::GetPickList(int32_t Kind, rtl::TStringList& Items) {
  TDebuggingModule log;
  std::string fileName = PickListFileName(County, Kind);
  log.Log("sFN: " + fileName);
  log.Log(std::string("sLocFN: ") + kInternetCacheDir + fileName);
  fs::path folder = InternetCacheFolder();
  CreateFolder(folder);
  log.Log(std::string("sCacheDir: ") + kInternetCacheDir);
  fs::path file = folder / fileName;

  Items.Clear();
  // A file that cannot be loaded counts as missing, and the list is requested again.
  if (IsFile(file) && Items.LoadFromFile(file.string())) return;

  std::string answer;
  SendRequest(acGetPickList, std::to_string(Kind), answer, true);
  if (answer.empty()) return;  // nothing cached: the next call asks again
  // Parsed before anything is written, so an exception here leaves no cache file behind. The file
  // holds the finished lines, not the XML.
  TPickList list;
  list.FromXMLString(answer);
  list.ToStrings(Items);
  sys::WriteFileAtomic(file, Items.Text());
}

void TSearchManagerClient::RefreshNickNameFile(int32_t /*Unused*/) {
  CreateFolder(sys::MakerFolder());
  sys::TIniFile versions(NickNameVersionFile());
  int32_t local = rtl::StrToIntDef(versions.ReadString("MAIN", "NICKNAMEFILEVERSION", ""), 0);

  std::string versionText;
  GetNickNameFileVersion(versionText);
  int32_t remote = StrToIntLoose(versionText);

  fs::path file = NickNameFilePath();
  // An up-to-date version is not enough: with 5 recorded and 5 on the service, a deleted file is
  // still downloaded again.
  if (local >= remote && IsFile(file)) return;

  std::string answer;
  SendRequest(acGetNickNameFile, std::string(), answer, false);
  if (answer.empty()) return;
  rtl::TStringList lines;
  lines.SetText(answer);
  sys::WriteFileAtomic(file, lines.Text());
  // Recorded only after the file is written; if writing throws, the old number stays and the next
  // call tries again.
  versions.WriteInteger("MAIN", "NICKNAMEFILEVERSION", remote);
}

void TSearchManagerClient::PurgeInternetCache() {
  // Only the files lying directly in the cache folder (the pick lists) go; the county
  // sub-folders of the page cache stay. Nothing here may fail the library load.
  try {
    fs::path folder = InternetCacheFolder();
    std::error_code ec;
    // Paths are collected first because deleting entries during the walk would leave open what the
    // iterator still reports.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code statusError;
      fs::file_status status = it->symlink_status(statusError);
      if (!statusError && !fs::is_directory(status)) files.push_back(it->path());
    }
    for (const fs::path& file : files) {
      // Errors are ignored file by file, so one that cannot be deleted does not keep the rest.
      // fs::permissions follows links, hence the test before it.
      std::error_code ignored;
      // A link is removed itself; its target is not touched.
      if (!fs::is_symlink(fs::symlink_status(file, ignored)))
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ignored);
      fs::remove(file, ignored);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace corvinel
