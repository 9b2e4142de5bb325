// Engine: the link of the processor chain (CodeGenerator -> Engine ->
// Processor -> Interpreter) that runs code. Every script thread has one.
//
// The machine is an accumulator machine over a fixed value stack. Every
// call, instruction and native handler leaves its result in `Accumulator`;
// operands and arguments are pushed as VarRegisters, which either own a
// value (mode 0) or designate a Variable elsewhere (an lvalue, a reference
// or a constant). The stack is one block of kStackRegisters registers made
// once per engine and never grown, so a call allocates nothing: a frame is
// five header registers (function, instruction pointer, previous frame,
// parameter offset, object) pushed above the arguments, followed for byte
// code by the locals and one register per global and per field the code
// names, bound once when the frame is filled. The arguments lie below the
// frame base; the instruction operands of parameters are negative slot
// numbers counted back from it.
//
// Byte code runs in the main loop, one indirect call per instruction
// through the process-wide dispatch table OP, with the operands already
// fetched by the operand class of the opcode. Between instructions the loop
// hands the global lock to waiting threads, honours break points, steps and
// stop requests, and jumps to the installed error target after an error.
//
// What scripts share lives once per process (the static tables below); the
// first engine of the process (the primary one) builds the shared classes,
// the dispatch table and the basic constants, and tears them down again in
// a fixed order when it is destroyed.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <type_traits>

#include "BCODE.h"
#include "Buffer.h"
#include "CodeGenerator.h"
#include "FIELDTAB.h"
#include "MessageCache.h"
#include "TABLES.h"
#include "VarRegister.h"
#include "Variable.h"

class Engine;
class Object;
class ZObject;
class VarClass;
class VFunc;
class CFunc;
class Tree;
class ZVConnect;
struct CFuncDef;
struct ExprRun;
struct ExprRunTable;
struct CFuncComments;
struct tagMSG;
typedef struct tagMSG MSG;

enum : int32_t {
  kStackRegisters = 4642,  // registers of the value stack
  kStackLimit = 4627,      // depth at which calls and pushes are refused (error 61)
  kFrameHeader = 5,        // header registers of a frame
  // Header registers, from the frame base.
  kFrameFunction = 0,
  kFrameIP = 1,
  kFramePrevious = 2,
  kFrameParamOffset = 3,
  kFrameObject = 4,
};

// Bits of Engine::Switches.
enum : uint32_t {
  kSwitchRelease = 0x001,       // release mode: a mark for the hosts
  kSwitchCallTrace = 0x400,     // TraceCall before every call
  kSwitchShuttingDown = 0x800,  // Idle and WaitEvent handle no messages
};

// Bit 31 of the instruction-pointer register while the thread waits at a stop.
enum : uint32_t { kStoppedIPBit = 0x80000000u };

// The four handler shapes, by operand class.
typedef void (Engine::*OpHandler0)();
typedef void (Engine::*OpHandler1)(int32_t);
typedef void (Engine::*OpHandler2)(int32_t, int32_t);
typedef void (Engine::*OpHandler3)(int32_t, int32_t, int32_t);
// A slot of the dispatch table: a plain function that takes the engine and
// the instruction's first item (a two- or three-operand instruction's second
// item follows it) and calls the handler with the operands of its class.
// Every slot has this one type, so the dispatcher calls it as it is: no
// handler pointer is ever converted to another type.
typedef void (*OpHandler)(Engine& engine, const CodeItem& head);

// The run time's exception filter. It sees every access violation of the
// process (any thread, inside a native handler or not) and every C++
// exception that leaves a native handler, as a Win32 exception record: an
// answer of EXCEPTION_CONTINUE_EXECUTION (-1) resumes a fault the filter has
// repaired; for a C++ exception (code 0xE06D7363, noncontinuable, no
// parameters, the handler's address) a nonzero answer makes error 81 and 0
// lets it go on to the host. A fault no filter resumes ends the process: it
// is never turned into error 81, which would hide corrupted memory. A filter
// calls the previous one for what it does not handle itself. Filters run
// inside the fault's signal handler and must be async-signal-safe.
typedef int32_t (*ZelkExceptFilter)(EXCEPTION_POINTERS* information);
ZelkExceptFilter SetZelkExceptFilter(ZelkExceptFilter filter);

// Whether the arguments match the parameter words of a signature.
int CompareCallParams(const unsigned short* words, int32_t count, VarRegister* args, int32_t n);
// Whether a pointer's target matches the word(s) at the index, which it
// advances past a class ID it consumed.
int ComparePointerParams(int32_t& index, const unsigned short* words, Variable* target);

class Engine : public CodeGenerator {
 public:
  explicit Engine(ZVConnect* pvc);
  ~Engine() override;

  // ---- accessors
  const char* GetFileNamePtr() const { return FileName; }
  void SetFileNamePtr(const char* name) { FileName = name; }
  int HasIdle() const { return IdleEnabled; }
  int SetIdle(int flag) {
    int previous = IdleEnabled;
    IdleEnabled = flag != 0;
    return previous;
  }
  void DoIdle() {
    if (IdleEnabled) Idle();
  }
  void SetRelease() { Switches |= kSwitchRelease; }
  void SetDebug() { Switches &= 0xFF00u; }
  void EnableCallTrace() { Switches |= kSwitchCallTrace; }
  void DisableCallTrace() { Switches &= ~kSwitchCallTrace; }
  Object* GetThis() const { return ThisObject; }
  void SetThis(Object* object) { ThisObject = object; }
  static void SetUseRealCode(int flag) { UseRealCode = flag; }
  // Off, codes searched from then on find no expression run, so that the
  // main loop runs every item of them itself (tests compare the two).
  static bool UseExprRuns;
  static int IsRealCodeUsed() { return UseRealCode; }
  static VarClass* GetZelkClass() { return Zelk; }
  static Variable& GetZelkInstance() { return ZelkInstance; }
  static int32_t GetNumbActive();
  static int32_t GetNumbDeleted();
  VarRegister& GetAccumulator() { return Accumulator; }
  // Whether the value stack exists (its allocation may have failed).
  bool HasStack() const { return StackBottom != nullptr; }
  int32_t GetDepth() const { return (int32_t)(Top - StackBottom); }

