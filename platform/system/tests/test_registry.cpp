/*
 * Tests TRegistry through its public calls, with the store kept in files under the fixture's root
 * folder. Objects share their data through that store, so several tests write with one object and
 * check with another. Which key is open, and whether it is read-only, belongs to the single
 * object: value calls work on its open key, and a key name without a leading backslash depends on
 * it too. The order of OpenKey and CloseKey calls therefore decides what the later names mean.
 */
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel::sys {
namespace {

using Strings = std::vector<std::string>;
using Registry = testing::TTempRootTest;

// Fails when f returns normally or the text differs. An exception of another type isn't caught
// here and fails the test in GoogleTest itself.
void ExpectMessage(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST_F(Registry, KeysAreCreatedOpenedAndFoundIgnoringCaseAndLeadingBackslash) {
  TRegistry reg(TRootKey::LocalMachine);
  // A refused open must leave no trace, not even the parent key, which the next line checks.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Velmor\\OCR", false));
  EXPECT_FALSE(reg.KeyExists("Software"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmor\\OCR", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Velmor\\OCR");
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("SOFTWARE\\velmor\\ocr"));
  EXPECT_TRUE(reg.KeyExists("\\Software"));  // the parents exist too
  EXPECT_TRUE(reg.OpenKey("software\\VELMOR", false));
  // Without a leading "\" a key is relative to the open one.
  EXPECT_TRUE(reg.KeyExists("OCR"));
  ASSERT_TRUE(reg.OpenKey("OCR", false));
  EXPECT_EQ(reg.CurrentPath(), "software\\VELMOR\\OCR");  // spelled as the caller did
  // The leading backslash starts again from the root although a deeper key is open. GetKeyNames
  // then gives direct children only, so OCR is not listed, and Velmor appears as it was created,
  // not as it was last opened.
  ASSERT_TRUE(reg.OpenKey("\\Software", false));
  EXPECT_EQ(reg.GetKeyNames(), (Strings{"Velmor"}));
  EXPECT_TRUE(fs::exists(root_.Path() / "registry" / "HKEY_LOCAL_MACHINE.ini"));

  TRegistry user;  // the current user's root is a store of its own
  EXPECT_EQ(user.Root(), TRootKey::CurrentUser);
  EXPECT_FALSE(user.KeyExists("Software\\Velmor\\OCR"));
}

TEST_F(Registry, ValuesKeepTheirTypesAndExactText) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("VelmorOptions\\Printing", true));
  // Blanks at both ends, a backslash, a line break, a quote and a control character: a plain INI
  // line would lose the blanks to trimming and break at the CR LF, so this passes only if quoting
  // and escaping undo each other exactly.
  const std::string awkward = " a\\b\r\nc\"d\x01 ";
  reg.WriteString("Path", "/opt/ocr ");
  reg.WriteString("Awkward", awkward);
  reg.WriteInteger("Spacing", -5);
  reg.WriteBool("On", true);
  reg.WriteFloat("MarginLeft", 0.25);
  // Far outside the range of a float and compared exactly below, so any narrowing on the way would
  // show.
  reg.WriteFloat("MarginTop", -1.5e300);
  reg.WriteString("", "default value");

  TRegistry again;
  ASSERT_TRUE(again.OpenKeyReadOnly("\\VELMOROPTIONS\\printing"));
  EXPECT_EQ(again.ReadString("PATH"), "/opt/ocr ");
  EXPECT_EQ(again.ReadString("awkward"), awkward);
  EXPECT_EQ(again.ReadInteger("Spacing"), -5);
  EXPECT_TRUE(again.ReadBool("On"));
  EXPECT_EQ(again.ReadFloat("MarginLeft"), 0.25);
  EXPECT_EQ(again.ReadFloat("MarginTop"), -1.5e300);
  EXPECT_EQ(again.ReadString(""), "default value");
  EXPECT_TRUE(again.ValueExists("spacing"));
  EXPECT_FALSE(again.ValueExists("MarginRight"));
  EXPECT_EQ(again.GetValueNames(),
            (Strings{"Path", "Awkward", "Spacing", "On", "MarginLeft", "MarginTop", ""}));

  // The other object opened the key before this write and must still read the new number.
  reg.WriteInteger("spacing", 2);  // same value, any case
  EXPECT_EQ(again.ReadInteger("Spacing"), 2);
}

TEST_F(Registry, WrongTypesAndMissingValuesThrow) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
  reg.WriteString("Text", "12");
  reg.WriteInteger("Number", 12);
  // No conversion takes place: the text "12" is not an integer, nor is the integer 12 a string. A
  // missing value gives the same message as a wrong type.
  ExpectMessage([&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'");
  ExpectMessage([&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'");
  ExpectMessage([&] { reg.ReadFloat("Number"); }, "Invalid data type for 'Number'");
  ExpectMessage([&] { reg.ReadString("Nope"); }, "Invalid data type for 'Nope'");
  ExpectMessage([&] { reg.ReadBool("Nope"); }, "Invalid data type for 'Nope'");
  EXPECT_THROW(reg.WriteString("a=b", "x"), Exception);

  TRegistry readOnly;
  ASSERT_TRUE(readOnly.OpenKeyReadOnly("Software\\Test"));
  ExpectMessage([&] { readOnly.WriteString("Text", "x"); }, "Failed to set data for 'Text'");
  // On a read-only key a write throws, whereas a delete just returns false; the value must survive
  // both.
  EXPECT_FALSE(readOnly.DeleteValue("Text"));
  EXPECT_EQ(reg.ReadString("Text"), "12");

  TRegistry closed;
  ExpectMessage([&] { closed.WriteInteger("n", 1); }, "Failed to set data for 'n'");
  ExpectMessage([&] { closed.ReadString("Text"); }, "Invalid data type for 'Text'");
  EXPECT_TRUE(closed.GetValueNames().empty());
}

TEST_F(Registry, DeletingValuesAndKeys) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A\\B\\C", true));
  reg.WriteString("v", "1");
  // Deleting A\B by comparing bare text beginnings would take A\Bx along, so the match has to end
  // at a separator.
  ASSERT_TRUE(reg.OpenKey("\\A\\Bx", true));  // a sibling whose name starts alike
  ASSERT_TRUE(reg.OpenKey("\\A\\B", false));
  reg.WriteString("w", "2");
  EXPECT_TRUE(reg.DeleteValue("W"));
  EXPECT_FALSE(reg.DeleteValue("w"));
  EXPECT_FALSE(reg.ValueExists("w"));

  // With \A\B still open, "a\b" would mean A\B\a\b; closing makes it count from the root.
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("a\\b"));  // with everything below it
  EXPECT_FALSE(reg.KeyExists("A\\B\\C"));
  EXPECT_FALSE(reg.KeyExists("A\\B"));
  EXPECT_TRUE(reg.KeyExists("A\\Bx"));
  EXPECT_FALSE(reg.DeleteKey("A\\B"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // the root stays
}

TEST_F(Registry, AHandWrittenStoreReadsPlainTextAsStrings) {
  // WriteFileAtomic doesn't create missing folders, so this one has to exist first.
  fs::create_directories(root_.Path() / "registry");
  WriteFileAtomic(root_.Path() / "registry" / "HKEY_LOCAL_MACHINE.ini",
                  "[SOFTWARE\\Velmor\\Corvinel\\Citrix]\r\nUseProfile=TRUE\r\n");
  TRegistry reg(TRootKey::LocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\Velmor\\Corvinel\\Citrix"));
  EXPECT_EQ(reg.ReadString("UseProfile"), "TRUE");
  // The file has a section for the deepest key only; a parent exists because a longer key path
  // runs through it.
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Velmor"));
}

}  // namespace
}  // namespace corvinel::sys
