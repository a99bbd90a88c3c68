#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel::sys {
namespace {

using Strings = std::vector<std::string>;

// Sets environment variables for one scope and puts the old values back.
class EnvGuard {
 public:
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void Remember(const char* name) {
    const char* old = getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using RootFolder = testing::TTempRootTest;

TEST_F(RootFolder, ComesFromCorvinelRootThenXdgDataHomeThenHome) {
  SetRoot({});
  EnvGuard env;
  env.Set("CORVINEL_ROOT", (root_.Path() / "explicit").c_str());
  env.Set("XDG_DATA_HOME", (root_.Path() / "xdg").c_str());
  env.Set("HOME", (root_.Path() / "home").c_str());
  EXPECT_EQ(Root(), root_.Path() / "explicit");
  EXPECT_TRUE(fs::is_directory(root_.Path() / "explicit"));  // created on first use
  env.Set("CORVINEL_ROOT", nullptr);
  EXPECT_EQ(Root(), root_.Path() / "xdg" / "corvinel");
  env.Set("XDG_DATA_HOME", "");
  EXPECT_EQ(Root(), root_.Path() / "home" / ".local" / "share" / "corvinel");
  SetRoot(root_.Path() / "override");
  EXPECT_EQ(Root(), root_.Path() / "override");
}

TEST_F(RootFolder, MapsWindowsPathsUnderTheRoot) {
  struct Case {
    const char* windows;
    fs::path mapped;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Velmor\\nickname.dat", "c/Program Files/Velmor/nickname.dat"},
      {"D:/data/x.tif", "d/data/x.tif"},
      {"c:\\a\\\\b\\", "c/a/b"},
      {"\\Windows\\corvnl.ini", "c/Windows/corvnl.ini"},
      {"\\\\server\\share\\f.tif", "unc/server/share/f.tif"},
      {"C:", "c"},
      {"C:\\...\\x", "c/.../x"},  // only "." and ".." themselves are special
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(MapWindowsPath(c.windows), root_.Path() / c.mapped);
  }
}

TEST_F(RootFolder, RefusesPathsThatCouldLeaveTheRoot) {
  const std::string hostile[] = {"C:\\..\\..\\etc",
                                 "C:\\a\\..\\b",
                                 "C:\\.\\a",
                                 "C:/../etc/passwd",
                                 "..\\x",
                                 "relative\\path",
                                 "",
                                 "C:foo",
                                 "\\\\server",
                                 "C:\\a:b",
                                 std::string("C:\\a\0b", 6),
                                 "\\\\..\\x\\y"};
  for (const std::string& path : hostile) {
    SCOPED_TRACE(path);
    try {
      const fs::path mapped = MapWindowsPath(path);
      ADD_FAILURE() << "mapped to " << mapped;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("Invalid path"), std::string::npos) << e.Message();
    }
  }
  EXPECT_FALSE(fs::exists(root_.Path().parent_path() / "etc" / "passwd.corvinel"));
}

TEST_F(RootFolder, MatchesExistingNamesIgnoringCase) {
  fs::create_directories(root_.Path() / "c" / "Program Files" / "Velmor");
  EXPECT_EQ(MapWindowsPath("C:\\PROGRAM FILES\\velmor\\New.dat"),
            root_.Path() / "c" / "Program Files" / "Velmor" / "New.dat");
}

TEST_F(RootFolder, TheWindowsFoldersExistUnderTheRoot) {
  EnvGuard env;
  env.Set("USER", "examiner");
  EXPECT_EQ(ProgramFilesFolder(), root_.Path() / "c" / "Program Files");
  EXPECT_EQ(MakerFolder(), root_.Path() / "c" / "Program Files" / "Velmor");
  EXPECT_EQ(HostProgramFolder(), root_.Path() / "c" / "Program Files" / "Velmor" / "Host");
  EXPECT_EQ(WindowsFolder(), root_.Path() / "c" / "Windows");
  EXPECT_EQ(ProfileFolder(), root_.Path() / "c" / "Users" / "examiner");
  EXPECT_EQ(TempFolder(), root_.Path() / "tmp");
  for (const fs::path& p :
       {MakerFolder(), HostProgramFolder(), WindowsFolder(), ProfileFolder(), TempFolder()}) {
    EXPECT_TRUE(fs::is_directory(p)) << p;
  }
  env.Set("USER", "..");  // a user name never walks out of the profile folder
  EXPECT_EQ(ProfileFolder(), root_.Path() / "c" / "Users" / "User");
}

using AtomicFile = testing::TTempRootTest;

TEST_F(AtomicFile, WritesReplacesAndLeavesNoTemporaryFile) {
  const fs::path file = root_.Path() / "cache.dat";
  WriteFileAtomic(file, std::string("first\0binary", 12));
  EXPECT_EQ(Contents(file), std::string("first\0binary", 12));
  WriteFileAtomic(file, "second");
  EXPECT_EQ(Contents(file), "second");
  WriteFileAtomic(file, "");
  EXPECT_EQ(Contents(file), "");
  EXPECT_EQ(Entries(root_.Path()), (Strings{"cache.dat"}));
}

TEST_F(AtomicFile, FailuresThrowAndLeaveNothingBehind) {
  try {
    WriteFileAtomic(root_.Path() / "missing" / "x.dat", "data");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("x.dat"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("No such file or directory"), std::string::npos) << e.Message();
  }
  // The rename fails when a folder stands at the target: the written temporary goes again.
  fs::create_directories(root_.Path() / "taken" / "inside");
  EXPECT_THROW(WriteFileAtomic(root_.Path() / "taken", "data"), Exception);
  EXPECT_EQ(Entries(root_.Path()), (Strings{"taken"}));
  std::string bytes = "old";
  EXPECT_FALSE(ReadFile(root_.Path() / "nothing.dat", bytes));
  EXPECT_FALSE(ReadFile(root_.Path(), bytes));
}

// Written in pieces: the target keeps its old bytes until the commit, a cleared file starts
// over, and a file never committed leaves nothing.
TEST_F(AtomicFile, InPiecesTheTargetChangesOnlyAtTheCommit) {
  const fs::path file = root_.Path() / "page.tif";
  WriteFileAtomic(file, "old page");
  {
    rtl::TAtomicFile pieces(file.string());
    pieces.Write("half ");
    pieces.Clear();
    pieces.Write("new ");
    pieces.Write(std::string("page\0", 5));
    EXPECT_EQ(pieces.Size(), 9);
    EXPECT_EQ(Contents(file), "old page");
    EXPECT_EQ(Entries(root_.Path()).size(), 2u);  // the temporary file beside it
    pieces.Commit();
  }
  EXPECT_EQ(Contents(file), std::string("new page\0", 9));
  {
    rtl::TAtomicFile dropped(file.string());
    dropped.Write("never kept");
  }
  EXPECT_EQ(Contents(file), std::string("new page\0", 9));
  EXPECT_EQ(Entries(root_.Path()), (Strings{"page.tif"}));
  EXPECT_THROW(rtl::TAtomicFile((root_.Path() / "missing" / "x.dat").string()), Exception);
}

// A cache file (not flushed to disk) comes into place as whole as any: only at the commit, with
// what was written after the last clear, and no temporary file left.
TEST_F(AtomicFile, ACacheFileComesIntoPlaceWholeAtTheCommit) {
  const fs::path file = root_.Path() / "D0001234.001";
  rtl::TAtomicFile page(file.string(), rtl::TSync::Cache);
  page.Clear();  // nothing written yet
  page.Write("half a page");
  page.Clear();
  page.Write("page");
  EXPECT_EQ(page.Size(), 4);
  EXPECT_FALSE(fs::exists(file));
  page.Commit();
  EXPECT_EQ(Contents(file), "page");
  EXPECT_EQ(Entries(root_.Path()), (Strings{"D0001234.001"}));
}

// Files written without a flush are flushed later in one go: over more files than one round
// holds open, and a file that is not there fails the whole call but not the others' flush.
TEST_F(AtomicFile, CacheFilesAreFlushedTogetherLater) {
  std::vector<std::string> files;
  for (int i = 0; i < 300; ++i) {
    files.push_back((root_.Path() / ("P" + std::to_string(i))).string());
    rtl::TAtomicFile page(files.back(), rtl::TSync::Cache);
    page.Write("page " + std::to_string(i));
    page.Commit();
  }
  EXPECT_TRUE(rtl::SyncFiles(files));
  EXPECT_TRUE(rtl::SyncFiles({}));
  for (const size_t gone : {size_t(0), size_t(299)}) {
    std::vector<std::string> some = files;
    some[gone] = (root_.Path() / "missing" / "P").string();
    errno = 0;
    EXPECT_FALSE(rtl::SyncFiles(some)) << gone;
    EXPECT_EQ(errno, ENOENT) << gone;
  }
  EXPECT_EQ(Contents(files[299]), "page 299");
  EXPECT_EQ(Entries(root_.Path()).size(), 300u);
}

// A temporary file is always a new file: a link planted at its name (to a file or to nothing),
// or a file already there, is passed over for the next name and left as it is.
TEST_F(AtomicFile, ATemporaryFileIsANewFileNeverWhatStandsAtItsName) {
  const fs::path victim = root_.Path() / "victim";
  WriteFileAtomic(victim, "someone else's file");
  const fs::path doc = root_.Path() / "doc.tif";
  const std::string pid = std::to_string(::getpid());
  fs::create_symlink(victim, root_.Path() / ("doc.tif.~" + pid));
  WriteFileAtomic(root_.Path() / ("doc.tif.~" + pid + "-1"), "a leftover");
  fs::create_symlink(root_.Path() / "nothing", root_.Path() / ("doc.tif.~" + pid + "-2"));
  std::string temp;
  const int fd = rtl::CreateTempFile(doc.string(), rtl::TTempName::Tilde, temp);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(temp, doc.string() + ".~" + pid + "-3");
  EXPECT_EQ(::write(fd, "page", 4), 4);
  ::close(fd);
  EXPECT_EQ(Contents(temp), "page");
  EXPECT_EQ(Contents(victim), "someone else's file");
  EXPECT_EQ(Contents(root_.Path() / ("doc.tif.~" + pid + "-1")), "a leftover");
  EXPECT_FALSE(fs::exists(root_.Path() / "nothing"));
  EXPECT_EQ(rtl::TempFileOwner(fs::path(temp).filename().string()), ::getpid());

  // A hidden one the same, and a folder that is not there is a clear failure.
  const int hidden = rtl::CreateTempFile(doc.string(), rtl::TTempName::Hidden, temp);
  ASSERT_GE(hidden, 0);
  ::close(hidden);
  EXPECT_EQ(fs::path(temp).filename().string().rfind(".doc.tif.tmp" + pid + "-", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp)));
  try {
    rtl::CreateTempFile((root_.Path() / "missing" / "x.tif").string(), rtl::TTempName::Tilde, temp);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("No such file or directory"), std::string::npos) << e.Message();
  }
}

