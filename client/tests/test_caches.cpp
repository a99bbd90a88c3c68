// Local caches: pick-list files (hit, miss, write, hostile county names), the nickname file
// refresh with its version record, and the purge of the cache folder at library load.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "client/Caches.h"
#include "client/SearchManagerClient.h"
#include "client/tests/SettingsHarness.h"
#include "platform/rtl/StringList.h"

namespace corvinel::testing {
namespace {

// Copies the list into a vector, which gtest can compare and print as a whole.
std::vector<std::string> Lines(const rtl::TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// The literal is split after \xC9 because a hex escape takes in as many hex digits as follow, and
// the C of "CL." is one.
const std::vector<std::string> kServiceList = {"WARRANTY DEED", "MORTGAGE", "RELEASE OF LIEN",
                                               "D\xC9"
                                               "CL. OF TRUST"};
// The cache file holds one item per line, with a line break after the last one too, and keeps the
// byte \xC9 as it came.
const std::string kServiceFile =
    "WARRANTY DEED\r\nMORTGAGE\r\nRELEASE OF LIEN\r\nD\xC9"
    "CL. OF TRUST\r\n";

class PickListCache : public ClientHarness {
 protected:
  std::string FixtureFolder() const override { return "picklist"; }
  fs::path Cache() const { return InternetCacheFolder(); }
};

TEST_F(PickListCache, KindNames) {
  const char* names[] = {"BookTypes.ult",    "DocTypes.ult",      "GrantorTypes.ult",
                         "GranteeTypes.ult", "AdditionTypes.ult", "SubDivTypes.ult",
                         "MarketTypes.ult"};
  for (int kind = 0; kind < 7; ++kind) {
    EXPECT_EQ(PickListKindName(kind), names[kind]);
    EXPECT_EQ(PickListFileName("Dakota", kind), std::string("Dakota_") + names[kind]);
  }
  // Kinds outside 0 to 6 have an empty name, and the file name then stops after the underscore.
  EXPECT_EQ(PickListKindName(7), "");
  EXPECT_EQ(PickListKindName(-1), "");
  EXPECT_EQ(PickListFileName("Dakota", 9), "Dakota_");
  EXPECT_EQ(PickListFileName(" Dakota", 1), "Dakota_DocTypes.ult");
}

TEST_F(PickListCache, MissFetchesAndWritesThenHitSendsNothing) {
  rtl::TStringList items;
  // This line must be gone afterwards: the call replaces the list's content instead of adding to
  // it.
  items.Add("left over");
  client_->GetPickList(1, items);
  EXPECT_EQ(Lines(items), kServiceList);
  const fs::path file = Cache() / "Dakota_DocTypes.ult";
  EXPECT_EQ(ReadBytes(file), kServiceFile);

  auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Action, "GETPICKLIST");
  EXPECT_EQ(requests[0].Base, "/link");
  // The body is the kind's number as text, not its name.
  EXPECT_EQ(requests[0].Body, "1");

  // From the file now, even when the service would answer otherwise.
  Answer("GETPICKLIST", "<Body><PickList><pi v=\"OTHER\"/></PickList></Body>");
  rtl::TStringList again;
  client_->GetPickList(1, again);
  EXPECT_EQ(Lines(again), kServiceList);
  EXPECT_EQ(Requests().size(), 1u);

  // Another kind is another file.
  client_->GetPickList(6, again);
  // The changed answer arrives here, which shows that it was in force during the hit above and was
  // not asked for.
  EXPECT_EQ(Lines(again), std::vector<std::string>{"OTHER"});
  EXPECT_TRUE(fs::exists(Cache() / "Dakota_MarketTypes.ult"));
  EXPECT_EQ(Requests().back().Body, "6");
}

// A file that is already in the folder counts as a hit whoever wrote it, so no request goes out.
// Once the purge has removed it, the same call is a miss and fetches the service's list.
TEST_F(PickListCache, FileBeforeTheCallIsUsedUntilThePurge) {
  WriteBytes(Cache() / "Dakota_BookTypes.ult", "OR\r\nDR\r\n");
  rtl::TStringList items;
  client_->GetPickList(0, items);
  EXPECT_EQ(Lines(items), (std::vector<std::string>{"OR", "DR"}));
  EXPECT_TRUE(Requests().empty());

  TSearchManagerClient::PurgeInternetCache();  // the next library load
  client_->GetPickList(0, items);
  EXPECT_EQ(Lines(items), kServiceList);
  EXPECT_EQ(Requests().size(), 1u);
}

// An empty answer clears the caller's list but leaves no file. An empty file would turn the next
// call into a hit, so the second request shows that nothing was cached.
TEST_F(PickListCache, EmptyAnswerWritesNothingAndAsksAgain) {
  Answer("GETPICKLIST", "");
  rtl::TStringList items;
  items.Add("old");
  client_->GetPickList(2, items);
  EXPECT_EQ(items.Count(), 0);
  EXPECT_FALSE(fs::exists(Cache() / "Dakota_GrantorTypes.ult"));
  client_->GetPickList(2, items);
  EXPECT_EQ(Requests().size(), 2u);
}

// Covers an error status and an answer whose XML breaks off with its tags still open. Both must
// throw and leave no file behind, since a later call would take that file for a valid list.
TEST_F(PickListCache, FailuresPassToTheCallerAndLeaveNoFile) {
  struct Case {
    const char* rule;
    const char* answer;
  };
  const Case cases[] = {{"status:500:Plant offline", nullptr},
                        {nullptr, "<Body><PickList><pi v=\"x\">"}};
  for (const Case& c : cases) {
    // Removes the failure rule of the first case, so that the second case meets its own broken
    // answer.
    service_->ClearFailures();
    if (c.rule) service_->SetFailure("GETPICKLIST", tools::ParseFailRule(c.rule));
    else Answer("GETPICKLIST", c.answer);
    rtl::TStringList items;
    EXPECT_THROW(client_->GetPickList(3, items), Exception);
    EXPECT_FALSE(fs::exists(Cache() / "Dakota_GranteeTypes.ult"));
  }
}

// The blank is dropped only when the file name is built, so " Dakota" and "Dakota" share one file,
// while the request carries the county exactly as it was set.
TEST_F(PickListCache, LeadingBlankLeavesTheFileNameNotTheRequest) {
  client_->County = " Dakota";
  rtl::TStringList items;
  client_->GetPickList(1, items);
  EXPECT_TRUE(fs::exists(Cache() / "Dakota_DocTypes.ult"));
  EXPECT_EQ(Requests().at(0).Param("County"), " Dakota");
}

// The county becomes part of a file name. Each name here must give a single file directly in the
// cache folder, and different names must give different files, or one county would be shown
// another's list.
TEST_F(PickListCache, HostileCountyNamesStayInsideTheCacheFolder) {
  // Replacing separators with an underscore would make a/b, a:b and a_b the same file, and a%2Fb
  // would meet a/b if only the slash were escaped. The two names of 600 characters must stay
  // distinct even after shortening.
  const std::string hostile[] = {
      "..",
      "../../../../etc/passwd",
      "..\\..\\Windows\\win.ini",
      "C:\\Temp\\x",
      "a/b",
      "a_b",
      "a%2Fb",
      "a:b",
      "x\ty\nz",
      "/",
      std::string(600, 'L'),
      std::string(600, '/'),
  };
  std::set<fs::path> files;
  for (const std::string& county : hostile) {
    // The trace is cut to 40 characters so that the longest names do not swamp a failure message.
    SCOPED_TRACE(county.substr(0, 40));
    client_->County = county;
    rtl::TStringList items;
    ASSERT_NO_THROW(client_->GetPickList(1, items));
    EXPECT_EQ(Lines(items), kServiceList);
    const std::string name = PickListFileName(county, 1);
    // The limit covers the whole name with the kind's part, so a county of 600 characters cannot
    // be carried over in full.
    EXPECT_LE(name.size(), 200u);
    const fs::path file = Cache() / name;
    // A separator left in the name would add a level to the path and change its parent.
    EXPECT_EQ(file.parent_path(), Cache());
    EXPECT_EQ(ReadBytes(file), kServiceFile);
    files.insert(file);
    // The cached copy is found again.
    const size_t sent = Requests().size();
    client_->GetPickList(1, items);
    EXPECT_EQ(Requests().size(), sent);
  }
  // Every county got a file of its own, and nothing was written anywhere else.
  EXPECT_EQ(files.size(), std::size(hostile));
  size_t outside = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_.Path())) {
    // Folders are passed over; the count is of regular files that are neither in the cache folder
    // nor the diagnostic log.
    if (!entry.is_regular_file()) continue;
    if (entry.path().parent_path() == Cache()) continue;
    if (entry.path().filename() == "SearchManagerThick.log") continue;
    ++outside;
  }
  EXPECT_EQ(outside, 0u);
}

