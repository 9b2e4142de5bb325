// Double expressions of the native-code generator: recognising a run of
// items that forms one expression, and writing its fast path as machine
// code (a small encoder of the few x86 instructions it needs).
#include "RDouble.h"

#include <string.h>

#include "BCODE.h"
#include "DoubleBlocks.h"
#include "Engine.h"
#include "ExprScan.h"
#include "OPDEF.h"
#include "RNative.h"
#include "RX86.h"
#include "Variable.h"

extern "C" RNATIVE_HIDDEN int32_t RDoubleList;

namespace {

using namespace Expression;
using namespace RX86;

// Where native code finds a variable: a frame variable by its value's
// offset from the frame base, a parameter by its place (which the register
// address is computed from).
int32_t NativeOffset(int32_t place) { return IsParameter(place) ? place : RNative::FrameValue(place); }

// The thread's list of double blocks, field by field.
constexpr int32_t kHead = (int32_t)offsetof(DoubleBlocks::ThreadList, Head);
constexpr int32_t kCount = (int32_t)offsetof(DoubleBlocks::ThreadList, Count);
constexpr int32_t kArmed = (int32_t)offsetof(DoubleBlocks::ThreadList, CleanupArmed);

// ---------------------------------------------------------------- the fast path

class Writer {
 public:
  Writer(const Match& match, RDoubleRegion& region)
      : M(match), E(region), Dest(NativeOffset(match.Destination)) {}

  // False when the expression needs more registers than there are.
  bool Write() {
    // Every variable read is loaded once, into a register (a slot for
    // ints) of its own.
    for (const Node& n : M.Nodes)
      if (n.What == Node::kVariable && Home(NativeOffset(n.Place)) < 0) {
        if (Homes.size() >= 5) return false;
        Homes.push_back(NativeOffset(n.Place));
      }
    const bool ints = M.Ints, doubles = M.Doubles;
    // A joined comparison takes only the accumulator's own boolean, which
    // stays there until the joined answer replaces it.
    if (M.Joined) {
      E.CmpwImm(ESI, kMode, 0);
      E.JccSlow(kNE);
      E.CmpwImm(ESI, kValue + kType, ZV_BOOLEAN);
      E.JccSlow(kNE);
    }
    // The first variable's type picks the path; a pair of other types is
    // the slow path's.
    int32_t intPath = E.NewLabel();
    Address(EAX, Homes[0]);
    if (ints) {
      E.CmpwImm(EAX, kType, ZV_INT);
      E.Jcc(kE, intPath);
    }
    if (doubles) {
      if (!DoublePath()) return false;
    } else {
      E.JmpSlow();
    }
    if (ints) {
      E.Bind(intPath);
      if (!IntPath()) return false;
    }
    E.Finish();
    return true;
  }

 private:
  // ---------------------------------------------------------------- doubles

  // The expression in SSE2 registers; eax holds the first variable's
  // address.
  bool DoublePath() {
    for (size_t k = 0; k < Homes.size(); k++) {
      if (k > 0) Address(EAX, Homes[k]);
      E.CmpwImm(EAX, kType, ZV_DOUBLE);
      E.JccSlow(kNE);
      E.MovLoad(EAX, EAX, kPay);
      E.MovsdLoad((int)k, EAX, 0);
    }
    Free = 0;
    for (int x = (int)Homes.size(); x < 8; x++) Free |= 1u << x;
    if (M.End == kRelation) return Relation();
    int result = Value(M.Root);
    if (result < 0) return false;
    if (M.End == kResult) return Result(result);
    return Store(result);
  }

  int Home(int32_t offset) const {
    for (size_t k = 0; k < Homes.size(); k++)
      if (Homes[k] == offset) return (int)k;
    return -1;
  }
  int Take() {
    for (int x = 0; x < 8; x++)
      if (Free & 1u << x) {
        Free &= ~(1u << x);
        return x;
      }
    return -1;
  }
  void Give(int x) {
    if (x >= (int)Homes.size()) Free |= 1u << x;
  }
  bool IsTemporary(int x) const { return x >= (int)Homes.size(); }

