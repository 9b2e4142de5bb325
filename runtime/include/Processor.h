// Processor: the public face of a script thread for host programs,
// extension libraries and other threads.
//
// It is the link of the processor chain (Engine -> Processor -> Interpreter)
// through which native code runs script functions, methods and message
// handlers, creates instances, looks up objects, globals and class members,
// and steers the thread from a debugger. Every call enters the global lock
// first and leaves it last, so native code may call in whether or not it
// holds the lock, and calls nest freely on the owning thread (a native
// handler may call back into scripts). Results and arguments travel in
// VarRegisters; failures come back as error codes, never as exceptions.
//
// A call from outside must not disturb the script code that may be running
// underneath it: the forms without "AsIs" keep the caller's error, stop and
// break state and start the callee with a clean one, and every form sets the
// accumulator aside and puts it back, so that the caller's half-finished
// expression survives. The "AsIs" forms leave the error state alone, so a
// pending error keeps the callee from running and an error it raises stays
// pending for the caller.
//
// The busy count (Owner::Busy) is raised for the duration of each call; the
// end notification OnEndThread runs exactly when it returns to 0 while the
// thread is marked to end, which lets a thread that was told to end in the
// middle of a host's call finish once that call is over.
#pragma once

#include <stdint.h>

#include <vector>

#include "Engine.h"
#include "VarRegister.h"
#include "Variable.h"

class BCode;
class Buffer;
class Object;
class VarClass;
class VarList;
class VFunc;
class ZVConnect;

// Bits of Processor::GetStatus.
enum : int32_t {
  kStatusEnd = 1,     // the thread is marked to end
  kStatusStop = 2,    // the stop flag is set
  kStatusBreak = 4,   // the break word is set
  kStatusError = 8,   // an error is pending
};

// Fixed results of RunMessage and Interrupt.
enum : int {
  kMessageHandled = 0,
  kMessageHandlerRunning = 1,  // Interrupt: the handler is paused in the debugger
  kMessageNoHandler = 2,
  kMessageNoObject = 3,        // Interrupt: no live object with that ID
  kMessageFailed = 4,          // the handler failed, or a timer message while paused
};

// The Windows timer message, which a paused processor drops.
enum : int32_t { kTimerMessage = 275 };

class Processor : public Engine {
 public:
  explicit Processor(ZVConnect* pvc);
  // A copy would share the value stack and the accumulator's heap values
  // with the original and free them twice, so processors are not copied.
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  ~Processor() override;

  // ---- virtual operations: overrides of the earlier links
  // Delivers a message to the live object with that ID; the kMessage* codes.
  int Interrupt(int32_t objectID, int32_t message, VarRegister& result, VarRegister* args, int count) override;
  // Pushes the accumulator onto the value stack (error 61 when full) and pops
  // it back. A restore only ever pops what a save pushed.
  void SaveRegister() override;
  void RestoreRegister() override;
  // UpdateWorkingCode, UpdatePointers and RemovePointer are the engine's.

  // ---- virtual operations added here, in slot order; the two slots of the
  // extension-library loader stand between SetExitCode and RunFinalizeProc.
  // Whether this processor is the one whose connector serves all threads; 0.
  virtual int IsPrimaryCom();
  // A new processor of the same registry; null when memory runs out. The
  // argument is not used here.
  virtual Processor* CreateProcessor(int kind);
  // Host programs keep the exit code; nothing here.
  virtual void SetExitCode(int code);
  // Loads an extension library once (DLLLOAD.cpp): 1, or 0 when it was
  // loaded already or the load failed (errors 62 and 91). One library is
  // one file whatever its name's folder, case or ending (".dll", ".so" or
  // none): loaded under one of its names, it is loaded under all of them.
  virtual int LoadDLL(const char* name);
  // Copies the source file to the target and loads the target in update
  // mode; the load result, 0 when the copy could not start.
  virtual int ReLoadDLL(const char* source, const char* target);
  // The thread's finalize function; nothing here.
  virtual void RunFinalizeProc();

  // ---- running functions. The result register receives the result by the
  // accumulator's mode; the argument registers are moved onto the value
  // stack and back, so they hold what the callee left in its parameters.
  // The code of the last error recorded during the call, 0 when none; the
  // caller's error, stop and break state is restored.
  int RunFunction(VarRegister& result, Variable& function, VarRegister* args, int count);
  // The text is compiled as the body of a script function when it runs.
  int RunFunction(VarRegister& result, const char* source, VarRegister* args, int count);
  // The error word after the call (nonzero: an error is pending).
  int RunFunctionAsIs(VarRegister& result, Variable& function, VarRegister* args, int count);
  int RunFunctionAsIs(VarRegister& result, const char* source, VarRegister* args, int count);

