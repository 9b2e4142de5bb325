// The native-code generator: one pass of template copies over the byte
// code, with the code positions of all items computed beforehand so that
// forward jumps and the error target can be filled while copying.
#include "RGenerator.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include <platform/codearena.h>

#include "BCODE.h"
#include "OPDEF.h"
#include "ExprScan.h"
#include "RDouble.h"
#include "RFuse.h"
#include "RLoop.h"
#include "Owner.h"
#include "ZelkError.h"
#include "ZelkHeap.h"
#include "ZelkOps.h"

namespace {

int CompareTemplates(const void* a, const void* b) {
  int32_t x = static_cast<const RTemplate*>(a)->Opcode;
  int32_t y = static_cast<const RTemplate*>(b)->Opcode;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t EvenLength(int32_t op) { return (RTemplates[op].Length + 1) & ~1; }

void Report(int32_t code, int32_t line, const char* text) {
  if (Owner* owner = GetOwner()) owner->ZelkError(code, line, "RELGEN", text);
}

}  // namespace

RGenerator::RGenerator() {
  // The table is declared grouped by kind; the first generator of the
  // process sorts it so that record k describes opcode k.
  if (RTemplates[0].Opcode != 0) {
    qsort(RTemplates, kTemplateCount, sizeof(RTemplate), CompareTemplates);
    RLinkTemplates();
  }
}

RGenerator::~RGenerator() { Clear(); }

void RGenerator::Clear() {
  if (Code) CodeArenaFree(Code);
  if (Offsets) HFREE(Offsets);
  Code = nullptr;
  Offsets = nullptr;
  Length = 0;
  Size = 0;
}

void RGenerator::InnerError(int32_t line) { Report(ERR_INNER_ERROR, line, nullptr); }

int32_t RGenerator::AddZeroOp(int32_t op) {
  if (op < 0 || op >= kTemplateCount || !Code) {
    InnerError(__LINE__);
    return -1;
  }
  int32_t n = RTemplates[op].Length;
  if (Length + n >= Size - 1) {
    InnerError(__LINE__);
    return -1;
  }
  int32_t start = Length;
  memcpy(Code + Length, RTemplates[op].Code, n);
  RRelocateTemplate(op, Code + Length);
  Length += n;
  if (n & 1) Code[Length++] = 0x90;
  return start;
}

void RGenerator::Patch(int32_t start, const RPatch& patch, int32_t value) {
  uint32_t bits = (uint32_t)value;
  uint8_t* at = Code + start + patch.Position;
  for (int i = 0; i < 4; i++) at[i] = (uint8_t)(bits >> (8 * i));
}

// Base + (x + addend) * multiplier, computed without signed overflow.
void RGenerator::Put(int32_t start, const RPatch& patch, int32_t x) {
  uint32_t value = (uint32_t)patch.Base + ((uint32_t)x + (uint32_t)patch.Addend) * (uint32_t)patch.Multiplier;
  Patch(start, patch, (int32_t)value);
}

int RGenerator::AddOneOp(int32_t op, int32_t x) {
  int32_t p = AddZeroOp(op);
  if (p < 0) return 0;
  const RTemplate& t = RTemplates[op];
  // The operand of a jump or of the error target names an item. The end of
  // the code is no target either: nothing follows the last template, so
  // native code arriving there would run off its block.
  switch (op) {
    case BC_ONERROR: {
      int32_t value = x;
      if (x != -1) {
        if (x < 0 || x + 1 >= ItemCount) {
          InnerError(__LINE__);
          return 0;
        }
        value = (int32_t)(uintptr_t)(Code + Offsets[x + 1]);
      }
      Patch(p, t.Patches[0], value);
      return 1;
    }
    case BC_JMP:
    case BC_TJMP:
    case BC_FJMP:
      if (x < 0 || x >= ItemCount) {
        InnerError(__LINE__);
        return 0;
      }
      for (int32_t i = 0; i < t.PatchCount; i++)
        Patch(p, t.Patches[i], Offsets[x] - (p + t.Patches[i].Position) - 4);
      return 1;
    default:
      if (t.PatchCount <= 0) {
        InnerError(__LINE__);
        return 1;
      }
      for (int32_t i = 0; i < t.PatchCount; i++) Put(p, t.Patches[i], x);
      return 1;
  }
}

int RGenerator::AddTwoOp(int32_t op, int32_t a, int32_t b) {
  int32_t p = AddZeroOp(op);
  if (p < 0) return 0;
  const RTemplate& t = RTemplates[op];
  if (t.PatchCount != 2) {
    InnerError(__LINE__);
    return 1;
  }
  // Templates store the arguments last first.
  bool reversed = op > (int32_t)BC_TWOOPERAND && op < (int32_t)BC_THREEOPERAND;
  Put(p, t.Patches[0], reversed ? b : a);
  Put(p, t.Patches[1], reversed ? a : b);
  return 1;
}

int RGenerator::AddThreeOp(int32_t op, int32_t a, int32_t b, int32_t c) {
  int32_t p = AddZeroOp(op);
  if (p < 0) return 0;
  const RTemplate& t = RTemplates[op];
  if (t.PatchCount != 3) {
    InnerError(__LINE__);
    return 1;
  }
  bool reversed = op == (int32_t)BC_MESSAGE;
  Put(p, t.Patches[0], reversed ? c : a);
  Put(p, t.Patches[1], b);
  Put(p, t.Patches[2], reversed ? a : c);
  return 1;
}

int RGenerator::CreateRealCode(BCode& code) {
  if (Length || Code || Offsets) Clear();
  int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  if (count > 0 && !items) return 0;
  Offsets = static_cast<int32_t*>(HMALLOC((count + 1) * (int)sizeof(int32_t)));
  if (!Offsets) return 0;
  ItemCount = count;

  const std::vector<uint8_t> targets = Expression::JumpTargets(code);

  // Code positions of every item. An opcode outside the table did not come
  // from the compiler; generation stops before anything is copied. A fused
  // group's fast path comes first in the code of its first item. Code that
  // would be too long with the fast paths is laid out again without them.
  // A double expression's fast path comes before the group's, whose code
  // its failed checks enter.
  std::vector<RFusedGroup> groups((size_t)count);
  std::vector<RDoubleRegion> regions((size_t)count);
  for (int32_t i = 0; i < count; i++) {
    uint32_t op = items[i].Word & kOpcodeMask;
    if (!IsByteCodeOpcode(op) || (IsTwoItemCode(op) && i + 1 >= count)) {
      InnerError(__LINE__);
      Clear();
      return 0;
    }
    if (op >= BC_TWOOPERAND) i++;
  }
  std::vector<RLoop> loops;
  int32_t loopEnd = 0;
  for (int fuse = 1; fuse >= 0; fuse--) {
    Offsets[0] = EvenLength(BC_ENTER);
    int32_t groupEnd = 0, regionEnd = 0;
    for (int32_t i = 0; i < count; i++) {
      uint32_t op = items[i].Word & kOpcodeMask;
      int32_t prefix = 0;
      groups[i] = RFusedGroup();
      regions[i] = RDoubleRegion();
      if (fuse && i >= regionEnd) {
        regions[i] = RMatchDoubleRegion(code, i, targets.data());
        if (regions[i].Items) {
          prefix += regions[i].Length();
          regionEnd = i + (regions[i].Encloses ? 1 : regions[i].Items);
        }
      }
      if (fuse && i >= groupEnd) {
        groups[i] = RMatchGroup(code, i, targets.data());
        if (groups[i].Items) {
          prefix += groups[i].Length;
          groupEnd = i + groups[i].Items;
        }
      }
      Offsets[i + 1] = Offsets[i] + prefix + EvenLength((int32_t)op);
      if (op >= BC_TWOOPERAND) {
        Offsets[i + 2] = Offsets[i + 1];
        groups[i + 1] = RFusedGroup();
        regions[i + 1] = RDoubleRegion();
        i++;
      }
    }
    // The loops kept in registers follow the items, each entered by the
    // jump into its loop.
    if (fuse) loops = RMatchLoops(code, targets.data());
    else loops.assign((size_t)count, RLoop());
    loopEnd = Offsets[count];
    for (const RLoop& loop : loops)
      if (loop.Found()) loopEnd += loop.Length();
    if (loopEnd + 2 <= kMaxNativeCodeSize) break;
  }
  // The function value keeps the length in 16 bits: longer code could not
  // be recorded. It is refused without an error, so the function runs its
  // byte code in the main loop instead.
  if (loopEnd + 2 > kMaxNativeCodeSize) {
    Clear();
    return 0;
  }
  Size = loopEnd + 2;
  // Without pages for the code the function simply stays interpreted: no
  // error is raised, so the caller falls back to the main loop.
  Code = static_cast<uint8_t*>(CodeArenaReserve((size_t)Size));
  if (!Code) {
    Size = 0;
    return 0;
  }

  if (AddZeroOp(BC_ENTER) < 0) return 0;
  for (int32_t i = 0; i < count; i++) {
    int32_t op = (int32_t)(items[i].Word & kOpcodeMask);
    if (Length != Offsets[i]) {
      InnerError(__LINE__);
      return 0;
    }
    if (regions[i].Items) {
      const RDoubleRegion& region = regions[i];
      if (Length + region.Length() >= Size - 1) {
        InnerError(__LINE__);
        return 0;
      }
      REmitDoubleRegion(Code + Length, Length, region, Length + region.Length(), Offsets[i + region.Items]);
      Length += region.Length();
    }
    if (groups[i].Items) {
      const RFusedGroup& group = groups[i];
      if (Length + group.Length >= Size - 1) {
        InnerError(__LINE__);
        return 0;
      }
      int32_t target = group.Target >= 0 ? Offsets[group.Target] : 0;
      REmitGroup(Code + Length, Length, group, Length + group.Length, Offsets[i + group.Items], target);
      Length += group.Length;
    }
    int ok;
    if (op < (int32_t)BC_ONEOPERAND) {
      ok = AddZeroOp(op) >= 0;
    } else if (op < (int32_t)BC_TWOOPERAND) {
      ok = AddOneOp(op, items[i].Operand);
    } else if (op < (int32_t)BC_THREEOPERAND) {
      ok = AddTwoOp(op, (int32_t)items[i + 1].Word, items[i + 1].Operand);
      i++;
    } else {
      ok = AddThreeOp(op, items[i].Operand, (int32_t)items[i + 1].Word, items[i + 1].Operand);
      i++;
    }
    if (!ok) return 0;
  }
  // Each loop in registers after the items; the jump that enters the loop
  // goes to it, and its failed entry check on to the loop's own items.
  for (int32_t i = 0; i < count; i++) {
    const RLoop& loop = loops[i];
    if (!loop.Found()) continue;
    if (Length + loop.Length() >= Size - 1) {
      InnerError(__LINE__);
      return 0;
    }
    int32_t jump = Offsets[i + 1] - EvenLength(BC_JMP);
    const RTemplate& t = RTemplates[BC_JMP];
    for (int32_t k = 0; k < t.PatchCount; k++) Patch(jump, t.Patches[k], Length - (jump + t.Patches[k].Position) - 4);
    REmitLoop(Code + Length, Length, loop, Offsets);
    Length += loop.Length();
  }
  return Code && Length ? 1 : 0;
}
