// Loops in registers: recognising a loop whose items are all int work on
// frame variables, and writing it as machine code on those variables.
#include "RLoop.h"

#include <algorithm>

#include "BCODE.h"
#include "ExprScan.h"
#include "OPDEF.h"
#include "RFuse.h"
#include "RNative.h"
#include "Variable.h"

// The main loop's hand-over routine of generated code: hands the lock to
// a waiting thread, and leaves the function for a stop or an end.
extern "C" __attribute__((visibility("hidden"))) void RStubPoll();

namespace {

using namespace RX86;
using Expression::IsRelation;

// The machine registers that hold the loop's variables; eax holds the
// accumulator's int, edx is scratch, and ebx and esi keep the engine and
// its accumulator as everywhere in generated code. A loop on more variables,
// or on one that it stores before it reads it, keeps the two it uses most
// in ecx and edi and the others in their own frame registers, addressed
// from ebp, which then holds the frame base: their types were checked at
// the entry and only ints are stored there.
constexpr Reg kHomes[] = {ECX, EDI, EBP};
constexpr int32_t kRegisterHomes = (int32_t)(sizeof kHomes / sizeof kHomes[0]);
constexpr int32_t kMostHomes = 12;
static_assert(kMostHomes <= 32, "the sets of variables stored are 32-bit masks");
constexpr int32_t kMostVariable = 0xFFFF;

uint32_t OpOf(const CodeItem& item) { return item.Word & kOpcodeMask; }

bool IsJump(uint32_t op) { return op == BC_JMP || op == BC_TJMP || op == BC_FJMP; }

// An operation on two ints that gives an int or a boolean and cannot fail
// (a remainder only by a constant that is neither 0 nor -1).
bool IsIntOperation(uint32_t op) {
  switch (op) {
    case BC_ADD: case BC_SUB: case BC_MUL: case BC_BAND: case BC_BOR: case BC_BXOR: case BC_REST:
      return true;
    default:
      return IsRelation(op);
  }
}

// An int operation, or && and || on two booleans (the second operand's
// own value: the compiler's jump has taken the first one's short cut).
bool IsOperation(uint32_t op) { return IsIntOperation(op) || op == BC_LAND || op == BC_LOR; }

Cond ConditionOf(uint32_t op) {
  switch (op) {
    case BC_LW: return kL;
    case BC_GR: return kG;
    case BC_LWEQ: return kLE;
    case BC_GREQ: return kGE;
    case BC_EQ: return kE;
    default: return kNE;
  }
}

// The one-byte form (op r, r/m) and the /ext of the immediate form.
struct ArithForm {
  uint8_t Op;
  int Ext;
};
ArithForm FormOf(uint32_t op) {
  switch (op) {
    case BC_ADD: case BC_ADDAS: return {0x03, 0};
    case BC_SUB: case BC_SUBAS: return {0x2B, 5};
    case BC_BAND: case BC_LAND: return {0x23, 4};
    case BC_BOR: case BC_LOR: return {0x0B, 1};
    case BC_BXOR: return {0x33, 6};
    default: return {0x3B, 7};  // a comparison
  }
}

// An operand on the value stack as the loop's code holds it: a variable in
// its register, a constant, the accumulator's int in eax, or a value pushed
// onto the native stack (slots always lie below a value in eax).
struct Operand {
  enum Kind : uint8_t { kVariable, kConstant, kEax, kSlot, kEdx } What = kConstant;  // kEdx: an operand moved out of eax
  int32_t Value = 0;  // the variable's home, or the constant
  bool Boolean = false;  // a boolean (0 or 1) rather than an int
};

// What the accumulator holds as the items would have left it: nothing
// anyone reads again before it is written (dead), what the engine's
// accumulator holds (memory), the int or boolean in eax, a known boolean,
// the designation of a variable (after a store), or that of a vector's
// element, which the loop cannot give the accumulator where it is left.
struct Accumulator {
  enum Kind : uint8_t { kDead, kMemory, kInt, kBool, kKnown, kPlace, kElement } What = kMemory;
  int32_t Value = 0;  // the known boolean, or the home designated
};

class Translator {
 public:
  Translator(BCode& code, const uint8_t* targets, RLoop& loop)
      : Items(code.GetCodeArray()), Count(code.GetCodeLen()), Code(code), Targets(targets), L(loop), E(loop) {}

