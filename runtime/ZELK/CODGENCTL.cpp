// The control statements of the code generator (if, for, while, do,
// switch, return, labels and goto, onerror, rollback) and the check that
// runs over the finished code of every function: labels and loop exits are
// resolved, variable operands become frame slots, jumps are threaded and the
// push count is taken.
#include <stdio.h>
#include <string.h>

#include "CodeGenerator.h"
#include "Token.h"
#include "Tree.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Label entries are jumped to through the complement of their index, and
// the complements from -32765 down are the markers; so a function holds
// fewer labels than that.
const int32_t kMaxLabels = -kFallThroughMarker - 1;

uint32_t OpcodeOf(const CodeItem& item) { return item.Word & kOpcodeMask; }

bool IsJump(uint32_t code) { return code == BC_JMP || code == BC_TJMP || code == BC_FJMP; }

bool IsPush(uint32_t code) {
  switch (code) {
    case BC_PUSH:
    case BC_PUSHTHIS:
    case BC_PUSHVAR:
    case BC_PUSHCONST:
    case BC_PUSHPARVAR:
    case BC_PUSHGLOBVAR:
    case BC_PUSHTHISMEMBER:
    case BC_PUSHCLASSMEMBER:
    case BC_PUSHMEMBER:
      return true;
    default:
      return false;
  }
}

bool UsesObject(uint32_t code) {
  return code == BC_LDTHIS || code == BC_PUSHTHIS || code == BC_LDTHISMEMBER || code == BC_PUSHTHISMEMBER;
}

// Instructions of the code, a two-item instruction as one step.
int32_t Step(const CodeItem* items, int32_t index) {
  return index + (OpcodeOf(items[index]) >= BC_TWOOPERAND ? 2 : 1);
}

bool IsEmptyNode(const Tree& tree) { return tree.GetType() == TREE_EMPTY; }

}  // namespace

// ---------------------------------------------------------------- statements

void CodeGenerator::GenerateIF(Tree& tree) {
  Tree* condition = Child(tree, 0);
  Tree* then = Child(tree, 1);
  Tree* otherwise = Child(tree, 2);
  if (!condition || !then || !otherwise) return;
  uint16_t line = tree.GetDebug();
  Generate(*condition);
  int32_t toElse = Emit(BC_FJMP, 0, line);
  Generate(*then);
  int32_t toEnd = Emit(BC_JMP, 0, line);
  SetOperand(toElse, toEnd + 1);
  Generate(*otherwise);
  SetOperand(toEnd, Here());
}

// An empty condition means "always": the loop jumps back unconditionally
// instead of testing whatever the accumulator holds.
void CodeGenerator::CloseLoop(Tree& condition, int32_t target, uint16_t line) {
  if (IsEmptyNode(condition)) {
    Emit(BC_JMP, target, line);
    return;
  }
  Generate(condition);
  Emit(BC_TJMP, target, line);
}

void CodeGenerator::GenerateFOR(Tree& tree) {
  Tree* init = Child(tree, 0);
  Tree* condition = Child(tree, 1);
  Tree* step = Child(tree, 2);
  Tree* body = Child(tree, 3);
  if (!init || !condition || !step || !body) return;
  uint16_t line = tree.GetDebug();
  Generate(*init);
  int32_t toTest = Emit(BC_JMP, 0, line);
  Generate(*body);
  int32_t next = Here();
  Generate(*step);
  SetOperand(toTest, Here());
  CloseLoop(*condition, toTest + 1, line);
  CheckBreakContinue(next, toTest);
}

void CodeGenerator::GenerateWHILE(Tree& tree) {
  Tree* condition = Child(tree, 0);
  Tree* body = Child(tree, 1);
  if (!condition || !body) return;
  uint16_t line = tree.GetDebug();
  int32_t toTest = Emit(BC_JMP, 0, line);
  Generate(*body);
  SetOperand(toTest, Here());
  int32_t next = Here();
  CloseLoop(*condition, toTest + 1, line);
  CheckBreakContinue(next, toTest);
}

void CodeGenerator::GenerateDO(Tree& tree) {
  Tree* body = Child(tree, 0);
  Tree* condition = Child(tree, 1);
  if (!body || !condition) return;
  uint16_t line = tree.GetDebug();
  int32_t start = Here();
  Generate(*body);
  int32_t next = Here();
  CloseLoop(*condition, start, line);
  CheckBreakContinue(next, start);
}

void CodeGenerator::ResolveMarker(int32_t start, int32_t marker, int32_t target) {
  const CodeItem* items = CurCode ? CurCode->GetCodeArray() : nullptr;
  for (int32_t i = start < 0 ? 0 : start; i < Here(); i = Step(items, i)) {
    CodeItem& item = *ItemAt(i);
    if (OpcodeOf(item) == BC_JMP && item.Operand == marker) item.Operand = target;
  }
}

