// VarClass: one class of the language, built-in or declared by a script or
// an extension.
//
// A class is identified by its class ID, the name ID of its name. It has at
// most kMaxParents direct base classes, and everything that inheritance needs
// at run time is computed once when the class is built, so that no query
// recurses through the hierarchy:
//   - the field layout: the inherited fields, parent by parent, then the
//     class's own fields. A field's identity is its name together with the
//     class that declares it, so a base reached along two paths contributes
//     its fields once, while two unrelated bases may both declare a field of
//     one name (then only a qualified access reaches either). Instances are
//     plain arrays in this index order;
//   - the full parent list: every ancestor once, the direct parents first,
//     then each parent's own full list in order. Inheritance queries are one
//     scan of it, and it numbers the bases for the once-only construction of
//     instances (ZObject::WasConstr);
//   - parallel to it, slots that point at each ancestor's own copy-
//     constructor and destructor fields (not at their values), so that a copy
//     constructor or destructor defined on an ancestor later is still seen.
// Members that are shared by all instances (class members), methods and
// message handlers live in tables of the class; a member or method that is
// not the class's own is found in the nearest ancestor that has it, and two
// different ones at the same nearest depth are an ambiguity error.
//
// Field indices and methods are looked up through two direct-mapped caches of
// kCacheSlots entries (ID mod 23). A cache hit is always re-validated. The
// method cache may hold a method found in an ancestor; since any change of
// any method table could make such an entry stale or dangling, every change
// (and every flush) moves a process-wide method generation on, and a class
// whose cache is of an older generation empties it before use.
//
// A class whose construction failed half-way (a duplicate class member, a
// class reaching itself through its parents, no memory for its fields) is
// not complete: it is not registered as a child of its parents, and the
// definer must not enter it into the class table (IsComplete).
//
// Classes are shared by all script threads and used under the global lock.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "FIELDTAB.h"
#include "Method.h"
#include "String.h"

class ZObject;
class VarRegister;

enum : uint16_t {
  kMaxParents = 10,   // direct base classes of a class
  kCacheSlots = 23,   // entries of the field and method caches
  kNoFieldIndex = 0xFFFF,
};

// Identity of one field of a layout: its name and the class declaring it.
// Ordered by the declaring class, then the name.
struct FieldNameItem {
  void Init(uint16_t owner, uint16_t name) {
    Owner = owner;
    Name = name;
  }
  uint16_t GetName() const { return Name; }
  uint16_t GetOwnerName() const { return Owner; }
  int Compare(const FieldNameItem& other) const;
  bool operator<(const FieldNameItem& other) const { return Compare(other) < 0; }
  bool operator>(const FieldNameItem& other) const { return Compare(other) > 0; }
  bool operator<=(const FieldNameItem& other) const { return Compare(other) <= 0; }
  bool operator>=(const FieldNameItem& other) const { return Compare(other) >= 0; }
  bool operator==(const FieldNameItem& other) const { return Compare(other) == 0; }
  bool operator!=(const FieldNameItem& other) const { return Compare(other) != 0; }

  uint16_t Name;   // field name ID
  uint16_t Owner;  // class ID of the declaring class
};

// A field cache entry: {field name ID, class ID or 0 (found by name alone),
// field index}; name 0 is an empty entry.
struct MemCacheItem {
  void Set(uint16_t a, uint16_t b, uint16_t c) {
    A = a;
    B = b;
    C = c;
  }
  uint16_t A;
  uint16_t B;
  uint16_t C;
};

// A method cache entry; name 0 is an empty entry.
struct MethodCacheItem {
  uint16_t Name;  // method name ID
  Method* Meth;   // a method of this class or of an ancestor, not overlapped
};

