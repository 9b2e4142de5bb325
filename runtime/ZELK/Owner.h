// Owner: the root of the per-thread processor chain
// (Owner -> Token -> ExpParser -> ComParser -> CodeGenerator -> Engine ->
// Processor -> Interpreter). One object of the most derived class exists per
// script thread, so every field here is the state of one thread: its error
// word and last error, the detail text of the last report, its identity, how
// deeply it holds the global lock, and the end, break, busy, silent and
// interrupt-request words that the main loop and other threads steer it by.
//
// The statics are the state that belongs to no single thread: the one global
// lock that serialises all script execution, the owner of exclusive lock use,
// the table of error texts of the core and of every loaded module, and the
// counter of object IDs. The first Owner built in a process is the primary
// one: it creates the lock and loads the error texts, and its destruction
// tears both down again.
//
// Errors are recorded, not thrown: the first error of a thread wins and stays
// pending until one of its readers clears it, so a cascade of failures after
// the first one is neither recorded nor printed. The reporting path asks a
// script handler first (a derived class's GlobalErrorHandler) and prints only
// what it left unhandled.
//
// The chain above Owner is written later; the few services it needs from
// there (name texts, class and type names, the engine's current object) are
// reached through the process-wide hook table `OwnerHooks`, which the later
// code fills.
#pragma once

#include <stdint.h>

#include <atomic>

#include <windows.h>

#include "Buffer.h"

class Variable;
class Object;
class VarRegister;
class ZVConnect;
class Owner;

// One error text: a code and its text (a heap string once in the table).
struct ErrorTable {
  uint16_t Code;
  const char* Text;
};

// Services of the later links of the chain that the error functions need.
// Every entry may be left null; the defaults answer harmlessly.
struct OwnerHooks {
  // The text of a name ID (default "").
  const char* (*GetIDName)(uint16_t nameID);
  // The class name of a value (default "?").
  const char* (*ClassNameOf)(const Variable& value);
  // The name of a type word (default "?").
  const char* (*TypeName)(uint16_t type);
  // The heap object of a string, vector, instance, function, pointer or
  // reference value; null for every other value (default null).
  Object* (*OperandObject)(const Variable& value);
  // Sets the engine's current object of a processor and returns the one it
  // replaces (default: nothing set, null returned).
  Object* (*SetThis)(Owner* processor, Object* object);
};

// The installed hooks; entries are replaced one by one by the code that owns
// the service.
extern OwnerHooks ZelkOwnerHooks;

// Error codes of the core; module codes start at kCoreErrorCount.
enum : uint16_t {
  kCoreErrorCount = 94,   // records of the core table, codes 0 to 93
  kNoErrorCode = 0xFFFF,  // "no such error" / no table
};

// A word that other threads set while its own thread polls it (end, break
// and interrupt requests). Relaxed atomic accesses are plain loads and stores
// on x86, so polling it in the main loop costs nothing, and a request can
// never be torn or lost to a concurrent read-modify-write.
template <class T>
class CrossThreadWord {
 public:
  CrossThreadWord(T value = 0) : Word(value) {}
  CrossThreadWord(const CrossThreadWord& other) : Word(other.Get()) {}
  CrossThreadWord& operator=(const CrossThreadWord& other) { return *this = other.Get(); }
  CrossThreadWord& operator=(T value) {
    Word.store(value, std::memory_order_relaxed);
    return *this;
  }
  operator T() const { return Get(); }
  T Get() const { return Word.load(std::memory_order_relaxed); }
  void Increment() { Word.fetch_add(1, std::memory_order_relaxed); }
  void Decrement() { Word.fetch_sub(1, std::memory_order_relaxed); }

 private:
  std::atomic<T> Word;
};

// A cross-thread word that the main loop does not read before every
// instruction: every store of a nonzero value and every increment raise the
// attention byte that lies Distance bytes from the word, which the loop does
// test, after the word itself is written. The loop takes the byte back to 0
// with an exchange before it reads the words, so a request made meanwhile
// either raises the byte again or is seen by those reads.
template <class T, int Distance>
class AttentiveWord {
 public:
  AttentiveWord(T value = 0) : Word(value) {}
  AttentiveWord(const AttentiveWord& other) : Word(other.Get()) {
    if (other.Get()) Raise();
  }
  AttentiveWord& operator=(const AttentiveWord& other) { return *this = other.Get(); }
  AttentiveWord& operator=(T value) {
    Word = value;
    if (value) Raise();
    return *this;
  }
  operator T() const { return Get(); }
  T Get() const { return Word.Get(); }
  void Increment() {
    Word.Increment();
    Raise();
  }
  void Decrement() { Word.Decrement(); }

 private:
  void Raise() { __atomic_store_n(reinterpret_cast<volatile int8_t*>(reinterpret_cast<char*>(this) + Distance), 1, __ATOMIC_RELEASE); }
  CrossThreadWord<T> Word;
};

// Bits of the error word.
enum : uint32_t {
  kErrorPending = 0x0001,  // an error is recorded and not yet cleared
  kRecoveryMode = 0x8000,  // the parser goes on after a reported syntax error
};

