// CParseTable: the states of an LR(1) automaton and the index that finds a
// state by its item set.
//
// States are identified by their complete item sets, look-aheads included
// (canonical LR(1): no two states with the same core are merged). The index
// keys each state by the raw bytes of its sorted item set, 4 bytes per item,
// compared in full whatever their length, so equal sets meet in one hash
// look-up and different sets never do. Its item list runs in state order,
// so item n holds the items of state n. A table read from an image has no
// index: all its states are built and their items are never needed again.
//
// State numbers are 16-bit and a shift must stay a positive 16-bit action,
// so a table holds at most 32767 states; a grammar whose automaton grows
// beyond that is refused rather than given actions that read wrongly.
#pragma once

#include <stdint.h>

#include "CHashTable.h"
#include "lr_item.h"
#include "parse_state.h"
#include "vector.h"

class CParseTable {
 public:
  class class_exception : public exception_base {
   public:
    explicit class_exception(int32_t code) : exception_base(code) {}
    const char* GetMessageText() const override;
  };

  enum { kBadImage = 1, kTooManyStates = 2 };
  enum : int32_t { kMaxStates = 32767 };

  CParseTable() {}
  virtual ~CParseTable() {}

  virtual uint32_t ImageSize() const;
  virtual void WriteImage(unsigned char*& cursor) const;
  // Reads the states of an image from [cursor, end) in place of this
  // table's and advances the cursor; every count is checked against the
  // bytes that remain and every target against the state count. A damaged
  // image leaves the table as it was.
  virtual void ReadImage(const unsigned char*& cursor, const unsigned char* end);

  // The number of the state with these items, added (not built) when new.
  int32_t FindOrAddState(const item_set& items);
  // Appends an empty state; answers its number.
  int32_t AddState();
  void GetStateItems(int32_t s, item_set& out) const;

  int32_t Count() const { return states.Length(); }
  parse_state& State(int32_t s) { return states.At(s); }
  const parse_state& State(int32_t s) const { return states.At(s); }

  // Destroys every state and empties the index.
  void Clear();
  // Takes over the states of another table (one read from an image).
  void Adopt(CParseTable& other);

 private:
  CParseTable(const CParseTable&) = delete;
  CParseTable& operator=(const CParseTable&) = delete;

  parsegen::vector<parse_state> states;  // by state number
  CIndexedHashTable index;               // item-set bytes -> state number; item n is state n
};