  // ---- compile on demand
  // Compiles the function and attaches the code; null after an error.
  BCode* CompileFunction(VFunc& function, uint16_t classContext);
  // Class context 0 (a method still uses its class), in a frame of its own.
  BCode* _CompileFunction(VFunc& function);
  // Compiles into a scratch code, checks every global and member it names,
  // and drops the code; 1 when no error.
  int CheckFunction(VFunc& function);
  // Gives the function native code; 1 on success.
  int CompileRealCode(VFunc* function, uint16_t classContext);

  // ---- operator methods on objects (1 when a method was found)
  int _OverloadOperator(uint16_t id, Object* object, Variable& argument);
  int OverloadOperator(uint16_t id, Object* object);
  int OverloadBOperator(uint16_t id, VarRegister& result, Object* object);
  int OverloadTOperator(uint16_t id, VarClass* cls, Variable& argument);
  int OverloadTBOperator(uint16_t id, VarRegister& result, VarClass* cls, Variable& argument);
  int OverloadUOperator(uint16_t id, VarRegister& result, Object* object);

  // ---- object life cycle (the value model reaches these through the
  // engine services)
  int RunConstructor(VarClass* cls, ZObject* object, VarRegister* args, int32_t n);
  int _RunConstructor(VarClass* cls, ZObject* object, VarRegister* args, int32_t n);
  void ConstructorAbsent(VarClass* cls, VarRegister* args, int32_t n, int asError);
  void RunCopyConstructor(Variable& copyConstructor, ZObject* object, Variable& source);
  int RunDestructor(VarClass* cls, ZObject* object);
  int _RunDestructor(VarClass* cls, ZObject* object);

  // ---- deferred deletion and the live objects (process-wide)
  static void AddToActive(ZObject* object);
  static void RemoveFromActive(ZObject* object);
  static void ShiftToActive(ZObject* object);
  static void MoveToDeleted(Object* object);
  static void FreeDeleted(Object* object);

  // ---- virtual operations: overrides of the earlier links
  void ClearCode() override;
  void GlobalErrorHandler(int32_t code, const char* text) override;
  uint16_t GetErrorOffset(HMODULE module) override;
  int CheckSrc(Variable& function, const char* text) override;
  const char* GetSrc() override;
  const char* GetFileName() override;
  int32_t GetSrcLen() override;
  int32_t GetFirstLine() override;
  int32_t GetCurLine() override;
  void ExecuteInstance(Tree& tree) override;

  // ---- virtual operations added here, in slot order
  // A debugger is told that the thread stopped; nothing here.
  virtual void StopNotify();
  // The host checks for an interrupt request; nothing here.
  virtual void CheckForInterrupt();
  // Before every call while call trace is on; nothing here.
  virtual void TraceCall(Variable& function);
  // Rebinds the member registers of the running method frames after a class
  // changed its fields. Every engine does it, so that a class redefined on
  // one thread reaches the running methods of every script thread.
  void UpdateWorkingCode() override;
  // Registers that designate a value that moved follow it, and registers
  // that designate a value about to vanish let go of it.
  void UpdatePointers(Variable* oldPlace, Variable* newPlace) override;
  void RemovePointer(Variable* place) override;
  // One step of message pumping with the lock offered to other threads.
  virtual void Idle();
  // Hosts override; nothing here.
  virtual void OnEndApplication();
  // On the primary processor runs OnEndApplication.
  virtual void OnEndThread();
  // The host's chance to take a message before it is dispatched; 0 here.
  virtual int PreTranslateMessage(MSG* message);

  // ---- message pumping
  void FlushIdle();
  void WaitEvent();

  // ---- native handler binding by signature texts (ENGBIND.cpp)
  // Binds the n records in order; 1 when every one was bound.
  int SetCFunction(const CFuncDef* table, int n);
  // Binds one handler; 1 when no error was raised while binding it.
  int SetCFunction(ZelkHandler handler, const char* signature);
  // Attaches the n comments; 1 when every record with a comment was attached.
  int SetCFunctionComments(const CFuncComments* table, int n);
  // 1 when the comment was attached to the bound function.
  int SetCFunctionComment(const char* signature, const char* comment);
  // 1 when the class exists (error 30 otherwise).
  int SetClassComment(const char* className, const char* comment);
  // The class's comment, or null.
  const char* GetClassComment(const char* className);
  // Registers a module's error table; returns the module's error base.
  uint16_t RegisterErrors(HMODULE module, const ErrorTable* table, int n);
  using Owner::RegisterErrors;

  // ---- calls from built-in handlers into script code (library/VECTSORT.cpp)
  // Runs a function value with the argument registers (moved onto the value
  // stack and back) and copies its answer into `answer`, leaving the error
  // state as the call leaves it: nothing runs while an error is pending, and
  // an error the call raises stays pending. The error word after the call.
  int CallFromHandler(Variable& answer, Variable& function, VarRegister* args, int count);