class VarClass {
 public:
  // Classes live on the run-time heap, so that whichever module defines or
  // undefines one, the same heap takes it back. Null when there is no
  // memory.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Builds a class; field and member names are values holding name IDs.
  VarClass(VarClass** parents, unsigned short parentCount, unsigned short classID, Variable* fieldNames,
           unsigned short fieldCount, Variable* memberNames, unsigned short memberCount);
  // Classes cannot be copied: both report error 2; the copy is an empty
  // class, the assignment changes nothing.
  VarClass(const VarClass& other);
  VarClass& operator=(const VarClass& other);
  ~VarClass();

  // Same class ID and field layout.
  int operator==(const VarClass& other) const;
  int operator!=(const VarClass& other) const { return !(*this == other); }
  // Whether construction completed (see above).
  int IsComplete() const { return Complete; }

  // ---- description
  uint16_t GetClassName() const { return ClassID; }
  const char* GetFileName() const { return FileName; }
  void SetFileName(const char* name) { FileName = name; }
  int32_t GetLineNumb() const { return Line; }
  void SetLineNumb(int32_t line) { Line = line; }
  char* GetModuleName() const { return ModuleName.GetData(); }
  int IsPrivate() const { return Private != 0; }
  void SetPrivate(int32_t flag) { Private = flag; }
  char* GetComment() const { return Comment.GetData(); }
  // The comment; "#private" in it makes the class private, and "#module "
  // followed by a name sets the module.
  void SetComment(const char* text);
  void AddComment(const char* text);
  void DeleteComment();
  // The module from the first token of the text, lower-cased, under "root".
  // The caller's text is not changed.
  void SetModuleName(const char* text);

  // ---- hierarchy
  uint16_t GetNumberParents() const { return NParents; }
  VarClass* GetParent(int index) const;
  uint16_t GetPDListLen() const { return NFullParents; }
  VarClass* GetFParent(int index) const;
  // The current copy constructor or destructor value of full-list entry
  // index, or null.
  Variable* GetParentCopyConstructor(int index) const;
  Variable* GetParentDestructor(int index) const;
  uint16_t GetNumberChilds() const { return NChilds; }
  VarClass* GetChild(int index) const;
  // 1 when the class ID is an ancestor's (never the class's own).
  int IsInheritFrom(unsigned short classID) const;
  void AddChild(VarClass* child);
  void RemoveChild(VarClass* child);

  // ---- fields
  uint16_t GetNumbFields() const { return NFields; }
  FieldNameItem* GetFieldName(int index) const;
  // The field of the name as seen from this class; kNoFieldIndex when none
  // or ambiguous (error 56).
  uint16_t GetFieldIndex(unsigned short name);
  // Counts every change of any class's field layout (a class made, cleared,
  // given a new layout or destroyed): field indexes that code keeps for a
  // class are valid while the count stays the same.
  static uint32_t LayoutChanges() { return LayoutChangeCount; }
  // The field of the name declared by that class.
  uint16_t GetFieldIndex(unsigned short classID, unsigned short name);
  // The declaring class of the field of the name; 0 when none or ambiguous.
  uint16_t GetOwnerName(unsigned short name);

  // ---- class members
  // Own or inherited (nearest ancestor); null when none or ambiguous
  // (error 56).
  Variable* GetClassMember(unsigned short name);
  // The own member of the class classID, this class or an ancestor.
  Variable* GetClassMember(unsigned short classID, unsigned short name);
  uint16_t GetClassMemberClass(unsigned short name);
  // A Vector of "Class::member" texts of the own members.
  void GetClassMemberList(Variable& result);
  void ClearClassMembers();
  VarTable* GetClassMembers() { return &ClassMembers; }

  // ---- tables
  MethodTable* GetMethodTable() { return &Methods; }
  MethodTable* GetTempMethTable() { return &TempMethods; }
  MessageTable* GetMessageTable() { return &Messages; }

