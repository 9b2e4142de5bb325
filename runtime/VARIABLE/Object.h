// Object: the base of every heap object behind a value.
//
// A heap object belongs to exactly one owning value (`self`) and may be
// designated by any number of pointer and reference values. It carries the
// bookkeeping that lets the run time share it that way without ever
// destroying an object that running code still uses:
//   - a busy count: uses in progress (a method running on the object, a clear
//     running, explicit SetBusy marks);
//   - a state word packing the 24-bit pointer count with the cleared and
//     removed flags, so the release paths test a single word.
// When the owning value lets go of a busy or pointed-to object, the object is
// removed: parked with its owner's record in the engine's table of deleted
// objects, cleared as soon as it is no longer busy, and destroyed when its
// last pointer goes. A cleared object that pointers still reach is rebuilt in
// place as an instance of the built-in class `Dump`, so a dangling pointer
// always designates a valid object. That rebuild, and the in-place exchange of
// contents between two objects, are why the kinds of one group share one
// allocation size (see kInstanceObjectSize and kFunctionObjectSize).
//
// The virtual operations let value code ask any heap object the same
// questions without knowing its kind; their order is the slot order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Variable.h"

// Allocation sizes shared by a group of kinds: String, Vector and instance
// objects are all allocated with kInstanceObjectSize bytes, the three
// function kinds with kFunctionObjectSize bytes.
enum : size_t {
  kInstanceObjectSize = 48,
  kFunctionObjectSize = 72,
};

class Object {
 public:
  // Pointer count lives in the low 24 bits of the state word.
  enum : uint32_t {
    kPointerMask = 0x00FFFFFF,
    kCleared = 0x40000000,
    kRemoved = 0x80000000,
  };

  Object(VarClass* cls, Variable* self) : Busy(0), Self(self), Class(cls), State(0) {}
  Object(const Object& other) = default;
  Object& operator=(const Object& other) = default;

 protected:
  // Slot 1: release the contents (nothing for Object).
  virtual void _Clear() {}

 public:
  // Slot 2.
  virtual ~Object();
  // Slots 3-21.
  virtual int32_t GetID() const { return 0; }
  virtual int IsString() const { return 0; }
  virtual int IsVector() const { return 0; }
  virtual char* GetData() { return nullptr; }
  virtual Variable* GetArray() { return nullptr; }
  virtual int32_t GetDim() const { return 0; }
  virtual int32_t GetLen() const { return 0; }
  virtual int32_t GetAssID() const { return 0; }
  virtual void SetAssID(int32_t id);
  virtual Variable& operator[](int32_t index);
  virtual int WasConstr(unsigned short classID) { return 0; }
  virtual Variable* operator()(const char* name);
  virtual Variable* operator()(const char* className, const char* name);
  virtual Variable* operator()(unsigned short nameID);
  virtual Variable* operator()(unsigned short classID, unsigned short nameID);
  virtual char& Byte(int32_t index);
  virtual void SetString(const char* text);
  virtual void SetString(int32_t length);
  virtual void SetVector(int32_t dimension);

  // ---- state
  uint32_t NumbPointers() const { return State & kPointerMask; }
  void AddPointer();
  void RemovePointer();
  Variable* GetSelf() const { return Self; }
  void SetSelf(Variable* self) { Self = self; }
  bool _IsBusy() const { return Busy != 0; }
  bool IsBusy() const { return Busy != 0 || (State & kPointerMask) != 0; }
  void SetBusy() { ++Busy; }
  void ResetBusy() { --Busy; }
  uint16_t GetBusyCount() const { return Busy; }
  bool IsCleared() const { return (State & kCleared) != 0; }
  bool IsReferenced() const { return (State & kPointerMask) != 0; }
  bool IsRemoved() const { return (State & kRemoved) != 0; }
  void SetRemoved() { State |= kRemoved; }
  bool IsReadyToDelete() const { return (State & (kRemoved | kPointerMask)) == kRemoved; }
  uint32_t GetState() const { return State; }
  void SetState(uint32_t state) { State = state; }
  VarClass* GetClass() { return Class ? Class : _GetClass(); }
  VarClass* GetClassField() const { return Class; }
  void SetClass(VarClass* cls) { Class = cls; }

  // ---- life cycle
  void Clear();
  int MoveToDeleted();

  // Destroys the object and releases its storage (virtual destructor, then
  // the run-time heap).
  void Destroy();

  // Process-wide sink byte handed out by failed byte access.
  static char NoBuffer;

  // Heap objects live on the run-time heap; the size is the group size of
  // the kind being allocated. A failed allocation answers null (after the
  // heap reported error 1), so new-expressions of heap objects yield null
  // instead of throwing.
  static void* operator new(size_t size) noexcept;
  static void* operator new(size_t size, void* place) { return place; }
  static void operator delete(void* block);
  static void operator delete(void*, void*) {}

 protected:
  VarClass* _GetClass();
  // The common tail of the clear of string, vector and function objects.
  void RebuildAsDump();

  uint16_t Busy;      // uses in progress
  Variable* Self;     // the owning value; null while being destroyed
  VarClass* Class;    // found on demand from the class ID of Self
  uint32_t State;     // pointer count | cleared | removed
  // Generated native code reads Self at its offset.
  friend class RNative;
};
