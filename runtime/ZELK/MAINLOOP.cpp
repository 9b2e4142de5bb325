// The main loop: one call of a script function run as byte code, one
// instruction at a time through the dispatch table. Between instructions
// it is where the script thread cooperates with the rest of the process:
// it hands the global lock to waiting threads, lets the host check for
// interrupts, honours break points, steps and stop requests (waiting with
// the lock released while stopped) and takes the installed error jump
// after an error. Also here: filling a frame, the late look-up of globals
// that did not exist when the frame was filled, and the engine's idle and
// event waits.
//
// Idle, FlushIdle and WaitEvent pump the thread's message queue. Idle and
// FlushIdle handle their messages with the lock offered to waiting threads;
// WaitEvent gives the lock up while it blocks for a message, because the
// message it waits for may have to come from a script thread that needs the
// lock to send it.
#include <stdio.h>

#include <new>

#include <windows.h>

#include "Engine.h"
#include "ExprRuns.h"
#include "FrameSteps.h"
#include "Func.h"
#include "Object.h"
#include "Token.h"
#include "VarClass.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

// A return writes this into the instruction pointer; the loop's increment
// then passes the end of any code the compiler accepts.
constexpr int32_t kReturnIP = 32766;

// Code longer than this could not be left by a return.
constexpr int32_t kLongestRunnableCode = kReturnIP + 1;

// First opcode of the instructions of two items.
constexpr uint32_t kFirstTwoOperand = BC_TWOOPERAND;

// Aliases followed at most for one name; a longer chain is a cycle.
constexpr int kMostAliasSteps = 64;

}  // namespace

// ---------------------------------------------------------------- the loop

// The slots of the class markers, of the prologue template and of codes
// past the table are empty: byte code that holds one did not come from the
// compiler, and calling the empty slot would crash. Defined before the loop,
// its one caller, and always taken into it, so that the instruction item the
// loop has read is not read again and the handler call is the loop's own.
__attribute__((always_inline)) inline void Engine::DispatchInstruction(BCode& code, int32_t& ip,
                                                                        const CodeItem& head) {
  uint32_t op = head.Word & kOpcodeMask;
  OpHandler handler = op < kBinaryCodeCount ? OP[op] : nullptr;
  if (__builtin_expect(!handler, 0)) {
    RefuseOpcode(op);
    return;
  }
  // A two- or three-operand instruction has a second item, which the slot
  // reads beside the first; the instruction pointer is left on it.
  if (op >= kFirstTwoOperand) {
    if (__builtin_expect(ip + 1 >= code.GetCodeLen(), 0)) {
      ZelkError(ERR_INNER_ERROR, __LINE__, "MAINLOOP", nullptr);
      return;
    }
    ++ip;
  }
  handler(*this, head);
}

// Out of the loop: the report of an opcode without a handler.
__attribute__((noinline, cold)) void Engine::RefuseOpcode(uint32_t op) {
  char text[40];
  snprintf(text, sizeof text, "opcode %u", (unsigned)op);
  ZelkError(ERR_INNER_ERROR, __LINE__, "MAINLOOP", text);
}