  // ---- methods (METHOD.cpp)
  // The body for a call by name with arguments; null when none (error 57
  // when ambiguous).
  Variable* GetMethod(unsigned short name, VarRegister* args, int count);
  // The same for a call qualified by this class or an ancestor.
  Variable* GetMethod(unsigned short classID, unsigned short name, VarRegister* args, int count);
  Variable* GetNonCacheMethod(unsigned short name, VarRegister* args, int count);
  Variable* GetNonCacheMethod(unsigned short classID, unsigned short name, VarRegister* args, int count);
  // The body with exactly that parameter description, own or inherited.
  // depth (may be null) grows by the depth it was found at.
  Variable* GetMethod(unsigned short name, const unsigned short* words, int count, int* depth);
  Variable* GetMethod(unsigned short classID, unsigned short name, const unsigned short* words, int count);
  // The body of the method handling a message, chosen by the arguments.
  Variable* GetMessage(int32_t message, VarRegister* args, int count);
  int HasMethod(unsigned short name);
  // The name ID of the own method with that body, the class ID for the copy
  // constructor, else 0.
  uint16_t GetMethodName(Variable* body);
  const char* GetMethodRefer(Variable* body);
  void FlashMethodCache();
  // Drops the compiled code of every method, and the copy constructor and
  // destructor.
  void ClearMethodsCode();

  // ---- copy constructor and destructor
  Variable* GetCopyConstructor() const { return CopyConstructor; }
  Variable* GetDestructor() const { return Destructor; }
  // The value to store the function into (made when missing), recorded as
  // the method {class ID, class ID}, or {0, class ID} for the destructor.
  Variable* CreateCopyConstructor();
  Variable* CreateDestructor();
  void DeleteCopyConstructor();
  void DeleteDestructor();

  // ---- running script code (through the engine)
  int RunConstructor(ZObject* object, VarRegister* args, int count);
  int _RunConstructor(ZObject* object, VarRegister* args, int count);
  void RunDestructor(ZObject* object);
  // Fills a new instance from the copied value: each ancestor's copy
  // constructor or else its fields, last ancestor first, then this class's,
  // with the string and vector parts.
  void RunCopyConstructor(ZObject* object, Variable& source);

  // ---- clearing
  void Clear();
  void ClearCacheTable();

  // ---- redefinition while instances live (VARREDEF.cpp)
  // Gives the class new direct parents, own fields and class members, as the
  // constructor takes them. Live instances keep their identity; their field
  // values move to the new layout by field identity, else by a name unique
  // in it. Derived classes follow. When anything stops the rebuild before
  // the new layout is installed (an error is pending, a duplicate own
  // field, a parent that reaches this class, no memory) the class keeps its
  // whole old definition, parents included.
  void UpdateSpec(VarClass** parents, unsigned short parentCount, Variable* fieldNames, unsigned short fieldCount,
                  Variable* memberNames, unsigned short memberCount);
  // Appends own fields of these names, keeping the parents, the fields and
  // the class members with their values (UpdateSpec); a name the class
  // already has as an own field is passed over.
  void AddOwnFields(const uint16_t* names, unsigned short count);
  // Moves the fields of every instance of the class from the current layout
  // to the one newFields describes (newFieldCount fields).
  void UpdateObjects(FieldTable& newFields, unsigned short newFieldCount);
  // Rebuilds the layout and the full parent list after a parent changed,
  // then lets every child follow.
  void UpdateParentSpec();
  // Takes a direct parent away and rebuilds the class without it.
  void RemoveParent(VarClass* parent);
  // Makes every script method compile again at its next call; a running
  // one keeps its code (its body is replaced by a copy).
  void RecompileMethods();

