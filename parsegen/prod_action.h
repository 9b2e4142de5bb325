// prod_action: what a reduction by one production builds.
//
// One record per production, at the production's number, in the parser's
// action vector. The record carries the production's left side and length
// as well, because a parser read from an image has no productions: the
// parse loop reduces from these two fields alone. The kind is a bit set; in
// a finished grammar every record is PA_START (production 0 only),
// PA_LEAVES, or PA_NODE | PA_LEAVES, and the other bits exist only while the
// rules are read. The leaves are 1-based positions on the right side whose
// values become the children of the node (or, without PA_NODE, are passed
// up). The head is packed on 2-byte boundaries: 14 bytes and then the leaf
// vector, 30 bytes in all.
#pragma once

#include <stdint.h>

#include "vector.h"

enum : uint32_t {
  PA_START = 1,       // the augmented start production
  PA_NO_ACTION = 2,   // an alternative read without its own action block (reading only)
  PA_NO_LEAVES = 4,   // an action block without leaf list (reading only)
  PA_LEAVES = 8,      // the leaf list is present
  PA_NODE = 16,       // the node code is present
};

#pragma pack(push, 2)
struct prod_action {
  uint32_t kind = 0;              // PA_* bits
  int16_t left = 0;               // code of the left side (kAugmentedStart for production 0)
  uint32_t length = 0;            // number of right-side symbols
  uint32_t code = 0;              // node code when kind has PA_NODE, else 0
  parsegen::vector<char> leaves;  // 1-based right-side positions, one signed byte each
};
#pragma pack(pop)
static_assert(sizeof(prod_action) == 30, "prod_action is a 30-byte record");