  // ---- running methods on an object: 0, the error code, 31 when the
  // class has no matching method (a warning, the error state untouched), 40
  // when the value is no object (left pending)
  int RunMethod(VarRegister& result, const char* name, VarRegister* args, int count, Variable& object);
  int RunMethod(VarRegister& result, uint16_t nameID, VarRegister* args, int count, Variable& object);
  int RunMethod(VarRegister& result, Variable& method, VarRegister* args, int count, Variable& object);
  // The same without setting the caller's state aside.
  int RunMethodAsIs(VarRegister& result, const char* name, VarRegister* args, int count, Variable& object);
  int RunMethodAsIs(VarRegister& result, uint16_t nameID, VarRegister* args, int count, Variable& object);
  int RunMethodAsIs(VarRegister& result, Variable& method, VarRegister* args, int count, Variable& object);
  // The handler of a message number: kMessageHandled, kMessageNoHandler or
  // kMessageFailed; 0 after error 40 for a value that is no object.
  int RunMessage(VarRegister& result, int32_t message, VarRegister* args, int count, Variable& object);

  // ---- instances: the value becomes a new instance, its constructor run
  // with the arguments; an unknown class is error 30 and leaves it as it was
  void MakeInstance(Variable& result, const char* className, VarRegister* args, int count);
  void MakeInstance(Variable& result, uint16_t classID, VarRegister* args, int count);

  // ---- look-ups; a name that was never entered is not entered by them
  // The value that owns the live object with that ID, or null.
  Variable* GetObject(int32_t objectID);
  Variable* GetGlobalVar(const char* name);
  Variable* GetGlobalVar(uint16_t nameID);
  // The class-level member (error 30 for an unknown class), or null.
  Variable* GetClassMember(const char* className, const char* memberName);
  Variable* GetClassMember(uint16_t classID, uint16_t memberID);
  int IsClass(const char* name);
  int IsConst(const char* name);
  int IsGlobalFunc(const char* name);
  int IsGlobalVar(const char* name);
  // Named int constants for extensions, read and defined by name without
  // composing script text, so that names that come from files or images can
  // never run as script. GetIntConst: 1 and the value when the constant
  // exists and holds a number. DefineIntConst defines (or redefines, after
  // warning 34, as `#define` does) the constant; 0 and nothing defined when
  // the name is no plain identifier of the language (Token::IsPlainName).
  // Whether the value is an instance of the class or of a class derived
  // from it.
  static int IsInstanceOf(const Variable& value, const char* className);
  static int IsConstantName(const char* name);
  int GetIntConst(const char* name, int32_t& value);
  int DefineIntConst(const char* name, int32_t value);

  // ---- run control: single word stores that a debugger makes from its own
  // thread while the script runs; the main loop reads them between
  // instructions
  void Stop() { StopRequest = 1; }
  void Continue() { StopRequest = 0; }
  void Step() {
    StepMode = 1;
    ReturnStop = 0;
    StopRequest = 0;
  }
  void IPStep() {
    StepMode = 2;
    ReturnStop = 0;
    StopRequest = 0;
  }
  void Block() {
    ReturnStop = 1;
    StepMode = 0;
    StopRequest = 0;
  }
  void StopAfterReturn() {
    ReturnStop = 2;
    StepMode = 0;
    StopRequest = 0;
  }
  void Break() { BreakStatus = 1; }
  void SetStopOnError() { StopOnError = 1; }
  void ResetStopOnError() { StopOnError = 0; }
  int GetStopOnError() const { return StopOnError; }
  // Sets the error word and the last error directly.
  void SetError(uint32_t status, uint16_t code) {
    ErrorStatus = status;
    LastError = code;
  }
  // kStatus* bits.
  int32_t GetStatus() const;

  // ---- busy and end
  void SetBusy();
  // Runs OnEndThread when the count returns to 0 while the end is marked.
  void ResetBusy();
  // Marks the end (break and end words), as the script's `end` does; runs
  // OnEndThread at once when no call is running.
  void End();
  // The library whose load is in progress, or null.
  const char* GetCurrentDLLName() const { return CurrentDLLName; }

