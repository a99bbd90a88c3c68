/*
 * Keeps an ordered list of strings, each with an object pointer, and converts it to and from line
 * text, delimited text, "name=value" lines and files. While sorted_ is set, items_ must stay in
 * CompareStrings order, because Find searches it by halves. Calls that would place or change text
 * freely therefore throw on a sorted list, and additions go through AddObject, which picks the
 * place. The text readers clear the list and add item by item, so sorting and the duplicate rule
 * apply to loaded text too.
 */
#include "platform/rtl/StringList.h"

#include <utility>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"

namespace corvinel::rtl {

namespace {

[[noreturn]] void SortedListError() { throw Exception("Operation not allowed on sorted list"); }

// Control characters count as blanks too; the unsigned cast keeps bytes of 128 and above from
// passing as negative values.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string QuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

}  // namespace

void TStringList::CheckIndex(int i) const {
  if (i < 0 || i >= Count()) {
    throw Exception("List index out of bounds (" + std::to_string(i) + ")");
  }
}

const std::string& TStringList::Strings(int i) const {
  CheckIndex(i);
  return items_[static_cast<size_t>(i)].text;
}

// Refused on a sorted list, where new text could leave the item out of order.
void TStringList::SetString(int i, std::string s) {
  if (sorted_) SortedListError();
  CheckIndex(i);
  items_[static_cast<size_t>(i)].text = std::move(s);
}

void* TStringList::Objects(int i) const {
  CheckIndex(i);
  return items_[static_cast<size_t>(i)].object;
}

// Allowed on a sorted list, since the order depends on the text alone.
void TStringList::SetObject(int i, void* obj) {
  CheckIndex(i);
  items_[static_cast<size_t>(i)].object = obj;
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  if (sorted) {
    sorted_ = false;  // Sort works on an unsorted list only
    Sort();
  }
  // Set only after sorting, as CustomSort returns at once on a sorted list. Switching it off
  // leaves the items in their present order.
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool cs) {
  if (cs == caseSensitive_) return;
  caseSensitive_ = cs;
  if (sorted_) {
    // The order changes with the comparison, so sort again.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

int TStringList::Add(std::string s) { return AddObject(std::move(s), nullptr); }

int TStringList::AddObject(std::string s, void* obj) {
  int index = Count();
  if (sorted_) {
    // Find sets `index` either way: to the first equal item, or to the place where the new one
    // belongs.
    if (Find(s, index)) {
      // The existing item stays as it is, and the object passed in is not stored.
      if (duplicates_ == TDuplicates::dupIgnore) return index;
      if (duplicates_ == TDuplicates::dupError) {
        throw Exception("List does not allow duplicates");
      }
      // dupAccept: the runtime inserts at the first equal item, so the newest comes first.
    }
  }
  items_.insert(items_.begin() + index, TItem{std::move(s), obj});
  return index;
}

void TStringList::AddStrings(const TStringList& other) {
  if (&other == this) {
    // Added to itself: from a copy, as the list grows while it is read.
    AddStrings(TStringList(other));
    return;
  }
  // Goes through AddObject, so this list's own sorting and duplicate rule decide where and whether
  // each item lands.
  for (const TItem& item : other.items_) AddObject(item.text, item.object);
}

void TStringList::Insert(int index, std::string s, void* obj) {
  if (sorted_) SortedListError();
  // An index equal to Count() is valid and appends.
  if (index < 0 || index > Count()) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  items_.insert(items_.begin() + index, TItem{std::move(s), obj});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TStringList::Clear() { items_.clear(); }

void TStringList::Assign(const TStringList& other) {
  // Without this, Clear would empty the source before it is read.
  if (&other == this) return;
  Clear();
  AddStrings(other);
}

void TStringList::Move(int from, int to) {
  if (sorted_) SortedListError();
  CheckIndex(from);
  CheckIndex(to);
  if (from == to) return;
  TItem item = std::move(items_[static_cast<size_t>(from)]);
  items_.erase(items_.begin() + from);
  // `to` is the final position, counted after the removal: moving 0 to 2 in A, B, C, D gives B, C,
  // A, D.
  items_.insert(items_.begin() + to, std::move(item));
}

int TStringList::IndexOfObject(const void* obj) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<size_t>(i)].object == obj) return i;
  }
  return -1;
}

void TStringList::Exchange(int a, int b) {
  if (sorted_) SortedListError();
  CheckIndex(a);
  CheckIndex(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

bool TStringList::Find(std::string_view s, int& index) const {
  if (!sorted_) {
    // IndexOf scans an unsorted list itself and calls Find only on a sorted one, so the two do not
    // call each other endlessly.
    index = IndexOf(s);
    if (index >= 0) return true;
    index = Count();
    return false;
  }
  // Binary search that keeps going left on a match, so it lands on the first equal item.
  int lo = 0;
  int hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) >> 1;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  // In a, b, b, c a search for "b" hits index 1, goes on left and ends with lo = 1. Without a
  // match, lo is where the string would be inserted.
  index = lo;
  return found;
}

int TStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(items_[static_cast<size_t>(i)].text, s) == 0) return i;
  }
  return -1;
}