  // ---- process-wide tables
  static GlobalTable Globals;          // global variables and functions by name ID
  static ObjectList Active;            // live script objects by object ID
  static VarIDTable Deleted;           // objects whose deletion is deferred, by address
  static DLLTable DLL;                 // loaded library modules
  static HandlerTable GlobalHandlers;  // script error handlers by error code
  static Variable ZelkInstance;        // the single instance of the system class
  static VarClass* Zelk;               // the system class (class ID 41)
  static OpHandler OP[kBinaryCodeCount];  // the dispatch table
  // The slot of a handler: calls it with the operands of its shape, taken
  // from the instruction's items (the second item follows the first).
  template <auto Handler>
  static void Slot(Engine& engine, const CodeItem& head) {
    using Shape = decltype(Handler);
    if constexpr (std::is_same_v<Shape, OpHandler0>) {
      (engine.*Handler)();
    } else if constexpr (std::is_same_v<Shape, OpHandler1>) {
      (engine.*Handler)(head.Operand);
    } else if constexpr (std::is_same_v<Shape, OpHandler2>) {
      const CodeItem& second = (&head)[1];
      (engine.*Handler)((int32_t)second.Word, second.Operand);
    } else {
      static_assert(std::is_same_v<Shape, OpHandler3>, "a handler has one of the four shapes");
      const CodeItem& second = (&head)[1];
      (engine.*Handler)(head.Operand, (int32_t)second.Word, second.Operand);
    }
  }
  static int32_t UseRealCode;          // rfunc functions run their native code

 protected:
  // ---- calls, the value stack and frames
  int RunZelkFunction(Variable& function, Object* object, int32_t n);
  void CallCFunc(CFunc* function, VarRegister* first, int32_t n, int32_t paramOffset);
  int PushParam(VarRegister* array, int32_t n);
  void PopParam(VarRegister* array, int32_t n);
  // n registers off the value stack (all of them for a count beyond it or
  // below zero). A count within the stack, as after every call, is popped
  // inline.
  void Pop(int32_t n) {
    if (StackBottom && n >= 0 && Top - n >= StackBottom) {
      VarRegister* const end = Top - n;
      while (Top > end) {
        Top->Clear();
        --Top;
      }
      return;
    }
    PopSlowly(n);
  }
  void PopSlowly(int32_t n);
  int CheckStack();
  int CheckStack(int32_t n);
  VarRegister* GetFrameFromLevel(int32_t level);
  Variable* GetVarFromFrame(VarRegister* frame);
  BCode* GetCodeFromFrame(VarRegister* frame);
  void PrintVariable(Variable& value);
  // Prepares the n arguments from first on by the refer list (by value: a
  // designated value becomes an own copy).
  // Plain positional arguments (no refer list) are all by value and are
  // prepared here; a refer list is walked out of line.
  void PrepareArguments(VarRegister* first, int32_t n, const char* referList) {
    if (!referList || !*referList) {
      for (int32_t i = 0; i < n; i++) first[i].ToTransferInline();
      return;
    }
    PrepareListedArguments(first, n, referList);
  }
  void PrepareListedArguments(VarRegister* first, int32_t n, const char* referList);
  // Pushes one register (moved in); 0 after error 61.
  int PushRegister(VarRegister& source);
  // Pops the n arguments of a call that has returned, as Pop(n) does for
  // n >= 0, without Pop's out-of-line clamping.
  void DropArguments(int32_t n) {
    while (n-- > 0 && Top > StackBottom) {
      Top->Clear();
      --Top;
    }
  }
  // Pops one register, releasing its own value.
  void PopOne() {
    if (Top <= StackBottom) return;
    Top->Clear();
    --Top;
  }
  // The accumulator designates the place (its own heap value released).
  void LoadReference(Variable* place, uint16_t mode = VarRegister::kPlace);
  // The accumulator takes an own value (its old own value released).
  void SetAccumulator(const Variable& value);
  // The instruction-pointer register of the running frame.
  int32_t& IP() { return *FrameBase[kFrameIP].GetVar().GetLongRef(); }

  // ---- the main loop
  void MainLoop(VFunc* function, Object* object, VarRegister* first, int32_t n);
  // The expression runs of the code that the main loop computes whole
  // (EXPRRUNS.cpp), found on its first run; null when it has none.
  const ExprRunTable* ExprRunsOf(BCode& code);
  // Computes the run that begins at ip, when there is one and nothing asks
  // for the items one by one, and moves ip past it; false, with nothing
  // changed, otherwise.
  bool RunExpression(const ExprRunTable& table, int32_t& ip);
  // The same at the push of the accumulator, where only a comparison joined
  // to its boolean by && or || begins.
  bool RunJoinedExpression(const ExprRunTable& table, int32_t& ip);
  template <bool kJoined>
  bool RunExpressionFrom(const ExprRunTable& table, int32_t& ip);
  // The store that follows a run's result, when it cannot fail; false, with
  // nothing changed, otherwise.
  bool StoreRunResult(const ExprRun& run);
  bool StoreDoubleInPlace(const ExprRun& run, double value);

