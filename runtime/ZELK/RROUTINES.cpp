// The run-time routines of generated native code.
//
// Calling convention. The templates call every routine by absolute address as
// a plain cdecl function of the i386 Linux ABI: arguments in the outgoing
// area at the bottom of the native frame (the engine first), the answer in
// eax, ebx/esi/edi/ebp preserved by the callee. The engine's instruction
// handlers are member functions, and under the GCC ABI a member function
// pointer is not a code address that machine code could call (it may name a
// virtual slot and carries a this-adjustment; `this` travels on the stack
// rather than in ecx). So the templates never call a handler themselves: they
// call RRoutineOp0..RRoutineOp3 with the opcode, which call the handler through the
// engine's dispatch table exactly as the main loop does, and the load and
// push routines, which do the handlers' work from the operands the generator
// precomputed (register and constant byte offsets). This keeps the templates
// independent of how the compiler lays out member-function pointers.
//
// The frequent operations (push, arithmetic without division and
// comparisons on two ints or two floats, += and -= on ints) are done here
// without a handler call, with the same results as the handlers' fast
// paths; every other case goes to the handler.
//
// Every routine answers 0 when the next template may run and nonzero when the
// function must leave or enter its error handler (an error, the end flag or
// a break), after which the template jumps to RRoutineUnwind.
//
// A C++ exception cannot travel through generated code (it has no unwind
// tables), so the routines catch whatever a handler lets through and raise
// error 81 instead, as the guard around native handlers does.
#include <stdint.h>
#include <stdio.h>

#include "Engine.h"
#include "OPDEF.h"
#include "RGenerator.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkOps.h"

// Offsets inside the packed VarRegister (mode, own value, target) that the
// generator's frame patches point at.
enum : int32_t { kRegisterValueOffset = 2, kRegisterPointerOffset = 10 };

class RNative {
 public:
  // 0 while the function may go on.
  static int Done(Engine* e) { return (e->ErrorStatus | e->EndFlag | e->BreakStatus) ? 1 : 0; }

  static VarRegister* Register(Engine* e, int32_t byteOffset) {
    return reinterpret_cast<VarRegister*>(reinterpret_cast<char*>(e->FrameBase) + byteOffset);
  }

  static void CppError(Engine* e, int32_t op) {
    char text[48];
    snprintf(text, sizeof text, "exception in native code, opcode %d", (int)op);
    e->ZelkError(ERR_CPP_ERROR, text);
  }

  static OpHandler Handler(Engine* e, int32_t op) {
    OpHandler handler = op >= 0 && op < (int32_t)kBinaryCodeCount ? Engine::OP[op] : nullptr;
    if (!handler) e->ZelkError(ERR_INNER_ERROR, __LINE__, "RROUTINES", nullptr);
    return handler;
  }

  // ---- native copies of the handlers' small shared steps
  // The accumulator's own value, emptied (AccResult).
  static Variable& Result(Engine* e) {
    Variable& result = e->Accumulator.GetTemp();
    result.Clear();
    return result;
  }
  // Both operands released and popped (DropTop twice).
  static void DropTwo(Engine* e) {
    e->Top->Clear();
    e->Top[-1].Clear();
    e->Top -= 2;
  }
  // The accumulator designates the place (LoadPlace).
  static void Load(Engine* e, Variable* place) { e->Accumulator.PointTo(place); }
  // A register designating the place is pushed (PushRef).
  static VarRegister* Push(Engine* e, Variable* place) {
    ++e->Top;
    e->Top->PointTo(place);
    return e->Top;
  }