  bool Write() {
    if (!FindHomes()) return false;
    Labels.assign((size_t)(L.Last - L.Begin + 1), -1);
    for (int32_t k = L.Begin; k <= L.Last; k++)
      if (Targets[k] || k == L.Entry) Labels[(size_t)(k - L.Begin)] = E.NewLabel();
    Enter();
    if (!Body()) return false;
    for (const Exit& exit : Exits) {
      E.Bind(exit.Label);
      Leave(exit.Acc, exit.Slots);
      L.ItemFields.push_back({E.JmpField(), exit.Item});
    }
    for (const HandOver& h : HandOvers) {
      E.Bind(h.Label);
      Leave(h.Acc, 0);
      L.PollFields.push_back(E.CallField());
      E.Push(EBP);
      Load();
      if (NeedAt(h.To) == Accumulator::kBool) E.MovLoad(EAX, ESI, kValue + kPay);
      E.Jmp(LabelOf(h.To));
    }
    E.Finish();
    return !Broken;
  }

 private:
  // A way out to an item's code.
  struct Exit {
    int32_t Label;
    Accumulator Acc;
    int32_t Item;
    int32_t Slots;  // values on the native stack to drop
  };
  // A hand-over at a jump back to item To: the engine as the items leave
  // it, the main loop's hand-over routine (which leaves the function for a
  // stop or an end), the registers loaded again.
  struct HandOver {
    int32_t Label;
    Accumulator Acc;
    int32_t To;
  };

