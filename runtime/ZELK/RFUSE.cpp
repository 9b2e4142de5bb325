// Fused instruction groups: recognising them in the byte code and writing
// their fast paths from the fragments of RTEMPL.cpp.
#include "RFuse.h"

#include <string.h>

#include "BCODE.h"
#include "Engine.h"
#include "ExprScan.h"
#include "OPDEF.h"
#include "RNative.h"
#include "RX86.h"
#include "Variable.h"

// The fragments and their holes, in order: S a slow exit, E the jump past
// the group, T the jump to the group's target, V the value offset of a
// frame register, P a parameter slot, K an int constant.
#define RFRAGMENTS(X)                                                                                        \
  X(ACC, "S") X(LVAR, "VS") X(LPAR, "PS") X(RVAR, "VS") X(RPAR, "PS") X(LACC, "SS") X(K_ADD, "K")            \
  X(K_SUB, "K") X(K_MUL, "K") X(K_BAND, "K") X(K_BOR, "K") X(K_BXOR, "K") X(K_LW, "K") X(K_GR, "K")         \
  X(K_LWEQ, "K") X(K_GREQ, "K") X(K_EQ, "K") X(K_NEQ, "K") X(K_REST, "K") X(M_ADD, "") X(M_SUB, "")         \
  X(M_MUL, "") X(M_BAND, "") X(M_BOR, "") X(M_BXOR, "") X(M_LW, "") X(M_GR, "") X(M_LWEQ, "") X(M_GREQ, "") \
  X(M_EQ, "") X(M_NEQ, "") X(INT, "") X(BOOL, "") X(TJ, "ET") X(FJ, "ET") X(END, "E") X(ADDAS, "VSK")       \
  X(SUBAS, "VSK") X(ASSIGN, "SSVS") X(DLVAR, "VS") X(DLPAR, "PS") X(DRVAR, "VS") X(DRPAR, "PS") X(DLACC, "SS")   \
  X(DK, "K") X(DONE, "S") X(DACC, "S") X(D_ADD, "") X(D_SUB, "") X(D_MUL, "") X(D_DIV, "S") X(D_LW, "S")       \
  X(D_GR, "S") X(D_LWEQ, "S") X(D_GREQ, "S") X(D_EQ, "S") X(D_NEQ, "S") X(DSTORE, "S")

#define FRAGMENT_SYMBOLS(name, holes)                                                                  \
  extern const uint8_t zf_##name[], zf_##name##_end[];                                                \
  extern const uint8_t zf_##name##_p0[] __attribute__((weak, visibility("hidden"))), zf_##name##_p1[] __attribute__((weak, visibility("hidden"))), \
      zf_##name##_p2[] __attribute__((weak, visibility("hidden"))), zf_##name##_p3[] __attribute__((weak, visibility("hidden")));
extern "C" {
RFRAGMENTS(FRAGMENT_SYMBOLS)
extern const uint32_t zk_rel_begin[], zk_rel_end[];
}