  // ---- the fast paths; false when the handler must do the work
  template <class Op>
  static bool SameTypeArithmetic(Engine* e, Op f) {
    const Variable& left = e->Top[-1].GetVar();
    const Variable& right = e->Top->GetVar();
    uint16_t type = left.GetType();
    if (type != right.GetType()) return false;
    if (type == ZV_INT) {
      int32_t value = f(left.GetLong(), right.GetLong());
      Result(e) = (int)value;
    } else if constexpr (Op::kAllNumbers) {
      if (type != ZV_FLOAT) return false;
      float value = f(left.GetFloat(), right.GetFloat());
      Result(e) = value;
    } else {
      return false;
    }
    DropTwo(e);
    return true;
  }
  template <class Test>
  static bool SameTypeRelation(Engine* e, Test test) {
    const Variable& left = e->Top[-1].GetVar();
    const Variable& right = e->Top->GetVar();
    uint16_t type = left.GetType();
    if (type != right.GetType()) return false;
    int answer;
    if (type == ZV_INT) answer = test(left.GetLong(), right.GetLong());
    else if (type == ZV_FLOAT) answer = test(left.GetFloat(), right.GetFloat());
    else return false;
    Result(e).SetBool(answer);
    DropTwo(e);
    return true;
  }
  template <class Op>
  static bool IntInPlace(Engine* e, Op f) {
    if (!(e->Accumulator.GetType() & (VarRegister::kPlace | VarRegister::kByRef))) return false;
    Variable& destination = e->Accumulator.GetVar();
    const Variable& value = e->Top->GetVar();
    if (destination.GetType() != ZV_INT || value.GetType() != ZV_INT) return false;
    *destination.GetLongRef() = f(destination.GetLong(), value.GetLong());
    e->Top->Clear();
    --e->Top;
    return true;
  }
  static bool Fast(Engine* e, int32_t op) {
    switch (op) {
      case BC_PUSH:  // the accumulator moves into the new top register (Push)
        ++e->Top;
        e->Top->Move(e->Accumulator);
        return true;
      case BC_ADD: return SameTypeArithmetic(e, ZelkFast::Plus());
      case BC_SUB: return SameTypeArithmetic(e, ZelkFast::Minus());
      case BC_MUL: return SameTypeArithmetic(e, ZelkFast::Times());
      case BC_BAND: return SameTypeArithmetic(e, ZelkFast::BitAnd());
      case BC_BOR: return SameTypeArithmetic(e, ZelkFast::BitOr());
      case BC_BXOR: return SameTypeArithmetic(e, ZelkFast::BitXor());
      case BC_LW: return SameTypeRelation(e, ZelkFast::IsLess());
      case BC_GR: return SameTypeRelation(e, ZelkFast::IsGreater());
      case BC_LWEQ: return SameTypeRelation(e, ZelkFast::IsLessEq());
      case BC_GREQ: return SameTypeRelation(e, ZelkFast::IsGreaterEq());
      case BC_EQ: return SameTypeRelation(e, ZelkFast::IsEqual());
      case BC_NEQ: return SameTypeRelation(e, ZelkFast::IsUnequal());
      case BC_ADDAS: return IntInPlace(e, ZelkFast::Plus());
      case BC_SUBAS: return IntInPlace(e, ZelkFast::Minus());
      default: return false;
    }
  }

  static int Op0(Engine* e, int32_t op) {
    if (Fast(e, op)) return Done(e);
    OpHandler handler = Handler(e, op);
    if (!handler) return 1;
    try {
      (e->*handler)();
    } catch (...) {
      CppError(e, op);
    }
    return Done(e);
  }

  static int Op1(Engine* e, int32_t op, int32_t x) {
    OpHandler handler = Handler(e, op);
    if (!handler) return 1;
    try {
      (e->*reinterpret_cast<OpHandler1>(handler))(x);
    } catch (...) {
      CppError(e, op);
    }
    return Done(e);
  }

  static int Op2(Engine* e, int32_t op, int32_t a, int32_t b) {
    OpHandler handler = Handler(e, op);
    if (!handler) return 1;
    try {
      (e->*reinterpret_cast<OpHandler2>(handler))(a, b);
    } catch (...) {
      CppError(e, op);
    }
    return Done(e);
  }

  static int Op3(Engine* e, int32_t op, int32_t a, int32_t b, int32_t c) {
    OpHandler handler = Handler(e, op);
    if (!handler) return 1;
    try {
      (e->*reinterpret_cast<OpHandler3>(handler))(a, b, c);
    } catch (...) {
      CppError(e, op);
    }
    return Done(e);
  }

  // ---- loads and pushes: the handlers' work on precomputed addresses
  static int LdVar(Engine* e, int32_t offset) {
    Load(e, &Register(e, offset - kRegisterValueOffset)->GetVar());
    return Done(e);
  }
  static int PushVar(Engine* e, int32_t offset) {
    Push(e, &Register(e, offset - kRegisterValueOffset)->GetVar());
    return Done(e);
  }
  static int LdThisMember(Engine* e, int32_t offset) {
    Load(e, &Register(e, offset - kRegisterPointerOffset)->GetVar());
    return Done(e);
  }
  static int PushThisMember(Engine* e, int32_t offset) {
    Push(e, &Register(e, offset - kRegisterPointerOffset)->GetVar());
    return Done(e);
  }
  static Variable* Constant(Engine* e, int32_t offset) {
    return reinterpret_cast<Variable*>(reinterpret_cast<char*>(e->CurCode->GetConstants()) + offset);
  }
  static int LdConst(Engine* e, int32_t offset) {
    Load(e, Constant(e, offset));
    e->Accumulator.SetConst();
    return Done(e);
  }
  static int PushConst(Engine* e, int32_t offset) {
    Push(e, Constant(e, offset))->SetConst();
    return Done(e);
  }
  static int LdParVar(Engine* e, int32_t slot) {
    e->LoadParam(slot);
    return Done(e);
  }
  static int PushParVar(Engine* e, int32_t slot) {
    e->PushPar(slot);
    return Done(e);
  }
  // A slot bound to its global when the frame was filled designates it; any
  // other is resolved by name now.
  static int LdGlobVar(Engine* e, int32_t slot, int32_t offset) {
    VarRegister* global = Register(e, offset);
    if (global->GetType() == VarRegister::kPlace) Load(e, &global->GetVar());
    else e->LoadGlobalVar(slot);
    return Done(e);
  }
  static int PushGlobVar(Engine* e, int32_t slot, int32_t offset) {
    VarRegister* global = Register(e, offset);
    if (global->GetType() == VarRegister::kPlace) Push(e, &global->GetVar());
    else e->PushGlobalVar(slot);
    return Done(e);
  }

