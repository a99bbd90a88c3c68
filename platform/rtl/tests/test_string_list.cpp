/*
 * Checks TStringList through its public calls: sorted and unsorted order, duplicates, attached
 * data, name=value lines, the line and comma text forms, custom sorting and files. Most tests
 * build a list, change it and compare a snapshot from Items, so content, order and count are
 * checked together. ExpectMessage pins the exact wording of refusals. The text forms run from
 * tables of cases, and the file test works in a temporary folder held by its fixture.
 */
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/rtl/Exception.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

std::vector<std::string> Items(const rtl::TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// Each item ends at its first NUL because it comes in as a C string; cases with a NUL inside build
// a std::string with a length instead.
rtl::TStringList ListOf(std::initializer_list<const char*> items) {
  rtl::TStringList list;
  for (const char* s : items) list.Add(s);
  return list;
}

// ADD_FAILURE records the failure without throwing, so the handler below does not see it. An
// exception of another type leaves this function and fails the test.
void ExpectMessage(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

using Strings = std::vector<std::string>;

TEST(StringListSorted, AddKeepsTheCaseInsensitiveOrder) {
  rtl::TStringList list;
  list.SetSorted(true);
  list.Add("b");
  list.Add("A");
  list.Add("c");
  list.Add("_x");               // '_' sorts after the letters once they are folded to upper case
  EXPECT_EQ(list.Add("a"), 0);  // dupIgnore: the index of the equal item
  // '_' is 0x5F, above 'Z' (0x5A) but below 'a' (0x61), so the place of "_x" shows which way the
  // comparison folds case.
  EXPECT_EQ(Items(list), (Strings{"A", "b", "c", "_x"}));

  list.SetDuplicates(rtl::TDuplicates::dupError);
  ExpectMessage([&] { list.Add("B"); }, "List does not allow duplicates");
  // The refused "B" must leave the list as it was.
  EXPECT_EQ(list.Count(), 4);
}

TEST(StringListSorted, DupAcceptPutsANewEqualItemBeforeTheOthers) {
  rtl::TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(rtl::TDuplicates::dupAccept);
  int a = 0;
  list.AddObject("b", &a);
  list.Add("a");
  // The list is "a", "b" here, and "B" goes in at the first equal item, index 1. The later "b"
  // goes there too, so the first "b" is pushed from 1 to 3 and its data pointer must move with it.
  EXPECT_EQ(list.Add("B"), 1);
  EXPECT_EQ(list.Add("c"), 3);
  EXPECT_EQ(list.Add("b"), 1);
  EXPECT_EQ(Items(list), (Strings{"a", "b", "B", "b", "c"}));
  EXPECT_EQ(list.Objects(3), &a);
  EXPECT_EQ(list.IndexOfObject(&a), 3);
  // An item added without data holds a null pointer, so the search for null finds "a".
  EXPECT_EQ(list.IndexOfObject(nullptr), 0);
}

TEST(StringListSorted, FindGivesTheFirstOfEqualItemsOrTheInsertionPoint) {
  // Runs of equal items at every position, so the binary search meets them at every depth.
  for (int before = 0; before < 5; ++before) {
    for (int equal = 1; equal < 7; ++equal) {
      for (int after = 0; after < 5; ++after) {
        rtl::TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(rtl::TDuplicates::dupAccept);
        for (int i = 0; i < before; ++i) list.Add("a" + std::to_string(i));
        for (int i = 0; i < equal; ++i) list.Add(i % 2 ? "M" : "m");
        for (int i = 0; i < after; ++i) list.Add("z" + std::to_string(i));
        int index = -1;
        ASSERT_TRUE(list.Find("M", index));
        ASSERT_EQ(index, before) << before << " " << equal << " " << after;
        ASSERT_EQ(list.IndexOf("m"), before);
        // "n" falls between the run of m's and the z's, so a miss must give the index just after
        // the run. With before = 2 and equal = 3, "M" is found at 2 and "n" would go in at 5.
        ASSERT_FALSE(list.Find("n", index));
        ASSERT_EQ(index, before + equal);
      }
    }
  }
  rtl::TStringList empty;
  empty.SetSorted(true);
  int index = -1;
  EXPECT_FALSE(empty.Find("x", index));
  EXPECT_EQ(index, 0);
}

TEST(StringListSorted, CaseSensitiveUsesTheOrdinalOrderAndResorts) {
  rtl::TStringList list = ListOf({"b", "a", "B", "A"});
  list.SetCaseSensitive(true);
  list.SetDuplicates(rtl::TDuplicates::dupAccept);
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (Strings{"A", "B", "a", "b"}));
  EXPECT_EQ(list.IndexOf("a"), 2);
  list.SetCaseSensitive(false);  // sorted again with the case-insensitive order
  int index = -1;
  ASSERT_TRUE(list.Find("B", index));
  // The sort does not promise to keep equal items in their earlier order, so either spelling may
  // come first.
  EXPECT_TRUE(list[index] == "B" || list[index] == "b");
  EXPECT_EQ(index, 2);  // "a" and "A" come first
}

TEST(StringListSorted, OperationsThatWouldBreakTheOrderAreRefused) {
  rtl::TStringList list = ListOf({"b", "a"});
  list.SetSorted(true);
  ExpectMessage([&] { list.Insert(0, "z"); }, "Operation not allowed on sorted list");
  ExpectMessage([&] { list.SetString(0, "z"); }, "Operation not allowed on sorted list");
  ExpectMessage([&] { list.Exchange(0, 1); }, "Operation not allowed on sorted list");
  EXPECT_EQ(Items(list), (Strings{"a", "b"}));
  // Turning Sorted off leaves the items where they are and only lifts the refusal, so "z" can then
  // stand before "a".
  list.SetSorted(false);
  list.Insert(0, "z");
  EXPECT_EQ(Items(list), (Strings{"z", "a", "b"}));
}

TEST(StringListUnsorted, InsertionOrderLinearSearchAndBounds) {
  rtl::TStringList list = ListOf({"b", "a", "B"});
  EXPECT_EQ(Items(list), (Strings{"b", "a", "B"}));
  EXPECT_EQ(list.IndexOf("A"), 1);
  int index = -1;
  // Without Sorted, Find still answers with the first match: "B" equals the "b" at 0 while case is
  // ignored.
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.Find("q", index));
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("B"), 2);
  EXPECT_EQ(list.IndexOf("A"), -1);

  // The exchange gives "B", "a", "b", and the delete then takes out "a".
  list.Exchange(0, 2);
  list.Delete(1);
  EXPECT_EQ(Items(list), (Strings{"B", "b"}));
  ExpectMessage([&] { (void)list.Strings(5); }, "List index out of bounds (5)");
  ExpectMessage([&] { list.Delete(-1); }, "List index out of bounds (-1)");
  ExpectMessage([&] { list.Insert(3, "x"); }, "List index out of bounds (3)");
  // Insert accepts an index equal to the count, here 2, and appends. Move does not: its target is
  // a place among the existing items, so 3 is refused below for a list of three.
  list.Insert(2, "end");
  EXPECT_EQ(list[2], "end");
  list.Move(2, 0);
  EXPECT_EQ(Items(list), (Strings{"end", "B", "b"}));
  list.Move(0, 2);
  EXPECT_EQ(Items(list), (Strings{"B", "b", "end"}));
  ExpectMessage([&] { list.Move(0, 3); }, "List index out of bounds (3)");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringListData, ObjectsTravelWithTheirItems) {
  int one = 1, two = 2, three = 3;
  rtl::TStringList list;
  list.AddObject("c", &three);
  list.AddObject("a", &one);
  list.AddObject("b", &two);
  list.SetSorted(true);
  EXPECT_EQ(list.Objects(0), &one);
  EXPECT_EQ(list.Objects(2), &three);

  rtl::TStringList copy;
  copy.SetSorted(true);
  copy.Add("zz");
  copy.Assign(list);  // texts and data; the target keeps its own Sorted
  EXPECT_EQ(Items(copy), (Strings{"a", "b", "c"}));
  EXPECT_EQ(copy.Objects(1), &two);
  EXPECT_TRUE(copy.Sorted());

  list.SetSorted(false);
  // Source and target are the same list, so a loop that followed the growing count would not end.
  // Item 5 is the copy of "c" and carries the same pointer.
  list.AddStrings(list);  // appending itself doubles it once
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Objects(5), &three);
}

