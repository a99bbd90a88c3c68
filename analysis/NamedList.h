#pragma once
// A list of owned objects under names, kept by the runtime's string list: sorted lists find by
// binary search and keep the first of two equal names (ignoring case); unsorted lists keep the
// order of adding and accept repeated names.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/StringList.h"

namespace corvinel {

template <class T>
class TNamedList {
 public:
  explicit TNamedList(bool sorted) {
    names_.SetSorted(sorted);
    names_.SetDuplicates(rtl::TDuplicates::dupIgnore);
  }
  TNamedList(const TNamedList&) = delete;
  TNamedList& operator=(const TNamedList&) = delete;

  int Count() const { return names_.Count(); }
  const std::string& Names(int i) const { return names_[i]; }
  T* Items(int i) const { return static_cast<T*>(names_.Objects(i)); }
  const rtl::TStringList& NameList() const { return names_; }

  // -1 when absent; on a sorted list the first of equal names.
  int IndexOf(std::string_view name) const {
    int index = 0;
    if (names_.Sorted()) return names_.Find(name, index) ? index : -1;
    return names_.IndexOf(name);
  }
  T* Find(std::string_view name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : Items(i);
  }

  // Takes the item. On a sorted list that already holds the name, the item is freed and the
  // one already there is returned.
  T* Add(std::string name, std::unique_ptr<T> item) {
    if (names_.Sorted()) {
      if (T* existing = Find(name)) return existing;
    }
    T* raw = item.get();
    names_.AddObject(std::move(name), raw);
    store_.push_back(std::move(item));
    return raw;
  }

  void Clear() {
    names_.Clear();
    store_.clear();
  }

 private:
  rtl::TStringList names_;
  std::vector<std::unique_ptr<T>> store_;
};

}  // namespace corvinel
