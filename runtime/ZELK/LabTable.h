// LabTable: the labels of the function being compiled. Each item pairs a
// label's name ID with the index of the instruction it stands before, or
// with a negative number while the label has only been jumped to. A goto
// to a label not yet placed jumps to the bitwise complement of the label's
// item index, which the code check replaces by the position once every
// label is known. Functions have few labels, so the items are one array on
// the run-time heap searched linearly; it grows by ten zeroed items.
#pragma once

#include <stdint.h>

struct LabTableItem {
  LabTableItem() : Label(0), Position(0) {}

  uint16_t Label;    // name ID of the label
  int32_t Position;  // index of the labelled instruction; negative while unplaced
};

enum : int32_t { kLabTableStep = 10 };  // items the table starts with and grows by

class LabTable {
 public:
  // Room for ten zeroed items; capacity 0 when the heap fails.
  LabTable();
  // A table of its own with the same items.
  LabTable(const LabTable& other);
  LabTable& operator=(const LabTable& other);
  ~LabTable();

  // Places or records a label. A label already present takes a position
  // when it had none (error 66 when it was placed already) and the answer is
  // the item count; a new label is appended and the answer is its index. -1
  // when the table is full and cannot grow (nothing is added).
  int32_t Insert(uint16_t label, int32_t position);
  LabTableItem* Find(uint16_t label);
  int32_t GetIndex(uint16_t label) const;
  // Null outside 0 to count - 1.
  LabTableItem* Get(int32_t index);
  void Clear() { Count = 0; }
  int32_t GetCount() const { return Count; }

 private:
  // 1 after growing by ten zeroed items, 0 when the heap fails (unchanged).
  int IncArray();

  LabTableItem* Items;  // on the run-time heap
  int32_t Capacity;     // items allocated
  int32_t Count;        // items in use
};