class Owner {
 public:
  explicit Owner(ZVConnect* pvc);
  // Copies serve the cloning of a processor's parser state: they copy every
  // field but own their own buffers and are neither registered nor primary,
  // so destroying a copy leaves the registry and the global lock alone.
  Owner(const Owner& other);
  Owner& operator=(const Owner& other);

  // ---- virtual operations, in slot order
  // Appends the source position of the current error to ErrorEx.
  virtual void PrintErrorPosition();
  virtual void ClearCode();
  // Gives a script handler for the code the chance to handle the error; it
  // counts as handled when the error word is 0 afterwards.
  virtual void GlobalErrorHandler(int32_t code, const char* text);
  virtual ~Owner();
  // The name printed in front of every message.
  virtual const char* ZelkName();
  // Where a finished error or warning line goes.
  virtual void ErrorOutput(const char* text);
  // Where script output goes.
  virtual void DataOutput(const char* text);
  // Delivers a numbered message to a script object.
  virtual int Interrupt(int32_t message, int32_t param, VarRegister& result, VarRegister* args,
                        int count);
  // The error base of a loaded module.
  virtual uint16_t GetErrorOffset(HMODULE module);
  // The application instance handle kept in the registry.
  virtual HINSTANCE GetInstance();
  virtual int CheckSrc(Variable& function, const char* text);
  virtual void SaveRegister();
  virtual void RestoreRegister();
  virtual void UpdateWorkingCode();
  virtual void UpdatePointers(Variable* oldPlace, Variable* newPlace);
  virtual void RemovePointer(Variable* place);
  virtual const char* _GetCurrentFunctionName();
  // Prints one value for a message.
  virtual void PrintParamItem(Buffer& out, const Variable& value);

  // ---- errors and warnings
  void ZelkError(int32_t code);
  void ZelkError(int32_t code, const char* text);
  // The position is one in the run time's own sources; it is printed only
  // for the internal errors 2 and 4.
  void ZelkError(int32_t code, int32_t line, const char* file, const char* text);
  // The error with a serialized block of `length` bytes as its detail: the
  // block is kept whole as the detail and left out of the message line. A
  // text given to the other forms is always a text, whatever it begins with.
  void ZelkError(int32_t code, const char* block, int32_t length);
  void ZelkWarning(int32_t code);
  void ZelkWarning(int32_t code, const char* text);

  // ---- state
  uint32_t GetErrorStatus() const { return ErrorStatus; }
  void SetErrorStatus(uint32_t status) { ErrorStatus = status; }
  void ClearErrorStatus() { ErrorStatus = 0; }
  uint16_t GetLastError() const { return LastError; }
  void ClearLastError() { LastError = 0; }
  // How many errors this processor has recorded, handled ones included.
  uint32_t GetErrorCount() const { return ErrorCount; }
  // The detail text of the last error or warning (a serialized block whole).
  const char* GetErrorEx() const { return ErrorEx.GetData(); }
  // Whether that detail is a serialized block, and its length in bytes.
  bool IsErrorExBlock() const { return ErrorExBlock; }
  int32_t GetErrorExLength() const { return ErrorEx.GetLen(); }
  uint32_t GetBreakStatus() const { return BreakStatus; }
  void OnEnd() { EndFlag = 1; BreakStatus = 1; }
  void ResetEnd() { EndFlag = 0; BreakStatus = 0; }
  uint32_t GetEndFlagStatus() const { return EndFlag; }
  int32_t IsSilent() const { return Silent; }
  void IncSilent() { Silent++; }
  void DecSilent() { Silent--; }
  int32_t IsBusy() const { return Busy; }
  uint32_t GetThreadID() const { return ThreadID; }
  const char* GetThreadName() const { return ThreadName; }
  // Keeps at most the first 31 characters.
  void SetThreadName(const char* name);
  void SetRequestToInterrupt() { RequestToInterrupt.Increment(); }
  void ResetRequestToInterrupt() {
    if (RequestToInterrupt) RequestToInterrupt.Decrement();
  }
  static int32_t GetFreeID() { return NextFreeID++; }
  static ZVConnect* GetPVC() { return pvc; }

  // ---- error table
  // The text of a code; an unknown code gets "Error #<code>" in NameBuffer,
  // valid until the next such call on this processor.
  const char* GetErrorName(uint16_t code);
  // The code of a text (exact match); an unknown text is registered.
  // kNoErrorCode when there is no table.
  uint16_t GetErrorNumber(const char* text);
  // A new code for the text, or -1 when memory runs out.
  int RegisterError(const char* text);
  // Registers a module's table at the base FreeErrorIndex; returns 0.
  int RegisterErrors(const ErrorTable* table, int count);
  // The ini file: "zelk.ini" beside the executable when it exists there,
  // else the bare name. `path` receives at least MAX_PATH characters.
  void GetIniFileName(char* path);
  // Points GetIniFileName at a given file instead (null restores the
  // look-up); lets a host or a test choose the ini file.
  static void SetIniFileName(const char* path);