TEST(StringListValues, NamesAndValuesSplitAtTheFirstEquals) {
  rtl::TStringList list = ListOf({"a=1", "B=x=y", "noeq", "=v", "c="});
  EXPECT_EQ(list.Names(1), "B");
  EXPECT_EQ(list.ValueFromIndex(1), "x=y");
  EXPECT_EQ(list.Values("b"), "x=y");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(2), "");  // no "=": no value, not the text minus a character
  EXPECT_EQ(list.IndexOfName("noeq"), -1);
  // "noeq" also reports an empty name, but without "=" it does not count as a named line, so the
  // search goes on to "=v".
  EXPECT_EQ(list.Values(""), "v");
  // An empty value and a missing name both read as ""; only IndexOfName tells them apart, with 4
  // here against -1.
  EXPECT_EQ(list.Values("C"), "");
  EXPECT_EQ(list.IndexOfName("C"), 4);
  EXPECT_EQ(list.Values("missing"), "");

  list.SetValues("b", "z");  // replaced where it stands, with the name as given
  EXPECT_EQ(list[1], "b=z");
  list.SetValues("new", "1");
  EXPECT_EQ(list[5], "new=1");
  list.SetValues("A", "");  // an empty value deletes the line
  EXPECT_EQ(list.IndexOfName("a"), -1);
  EXPECT_EQ(list.Count(), 5);
  // Clearing a name that is not there must not add an empty "gone=" line.
  list.SetValues("gone", "");
  EXPECT_EQ(list.Count(), 5);
}

