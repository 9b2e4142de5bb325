// The native partner of a ShiftReduce script object (and, extended, of a
// ShiftReduceEngine): the engine's LR parser and a stack of script values
// beside its state stack. Each shift pushes a LexToken; each reduction
// replaces the values of the production's right side by one value: a new
// TreeNode (ShiftReduce) or the answer of a script method (the engine), or
// one of those values passed up, as the production's action record says.
//
// The value stack is a script Vector, so that values that own objects stay
// correct when it grows (the run time re-points them).
#pragma once

#include <stdint.h>

#include <string>

#include "CShiftReduce.h"
#include "GrammarkitFrame.h"
#include "LexScannerPartner.h"

class ShiftReducePartner : public ZelkAss, public CShiftReduce {
 public:
  ShiftReducePartner();
  ~ShiftReducePartner() override;

  void Reset() override;
  void OnShift(const CLexToken& token) override;
  void OnDrop(int32_t count) override;
  void OnReduce(int32_t production) override;
  uint32_t ImageSize() override;
  void WriteImage(unsigned char*& cursor) override;
  void ReadImage(const unsigned char*& cursor, const unsigned char* end) override;

  // The local code this class reports parse errors under.
  virtual int32_t ParseErrorCode() const { return 3; }

  int32_t Depth() const;
  // The value d places below the top (0 = the top); null outside.
  Variable* ValueAt(int32_t d);
  // Moves the top value into the target; the stack keeps an empty value.
  void TakeTop(Variable& target);

  // Writes the trace line of a reduction.
  void TraceProduction(int32_t production);
  // Writes the parser stack, top first, after a parse error.
  void DumpStack();

  Processor* caller = nullptr;
  int32_t valid = 0;
  int32_t trace = 0;
  Variable fileName;
  bool hasFileName = false;
  int32_t lineOffset = 0;

 protected:
  // What the reduction of the right side leaves: with a node record the
  // children are taken out into `children` and true is answered; without
  // one the passed-up value (or nothing) is moved into `value`.
  bool TakeRightSide(int32_t production, Variable& children, Variable& value);
  // Cuts the stack to base + 1 values and puts the value on top.
  void ReplaceRightSide(int32_t production, Variable& value);

  Variable values;  // a Vector; the top is the last element
};

class ShiftReduceEnginePartner : public ShiftReducePartner {
 public:
  void OnReduce(int32_t production) override;
  int32_t ParseErrorCode() const override { return 2; }

  std::string method;  // the callback method's name, kept from one parse to the next
  // The object the callback runs on: the object ID of another object, which
  // keeps no count on it, or 0 for the parser's own object, found through
  // the join.
  int32_t objectID = 0;
};
