// ZObject: the heap object behind an instance value (type 2048), an object
// of a script class.
//
// An instance is its class pointer (in the Object header) and a plain array
// of field values laid out by the class (VarClass field indices), so that
// compiled code reaches a field by index without any look-up; access by
// name goes through the class's field cache and table. Classes derived from
// `String` or `Vector` carry a string part and a vector part besides; since
// most classes have neither, both hang off one optional `StrVect` record and
// an instance without them pays one null pointer.
//
// Every instance has a process-wide object ID (never reused; 0 once its
// destructors have run or for an object without class), by which the engine's
// table of live instances and the joins to native objects find it, and an
// association ID naming the native object joined to it. The constructed-bases
// word has one bit per entry of the class's full parent list, so that a base
// reached along two paths of the hierarchy is constructed only once.
//
// A ZObject is exactly as large as a VString and a VVector: the value code
// exchanges the contents of two objects of the group byte for byte and
// rebuilds a cleared String or Vector object in place as an instance, so
// nothing in the object may point into the object itself. For the same
// reason a ZObject is never copied as a C++ object: a copy would share the
// field array and free it twice. Copies of instances are made by the value
// code (a new ZObject and the class's copy constructor).
#pragma once

#include <stdint.h>

#include "Object.h"

class String;
class Vector;

// The string and vector parts of an instance; each null when absent. The
// record owns both.
class StrVect {
 public:
  StrVect() : Str(nullptr), Vect(nullptr) {}
  StrVect(const StrVect&) = delete;
  StrVect& operator=(const StrVect&) = delete;
  ~StrVect();

  // Part records live on the run-time heap. Null when there is no memory.
  static StrVect* Create();
  void Destroy();
  static String* NewString(const char* text);
  static String* NewString(int32_t length);
  static String* NewString(const String& other);
  static Vector* NewVector(int32_t dimension);
  static Vector* NewVector(const Vector& other);
  static void FreeString(String* part);
  static void FreeVector(Vector* part);

  String* Str;   // the string part, or null
  Vector* Vect;  // the vector part, or null
};

class ZObject : public Object {
 public:
  // With a class: a new object ID and the class's fields, all empty (none
  // when the array cannot be had). Without: object ID 0 and no fields.
  ZObject(VarClass* cls, Variable* self);
  ZObject(const ZObject&) = delete;
  ZObject& operator=(const ZObject&) = delete;
  ~ZObject() override;

  int32_t GetID() const override { return ID; }
  int32_t GetAssID() const override { return AssID; }
  void SetAssID(int32_t id) override { AssID = id; }
  int IsString() const override;
  int IsVector() const override;
  char* GetData() override;
  int32_t GetLen() const override;
  Variable* GetArray() override;
  int32_t GetDim() const override;
  String* GetString() const { return Parts ? Parts->Str : nullptr; }
  Vector* GetVector() const { return Parts ? Parts->Vect : nullptr; }
  Variable* GetFieldsArr() const { return Fields; }
  uint16_t GetNumbFields() const { return NFields; }
  // Element i of the vector part (error 8 and the out-of-range element when
  // outside it); without a vector part error 31 and the owning value.
  Variable& operator[](int32_t index) override;
  // Byte i of the string part; error 9 and the sink byte outside it.
  char& Byte(int32_t index) override;

  // The parts, made when missing.
  void SetString(const char* text) override;
  void SetString(int32_t length) override;
  void SetVector(int32_t dimension) override;
  void CopyStr(const String& source);
  void CopyVect(const Vector& source);
  // Takes the other's parts (not its fields: the copy constructors do those).
  void Copy(ZObject& other);
  int Equal(ZObject& other);
  int NotEqual(ZObject& other) { return !Equal(other); }
  // Gives the object another class; a field keeps its value where the new
  // class has a field of the same identity (name and declaring class, else
  // name), the others are released.
  void Cast(VarClass* cls);
  // Whether the constructor of that ancestor has run on this object; marks
  // it as run. 0 for the own class and for non-ancestors.
  int WasConstr(unsigned short classID) override;

  // Fields by name, else the class member of the name; a miss is error 6.
  Variable* operator()(const char* name) override;
  Variable* operator()(const char* className, const char* name) override;
  Variable* operator()(unsigned short nameID) override;
  Variable* operator()(unsigned short classID, unsigned short nameID) override;
  // The field at an index that the class answered for a name; null beyond
  // the object's fields (the caller then looks the name up as before).
  Variable* FieldAtIndex(uint16_t index) { return index < NFields ? &Fields[index] : nullptr; }
  // Field i; error 8 and the owning value beyond the fields.
  Variable& GetFieldByIndex(unsigned short index);

 protected:
  // Runs the script destructors, releases fields and parts and, when
  // pointers remain, turns the object into a `Dump` instance that knows the
  // name of its former class.
  void _Clear() override;
  Variable* _GetField(unsigned short nameID);
  Variable* _GetField(unsigned short classID, unsigned short nameID);
  void NotFound(unsigned short classID, unsigned short nameID);

 private:
  // Runs the class's destructors with the owning value parked in a
  // temporary, so that the script sees the object and the owning value does
  // not; the owning value's record is handed back afterwards.
  void RunDestructors(bool restoreOwner);
  void ReleaseFields();
  bool EnsureParts();
  void FreeParts();
  void RebuildAsDumpInstance();

  int32_t ID;            // object ID; 0 after the destructors ran, and without a class
  int32_t AssID;         // the joined native object, 0 when none
  uint32_t Constructed;  // bit i: the constructor of full-list entry i (mod 32) has run
  uint16_t NFields;      // entries in Fields
  Variable* Fields;      // field values in the class's index order; null when none
  StrVect* Parts;        // string and vector parts, or null
  // Pads the object to the common size of the instance group.
  char Reserve[kInstanceObjectSize - sizeof(Object) - 6 * sizeof(int32_t)];
};

static_assert(sizeof(ZObject) == kInstanceObjectSize, "ZObject has the size of the instance group");
