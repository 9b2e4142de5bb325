// Methods: the overloads of one method name in a class, the tables that hold
// them, and the rules by which a call picks one.
//
// A parameter list is stored as its parameter description, an array of
// 16-bit words built by the code generator: mostly type-word bits of
// `Variable` (a word matches a value whose type shares a bit with it), plus
// a few marks. An object parameter takes two words (2048 and the class ID),
// a pointer parameter the 4096 word followed by the description of what it
// points to. Whether a parameter is passed by reference is not part of the
// words; it travels beside them as the refer list, one transfer byte per
// parameter. The same words serve native handlers (their text holds them),
// so one matcher (MatchArguments) decides for script methods, native
// function values and the engine's operator and constructor calls alike.
//
// All overloads of one name lie in one chain of the class's `MethodTable`,
// kept in an order fixed at insertion: an overload narrower than an
// existing one goes before it, unrelated overloads keep their order of
// definition, and a call takes the first overload that accepts its
// arguments. Two overloads that are each narrower than the other at
// some parameter are refused as ambiguous, so that order is always defined.
// An overload is marked overlapped when an overload of its name standing
// before it may take calls that it accepts too: such a method is never put
// into the class's method cache, because a cached method is only re-checked
// against the arguments, not against its rivals.
#pragma once

#include <stdint.h>

#include "HASHTAB.h"
#include "Variable.h"

class Buffer;
class VarClass;
class VarRegister;

// Marks of parameter descriptions beside the type-word bits (ZV_*): `number`
// is ZV_NUMBER, an object is ZV_OBJECT and its class word, a pointer is
// ZV_POINTER and its target's description.
enum : uint16_t {
  kParamFunc = 448,       // any function: sfunc | rfunc | cfunc
  kParamCopy = 8192,      // sole parameter of a native copy constructor
  kParamEllipsis = 0x4000,  // any number of further arguments; only last
  kParamAny = 0x9FFF,     // any value, the empty value included
};

// Transfer bytes of a refer list, one per parameter.
enum : char {
  kTransferValue = 1,  // by value
  kTransferRefer = 2,  // by reference
  kTransferRest = 4,   // the arguments of "..." by reference
};

// How an existing parameter list relates to a new one (bits).
enum MTH_CMP : int {
  MTH_NO_ORDER = 0,        // the same list, or no position imposes an order
  MTH_NEW_WIDER = 1,     // at some position the new list is wider
  MTH_NEW_NARROWER = 2,    // at some position the new list is narrower
  MTH_AMBIGUOUS = 3,       // both: the two overloads cannot be ordered
  MTH_DISJOINT = 7,        // never the same call (or a class is missing); absorbs the rest
};

// One overload: its parameter description, refer list and body.
class Method {
 public:
  Method();
  // The body is copied as a value; words and refer list are fresh copies.
  Method(const Method& other);
  Method& operator=(const Method& other);
  ~Method();

  // Replaces the description by a copy of `count` words (none for 0 or when
  // no memory is had) and the refer list by a copy of `refer` (kept only with
  // words).
  void SetParam(const unsigned short* words, int count, const char* refer);
  unsigned short* GetParam() const { return Param; }
  int32_t GetParamLen() const { return NParam; }
  const char* GetRefer() const { return Refer; }
  Variable& GetBody() { return Body; }
  int IsOverlaped() const { return Overlaped; }
  void SetOverlaped() { Overlaped = 1; }

  // MTH_CMP of this (existing) list against the new words.
  int Compare(const unsigned short* words, int count) const;
  // 1 when both describe the same parameter list.
  int ComparePrecise(const unsigned short* words, int count) const;
  // 1 when the arguments are accepted.
  int Compare(VarRegister* args, int count) const;

 private:
  static int CheckInheritance(uint16_t existingClass, uint16_t newClass);
  void CopyParam(const Method& other);

  unsigned short* Param;  // owned description, or null
  int32_t NParam;         // words in Param (not parameters)
  char* Refer;            // owned NUL-ended transfer bytes, or null; only with words
  Variable Body;          // the method: a function value or any other value
  int32_t Overlaped;      // 1: another overload of the name may accept the same call
};