  // ---- conditional jumps: only a boolean of exactly 1 (or 0) jumps
  static int Poll(Engine* e) { return (e->EndFlag | e->BreakStatus) ? 1 : 0; }

  // Jumps are where loops turn, so they are where a request of another
  // thread to end or break this one is seen even in a loop that calls
  // nothing.
  static int Condition(Engine* e, int32_t jumpOn) {
    if (e->EndFlag | e->BreakStatus) return -1;
    const Variable& value = e->Accumulator.GetVar();
    if (value.GetType() != ZV_BOOLEAN) {
      e->ZelkError(ERR_MUST_BE_BOOLEAN);
      return -1;
    }
    return value.GetLong() == jumpOn ? 1 : 0;
  }

  // The error path of the check: 1 when the error handler at target is to
  // run (the error cleared, the value stack back to the frame as the main
  // loop leaves it between statements), 0 when the function leaves through
  // the abort exit with an empty accumulator.
  static int Decide(Engine* e, int32_t target) {
    if (!e->EndFlag && !e->BreakStatus && e->ErrorStatus && target != -1 && e->FrameBase && e->CurCode) {
      BCode& code = *e->CurCode;
      int32_t frame = code.GetLocal().Length() + code.GetGlobal().Length() + code.GetMember().Length();
      VarRegister* statementTop = e->FrameBase + kFrameHeader - 1 + frame;
      while (e->Top > statementTop) e->PopOne();
      e->ClearErrorStatus();
      return 1;
    }
    e->Accumulator.ClearVar();
    return 0;
  }
};

extern "C" {

int RRoutineOp0(Engine* e, int32_t op) { return RNative::Op0(e, op); }
int RRoutineOp1(Engine* e, int32_t op, int32_t x) { return RNative::Op1(e, op, x); }
int RRoutineOp2(Engine* e, int32_t op, int32_t a, int32_t b) { return RNative::Op2(e, op, a, b); }
int RRoutineOp3(Engine* e, int32_t op, int32_t a, int32_t b, int32_t c) { return RNative::Op3(e, op, a, b, c); }
int RRoutineLdVar(Engine* e, int32_t offset) { return RNative::LdVar(e, offset); }
int RRoutinePushVar(Engine* e, int32_t offset) { return RNative::PushVar(e, offset); }
int RRoutineLdThisMember(Engine* e, int32_t offset) { return RNative::LdThisMember(e, offset); }
int RRoutinePushThisMember(Engine* e, int32_t offset) { return RNative::PushThisMember(e, offset); }
int RRoutineLdConst(Engine* e, int32_t offset) { return RNative::LdConst(e, offset); }
int RRoutinePushConst(Engine* e, int32_t offset) { return RNative::PushConst(e, offset); }
int RRoutineLdParVar(Engine* e, int32_t slot) { return RNative::LdParVar(e, slot); }
int RRoutinePushParVar(Engine* e, int32_t slot) { return RNative::PushParVar(e, slot); }
int RRoutineLdGlobVar(Engine* e, int32_t slot, int32_t offset) { return RNative::LdGlobVar(e, slot, offset); }
int RRoutinePushGlobVar(Engine* e, int32_t slot, int32_t offset) { return RNative::PushGlobVar(e, slot, offset); }
int RRoutinePoll(Engine* e) { return RNative::Poll(e); }
int RRoutineTrueJump(Engine* e) { return RNative::Condition(e, 1); }
int RRoutineFalseJump(Engine* e) { return RNative::Condition(e, 0); }

// Called only from RRoutineUnwind, by a direct call: hidden, so that the call
// needs no PLT (whose i386 form would want the GOT address in ebx, which
// holds the engine here).
__attribute__((visibility("hidden"))) int RRoutineDecide(Engine* e, int32_t target) {
  return RNative::Decide(e, target);
}

}  // extern "C"

// RRoutineUnwind: entered by a jump from a template whose routine answered
// nonzero. It restores esp to the frame's fixed depth (ebp-40), asks
// RRoutineDecide, and either jumps to the native error target at [ebp-4] or
// leaves the generated function: restore edi, esi, ebx and the caller's
// frame, and return to the engine.
asm(R"(
  .text
  .globl RRoutineUnwind
  .hidden RRoutineUnwind
  .type RRoutineUnwind, @function
RRoutineUnwind:
  leal -40(%ebp), %esp
  movl -4(%ebp), %eax
  movl %eax, 4(%esp)
  movl %ebx, (%esp)
  call RRoutineDecide
  testl %eax, %eax
  jz 1f
  jmp *-4(%ebp)
1:
  leal -16(%ebp), %esp
  popl %edi
  popl %esi
  popl %ebx
  leave
  ret
  .size RRoutineUnwind, .-RRoutineUnwind
)");
