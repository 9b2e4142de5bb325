// SDFA_DATA: a scanner compiled into fixed tables.
//
// The tokenizers that read rules texts cannot themselves be built
// from a rules text, so they run from fixed tables: per state one byte
// per character giving the next state (255: none), per state the accepted
// expression, per expression its action, and the exact keywords ended by an
// entry with a null text. The record is packed without gaps; a state number
// fits a byte, so a table holds at most 255 states.
//
// `CStaticTable` makes such a record at start-up from a list of rules in a
// small bootstrap notation, by the same construction as every other scanner
// (a complete build), so the tables are exactly the automaton of their rule
// list and read like it.
#pragma once

#include <stdint.h>

#include "re_action.h"
#include "string_t.h"
#include "vector.h"

typedef unsigned char TABLE_LINE[256];

enum : unsigned char { kStaticNoTransition = 255 };
enum : int32_t { kMaxStaticStates = 255 };

#pragma pack(push, 1)
struct SYM_ACT_PAIR {
  int32_t code;      // the keyword's token code
  uint32_t flags;    // its action flags
  const char* text;  // the keyword, or null for the entry that ends the list
};

struct SDFA_DATA {
  uint16_t NUMBER_OF_STATES;          // at most 255
  const TABLE_LINE* static_table;     // per state, the next state by character (255 none)
  const int32_t* fare_vector;         // per state, the accepted expression (-1 none)
  const re_action* re_action_vector;  // per expression, its action
  const SYM_ACT_PAIR* exact_re_vector;  // keywords, ended by a null text
};
#pragma pack(pop)

// One rule of a fixed table. The bootstrap notation: `\` escapes the next
// character (\n \t \r stand for line feed, tab and carriage return); [...]
// is a class (~ first negates; a-b ranges; escapes allowed); `.` is every
// character but the line feed; ( ) * + ? | are the operators (with the
// engine's precedence: concatenation loosest); anything else is itself.
struct SDFA_RULE {
  const char* expression;
  uint32_t flags;
  int32_t code;
};

class CStaticTable {
 public:
  // Builds the complete automaton of the rules (rule i is expression i) and
  // keeps the keywords (ended by a null text); refuses an automaton of more
  // than 255 states with the CDFA error 5.
  CStaticTable(const SDFA_RULE* rules, int32_t ruleCount, const SYM_ACT_PAIR* keywords);

  const SDFA_DATA& Data() const { return data; }

 private:
  CStaticTable(const CStaticTable&) = delete;
  CStaticTable& operator=(const CStaticTable&) = delete;

  parsegen::vector<char> lines;             // NUMBER_OF_STATES x 256 next states
  parsegen::vector<int32_t> fare;           // accepted expression per state
  parsegen::vector<re_action> actions;      // per expression
  parsegen::vector<string_t<char>> texts;   // the keyword texts that the entries point at
  parsegen::vector<SYM_ACT_PAIR> keywords;  // ended by a null text
  SDFA_DATA data;
};