class MethodTableItem : public HashTableUIDItem {
 public:
  explicit MethodTableItem(uint16_t name) : HashTableUIDItem(name) {}
  void* GetValue() override { return &Meth.GetBody(); }
  void CopyValue(HashTableItem* source) override { Meth = static_cast<MethodTableItem*>(source)->Meth; }

  Method Meth;  // the overload
};

// Method name ID -> overloads. Several items share one key; the chain order
// of a name's items is the overload order.
class MethodTable : public HashTableUID {
 public:
  explicit MethodTable(uint32_t buckets = kDefaultBuckets) : HashTableUID(buckets) {}
  MethodTable(MethodTable& source) : HashTableUID(source) {}
  using HashTable::operator=;
  ~MethodTable() override { Changed(); }

  // Deletes every overload.
  void Clear() {
    HashTable::Clear();
    Changed();
  }

  // Adds an overload in its place; null when it is ambiguous with an existing
  // one (error 74) or there is no memory. An equal list is not looked for:
  // callers replace an existing body found with the exact Look first.
  MethodTableItem* Insert(uint16_t name, const unsigned short* words, int count, const char* refer);
  // The first overload with exactly that description, or null.
  Method* Look(uint16_t name, const unsigned short* words, int count);
  // The first overload, in order, that accepts the arguments; when there is
  // none, otherOverloads becomes 1 if the name has any overload (else it is
  // left as it was).
  Method* Look(uint16_t name, VarRegister* args, int count, int& otherOverloads);
  // The item whose method body is that value, or null.
  MethodTableItem* Look(Variable* body);
  // 0 when removed, -1 when there was no such overload.
  int Remove(uint16_t name, const unsigned short* words, int count);
  int Remove(Variable* body);
  int HasEntry(uint16_t name);

  // Moves on with every change of any method table, so that caches holding
  // methods (VarClass) can tell that an entry may be stale.
  static uint32_t GetGeneration() { return Generation; }
  static void Changed() { ++Generation; }

 protected:
  // Every overload is copied, in chain order (the keyed copy would keep only
  // the first item of each name).
  void Copy(HashTable& source) override;
  // Re-links at the tail of the new chains, so overloads keep their order.
  void InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) override;
  HashTableUIDItem* CreateTableItem(uint16_t name) override;

 private:
  void InreaseMethodTableSize() { HashTable::InreaseTableSize(); }
  // Appends an item at the tail of its chain, counting it.
  void LinkAtTail(MethodTableItem* item);
  // Unlinks and deletes the item.
  void Delete(MethodTableItem* item);

  static uint32_t Generation;
};

class MessageTableItem : public HashTableIDItem {
 public:
  explicit MessageTableItem(int32_t message) : HashTableIDItem(message), Name(0) {}
  void* GetValue() override { return &Name; }
  void CopyValue(HashTableItem* source) override { Name = static_cast<MessageTableItem*>(source)->Name; }

  uint16_t Name;  // name ID of the method that handles the message
};

// Message number -> handler method name.
class MessageTable : public HashTableID {
 public:
  explicit MessageTable(uint32_t buckets = kDefaultBuckets) : HashTableID(buckets) {}
  MessageTable(MessageTable& source) : HashTableID(source) {}
  using HashTable::operator=;

 protected:
  HashTableIDItem* CreateTableItem(int32_t message) override { return new MessageTableItem(message); }
};

// 1 when arguments are accepted by a parameter description: the rule of
// every call, shared by methods, native function values and the engine.
int MatchArguments(const unsigned short* words, int count, VarRegister* args, int nargs);
// Whether the value a pointer argument designates matches the description
// at words[index] (count words in all); index is left on the description's
// last word.
int ComparePointerParams(int& index, const unsigned short* words, int count, Variable* target);
// Appends the text of a parameter description, "int, refer object A, ..."
// ("void" for none); refer may be null.
void PrintParamWords(Buffer& out, const unsigned short* words, int count, const char* refer);