  // Every item is one the loop's code does, and the variables fit: the
  // ints in registers, the vectors indexed read from their frame registers.
  bool FindHomes() {
    for (int32_t k = L.Begin; k <= L.Last; k++) {
      uint32_t op = OpOf(Items[k]);
      if (op == BC_PUSHVAR || op == BC_LDVAR) {
        int32_t v = Items[k].Operand;
        if (v < 0 || v > kMostVariable) return false;
        bool indexed = op == BC_LDVAR && k < L.Last && OpOf(Items[k + 1]) == BC_SQ;
        std::vector<int32_t>& kind = indexed ? Vectors : Variables;
        if (std::find(kind.begin(), kind.end(), v) == kind.end()) {
          if (!indexed && (int32_t)Variables.size() >= kMostHomes) return false;
          kind.push_back(v);
        }
      } else if (!(op == BC_PUSHCONST || op == BC_LDCONST || op == BC_PUSH || IsJump(op) || op == BC_SQ ||
                   IsOperation(op) || op == BC_ASSIGN || op == BC_ADDAS || op == BC_SUBAS || op == BC_MULAS ||
                   op == BC_MINUS)) {
        return false;
      }
    }
    for (int32_t v : Vectors)
      if (HomeOf(v) >= 0) return false;
    if (Variables.empty()) return false;
    std::vector<bool> storedFirst = StoredFirst();
    // The variables used most get the registers; those stored before they
    // are read stay in their frame registers.
    std::vector<int32_t> uses(Variables.size(), 0);
    for (int32_t k = L.Begin; k <= L.Last; k++) {
      uint32_t op = OpOf(Items[k]);
      if ((op == BC_PUSHVAR || op == BC_LDVAR) && HomeOf(Items[k].Operand) >= 0) uses[(size_t)HomeOf(Items[k].Operand)]++;
    }
    std::vector<size_t> order(Variables.size());
    for (size_t h = 0; h < order.size(); h++) order[h] = h;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (storedFirst[a] != storedFirst[b]) return !storedFirst[a];
      return uses[a] > uses[b];
    });
    std::vector<int32_t> sorted;
    std::vector<bool> firstSorted;
    for (size_t h : order) {
      sorted.push_back(Variables[h]);
      firstSorted.push_back(storedFirst[h]);
    }
    Variables = sorted;
    StoredBeforeRead = firstSorted;
    int32_t ints = 0;
    for (bool first : StoredBeforeRead) ints += !first;
    if (ints <= kRegisterHomes && ints == (int32_t)Variables.size()) RegisterHomes = ints;
    else RegisterHomes = ints < kRegisterHomes - 1 ? ints : kRegisterHomes - 1;
    Written.assign(Variables.size(), false);
    return true;
  }

  // Per variable: every read of it in the loop comes after a store into it
  // on every way from the entry within the same round (a variable the loop
  // body declares), so it need not hold an int on entry, only no heap data.
  // A forward pass over the loop's items to a fixed point, the sets of the
  // variables surely stored as bits.
  std::vector<bool> StoredFirst() const {
    const int32_t n = L.Last - L.Begin + 1;
    const uint32_t all = ~0u;
    std::vector<uint32_t> in((size_t)n, all);
    std::vector<int32_t> work{L.Entry};
    in[(size_t)(L.Entry - L.Begin)] = 0;
    auto flow = [&](int32_t to, uint32_t set) {
      if (to < L.Begin || to > L.Last) return;
      uint32_t& at = in[(size_t)(to - L.Begin)];
      if ((at & set) != at) {
        at &= set;
        work.push_back(to);
      }
    };
    while (!work.empty()) {
      int32_t k = work.back();
      work.pop_back();
      uint32_t set = in[(size_t)(k - L.Begin)];
      uint32_t op = OpOf(Items[k]);
      if (op == BC_ASSIGN && k > L.Begin && OpOf(Items[k - 1]) == BC_LDVAR && HomeOf(Items[k - 1].Operand) >= 0)
        set |= 1u << HomeOf(Items[k - 1].Operand);
      if (IsJump(op)) flow(Items[k].Operand, set);
      if (op != BC_JMP) flow(k + 1, set);
    }
    std::vector<bool> first(Variables.size(), true);
    for (int32_t k = L.Begin; k <= L.Last; k++) {
      uint32_t set = in[(size_t)(k - L.Begin)];
      if (set == all) continue;  // not reached from the entry
      uint32_t op = OpOf(Items[k]);
      int32_t h = op == BC_PUSHVAR || op == BC_LDVAR ? HomeOf(Items[k].Operand) : -1;
      bool reads = op == BC_PUSHVAR || (op == BC_LDVAR && k < L.Last && OpOf(Items[k + 1]) != BC_ASSIGN);
      if (h >= 0 && reads && !(set & 1u << h)) first[(size_t)h] = false;
    }
    return first;
  }
  bool InRegister(int32_t h) const { return h < RegisterHomes; }
  int32_t MemoryOf(int32_t h) const { return ValueOffset(Variables[(size_t)h]) + kPay; }

  // r = operand o (a slot at [esp + at])
  void Load(Reg r, const Operand& o, int32_t at) {
    switch (o.What) {
      case Operand::kVariable:
        if (!InRegister(o.Value)) E.MovLoad(r, EBP, MemoryOf(o.Value));
        else if (kHomes[o.Value] != r) E.MovReg(r, kHomes[o.Value]);
        break;
      case Operand::kConstant: E.MovImm(r, o.Value); break;
      case Operand::kSlot: E.LoadSlot(r, at); break;
      case Operand::kEax: if (r != EAX) E.MovReg(r, EAX); break;
      case Operand::kEdx: if (r != EDX) E.MovReg(r, EDX); break;
    }
  }
  // r = r op o, or r * o
  void Apply(const ArithForm& form, bool multiply, Reg r, const Operand& o, int32_t at) {
    switch (o.What) {
      case Operand::kVariable:
        if (!InRegister(o.Value)) {
          if (multiply) E.ImulLoad(r, EBP, MemoryOf(o.Value));
          else E.ArithLoad(form.Op, r, EBP, MemoryOf(o.Value));
        } else if (multiply) {
          E.ImulReg(r, kHomes[o.Value]);
        } else {
          E.ArithReg(form.Op, r, kHomes[o.Value]);
        }
        break;
      case Operand::kConstant:
        if (multiply) E.ImulImm(r, o.Value);
        else E.ArithImm(form.Ext, r, o.Value);
        break;
      case Operand::kSlot:
        if (multiply) E.ImulRegSlot(r, at);
        else E.RegSlot(form.Op, r, at);
        break;
      case Operand::kEax:
      case Operand::kEdx: {
        Reg from = o.What == Operand::kEax ? EAX : EDX;
        if (multiply) E.ImulReg(r, from);
        else E.ArithReg(form.Op, r, from);
        break;
      }
    }
  }
  int32_t HomeOf(int32_t v) const {
    for (size_t h = 0; h < Variables.size(); h++)
      if (Variables[h] == v) return (int32_t)h;
    return -1;
  }
  static int32_t ValueOffset(int32_t v) { return RNative::FrameValue(v); }

  // The checks, then the variables into their registers.
  void Enter() {
    E.CmpwImm(ESI, kValue + kType, ZV_FLOAT);
    L.EndFields.push_back(E.JccField(kA));
    E.MovLoad(EDX, ESI, kFrame);
    for (size_t h = 0; h < Variables.size(); h++) {
      int32_t v = Variables[h];
      E.CmpwImm(EDX, ValueOffset(v) - kValue + kMode, 0);
      L.EndFields.push_back(E.JccField(kNE));
      E.CmpwImm(EDX, ValueOffset(v) + kType, StoredBeforeRead[h] ? ZV_FLOAT : ZV_INT);
      L.EndFields.push_back(E.JccField(StoredBeforeRead[h] ? kA : kNE));
    }
    for (int32_t v : Vectors) {
      E.CmpwImm(EDX, ValueOffset(v) - kValue + kMode, 0);
      L.EndFields.push_back(E.JccField(kNE));
      E.CmpwImm16(EDX, ValueOffset(v) + kType, ZV_VECTOR);
      L.EndFields.push_back(E.JccField(kNE));
      E.CmpImmMem(EDX, ValueOffset(v) + kPay, 0);
      L.EndFields.push_back(E.JccField(kE));
    }
    E.Push(EBP);
    Load();
    E.Jmp(LabelOf(L.Entry));
  }
  // The registers from the frame (ebp already saved).
  void Load() {
    E.MovLoad(EDX, ESI, kFrame);
    if (RegisterHomes < (int32_t)Variables.size()) E.MovReg(EBP, EDX);
    for (int32_t h = 0; h < RegisterHomes; h++) E.MovLoad(kHomes[h], EDX, MemoryOf(h));
  }

  // The engine as the items would have left it: the accumulator, the
  // variables written, ebp; then the jump that the caller adds.
  void Leave(const Accumulator& acc, int32_t slots) {
    if (slots) E.DropSlots(4 * slots);
    Materialize(acc);
    E.MovLoad(EDX, ESI, kFrame);
    for (int32_t h = 0; h < RegisterHomes; h++)
      if (Written[(size_t)h]) E.MovStore(EDX, MemoryOf(h), kHomes[h]);
    E.Pop(EBP);
  }

  void Materialize(const Accumulator& acc) {
    switch (acc.What) {
      case Accumulator::kElement:
        Broken = true;
        return;
      case Accumulator::kDead:
      case Accumulator::kMemory:
        return;
      case Accumulator::kInt:
      case Accumulator::kBool:
      case Accumulator::kKnown:
        E.MovwImm(ESI, kMode, 0);
        E.MovwImm(ESI, kValue + kType, acc.What == Accumulator::kInt ? ZV_INT : ZV_BOOLEAN);
        if (acc.What == Accumulator::kKnown) E.MovImmStore(ESI, kValue + kPay, acc.Value);
        else E.MovStore(ESI, kValue + kPay, EAX);
        return;
      case Accumulator::kPlace: {
        // as a store leaves it: the own value cleared unless it already
        // designated, then the designation of the variable
        int32_t designated = E.NewLabel();
        E.MovLoad(EDX, ESI, kFrame);
        E.Lea(EDX, EDX, ValueOffset(Variables[(size_t)acc.Value]));
        E.CmpwImm(ESI, kMode, 0);
        E.Jcc(kNE, designated);
        E.MovwImm(ESI, kValue + kType, 0);
        E.Bind(designated);
        E.MovwImm(ESI, kMode, 1);
        E.MovStore(ESI, kTargetField, EDX);
        return;
      }
    }
  }

  int32_t LabelOf(int32_t k) const { return Labels[(size_t)(k - L.Begin)]; }
  bool Inside(int32_t k) const { return k >= L.Begin && k <= L.Last; }

  // What the accumulator must hold on arrival at label k: a boolean in eax
  // for a conditional jump or a push there (where the jumps of the short
  // cuts of && and || join), memory when any other item after it reads it
  // before anything writes it.
  Accumulator::Kind NeedAt(int32_t k) const {
    for (; k <= L.Last; k++) {
      uint32_t op = OpOf(Items[k]);
      if (op == BC_PUSHVAR || op == BC_PUSHCONST) continue;
      if (IsOperation(op) || op == BC_LDVAR || op == BC_LDCONST) return Accumulator::kDead;
      if (op == BC_TJMP || op == BC_FJMP || op == BC_PUSH) return Accumulator::kBool;
      return Accumulator::kMemory;
    }
    return Accumulator::kMemory;
  }
  // The accumulator made what label k needs.
  void Arrive(Accumulator& acc, Accumulator::Kind need) {
    if (need == Accumulator::kMemory) {
      Materialize(acc);
      acc.What = Accumulator::kMemory;
    } else if (need == Accumulator::kBool) {
      if (acc.What == Accumulator::kKnown) E.MovImm(EAX, acc.Value);
      else if (acc.What != Accumulator::kBool) Broken = true;
      acc.What = Accumulator::kBool;
    }
  }

  int32_t ExitTo(const Accumulator& acc, int32_t item, int32_t slots = 0) {
    Exits.push_back({E.NewLabel(), acc, item, slots});
    return Exits.back().Label;
  }
  // A check within a statement that fails leaves for the statement's first
  // item, whose code then does the statement as always: nothing before the
  // checks has an effect, and the native stack's values are dropped.
  int32_t CheckFailed(int32_t slots) {
    if (StatementStart < 0) Broken = true;
    return ExitTo(Statement, StatementStart, slots);
  }
  int32_t Slots() const {
    int32_t n = 0;
    for (const Operand& o : Stack) n += o.What == Operand::kSlot;
    return n;
  }

  // Control from item `from` to item `to` with the accumulator `acc`.
  void Edge(int32_t from, int32_t to, Accumulator acc) {
    if (!Inside(to)) {
      E.Jmp(ExitTo(acc, to));
      return;
    }
    Arrive(acc, NeedAt(to));
    if (to <= from) {
      E.MovAbs(EDX, RNative::LockWaiters());
      E.OrLoad(EDX, EBX, RNative::kBreakStatus);
      HandOvers.push_back({E.NewLabel(), acc, to});
      E.Jcc(kNE, HandOvers.back().Label);
    }
    E.Jmp(LabelOf(to));
  }

  // Values in eax that an item is about to overwrite go onto the native
  // stack first.
  bool Spill() {
    bool slotAbove = false;
    for (Operand& o : Stack) {
      if (o.What == Operand::kEax) {
        E.Push(EAX);
        o.What = Operand::kSlot;
        slotAbove = true;
      } else if (o.What == Operand::kSlot && slotAbove) {
        return false;  // cannot happen: slots always lie below eax
      }
    }
    return true;
  }

  // The two operands on top of the stack, taken off it.
  bool PopTwo(Operand& below, Operand& top) {
    if (Stack.size() < 2) return false;
    top = Stack.back();
    Stack.pop_back();
    below = Stack.back();
    Stack.pop_back();
    return true;
  }

  // eax = left op right for two operands taken off the stack. A
  // comparison leaves the flags, which the caller joins to the jump after
  // it or turns into the boolean.
  bool Operation(uint32_t op) {
    Operand left, right;
    if (!PopTwo(left, right)) return false;
    // Types are known here: ints for the int operations, booleans for &&
    // and ||; any other pair is the items' (their errors included).
    bool logical = op == BC_LAND || op == BC_LOR;
    if (left.Boolean != logical || right.Boolean != logical) return false;
    int32_t slots = (left.What == Operand::kSlot) + (right.What == Operand::kSlot);
    for (const Operand& o : Stack)
      if (slots && o.What == Operand::kEax) return false;  // cannot happen: slots lie below eax
    if (!Spill()) return false;
    if (op == BC_REST && (right.What != Operand::kConstant || right.Value == 0 || right.Value == -1)) return false;
    if (right.What == Operand::kEax) {
      E.MovReg(EDX, EAX);
      right.What = Operand::kEdx;
    }
    Load(EAX, left, right.What == Operand::kSlot ? 4 : 0);
    if (op == BC_REST) {
      if (slots) E.DropSlots(4 * slots);
      E.PushImm(right.Value);
      E.RemainderSlot();
      E.DropSlots(4);
      return true;
    }
    Apply(FormOf(op), op == BC_MUL, EAX, right, 0);
    if (slots) E.DropSlots(4 * slots);
    return true;
  }

  // `v = x`, `v += x`, `v -= x` for the value x on top of the stack.
  bool Store(int32_t v, uint32_t op) {
    if (Stack.empty()) return false;
    Operand x = Stack.back();
    Stack.pop_back();
    // A store ends its statement: a check after it could not send the
    // statement back to its start. A boolean would change the variable's
    // type.
    if (!Stack.empty() || x.Boolean) return false;
    int32_t h = HomeOf(v);
    ArithForm form = FormOf(op);
    if (InRegister(h)) {
      Reg home = kHomes[h];
      if (op == BC_ASSIGN && x.What == Operand::kSlot) E.Pop(home);
      else if (op == BC_ASSIGN) Load(home, x, 0);
      else Apply(form, op == BC_MULAS, home, x, 0);
      if (op != BC_ASSIGN && x.What == Operand::kSlot) E.DropSlots(4);
    } else {
      // into the frame register: a value in memory goes through edx
      Reg from = EDX;
      if (x.What == Operand::kEax) from = EAX;
      else if (x.What == Operand::kVariable && InRegister(x.Value)) from = kHomes[x.Value];
      else if (x.What == Operand::kSlot) E.Pop(EDX);
      else if (x.What == Operand::kVariable) Load(EDX, x, 0);
      // one that may have held another simple type becomes an int
      if (op == BC_ASSIGN && StoredBeforeRead[(size_t)h]) E.MovwImm(EBP, ValueOffset(v) + kType, ZV_INT);
      if (op == BC_MULAS) {
        // no product into memory: in a scratch register, then stored
        if (x.What == Operand::kConstant) E.MovImm(EDX, x.Value);
        else if (from != EAX && from != EDX) E.MovReg(EDX, from);
        if (from != EAX) from = EDX;
        E.ImulLoad(from, EBP, MemoryOf(h));
        E.MovStore(EBP, MemoryOf(h), from);
      } else if (x.What == Operand::kConstant && op == BC_ASSIGN) E.MovImmStore(EBP, MemoryOf(h), x.Value);
      else if (x.What == Operand::kConstant) E.ArithImmStore(form.Ext, EBP, MemoryOf(h), x.Value);
      else if (op == BC_ASSIGN) E.MovStore(EBP, MemoryOf(h), from);
      else if (op == BC_ADDAS) E.AddStore(EBP, MemoryOf(h), from);
      else E.SubStore(EBP, MemoryOf(h), from);
    }
    Written[(size_t)h] = true;
    Acc = {Accumulator::kPlace, HomeOf(v)};
    return true;
  }

  // eax = the index x, edx = the vector's object, the index checked
  // against its length; `extra` values lie on the native stack besides the
  // stack's slots.
  void Index(int32_t v, const Operand& x, int32_t extra, int32_t at) {
    Load(EAX, x, at);
    E.MovLoad(EDX, ESI, kFrame);
    E.MovLoad(EDX, EDX, ValueOffset(v) + kPay);
    E.CmpLoad(EAX, EDX, RNative::kVectorDim);
    E.Jcc(kAE, CheckFailed(Slots() + extra));
    E.MovLoad(EDX, EDX, RNative::kVectorElements);
  }

  // `v[x]` pushed: an int element's value.
  bool ReadElement(int32_t v) {
    if (Stack.empty()) return false;
    Operand x = Stack.back();
    Stack.pop_back();
    if (x.Boolean) return false;
    for (const Operand& o : Stack)
      if (x.What == Operand::kSlot && o.What == Operand::kEax) return false;
    if (!Spill()) return false;
    Index(v, x, x.What == Operand::kSlot, 0);
    E.CmpwElement(EDX, EAX, kType, ZV_INT);
    E.Jcc(kNE, CheckFailed(Slots() + (x.What == Operand::kSlot)));
    E.Element(0x8B, EAX, EDX, EAX, kPay);
    if (x.What == Operand::kSlot) E.DropSlots(4);
    Stack.push_back({Operand::kEax, 0});
    Acc = {Accumulator::kElement, 0};
    return true;
  }

  // `v[x] = value` into an element that holds no heap data.
  bool StoreElement(int32_t v) {
    Operand value, x;
    if (!PopTwo(value, x)) return false;
    if (!Stack.empty() || x.Boolean || value.Boolean) return false;  // a store ends its statement
    if (value.What == Operand::kEax) {
      E.Push(EAX);
      value.What = Operand::kSlot;
    }
    int32_t own = (x.What == Operand::kSlot) + (value.What == Operand::kSlot);
    Index(v, x, own, 0);
    E.Element(0x8D, EDX, EDX, EAX, 0);
    E.CmpwImm(EDX, kType, ZV_FLOAT);
    E.Jcc(kA, CheckFailed(Slots() + own));
    Load(EAX, value, x.What == Operand::kSlot ? 4 : 0);
    E.MovwImm(EDX, kType, ZV_INT);
    E.MovStore(EDX, kPay, EAX);
    if (own) E.DropSlots(4 * own);
    Acc = {Accumulator::kElement, 0};
    return true;
  }

  // A conditional jump at k on the flags (cc true: the accumulator's
  // boolean is true).
  void Branch(int32_t k, Cond cc) {
    bool onTrue = OpOf(Items[k]) == BC_TJMP;
    int32_t stay = E.NewLabel();
    E.Jcc(Negated(onTrue ? cc : Negated(cc)), stay);
    Edge(k, Items[k].Operand, {Accumulator::kKnown, onTrue ? 1 : 0});
    E.Bind(stay);
    Acc = {Accumulator::kKnown, onTrue ? 0 : 1};
  }

  bool Body() {
    bool reachable = false;
    for (int32_t k = L.Begin; k <= L.Last; k++) {
      if (LabelOf(k) >= 0) {
        Accumulator::Kind need = NeedAt(k);
        if (reachable) {
          if (!Stack.empty()) return false;
          Arrive(Acc, need);
        }
        E.Bind(LabelOf(k));
        Acc = {need, 0};
        reachable = true;
      }
      if (!reachable) continue;
      // A statement begins where the stack is empty and the accumulator
      // holds no value that an operation is still to take.
      if (Stack.empty() && Acc.What != Accumulator::kInt && Acc.What != Accumulator::kBool) {
        StatementStart = k;
        Statement = Acc;
      }
      const CodeItem& item = Items[k];
      uint32_t op = OpOf(item);
      bool last = k == L.Last;
      int32_t constant = 0;
      switch (op) {
        case BC_PUSHVAR:
          Stack.push_back({Operand::kVariable, HomeOf(item.Operand)});
          break;
        case BC_MINUS:
          // -x of an int in the accumulator, wrapping
          if (Acc.What != Accumulator::kInt || item.Operand != 0 || !Spill()) return false;
          E.NegEax();
          break;
        case BC_PUSHCONST:
          if (!RIntConstant(Code, item.Operand, constant)) return false;
          Stack.push_back({Operand::kConstant, constant});
          break;
        case BC_LDCONST:
          if (!RIntConstant(Code, item.Operand, constant) || !Spill()) return false;
          E.MovImm(EAX, constant);
          Acc = {Accumulator::kInt, 0};
          break;
        case BC_PUSH:
          if (item.Operand != 0) return false;
          if (Acc.What == Accumulator::kInt || Acc.What == Accumulator::kBool)
            Stack.push_back({Operand::kEax, 0, Acc.What == Accumulator::kBool});
          else if (Acc.What == Accumulator::kKnown)
            Stack.push_back({Operand::kConstant, Acc.Value, true});
          else
            return false;
          break;
        case BC_LDVAR: {
          if (!last && !Targets[k + 1] && OpOf(Items[k + 1]) == BC_MINUS && Items[k + 1].Operand == 0 &&
              HomeOf(item.Operand) >= 0) {
            // -v
            if (!Spill()) return false;
            Load(EAX, {Operand::kVariable, HomeOf(item.Operand)}, 0);
            E.NegEax();
            Acc = {Accumulator::kInt, 0};
            k++;
            break;
          }
          if (last || Targets[k + 1] || Items[k + 1].Operand != 1) return false;
          if (std::find(Vectors.begin(), Vectors.end(), item.Operand) != Vectors.end()) {
            // v[x], then its value pushed or a value stored into it
            if (OpOf(Items[k + 1]) != BC_SQ || k + 2 > L.Last || Targets[k + 2]) return false;
            uint32_t use = OpOf(Items[k + 2]);
            if (use == BC_PUSH && Items[k + 2].Operand == 0) {
              if (!ReadElement(item.Operand)) return false;
            } else if (use == BC_ASSIGN && Items[k + 2].Operand == 1) {
              if (!StoreElement(item.Operand)) return false;
            } else {
              return false;
            }
            k += 2;
            break;
          }
          uint32_t store = OpOf(Items[k + 1]);
          if (store != BC_ASSIGN && store != BC_ADDAS && store != BC_SUBAS && store != BC_MULAS) return false;
          if (!Store(item.Operand, store)) return false;
          k++;
          break;
        }
        case BC_JMP:
          if (!Stack.empty() || item.Operand < 0 || item.Operand >= Count) return false;
          Edge(k, item.Operand, Acc);
          reachable = false;
          break;
        case BC_TJMP:
        case BC_FJMP:
          if (!Stack.empty() || Acc.What != Accumulator::kBool || item.Operand < 0 || item.Operand >= Count)
            return false;
          E.Test(EAX);
          Branch(k, kNE);
          break;
        default: {
          if (!IsOperation(op) || item.Operand != 2 || !Operation(op)) return false;
          if (op == BC_LAND || op == BC_LOR) {
            Acc = {Accumulator::kBool, 0};
            break;
          }
          if (!IsRelation(op)) {
            Acc = {Accumulator::kInt, 0};
            break;
          }
          uint32_t next = last ? 0 : OpOf(Items[k + 1]);
          if ((next == BC_TJMP || next == BC_FJMP) && !Targets[k + 1] && Stack.empty() &&
              Items[k + 1].Operand >= 0 && Items[k + 1].Operand < Count) {
            Branch(++k, ConditionOf(op));
          } else {
            E.SetToEax(ConditionOf(op));
            Acc = {Accumulator::kBool, 0};
          }
          break;
        }
      }
    }
    if (reachable) {
      if (!Stack.empty()) return false;
      E.Jmp(ExitTo(Acc, L.Last + 1));
    }
    return L.Last + 1 < Count || !reachable;
  }

  const CodeItem* Items;
  int32_t Count;
  BCode& Code;
  const uint8_t* Targets;
  RLoop& L;
  Encoder E;
  std::vector<int32_t> Variables;  // frame variables, by home
  std::vector<int32_t> Vectors;    // frame variables holding the vectors indexed
  std::vector<bool> Written;       // per home: stored by the loop
  std::vector<int32_t> Labels;     // per item of the loop, -1 where none
  std::vector<Operand> Stack;
  std::vector<Exit> Exits;
  std::vector<HandOver> HandOvers;
  Accumulator Acc;
  int32_t StatementStart = -1;  // the first item of the statement being written
  Accumulator Statement;        // the accumulator there
  bool Broken = false;          // an exit that cannot be written
  int32_t RegisterHomes = 0;    // the first homes, in registers; the others in memory
  std::vector<bool> StoredBeforeRead;  // per home: see StoredFirst (never in a register)
};

}  // namespace