void CodeGenerator::CheckBreakContinue(int32_t continueTarget, int32_t start) {
  ResolveMarker(start, kBreakMarker, Here());
  ResolveMarker(start, kContinueMarker, continueTarget);
}

void CodeGenerator::GenerateSWITCH(Tree& tree) {
  uint16_t line = tree.GetDebug();
  Tree* selector = Child(tree, 0);
  if (!selector) return;

  // The selector is kept in a local that no source text can name.
  char hidden[24];
  snprintf(hidden, sizeof hidden, "_?%d?_", (int)Here());
  int32_t local = CurCode->AddVariable(LOCAL, Token::GetNameID(hidden), 0).Index;
  Generate(*selector);
  AddPush(selector->GetDebug());
  Emit(BC_LDVAR, local, line);
  int32_t stored = Emit(BC_ASSIGN, 1, line);

  int32_t fallThrough = -1;  // the jump at the end of the previous case body
  int32_t count = tree.NumbChilds();
  for (int32_t i = 1; i < count && !ErrorActive(); i++) {
    Tree& part = *tree.GetChilds()[i];
    if (IsOperator(part, CMD_CASE)) {
      uint16_t caseLine = part.GetDebug();
      Tree* value = Child(part, 0);
      if (!value) return;
      Generate(*value);
      AddPush(value->GetDebug());
      Emit(BC_LDVAR, local, caseLine);
      AddPush(caseLine);
      Emit(BC_EQ, 2, caseLine);
      int32_t toNext = Emit(BC_FJMP, 0, caseLine);
      SetOperand(fallThrough, Here());
      fallThrough = -1;
      for (int32_t k = 1; k < part.NumbChilds() && !ErrorActive(); k++) Generate(*part.GetChilds()[k]);
      if (i != count - 1) {
        int32_t last = LastInstruction();
        const CodeItem* item = ItemAt(last);
        bool leaves = item && OpcodeOf(*item) == BC_JMP && item->Operand >= 0 && item->Operand != Here();
        if (!leaves) fallThrough = Emit(BC_JMP, kFallThroughMarker, caseLine);
      }
      SetOperand(toNext, Here());
    } else if (IsOperator(part, CMD_DEFAULT)) {
      SetOperand(fallThrough, Here());
      fallThrough = -1;
      for (int32_t k = 0; k < part.NumbChilds() && !ErrorActive(); k++) Generate(*part.GetChilds()[k]);
    }
  }
  if (stored >= 0) ResolveMarker(stored + 1, kBreakMarker, Here());
}

void CodeGenerator::GenerateRETURN(Tree& tree) {
  uint16_t line = tree.GetDebug();
  if (tree.NumbChilds() && !IsEmptyNode(*tree.GetChilds()[0])) {
    Generate(*tree.GetChilds()[0]);
    Emit(BC_TRETURN, 0, line);
  } else {
    Emit(BC_CRETURN, 0, line);
  }
}

bool CodeGenerator::RoomForLabel() {
  if (Labels.GetCount() < kMaxLabels) return true;
  ZelkError(ERR_TOO_LENGTH_CODE);
  return false;
}