// The pinned clock makes the time stamps exact. The traced paths are in Windows form, although the
// file itself lies in a folder mapped from that path.
TEST_F(PickListCache, TraceLines) {
  SwitchTraceOn();
  rtl::TStringList items;
  client_->GetPickList(1, items);
  EXPECT_EQ(ReadBytes(LogFile()),
            "3/5/2024 9:30:00 AM: sFN: Dakota_DocTypes.ult\r\n"
            "3/5/2024 9:30:00 AM: sLocFN: C:\\Program Files\\Velmor\\Internet Cache\\"
            "Dakota_DocTypes.ult\r\n"
            "3/5/2024 9:30:00 AM: sCacheDir: C:\\Program Files\\Velmor\\Internet Cache\\\r\n");
}

// ---- nickname file ----

class NickNameRefresh : public ClientHarness {
 protected:
  std::string FixtureFolder() const override { return "nickname"; }
};

// A download happens when the file is missing or the service's number is higher than the recorded
// one, and the service's number is then recorded. So 5 against 6 downloads and records 6, 5
// against 4 changes nothing, and 7 against 3 without a file downloads and lowers the record to 3.
TEST_F(NickNameRefresh, VersionDecidesTheDownload) {
  const std::string downloaded =
      "ROBERT,BOB,BOBBY,ROB\r\nWILLIAM,BILL,WILL\r\nELIZABETH,BETH,LIZ\r\nMARGARET,PEGGY\r\n";
  const std::string onDisk = "OLD,GROUPS\r\n";
  struct Case {
    const char* record;  // the version record's value; nullptr: no record
    bool fileThere;
    const char* serviceVersion;
    bool downloads;
    const char* recordAfter;  // nullptr: no record
  };
  const Case cases[] =
      {
          {"5", true, "5", false, "5"},
          {"5", true, "6", true, "6"},
          {"5", true, "4", false, "5"},
          {"7", false, "3", true, "3"},  // a missing file is fetched whatever the versions
          {nullptr, false, "abc", true, "0"},
          {"x", true, "2", true, "2"},         // an unreadable record counts as 0
          {"1", true, "3 (beta)", true, "3"},  // the number at the start counts
          {"1", true, "v9", false, "1"},       // no number at the start: 0
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record ? c.record : "(none)") + " -> " + c.serviceVersion);
    service_->ClearRequests();
    // Clears what the previous case left. Otherwise the cases without a file or a record would
    // find the old ones.
    fs::remove_all(sys::MakerFolder());
    if (c.record)
      WriteBytes(NickNameVersionFile(),
                 std::string("[MAIN]\r\nNICKNAMEFILEVERSION=") + c.record + "\r\n");
    if (c.fileThere) WriteBytes(NickNameFilePath(), onDisk);
    Answer("GETNICKNAMEFILEVERSION", c.serviceVersion);

    client_->RefreshNickNameFile(0);

    // The version is asked for first, even when the file is missing, and the file request follows
    // only if it is needed.
    std::vector<std::string> expected{"GETNICKNAMEFILEVERSION"};
    if (c.downloads) expected.push_back("GETNICKNAMEFILE");
    EXPECT_EQ(Actions(), expected);
    for (const auto& r : Requests()) {
      EXPECT_EQ(r.Base, "/home");
      EXPECT_EQ(r.Body, "");
    }
    EXPECT_EQ(ReadBytes(NickNameFilePath()), c.downloads ? downloaded : onDisk);
    sys::TIniFile ini(NickNameVersionFile());
    // The default "-" equals none of the expected values, so a missing record cannot pass for a
    // stored one.
    if (c.recordAfter) EXPECT_EQ(ini.ReadString("MAIN", "NICKNAMEFILEVERSION", "-"), c.recordAfter);
    else EXPECT_FALSE(ini.ValueExists("MAIN", "NICKNAMEFILEVERSION"));
  }
}