  // ---- script threads
  // Starts a script thread with a processor of its own (made by
  // CreateProcessor with the kind) that runs the function with the argument
  // and then serves its messages until it is told to end. The new thread's
  // ID once its processor exists; 0 when the thread could not be started.
  uint32_t OpenThread(Variable& function, Variable& argument, int kind);
  // Sleeps with the lock given up, unless exclusive usage is set.
  void Delay(int32_t milliseconds);
  // Runs the function with the argument on the thread with that ID, through
  // that thread's window, and waits for it; the result is moved into
  // `result`. Error 80 for a thread without a processor.
  void RunOnOtherThread(Variable& result, uint32_t threadID, Variable& function, Variable& argument);
  // Script threads started by OpenThread that have not finished yet; lets a
  // host wait for them before it tears the process-wide state down.
  static int32_t GetRunningThreads();

  // ---- extension libraries (DLLLOAD.cpp); the callers hold the lock where
  // these do not take it
  // Loads the library again with its bindings replacing the existing ones.
  int UpdateDLL(const char* name);
  // Unbinds every method and function bound into the library and forgets
  // it (its image stays mapped): 1 when it was loaded, else 0.
  int FreeDLL(const char* name);
  // The module of a loaded library by its key (the lower-cased file name,
  // with any of the endings ".dll", ".so" or none), or 0.
  HMODULE GetDLLHandle(const char* key);
  // Loads a level-3 extension once without binding its methods globally; the
  // result is a Vector of {signature, cfunc} pairs. 1 on success.
  int LoadCDLLMethods(Variable& result, const char* name);
  // The signature texts of an extension's binding table as a Vector of
  // Strings (for a library-module container, its modules as values), without
  // keeping the library loaded; 1 when it was recognised.
  int GetDLLMethodsSpec(const char* name, Variable& result);
  // Attaches the comments of the library's .pdc file to the bound methods.
  int LoadDLLComments(const char* path);

  // ---- library modules and resources (RESLOAD.cpp)
  // Runs the modules of a library-module container (or of an image that
  // carries the same resources) in the order of its "PROJECT" list, each
  // once; 1 when at least one module ran, else 0.
  int LoadZelkLib(HMODULE module);
  // Reads one resource of the module (0: the executable) and unpacks it
  // into the result; what the unpacking answers, 0 when the resource is
  // missing (the result then stays as it was). Pass a module as HMODULE:
  // a bare 0 would also name the file form.
  int VarFromResource(Variable& result, const char* name, const char* type, HMODULE module);
  // The same from a library named by file: the empty text reads from this
  // processor's own module (GetInstance), a loaded library through its
  // handle, any other file is loaded for the read and freed again (error
  // 62 when it cannot be loaded); a null file name gives 0.
  int VarFromResource(Variable& result, const char* name, const char* type, const char* fileName);

  // ---- files and projects (PRJFILE.cpp)
  // Runs a file by its kind: a source file (no extension, zlk, h or l) gives
  // 1 when it was read and 0 when not; an extension library (dll...) gives
  // the LoadDLL result; any other file is handed to the system object's
  // RunNonZelkFile method, whose boolean answer is the result.
  int RunFile(const char* path);
  // Runs a function value once as a top-level script with the file name as
  // its source position. Nonzero when the run raised an error; the error
  // state is clear afterwards either way, the error having been reported.
  int DoIt(Variable& function, const char* fileName);
  // Reads and runs a source file in update mode; the result register holds
  // the integer 1 when the file was read, else 0.
  void UpdateFile(VarRegister& result, const char* path);
  // Runs the first word of every line of a project list file as a file.
  void DoProject(const char* path);
  // Runs every function value of a vector in order.
  void DoProject(Variable& functions);