  // r = the address of the value of the frame variable or parameter (a
  // designating register designates it)
  void Address(Reg r, int32_t offset) {
    int32_t direct = E.NewLabel();
    if (offset >= kParameter) {
      int32_t own = E.NewLabel();
      ParameterRegister(r, offset);
      E.CmpwImm(r, kMode, 0);
      E.Jcc(kE, own);
      E.MovLoad(r, r, kTargetField);
      E.Jmp(direct);
      E.Bind(own);
      E.Lea(r, r, kValue);
      E.Bind(direct);
      return;
    }
    E.MovLoad(r, ESI, kFrame);
    E.Lea(r, r, offset);
    E.CmpwImm(r, kMode - kValue, 0);
    E.Jcc(kE, direct);
    E.MovLoad(r, r, kTargetField - kValue);
    E.Bind(direct);
  }

  // r = the address of the parameter's register
  void ParameterRegister(Reg r, int32_t offset) {
    E.MovImm(r, offset - kParameter - kMostSlots);
    E.SubLoad(r, ESI, kExtra);
    E.ImulImm(r, RNative::kRegisterSize);
    E.AddLoad(r, ESI, kFrame);
  }

  // The register that holds the node's value (a variable's own register,
  // which must not change, or a temporary); -1 when none is left.
  int Value(int32_t index) {
    const Node& n = M.Nodes[(size_t)index];
    switch (n.What) {
      case Node::kVariable:
        return Home(NativeOffset(n.Place));
      case Node::kConstant: {
        int x = Take();
        if (x >= 0) E.MovsdConst(x, E.Constant(n.Value));
        return x;
      }
      case Node::kNegation: {
        int a = Value(n.Left);
        if (a < 0) return -1;
        int d = Writable(a);
        int sign = Take();
        if (d < 0 || sign < 0) return -1;
        E.MovsdConst(sign, E.SignBit());
        E.Xorpd(d, sign);
        Give(sign);
        return d;
      }
      case Node::kOperation:
        break;
    }
    int a = Value(n.Left);
    if (a < 0) return -1;
    const Node& right = M.Nodes[(size_t)n.Right];
    uint8_t op = n.Opcode == BC_ADD ? 0x58 : n.Opcode == BC_MUL ? 0x59 : n.Opcode == BC_SUB ? 0x5C : 0x5E;
    if (right.What == Node::kConstant) {
      // A zero divisor is the handler's error every time: no path for it.
      if (n.Opcode == BC_DIV && right.Value == 0) return -1;
      int d = Writable(a);
      if (d < 0) return -1;
      E.ArithConst(op, d, E.Constant(right.Value));
      return d;
    }
    int b = Value(n.Right);
    if (b < 0) return -1;
    int d = Writable(a);
    if (d < 0) return -1;
    if (n.Opcode == BC_DIV) Divisor(b);
    E.Arith(op, d, b);
    Give(b);
    return d;
  }
  // A temporary holding the value of register a (a itself when it is one).
  int Writable(int a) {
    if (IsTemporary(a)) return a;
    int d = Take();
    if (d >= 0) E.Movapd(d, a);
    return d;
  }
  // A divisor of zero (of either sign) or NaN is the handler's error.
  void Divisor(int b) {
    E.UcomisdConst(b, E.Constant(0.0));
    E.JccSlow(kE);
  }

  // eax = the thread's list of double blocks, when it may take one more
  // block back; to the slow exit otherwise.
  void ListWithRoom() {
    E.MovAbs(EAX, &RDoubleList);
    E.GsCmpbZero(EAX, kArmed);
    E.JccSlow(kE);
    E.GsCmpImm32(EAX, kCount, DoubleBlocks::kDoubleBlocksKept - 1);
    E.JccSlow(kG);
  }
  // edx = a block taken from the thread's list; to the slow exit when the
  // list is empty. eax and ecx are lost.
  void TakeFromList() {
    E.MovAbs(EAX, &RDoubleList);
    E.GsMovLoad(EDX, EAX, kHead);
    E.Test(EDX);
    E.JccSlow(kE);
    E.MovLoad(ECX, EDX, 0);
    E.GsMovStore(EAX, kHead, ECX);
    E.GsDec(EAX, kCount);
  }

