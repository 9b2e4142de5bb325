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

#include "Engine.h"
#include "VarRegister.h"
#include "Variable.h"

class Object;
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
  // Rebinds the member registers of the running method frames after a class
  // changed its fields.
  void UpdateWorkingCode() override;
  // Registers that designate a value that moved follow it, and registers
  // that designate a value about to vanish let go of it.
  void UpdatePointers(Variable* oldPlace, Variable* newPlace) override;
  void RemovePointer(Variable* place) override;

  // ---- virtual operations added here, in slot order. The two slots of the
  // extension-library loader (LoadDLL, ReLoadDLL) belong between
  // SetExitCode and RunFinalizeProc and are declared by that code.
  // Whether this processor is the one whose connector serves all threads; 0.
  virtual int IsPrimaryCom();
  // A new processor of the same registry; null when memory runs out. The
  // argument is not used here.
  virtual Processor* CreateProcessor(int kind);
  // Host programs keep the exit code; nothing here.
  virtual void SetExitCode(int code);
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

 protected:
  // RunFunctionAsIs without its result.
  void _RunFunction(VarRegister& result, Variable& function, VarRegister* args, int count);
  // The method core: runs the method on the object with the arguments; with
  // asIs the caller's state is not set aside. 0, or the error code.
  int _RunMethod(VarRegister& result, Variable& method, VarRegister* args, int count, Variable& object,
                 int asIs);
  // Whether the handler runs for the object in a frame that is paused in
  // the debugger's wait.
  int IsMethodBusy(Object* object, Variable& handler);

  // The ID of a name that is in the name table already (its first 33
  // characters), or 0.
  static uint16_t KnownNameID(const char* name);

  // The file name of the extension library being loaded; null outside a
  // load.
  char* CurrentDLLName = nullptr;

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

  // Registers that SaveRegister pushed and RestoreRegister has not popped.
  int32_t SavedRegisters = 0;
};
