#pragma once
// The runtime's string list: an ordered list of 8-bit texts, each with one untyped data pointer.
// Sorted lists keep their order with text::CompareText (case-insensitive unless CaseSensitive)
// and find by binary search; unsorted lists keep insertion order.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvinel {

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
  void SetSorted(bool sorted);              // switching on sorts the list
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool cs);

  // Add: on a sorted list inserts at the sorted place; dupIgnore returns the existing index,
  // dupError throws Exception("List does not allow duplicates").
  int Add(std::string s);
  int AddObject(std::string s, void* obj);
  void AddStrings(const TStringList& other);
  void Insert(int index, std::string s, void* obj = nullptr);  // throws on a sorted list
  void Delete(int index);
  void Clear();
  void Assign(const TStringList& other);    // texts and data, not Sorted/Duplicates
  void Exchange(int a, int b);
  void BeginUpdate() {}
  void EndUpdate() {}

  // Find: binary search of a sorted list; true when found, index = first equal item or the
  // insertion point. On an unsorted list it is a linear IndexOf.
  bool Find(std::string_view s, int& index) const;
  int IndexOf(std::string_view s) const;

  // Name=Value access: the name is the text before the first "=".
  std::string Names(int i) const;
  std::string ValueFromIndex(int i) const;
  int IndexOfName(std::string_view name) const;
  std::string Values(std::string_view name) const;
  // Setting an empty value deletes the line; setting a missing name appends "name=value".
  void SetValues(std::string_view name, std::string_view value);

  // Text: lines joined by CR LF (with a trailing CR LF); SetText splits on CR, LF or CR LF.
  std::string Text() const;
  void SetText(std::string_view text);
  // CommaText: items separated by ","; an item holding a blank, comma, quote or control
  // character is double-quoted with inner quotes doubled. SetCommaText also splits on blanks
  // outside quotes.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  void Sort();                              // the classic quicksort with CompareStrings
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
  int CompareStrings(std::string_view a, std::string_view b) const;

  bool LoadFromFile(const std::string& path);  // false when the file cannot be read
  void SaveToFile(const std::string& path) const;  // throws Exception on failure

 private:
  struct Item {
    std::string text;
    void* object = nullptr;
  };
  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  void CheckIndex(int i) const;
};

}  // namespace corvinel