  // ---- reflection of declarations (REFLECT.cpp). The list forms make the
  // result a Vector of Strings. The forms that take a class name report
  // error 30 for a class that does not exist and then leave the result as
  // it was; the callers hold the global lock.
  void GetConstList(Variable& result);
  // Globals whose own value is no function (a pointer to one counts as a
  // variable).
  void GetGlobalVarList(Variable& result);
  // Global functions, then the class members holding functions.
  void GetGlobalFuncList(Variable& result);
  // The keys (lower-cased file names) of the loaded libraries.
  void GetDLLList(Variable& result);
  void GetClassList(Variable& result);
  void GetClassList(Variable& result, int withPrivate);
  // Only the classes of that module (letter case counts).
  void GetClassList(Variable& result, const char* module, int withPrivate);
  // Every module name once, in ascending order.
  void GetModuleList(Variable& result);
  // Whether the class (or, with withParents, an ancestor) declares the
  // method that the declaration text names: "m(int)", "~C()", "C(copy)".
  int IsMethod(const char* className, const char* declaration, int withParents);
  // The destructor, copy constructor and own methods of the class; without
  // withPrivate those marked "#private" are left out.
  void GetMethodList(Variable& result, const char* className);
  void GetMethodList(Variable& result, const char* className, int withPrivate);
  // "D::f" for every field of an instance, in field order.
  void GetMemberList(Variable& result, const char* className);
  // Adds own fields to a script class: `names` is a Vector of Strings. Live
  // instances get the new fields empty; names the class has already are
  // passed over. Not a class: error 30; not a Vector: 77; an element that
  // is no String: 78, and nothing is added.
  void AddMembers(const char* className, Variable& names);
  void GetClassMemberList(Variable& result, const char* className);
  // A field ("f", or "D::f" for one that D itself declares).
  int HasMember(const char* className, const char* member);
  // A class member ("m" or "D::m").
  int HasClassMember(const char* className, const char* member);
  // Direct parent number index (error 29 outside the parents).
  void GetParentName(Variable& result, const char* className, int index);
  void GetParentsList(Variable& result, const char* className);
  void GetNumbParents(Variable& result, const char* className);
  void GetModuleName(Variable& result, const char* className);
  // The first argument is not used.
  void SetModuleName(Variable& unused, const char* className, const char* module);
  // Null when the class has no file or does not exist.
  const char* GetClassFileName(const char* className);
  // -1 when the class does not exist.
  int GetClassLineNumber(const char* className);

  // ---- debugger support (DEBUGSUP.cpp). Level -1 is the running call,
  // level 0 its caller, and so on outward. Texts are the run time's own and
  // are overwritten by the next such call.
  // The name under which a value is known, or null.
  const char* NameOf(Variable* value);
  const char* _GetCurrentFunctionName() override;
  // The function of level 0 (from a native handler: the script function
  // that called it), its name and its text.
  const char* GetCurrentFunctionName();
  Variable* GetCurrentFunctionPtr();
  const char* GetCurrentFunctionSrc();
  int GetStackDepth();
  // The names of the frames from level -1 outward ("UNKNOWN" for none).
  void GetStackList(Variable& result);
  Variable* GetFuncFromLevel(int level);
  Variable* GetThisFromLevel(int level);
  // 0 without byte code, -1 for an index beyond the line table.
  int GetCurLineOnLevel(int level);
  int GetIPOnLevel(int level);
  // Registers between the frame's header and the next inner frame; -1 when
  // it cannot be told.
  int GetFrameSize(int level);
  // The target designates register index of the frame (error 3 outside it).
  void GetTempVarFromFrame(VarRegister& target, int level, int index);
  // A negative level lists the globals instead.
  void GetVarList(Variable& result, int level);
  void GetFuncList(Variable& result, int level);

  // ---- break points; 1 when done. The error state found is kept: a
  // function compiled on the way reports its own errors without leaving
  // them pending, and an earlier pending error does not stop the compile.
  int ToggleBreakPoint(VFunc* function, int line);
  int SetTempBreakPoint(VFunc* function, int line);
  int ToggleBreakPointIP(VFunc* function, int index);
  int SetTempBreakPointIP(VFunc* function, int index);
  void GetBreakPointsList(Variable& result, VFunc* function);
  void GetBreakPointsListIP(Variable& result, VFunc* function);
  void SetBreakPointsList(VFunc* function, Variable& list);
  void SetBreakPointsListIP(VFunc* function, Variable& list);
  // From every method, class member and global of the process.
  void ClearBreakPoints();

  // ---- requests of a debugger: RunRequest and RunRequestOnLevel below.
  // They run with the full rights of the process, so a connector hands them
  // only requests of peers that the platform's message layer has checked
  // (same user); requests over a direct socket never get here. The forms
  // with values take [function text, argument 1, ...] and call the function
  // with copies of the arguments; nothing runs when there is no element 0.
  // Update runs the text as if it stood in the file from the first line on.
  void ProcessRequest(VarRegister& result, const char* source, const char* fileName, int32_t firstLine);
  void ProcessRequest(VarRegister& result, Variable* values, int count);
  void RunOnLevel(VarRegister& result, const char* source, int32_t level);
  void RunOnLevel(VarRegister& result, Variable* values, int count, int32_t level);
  void Update(VarRegister& result, const char* fileName, int32_t firstLine, const char* source);

