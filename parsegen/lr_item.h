// Grammar symbol codes and LR(1) items: the numbers that the grammar reader,
// the LR(1) construction, the parse table and the parse loop share.
//
// A symbol is one signed 16-bit code. Terminals are the scanner's token
// codes 0 .. 32766, and 32767 stands for the end of the input; nonterminals
// are -1, -2, … in the order their names first appear in the rules, and
// -32767 is the left side of the augmented start production. One sign bit
// thus tells terminals from nonterminals everywhere, with no symbol table
// between the scanner's codes and the parser's.
//
// An LR(1) item is one unsigned 32-bit word: the production number in bits
// 0-9, the dot position in bits 10-15 and the look-ahead terminal in bits
// 16-31. Packing the item into a word makes an item set a flat sorted array
// of words, which is compared and hashed as raw bytes, so two states meet in
// one hash look-up. The packing sets the grammar's limits: 1023 productions
// of at most 63 symbols.
#pragma once

#include <stdint.h>

#include "set.h"

enum : int32_t {
  kMaxTerminal = 32766,      // highest token code a grammar can use
  kEndOfInput = 32767,       // the terminal that the end of the input reads as
  kMinNonterminal = -32766,  // lowest code of a named nonterminal
  kAugmentedStart = -32767,  // left side of production 0
  kEmptyMarker = -32768,     // member of a FIRST set: the suffix can derive nothing
  kMaxProductions = 1023,    // production 0 included
  kMaxRightSide = 63,        // symbols on a right side
};

typedef uint32_t lr_item;
// Items in descending order: by look-ahead, then dot, then production.
typedef parsegen::set<uint32_t, parsegen::LsComp> item_set;
// Terminal codes (and the empty marker), descending.
typedef parsegen::set<short, parsegen::LsComp> symbol_set;

inline int32_t ItemProduction(lr_item item) { return static_cast<int32_t>(item & 0x3FF); }
inline int32_t ItemDot(lr_item item) { return static_cast<int32_t>((item >> 10) & 0x3F); }
inline int32_t ItemLookahead(lr_item item) { return static_cast<int32_t>(item >> 16); }
inline lr_item MakeItem(int32_t production, int32_t dot, int32_t lookahead) {
  return static_cast<lr_item>(production & 0x3FF) | static_cast<lr_item>(dot & 0x3F) << 10 |
         static_cast<lr_item>(lookahead & 0xFFFF) << 16;
}
// The same item with the dot one symbol further.
inline lr_item AdvanceDot(lr_item item) { return item + (1u << 10); }

// Production 0 before and after its only symbol, on the end of the input.
const lr_item kStartItem = 0x7FFF0000u;
const lr_item kAcceptItem = 0x7FFF0400u;
