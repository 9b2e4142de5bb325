/*
 * Orders, stores and searches the texts of a list. Both comparisons go through FoldCase, so
 * sorting and finding agree on which letters are the same. SortedPosition merely picks an index,
 * which the caller then hands to Insert.
 */
#include "controls/ListItems.h"

namespace zk::controls {

unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (unsigned char)(c + 0x20);
  return c;
}

int CompareFolded(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int d = (int)FoldCase((unsigned char)a[i]) - (int)FoldCase((unsigned char)b[i]);
    if (d) return d;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool StartsFolded(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (FoldCase((unsigned char)text[i]) != FoldCase((unsigned char)prefix[i])) return false;
  return true;
}

int ListItems::SortedPosition(const std::string& text) const {
  int low = 0, high = Count();
  while (low < high) {
    int middle = (low + high) / 2;
    // Halving the range relies on the items already standing in this order.
    if (CompareFolded(Items_[(size_t)middle].Text, text) <= 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

int ListItems::Insert(int index, const std::string& text) {
  ListItem item;
  item.Text = text;
  Items_.insert(Items_.begin() + index, item);
  return index;
}

int ListItems::Find(int start, const std::string& text, bool exact) const {
  int n = Count();
  if (start < 0 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    // k runs up to n, so the start item is tried last: start 2 of 4 visits 3, 0, 1, 2, and start
    // -1 visits 0 to 3.
    int i = (start + k) % n;
    const std::string& item = Items_[(size_t)i].Text;
    if (exact ? CompareFolded(item, text) == 0 : StartsFolded(item, text)) return i;
  }
  return -1;
}

}  // namespace zk::controls
