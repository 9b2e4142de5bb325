// The expression runs of one code that the main loop computes whole
// (EXPRRUNS.cpp): per item, the run that begins there, so that the loop
// finds one with a single read.
#pragma once

#include <stdint.h>

#include <vector>

#include "ExprScan.h"

// A run's tree as the loop computes it: the variables' values in the first
// slots, the constants after them, and one step per operation, each
// writing a slot of its own, children before their parents. Only the
// operations are walked, with their operands' slots read from the step.
struct ExprStep {
  enum Kind : uint8_t { kAdd, kSub, kMul, kDiv, kRest, kBitAnd, kBitOr, kBitXor, kNegate,
                        kLess, kGreater, kLessEq, kGreaterEq, kEqual, kUnequal };
  Kind What = kAdd;
  uint8_t Left = 0, Right = 0, Into = 0;
};

struct ExprRun {
  enum { kMostVariables = 5, kMostNodes = 32 };
  int32_t Variables[kMostVariables];    // places of the distinct variables
  int32_t VariableCount = 0;
  int32_t Constants[kMostNodes];        // the int constants, in the slots after the variables
  int32_t ConstantCount = 0;
  ExprStep Steps[kMostNodes];
  int32_t StepCount = 0;
  int32_t Result = 0;                   // the slot of the value left or stored
  bool Ints = false, Doubles = false;
  bool Relation = false;                // the last step is a comparison
  uint32_t Joined = 0;                  // BC_LAND or BC_LOR joining it to the accumulator's boolean
  int32_t After = 0;                    // the item after the run
  uint32_t Jump = 0;                    // TJMP or FJMP taking a comparison's answer, or 0
  int32_t JumpTarget = 0;
  // A result stored into a frame variable by `PUSH; LDVAR; op` (ASSIGN or
  // op=): the operation, the variable, and the item after the store; 0 for
  // none (a parameter, whose register's mode the handler follows, included).
  uint32_t Store = 0;
  int32_t Destination = 0;
  int32_t StoreEnd = 0;
};

struct ExprRunTable {
  std::vector<uint16_t> At;  // per item: 1 + the run that begins there, 0 for none
  std::vector<ExprRun> Runs;
  bool Joined = false;       // some run begins at the push of the accumulator
};
