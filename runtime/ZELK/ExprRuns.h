// The expression runs of one code that the main loop computes whole
// (EXPRRUNS.cpp): per item, the run that begins there, so that the loop
// finds one with a single read.
#pragma once

#include <stdint.h>

#include <vector>

#include "ExprScan.h"

// A run's tree in evaluation order, with its variables.
struct ExprRun {
  enum { kMostVariables = 5, kMostNodes = 32 };
  std::vector<Expression::Node> Nodes;  // children before their parents
  int32_t Root = 0;
  int32_t Variables[kMostVariables];    // places of the distinct variables
  int32_t VariableCount = 0;
  int32_t HomeOf[kMostNodes];           // per variable node, its entry of Variables
  bool Ints = false, Doubles = false;
  bool Relation = false;                // the root is a comparison
  int32_t Last = 0;                     // the item of the root's operation
  uint32_t Jump = 0;                    // TJMP or FJMP taking a comparison's answer, or 0
  int32_t JumpTarget = 0;
};

struct ExprRunTable {
  std::vector<uint16_t> At;  // per item: 1 + the run that begins there, 0 for none
  std::vector<ExprRun> Runs;
};
