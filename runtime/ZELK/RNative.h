// What generated native code knows of the engine: the byte offsets of the
// fields its templates and shared routines address, and the run-time routines they
// call.
//
// The offsets are computed by the compiler (offsetof) and handed to the
// assembler as constants, so no template carries a hand-counted number; the
// layout facts the code relies on beyond that (sizes, the packed register
// record) are checked at compile time in RTEMPL.cpp. RNative is a friend of
// the records it measures.
//
// The handler lists below name, per opcode, the Engine method a template
// calls when it does not do the work itself. Each becomes a typed thunk
// RCall_<NAME> (RROUTINES.cpp), a plain cdecl function the machine code can
// call, which calls the method through a member pointer of its own exact
// type: no handler pointer is ever cast to another shape.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "BCODE.h"
#include "Engine.h"
#include "Object.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"

// Zero-operand instructions whose template is a handler call.
#define RNATIVE_CALLS0(X)                                                                        \
  X(STOP, Stop) X(COPY, Copy) X(CONNECTAS, ConnectAs)                                            \
  X(CONCATAS, ConcatAs) X(MOVE, Move) X(REPLACE, ReplaceObject)                                  \
  X(POWER, CSPower) X(CONCAT, Concat) X(TODOUBLE, ToDouble) X(TOFUNCTION, ToFunction)            \
  X(TORFUNC, ToRFunc) X(TONUMBER, ToNumber) X(TOBOOLEAN, ToBoolean)                              \
  X(TAKEADDR, TakeAddr) X(TAKEMPOINTER, TakeMPointer) X(TYPEOF, TypeOf)                          \
  X(THISDELETE, ThisDelete) X(CAST, Cast)

// Zero-operand instructions with an operation shared routine: the shared routine does the int
// (boolean, simple-value) cases and the int and double arithmetic and comparisons itself and
// calls the handler for the rest.
#define RNATIVE_STUBS0(X)                                                                       \
  X(ADD, Add) X(SUB, Sub) X(MUL, Mul) X(DIV, Div) X(BAND, BAnd) X(BOR, BOr) X(BXOR, BXor)       \
  X(LW, Lw) X(GR, Gr) X(LWEQ, Lweq) X(GREQ, Greq) X(EQ, Eq) X(NEQ, Neq) X(ADDAS, AddAs)          \
  X(SUBAS, SubAs) X(MULAS, MulAs) X(DIVAS, DivAs) X(ASSIGN, Assign) X(LAND, LAnd) X(LOR, LOr)    \
  X(LXOR, LXor) X(SQ, Sq) X(MINUS, Minus) X(INC, Inc) X(DEC, Dec) X(NOT, Not) X(REVERS, Revers)  \
  X(TOLONG, ToLong) X(TOCHAR, ToChar) X(TOFLOAT, ToFloat) X(PLUS, Plus) X(REST, Rest) X(CMP, Cmp)  \
  X(RESTAS, RestAs) X(BANDAS, bAndAs) X(BORAS, bOrAs) X(BXORAS, bXorAs)

// Handlers that inline templates call on their slow path.
#define RNATIVE_SLOW0(X) X(PUSH, Push) X(BYADDR, ByAddr) X(TRETURN, TReturn)

#define RNATIVE_CALLS1(X)                                                                     \
  X(VARDELETE, VarDelete) X(DESTRDELETE, DestrDelete) X(CPYCNSTRDEL, CpyCnstrDel)             \
  X(MAKEGLOBAL, MakeGlobal) X(LDDESTRUCTOR, LdDestructor) X(MKDESTRUCTOR, MkDestructor)       \
  X(MKCOPYCONSTR, MkCopyConstr) X(LDCOPYCONSTR, LdCopyConstr) X(DEFCLASS, DefClass)           \
  X(UNDEFCLASS, UnDefClass) X(REDEFCLASS, ReDefClass) X(PARAMREST, GetParamRest)              \
  X(LDMETHOD, LdMethod) X(MKMETHOD, MkMethod) X(MAKEVECTOR, MakeVector) X(SIMULATE, Simulate) \
  X(TRACE, Trace) X(METHDELETE, MethDelete) X(CALL, Call)

