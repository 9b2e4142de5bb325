// The native partner of a SymbolTable script object: a table of distinct
// texts, each numbered in the order it was first inserted (0, 1, 2, … until
// Clear). Scanners given the table enter the texts of their id-flag tokens
// into it and hand out the numbers.
#pragma once

#include "CHashTable.h"
#include "GrammarkitFrame.h"

class SymbolTablePartner : public ZelkAss {
 public:
  CIndexedHashTable table;
};
