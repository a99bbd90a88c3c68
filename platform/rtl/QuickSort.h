#pragma once
// The runtime's list sort: the classic, unstable quicksort (middle pivot, Hoare partition).
// Use it wherever the order of equal items shows, so results match the system's.
#include <functional>
#include <utility>
#include <vector>

namespace corvinel::rtl {

template <class T, class Compare>
void ClassicQuickSort(std::vector<T>& items, int lo, int hi, Compare compare) {
  int L = lo;
  while (L < hi) {
    int I = L;
    int J = hi;
    const T pivot = items[(L + hi) >> 1];
    do {
      while (compare(items[I], pivot) < 0) ++I;
      while (compare(items[J], pivot) > 0) --J;
      if (I <= J) {
        if (I != J) std::swap(items[I], items[J]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) ClassicQuickSort(items, L, J, compare);
    L = I;
  }
}

// compare(a, b) returns <0, 0, >0.
template <class T, class Compare>
void ClassicQuickSort(std::vector<T>& items, Compare compare) {
  if (items.size() > 1) ClassicQuickSort(items, 0, static_cast<int>(items.size()) - 1, compare);
}

}  // namespace corvinel::rtl