#define RNATIVE_CALLS2(X)                                                                          \
  X(EVENT, Event) X(GLOBALHANDLER, SetGlobalHandler) X(LDCLASSMEMBER, LoadClassMember)             \
  X(LDMEMBER, LoadMember) X(PUSHCLASSMEMBER, PushClassMember) X(PUSHMEMBER, PushMember)            \
  X(CREATE, CreateInstance)

#define RNATIVE_CALLS3(X) X(MESSAGE, Message)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
class RNative {
 public:
  // ---- the engine (ebx holds it in generated code)
  static constexpr int32_t kAccumulator = (int32_t)offsetof(Engine, Accumulator);
  static constexpr int32_t kTop = (int32_t)offsetof(Engine, Top);
  static constexpr int32_t kFrameBase = (int32_t)offsetof(Engine, FrameBase);
  static constexpr int32_t kCurCode = (int32_t)offsetof(Engine, CurCode);
  static constexpr int32_t kExtraArgs = (int32_t)offsetof(Engine, ExtraArgs);
  static constexpr int32_t kThisObject = (int32_t)offsetof(Engine, ThisObject);
  static constexpr int32_t kErrorStatus = (int32_t)offsetof(Engine, ErrorStatus);
  static constexpr int32_t kEndFlag = (int32_t)offsetof(Engine, EndFlag);
  static constexpr int32_t kBreakStatus = (int32_t)offsetof(Engine, BreakStatus);
  // Raised beside every store into the break word (the main loop reads it);
  // the byte before the word, as the generated code addresses it.
  static constexpr int32_t kAttention = (int32_t)offsetof(Engine, Attention);
  static_assert(kAttention == kBreakStatus - 1, "the attention byte lies before the break word");
  static constexpr int32_t kStackBottom = (int32_t)offsetof(Engine, StackBottom);
  // Bytes of the value stack's block.
  static constexpr int32_t kStackBytes = (int32_t)(kStackRegisters * sizeof(VarRegister));
  // ---- a register (esi points at the accumulator, edi at the top)
  static constexpr int32_t kMode = (int32_t)offsetof(VarRegister, Mode);
  static constexpr int32_t kValue = (int32_t)offsetof(VarRegister, Value);
  static constexpr int32_t kTarget = (int32_t)offsetof(VarRegister, Target);
  static constexpr int32_t kRegisterSize = (int32_t)sizeof(VarRegister);
  // The offset of frame variable x's value from the frame base.
  static constexpr int32_t FrameValue(int32_t x) { return (kFrameHeader + x) * kRegisterSize + kValue; }
  // ---- a value
  static constexpr int32_t kType = (int32_t)offsetof(Variable, Type);
  static constexpr int32_t kPayload = (int32_t)offsetof(Variable, Payload);
  static constexpr int32_t kClassID = (int32_t)offsetof(Variable, ClassID);
  // ---- the constant pool of a code, the owning value of an object
  static constexpr int32_t kConstants = (int32_t)offsetof(BCode, Constants);
  static constexpr int32_t kSelf = (int32_t)offsetof(Object, Self);
  // ---- the elements of a Vector value's object
  static constexpr int32_t kVectorDim = (int32_t)(offsetof(VVector, Elems) + offsetof(Vector, Dim));
  static constexpr int32_t kVectorElements = (int32_t)(offsetof(VVector, Elems) + offsetof(Vector, Elements));
  // Error 8 for the index (Vector::OutOfVector), on the indexed vector.
  static void OutOfVector(Engine* e, Variable* container);
  // Threads waiting for the global lock: the hand-over condition of the
  // main loop.
  static constexpr std::atomic<int32_t>* LockWaiters() { return &Engine::RequestToCriticalSection; }

  // 0 while the function may go on; 1 when it must leave or enter its
  // error handler.
  static int Done(Engine* e) { return (e->ErrorStatus | e->EndFlag | e->BreakStatus) ? 1 : 0; }
  static void CppError(Engine* e, int32_t op);

  // The handler H of opcode Op, with a C++ exception turned into error 81.
  template <int32_t Op, void (Engine::*H)()>
  static int Call0(Engine* e);
  template <int32_t Op, void (Engine::*H)(int32_t)>
  static int Call1(Engine* e, int32_t x);
  template <int32_t Op, void (Engine::*H)(int32_t, int32_t)>
  static int Call2(Engine* e, int32_t a, int32_t b);
  template <int32_t Op, void (Engine::*H)(int32_t, int32_t, int32_t)>
  static int Call3(Engine* e, int32_t a, int32_t b, int32_t c);