TEST(StringListValues, SetValuesOnASortedListKeepsItSorted) {
  rtl::TStringList list = ListOf({"m=1", "b=2"});
  list.SetSorted(true);
  // SetString is refused on a sorted list, but SetValues must still work there: the changed line
  // stays in order and the new "a=9" goes to the front.
  list.SetValues("m", "0");
  list.SetValues("a", "9");
  EXPECT_EQ(Items(list), (Strings{"a=9", "b=2", "m=0"}));
}

TEST(StringListText, JoinsWithCrLfAndSplitsOnAnyLineEnd) {
  EXPECT_EQ(ListOf({"a", "b"}).Text(), "a\r\nb\r\n");
  EXPECT_EQ(ListOf({}).Text(), "");
  struct Case {
    std::string text;
    Strings items;
  };
  // CR LF counts as one line end, but LF CR as two, so "a\n\r" gives "a" and an empty item. A line
  // end closes its item and starts no further one, which is why "a\nb\r\n" has two items. A NUL is
  // an ordinary character here.
  const Case cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"", {}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
      {std::string("a\0b", 3), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    rtl::TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Items(list), c.items);
  }
}

TEST(StringListCommaText, QuotesItemsThatNeedItAndRoundTrips) {
  struct Case {
    Strings items;
    std::string text;
  };
  // One empty item needs quotes, because an empty text already means an empty list; two empty
  // items are clear from the comma alone. The byte 0xE9 is negative where char is signed, and it
  // must not be taken for a control character and quoted.
  const Case cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b"}, "\"a b\""},
      {{"a,b", "c"}, "\"a,b\",c"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"", ""}, ","},
      {{"tab\tx"}, "\"tab\tx\""},
      {{"caf\xE9"}, "caf\xE9"},
      {{"\"", "x"}, "\"\"\"\",x"},
      {{"Smith, John", "O'Neil"}, "\"Smith, John\",O'Neil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rtl::TStringList list;
    for (const std::string& s : c.items) list.Add(s);
    EXPECT_EQ(list.CommaText(), c.text);
    rtl::TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.items);
  }
}