void CodeGenerator::AddLabel(Tree& tree) {
  Tree* name = Child(tree, 0);
  if (!name) return;
  if (!IsName(*name)) {
    Emit(BC_NOP, 0, tree.GetDebug());
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  // A label placed after jumps to it is in the table already and needs no
  // room of its own.
  if (Labels.GetCount() >= kMaxLabels && !Labels.Find(NameOf(*name)) && !RoomForLabel()) return;
  if (Labels.Insert(NameOf(*name), Here()) < 0) ZelkError(ERR_OUT_OF_MEMORY);
}

void CodeGenerator::GenerateGOTO(Tree& tree) {
  Tree* name = tree.NumbChilds() ? tree.GetChilds()[0] : nullptr;
  if (!name || !IsName(*name)) {
    Emit(BC_NOP, 0, tree.GetDebug());
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  uint16_t line = name->GetDebug();
  uint16_t label = NameOf(*name);
  int32_t index = Labels.GetIndex(label);
  if (index >= 0) {
    int32_t position = Labels.Get(index)->Position;
    Emit(BC_JMP, position >= 0 ? position : ~index, line);
    return;
  }
  if (!RoomForLabel()) return;
  index = Labels.Insert(label, -(Here() + 1));
  if (index < 0) {
    // The complement of -1 would be the valid target 0.
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  Emit(BC_JMP, ~index, line);
}

void CodeGenerator::GenerateONERROR(Tree& tree) {
  uint16_t line = tree.GetDebug();
  int32_t over = Emit(BC_JMP, 0, line);
  Emit(BC_ONERROR, -1, line);
  for (int32_t i = 0; i < tree.NumbChilds() && !ErrorActive(); i++) Generate(*tree.GetChilds()[i]);
  SetOperand(over, Here());
  Emit(BC_ONERROR, over, line);
}

void CodeGenerator::GenerateROLLBACK(Tree& tree) { Emit(BC_ROLLBACK, 0, tree.GetDebug()); }

// ---------------------------------------------------------------- the code check

int32_t CodeGenerator::CheckCode() {
  BCode& code = *CurCode;
  CodeItem* items = code.GetCodeArray();
  int32_t length = code.GetCodeLen();

  // Whether the function uses its object decides the parameter offset, so
  // it is known before any operand is changed.
  for (int32_t i = 0; i < length; i = Step(items, i))
    if (UsesObject(OpcodeOf(items[i]))) code.SetMethod();
  const int32_t paramOffset = code.GetParamOffset();
  const int32_t globalOffset = code.GetGlobalOffset();
  const int32_t memberOffset = code.GetMemberOffset();

  int32_t pushes = 0;
  for (int32_t i = 0; i < length; i = Step(items, i)) {
    CodeItem& item = items[i];
    uint32_t op = OpcodeOf(item);
    if (IsPush(op)) pushes++;
    switch (op) {
      case BC_LDPARVAR:
      case BC_PUSHPARVAR:
        item.Operand += paramOffset;
        break;
      case BC_LDGLOBVAR:
      case BC_PUSHGLOBVAR:
        item.Operand += globalOffset;
        break;
      case BC_LDTHISMEMBER:
      case BC_PUSHTHISMEMBER:
        item.Operand += memberOffset;
        break;
      case BC_JMP:
        if (item.Operand < 0) {
          const LabTableItem* label = Labels.Get(~item.Operand);
          if (label && label->Position >= 0) {
            item.Operand = label->Position;
          } else {
            LineOverride = code.GetDebug((uint16_t)i);
            ZelkError(ERR_UNKNOWN_LABEL);
          }
        }
        break;
      case BC_TJMP:
      case BC_FJMP:
        if (item.Operand < 0) {
          LineOverride = code.GetDebug((uint16_t)i);
          ZelkError(ERR_SYNTAX_ERROR);
        }
        break;
      default:
        break;
    }
  }

  // Jump threading. Only operands that really change count, so a jump that
  // reaches itself ends the passes; and every pass leaves equivalent code,
  // so the bound (enough for any chain of jumps) is only a safeguard.
  bool pastEnd = false;
  bool changed = true;
  for (int32_t pass = 0; changed && pass <= length + 1; pass++) {
    changed = false;
    for (int32_t j = 0; j < length; j = Step(items, j)) {
      CodeItem& item = items[j];
      uint32_t op = OpcodeOf(item);
      if (!IsJump(op)) continue;
      int32_t target = item.Operand;
      if (op == BC_JMP && target == j + 1) {
        item.Word = BC_NOP;
        item.Operand = 0;
        changed = true;
        continue;
      }
      if (target < 0) continue;  // reported above
      if (target >= length) {
        pastEnd = true;
        continue;
      }
      const CodeItem& at = items[target];
      uint32_t there = OpcodeOf(at);
      int32_t threaded = target;
      if (there == BC_JMP || there == op) threaded = at.Operand;
      else if ((op == BC_TJMP && there == BC_FJMP) || (op == BC_FJMP && there == BC_TJMP)) threaded = target + 1;
      if (threaded != target) {
        item.Operand = threaded;
        changed = true;
      }
    }
  }
  if (pastEnd) {
    int32_t last = LastInstruction();
    int32_t line = last >= 0 ? code.GetDebug((uint16_t)last) : -1;
    Emit(BC_CRETURN, 0, line < 0 ? 0xFFFF : (uint16_t)line);
  }
  if (!ErrorActive()) code.RemoveNOP();

  // What directly follows an unconditional jump and is only a jump or a
  // filler is never reached, unless something jumps to it (a jump to its
  // own label stays a target after threading, and the error target of an
  // onerror names the jump that passes over the handler).
  items = code.GetCodeArray();
  length = code.GetCodeLen();
  KnownInstruction = 0;
  if (!items || !length) return pushes;
  char* reached = (char*)HMALLOC(length + 1);
  if (!reached) return pushes;
  memset(reached, 0, length + 1);
  for (int32_t i = 0; i < length; i = Step(items, i)) {
    uint32_t op = OpcodeOf(items[i]);
    int32_t target = items[i].Operand;
    if (IsJump(op) && target >= 0 && target <= length) reached[target] = 1;
    if (op == BC_ONERROR && target >= 0 && target < length) {
      reached[target] = 1;
      reached[target + 1] = 1;
    }
  }
  for (int32_t i = 0; i < length;) {
    int32_t next = Step(items, i);
    if (OpcodeOf(items[i]) == BC_JMP) {
      while (next < length && !reached[next] &&
             (OpcodeOf(items[next]) == BC_JMP || OpcodeOf(items[next]) == BC_NOP)) {
        items[next].Word = BC_NOP;
        items[next].Operand = 0;
        next++;
      }
    }
    i = next;
  }
  HFREE(reached);
  return pushes;
}