 private:
  static uint32_t LayoutChangeCount;  // see LayoutChanges
  struct Layout;
  struct FieldMigration;
  // Builds the layout of the given direct parents, then the own fields;
  // false when no memory is had, or (checked) an own field is given twice.
  bool BuildLayout(Layout& layout, VarClass* const* parents, uint16_t parentCount, const uint16_t* ownNames,
                   uint16_t ownCount, bool checkDuplicates);
  // Whether one of the parents is this class or has it among its ancestors.
  bool ReachesItself(VarClass* const* parents, uint16_t parentCount) const;
  void MigrateObjects(FieldMigration& migration);
  void InstallLayout(Layout& layout);
  void ReplaceClassMembers(Variable* memberNames, uint16_t memberCount, FieldMigration& migration);
  void SetDefaults();
  bool BuildFieldLayout(Variable* fieldNames, unsigned short fieldCount);
  bool EnterClassMembers(Variable* memberNames, unsigned short memberCount);
  int CheckParentsConsistency();
  void CreateFullParentList();
  void ReleaseFullParentList();
  void CopyDeclaredFields(uint16_t owner, ZObject* object, ZObject* source);
  void ValidateMethodCache();
  // Nearest-unique look-ups: depth counts the classes entered.
  Variable* FindClassMember(unsigned short name, int& depth, uint16_t& holder);
  Method* FindMethod(unsigned short name, VarRegister* args, int count, int& depth, int& otherOverloads);
  Method* FindMethod(unsigned short name, const unsigned short* words, int count, int& depth);
  uint16_t GetMessageName(int32_t message, int& depth);
  Variable* CachedMethod(unsigned short name, VarRegister* args, int count);
  Variable* SearchAndCache(unsigned short name, VarRegister* args, int count);

  const char* FileName;              // declaring source file; borrowed; null by default
  int32_t Line;                      // declaring source line; -1 by default
  uint16_t ClassID;                  // name ID of the class name
  String Comment;                    // the class's comment
  int32_t Private;                   // non-zero: the class is private
  String ModuleName;                 // owning module; "root" by default
  MethodCacheItem MethodCache[kCacheSlots];
  MemCacheItem FieldCache[kCacheSlots];
  uint16_t NParents;                 // direct base classes, 0 to kMaxParents
  VarClass* Parents[kMaxParents];    // in declaration order; not owned
  uint16_t NFields;                  // fields of an instance, inherited ones included
  FieldNameItem* FieldNames;         // identity of each field index; owned
  VarTable ClassMembers;             // member name ID -> value
  MethodTable Methods;               // method name ID -> overloads
  MethodTable TempMethods;           // built and destroyed with the class; the run time leaves it empty
  MessageTable Messages;             // message number -> handler method name ID
  FieldTable Fields;                 // field name ID -> {declaring class, index}
  Variable* CopyConstructor;         // own copy constructor value on the heap, or null
  Variable*** ParentCopyConstructors;  // per full-list entry: that ancestor's CopyConstructor field
  Variable* Destructor;              // own destructor value on the heap, or null
  Variable*** ParentDestructors;     // per full-list entry: that ancestor's Destructor field
  uint16_t NFullParents;             // entries of the full parent list
  VarClass** FullParents;            // every ancestor once; owned array, classes not owned
  uint16_t NChilds;                  // classes naming this one as a direct parent
  VarClass** Childs;                 // in the order they were added; owned array
  uint16_t ChildCapacity;            // allocated entries of Childs, grown by 4
  uint32_t CacheGeneration;          // method generation the method cache belongs to
  int32_t Complete;                  // construction completed
};

// The nearest-unique rule of the look-ups through the parents (class
// members, methods): each parent's answer comes with the depth it was found
// at; a different answer at the best depth so far is a tie, a strictly
// nearer one overrules it, and the same answer reached along two paths is
// no tie.
template <class Answer>
struct NearestAnswer {
  Answer Best = Answer();
  int Depth = 0x7FFF;  // deeper than any hierarchy
  bool Tie = false;

  // True when the answer became the best one.
  bool Offer(Answer answer, int depth) {
    if (!answer || answer == Best) return false;
    if (depth == Depth) {
      Tie = true;
      return false;
    }
    if (depth > Depth) return false;
    Best = answer;
    Depth = depth;
    Tie = false;
    return true;
  }
};