  int FillFrame(BCode& code, Object* object);
  void UpdateMembers(VarRegister* frame, BCode* code, ZObject* object);
  void LoadGlobalVar(int32_t slot);
  void PushGlobalVar(int32_t slot);
  // Most calls find no thread waiting for the lock: that test is taken in,
  // the hand-over is not.
  void AllowToRunAnotherThreads() {
    if (RequestToCriticalSection.load(std::memory_order_relaxed) > 0) YieldCriticalSection();
  }
  void WaitStopCondition();
  // One instruction of the running code at ip (which it may advance past a
  // second item), by the operand class of its opcode; internal error 2 for
  // an opcode without a handler or an instruction cut off by the code's end.
  // Used (and defined) only by the main loop, which takes it in.
  inline void DispatchInstruction(BCode& code, int32_t& ip, const CodeItem& head);
  void RefuseOpcode(uint32_t op);
  // Waits at a stop at ip with bit 31 of the instruction pointer set.
  void StopAt(int32_t& ip);
  // The common part of LoadGlobalVar and PushGlobalVar.
  void ResolveGlobalVar(int32_t slot, VarRegister& target, bool push);
  // Gives the lock up completely when another thread waits for it and this
  // processor may yield; the count to hand to SysEnterCriticalSection.
  int ReleaseLockForWaiters();
  // Takes one message off the thread's queue and, unless PreTranslateMessage
  // takes it, translates and dispatches it; false when none was waiting.
  bool HandleOneMessage();
  // The class context of code called on the object (0 for none).
  uint16_t ClassContextOf(Object* object);
  // Binds the global and member registers of a frame being filled.
  void BindFrameNames(VarRegister* names, BCode& code, Object* object);
  bool BindFieldsByIndex(VarRegister* fields, BCode& code, Object& object);
  // The places of the code's globals kept in the code while the globals
  // table counts no change (found again when it does); null when there is
  // no memory for them.
  Variable* const* BoundGlobals(BCode& code) {
    BCode::GlobalBinding& binding = code.GetGlobalBinding();
    if (binding.Changes == GlobalTable::Changes() && binding.Count == code.GetGlobal().Length() && binding.Places)
      return binding.Places;
    return BindGlobals(code);
  }
  Variable* const* BindGlobals(BCode& code);
  // Pushes the five header registers of a call above Top (the caller has
  // checked the depth) and makes them the running frame; the new frame base.
  VarRegister* PushFrame(Object* function, int32_t paramOffset, Object* object);
  // Pops every register from the frame base up, releasing own values, and
  // makes the caller's frame the running one again.
  void PopFrame(VarRegister* frame);
  // The bodies of PushFrame, PopFrame and FillFrame, taken into the calls
  // of script functions (RunZelkFunction and the main loop's entry) so that
  // a call does not pay three more calls for its frame (FrameSteps.h).
  inline VarRegister* PushFrameInline(Object* function, int32_t paramOffset, Object* object);
  inline void PopFrameInline(VarRegister* frame);
  // InlineNames: the names of a function called without an object are
  // bound in the caller (the direct calls between native functions); the
  // main loop calls BindFrameNames, which keeps its own registers free.
  template <bool InlineNames = false>
  inline int FillFrameInline(BCode& code, Object* object);
  inline bool BindPlainNamesInline(VarRegister* bound, BCode& code, int32_t names);
  // The frame and the run of a function value found and checked by
  // RunZelkFunction (FrameSteps.h).
  inline int RunFunctionValue(Variable& value, Object* object, int32_t n);
  // Parses and generates the function into a new byte code that the caller
  // owns (null when none could be made); the error state tells whether it
  // compiled.
  BCode* TranslateFunction(VFunc& function, uint16_t classContext);

  // ---- compile on demand and native code
  int _CompileRealCode(VFunc* function, uint16_t classContext);
  BCode* CheckForCallReal(VFunc* function, Object* object, int32_t n);
  void CallReal(VFunc* function, Object* object, VarRegister* first, int32_t n);

  // ---- start-up and shut-down
  void InitOPTab();
  void CreateDumpClasses();
  void LoadStandardFunctions();
  void InitConstants();
  void ClearGlobalTable();
  void ClearClassTable();
  void FreeFileList();
  int32_t GetNumbClasses();
  const char* AddToFileList(const char* path);

  // ---- operator methods on the accumulator
  int OverloadOperator(uint16_t id, int32_t n);
  int OverloadBOperator(uint16_t id, Variable* right);
  int OverloadUOperator(uint16_t id);
  int _OverloadUOperator(uint16_t id);
  // Slow paths of the conversions.
  void _ToChar(Variable* value);
  void _ToLong(Variable* value);
  void _ToFloat(Variable* value);

  // ---- run-time definitions and look-up by level
  void DefineClass(Variable* description);
  void ReDefineClass(Variable* description);
  void MakeMethod(Variable* description);
  void LoadMethod(Variable* description);
  void _MethDelete(Variable* description);
  // Classes the unserializer rebuilds for stored objects of unknown classes
  // (ENGSETCL.cpp): error 28 and the existing class when it exists; else the
  // class built without class members and entered into the class table, or
  // null when it could not be built.
  VarClass* SetClass(uint16_t classID, Variable* fieldNames, unsigned short fieldCount);
  VarClass* SetClass(uint16_t classID, VarClass** parents, int parentCount, Variable* fieldNames,
                     unsigned short fieldCount);
  void _ByAddr(Variable* value);
  int LoadFromLevel(uint16_t nameID);
  int LoadFromLevel(uint16_t nameID, int32_t slot);
  int PushFromLevel(uint16_t nameID, int32_t slot);
  int GetLocalIndex(uint16_t nameID, VarList& locals);