void Engine::MainLoop(VFunc* function, Object* object, VarRegister* first, int32_t n) {
  const char* savedFileName = FileName;
  BCode* savedCode = CurCode;
  // A function without a file of its own keeps the current one, so that
  // compiling it gives it the file of the code that defined it.
  if (function->GetFileName()) FileName = function->GetFileName();

  BCode* code = function->GetCode();
  if (!code) {
    code = CompileFunction(*function, object ? ClassContextOf(object) : 0);
    if (!code) {
      FileName = savedFileName;
      return;
    }
  }
  if (code->GetCodeLen() > kLongestRunnableCode) {
    FileName = savedFileName;
    ZelkError(ERR_TOO_LENGTH_CODE);
    return;
  }
  if (object) {
    uint16_t constructed = function->GetConstrID();
    if (constructed && object->WasConstr(constructed)) {
      FileName = savedFileName;
      return;
    }
  } else if (code->IsMethod()) {
    FileName = savedFileName;
    ZelkError(ERR_MUST_BE_METHOD);
    return;
  }
  int32_t parameters = code->GetParam().Length();
  if (n < parameters) {
    ZelkError(ERR_WRONG_PARAMETER_NUMBER);
    FileName = savedFileName;
    return;
  }
  PrepareArguments(first, n, function->GetReferList());
  if (!FillFrameInline(*code, object)) {
    FileName = savedFileName;
    return;
  }

  function->SetBusy();
  int32_t savedErrorJump = ErrorJump;
  int32_t savedExtraArgs = ExtraArgs;
  Object* savedThis = ThisObject;
  ThisObject = object;
  ExtraArgs = n - parameters;
  ErrorJump = -1;
  CurCode = code;
  int32_t& ip = IP();
  ip = 0;
  const BCode::RunCache& runCache = code->GetRunCache();
  const ExprRunTable* const runs =
      __builtin_expect(runCache.Built, 1) ? static_cast<const ExprRunTable*>(runCache.Table) : ExprRunsOf(*code);
  int32_t lastStopLine = -1;
  // Between statements the value stack holds only the frame: an error
  // caught by an onerror block drops the operands that the interrupted
  // expression had pushed, so that errors caught in a loop cannot run the
  // stack past its end.
  VarRegister* const statementTop = Top;

  // The handlers that run inside the loop have a label each, the others
  // share the one that calls through the table; every handler ends with
  // its own copy of the step to the next instruction (ZELK_NEXT), so that
  // each has its own indirect jump. A row per opcode of the table; an
  // opcode past it takes the table's path, which refuses it.
  static_assert(kBinaryCodeCount == 110, "one row per opcode");
#define ZELK_ROW(n)                                                                                   \
  ((n) == BC_LDVAR ? &&op_LDVAR : (n) == BC_LDPARVAR ? &&op_LDPARVAR : (n) == BC_LDCONST ? &&op_LDCONST \
   : (n) == BC_LDTHISMEMBER ? &&op_LDTHISMEMBER : (n) == BC_PUSHVAR ? &&op_PUSHVAR                      \
   : (n) == BC_PUSHPARVAR ? &&op_PUSHPARVAR : (n) == BC_PUSHCONST ? &&op_PUSHCONST                      \
   : (n) == BC_PUSHTHISMEMBER ? &&op_PUSHTHISMEMBER : (n) == BC_PUSH ? &&op_PUSH                        \
   : (n) == BC_JMP ? &&op_JMP : (n) == BC_TJMP ? &&op_TJMP : (n) == BC_FJMP ? &&op_FJMP                 \
   : (n) == BC_LDGLOBVAR ? &&op_LDGLOBVAR : (n) == BC_PUSHGLOBVAR ? &&op_PUSHGLOBVAR                    \
   : (n) == BC_ADD ? &&op_ADD : (n) == BC_SUB ? &&op_SUB : (n) == BC_MUL ? &&op_MUL                     \
   : (n) == BC_DIV ? &&op_DIV : (n) == BC_REST ? &&op_REST : (n) == BC_BAND ? &&op_BAND                 \
   : (n) == BC_BOR ? &&op_BOR : (n) == BC_BXOR ? &&op_BXOR : (n) == BC_LW ? &&op_LW                     \
   : (n) == BC_GR ? &&op_GR : (n) == BC_LWEQ ? &&op_LWEQ : (n) == BC_GREQ ? &&op_GREQ                   \
   : (n) == BC_EQ ? &&op_EQ : (n) == BC_NEQ ? &&op_NEQ : (n) == BC_ADDAS ? &&op_ADDAS                   \
   : (n) == BC_SUBAS ? &&op_SUBAS : (n) == BC_MULAS ? &&op_MULAS : (n) == BC_RESTAS ? &&op_RESTAS       \
   : (n) == BC_BANDAS ? &&op_BANDAS : (n) == BC_BORAS ? &&op_BORAS : (n) == BC_BXORAS ? &&op_BXORAS     \
   : &&op_table)
#define ZELK_ROWS(t)                                                                                    \
  ZELK_ROW(10 * (t) + 0), ZELK_ROW(10 * (t) + 1), ZELK_ROW(10 * (t) + 2), ZELK_ROW(10 * (t) + 3),      \
      ZELK_ROW(10 * (t) + 4), ZELK_ROW(10 * (t) + 5), ZELK_ROW(10 * (t) + 6), ZELK_ROW(10 * (t) + 7),  \
      ZELK_ROW(10 * (t) + 8), ZELK_ROW(10 * (t) + 9)
  static const void* const kLabels[kBinaryCodeCount] = {ZELK_ROWS(0), ZELK_ROWS(1), ZELK_ROWS(2), ZELK_ROWS(3),
                                                        ZELK_ROWS(4), ZELK_ROWS(5), ZELK_ROWS(6), ZELK_ROWS(7),
                                                        ZELK_ROWS(8), ZELK_ROWS(9), ZELK_ROWS(10)};
#undef ZELK_ROW
  // A code with expression runs dispatches through a second table, whose
  // loads and pushes look for a run first; the others pay nothing for them.
  // Only a code with a comparison joined by && or || looks for one at the
  // push of the accumulator too (a push is the commonest item of all).
#define ZELK_ROW(n)                                                                                     \
  ((n) == BC_LDVAR ? &&run_LDVAR : (n) == BC_LDPARVAR ? &&run_LDPARVAR : (n) == BC_PUSHVAR ? &&run_PUSHVAR \
   : (n) == BC_PUSHPARVAR ? &&run_PUSHPARVAR : (n) == BC_PUSHCONST ? &&run_PUSHCONST : kLabels[(n)])
  static const void* const kRunLabels[kBinaryCodeCount] = {ZELK_ROWS(0), ZELK_ROWS(1), ZELK_ROWS(2), ZELK_ROWS(3),
                                                           ZELK_ROWS(4), ZELK_ROWS(5), ZELK_ROWS(6), ZELK_ROWS(7),
                                                           ZELK_ROWS(8), ZELK_ROWS(9), ZELK_ROWS(10)};
#undef ZELK_ROW
#define ZELK_ROW(n) ((n) == BC_PUSH ? &&run_PUSH : kRunLabels[(n)])
  static const void* const kJoinedRunLabels[kBinaryCodeCount] = {
      ZELK_ROWS(0), ZELK_ROWS(1), ZELK_ROWS(2), ZELK_ROWS(3), ZELK_ROWS(4), ZELK_ROWS(5),
      ZELK_ROWS(6), ZELK_ROWS(7), ZELK_ROWS(8), ZELK_ROWS(9), ZELK_ROWS(10)};
#undef ZELK_ROWS
#undef ZELK_ROW
  const void* const* const labels = !runs ? kLabels : runs->Joined ? kJoinedRunLabels : kRunLabels;

  const CodeItem* head;

  // The step to the instruction at ip. One unsigned comparison passes every
  // position inside the code; the end (a return included) and a negative
  // position are told apart only when it fails. What ends the loop (a break
  // or a pending error) and the conditions that make an instruction wait (a
  // thread waiting for the lock, an interrupt request, a break point, a
  // step, a stop, idle processing) are rare: they are tested together, the
  // run-control flags and the attention that the break word, the interrupt
  // count and the idle switch raise as one word, and only when one of them
  // holds are they taken in their order one by one.
#define ZELK_STEP(ERRORS)                                                                                \
  do {                                                                                                   \
    if (__builtin_expect((uint32_t)ip >= (uint32_t)code->GetCodeLen(), 0)) goto outside;                \
    head = &code->GetCodeArray()[ip];                                                                    \
    if (__builtin_expect((RequestToCriticalSection.load(std::memory_order_relaxed) > 0) |                \
                             (((ERRORS) | RunControl | (head->Word & kBreakPoint)) != 0),             \
                         0))                                                                             \
      goto rare;                                                                                         \
    uint32_t op = head->Word & kOpcodeMask;                                                              \
    if (__builtin_expect(op >= kBinaryCodeCount, 0)) goto op_table;                                      \
    goto* labels[op];                                                                                    \
  } while (0)
#define ZELK_NEXT() ZELK_STEP(ErrorStatus)
  // After a path that raises no error the error word is as clear as it was
  // before the instruction (a set one ends the loop there).
#define ZELK_NEXT_CLEAN() ZELK_STEP(0u)

  // The pairs the compiler emits most (a relation and the conditional jump
  // that takes its answer, an operation and the push of its result) are
  // joined at run time: when an instruction's own path has run without an
  // error and the instruction after it is its partner, inside the code,
  // without a break point, and neither the run-control word nor a thread
  // waiting for the lock asks for anything, the boundary between the two
  // has nothing to do and the partner runs at once. The error word needs no
  // reading there: it was clear before the first and its path raises none.
  // The byte code itself is what it was; every instruction still moves ip,
  // so a stop, a step or an error in the partner sees the partner's own
  // position. `ip` is on the partner and `head` still on the first when
  // ZELK_JOINS is asked.
#define ZELK_JOINS(TEST)                                                                                 \
  (__builtin_expect((uint32_t)ip < (uint32_t)code->GetCodeLen(), 1) &&                                   \
   ((void)(partner = head[1].Word & (kOpcodeMask | kBreakPoint)), (TEST)) && RunControl == 0 &&          \
   RequestToCriticalSection.load(std::memory_order_relaxed) <= 0)
  uint32_t partner;
  int32_t result;

  ZELK_NEXT();

rare : {
  // Attention is taken back before the words are read; it stays raised
  // while one of them still holds.
  if (Attention && __atomic_exchange_n(&Attention, 0, __ATOMIC_SEQ_CST) &&
      (BreakStatus.Get() | RequestToInterrupt.Get() | IdleEnabled.Get()) != 0)
    Attention = 1;
  if ((BreakStatus.Get() | ErrorStatus) != 0) goto done;
  // The first boundary after a definition is the one before its store:
  // nothing that lets other threads run (the hand-over, the interrupt
  // check, idle processing) happens there (see KeepLockUntilStore); they
  // come at the next boundary.
  const bool keepLock = KeepLockIn == code && KeepLockAt == ip;
  KeepLockIn = nullptr;
  if (RequestToCriticalSection > 0 && !keepLock) AllowToRunAnotherThreads();
  if (RequestToInterrupt && !keepLock) CheckForInterrupt();
  // A handed-over lock or an interrupt may have changed the code.
  CodeItem& current = code->GetCodeArray()[ip];
  if (current.Word & kBreakPoint) {
    StopRequest = 1;
    if (current.Word & kTempBreakPoint) current.Word &= ~(kBreakPoint | kTempBreakPoint);
  }
  if (StepMode || ReturnStop == 1) {
    if (StepMode == 2 || code->GetDebug((uint16_t)ip) != lastStopLine) {
      StopRequest = 1;
      StepMode = 0;
      ReturnStop = 0;
    }
  }
  if (StopRequest) {
    lastStopLine = code->GetDebug((uint16_t)ip);
    StopAt(ip);
    if (BreakStatus) goto done;
  } else if (IdleEnabled && !keepLock) {
    Idle();
  }
  // An error left pending by what ran while the thread waited (script code
  // of a message handled at a stop or in idle time) ends the loop at the
  // next boundary. The steps after paths that raise nothing and the joined
  // pairs do not read the error word, so attention is raised for it.
  if (__builtin_expect(ErrorStatus != 0, 0)) Attention = 1;
  head = &code->GetCodeArray()[ip];
  uint32_t op = head->Word & kOpcodeMask;
  if (op >= kBinaryCodeCount) goto op_table;
  goto* labels[op];
}

outside:
  if ((BreakStatus.Get() | ErrorStatus) != 0) goto done;
  if (ip >= code->GetCodeLen()) goto done;
  ZelkError(ERR_INNER_ERROR, __LINE__, "MAINLOOP", nullptr);
  goto done;

  // The loads, pushes and jumps that most code consists of run here
  // without a call through the table; those that cannot raise an error
  // go straight on to the next instruction. A load or push that begins an
  // expression run may compute the whole run instead (EXPRRUNS.cpp).
#define ZELK_EXPRESSION_RUN(OP)                                                 \
  run_##OP:                                                                     \
  if (runs->At[(size_t)ip] && RunExpression(*runs, ip)) ZELK_NEXT_CLEAN();      \
  goto op_##OP;
  ZELK_EXPRESSION_RUN(LDVAR)
  ZELK_EXPRESSION_RUN(LDPARVAR)
  ZELK_EXPRESSION_RUN(PUSHVAR)
  ZELK_EXPRESSION_RUN(PUSHPARVAR)
  ZELK_EXPRESSION_RUN(PUSHCONST)
  run_PUSH:
  if (runs->At[(size_t)ip] && RunJoinedExpression(*runs, ip)) ZELK_NEXT_CLEAN();
  goto op_PUSH;
#undef ZELK_EXPRESSION_RUN
op_LDVAR: LoadVar(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_LDPARVAR: LoadParam(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_LDCONST: LoadConst(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_LDTHISMEMBER: LoadThisMember(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_PUSHVAR: PushVar(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_PUSHPARVAR: PushPar(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_PUSHCONST: PushConst(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_PUSHTHISMEMBER: PushThisMember(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_PUSH: Push(); ++ip; ZELK_NEXT_CLEAN();
op_JMP: Jump(head->Operand); ++ip; ZELK_NEXT_CLEAN();
op_TJMP: TrueJump(head->Operand); goto handled;
op_FJMP: FalseJump(head->Operand); goto handled;
op_LDGLOBVAR: LoadGlobVar(head->Operand); goto handled;
op_PUSHGLOBVAR: PushGlobVar(head->Operand); goto handled;
  // An operation's result pushed.
#define ZELK_OPERATION_CASE(OP)                                                 \
  op_##OP:                                                                      \
  if (IntOperation<BC_##OP>(result)) {                                          \
    ++ip;                                                                       \
    if (ZELK_JOINS(partner == BC_PUSH)) {                                       \
      ++head;                                                                   \
      goto op_PUSH;                                                             \
    }                                                                           \
    ZELK_NEXT_CLEAN();                                                          \
  }                                                                             \
  DispatchInstruction(*code, ip, *head);                                        \
  goto handled;
  // A relation's answer taken by the conditional jump after it (its
  // boolean known, no type to test).
#define ZELK_RELATION_CASE(OP)                                                  \
  op_##OP:                                                                      \
  if (IntOperation<BC_##OP>(result)) {                                          \
    ++ip;                                                                       \
    if (ZELK_JOINS(partner == BC_TJMP || partner == BC_FJMP)) {                 \
      ++head;                                                                   \
      if ((partner == BC_TJMP) == (result != 0)) ip = JumpIP(head->Operand);    \
      ++ip;                                                                     \
    }                                                                           \
    ZELK_NEXT_CLEAN();                                                          \
  }                                                                             \
  DispatchInstruction(*code, ip, *head);                                        \
  goto handled;
  // The in-place operations.
#define ZELK_IN_PLACE_CASE(OP)                                                  \
  op_##OP:                                                                      \
  if (IntInPlace<BC_##OP>()) {                                                  \
    ++ip;                                                                       \
    ZELK_NEXT_CLEAN();                                                          \
  }                                                                             \
  DispatchInstruction(*code, ip, *head);                                        \
  goto handled;
  ZELK_OPERATION_CASE(ADD)
  ZELK_OPERATION_CASE(SUB)
  ZELK_OPERATION_CASE(MUL)
  ZELK_OPERATION_CASE(DIV)
  ZELK_OPERATION_CASE(REST)
  ZELK_OPERATION_CASE(BAND)
  ZELK_OPERATION_CASE(BOR)
  ZELK_OPERATION_CASE(BXOR)
  ZELK_RELATION_CASE(LW)
  ZELK_RELATION_CASE(GR)
  ZELK_RELATION_CASE(LWEQ)
  ZELK_RELATION_CASE(GREQ)
  ZELK_RELATION_CASE(EQ)
  ZELK_RELATION_CASE(NEQ)
  ZELK_IN_PLACE_CASE(ADDAS)
  ZELK_IN_PLACE_CASE(SUBAS)
  ZELK_IN_PLACE_CASE(MULAS)
  ZELK_IN_PLACE_CASE(RESTAS)
  ZELK_IN_PLACE_CASE(BANDAS)
  ZELK_IN_PLACE_CASE(BORAS)
  ZELK_IN_PLACE_CASE(BXORAS)
#undef ZELK_OPERATION_CASE
#undef ZELK_RELATION_CASE
#undef ZELK_IN_PLACE_CASE
op_table:
  DispatchInstruction(*code, ip, *head);
handled:
  if (__builtin_expect(ErrorStatus != 0, 0)) {
    if (StopOnError && !Silent) {
      StopRequest = 1;
      lastStopLine = code->GetDebug((uint16_t)ip);
      StopAt(ip);
    }
    if (ErrorJump != -1) {
      ip = ErrorJump;
      ErrorJump = -1;
      ClearErrorStatus();
      while (Top > statementTop) PopOne();
    }
  }
  ++ip;
  ZELK_NEXT();
#undef ZELK_NEXT
#undef ZELK_NEXT_CLEAN
#undef ZELK_STEP
#undef ZELK_JOINS

done:
  ErrorJump = savedErrorJump;
  CurCode = savedCode;
  ExtraArgs = savedExtraArgs;
  ThisObject = savedThis;
  FileName = savedFileName;
  function->ResetBusy();
  if (function->IsRemoved() && !function->_IsBusy()) function->Clear();
}

void Engine::StopAt(int32_t& ip) {
  ip = (int32_t)((uint32_t)ip | kStoppedIPBit);
  WaitStopCondition();
  ip = (int32_t)((uint32_t)ip & ~kStoppedIPBit);
}

// ---------------------------------------------------------------- frames

int Engine::FillFrame(BCode& code, Object* object) { return FillFrameInline(code, object); }

// The places of the code's globals, found in the globals table once and
// kept in the code while the table counts no change; null when there is no
// memory for them (the caller then looks each one up).
Variable* const* Engine::BindGlobals(BCode& code) {
  VarList& globals = code.GetGlobal();
  int32_t count = globals.Length();
  BCode::GlobalBinding& binding = code.GetGlobalBinding();
  uint32_t changes = GlobalTable::Changes();
  if (binding.Count != count || !binding.Places) {
    code.ForgetGlobalBinding();
    binding.Places = new (std::nothrow) Variable*[count > 0 ? count : 1];
    if (!binding.Places) return nullptr;
    binding.Count = count;
  }
  for (int32_t i = 0; i < count; i++) binding.Places[i] = Globals.Look(globals.GetVarName(i));
  binding.Changes = changes;
  return binding.Places;
}

void Engine::BindFrameNames(VarRegister* names, BCode& code, Object* object) {
  VarList& globals = code.GetGlobal();
  int32_t count = globals.Length();
  if (count > 0) {
    if (Variable* const* places = BoundGlobals(code)) {
      for (int32_t i = 0; i < count; i++) {
        names[i].ClearVar();
        if (places[i]) names[i].PointTo(places[i]);
      }
    } else {
      for (int32_t i = 0; i < count; i++) {
        names[i].ClearVar();
        if (Variable* global = Globals.Look(globals.GetVarName(i))) names[i].PointTo(global);
      }
    }
  }
  MemberList& members = code.GetMember();
  VarRegister* fields = names + count;
  if (object && BindFieldsByIndex(fields, code, *object)) return;
  for (int32_t i = 0; i < members.Length(); i++) {
    fields[i].ClearVar();
    if (!object) continue;  // plain code called without an object has no fields to bind
    uint16_t classID = members.GetClassName(i);
    uint16_t name = members.GetMemberName(i);
    Variable* field = classID ? (*object)(classID, name) : (*object)(name);
    if (field) fields[i].PointTo(field);
  }
}

// A script object's fields are bound by the indexes that its class answers
// for the code's members, kept in the code for the last class seen while no
// class layout changes. A member that is not one of the object's fields (a
// class member, a name the class lacks) is looked up by name as before, so
// it is found or reported exactly as then. False when the object is not a
// script object or the indexes cannot be kept; nothing is bound then.
bool Engine::BindFieldsByIndex(VarRegister* fields, BCode& code, Object& object) {
  Variable* self = object.GetSelf();
  VarClass* cls = object.GetClassField();
  if (!self || self->GetType() != ZV_OBJECT || !cls) return false;
  MemberList& members = code.GetMember();
  int32_t count = members.Length();
  BCode::MemberBinding& binding = code.GetMemberBinding();
  uint32_t changes = VarClass::LayoutChanges();
  if (binding.Class != cls || binding.Changes != changes || binding.Count != count || !binding.Indexes) {
    if (binding.Count != count || !binding.Indexes) {
      code.ForgetMemberBinding();
      binding.Indexes = new (std::nothrow) uint16_t[count > 0 ? count : 1];
      if (!binding.Indexes) return false;
      binding.Count = count;
    }
    for (int32_t i = 0; i < count; i++) {
      uint16_t classID = members.GetClassName(i);
      uint16_t name = members.GetMemberName(i);
      binding.Indexes[i] = classID ? cls->GetFieldIndex(classID, name) : cls->GetFieldIndex(name);
    }
    binding.Class = cls;
    binding.Changes = changes;
  }
  ZObject& instance = static_cast<ZObject&>(object);
  for (int32_t i = 0; i < count; i++) {
    fields[i].ClearVar();
    Variable* field = instance.FieldAtIndex(binding.Indexes[i]);
    if (!field) {
      uint16_t classID = members.GetClassName(i);
      uint16_t name = members.GetMemberName(i);
      field = classID ? object(classID, name) : object(name);
    }
    if (field) fields[i].PointTo(field);
  }
  return true;
}

void Engine::UpdateMembers(VarRegister* frame, BCode* code, ZObject* object) {
  if (!frame || !code || !object) return;
  Object* owner = object;
  MemberList& members = code->GetMember();
  VarRegister* fields = frame + kFrameHeader + code->GetMemberOffset();
  for (int32_t i = 0; i < members.Length(); i++) {
    uint16_t classID = members.GetClassName(i);
    uint16_t name = members.GetMemberName(i);
    Variable* field = classID ? (*owner)(classID, name) : (*owner)(name);
    if (field) fields[i].PointTo(field);
    else fields[i].ClearVar();
  }
}

// ---------------------------------------------------------------- globals resolved late

void Engine::LoadGlobalVar(int32_t slot) { ResolveGlobalVar(slot, Accumulator, false); }

// The instruction's handler has not pushed anything for an unresolved
// global: the target register is pushed here, empty, and then filled, so
// the stack has the same shape whether the look-up succeeds or not.
void Engine::PushGlobalVar(int32_t slot) {
  VarRegister target;
  if (!PushRegister(target)) return;
  ResolveGlobalVar(slot, *Top, true);
}

void Engine::ResolveGlobalVar(int32_t slot, VarRegister& target, bool push) {
  if (!FrameBase || !CurCode) {
    ZelkError(ERR_INNER_ERROR, __LINE__, "MAINLOOP", nullptr);
    return;
  }
  int32_t k = slot - CurCode->GetGlobalOffset();
  if (k < 0) {
    ZelkError(ERR_INNER_ERROR, 114, "MAINLOOP", nullptr);
    return;
  }
  VarList& globals = CurCode->GetGlobal();
  uint16_t name = k < globals.Length() ? globals.GetVarName(k) : 0;
  VarRegister& slotRegister = FrameBase[kFrameHeader + slot];
  bool constantMet = false;
  int aliasSteps = 0;
  for (;;) {
    if (EvalLevel >= 0 && (push ? PushFromLevel(name, slot) : LoadFromLevel(name, slot))) break;
    if (Variable* global = Globals.Look(name)) {
      slotRegister.PointTo(global);
      target = slotRegister;
      return;
    }
    ConstTableItem* constant = Token::Constants.Look(name);
    if (constant) {
      constantMet = true;
      Tree& definition = constant->Definition;
      if (definition.GetType() == TREE_VALUE) {
        slotRegister.PointTo(&definition.Node());
        slotRegister.SetConst();
        target = slotRegister;
        break;
      }
      if (definition.GetType() == TREE_NAME && ++aliasSteps <= kMostAliasSteps) {
        name = (uint16_t)definition.Node().GetLong();
        continue;
      }
      ZelkError(ERR_UNKNOWN_VARIABLE, Token::NameText(name));
      break;
    }
    ZelkError(ERR_UNKNOWN_VARIABLE, Token::NameText(name));
    if (!constantMet) return;
    break;
  }
  if (!constantMet) return;
  // The running call keeps its code; the copy starts without code, so the
  // next call compiles the function again with the constant known.
  if (Variable* owner = GetVarFromFrame(FrameBase)) {
    Variable copy(*owner);
    owner->Move(copy);
  }
}

// ---------------------------------------------------------------- the global lock

int Engine::ReleaseLockForWaiters() {
  if (ExclusiveCriticalSectionUsage || RequestToCriticalSection <= 0 || CSCount <= 0) return 0;
  return SysLeaveCriticalSection();
}

void Engine::WaitStopCondition() {
  StopNotify();
  while (StopRequest && !EndFlag) {
    int count = ReleaseLockForWaiters();
    ::Sleep(10);
    Idle();
    SysEnterCriticalSection(count);
  }
  // The host's user interface gets its idle pass with the application
  // object, which comes with the message queues; nothing to refresh here.
}

// Longest time WaitEvent blocks, in milliseconds.
constexpr UINT kEventWaitLimit = 100;

bool Engine::HandleOneMessage() {
  MSG message;
  if (!::PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) return false;
  if (!PreTranslateMessage(&message)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return true;
}

void Engine::Idle() {
  int count = ReleaseLockForWaiters();
  if (!(Switches & kSwitchShuttingDown)) HandleOneMessage();
  SysEnterCriticalSection(count);
}

void Engine::FlushIdle() {
  int count = ReleaseLockForWaiters();
  while (HandleOneMessage()) {
  }
  SysEnterCriticalSection(count);
}

void Engine::WaitEvent() {
  if (Switches & kSwitchShuttingDown) return;
  if (HandleOneMessage()) return;
  // The wait is bounded by a short thread timer: a thread that has no
  // window and no timer of its own would otherwise wait for ever, and the
  // script gets back control to look at its own state now and then.
  int count = SysLeaveCriticalSection();
  UINT_PTR timer = ::SetTimer(0, 0, kEventWaitLimit, nullptr);
  ::WaitMessage();
  if (timer) ::KillTimer(0, timer);
  SysEnterCriticalSection(count);
  Idle();
}

int Engine::PreTranslateMessage(MSG*) { return 0; }
