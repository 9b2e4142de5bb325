// The label table of the function being compiled.
#include "LabTable.h"

#include <string.h>

#include "ZelkError.h"
#include "ZelkHeap.h"

LabTable::LabTable() : Items(nullptr), Capacity(0), Count(0) { IncArray(); }

// The members start out empty because the assignment reads Capacity and frees Items.
LabTable::LabTable(const LabTable& other) : Items(nullptr), Capacity(0), Count(0) { *this = other; }

LabTable& LabTable::operator=(const LabTable& other) {
  if (this == &other) return *this;
  // If the allocation below fails, the table stays empty but keeps its old array.
  Count = 0;
  // The own array is kept when it is large enough, so a copy never shares
  // the other table's items.
  if (Capacity < other.Count) {
    int32_t wanted = other.Capacity;
    LabTableItem* items = (LabTableItem*)HMALLOC((int)(wanted * sizeof(LabTableItem)));
    if (!items) return *this;
    if (Items) HFREE(Items);
    Items = items;
    Capacity = wanted;
    memset(Items, 0, Capacity * sizeof(LabTableItem));
  }
  // An empty source may have no array at all, so nothing is copied from it.
  if (other.Count) memcpy(Items, other.Items, other.Count * sizeof(LabTableItem));
  Count = other.Count;
  return *this;
}

LabTable::~LabTable() {
  if (Items) HFREE(Items);
}

int LabTable::IncArray() {
  int32_t wanted = Capacity + kLabTableStep;
  LabTableItem* items = (LabTableItem*)(Items ? HREALLOC(Items, (int)(wanted * sizeof(LabTableItem)))
                                              : HMALLOC((int)(wanted * sizeof(LabTableItem))));
  if (!items) return 0;
  // Only the added tail is zeroed: growing from 10 to 20 clears items 10 to 19.
  memset(items + Capacity, 0, kLabTableStep * sizeof(LabTableItem));
  Items = items;
  Capacity = wanted;
  return 1;
}

int32_t LabTable::Insert(uint16_t label, int32_t position) {
  // Growth comes before the search, so a full table grows even for a label it already holds.
  if (Count >= Capacity && !IncArray()) return -1;
  for (int32_t i = 0; i < Count; i++) {
    if (Items[i].Label != label) continue;
    if (Items[i].Position < 0) Items[i].Position = position;
    else ZelkError(ERR_DUBLICATE_LABEL);
    // This is not the label's index: with three items it is 3, just what a new fourth label would
    // get.
    return Count;
  }
  Items[Count].Label = label;
  Items[Count].Position = position;
  return Count++;
}

// The pointer goes stale when a later Insert grows the array, which may move it.
LabTableItem* LabTable::Find(uint16_t label) {
  int32_t index = GetIndex(label);
  return index < 0 ? nullptr : &Items[index];
}

int32_t LabTable::GetIndex(uint16_t label) const {
  for (int32_t i = 0; i < Count; i++)
    if (Items[i].Label == label) return i;
  return -1;
}

LabTableItem* LabTable::Get(int32_t index) { return index >= 0 && index < Count ? &Items[index] : nullptr; }