  // ---- native handler binding and look-up by signature (ENGBIND.cpp)
  // A parsed signature's call form: the accumulator designates the bound
  // function, method, copy constructor or destructor; 1 when found.
  int FindFunction(Tree& tree);
  int FindMethod(Tree& node, unsigned short* words, int32_t count, char* refer);
  int FindDestructor(Tree& node);
  // Binds by the parsed signature's form.
  void SetCFunction(ZelkHandler handler, Tree& tree);
  void SetCMethod(ZelkHandler handler, Tree& node, unsigned short* words, int32_t count, char* refer);
  void SetCDestructor(ZelkHandler handler, Tree& node);
  // The class's copy constructor or destructor slot for a native handler:
  // the one it has, after the redefinition warning, or a new one (null after
  // error 1).
  Variable* NativeSpecialSlot(VarClass* cls, uint16_t classID, bool destructor);
  // The warning with the code that names the class's copy constructor,
  // "C::C(copy)", or its destructor, "C::~C(void)".
  void SpecialMethodWarning(int32_t code, uint16_t classID, bool destructor);
  // The class of a "Class::member" node, with both name IDs, or of a name
  // node, with its ID; null after error 1 for another node, or after the
  // class look-up's own error.
  VarClass* ScopedClassOf(Tree& node, uint16_t& classID, uint16_t& memberID);
  VarClass* NamedClassOf(Tree* node, uint16_t& classID);
  // Comments by the parsed signature's form; 1 when attached.
  int SetCFunctionComment(Tree& tree, const char* comment);
  int SetCMethodComment(Tree& node, unsigned short* words, int32_t count, const char* comment);
  int SetCDestructorComment(Tree& node, const char* comment);
  // The loaded module record of a module handle, or null.
  static DLLTableItem* FindModuleRecord(HMODULE module);

  // ---- instruction handlers: loads, pushes, stores and assignments
  void Nop();
  void Push();
  void PushThis();
  void LoadThis();
  void Assign();
  void Copy();
  // The copy operator: copies into the existing destination (fields, vector
  // and text parts) instead of replacing it; temporary lets it move.
  void Copy(Variable& destination, Variable& source, int temporary);
  void AddAs();
  void SubAs();
  void MulAs();
  void DivAs();
  void RestAs();
  void bAndAs();
  void bOrAs();
  void bXorAs();
  void ConnectAs();
  void ConcatAs();
  void Move();
  void ReplaceObject();
  void Sq();
  void LoadVar(int32_t index);
  void LoadConst(int32_t index);
  void LoadParam(int32_t slot);
  void LoadGlobVar(int32_t slot);
  void PushVar(int32_t index);
  void PushConst(int32_t index);
  void PushPar(int32_t slot);
  void PushGlobVar(int32_t slot);
  void PushThisMember(int32_t slot);
  void LoadThisMember(int32_t slot);
  void LoadClassMember(int32_t classID, int32_t memberID);
  void LoadMember(int32_t classID, int32_t memberID);
  void PushClassMember(int32_t classID, int32_t memberID);
  void PushMember(int32_t classID, int32_t memberID);

  // ---- arithmetic, logic, comparisons and conversions
  void Add();
  void Sub();
  void Mul();
  void Div();
  void Rest();
  void CSPower();
  void BAnd();
  void BOr();
  void BXor();
  void LAnd();
  void LOr();
  void LXor();
  void Lw();
  void Gr();
  void Lweq();
  void Greq();
  void Eq();
  void Cmp();
  void Neq();
  void Concat();
  void Inc();
  void Dec();
  void Not();
  void Revers();
  void ToChar();
  void ToLong();
  void ToFloat();
  void ToDouble();
  void ToFunction();
  void ToRFunc();
  void ToNumber();
  void ToBoolean();
  void Plus();
  void Minus();
  void ByAddr();
  void TakeAddr();
  void TakeRef();
  void TakeMPointer();
  void TypeOf();

  // ---- control flow, calls, messages and returns
  void End();
  void Stop();
  void RollBack();
  void TReturn();
  void CReturn();
  void OnError(int32_t target);
  void MakeVector(int32_t count);
  void Simulate(int32_t count);
  void Trace(int32_t count);
  void Jump(int32_t target);
  // The int cases of the binary operators and of the in-place operators,
  // taken into the main loop (defined below); false when the handler must
  // run.
  // IntOperation leaves the result in `result` too (a relation's as 0 or 1).
  template <uint32_t Op>
  inline bool IntOperation(int32_t& result);
  template <uint32_t Op>
  inline bool IntInPlace();
  void TrueJump(int32_t target);
  void FalseJump(int32_t target);
  // Error 73 for a condition that is not a boolean; the jump is taken.
  void RefuseCondition(int32_t target);
  void Call(int32_t count);
  void Message(int32_t count, int32_t classID, int32_t methodID);
  void CreateInstance(int32_t count, int32_t classID);

  // ---- classes, methods, globals and deletion
  void ThisDelete();
  void Cast();
  void VarDelete(int32_t nameID);
  void DestrDelete(int32_t classID);
  void CpyCnstrDel(int32_t classID);
  void MakeGlobal(int32_t nameID);
  void LdDestructor(int32_t classID);
  void MkDestructor(int32_t classID);
  void MkCopyConstr(int32_t classID);
  void LdCopyConstr(int32_t classID);
  void DefClass(int32_t index);
  void UnDefClass(int32_t classID);
  void ReDefClass(int32_t index);
  void GetParamRest(int32_t index);
  void LdMethod(int32_t index);
  void MkMethod(int32_t index);
  void MethDelete(int32_t index);
  void Event(int32_t classID, int32_t methodID);
  void SetGlobalHandler(int32_t classID, int32_t nameID);