  // The accumulator's own value goes: nothing to do when it designates or
  // holds a simple value, its block back to the list when it holds a
  // double; any other own value to the slow exit. Checks only, when
  // `effect` is false; ecx and edx are lost, eax too.
  void ReleaseAccumulator(bool effect) {
    int32_t done = E.NewLabel(), own = E.NewLabel();
    E.CmpwImm(ESI, kMode, 0);
    E.Jcc(kNE, done);
    E.Movzxw(ECX, ESI, kValue + kType);
    E.CmpImm(ECX, ZV_DOUBLE);
    E.Jcc(kE, own);
    E.CmpImm(ECX, ZV_FLOAT);
    E.JccSlow(kA);
    E.Jmp(done);
    E.Bind(own);
    ListWithRoom();
    if (effect) {
      E.MovLoad(EDX, ESI, kValue + kPay);
      E.GsMovLoad(ECX, EAX, kHead);
      E.MovStore(EDX, 0, ECX);
      E.GsMovStore(EAX, kHead, EDX);
      E.GsInc(EAX, kCount);
      E.MovwImm(ESI, kValue + kType, ZV_EMPTY);
    }
    E.Bind(done);
  }

  // The comparison's answer (the flags' condition) becomes the
  // accumulator's own boolean, joined to the boolean it holds for a joined
  // comparison: false && x and true || x keep the left side's answer.
  void Answer(Cond cc) {
    E.SetToEdi(cc);
    if (M.Joined) {
      int32_t keep = E.NewLabel();
      E.MovLoad(ECX, ESI, kValue + kPay);
      E.Test(ECX);
      E.Jcc(M.Joined == BC_LAND ? kNE : kE, keep);
      E.MovImm(EDI, M.Joined == BC_LAND ? 0 : 1);
      E.Bind(keep);
    }
    ReleaseAccumulator(true);
    E.MovwImm(ESI, kMode, 0);
    E.MovwImm(ESI, kValue + kType, ZV_BOOLEAN);
    E.MovStore(ESI, kValue + kPay, EDI);
    E.JmpEnd();
  }

  bool Relation() {
    const Node& n = M.Nodes[(size_t)M.Root];
    int a = Value(n.Left);
    if (a < 0) return false;
    const Node& right = M.Nodes[(size_t)n.Right];
    if (right.What == Node::kConstant) {
      E.UcomisdConst(a, E.Constant(right.Value));
    } else {
      int b = Value(n.Right);
      if (b < 0) return false;
      E.Ucomisd(a, b);
    }
    // An unordered pair (a NaN) takes the handler's rule.
    E.JccSlow(kP);
    Cond cc = n.Opcode == BC_LW ? kB : n.Opcode == BC_GR ? kA : n.Opcode == BC_LWEQ ? kBE
            : n.Opcode == BC_GREQ ? kAE : n.Opcode == BC_EQ ? kE : kNE;
    Answer(cc);
    return true;
  }

  // The result becomes the accumulator's own double: in the block of the
  // double it holds, else in one from the thread's list.
  bool Result(int x) {
    int32_t take = E.NewLabel(), write = E.NewLabel();
    E.CmpwImm(ESI, kMode, 0);
    E.Jcc(kNE, take);
    E.Movzxw(ECX, ESI, kValue + kType);
    E.CmpImm(ECX, ZV_DOUBLE);
    int32_t simple = E.NewLabel();
    E.Jcc(kNE, simple);
    E.MovLoad(EDX, ESI, kValue + kPay);
    E.Jmp(write);
    E.Bind(simple);
    E.CmpImm(ECX, ZV_FLOAT);
    E.JccSlow(kA);
    E.Bind(take);
    TakeFromList();
    E.MovwImm(ESI, kMode, 0);
    E.MovwImm(ESI, kValue + kType, ZV_DOUBLE);
    E.MovStore(ESI, kValue + kPay, EDX);
    E.Bind(write);
    E.MovsdStore(EDX, 0, x);
    E.JmpEnd();
    return true;
  }

