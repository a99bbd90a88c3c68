/*
 * Checks the nickname lookup against two sources: the table built into the program and a
 * nickname.dat that replaces it when it holds names. A name belongs to one or more groups; its
 * variants are the other names of all those groups, and two names match when they share a group.
 * Tests that need a file write it before their table is used, since a loaded table does not look
 * at the file again. The global table outlives a test, so the fixture resets it after each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/NickNames.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const rtl::TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// Splits as the table itself is expected to: comma and blank both end a name and empty pieces are
// dropped, so "DEWITT,DE WITT" gives DEWITT, DE and WITT.
std::vector<std::string> SplitGroup(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == ',' || c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last name has no separator after it and would be lost without this.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Every test gets its own root folder, so the nickname file is under the test's control.
class NickNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  void TearDown() override { ResetGlobalNickNames(); }
  void WriteNickFile(const std::string& bytes) {
    fs::create_directories(sys::MakerFolder());
    // Binary mode keeps CR LF and LF exactly as given. The temporary stream closes at the end of
    // the statement, so the bytes are in the file before a table reads it.
    std::ofstream(sys::MakerFolder() / "nickname.dat", std::ios::binary) << bytes;
  }
  testing::TTempRoot root_{"corvinel-nick"};
};

TEST_F(NickNamesTest, BuiltInTableHasItsShape) {
  const auto& texts = BuiltInNickNameTexts();
  // An assertion that stops the test, because fixed positions up to 742 are read below.
  ASSERT_EQ(texts.size(), 743u);
  std::map<std::string, int> principals;
  size_t total = 0;
  int withBlank = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto names = SplitGroup(texts[i]);
    SCOPED_TRACE(std::string(texts[i]));
    EXPECT_GE(names.size(), 2u);
    EXPECT_LE(names.size(), 18u);
    for (const auto& n : names)
      EXPECT_TRUE(std::all_of(n.begin(), n.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
          << n;
    // The set drops duplicates, so equal sizes mean that no name stands twice in a group.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    total += names.size();
    ++principals[names[0]];
    // Counts groups containing a blank, not the blanks themselves.
    if (std::string_view(texts[i]).find(' ') != std::string_view::npos) ++withBlank;
  }
  // Men's names first, women's after; the order is the table's, the principal name leads.
  EXPECT_EQ(SplitGroup(texts[0])[0], "ABRAHAM");
  // Positions 0 to 367 are the men's 368 groups and 368 to 742 the women's 375; a row added or
  // removed shifts these.
  EXPECT_EQ(SplitGroup(texts[367])[0], "ZEPHANIAH");
  EXPECT_EQ(SplitGroup(texts[368])[0], "ABIGAIL");
  EXPECT_EQ(SplitGroup(texts[742])[0], "ZOE");
  EXPECT_GT(total, 2200u);
  EXPECT_LT(total, 2700u);
  EXPECT_EQ(withBlank, 3);

  std::vector<std::string> twice;
  // The map runs in alphabetical order, so the result can be compared with a sorted list.
  for (const auto& [name, count] : principals)
    if (count > 1) twice.push_back(name);
  EXPECT_EQ(twice, (std::vector<std::string>{"CAROL", "JEAN", "JERRY", "LESLIE", "MARION", "SIDNEY",
                                             "VIVIAN"}));
  for (std::string_view row :
       {"ABRAHAM,ABRAHAN,ABE,ABIE", "ALBERT,ALBERTO,ALBERTUS,AL,ALB,BERT",
        "ALEXANDER,ALEXANDRE,ALEXANDROS,ALESSANDRO,ALEX,ALEKSANDR,ALEJANDRO,ALEC,ALECK,SANDER,"
        "SANDY",
        "DEWITT,DE WITT", "JEAN,JOHN", "ARLENE,ARLEEN,ARLINE", "ZOE,ZOIE"}) {
    // Whole rows are compared, so the order of the names and the separators count too.
    EXPECT_NE(std::find(texts.begin(), texts.end(), row), texts.end()) << row;
  }
}

TEST_F(NickNamesTest, VariantsOfJeanJoinBothJeanGroups) {
  TNickNames table;
  // JOHN comes from one group led by JEAN and JOAN from the other.
  EXPECT_EQ(Names(*table.Variants("JEAN")), (std::vector<std::string>{"JOAN", "JOHN"}));
  EXPECT_EQ(Names(*table.Variants("jean")), (std::vector<std::string>{"JOAN", "JOHN"}));
}

TEST_F(NickNamesTest, VariantsAreSortedUniqueAndLeaveOutTheName) {
  TNickNames table;
  const auto sandy = Names(*table.Variants("SANDY"));
  // ALEXANDER's group, SANDY's own, ALEXANDRA's and SANDRA's.
  for (const char* n : {"ALEXANDER", "SANFORD", "ALEXANDRA", "SANDRA", "ALEC"})
    EXPECT_NE(std::find(sandy.begin(), sandy.end(), n), sandy.end()) << n;
  // SANDY is a member of each group that was joined, so it has to be taken out of the result.
  EXPECT_EQ(std::find(sandy.begin(), sandy.end(), "SANDY"), sandy.end());
  EXPECT_TRUE(std::is_sorted(sandy.begin(), sandy.end()));
  // Finds only neighbouring duplicates, which is enough because the list is sorted.
  EXPECT_EQ(std::adjacent_find(sandy.begin(), sandy.end()), sandy.end());

  // The name asked for is left out whatever its case: "Robert" must not bring back ROBERT.
  const auto robert = Names(*table.Variants("Robert"));
  for (const char* n : {"BOB", "BOBBY", "ROB", "RUPERT"})
    EXPECT_NE(std::find(robert.begin(), robert.end(), n), robert.end()) << n;
  EXPECT_EQ(std::find(robert.begin(), robert.end(), "ROBERT"), robert.end());
}

TEST_F(NickNamesTest, VariantsOfUnknownNameIsEmpty) {
  TNickNames table;
  // The name asked for is neither trimmed nor split; blanks separate names only in the table's
  // texts.
  for (const char* name : {"XAVIERQ", "", " JOHN", "JOHN SMITH"}) {
    auto list = table.Variants(name);
    // An unknown name gives an empty list, not null, so callers can use the result directly.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0) << name;
  }
}

TEST_F(NickNamesTest, IsNickOfWithBuiltInTable) {
  struct Case {
    const char* name;
    const char* other;
    bool expected;
  };
  // DE and WITT match because the blank in "DE WITT" separates two names. JOHN and JOAN each match
  // JEAN but not each other, as they share no group. A name matches itself only if the table knows
  // it, hence ROBERT but not NOSUCH.
  const Case cases[] = {
      {"ALEXANDER", "SANDY", true},
      {"SANDY", "ALEXANDER", true},
      {"ABE", "BERT", false},
      {"ABRAHAM", "ABE", true},
      {"ROBERT", "BOBBY", true},
      {"DE", "WITT", true},
      {"DEWITT", "DE", true},
      {"JEAN", "JOAN", true},
      {"JEAN", "JOHN", true},
      {"JOHN", "JOAN", false},
      {"ZOIE", "ZOE", true},
      {"bobby", "robert", true},
      // Every group of the name counts, whatever its case: SANDY's own group sorts anywhere.
      {"sandy", "alexander", true},
      {"sandy", "sanford", true},
      {"sandy", "sandra", true},
      {"ROBERT", "ROBERT", true},
      {"NOSUCH", "NOSUCH", false},
      {"ROBERT", "", false},
  };
  TNickNames table;
  for (const auto& c : cases)
    EXPECT_EQ(table.IsNickOf(c.name, c.other), c.expected) << c.name << " / " << c.other;
}

TEST_F(NickNamesTest, NickFileReplacesTheBuiltInTable) {
  WriteNickFile("!ROBERT!BOB!\r\n");
  TNickNames table;
  EXPECT_EQ(Names(*table.Variants("ROBERT")), std::vector<std::string>{"BOB"});
  // JOHN is in the built-in table, so finding nothing shows that the file replaces that table and
  // does not add to it.
  EXPECT_EQ(table.Variants("JOHN")->Count(), 0);
  EXPECT_FALSE(table.IsNickOf("JEAN", "JOHN"));
  EXPECT_TRUE(table.IsNickOf("BOB", "ROBERT"));
}

TEST_F(NickNamesTest, NickFileLinesAreReadLikeTheBuiltInTexts) {
  // LF and CR LF lines, blanks separating names, a line without names, a duplicate in
  // another case, names shared by two groups.
  WriteNickFile(
      "!DEWITT!DE WITT!\n"
      "!!\n"
      "\n"
      "!Bob!BOB!ROBERT!\r\n"
      "!ROBERT!ROBIN!\n"
      "x\n");
  TNickNames table;
  EXPECT_TRUE(table.IsNickOf("WITT", "DEWITT"));
  EXPECT_EQ(Names(*table.Variants("DE")), (std::vector<std::string>{"DEWITT", "WITT"}));
  // Of Bob and BOB the first spelling stays. ROBERT is in two groups, and both give their other
  // names.
  EXPECT_EQ(Names(*table.Variants("ROBERT")), (std::vector<std::string>{"Bob", "ROBIN"}));
  // Sharing ROBERT does not link the two groups to each other.
  EXPECT_FALSE(table.IsNickOf("BOB", "ROBIN"));
  EXPECT_FALSE(table.IsNickOf("SANDY", "ALEXANDER"));
}

TEST_F(NickNamesTest, EmptyOrNamelessFileFallsBackToBuiltIn) {
  // A file that yields no names counts as no file. The byte count in the failure message (0, 4 or
  // 5) tells which text failed.
  for (const std::string& bytes :
       {std::string(), std::string("\r\n\r\n"), std::string("!!\n!\n")}) {
    WriteNickFile(bytes);
    TNickNames table;
    EXPECT_TRUE(table.IsNickOf("ALEXANDER", "SANDY")) << bytes.size();
  }
}

TEST_F(NickNamesTest, GlobalTableLoadsOnceUntilReset) {
  WriteNickFile("!ROBERT!BOB!\n");
  // Getting the global table does not load it; the first lookup does.
  EXPECT_FALSE(GlobalNickNames().Loaded());
  EXPECT_TRUE(GlobalNickNames().IsNickOf("ROBERT", "BOB"));
  EXPECT_TRUE(GlobalNickNames().Loaded());

  WriteNickFile("!JOHN!JACK!\n");
  EXPECT_TRUE(GlobalNickNames().IsNickOf("ROBERT", "BOB"));  // later file changes unseen
  EXPECT_FALSE(GlobalNickNames().IsNickOf("JOHN", "JACK"));

  // Drops the loaded names, so the next lookup reads the file as it is now.
  ResetGlobalNickNames();
  EXPECT_FALSE(GlobalNickNames().Loaded());
  EXPECT_TRUE(GlobalNickNames().IsNickOf("JOHN", "JACK"));
  EXPECT_FALSE(GlobalNickNames().IsNickOf("ROBERT", "BOB"));
}

TEST_F(NickNamesTest, HostileNickFileIsReadWithoutHarm) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  std::string bytes(200000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() % 256);
  // The leading line break ends whatever line the random bytes left open, so this group stands on
  // a line of its own.
  bytes += "\n!HOSTILEONE!HOSTILE TWO!\n";
  WriteNickFile(bytes);
  TNickNames table;
  EXPECT_TRUE(table.IsNickOf("HOSTILEONE", "TWO"));
  EXPECT_EQ(Names(*table.Variants("HOSTILE")), (std::vector<std::string>{"HOSTILEONE", "TWO"}));
}

}  // namespace
}  // namespace corvinel