TEST_F(AtomicFile, SweepRemovesWhatDeadWritersLeftAndKeepsTheRest) {
  const std::string dead = std::to_string(testing::DeadPid());
  const std::string live = std::to_string(::getpid());
  const fs::path tmp = TempFolder();
  const fs::path county = root_.Path() / "c" / "Velmor" / "Cache" / "Harris";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
  const auto recent = fs::file_time_type::clock::now() - std::chrono::hours(23);
  struct Case {
    fs::path file;
    bool gone;
    std::optional<fs::file_time_type> written;
  } cases[] = {
      {root_.Path() / "registry" / (".HKEY_CURRENT_USER.ini.tmp" + dead + "-0"), true, {}},
      {root_.Path() / (".settings.ini.tmp" + dead + "-17"), true, {}},
      {county / ("100_1.tif.~" + dead), true, {}},
      {county / (".100_2.tif.tmp" + dead + "-3"), true, {}},
      {tmp / "DT0aB12x9", true, old},
      {tmp / ("DT0" + dead + "-4.part"), true, {}},   // a download its process left
      {tmp / ("DT0" + live + "-4.part"), false, {}},  // one still coming in
      {tmp / ("DT0" + dead + ".part"), false, {}},    // no counter: no download of ours
      {root_.Path() / "registry" / (".HKEY_CURRENT_USER.ini.tmp" + live + "-0"), false, {}},
      {county / ("100_1.tif.~" + live), false, {}},
      {tmp / "DT0Zz9999", false, recent},
      {root_.Path() / "DT0aB12x9", false, old},  // not in the temporary folder
      {tmp / "DT0aB12x", false, old},            // too short for a mkstemp name
      {tmp / "DT0aB1.x9", false, old},
      {county / "notes.~txt", false, {}},
      {county / ("notes.~" + dead + "a"), false, {}},
      {county / ("~" + dead), false, {}},
      {root_.Path() / ("settings.ini.tmp" + dead + "-1"), false, {}},  // no leading dot
      {root_.Path() / (".settings.ini.tmp" + dead), false, {}},        // no counter
      {root_.Path() / (".settings.ini.tmp" + dead + "-"), false, {}},
      {root_.Path() / (".tmp" + dead + "-1"), false, {}},
      {root_.Path() / "100_1.tif.part", false, {}},  // a part file being written
      {root_.Path() / "service" / "plant" / "images" / "100_2.tif.part", true, old},
      {root_.Path() / "service" / "plant" / "images" / ".part", false, old},
      {tmp / "100_3.tif.part", true, old},
  };
  for (const Case& c : cases) {
    fs::create_directories(c.file.parent_path());
    WriteFileAtomic(c.file, "x");
    if (c.written) fs::last_write_time(c.file, *c.written);
  }
  EXPECT_EQ(SweepLeftoverFiles(), 8u);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), !c.gone) << c.file;
  EXPECT_EQ(SweepLeftoverFiles(), 0u);
}

