// Interpreter: the most derived link of the processor chain, the class that
// host programs derive their main class from.
//
// It decides where the text of a running application goes. Error and trace
// text go to an attached connector (a debugger or a logger) when one is
// connected; otherwise to the log file that the script constant `LogFile`
// names; otherwise to the debugger output of the platform. Error entries in
// the log get a head line with the local time and the process ID, and, when
// the constant `LogStackOnError` is true, the script call stack. The choice
// of target and the writing happen under the global lock, so entries of
// different threads never interleave, and the lock is offered to waiting
// threads afterwards.
//
// `Communicator` is the interface through which the core talks to a
// connector: it hands over serialized values and asks whether a peer is
// there. `GUIData` is the record of shared state that the registry keeps for
// the GUI extension; the core only builds, copies, clears and destroys it.
#pragma once

#include <stdint.h>

#include <windows.h>

#include "Processor.h"
#include "Variable.h"

class Buffer;
class ThreadWindow;
class ZVConnect;

// The message that carries a call into another script thread: wParam is
// the caller's result Variable, lParam the Vector {the function, the
// argument}.
enum : uint32_t { WM_RUNOTHERTHREADCALL = 0x785 };

// A connector to a debugger or a logger. The base answers "not connected"
// and delivers nothing.
class Communicator {
 public:
  virtual ~Communicator();
  // Sends a String holding a serialized value to the peer; nonzero when it
  // was delivered. Flag 1 marks unsolicited data (error and trace output),
  // flag 0 an answer (the stop notice).
  virtual int Transmit(Variable& value, int flag);
  // Nonzero while a peer is connected; nothing is sent otherwise.
  virtual int CheckContact();
  // The host's way to cut the connection; the core never calls it.
  virtual void BreakJoint();
  // The window whose messages CheckForInterrupt pumps, or 0.
  virtual HANDLE GetConnectorWnd();
  // The host names the thread that the connector serves; the core never
  // calls it.
  virtual void SetCurrentThreadID(uint32_t threadID);
};

// Shared state of the GUI extension, held once by the registry. The core
// only builds, copies, clears and destroys it; the meaning of each word and
// value belongs to the GUI, which reaches them through the named accessors
// below. The layout (four words, three values, a flag) stays as it is, so
// the raw arrays remain for code that walks them.
struct GUIData {
  GUIData();
  GUIData(const GUIData& other) = default;
  GUIData& operator=(const GUIData& other) = default;
  // Empties the three values.
  void Clear();

  // Word 0: the script window (a native window object's address) whose
  // global accelerator table is in force; 0 when none.
  uint32_t GetGlobalAccelWnd() const { return Words[0]; }
  void SetGlobalAccelWnd(uint32_t window) { Words[0] = window; }
  // Word 1: that accelerator table's handle, translated for every key
  // message of the thread; cleared with the window.
  uint32_t GetGlobalAccelTable() const { return Words[1]; }
  void SetGlobalAccelTable(uint32_t table) { Words[1] = table; }
  // Word 2: the wait-cursor count; while not 0 script windows swallow keys
  // and mouse activation and show the wait cursor.
  int32_t GetWaitCursorCount() const { return static_cast<int32_t>(Words[2]); }
  void SetWaitCursorCount(int32_t count) { Words[2] = static_cast<uint32_t>(count); }
  // Word 3: the cursor to restore when the count returns to 0.
  uint32_t GetSavedCursor() const { return Words[3]; }
  void SetSavedCursor(uint32_t cursor) { Words[3] = cursor; }
  // Value 0: the one instance of the script class Frm, made at load.
  Variable& FrmObject() { return Values[0]; }
  // Value 1: the font table, a Vector of [font value, count, MFont] entries.
  Variable& FontTable() { return Values[1]; }
  // Value 2: the placement modes: element 0 the default mode, then
  // [window name, mode] pairs.
  Variable& PlacementModes() { return Values[2]; }
  // The flag: whether closing the process is enabled (1 at first).
  int32_t IsProcessCloseEnabled() const { return static_cast<int32_t>(Flag); }
  void SetProcessCloseEnabled(int32_t enabled) { Flag = static_cast<uint32_t>(enabled); }

