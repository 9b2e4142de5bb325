// ZelkAss and ZelkList: the native side of script objects, and the table of
// processors by thread.
//
// A script class implemented by an extension pairs each script object with
// one native object derived from ZelkAss. The two sides hold each other
// differently, and on purpose:
//   - the script object's association ID is the native object's address, so
//     every native handler reaches its native object with one field read
//     (Variable::GetAssID);
//   - the native object holds only the script object's object ID, and finds
//     the object through the table of live script objects, so it can always
//     ask safely whether its script object still exists. Object IDs are never
//     reused, so a stale ID never finds another object.
// Whichever side dies first, the other is left without a link to freed
// memory: a dying native object clears its script object's association (only
// while that association still names it), and a dying script object leaves
// the live table, after which the native object answers null for it.
//
// Joins, breaks and look-ups run under the global lock on a script thread.
//
// ZelkList is the hash table, keyed by thread ID, in which the registry keeps
// the processors of the script threads.
#pragma once

#include <stdint.h>

#include "HASHTAB.h"

class Variable;
class Processor;

class ZelkAss {
 public:
  // Not joined.
  ZelkAss() : ObjectID(0) {}
  // A copy of a native object is never joined to the source's script object.
  ZelkAss(const ZelkAss&) : ObjectID(0) {}
  // Joined at once, as Join (object).
  ZelkAss(Variable* object, void* unused);

 protected:
  // Gives derived classes a virtual table slot before the destructor.
  virtual void PlaceHolder() {}

 public:
  // Breaks the join.
  virtual ~ZelkAss();

  // Ends the target's own join; the target does not take over the other's.
  ZelkAss& operator=(const ZelkAss& other);

  // Joins this native object to the script object that the value holds or
  // designates through pointers and references; a null value leaves it
  // unjoined, any other value is error 40. A join this object had before
  // is broken first. The second argument is not used.
  void Join(Variable* object, void* unused);
  // Ends the join from the native side: the script object, live or waiting
  // for its deferred deletion, no longer names this object.
  void BreakJoint();
  // The value that owns the joined script object; null when not joined,
  // without a processor on the calling thread, or once the script object
  // is gone.
  Variable* GetZelkObject();
  int32_t GetObjectID() const { return ObjectID; }

 private:
  // The association ID that names this object.
  int32_t AssociationID() const { return (int32_t)(uintptr_t)this; }
  void Unlink();

  int32_t ObjectID;  // object ID of the joined script object; 0 when not joined
};

class ZelkListItem : public HashTableIDItem {
 public:
  explicit ZelkListItem(int32_t key) : HashTableIDItem(key), Zelk(nullptr) {}
  ZelkListItem(const ZelkListItem& other) : HashTableIDItem(other.Key), Zelk(other.Zelk) {}
  ZelkListItem& operator=(const ZelkListItem& other) {
    Key = other.Key;
    Zelk = other.Zelk;
    return *this;
  }
  // The address of the processor field.
  void* GetValue() override { return &Zelk; }
  // Takes the source's processor; the source then holds null.
  void CopyValue(HashTableItem* source) override;

  Processor* Zelk;  // the processor of the thread whose ID is the key; not owned
};

class ZelkList : public HashTableID {
 public:
  ZelkList() : HashTableID(1024) {}
  explicit ZelkList(int n) : HashTableID(n > 0 ? (uint32_t)n : 0) {}
  // A keyed copy: the items' processors move to the copy.
  ZelkList(ZelkList& other) : HashTableID(other) { *this = other; }
  using HashTable::operator=;

  // Enters the processor under its thread ID without looking first (the
  // registry enters a thread once); a thread ID of 0, or no memory, enters
  // nothing.
  void InsertObject(Processor* processor);

 private:
  HashTableIDItem* CreateTableItem(int32_t key) override;
};