  // ---- every live instance of a class and of its descendants, in
  // ascending order of object IDs, runs the method with copies of the
  // arguments (the arguments stay as they were). Error 30 for an unknown
  // class; warning 31, once, when the class has no such method. Once an
  // error is pending the remaining objects are not called.
  void SendMessageToAllObjects(const char* className, const char* methodName, VarRegister* args, int count);

  // ---- programs (the library's ExecProcess and ExecProcessAsUser). The
  // command line is split into an argument vector (blanks separate, double
  // quotes group) and the program is started directly, never through a
  // shell. With wait, the result is the exit code (the lock is given up
  // meanwhile; Idle runs every 100 ms when the idle flag is set), else the
  // process ID; 0 after error 62 when it could not start.
  // The environment block is "name=value" texts each ending in a zero
  // byte, closed by an empty one; null keeps the current environment. The
  // hidden flag, the integer, the creation flags and the input-idle flag
  // have no counterpart on this platform.
  int32_t CreateProcessA(const char* commandLine, int wait, int hidden, const char* environment, int32_t passOn,
                         uint32_t creationFlags, int waitForInputIdle);
  // Without a user: the form above without waiting. With one: a PAM logon,
  // then the program as that user (root or CAP_SETUID/CAP_SETGID needed); a
  // failed logon gives warning 81, error 86 or 87 naming the account, and 5.
  int32_t CreateProcessA(const char* commandLine, int hidden, const char* user, const char* domain,
                         const char* password, const char* environment, int32_t passOn, uint32_t creationFlags,
                         int waitForInputIdle);

  // ---- stored passwords: RC5 under a key text made of two configuration
  // numbers (ini section ZelkInterp, CodeKey1/CodeKey2 to encipher and
  // DecodeKey1/DecodeKey2 to decipher, each defaulting to the enciphering
  // pair). The scheme only hides a password from plain sight; the result
  // of RP is for the host's own use and is not offered to scripts.
  void CodePassword(Variable& password, Variable& result);
  void RP(Variable& result, Variable& enciphered);

 protected:
  // RunFunctionAsIs without its result.
  void _RunFunction(VarRegister& result, Variable& function, VarRegister* args, int count);
  // The text compiled as a temporary script function and run by
  // RunFunctionAsIs (asIs) or RunFunction.
  int RunSourceFunction(VarRegister& result, const char* source, VarRegister* args, int count, bool asIs);
  // The method core: runs the method on the object with the arguments; with
  // asIs the caller's state is not set aside. 0, or the error code.
  int _RunMethod(VarRegister& result, Variable& method, VarRegister* args, int count, Variable& object,
                 int asIs);
  // Whether the handler runs for the object in a frame that is paused in
  // the debugger's wait.
  int IsMethodBusy(Object* object, Variable& handler);

  // "--> name" to the error output before a call while call trace is on.
  void TraceCall(Variable& function) override;
  // Fill the frame lists from element k on; the index after the last
  // element written.
  int AddVarName(Variable& result, VarList& names, VarRegister* first, int k, int count);
  int AddFuncName(Variable& result, VarList& names, VarRegister* first, int k, int count, Buffer* params);
  // GetVarList, or GetFuncList with functionsOnly: one walk of the frame's
  // parameters and locals serves both.
  void ListFrameNames(Variable& result, int level, bool functionsOnly);
  // GetBreakPointsListIP with asIndexes, else GetBreakPointsList: the
  // break points of the code as instruction indexes or as their lines.
  void ListBreakPoints(Variable& result, VFunc* function, bool asIndexes);

  // The receiving side of RunOnOtherThread, on the target thread: runs the
  // caller's own function with the caller's own argument, passed by
  // reference, so that the callee's changes of its parameter reach the
  // caller.
  void _RunOtherThreadCall(Variable& result, Variable& function, Variable& argument);
  friend class ThreadWindow;

  // The ID of a name that is in the name table already (its first 33
  // characters), or 0.
  static uint16_t KnownNameID(const char* name);

  // The file name of the extension library being loaded; null outside a
  // load.
  char* CurrentDLLName = nullptr;