std::vector<RLoop> RMatchLoops(BCode& code, const uint8_t* targets) {
  int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  std::vector<RLoop> loops((size_t)count);
  for (int32_t last = 0; last < count; last++) {
    uint32_t op = OpOf(items[last]);
    int32_t begin = items[last].Operand;
    if (op >= BC_TWOOPERAND) last++;  // the second item holds operands
    if (!IsJump(op) || begin < 0 || begin > last) continue;
    // A loop that the compiler enters at its condition begins with the
    // jump there; that jump enters the fast path instead.
    if (begin == 0 || OpOf(items[begin - 1]) != BC_JMP || items[begin - 1].Operand <= begin ||
        items[begin - 1].Operand > last)
      continue;
    int32_t entry = items[begin - 1].Operand;
    RLoop& kept = loops[(size_t)(begin - 1)];
    if (kept.Found() && kept.Last - kept.Begin >= last - begin) continue;
    RLoop loop;
    loop.Begin = begin;
    loop.Last = last;
    loop.Entry = entry;
    Translator translator(code, targets, loop);
    if (translator.Write()) kept = std::move(loop);
  }
  return loops;
}

void REmitLoop(uint8_t* at, int32_t position, const RLoop& loop, const int32_t* offsets) {
  memcpy(at, loop.Code.data(), loop.Code.size());
  auto fill = [&](int32_t field, int32_t to) { Put32(at + field, (uint32_t)(to - (position + field + 4))); };
  for (int32_t field : loop.EndFields) fill(field, offsets[loop.Entry]);
  for (const auto& f : loop.ItemFields) fill(f.first, offsets[f.second]);
  for (int32_t field : loop.PollFields)
    Put32(at + field, (uint32_t)((uintptr_t)&RStubPoll - (uintptr_t)(at + field + 4)));
  if (loop.Code.size() & 1) at[loop.Code.size()] = 0xCC;
}
