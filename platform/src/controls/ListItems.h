// The items of a list box without its window: texts with a value and a
// selected flag, the order of a sorted list, and the searches by text.
//
// Texts compare without case: Windows-1252 letters are folded to lower case
// (the accented capitals 0xC0-0xDE but 0xD7 to 0xE0-0xFE) and the bytes are
// then compared as unsigned. The combo box keeps its list in a list box and
// so shares these rules.
#ifndef ZELK_PLATFORM_CONTROLS_LISTITEMS_H
#define ZELK_PLATFORM_CONTROLS_LISTITEMS_H

#include <windows.h>

#include <string>
#include <vector>

namespace zk::controls {

// Folds one Windows-1252 character to lower case.
unsigned char FoldCase(unsigned char c);
// <0, 0, >0 as a sorts before, with or after b, case ignored.
int CompareFolded(const std::string& a, const std::string& b);
// Whether `text` begins with `prefix`, case ignored.
bool StartsFolded(const std::string& text, const std::string& prefix);

struct ListItem {
  std::string Text;
  LPARAM Data = 0;
  bool Selected = false;
};

class ListItems {
 public:
  int Count() const { return (int)Items_.size(); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  ListItem& operator[](int index) { return Items_[(size_t)index]; }
  const ListItem& operator[](int index) const { return Items_[(size_t)index]; }

  // Where a sorted list puts the text: after the items equal to it.
  int SortedPosition(const std::string& text) const;
  // Inserts at the index (Count() appends); answers the index.
  int Insert(int index, const std::string& text);
  void Remove(int index) { Items_.erase(Items_.begin() + index); }
  void Clear() { Items_.clear(); }

  // The first item after `start` (then from the top) whose text begins
  // with (exact: equals) `text`; -1 when none. A start outside the items
  // searches from the top.
  int Find(int start, const std::string& text, bool exact) const;

 private:
  std::vector<ListItem> Items_;
};

}  // namespace zk::controls

#endif