namespace {

#define FRAGMENT_ID(name, holes) kF_##name,
enum Fragment : int32_t { RFRAGMENTS(FRAGMENT_ID) kFragmentCount };

struct RFragment {
  const uint8_t* Code;
  const uint8_t* End;
  const char* Holes;
  const uint8_t* Holes_[4];  // where each hole begins
  uint16_t Length = 0;
  uint16_t Positions[4] = {};   // of the holes
  uint8_t References = 0;       // rel32 fields reaching out (the hand-over out-of-line routine)
  uint16_t ReferencePositions[4] = {};
};

#define FRAGMENT_ROW(name, holes) \
  {zf_##name, zf_##name##_end, holes, {zf_##name##_p0, zf_##name##_p1, zf_##name##_p2, zf_##name##_p3}},
RFragment Fragments[kFragmentCount] = {RFRAGMENTS(FRAGMENT_ROW)};

bool Linked = false;

void Link() {
  for (RFragment& f : Fragments) {
    f.Length = (uint16_t)(f.End - f.Code);
    for (size_t h = 0; h < strlen(f.Holes) && h < 4; h++) f.Positions[h] = (uint16_t)(f.Holes_[h] - f.Code);
    for (const uint32_t* at = zk_rel_begin; at < zk_rel_end; at++) {
      const uint8_t* field = reinterpret_cast<const uint8_t*>((uintptr_t)*at);
      if (field >= f.Code && field + 4 <= f.End && f.References < 4)
        f.ReferencePositions[f.References++] = (uint16_t)(field - f.Code);
    }
  }
  Linked = true;
}

using RX86::Put32;
uint32_t Get32(const uint8_t* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

uint32_t OpOf(const CodeItem& item) { return item.Word & kOpcodeMask; }

class Builder {
 public:
  explicit Builder(RFusedGroup& group) : Group(group) {}
  void Add(Fragment f, int32_t a = 0, int32_t b = 0) {
    if (Group.Count >= RFusedGroup::kMostFragments) {
      Overflowed = true;
      return;
    }
    Group.Fragments[Group.Count] = f;
    Group.Operands[Group.Count][0] = a;
    Group.Operands[Group.Count][1] = b;
    Group.Count++;
  }
  RFusedGroup& Group;
  bool Overflowed = false;
};

// The operation's fragment with a constant right operand, or with one in
// memory; -1 when the operation is not fused.
int32_t ConstantForm(uint32_t op) {
  switch (op) {
    case BC_ADD: return kF_K_ADD;
    case BC_SUB: return kF_K_SUB;
    case BC_MUL: return kF_K_MUL;
    case BC_BAND: return kF_K_BAND;
    case BC_BOR: return kF_K_BOR;
    case BC_BXOR: return kF_K_BXOR;
    case BC_LW: return kF_K_LW;
    case BC_GR: return kF_K_GR;
    case BC_LWEQ: return kF_K_LWEQ;
    case BC_GREQ: return kF_K_GREQ;
    case BC_EQ: return kF_K_EQ;
    case BC_NEQ: return kF_K_NEQ;
    case BC_REST: return kF_K_REST;
    default: return -1;
  }
}
int32_t MemoryForm(uint32_t op) {
  switch (op) {
    case BC_ADD: return kF_M_ADD;
    case BC_SUB: return kF_M_SUB;
    case BC_MUL: return kF_M_MUL;
    case BC_BAND: return kF_M_BAND;
    case BC_BOR: return kF_M_BOR;
    case BC_BXOR: return kF_M_BXOR;
    case BC_LW: return kF_M_LW;
    case BC_GR: return kF_M_GR;
    case BC_LWEQ: return kF_M_LWEQ;
    case BC_GREQ: return kF_M_GREQ;
    case BC_EQ: return kF_M_EQ;
    case BC_NEQ: return kF_M_NEQ;
    default: return -1;
  }
}
using Expression::IsRelation;
// The operation's fragment on two doubles in xmm0 and xmm1; -1 when it has
// none.
int32_t DoubleForm(uint32_t op) {
  switch (op) {
    case BC_ADD: return kF_D_ADD;
    case BC_SUB: return kF_D_SUB;
    case BC_MUL: return kF_D_MUL;
    case BC_DIV: return kF_D_DIV;
    case BC_LW: return kF_D_LW;
    case BC_GR: return kF_D_GR;
    case BC_LWEQ: return kF_D_LWEQ;
    case BC_GREQ: return kF_D_GREQ;
    case BC_EQ: return kF_D_EQ;
    case BC_NEQ: return kF_D_NEQ;
    default: return -1;
  }
}

// The end of a fast path: the result into the accumulator and a jump past
// the group, or for a comparison with a conditional jump after it, the
// jump itself. False when the path is too long.
void AddEnd(Builder& b, BCode& code, int32_t i, const uint8_t* targets, bool relation, bool& joined) {
  int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  joined = false;
  if (relation) {
    b.Add(kF_BOOL);
    uint32_t jump = i + 3 < count ? OpOf(items[i + 3]) : 0;
    if ((jump == BC_TJMP || jump == BC_FJMP) && !targets[i + 3] && items[i + 3].Operand >= 0 &&
        items[i + 3].Operand < count) {
      b.Add(jump == BC_TJMP ? kF_TJ : kF_FJ);
      b.Group.Target = items[i + 3].Operand;
      joined = true;
      return;
    }
  }
  b.Add(kF_END);
}

// left op right, from item i: the left operand at i (a variable or
// parameter pushed, or the accumulator pushed), the right one at i + 1, the
// operation at i + 2, and a conditional jump at i + 3 that may join. The
// int fast path comes first; where the operation has one on doubles, a
// double path follows it, which the int path's failed checks enter and
// whose own failed checks go to the group's templates.
bool MatchOperation(BCode& code, int32_t i, const uint8_t* targets, RFusedGroup& group) {
  int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  if (i + 2 >= count || targets[i + 1] || targets[i + 2]) return false;
  uint32_t left = OpOf(items[i]), right = OpOf(items[i + 1]), op = OpOf(items[i + 2]);
  if (left != BC_PUSHVAR && left != BC_PUSHPARVAR && left != BC_PUSH) return false;
  int32_t constant = 0;
  bool byConstant = right == BC_PUSHCONST && RIntConstant(code, items[i + 1].Operand, constant);
  if (!byConstant && right != BC_PUSHVAR && right != BC_PUSHPARVAR) return false;
  int32_t form = byConstant ? ConstantForm(op) : MemoryForm(op);
  // A remainder by 0 is error 10 and one by -1 needs the smallest int's
  // care: both stay with the operation's own code.
  if (op == BC_REST && (constant == 0 || constant == -1)) form = -1;
  bool relation = IsRelation(op);
  int32_t doubleForm = DoubleForm(op);
  // A comparison with the accumulator's own double on the left would have
  // to release it: that stays with the templates.
  if (relation && left == BC_PUSH) doubleForm = -1;
  if (form < 0 && doubleForm < 0) return false;

  Builder b(group);
  bool joined = false;
  if (form >= 0) {
    if (left == BC_PUSH) {
      b.Add(kF_LACC);
    } else {
      b.Add(kF_ACC);
      if (left == BC_PUSHVAR) b.Add(kF_LVAR, RNative::FrameValue(items[i].Operand));
      else b.Add(kF_LPAR, items[i].Operand);
    }
    if (right == BC_PUSHVAR) b.Add(kF_RVAR, RNative::FrameValue(items[i + 1].Operand));
    else if (right == BC_PUSHPARVAR) b.Add(kF_RPAR, items[i + 1].Operand);
    b.Add((Fragment)form, constant);
    if (!relation) b.Add(kF_INT);
    AddEnd(b, code, i, targets, relation, joined);
  }
  if (doubleForm >= 0) {
    group.DoubleStart = group.Count;
    b.Add(relation ? kF_ACC : kF_DACC);
    if (left == BC_PUSH) b.Add(kF_DLACC);
    else if (left == BC_PUSHVAR) b.Add(kF_DLVAR, RNative::FrameValue(items[i].Operand));
    else b.Add(kF_DLPAR, items[i].Operand);
    if (byConstant) b.Add(kF_DK, constant);
    else if (right == BC_PUSHVAR) b.Add(kF_DRVAR, RNative::FrameValue(items[i + 1].Operand));
    else b.Add(kF_DRPAR, items[i + 1].Operand);
    b.Add(kF_DONE);
    b.Add((Fragment)doubleForm);
    if (!relation) b.Add(kF_DSTORE);
    AddEnd(b, code, i, targets, relation, joined);
  }
  group.Items = joined ? 4 : 3;
  return !b.Overflowed;
}

// `v += k`, `v -= k` and `v = <accumulator>` on a frame variable.
bool MatchStore(BCode& code, int32_t i, const uint8_t* targets, RFusedGroup& group) {
  int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  if (i + 2 >= count || targets[i + 1] || targets[i + 2]) return false;
  uint32_t first = OpOf(items[i]), second = OpOf(items[i + 1]), op = OpOf(items[i + 2]);
  if (second != BC_LDVAR) return false;
  Builder b(group);
  int32_t constant = 0;
  if (first == BC_PUSHCONST && (op == BC_ADDAS || op == BC_SUBAS) &&
      RIntConstant(code, items[i].Operand, constant)) {
    b.Add(kF_ACC);
    b.Add(op == BC_ADDAS ? kF_ADDAS : kF_SUBAS, RNative::FrameValue(items[i + 1].Operand), constant);
  } else if (first == BC_PUSH && op == BC_ASSIGN) {
    b.Add(kF_ASSIGN, RNative::FrameValue(items[i + 1].Operand));
  } else {
    return false;
  }
  b.Add(kF_END);
  group.Items = 3;
  return true;
}

}  // namespace

bool RIntConstant(BCode& code, int32_t x, int32_t& value) {
  Variable* constant = code.GetConstant(x);
  if (!constant || constant->GetType() != ZV_INT) return false;
  value = constant->GetLong();
  return true;
}

RFusedGroup RMatchGroup(BCode& code, int32_t i, const uint8_t* targets) {
  if (!Linked) Link();
  RFusedGroup group;
  if (!MatchOperation(code, i, targets, group)) {
    group = RFusedGroup();
    if (!MatchStore(code, i, targets, group)) return RFusedGroup();
  }
  int32_t length = 0;
  for (int32_t f = 0; f < group.Count; f++) length += Fragments[group.Fragments[f]].Length;
  group.Length = (length + 1) & ~1;
  return group;
}

void REmitGroup(uint8_t* at, int32_t position, const RFusedGroup& group, int32_t slow, int32_t end,
                int32_t target) {
  // The int path's failed checks enter the double path, where there is
  // one; the double path's go to the templates.
  int32_t doubleStart = slow;
  if (group.DoubleStart > 0) {
    doubleStart = position;
    for (int32_t f = 0; f < group.DoubleStart; f++) doubleStart += Fragments[group.Fragments[f]].Length;
  }
  int32_t p = 0;
  for (int32_t f = 0; f < group.Count; f++) {
    const RFragment& fragment = Fragments[group.Fragments[f]];
    int32_t exit = group.DoubleStart >= 0 && f < group.DoubleStart ? doubleStart : slow;
    uint8_t* copy = at + p;
    memcpy(copy, fragment.Code, fragment.Length);
    uint32_t distance = (uint32_t)((uintptr_t)fragment.Code - (uintptr_t)copy);
    for (int r = 0; r < fragment.References; r++) {
      uint8_t* field = copy + fragment.ReferencePositions[r];
      Put32(field, Get32(field) + distance);
    }
    int operand = 0;
    for (int h = 0; fragment.Holes[h]; h++) {
      uint8_t* field = copy + fragment.Positions[h];
      int32_t next = position + p + fragment.Positions[h] + 4;  // the code position after the field
      switch (fragment.Holes[h]) {
        case 'S': Put32(field, (uint32_t)(exit - next)); break;
        case 'E': Put32(field, (uint32_t)(end - next)); break;
        case 'T': Put32(field, (uint32_t)(target - next)); break;
        default: Put32(field, (uint32_t)group.Operands[f][operand++]); break;
      }
    }
    p += fragment.Length;
  }
  if (p & 1) at[p] = 0x90;
}