// Version 3 beats the recorded 2, so the file is asked for, but an empty body is not stored. The
// record stays at 2 and does not claim a version that never arrived.
TEST_F(NickNameRefresh, EmptyDownloadChangesNothing) {
  WriteBytes(NickNameVersionFile(), "[MAIN]\r\nNICKNAMEFILEVERSION=2\r\n");
  Answer("GETNICKNAMEFILEVERSION", "3");
  Answer("GETNICKNAMEFILE", "");
  client_->RefreshNickNameFile(0);
  EXPECT_FALSE(fs::exists(NickNameFilePath()));
  EXPECT_EQ(sys::TIniFile(NickNameVersionFile()).ReadInteger("MAIN", "NICKNAMEFILEVERSION", 0), 2);
}

// Without a record the version counts as 0, so 9 starts a download. Its failure must surface
// before the old file is overwritten or a version is recorded.
TEST_F(NickNameRefresh, FailuresPassToTheCaller) {
  Answer("GETNICKNAMEFILEVERSION", "9");
  service_->SetFailure("GETNICKNAMEFILE", tools::ParseFailRule("status:500:No file"));
  WriteBytes(NickNameFilePath(), "KEPT\r\n");
  EXPECT_THROW(client_->RefreshNickNameFile(0), Exception);
  EXPECT_EQ(ReadBytes(NickNameFilePath()), "KEPT\r\n");
  EXPECT_FALSE(fs::exists(NickNameVersionFile()));
}