  // ---- shared mechanisms of the handlers
  // The lock stays with this thread up to the store after a definition.
  void KeepLockUntilStore();
  // The class of an ID through the class cache; error 30 with the class
  // name when missing (looked up once more when a handler cleared it).
  VarClass* LookClass(uint16_t classID);
  // The name operand taken from the top register when the operand is 0:
  // error 18 (nothing popped) when the value has no text; with splitClass
  // a "C::m" text replaces the class. false after an error.
  bool TakeNameFromStack(int32_t& classID, int32_t& nameID, bool splitClass);
  // The value of a register: the designated Variable, else its own.
  static Variable& ValueOf(VarRegister& reg) { return reg.GetVar(); }
  // The accumulator designates the place in the mode (its own heap value
  // released first).
  void LoadPlace(Variable* place, uint16_t mode = VarRegister::kPlace) {
    Accumulator.PointTo(place);
    if (mode == VarRegister::kConstant) Accumulator.SetConst();
    else if (mode == VarRegister::kByRef) Accumulator.SetRef();
  }
  // Pushes a register that designates the place in the mode.
  // Instructions push without a depth test: the stack keeps headroom above
  // the depth at which calls are refused.
  void PushRef(Variable* place, uint16_t mode = VarRegister::kPlace) {
    ++Top;
    Top->PointTo(place);
    if (mode == VarRegister::kConstant) Top->SetConst();
    else if (mode == VarRegister::kByRef) Top->SetRef();
  }
  // Releases the top register's own value and pops it.
  void DropTop() {
    Top->Clear();
    --Top;
  }
  // The variable a store writes to: the one the accumulator designates as
  // an lvalue; null after error 22, with the value register dropped.
  Variable* StoreDestination();
  // The accumulator's own value, emptied, for a result to be written into.
  Variable& AccResult() {
    Variable& result = Accumulator.GetTemp();
    result.Clear();
    return result;
  }
  // The accumulator's own value for an arithmetic result: emptied, except
  // that a double stays, for a double result to take its block over.
  Variable& AccNumberResult() {
    Variable& result = Accumulator.GetTemp();
    if (result.GetType() != ZV_DOUBLE) result.Clear();
    return result;
  }

  // ---- helpers of the call, class and definition handlers
  // Pushes one register per element of a spread vector that the caller has
  // taken off the stack (mode 2 per element when byReference); the element
  // count, or -1 after error 77 or 61 with nothing pushed.
  int32_t SpreadArguments(VarRegister& vector, bool byReference);
  // Error 31 for a method that the object's class does not have, with the
  // object as the current object while it is reported.
  void MessageError(VarClass* cls, Object* object, VarRegister* args, int32_t n, uint16_t classID,
                    uint16_t methodID);
  // Runs a method on the object of the top register under the busy mark,
  // completing a deletion that happened meanwhile.
  void RunOnObject(Variable& method, Object* object, int32_t n, bool run);
  // Redefinitions replace silently while a file or library is loaded again.
  bool InUpdateMode() const { return RedefinitionFlag != 0; }
  // The classes of the run time itself, which scripts neither redefine nor
  // remove.
  static bool IsBuiltinClass(uint16_t classID);
  // The parents named by a class head (DefineClass step 2); false when the
  // definition stops. With truncate, more than 10 parents report error 59
  // and the first 10 are used.
  bool CollectParents(Variable& head, VarClass** parents, uint16_t& count, bool truncate);
  // The source line and file of the running frame become the class's.
  void SetClassOrigin(VarClass* cls);
  // The class and the exact overload a method description names; null
  // class after error 30.
  VarClass* MethodDescriptionClass(Variable* description);
  Method* LookDescribedMethod(VarClass* cls, Variable* description);
  // The register a name resolves to in the frame at EvalLevel, or null.
  VarRegister* FindOnLevel(uint16_t nameID, bool firstLocal);
  // Registers of this engine (the accumulator and the value stack) that
  // designate one of the count values from first on, which are about to be
  // freed, become empty own values; a global's frame register is then
  // resolved again on its next use.
  void ForgetPlaces(Variable* first, int32_t count);
  // Releases every register of every script thread that designates the global
  // (or a method body about to be deleted).
  void ForgetGlobalPlace(Variable* global);

  // ---- the engine's state
  VarRegister Accumulator;         // result of every call, instruction and handler
  VarRegister* StackBottom = nullptr;  // register 0 of the value stack; never written
  VarRegister* Top = nullptr;      // last register in use; StackBottom when empty
  VarRegister* FrameBase = nullptr;  // register 0 of the running frame; null outside calls
  Buffer PrintBuf;                 // text of PrintVariable
  Buffer ParamBuf;                 // parameter words of a signature being bound
  Buffer TransferBuf;              // passing-mode bytes beside ParamBuf
  int32_t StopOnError = 0;         // an error stops the thread
  const char* FileName = nullptr;  // source file of the running code
  // Byte code of the running call. It hides the generator's CurCode (the
  // code being filled), which the generator's own members keep using.
  BCode* CurCode = nullptr;
  int32_t ExtraArgs = 0;           // arguments beyond the declared parameters
  int32_t ErrorJump = -1;          // instruction to resume at after an error; -1 none
  Object* ThisObject = nullptr;    // object of the running method call
  uint32_t Switches = 0;           // kSwitch* bits
  char** FileList = nullptr;       // kept copies of source file names
  int32_t FileListCount = 0;
  int32_t EvalLevel = -1;          // frame level names resolve on while evaluating; -1 none
  // A definition of a method, destructor or copy constructor makes its slot
  // empty and leaves it to the store that follows to give it its body. The
  // main loop keeps the global lock at the boundary before that store (the
  // instruction at KeepLockAt of KeepLockIn), so no other thread ever finds
  // the slot defined without its body. Null when no definition waits.
  BCode* KeepLockIn = nullptr;
  int32_t KeepLockAt = -1;

