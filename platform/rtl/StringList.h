#pragma once
// The runtime's string list: an ordered list of 8-bit texts, each with one untyped data pointer.
// Sorted lists keep their order with text::CompareText (case-insensitive unless CaseSensitive)
// and find by binary search; unsorted lists keep insertion order.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvinel::rtl {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int i) const;
  void SetString(int i, std::string s);
  const std::string& operator[](int i) const { return Strings(i); }
  void* Objects(int i) const;
  void SetObject(int i, void* obj);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);  // switching on sorts the list
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool cs);

  // Add: on a sorted list inserts at the sorted place; dupIgnore returns the existing index,
  // dupError throws Exception("List does not allow duplicates"), dupAccept inserts before the
  // equal items already there (as the runtime does). Index errors throw
  // Exception("List index out of bounds (<i>)"); Insert, SetString, Exchange and Move on a sorted
  // list throw Exception("Operation not allowed on sorted list").
  int Add(std::string s);
  int AddObject(std::string s, void* obj);
  void AddStrings(const TStringList& other);
  void Insert(int index, std::string s, void* obj = nullptr);  // throws on a sorted list
  void Delete(int index);
  void Clear();
  void Assign(const TStringList& other);  // texts and data, not Sorted/Duplicates
  void Exchange(int a, int b);
  void Move(int from, int to);
  int IndexOfObject(const void* obj) const;  // -1 when absent
  void BeginUpdate() {}
  void EndUpdate() {}

  // Find: binary search of a sorted list; true when found, index = first equal item or the
  // insertion point. On an unsorted list it is a linear IndexOf (index = Count() when absent).
  bool Find(std::string_view s, int& index) const;
  int IndexOf(std::string_view s) const;

  // Name=Value access: the name is the text before the first "=" (names compare ignoring case);
  // a line without "=" has neither name nor value.
  std::string Names(int i) const;
  std::string ValueFromIndex(int i) const;
  int IndexOfName(std::string_view name) const;
  std::string Values(std::string_view name) const;
  // Setting an empty value deletes the line; setting a missing name appends "name=value"; an
  // existing line is replaced in place (on a sorted list the new line takes its sorted place).
  void SetValues(std::string_view name, std::string_view value);

  // Text: lines joined by CR LF (with a trailing CR LF); SetText splits on CR, LF or CR LF.
  std::string Text() const;
  void SetText(std::string_view text);
  // CommaText: items separated by ","; an item holding a blank, comma, quote or control
  // character is double-quoted with inner quotes doubled. SetCommaText also splits on blanks
  // outside quotes.
  // An empty list gives ""; a list of one empty item gives "\"\"". Empty items elsewhere are
  // written bare ("a,,b"). An unclosed quote runs to the end of the text.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  // The same rules with another delimiter and quote character (CommaText is ',' and '"').
  std::string DelimitedText(char delimiter, char quote) const;
  void SetDelimitedText(std::string_view text, char delimiter, char quote);

  // Sort and CustomSort use the classic quicksort (QuickSort.h order of equal items); both do
  // nothing on a Sorted list, which is in order already.
  void Sort();  // with CompareStrings
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
  int CompareStrings(std::string_view a, std::string_view b) const;

  bool LoadFromFile(const std::string& path);  // false (list unchanged) when it cannot be read
  // Writes Text() atomically; throws Exception("Cannot create file \"<path>\". <reason>").
  void SaveToFile(const std::string& path) const;

 private:
  struct TItem {
    std::string text;
    void* object = nullptr;
  };
  std::vector<TItem> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  void CheckIndex(int i) const;
  void QuickSort(int lo, int hi, const std::function<int(const TStringList&, int, int)>& compare);
};

}  // namespace corvinel::rtl