// The sweep of one folder before a write there: only "X.~PID" beside a file X of that folder,
// or a plain TIFF file in place of a missing X, of a process that is gone, a day old; never
// anything else of the user's.
TEST_F(AtomicFile, TheFolderSweepTakesOnlyDayOldLeftoversOfGoneWritersBesideTheirFile) {
  const std::string dead = std::to_string(testing::DeadPid());
  const std::string live = std::to_string(::getpid());
  const fs::path folder = root_.Path() / "documents";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
  const auto young = fs::file_time_type::clock::now() - std::chrono::hours(23);
  for (const char* own :
       {"a.tif", "b.tif", "c.tif", "e.tif", "f.tif", "page.002", "sub/h.tif", "sub/a.tif"}) {
    fs::create_directories((folder / own).parent_path());
    WriteFileAtomic(folder / own, "page");
  }
  fs::create_directories(folder / "g");
  const std::string intel("II*\0\x08\0\0\0", 8), motorola("MM\0*\0\0\0\x08", 8);
  const std::string bigTiff("II+\0\x08\0\0\0", 8);
  struct Case {
    std::string name;
    bool gone;
    std::optional<fs::file_time_type> written = {};
    bool folder = false;
    std::string bytes = "left";
  } cases[] = {
      {"a.tif.~" + dead, true, old},
      {"a.tif.~" + dead + "-2", true, old},  // the next name, the first one being taken
      {"page.002.~" + dead, true, old},
      {"n.tif.~" + dead, true, old, false, intel},  // a new page file cut short: no n.tif
      {"page.003.~" + dead, true, old, false, motorola},
      {"p.tif.~" + dead, false, young, false, intel},
      {"q.tif.~" + live, false, old, false, intel},
      {"r.tif.~" + dead, false, old, false, bigTiff},  // no writer of ours writes BigTIFF
      {"s.tif.~" + dead, false, old, false, "MM"},
      {"t.tif.~" + dead, false, old, false, ""},
      {"u.tif.~" + dead, false, old, true},  // a folder, even with no u.tif
      {"b.tif.~" + live, false, old},        // its writer is still at work
      {"c.tif.~" + dead, false, young},      // less than a day old
      {"d.tif.~" + dead, false, old},        // no d.tif beside it
      {"h.tif.~" + dead, false, old},        // h.tif is in another folder
      {"g.~" + dead, false, old},            // g is a folder, no file
      {"e.tif.~" + dead, false, old, true},  // a folder of that name
      {"sub/a.tif.~" + dead, false, old},    // another folder: not this sweep's
      {"a.tif.~" + dead + "x", false, old},  // other names of the user's
      {"a.tif~" + dead, false, old},
      {"~" + dead, false, old},
      {".a.tif.tmp" + dead + "-1", false, old},
      {"a.tif.part", false, old},
      {"a.tif.~" + dead + ".bak", false, old},
      {"a.tif.~", false, old},
  };
  for (const Case& c : cases) {
    const fs::path file = folder / c.name;
    if (c.folder) {
      fs::create_directories(file);
    } else {
      WriteFileAtomic(file, c.bytes);
    }
    if (c.written) fs::last_write_time(file, *c.written);
  }
  // A link of a leftover's name to a file of the user's: the link is no leftover, with or
  // without a file beside it, and what it points to stays.
  fs::create_symlink(folder / "f.tif", folder / ("f.tif.~" + dead));
  WriteFileAtomic(root_.Path() / "v.tif", intel);
  fs::last_write_time(root_.Path() / "v.tif", old);
  fs::create_symlink(root_.Path() / "v.tif", folder / ("v.tif.~" + dead));

  EXPECT_EQ(rtl::SweepFolderLeftovers(folder), 5u);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.gone) << c.name;
  EXPECT_TRUE(fs::is_symlink(folder / ("f.tif.~" + dead)));
  EXPECT_TRUE(fs::is_symlink(folder / ("v.tif.~" + dead)));
  EXPECT_EQ(Contents(root_.Path() / "v.tif"), intel);
  for (const char* own : {"a.tif", "b.tif", "c.tif", "f.tif", "page.002", "sub/h.tif"})
    EXPECT_EQ(Contents(folder / own), "page") << own;
  EXPECT_EQ(rtl::SweepFolderLeftovers(folder), 0u);
  EXPECT_EQ(rtl::SweepFolderLeftovers(folder / "none"), 0u);
}

TEST(Environment, GetEnvGivesEmptyTextWhenUnset) {
  EnvGuard env;
  env.Set("CORVINEL_TEST_VARIABLE", "value");
  EXPECT_EQ(GetEnv("CORVINEL_TEST_VARIABLE"), "value");
  env.Set("CORVINEL_TEST_VARIABLE", nullptr);
  EXPECT_EQ(GetEnv("CORVINEL_TEST_VARIABLE"), "");
}

}  // namespace
}  // namespace corvinel::sys