 private:
  // ---- start-up and shut-down helpers (ENGINIT.cpp)
  // Pops every register of the value stack, releasing own values.
  void ReleaseStack();
  // Releases the accumulator's own value or drops its designation.
  void ReleaseAccumulator();
  // The primary engine's part of destruction: globals, objects, classes.
  void TearDownShared();
  // Parks an object in Deleted; false (after internal error 2) when its
  // live entry was missing and it stayed where it was.
  static bool ParkObject(Object* object);

  // ---- object life cycle on any heap object (OBJCALL.cpp): classes derived
  // from String run their constructors on a string object, not a ZObject
  int ConstructObject(VarClass* cls, Object* object, VarRegister* args, int32_t n);
  int _ConstructObject(VarClass* cls, Object* object, VarRegister* args, int32_t n);
  // The accumulator set aside (left empty) and put back.
  void SaveAccumulator(VarRegister& saved);
  // The same for a call made on a value: when that value is the
  // accumulator's own (a temporary that an instruction works on, such as a
  // call's result being indexed), it moves into `saved` and its object's
  // owner link follows it, so the answer is where the value now lies; any
  // other place is answered unchanged. The method then finds its object
  // through the register below its frame.
  Variable* SaveAccumulator(VarRegister& saved, Variable* place);
  void RestoreAccumulator(VarRegister& saved);
  // Pushes a register designating the place in the mode (no depth test).
  VarRegister* PushPlace(Variable* place, uint16_t mode);
  // Pops registers down to the given top, releasing own values.
  void PopTo(VarRegister* top);
  // Runs a method on the n arguments with the register of the object's
  // owning value (in the mode) below its frame; arguments that are not the
  // top registers of the stack are pushed as designations first. 0 (after
  // error 61) when the stack cannot take them.
  int CallMethod(Variable& method, Object* object, Variable* owner, uint16_t ownerMode, VarRegister* args,
                 int32_t n);
  // CallMethod with the owner in place, its answer moved into the result;
  // the accumulator keeps what it held before.
  void CallMethodInto(VarRegister& result, Variable& method, Object* object, Variable* owner, VarRegister* args,
                      int32_t n);

  friend class EngineServices;
  // The run-time routines of generated native code run the handlers and reach
  // the engine's state directly (RROUTINES.cpp).
  friend class RNative;
  // The unserializer defines the classes it rebuilds through SetClass.
  friend class VarSerial;

  // Set late in the primary engine's shut-down: objects still released then
  // go without running destructors or constructors.
  bool ScriptsStopped = false;

  // The block of the value stack: a count, then the registers.
  void* StackBlock = nullptr;

  // Keeps the processor's parse state across the parse of a signature text
  // (ENGBIND.cpp).
  class SignatureScope;
  // Parses a signature text into the tree; false after a parse error.
  bool ParseSignature(const char* signature, Tree& tree);
  // Parses a text given at run time as one expression, names unresolved,
  // keeping the parse state of a compilation in progress; a parse error
  // stays pending. False after a parse error.
  bool ParseRunTimeText(const char* text, Tree& tree);
  // The parameter words and refer bytes of a signature, in heap blocks.
  struct SignatureWords;
  // Builds them from the call form's parameters; false after an error.
  bool BuildSignature(Tree& tree, SignatureWords& out);

  // The methods this thread's message sends found (OPCALL.cpp).
  MessageCache SentMethods;
};

// ---------------------------------------------------------------- handlers the main loop takes in
// The loads, pushes and jumps that most byte code consists of are defined
// here, so that the main loop runs them without a call; the dispatch table
// and native code reach the same definitions through their addresses.

// A temporary is moved bit for bit and its heap object learns its new
// owning value; a designation is handed over and the accumulator keeps only
// an empty own value.
inline void Engine::Push() {
  ++Top;
  Top->Move(Accumulator);
}

inline void Engine::PushVar(int32_t index) { PushRef(&FrameBase[kFrameHeader + index].GetVar()); }

inline void Engine::PushConst(int32_t index) {
  PushRef(&CurCode->GetConstants()[index], VarRegister::kConstant);
}

// A parameter passed by reference (or a constant argument) keeps the mode
// it was passed with.
inline void Engine::PushPar(int32_t slot) {
  VarRegister& argument = FrameBase[slot - ExtraArgs];
  uint16_t mode = argument.GetType();
  PushRef(&argument.GetVar(), mode ? mode : (uint16_t)VarRegister::kPlace);
}

inline void Engine::PushGlobVar(int32_t slot) {
  VarRegister& global = FrameBase[kFrameHeader + slot];
  if (global.GetType() == VarRegister::kPlace) PushRef(&global.GetVar());
  else PushGlobalVar(slot);
}

inline void Engine::PushThisMember(int32_t slot) { PushRef(&FrameBase[kFrameHeader + slot].GetVar()); }

