// MessageCache: the methods that message sends (`object->name(...)`) found,
// kept per script thread, so that a send repeated on objects of one class
// takes the answer without the class's look-up by name and signature.
//
// An entry answers for one key: the receiver's class, the method name, the
// class that qualifies the name (`object->Base::name()`, 0 for none), the
// number of arguments and the types of the arguments. Only sends whose
// arguments are all simple values (empty, boolean, char, int, float; at most
// kMostArguments of them) are kept: for such values the argument matcher
// reads nothing but the type, so the method a look-up chooses is a function
// of the key alone, whichever call site asks.
//
// Every change of a method table or of a class (a definition, redefinition
// or deletion of a method or class, made by any thread while it holds the
// global lock) moves the process-wide method generation on, and an entry of
// an older generation is never used: the next send after a change looks the
// method up again, exactly as without the cache. A class is freed only after
// its method cache was flushed, which moves the generation too, so the class
// pointer of a current entry always names a live class, and the body a
// current entry points at lives in that class's method table or one of its
// ancestors'. The cache is used under the global lock, like the classes.
#pragma once

#include <stdint.h>

#include "Method.h"
#include "VarRegister.h"
#include "Variable.h"

class VarClass;

class MessageCache {
 public:
  static constexpr int kSlots = 64;
  static constexpr int32_t kMostArguments = 4;

  // The types of the n arguments packed into one key word; false when they
  // cannot be keyed (too many, or one of them is not a simple value).
  static bool ArgumentKey(VarRegister* args, int32_t n, uint32_t& key) {
    if (n < 0 || n > kMostArguments) return false;
    uint32_t packed = 0;
    for (int32_t i = 0; i < n; i++) {
      const uint16_t type = args[i].GetVar().GetType();
      if (!IsSimpleType(type)) return false;
      packed = (packed << 8) | type;
    }
    key = packed;
    return true;
  }

  // The method body kept for the key in the current generation, or null.
  Variable* Find(VarClass* cls, uint16_t name, uint16_t qualifier, int32_t n, uint32_t types) const {
    const Entry& entry = Entries[SlotOf(cls, name, n, types)];
    if (entry.Class == cls && entry.Generation == MethodTable::GetGeneration() && entry.Name == name &&
        entry.Qualifier == qualifier && entry.Count == n && entry.Types == types)
      return entry.Body;
    return nullptr;
  }

  // Keeps the body a look-up just found for the key; to be called before
  // the method runs, since what it runs may change the generation.
  void Keep(VarClass* cls, uint16_t name, uint16_t qualifier, int32_t n, uint32_t types, Variable* body) {
    Entry& entry = Entries[SlotOf(cls, name, n, types)];
    entry.Class = cls;
    entry.Generation = MethodTable::GetGeneration();
    entry.Name = name;
    entry.Qualifier = qualifier;
    entry.Count = n;
    entry.Types = types;
    entry.Body = body;
  }

 private:
  struct Entry {
    VarClass* Class = nullptr;
    uint32_t Generation = 0;
    uint32_t Types = 0;
    int32_t Count = 0;
    uint16_t Name = 0;
    uint16_t Qualifier = 0;
    Variable* Body = nullptr;
  };
  // Overloads of one name sent to one class (by different argument counts
  // or types) take different slots, so that sends alternating between them
  // do not push each other out.
  static uint32_t SlotOf(VarClass* cls, uint16_t name, int32_t n, uint32_t types) {
    uint32_t mixed = (uint32_t)((uintptr_t)cls >> 4) ^ (uint32_t)name * 0x9E3779B1u ^ (uint32_t)n * 0x85EBCA77u ^
                     types * 0xC2B2AE3Du;
    return (mixed ^ (mixed >> 16)) % kSlots;
  }
  Entry Entries[kSlots];
};