  // ---------------------------------------------------------------- ints

  // The expression on ints, as the operations' routines compute them
  // (wrapping, idiv's remainder): the variables' payloads in the slots of
  // the outgoing-argument area, the value in eax, a right operand that is
  // itself an operation in a slot of its own. eax holds the first
  // variable's address.
  static constexpr int32_t kSlots = 6, kStash = 4 * (kSlots - 1);
  bool IntPath() {
    for (size_t k = 0; k < Homes.size(); k++) {
      if (k > 0) {
        Address(EAX, Homes[k]);
        E.CmpwImm(EAX, kType, ZV_INT);
        E.JccSlow(kNE);
      }
      E.MovLoad(ECX, EAX, kPay);
      E.StoreSlot(4 * (int32_t)k, ECX);
    }
    FreeSlots = 0;
    for (int32_t k = (int32_t)Homes.size(); k < kSlots; k++) FreeSlots |= 1u << k;
    const Node& root = M.Nodes[(size_t)M.Root];
    if (M.End == kRelation) {
      if (!IntOperation(root)) return false;
      Cond cc = root.Opcode == BC_LW ? kL : root.Opcode == BC_GR ? kG : root.Opcode == BC_LWEQ ? kLE
              : root.Opcode == BC_GREQ ? kGE : root.Opcode == BC_EQ ? kE : kNE;
      Answer(cc);
      return true;
    }
    if (!IntValue(M.Root)) return false;
    E.StoreSlot(kStash, EAX);
    if (M.End == kResult) {
      ReleaseAccumulator(true);
      E.LoadSlot(EAX, kStash);
      E.MovwImm(ESI, kMode, 0);
      E.MovwImm(ESI, kValue + kType, ZV_INT);
      E.MovStore(ESI, kValue + kPay, EAX);
      E.JmpEnd();
      return true;
    }
    Destination();
    if (M.End == kInPlace) {
      if (M.Store == BC_DIVAS) {
        E.JmpSlow();
        return true;
      }
      E.CmpwImm(EDI, kType, ZV_INT);
      E.JccSlow(kNE);
      ReleaseAccumulator(true);
      E.LoadSlot(EAX, kStash);
      if (M.Store == BC_ADDAS) {
        E.AddStore(EDI, kPay, EAX);
      } else if (M.Store == BC_SUBAS) {
        E.SubStore(EDI, kPay, EAX);
      } else {
        E.ImulLoad(EAX, EDI, kPay);
        E.MovStore(EDI, kPay, EAX);
      }
    } else {
      // a destination with a simple value takes the int, and the class
      // word a computed value carries; any other is the handler's
      E.Movzxw(ECX, EDI, kType);
      E.CmpImm(ECX, ZV_FLOAT);
      E.JccSlow(kA);
      ReleaseAccumulator(true);
      E.LoadSlot(EAX, kStash);
      E.MovwImm(EDI, kType, ZV_INT);
      E.MovStore(EDI, kPay, EAX);
      if (root.What != Node::kVariable) {
        E.Movzxw(ECX, ESI, kValue + kClass);
        E.MovwStore(EDI, kClass, ECX);
      }
    }
    Designate();
    return true;
  }
  int32_t IntSlot(int32_t place) const { return 4 * Home(NativeOffset(place)); }
  int32_t TakeSlot() {
    for (int32_t k = 0; k < kSlots - 1; k++)
      if (FreeSlots & 1u << k) {
        FreeSlots &= ~(1u << k);
        return 4 * k;
      }
    return -1;
  }
  void GiveSlot(int32_t disp) { FreeSlots |= 1u << (disp / 4); }
  // eax = the node's value
  bool IntValue(int32_t index) {
    const Node& n = M.Nodes[(size_t)index];
    switch (n.What) {
      case Node::kVariable:
        E.LoadSlot(EAX, IntSlot(n.Place));
        return true;
      case Node::kConstant:
        E.MovImm(EAX, n.Int);
        return true;
      case Node::kNegation:
        if (!IntValue(n.Left)) return false;
        E.NegEax();
        return true;
      case Node::kOperation:
        return IntOperation(n);
    }
    return false;
  }
  // eax = left op right, or for a comparison the flags of left - right
  bool IntOperation(const Node& n) {
    const Node& right = M.Nodes[(size_t)n.Right];
    if (n.Opcode == BC_REST) {
      if (!IntValue(n.Left)) return false;
      E.RemainderImm(right.Int);
      return true;
    }
    int32_t slot = -1;
    if (right.What == Node::kVariable) {
      slot = IntSlot(right.Place);
      if (!IntValue(n.Left)) return false;
    } else if (right.What != Node::kConstant) {
      slot = TakeSlot();
      if (slot < 0 || !IntValue(n.Right)) return false;
      E.StoreSlot(slot, EAX);
      if (!IntValue(n.Left)) return false;
    } else if (!IntValue(n.Left)) {
      return false;
    }
    struct Form { uint32_t Opcode; uint8_t Memory; int Immediate; };
    static const Form forms[] = {{BC_ADD, 0x03, 0}, {BC_SUB, 0x2B, 5}, {BC_BAND, 0x23, 4}, {BC_BOR, 0x0B, 1},
                                 {BC_BXOR, 0x33, 6}};
    Form form{0, 0x3B, 7};  // the comparisons
    for (const Form& f : forms)
      if (f.Opcode == n.Opcode) form = f;
    if (n.Opcode == BC_MUL) {
      if (slot >= 0) E.ImulSlot(slot);
      else E.ImulEaxImm(right.Int);
    } else if (slot >= 0) {
      E.EaxSlot(form.Memory, slot);
    } else {
      E.EaxImm(form.Immediate, right.Int);
    }
    if (right.What != Node::kVariable && slot >= 0) GiveSlot(slot);
    return true;
  }