TEST(StringListCommaText, SplitsOnCommasAndBlanksOutsideQuotes) {
  struct Case {
    std::string text;
    Strings items;
  };
  // Control characters, NUL included, separate items as blanks do. A quote opens a quoted item
  // only at the item's start, so a\"b keeps its quote, while text right after a closing quote
  // begins a new item. A missing closing quote takes the rest of the text.
  const Case cases[] = {
      {"a b,c", {"a", "b", "c"}},
      {" a , b ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},  // a blank after the last comma ends the text without an empty item
      {",", {"", ""}},
      {"\"a\"b,c", {"a", "b", "c"}},
      {"\"x,y\" z", {"x,y", "z"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"a\"b", {"a\"b"}},
      {"\"unterminated", {"unterminated"}},
      {"\"\"", {""}},
      {"   ", {}},
      {"a\r\nb", {"a", "b"}},
      {std::string("a\0b", 3), {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rtl::TStringList list;
    // The old item must be gone afterwards, even when the new text holds no items.
    list.Add("old");
    list.SetCommaText(c.text);
    EXPECT_EQ(Items(list), c.items);
  }
  rtl::TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetCommaText("b,a,B");
  // "B" equals "b" while case is ignored, and the default duplicate setting drops it.
  EXPECT_EQ(Items(sorted), (Strings{"a", "b"}));
}

TEST(StringListCommaText, OtherDelimitersAndQuotesFollowTheSameRules) {
  rtl::TStringList list;
  // The comma is an ordinary character here, but a blank still separates, so 'b;c' and d,e come
  // apart. The doubled quote in the last item stands for one.
  list.SetDelimitedText("a;'b;c' d,e;'it''s'", ';', '\'');
  EXPECT_EQ(Items(list), (Strings{"a", "b;c", "d,e", "it's"}));
  // An item is quoted only if it holds the separator, the quote character or a blank, so the same
  // list needs two quoted items here and none with the other pair below.
  EXPECT_EQ(list.DelimitedText(';', '\''), "a;'b;c';d,e;'it''s'");
  EXPECT_EQ(list.DelimitedText('|', '"'), "a|b;c|d,e|it's");
}

TEST(StringListSort, CustomSortUsesTheGivenComparison) {
  rtl::TStringList list = ListOf({"10", "9", "100"});
  // The comparison receives the list and two indexes, not the texts, and must look the items up
  // itself.
  list.CustomSort([](const rtl::TStringList& l, int a, int b) {
    return static_cast<int>(l[a].size()) - static_cast<int>(l[b].size());
  });
  EXPECT_EQ(Items(list), (Strings{"9", "10", "100"}));
  // Sort goes by text, not by number or length, so "100" comes before "9".
  list.Sort();
  EXPECT_EQ(Items(list), (Strings{"10", "100", "9"}));
  // An inconsistent comparison must not run off the list.
  rtl::TStringList noisy = ListOf({"a", "b", "c", "d", "e", "f", "g"});
  // Each item claims to be less than any other, even itself, so a scan looking for a place to stop
  // finds none and has to be held by the list's bounds. The resulting order means nothing, so only
  // the count is checked.
  noisy.CustomSort([](const rtl::TStringList&, int, int) { return -1; });
  EXPECT_EQ(noisy.Count(), 7);
}

class StringListFile : public ::testing::Test {
 protected:
  // The count of files in the test relies on this folder holding nothing else.
  testing::TTempFolder dir_{"corvinel-rtl"};
};

TEST_F(StringListFile, SaveAndLoadRoundTripAndFailuresAreReported) {
  const std::string path = (dir_ / "list.txt").string();
  // The empty line and the byte 0xE9, which is not valid UTF-8 on its own, must come back
  // unchanged.
  rtl::TStringList list = ListOf({"one", "", "caf\xE9"});
  list.SaveToFile(path);
  rtl::TStringList back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(Items(back), Items(list));
  // Only the file itself is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            1);

  // A failed load returns false and keeps the current items, while a failed save throws.
  rtl::TStringList untouched = ListOf({"keep"});
  EXPECT_FALSE(untouched.LoadFromFile((dir_ / "missing.txt").string()));
  EXPECT_FALSE(untouched.LoadFromFile(dir_.Path().string()));  // a folder
  EXPECT_EQ(Items(untouched), (Strings{"keep"}));
  try {
    // Missing parent folders are not created on the way.
    list.SaveToFile((dir_ / "no" / "such" / "folder.txt").string());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Cannot create file"), std::string::npos) << e.Message();
  }
}

}  // namespace
}  // namespace corvinel
