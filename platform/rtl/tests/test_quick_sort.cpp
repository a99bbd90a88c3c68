#include "platform/rtl/QuickSort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/rtl/StringList.h"

namespace corvinel::rtl {
namespace {

struct Item {
  int key;
  char tag;
};

int ByKey(const Item& a, const Item& b) { return a.key - b.key; }

std::string Tags(const std::vector<Item>& items) {
  std::string s;
  for (const Item& i : items) s += i.tag;
  return s;
}

TEST(ClassicQuickSort, OrderOfEqualKeysMatchesTheHandWorkedRun) {
  // keys 1 0 1 0, tags a b c d. Worked by hand:
  //   [0..3] pivot = item 1 (key 0). I stops at 0 (1 >= 0), J stops at 3 (0 <= 0): swap -> d b c a,
  //   I=1, J=2. I stops at 1; J moves to 1; I == J: no swap, I=2, J=0. Left part [0..0] is done.
  //   [2..3] pivot = item 2 (key 1). I stops at 2, J stops at 3: swap -> d b a c.
  // So the equal zeros come out reversed (d before b) while the ones keep their order.
  std::vector<Item> items = {{1, 'a'}, {0, 'b'}, {1, 'c'}, {0, 'd'}};
  ClassicQuickSort(items, ByKey);
  EXPECT_EQ(Tags(items), "dbac");
}

TEST(ClassicQuickSort, SortsAndHandlesTinyLists) {
  std::vector<Item> none;
  ClassicQuickSort(none, ByKey);
  EXPECT_TRUE(none.empty());
  std::vector<Item> one = {{5, 'x'}};
  ClassicQuickSort(one, ByKey);
  EXPECT_EQ(Tags(one), "x");
  std::vector<Item> items = {{3, 'c'}, {1, 'a'}, {2, 'b'}, {5, 'e'}, {4, 'd'}};
  ClassicQuickSort(items, ByKey);
  EXPECT_EQ(Tags(items), "abcde");
}

TEST(ClassicQuickSort, TheStringListSortGivesTheSamePermutation) {
  // The list sort tracks the pivot by index; it must order equal items exactly like the template.
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(random() % 40);
    std::vector<Item> items;
    rtl::TStringList list;
    for (int i = 0; i < n; ++i) {
      const int key = static_cast<int>(random() % 5);
      const char tag = static_cast<char>('!' + i);
      items.push_back({key, tag});
      list.Add(std::string(1, static_cast<char>('0' + key)) + tag);
    }
    ClassicQuickSort(items, ByKey);
    list.CustomSort([](const rtl::TStringList& l, int a, int b) { return l[a][0] - l[b][0]; });
    std::string listTags;
    for (int i = 0; i < list.Count(); ++i) listTags += list[i][1];
    ASSERT_EQ(listTags, Tags(items)) << "round " << round;
  }
}

}  // namespace
}  // namespace corvinel::rtl
