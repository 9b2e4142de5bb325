// set_t: the GUI's small sorted set of values (the event tables of script
// windows, the custom-control parts of a window).
//
// The elements are kept in ascending order without repeats in one array, so
// that membership is a binary search and a walk meets them sorted; the
// sets are small and change seldom. Failures are set_exception: 1 "Out of
// set range" for an index outside the set, 2 "Out of memory", 3 "Iterator
// out of set range" for an iterator moved or read beyond the end.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "GuiString.h"

template <class T>
class set_t {
 public:
  // Adds the value; false when it was there already.
  bool insert(const T& value) {
    auto at = std::lower_bound(items.begin(), items.end(), value);
    if (at != items.end() && !(value < *at)) return false;
    try {
      items.insert(at, value);
    } catch (const std::bad_alloc&) {
      throw set_exception(set_exception::OUT_OF_MEMORY);
    }
    return true;
  }
  // Removes the value; false when it was not there.
  bool remove(const T& value) {
    auto at = std::lower_bound(items.begin(), items.end(), value);
    if (at == items.end() || value < *at) return false;
    items.erase(at);
    return true;
  }
  bool contains(const T& value) const { return std::binary_search(items.begin(), items.end(), value); }
  // The position of the element equal to the value, -1 when there is none.
  int32_t find(const T& value) const {
    auto at = std::lower_bound(items.begin(), items.end(), value);
    if (at == items.end() || value < *at) return -1;
    return static_cast<int32_t>(at - items.begin());
  }
  // Room for `count` elements without growing (sets that grow by a fixed
  // step set their room themselves).
  void reserve(int32_t count) {
    try {
      items.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      throw set_exception(set_exception::OUT_OF_MEMORY);
    } catch (const std::length_error&) {
      throw set_exception(set_exception::OUT_OF_MEMORY);
    }
  }
  int32_t capacity() const { return static_cast<int32_t>(items.capacity()); }
  int32_t size() const { return static_cast<int32_t>(items.size()); }
  void clear() { items.clear(); }
  // The element at a position of the sorted order.
  const T& at(int32_t index) const {
    if (index < 0 || index >= size()) throw set_exception(set_exception::OUT_OF_RANGE);
    return items[static_cast<size_t>(index)];
  }

  // A walk over the elements in order.
  class iterator {
   public:
    iterator(const set_t* s, int32_t i) : owner(s), index(i) {}
    const T& operator*() const {
      if (index < 0 || index >= owner->size()) throw set_exception(set_exception::ITERATOR_OUT_OF_RANGE);
      return owner->items[static_cast<size_t>(index)];
    }
    iterator& operator++() {
      if (index >= owner->size()) throw set_exception(set_exception::ITERATOR_OUT_OF_RANGE);
      ++index;
      return *this;
    }
    bool operator!=(const iterator& other) const { return index != other.index; }
    bool operator==(const iterator& other) const { return index == other.index; }

   private:
    const set_t* owner;
    int32_t index;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

 private:
  std::vector<T> items;  // ascending, no repeats
};