inline void Engine::LoadVar(int32_t index) { LoadPlace(&FrameBase[kFrameHeader + index].GetVar()); }

inline void Engine::LoadConst(int32_t index) {
  LoadPlace(&CurCode->GetConstants()[index], VarRegister::kConstant);
}

inline void Engine::LoadParam(int32_t slot) {
  VarRegister& argument = FrameBase[slot - ExtraArgs];
  uint16_t mode = argument.GetType();
  LoadPlace(&argument.GetVar(), mode ? mode : (uint16_t)VarRegister::kPlace);
}

// A slot that designates its global was bound when the frame was filled;
// any other is resolved by name now.
inline void Engine::LoadGlobVar(int32_t slot) {
  VarRegister& global = FrameBase[kFrameHeader + slot];
  if (global.GetType() == VarRegister::kPlace) LoadPlace(&global.GetVar());
  else LoadGlobalVar(slot);
}

inline void Engine::LoadThisMember(int32_t slot) { LoadPlace(&FrameBase[kFrameHeader + slot].GetVar()); }

inline void Engine::Jump(int32_t target) { IP() = JumpIP(target); }

inline void Engine::TrueJump(int32_t target) {
  const Variable& value = Accumulator.GetVar();
  if (__builtin_expect(value.GetType() != ZV_BOOLEAN, 0)) return RefuseCondition(target);
  if (value.GetLong() != 0) IP() = JumpIP(target);
}

inline void Engine::FalseJump(int32_t target) {
  const Variable& value = Accumulator.GetVar();
  if (__builtin_expect(value.GetType() != ZV_BOOLEAN, 0)) return RefuseCondition(target);
  if (value.GetLong() != 1) IP() = JumpIP(target);
}

// Two ints on the top registers: the handlers' int cases of the binary
// operators and relations, with the same operator set, run here without the
// call and the type dispatch; the result becomes the accumulator's own value
// and both operands are dropped. false, with nothing changed, for any other
// pair and for a divisor of 0 (the handler reports it) or -1 (its rule).
template <uint32_t Op>
__attribute__((always_inline)) inline bool Engine::IntOperation(int32_t& result) {
  const Variable& left = Top[-1].GetVar();
  const Variable& right = Top->GetVar();
  if ((left.GetType() != ZV_INT) | (right.GetType() != ZV_INT)) return false;
  const int32_t a = left.GetLong(), b = right.GetLong();
  bool boolean = true;
  switch (Op) {
    case BC_ADD: result = ZelkFast::Plus()(a, b); boolean = false; break;
    case BC_SUB: result = ZelkFast::Minus()(a, b); boolean = false; break;
    case BC_MUL: result = ZelkFast::Times()(a, b); boolean = false; break;
    case BC_DIV:
      if (b == 0 || b == -1) return false;
      result = ZelkFast::Quotient()(a, b);
      boolean = false;
      break;
    case BC_REST:
      if (b == 0 || b == -1) return false;
      result = ZelkFast::Remainder()(a, b);
      boolean = false;
      break;
    case BC_BAND: result = ZelkFast::BitAnd()(a, b); boolean = false; break;
    case BC_BOR: result = ZelkFast::BitOr()(a, b); boolean = false; break;
    case BC_BXOR: result = ZelkFast::BitXor()(a, b); boolean = false; break;
    case BC_LW: result = ZelkFast::IsLess()(a, b); break;
    case BC_GR: result = ZelkFast::IsGreater()(a, b); break;
    case BC_LWEQ: result = ZelkFast::IsLessEq()(a, b); break;
    case BC_GREQ: result = ZelkFast::IsGreaterEq()(a, b); break;
    case BC_EQ: result = ZelkFast::IsEqual()(a, b); break;
    case BC_NEQ: result = ZelkFast::IsUnequal()(a, b); break;
    default: return false;
  }
  Variable& value = AccResult();
  if (boolean) {
    result = result != 0;
    value.SetBool(result);
  } else {
    value = (int)result;
  }
  DropTop();
  DropTop();
  return true;
}

// An int destination that the accumulator designates, op= an int: the
// handlers' in-place int case, here without the call; the value register is
// dropped. false, with nothing changed, for anything else (other types, a
// destination that is no lvalue, a divisor of 0 or -1).
template <uint32_t Op>
__attribute__((always_inline)) inline bool Engine::IntInPlace() {
  if (!(Accumulator.GetType() & (VarRegister::kPlace | VarRegister::kByRef))) return false;
  Variable& destination = Accumulator.GetVar();
  const Variable& right = Top->GetVar();
  if ((destination.GetType() != ZV_INT) | (right.GetType() != ZV_INT)) return false;
  const int32_t a = destination.GetLong(), b = right.GetLong();
  int32_t result;
  switch (Op) {
    case BC_ADDAS: result = ZelkFast::Plus()(a, b); break;
    case BC_SUBAS: result = ZelkFast::Minus()(a, b); break;
    case BC_MULAS: result = ZelkFast::Times()(a, b); break;
    case BC_RESTAS:
      if (b == 0 || b == -1) return false;
      result = ZelkFast::Remainder()(a, b);
      break;
    case BC_BANDAS: result = ZelkFast::BitAnd()(a, b); break;
    case BC_BORAS: result = ZelkFast::BitOr()(a, b); break;
    case BC_BXORAS: result = ZelkFast::BitXor()(a, b); break;
    default: return false;
  }
  destination = (int)result;
  DropTop();
  return true;
}
