// ZVConnect: the process-wide registry of processors.
//
// Every script thread has one processor; the registry tells any native code
// which one belongs to the calling thread, so that errors raised deep inside
// an extension land on the right thread's error state. The first processor
// registered is the main one and is kept apart; every later one is listed
// under the ID of the thread that built it. While at most one processor is
// registered every thread is served by the main one, which is what a
// single-threaded host expects even of its helper threads.
//
// The registry has a small lock of its own, so registration and look-up are
// safe whether or not the caller holds the global lock. It never
// dereferences a processor while unregistering it, so a host may unregister
// a processor it has already destroyed.
//
// A processor that the registry hands to another thread stays valid for as
// long as that thread holds the global lock: a script thread takes its
// processor down only under the lock, and first retires it (RetireZelk), so
// that from then on no other thread finds it, neither through FindZelk nor
// through the broadcasts, even when the lock is given up while the
// processor's values are destroyed. Its own thread still finds it as the
// calling processor until its destructor unregisters it.
//
// A host creates exactly one registry with new; from its construction until
// its deletion it is what GetConnector returns.
#pragma once

#include <stdint.h>

#include <windows.h>

class Owner;
class Variable;
class Communicator;
struct GUIData;

class ZVConnect {
 public:
  ZVConnect();
  ~ZVConnect();
  ZVConnect(const ZVConnect&) = delete;
  ZVConnect& operator=(const ZVConnect&) = delete;

  // The registry of the process, or null.
  static ZVConnect* GetConnector();

  // The first processor becomes the main one; a later one is listed under
  // its thread ID unless that thread has an entry already.
  void AddZelk(Owner* processor);
  // Forgets the processor (compared by address only).
  void RemoveZelk(Owner* processor);
  // Hides the processor, which its own thread is about to destroy, from
  // FindZelk, the broadcasts and ClearZelkList; it stays registered (and
  // counted) until RemoveZelk. No longer the primary communicator's.
  void RetireZelk(Owner* processor);
  // The main processor when it has that thread ID, else the one listed
  // under it, else null.
  Owner* FindZelk(uint32_t threadID);
  // The calling thread's processor: the main one while at most one
  // processor is registered, else _GetOwner.
  Owner* GetOwner();
  // The processor listed under the current thread ID, else the main one.
  Owner* _GetOwner();
  // Tells every listed processor (not the main one) to end and break, and
  // empties the list. Retired processors stay listed until their
  // destructors remove them, so that their threads keep finding them.
  void ClearZelkList();

  uint32_t GetMainThreadID();
  // Listed processors + 1.
  int32_t GetNumbThreads();

  // A Vector of listed processors + 1 elements: the main processor's thread
  // ID (left empty without one), then the listed ones' in order.
  void GetThreadList(Variable& result);
  // The same with the thread names.
  void GetThreadNameList(Variable& result);

  // The processor whose connector receives error and data output.
  void SetPrimaryCom(Owner* processor);
  // That processor's connector, or null.
  Communicator* GetPrimaryCom();

  // ---- broadcasts to the main processor and every listed one
  // Sets the end and break words of all, then signals the end event. Each
  // listed thread is woken so that it notices at once rather than at its
  // next timer tick.
  void EndAllThreads();
  void StopAllThreads();
  void ContinueAllThread();
  void BreakAllThreads();
  // Kept here; every processor's stop-on-error flag becomes flag != 0.
  void SetStopOnError(int flag);
  int GetStopOnError() const { return StopOnError; }
  void UpdateWorkingCode();
  void UpdatePointers(Variable* oldPlace, Variable* newPlace);
  void RemovePointer(Variable* place);
  // The process-wide native-code switch.
  void SetUseRealCode(int flag);

  // Empties the two value slots and the GUI record.
  void Clear();
  // Value slot 0 or 1.
  Variable& GetValueSlot(int index);
  GUIData* GetGUIData() { return GUI; }

  // The host's instance handle.
  HINSTANCE GetAppInstance() const { return AppInstance; }
  void SetAppInstance(HINSTANCE instance) { AppInstance = instance; }
  // The instance of the resource library.
  HINSTANCE GetResInstance() const { return ResInstance; }
  void SetResInstance(HINSTANCE instance) { ResInstance = instance; }
  // The manual-reset event that EndAllThreads signals.
  static HANDLE GetEndZelkEvent() { return EndZelkEvent; }

 private:
  struct Entry {
    uint32_t ThreadID;
    Owner* Processor;
    int32_t Retired;  // 1 once its thread has begun to take it down
  };

  Entry* Find(uint32_t threadID);
  // The main processor unless it is retired, or null.
  Owner* VisibleMain() const { return MainRetired ? nullptr : Main; }
  void Recount() { Count = (Main ? 1 : 0) + ListLen; }
  // Calls the action for the main processor and every listed one.
  template <class Action>
  void ForAll(Action action);

  Owner* Main;            // the first processor registered, or null
  int32_t MainRetired;    // 1 while Main is being taken down by its thread
  int32_t Count;          // registered processors: the main one plus the list
  HINSTANCE AppInstance;  // set by the host
  Entry* List;            // processors other than the main one, in order of registration
  int32_t ListLen;        // entries in List
  int32_t ListSize;       // capacity of List
  CRITICAL_SECTION Lock;  // guards Main, Count and List
  Owner* PrimaryCom;      // whose connector receives output, or null
  int32_t StopOnError;    // the last SetStopOnError flag
  HINSTANCE ResInstance;  // set by the host
  Variable* Slots;        // two values kept for the host and the extensions
  GUIData* GUI;           // shared state of the GUI extension

  static ZVConnect* Current;  // what GetConnector returns
  static HANDLE EndZelkEvent;
};

// The registry, or null.
ZVConnect* GetConnector();
// The calling thread's processor; null without a registry.
Owner* GetOwner();
// The host's instance handle; 0 without a registry.
HINSTANCE GetAppInstance();
// The resource library's instance; 0 without a registry.
HINSTANCE GetResInstance();
// The end event, 0 while no registry was ever built.
HANDLE GetEndZelkEvent();