  uint32_t Words[4];  // 0 at first
  Variable Values[3]; // the first two empty; the third a Vector holding the int 0
  uint32_t Flag;      // 1 at first
};

// The hidden window of a script thread ("ZELKTHREADMWINDOW", title "Timer").
// Calls from other script threads arrive at it as WM_RUNOTHERTHREADCALL, and
// its timer 10 wakes the thread's message loop once a second so that an end
// request is noticed while nothing else arrives. Made and destroyed on the
// thread it serves; when it cannot be created, error 81 is reported and the
// object stays without a window.
class ThreadWindow {
 public:
  explicit ThreadWindow(Owner* owner);
  ~ThreadWindow();
  ThreadWindow(const ThreadWindow&) = delete;
  ThreadWindow& operator=(const ThreadWindow&) = delete;

  HWND GetHandle() const { return Handle; }
  int IsTimerStarted() const { return TimerStarted; }

  enum : uint32_t { kTimerID = 10, kTimerPeriod = 1000 };

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  Owner* Served;  // the processor of the thread the window serves
  HWND Handle = 0;
  int TimerStarted = 0;
};

class Interpreter : public Processor {
 public:
  explicit Interpreter(ZVConnect* pvc);
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;
  ~Interpreter() override;

  // ---- virtual operations: overrides of the earlier links
  void ErrorOutput(const char* text) override;
  void DataOutput(const char* text) override;
  // Tells a connected debugger that the thread stopped.
  void StopNotify() override;
  // Delivers pending messages between instructions and after output.
  void CheckForInterrupt() override;
  Processor* CreateProcessor(int kind) override;
  // Runs the finalize function (an empty one only loads the accumulator).
  void RunFinalizeProc() override;

  // ---- the connector
  void SetDebugCom(Communicator* com) { DebugCom = com; }
  void ComIsClosed() { DebugCom = nullptr; }
  Communicator* GetCommunicator() const { return DebugCom; }

  // ---- the hidden thread window: calls from other threads arrive there,
  // and its one-second timer keeps the thread's message loop awake. 0 when
  // the window could not be created.
  HWND GetZelkWnd() const;
  HWND GetTimerWnd() const { return GetZelkWnd(); }

  // ---- the finalize function: a copy of the value
  void SetThreadFinalizeProc(Variable& function);

  // How values are turned into the form that connectors carry: the
  // function makes `out` a String holding the block of `value` and answers
  // nonzero on success. The run time's serialized-value format is the
  // default; a host may carry another. Without one nothing can be sent, and
  // the text goes to the debugger output instead.
  typedef int (*ValueSerializer)(Variable& value, Variable& out);
  static void SetSerializer(ValueSerializer serializer) { Serializer = serializer; }
  static ValueSerializer GetSerializer() { return Serializer; }

 protected:
  // Appends the text to the file that `LogFile` names; 1 when written.
  int OutputToLog(const char* text);

  Communicator* DebugCom = nullptr;  // the attached connector, or null
  ThreadWindow* ThreadWnd = nullptr; // the hidden thread window
  Variable FinalizeProc;             // run when the thread ends; empty at first

  // The connector that output and stop notices of every thread go
  // through: the primary communicator that the registry names; while it
  // names none (or that processor has no connector), this interpreter's
  // own.
  Communicator* PrimaryCommunicator() const;

 private:
  // Sends {tag, text} to a connected peer; false when it was not delivered.
  bool SendToConnector(Communicator* com, const char* tag, const char* text);
  // The head line and, with `LogStackOnError`, the call stack of an error
  // entry.
  void AppendErrorHead(Buffer& out);
  void AppendCallStack(Buffer& out);
  // The name of the function running in a frame, or "UNKNOWN".
  void AppendFrameName(Buffer& out, VarRegister* frame);
  // Every output: the choice of target and the writing under the lock, then
  // the lock offered to waiting threads.
  void Deliver(const char* tag, const char* text);

  // The value of a named constant defined as a value, or null.
  static const Variable* ConstantValue(const char* name);

  static ValueSerializer Serializer;
};