  // ---- steps of a library load
  // 2 or 3 for an extension of that level, -1 for a wrong version, 0 when
  // the library is no extension.
  int IsZelkDLL(HMODULE module);
  int IsZelkLib(HMODULE module);
  void LoadErrorSpec(HMODULE module, int level);
  int LoadDLLMethods(HMODULE module);
  void RunDLLInit(HMODULE module);
  void LoadDLLMethodsWithoutReg(Variable& result, HMODULE module);
  int _LoadDLL(const char* path);
  int _LoadCDLLMethods(Variable& result, const char* path);
  // LoadDLL, or LoadCDLLMethods into methods when it is given: the name
  // made a path, its file name lower case, and the library loaded unless a
  // library of that file name is loaded already.
  int LoadLibraryOnce(const char* name, Variable* methods);
  // The result becomes a Vector of the container's modules as values, in
  // the order of its "PROJECT" list, none of them run (an empty Vector
  // when there is no list).
  void GetZelkLibModules(HMODULE module, Variable& result);

  // Reads the whole file into the target as a script function; 1, or 0
  // after "Can't open source file" (or when memory runs out).
  int LoadFile(Variable& target, const char* path);
  // The name ID of the path's first 33 characters with every character
  // that cannot stand in a name replaced by "_".
  static uint16_t ConvertFileNameToFunctionName(const char* path);
  // The core of SendMessageToAllObjects; a null class is internal error 2.
  void _SendMessageToAllObjects(VarClass* cls, uint16_t methodID, VarRegister* args, int count);
  // Appends the object IDs of the live instances of the class and, one
  // after the other, of its descendant classes.
  static void GetObjectList(VarClass* cls, std::vector<int32_t>& ids);

  // The request machinery. The text runs as a script function whose error
  // positions point into the file from the first line on, with the
  // arguments (which are moved onto the value stack and back); at a run
  // level (EvalLevel, 0 or above) its names reach that frame's parameters
  // and locals and it runs on that frame's object. The result register
  // receives the result only when no error was raised; the caller's error,
  // stop, step, block and break words are kept.
  void RunRequest(VarRegister& result, const char* source, const char* fileName, int32_t firstLine,
                  VarRegister* args = nullptr, int count = 0);
  // RunRequest at a call level in update mode with stop-on-error off;
  // nothing happens for a level outside 0 .. GetStackDepth() - 1.
  void RunRequestOnLevel(VarRegister& result, const char* source, int32_t level, VarRegister* args = nullptr,
                         int count = 0);

 private:
  // The library at the path mapped; 0 after error 62 naming the path and
  // the system's error number.
  HMODULE OpenLibrary(const char* path);
  // Maps the library for a load and enters it into its table entry, which
  // is made when missing; 0 after error 62.
  HMODULE MapLibrary(const char* path);
  // Undoes MapLibrary: frees the library, lowers the count, drops the entry.
  void UnmapLibrary(HMODULE module);
  // Empties every global, class member and method whose native handler lies
  // in the library, so that no call can reach its code once it is freed.
  void UnbindModule(HMODULE module);

 protected:

 private:
  // The accumulator set aside (left empty) unless the result register is
  // the accumulator itself, and put back.
  void SetAccumulatorAside(VarRegister& result, VarRegister& saved);
  void PutAccumulatorBack(VarRegister& result, VarRegister& saved);
  // The result handed to the caller's register by the accumulator's mode.
  void HandOverResult(VarRegister& result);
  // Busy - 1 with the end notification.
  void LowerBusy();
  // Runs the function or handler on the object with the arguments moved
  // onto the value stack and the object's register above them; false after
  // error 61 (nothing ran, the arguments stay the caller's).
  bool CallOnObject(Variable& function, Object* object, VarRegister* args, int count);
  // The class of an ID through the class cache, then the table; a missing
  // class is error 30, after which a script handler that cleared the error
  // may have defined it. Null while an error is pending.
  VarClass* FindClass(uint16_t classID);
  // The heap object of a value given as the object of a method call, or null.
  static Object* CallObject(Variable& object);
  // The method of a name for the arguments, or null after warning 31.
  Variable* FindMethodOrWarn(Object* object, uint16_t nameID, VarRegister* args, int count);
  int RunMethodByID(VarRegister& result, uint16_t nameID, VarRegister* args, int count, Variable& object,
                    int asIs);
  int RunMethodByValue(VarRegister& result, Variable& method, VarRegister* args, int count, Variable& object,
                       int asIs);

  // The class of a name for the reflection and debugger operations, as
  // MakeInstance finds it; null (error 30 reported) when there is none.
  VarClass* ReflectClass(const char* className);
  // Compiles the function for a break-point operation when it has no code,
  // keeping the error state found; null when it does not compile.
  BCode* BreakPointCode(VFunc* function);

  // Registers that SaveRegister pushed and RestoreRegister has not popped.
  int32_t SavedRegisters = 0;
};