// ---- purge ----

class CachePurge : public ClientHarness {};

// The purge takes only what lies directly in the cache folder. Subfolders stay with their whole
// content, even at deeper levels.
TEST_F(CachePurge, RemovesFilesKeepsFolders) {
  const fs::path cache = InternetCacheFolder();
  WriteBytes(cache / "Dakota_DocTypes.ult", "A\r\n");
  WriteBytes(cache / "no extension", "B");
  WriteBytes(cache / "Dakota" / "00001234_1.tif", "page");
  WriteBytes(cache / "Dakota" / "nested" / "x.tif", "page");
  const fs::path readOnly = cache / "Locked_BookTypes.ult";
  WriteBytes(readOnly, "C");
  // On POSIX systems the right to delete a file comes from its folder, so a file without write
  // permission is expected to go like the others.
  fs::permissions(readOnly,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const fs::path outside = root_ / "outside.txt";
  WriteBytes(outside, "target");
  fs::create_symlink(outside, cache / "link.ult");

  TSearchManagerClient::PurgeInternetCache();

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(cache))
    left.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, std::vector<std::string>{"Dakota"});
  EXPECT_EQ(ReadBytes(cache / "Dakota" / "00001234_1.tif"), "page");
  EXPECT_EQ(ReadBytes(cache / "Dakota" / "nested" / "x.tif"), "page");
  EXPECT_EQ(ReadBytes(outside), "target");  // a link goes, not what it points to
}

// The first call finds no cache folder, the second finds a regular file at the folder's path.
// Neither can be listed as a folder, and neither may make the purge throw.
TEST_F(CachePurge, MissingOrUnreadableFolderIsNoError) {
  EXPECT_NO_THROW(TSearchManagerClient::PurgeInternetCache());
  WriteBytes(InternetCacheFolder(), "a file, not a folder");
  EXPECT_NO_THROW(TSearchManagerClient::PurgeInternetCache());
}

}  // namespace
}  // namespace corvinel::testing