  // ---- the global lock
  // Re-entrant per processor: the OS lock is entered once however deeply the
  // calls nest.
  void EnterCriticalSection();
  void LeaveCriticalSection();
  // Before a blocking wait: gives the lock up completely and returns the
  // nesting count to restore (0, keeping the lock, under exclusive usage).
  int SysLeaveCriticalSection();
  void SysEnterCriticalSection(int count);
  // Forbids (flag != 0) or allows yielding of the lock to other threads;
  // returns 1 when some processor held exclusive usage before.
  int SetExclusiveCriticalSectionUsage(int flag);
  static int IsExclusiveCriticalSection() { return ExclusiveCriticalSectionUsage != nullptr; }
  int IsInCriticalSection() const { return CSCount > 0; }

  // Process-wide counter of object IDs; only grows.
  static int32_t NextFreeID;

 protected:
  void _ZelkWarning(int32_t code, int32_t line, const char* file, const char* text);
  void LoadErrors();
  void _EnterCriticalSection();
  void _LeaveCriticalSection();
  // The yield step between instructions: when no exclusive usage is set, a
  // thread waits and this processor holds the lock, hands the lock to the
  // waiter and takes it back with the same nesting count. Returns 1 when it
  // yielded.
  int YieldCriticalSection();

  char ThreadName[32];        // the thread's name; the ID in decimal at first
  int32_t Busy;               // calls running from outside plus SetBusy marks
  uint32_t ThreadID;          // the thread that constructed the object
  int32_t Primary;            // 1 for the first Owner of the process
  uint32_t ErrorStatus;       // kErrorPending, kRecoveryMode; 0 = no error

 public:
  // The main loop's run-control flags are the bytes of one word, read there
  // with one load before every instruction. Each is still written alone,
  // with one store (a debugger's thread writes them while the script runs);
  // they only ever hold small values. Attention is raised by every request
  // in the words below it, which the loop reads only then.
  union {
    struct {
      volatile int8_t StopRequest;  // stop before the next instruction
      volatile int8_t StepMode;     // 0 none, 1 next source line, 2 next instruction
      volatile int8_t ReturnStop;   // 0 none, 1 next line of this call, 2 when it returns
      volatile int8_t Attention;    // one of the words below may hold a request
    };
    volatile uint32_t RunControl = 0;  // the four together; nonzero when any holds
  };
  AttentiveWord<uint32_t, -1> BreakStatus;        // nonzero stops the main loop; set by other threads
  AttentiveWord<int32_t, -5> RequestToInterrupt;  // pending CheckForInterrupt requests
  AttentiveWord<int32_t, -9> IdleEnabled;         // Idle before every instruction

 protected:
  uint16_t LastError;         // code of the last error recorded
  Buffer ErrorEx;             // detail text of the last report, zero-terminated
  char* NameBuffer;           // 40 bytes: the name of an unknown code
  int32_t CSCount;            // times this processor entered the lock (0 = not held)
  CrossThreadWord<uint32_t> EndFlag;  // the thread is to end; set by other threads
  int32_t Silent;             // while nonzero nothing is printed
  // Errors recorded (each that set the pending bit). A script handler that
  // takes an error clears ErrorStatus, so only this count tells a native
  // caller that a call it made failed. It never falls below a value a
  // native caller can have seen, except where a call answers for its own
  // errors: a script function's run gives back the errors its script
  // dealt with, a call that restores the caller's error word its count.
  uint32_t ErrorCount = 0;

  static CRITICAL_SECTION CriticalSection;  // the global interpreter lock
  // Threads waiting to enter CriticalSection; only a hint for yielding.
  static std::atomic<int32_t> RequestToCriticalSection;
  static Owner* volatile ExclusiveCriticalSectionUsage;  // forbids yielding, or null
  static ErrorTable* ErrTab;      // error texts of the core and the modules
  static uint16_t ErrTabLen;      // records in ErrTab
  static uint16_t FreeErrorIndex; // next code to hand out; 94 after the core
  static ZVConnect* pvc;          // the registry given to the primary Owner

 private:
  friend class ZVConnect;

  void CopyFields(const Owner& other);
  // Records the error; false when it is not to be reported (one is pending,
  // or recovery mode marks a repeat).
  bool BeginErrorReport(int32_t code);
  // The reporting path; a detail with a length of 0 or more is a block.
  void ReportWithDetail(int32_t code, int32_t line, const char* file, const char* text, int32_t blockLength);
  // Appends the detail to ErrorEx: a block whole, else the C string.
  void AppendReportDetail(const char* text, int32_t blockLength);

  int32_t Registered;  // registered in the registry by this object's constructor
  bool ErrorExBlock = false;  // ErrorEx holds the serialized block of the last report

  // Whether a primary Owner is alive (and with it the lock).
  static bool PrimaryAlive;
  // Times the OS lock has been entered; lets the yield step see that a
  // waiter got the lock before it takes it back.
  static std::atomic<uint32_t> LockEntries;
  static char* IniFileOverride;
};
