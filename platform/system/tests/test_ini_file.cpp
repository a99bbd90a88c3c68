/*
 * Runs TIniFile on real files in the fixture's root folder. Most tests put exact bytes on disk
 * with Write, read or edit them through the class, then compare the values it returns or the whole
 * file byte for byte. Write and Contents bypass TIniFile, so a reader and a writer that share one
 * mistake can't agree with each other unnoticed. One object often serves a whole test, so a read
 * after a write has to see what that write left on disk.
 */
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel::sys {
namespace {

using Strings = std::vector<std::string>;

// SetUp only picks the path and creates no file, so a test that doesn't call Write starts with a
// missing file.
class IniFile : public testing::TTempRootTest {
 protected:
  void SetUp() override { path_ = root_.Path() / "corvnl.ini"; }
  void Write(const std::string& bytes) { WriteFileAtomic(path_, bytes); }
  fs::path path_;
};

TEST_F(IniFile, ReadsWithWindowsRules) {
  Write(
      "; settings\r\n"
      "[CORVINEL]\r\n"
      "  IsInDebug =  True  \r\n"
      "Server=http://host/a?x=1\r\n"
      ";Hidden=1\r\n"
      "Quoted=\"as is\"\r\n"
      "Empty=\r\n"
      "no equals sign\r\n"
      "[Other]\n"  // LF-only lines as well
      "x=1\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("corvinel", "ISINDEBUG", "False"), "True");
  // Only the first "=" splits the line, so the one inside the URL stays in the value.
  EXPECT_EQ(ini.ReadString("Corvinel", "server", ""), "http://host/a?x=1");
  EXPECT_EQ(ini.ReadString("CORVINEL", "Hidden", "def"), "def");  // a comment
  EXPECT_EQ(ini.ReadString("CORVINEL", ";Hidden", "def"), "def");
  EXPECT_EQ(ini.ReadString("CORVINEL", "Quoted", ""), "\"as is\"");
  // An empty value is still a value: the default is for missing keys, and ValueExists below
  // agrees.
  EXPECT_EQ(ini.ReadString("CORVINEL", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("CORVINEL", "x", "def"), "def");  // in another section
  EXPECT_EQ(ini.ReadString("OTHER", "X", "def"), "1");
  EXPECT_EQ(ini.ReadString("Missing", "x", "def"), "def");

  // Names come back in file order and in the file's spelling, whatever case the caller used. The
  // comment and the line without "=" give no key.
  EXPECT_EQ(ini.ReadSections(), (Strings{"CORVINEL", "Other"}));
  EXPECT_EQ(ini.ReadSection("corvinel"), (Strings{"IsInDebug", "Server", "Quoted", "Empty"}));
  EXPECT_TRUE(ini.SectionExists("other"));
  EXPECT_TRUE(ini.ValueExists("corvinel", "empty"));
  EXPECT_FALSE(ini.ValueExists("corvinel", "Hidden"));
}

TEST_F(IniFile, AMissingFileGivesTheDefaultsAndStaysMissing) {
  const TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_TRUE(ini.ReadBool("S", "k", true));
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_FALSE(ini.SectionExists("S"));
  // Removing something from a file that isn't there must neither throw nor create the file.
  TIniFile writable(path_);
  writable.EraseSection("S");
  writable.DeleteKey("S", "k");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFile, IntegersAndBooleans) {
  Write("[N]\r\na=42\r\nb=0x1F\r\nc=$10\r\nd=abc\r\ne=\r\nf=-1\r\ng=0\r\nh=yes\r\n");
  TIniFile ini(path_);
  struct Case {
    const char* key;
    int value;
  };
  // The default -5 matches no number in the file, so getting it proves the fallback: for text (d),
  // an empty value (e) and a missing key (x). Hexadecimal works in both spellings: 0x1F is 16 + 15
  // = 31 and $10 is 16.
  const Case ints[] = {{"a", 42}, {"b", 31}, {"c", 16}, {"d", -5}, {"e", -5}, {"f", -1}, {"x", -5}};
  for (const Case& c : ints) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.ReadInteger("N", c.key, -5), c.value);
  }
  EXPECT_TRUE(ini.ReadBool("N", "f", false));
  EXPECT_FALSE(ini.ReadBool("N", "g", true));
  EXPECT_TRUE(ini.ReadBool("N", "h", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("N", "h", false));
}

TEST_F(IniFile, WritesKeepTheRestOfTheFile) {
  Write("; keep me\r\n[Main]\r\nKey1=old\r\n\r\n[Other]\r\nx=1\r\n");
  TIniFile ini(path_);
  ini.WriteString("MAIN", "KEY1", "new");  // replaced in place, spelling of the file kept
  ini.WriteString("main", "Key2", "two");  // after the last key of the section
  ini.WriteInteger("Third", "n", -3);      // a new section at the end
  ini.WriteBool("Third", "b", true);
  // Key2 lands directly after Key1, before the blank line that separates [Other], and the new
  // section gets a blank line of its own in front.
  EXPECT_EQ(Contents(path_),
            "; keep me\r\n[Main]\r\nKey1=new\r\nKey2=two\r\n\r\n[Other]\r\nx=1\r\n"
            "\r\n[Third]\r\nn=-3\r\nb=1\r\n");
  EXPECT_EQ(ini.ReadInteger("third", "N", 0), -3);
  EXPECT_TRUE(ini.ReadBool("THIRD", "b", false));

  ini.DeleteKey("main", "key1");
  ini.EraseSection("OTHER");
  // [Other] had a blank line on either side; one goes with the section, so a single one still
  // separates [Main] from [Third].
  EXPECT_EQ(Contents(path_), "; keep me\r\n[Main]\r\nKey2=two\r\n\r\n[Third]\r\nn=-3\r\nb=1\r\n");
  EXPECT_EQ(Entries(root_.Path()),
            (Strings{"corvnl.ini"}));  // written atomically, no temporary left
}

TEST_F(IniFile, ANewFileAndBlanksAroundValues) {
  TIniFile ini(path_);
  ini.WriteString("S", "k", "  padded  ");
  EXPECT_EQ(Contents(path_), "[S]\r\nk=  padded  \r\n");
  EXPECT_EQ(ini.ReadString("s", "K", ""), "padded");  // Windows trims on reading
}

TEST_F(IniFile, EveryCopyOfAKeyOrSectionGoes) {
  // [A] and [a] are the same section, and k stands twice in the first. Removing just the first k
  // would bring k=2 to light, and erasing just the first section would leave z behind.
  Write("[A]\r\nk=1\r\nk=2\r\n[B]\r\ny=1\r\n[a]\r\nz=3\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");  // the first one counts
  ini.DeleteKey("A", "K");
  EXPECT_FALSE(ini.ValueExists("A", "k"));
  ini.EraseSection("A");
  EXPECT_EQ(ini.ReadSections(), (Strings{"B"}));
  EXPECT_EQ(ini.ReadString("B", "y", ""), "1");
}

TEST_F(IniFile, ASectionWithoutKeysDoesNotCountAsExisting) {
  Write("[Empty]\r\n; only a comment\r\n[Full]\r\na=1\r\n");
  const TIniFile ini(path_);
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_TRUE(ini.SectionExists("FULL"));
  // The empty section is still listed here, so a listed name doesn't imply that SectionExists is
  // true.
  EXPECT_EQ(ini.ReadSections(), (Strings{"Empty", "Full"}));
}

TEST_F(IniFile, NamesAndValuesThatCannotBeWrittenAreRefused) {
  Write("[S]\r\na=1\r\n");
  TIniFile ini(path_);
  // Written as they are, these would read back as something else: "a=b" as key a with the value
  // "b=x", ";c" as a comment, and a line break as the start of another line.
  EXPECT_THROW(ini.WriteString("S", "a=b", "x"), Exception);
  EXPECT_THROW(ini.WriteString("S", "", "x"), Exception);
  EXPECT_THROW(ini.WriteString("S", ";c", "x"), Exception);
  EXPECT_THROW(ini.WriteString("S", "a", "line\r\nbreak"), Exception);
  EXPECT_THROW(ini.WriteString("S]x", "a", "x"), Exception);
  EXPECT_THROW(ini.WriteString("S\n[T", "a", "x"), Exception);
  EXPECT_EQ(Contents(path_), "[S]\r\na=1\r\n");

  // Constructing the object on a path in a missing folder is fine; the failure shows at the first
  // write.
  TIniFile nowhere(root_.Path() / "missing" / "x.ini");
  try {
    nowhere.WriteString("S", "a", "1");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + (root_.Path() / "missing" / "x.ini").string());
  }
}

}  // namespace
}  // namespace corvinel::sys