  // edi = the address of the destination's value. A parameter that
  // designates a constant is the handler's.
  void Destination() {
    if (Dest >= kParameter) {
      ParameterRegister(EDI, Dest);
      E.CmpwImm(EDI, kMode, VarRegister::kConstant);
      E.JccSlow(kE);
    }
    Address(EDI, Dest);
  }
  // The accumulator designates the destination at edi as the load of it
  // did: a variable as a place, a parameter in its register's mode (a
  // place for a value of its own).
  void Designate() {
    E.MovwImm(ESI, kValue + kType, ZV_EMPTY);
    E.MovwImm(ESI, kMode, VarRegister::kPlace);
    if (Dest >= kParameter) {
      int32_t own = E.NewLabel();
      ParameterRegister(EAX, Dest);
      E.Movzxw(ECX, EAX, kMode);
      E.Test(ECX);
      E.Jcc(kE, own);
      E.MovwStore(ESI, kMode, ECX);
      E.Bind(own);
    }
    E.MovStore(ESI, kTargetField, EDI);
    E.JmpEnd();
  }

  // `v = expression` and `v op= expression`; the accumulator then
  // designates v and holds no value of its own.
  bool Store(int x) {
    const bool operation = M.Nodes[(size_t)M.Root].What != Node::kVariable;
    Destination();
    int32_t designate = E.NewLabel();
    if (M.End == kInPlace) {
      E.CmpwImm(EDI, kType, ZV_DOUBLE);
      E.JccSlow(kNE);
      if (M.Store == BC_DIVAS) Divisor(x);
      ReleaseAccumulator(true);
      int t = x == 7 ? 6 : 7;
      uint8_t op = M.Store == BC_ADDAS ? 0x58 : M.Store == BC_MULAS ? 0x59 : M.Store == BC_SUBAS ? 0x5C : 0x5E;
      E.MovLoad(EAX, EDI, kPay);
      E.MovsdLoad(t, EAX, 0);
      E.Arith(op, t, x);
      E.MovsdStore(EAX, 0, t);
    } else {
      int32_t simple = E.NewLabel();
      E.Movzxw(ECX, EDI, kType);
      E.CmpImm(ECX, ZV_DOUBLE);
      E.Jcc(kNE, simple);
      // a double destination keeps its block and takes the number, and the
      // class word a computed value carries
      ReleaseAccumulator(true);
      E.MovLoad(EAX, EDI, kPay);
      E.MovsdStore(EAX, 0, x);
      if (operation) {
        E.Movzxw(ECX, ESI, kValue + kClass);
        E.MovwStore(EDI, kClass, ECX);
      }
      E.Jmp(designate);
      // a destination with a simple value takes a block: the
      // accumulator's own, else one from the list; a plain copy of a
      // variable into one stays with the handler
      E.Bind(simple);
      if (!operation) {
        E.JmpSlow();
      } else {
        E.CmpImm(ECX, ZV_FLOAT);
        E.JccSlow(kA);
        int32_t fromList = E.NewLabel(), put = E.NewLabel();
        E.CmpwImm(ESI, kMode, 0);
        E.Jcc(kNE, fromList);
        E.Movzxw(ECX, ESI, kValue + kType);
        E.CmpImm(ECX, ZV_DOUBLE);
        int32_t ownSimple = E.NewLabel();
        E.Jcc(kNE, ownSimple);
        E.MovLoad(EDX, ESI, kValue + kPay);
        E.MovwImm(ESI, kValue + kType, ZV_EMPTY);
        E.Jmp(put);
        E.Bind(ownSimple);
        E.CmpImm(ECX, ZV_FLOAT);
        E.JccSlow(kA);
        E.Bind(fromList);
        TakeFromList();
        E.Bind(put);
        E.MovsdStore(EDX, 0, x);
        E.MovwImm(EDI, kType, ZV_DOUBLE);
        E.MovStore(EDI, kPay, EDX);
        E.Movzxw(ECX, ESI, kValue + kClass);
        E.MovwStore(EDI, kClass, ECX);
      }
    }
    E.Bind(designate);
    Designate();
    return true;
  }