std::string TStringList::Names(int i) const {
  const std::string& s = Strings(i);
  // Splits at the first "=", so "a=b=c" has the name "a" and the value "b=c". ValueFromIndex does
  // the same.
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int i) const {
  const std::string& s = Strings(i);
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<size_t>(i)].text;
    // A line without "=" gives npos, which no name length equals, so it is skipped. Names ignore
    // case whatever caseSensitive_ says.
    const size_t eq = s.find('=');
    // The length first: most names differ in it, and the settings are looked up by name often.
    if (eq == name.size() && text::SameText(std::string_view(s).substr(0, eq), name)) {
      return i;
    }
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  // A missing name and an empty value both give an empty string; IndexOfName tells them apart.
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  // Setting an empty value removes the line, so "name=" is never stored from here.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line(name);
  line += '=';
  line.append(value);
  if (sorted_) {
    // A sorted list cannot change an item in place: the new line takes its sorted place.
    void* obj = nullptr;
    if (i >= 0) {
      obj = Objects(i);
      Delete(i);
    }
    AddObject(std::move(line), obj);
    return;
  }
  if (i < 0) {
    Add(std::move(line));
  } else {
    // Replaces only the text, so the line keeps its position and object.
    items_[static_cast<size_t>(i)].text = std::move(line);
  }
}

std::string TStringList::Text() const {
  std::string out;
  for (const TItem& item : items_) {
    out += item.text;
    // The last line is ended as well; SetText does not turn that final break into an extra empty
    // item.
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  Clear();
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const size_t start = i;
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    Add(std::string(text.substr(start, i - start)));
    // Takes "\r\n" as one break but also accepts either character alone, so "a\n\nb" gives "a", ""
    // and "b".
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
  }
}

std::string TStringList::CommaText() const { return DelimitedText(',', '"'); }

void TStringList::SetCommaText(std::string_view text) { SetDelimitedText(text, ',', '"'); }

std::string TStringList::DelimitedText(char delimiter, char quote) const {
  // A lone empty item is written as two quotes; otherwise it would look the same as an empty list.
  if (Count() == 1 && items_[0].text.empty()) return std::string(2, quote);
  std::string out;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) out += delimiter;
    const std::string& s = items_[i].text;
    bool needsQuotes = false;
    // Blanks need quotes too, because SetDelimitedText ends an unquoted item at a blank.
    for (char c : s) needsQuotes = needsQuotes || IsBlank(c) || c == quote || c == delimiter;
    out += needsQuotes ? QuotedStr(s, quote) : s;
  }
  return out;
}

void TStringList::SetDelimitedText(std::string_view text, char delimiter, char quote) {
  Clear();
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (i < n) {
    std::string item;
    if (text[i] == quote) {
      // Quoted: a doubled quote inside stands for one; an unclosed quote runs to the end.
      ++i;
      while (i < n) {
        if (text[i] == quote) {
          // "a""b" in quotes reads as a"b: the pair adds one quote and the item goes on, while a
          // single quote closes it.
          if (i + 1 < n && text[i + 1] == quote) {
            item += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      const size_t start = i;
      while (i < n && !IsBlank(text[i]) && text[i] != delimiter) ++i;
      item.assign(text.substr(start, i - start));
    }
    // A blank separates items just as the delimiter does: "a b,c" gives three. Two delimiters in a
    // row give an empty item between them.
    Add(std::move(item));
    while (i < n && IsBlank(text[i])) ++i;
    if (i < n && text[i] == delimiter) {
      if (i + 1 == n) Add(std::string());  // a trailing comma ends with an empty item
      do {
        ++i;
      } while (i < n && IsBlank(text[i]));
    }
  }
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? text::CompareStr(a, b) : text::CompareText(a, b);
}

void TStringList::Sort() {
  CustomSort([](const TStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[static_cast<size_t>(a)].text,
                               list.items_[static_cast<size_t>(b)].text);
  });
}

// `compare` receives indexes into the list in its current state, which changes between calls as
// items are exchanged.
void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  // A sorted list is in order already; sorting it another way would break Find.
  if (sorted_ || Count() < 2) return;
  QuickSort(0, Count() - 1, compare);
}

// The runtime's list quicksort, working on indexes: the pivot index follows its item when it is
// exchanged, so the comparisons match the classic sort of QuickSort.h.
void TStringList::QuickSort(int lo, int hi,
                            const std::function<int(const TStringList&, int, int)>& compare) {
  int L = lo;
  do {
    int I = L;
    int J = hi;
    int P = (L + hi) >> 1;
    do {
      // The bounds only matter for an inconsistent compare; a sound one stops at the pivot.
      while (I < hi && compare(*this, I, P) < 0) ++I;
      while (J > L && compare(*this, J, P) > 0) --J;
      if (I <= J) {
        if (I != J) std::swap(items_[static_cast<size_t>(I)], items_[static_cast<size_t>(J)]);
        // Had the pivot stayed at its old index after an exchange, later comparisons would run
        // against a different item.
        if (P == I) {
          P = J;
        } else if (P == J) {
          P = I;
        }
        ++I;
        --J;
      }
    } while (I <= J);
    // Recurses into the left part only; the outer loop carries on with the right part from I.
    if (L < J) QuickSort(L, J, compare);
    L = I;
  } while (L < hi);
}

bool TStringList::LoadFromFile(const std::string& path) {
  std::string bytes;
  // The bytes go to a local string first, so a failed read leaves the list unchanged.
  if (!rtl::ReadWholeFile(path, bytes)) return false;
  SetText(bytes);
  return true;
}

void TStringList::SaveToFile(const std::string& path) const { rtl::WriteFileAtomic(path, Text()); }

}  // namespace corvinel::rtl