  // One thunk per listed handler, behind the entry RCall_<NAME>.
#define RNATIVE_THUNK0(name, handler) static int Thunk_##name(Engine* e);
#define RNATIVE_THUNK1(name, handler) static int Thunk_##name(Engine* e, int32_t x);
#define RNATIVE_THUNK2(name, handler) static int Thunk_##name(Engine* e, int32_t a, int32_t b);
#define RNATIVE_THUNK3(name, handler) static int Thunk_##name(Engine* e, int32_t a, int32_t b, int32_t c);
  RNATIVE_CALLS0(RNATIVE_THUNK0)
  RNATIVE_STUBS0(RNATIVE_THUNK0)
  RNATIVE_SLOW0(RNATIVE_THUNK0)
  RNATIVE_CALLS1(RNATIVE_THUNK1)
  RNATIVE_CALLS2(RNATIVE_THUNK2)
  RNATIVE_CALLS3(RNATIVE_THUNK3)

  // The routines behind the shared routines (RROUTINES.cpp).
  static int Release(Engine* e, VarRegister* reg);
  static int MoveAccumulatorToTop(Engine* e);
  static int ClearAccumulator(Engine* e);
  static int LoadGlobal(Engine* e, int32_t slot);
  static int PushGlobal(Engine* e, int32_t slot);
  static int HandOver(Engine* e);
  static void Raise(Engine* e, int32_t code);
  static int Decide(Engine* e, int32_t target);
  // CALL with count positional arguments: a native function called by a
  // plain function value directly, anything else through the handler.
  static int DirectCall(Engine* e, int32_t count);
  static int CallNative(Engine* e, Variable& value, VFunc* function, BCode* code, int32_t count);
};
#pragma GCC diagnostic pop

// The entry points of the routines, as the machine code calls them: cdecl,
// the engine first, the answer in eax, nonzero meaning "leave or enter the
// error handler". Hidden, so that a call needs no PLT (whose i386 form would
// want the GOT address in ebx, which holds the engine).
#define RNATIVE_HIDDEN __attribute__((visibility("hidden")))
extern "C" {
#define RNATIVE_DECLARE0(name, handler) RNATIVE_HIDDEN int RCall_##name(Engine* e);
#define RNATIVE_DECLARE1(name, handler) RNATIVE_HIDDEN int RCall_##name(Engine* e, int32_t x);
#define RNATIVE_DECLARE2(name, handler) RNATIVE_HIDDEN int RCall_##name(Engine* e, int32_t a, int32_t b);
#define RNATIVE_DECLARE3(name, handler) RNATIVE_HIDDEN int RCall_##name(Engine* e, int32_t a, int32_t b, int32_t c);
RNATIVE_CALLS0(RNATIVE_DECLARE0)
RNATIVE_STUBS0(RNATIVE_DECLARE0)
RNATIVE_SLOW0(RNATIVE_DECLARE0)
RNATIVE_CALLS1(RNATIVE_DECLARE1)
RNATIVE_CALLS2(RNATIVE_DECLARE2)
RNATIVE_CALLS3(RNATIVE_DECLARE3)
RNATIVE_HIDDEN int RRoutineRelease(Engine* e, VarRegister* reg);
RNATIVE_HIDDEN int RRoutineMoveAccumulator(Engine* e);
RNATIVE_HIDDEN int RRoutineClearAccumulator(Engine* e);
RNATIVE_HIDDEN int RRoutineLoadGlobal(Engine* e, int32_t slot);
RNATIVE_HIDDEN int RRoutinePushGlobal(Engine* e, int32_t slot);
RNATIVE_HIDDEN int RRoutineHandOver(Engine* e);
RNATIVE_HIDDEN void RRoutineRaise(Engine* e, int32_t code);
RNATIVE_HIDDEN int RRoutineDecide(Engine* e, int32_t target);
RNATIVE_HIDDEN void RRoutineOutOfVector(Engine* e, Variable* container);
}