  const Match& M;
  Encoder E;
  const int32_t Dest;  // the destination's offset, as Homes hold them
  std::vector<int32_t> Homes;
  uint32_t Free = 0, FreeSlots = 0;
};

}  // namespace

RDoubleRegion RMatchDoubleRegion(BCode& code, int32_t i, const uint8_t* targets) {
  Match m = Scan(code, i, targets);
  if (m.End == kNone) return RDoubleRegion();
  RDoubleRegion region;
  Writer writer(m, region);
  if (!writer.Write()) return RDoubleRegion();
  region.Items = m.Items;
  region.Encloses = m.Joined != 0;
  return region;
}

void REmitDoubleRegion(uint8_t* at, int32_t position, const RDoubleRegion& region, int32_t slow, int32_t end) {
  memcpy(at, region.Code.data(), region.Code.size());
  for (int32_t field : region.SlowFields) Put32(at + field, (uint32_t)(slow - (position + field + 4)));
  for (int32_t field : region.EndFields) Put32(at + field, (uint32_t)(end - (position + field + 4)));
  for (size_t k = 0; k < region.SelfFields.size(); k++)
    Put32(at + region.SelfFields[k], (uint32_t)(uintptr_t)(at + region.SelfPositions[k]));
  if (region.Code.size() & 1) at[region.Code.size()] = 0xCC;
}
