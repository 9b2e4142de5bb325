// The class model: building a class from its parents, the field layout and
// the full parent list, inheritance queries, fields and class members,
// comments and modules, copy constructors and destructors.
#include "VarClass.h"

#include <string.h>

#include <new>

#include "TABLES.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Vector.h"
#include "ZObject.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Builds a class from its parents, answers questions about its layout and ancestry, and runs its
// constructors, copy constructors and destructor on objects. Construction runs in a fixed order:
// field layout, class members, parent check, full parent list, then entry with the parents, and
// Complete is set only at the end. Field and full-parent look-ups use lists flattened at
// construction, while class members are searched up the parents at each call. Script code is
// reached through Services(), and without a processor those calls do nothing. Clearing drops the
// caches before the tables behind them.
const char kFile[] = "\\VARIABLE\\VARCLASS";
const uint16_t kHeapObjectKinds = 0x8BC0;  // function values, String, instance, reference
const char kCtrlZ = 26;

// Bytes that end a module token: the C locale's white space and Ctrl-Z.
bool IsModuleSeparator(unsigned char b) {
  return b == kCtrlZ || b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r';
}

// Works on fixed byte ranges and so does not depend on the C locale: 0xC1 becomes 0xE1, and 0xA8,
// which lies outside the shifted range, is mapped on its own.
unsigned char ModuleLower(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return b + ('a' - 'A');
  if (b >= 0xC0 && b <= 0xDF) return b + 0x20;
  if (b == 0xA8) return 0xB8;
  return b;
}

// The block comes from the run-time heap and the value is constructed in place, so it must be
// released with FreeHeapValue, not with a plain delete. Null when the heap has no room.
Variable* NewHeapValue() {
  void* block = HNEW(sizeof(Variable));
  return block ? new (block) Variable() : nullptr;
}

void FreeHeapValue(Variable* value) {
  value->Clear();
  value->~Variable();
  HFREE(value);
}

void DestroyClassRecord(VarClass* cls) { delete cls; }

// The class table owns its classes and destroys them through this hook.
struct ClassDestroyerInstall {
  // DestroyClass starts as a constant null, which is set before any constructor of a static object
  // runs, so its own initialisation cannot overwrite this assignment later.
  ClassDestroyerInstall() { ClassRegistry::DestroyClass = &DestroyClassRecord; }
} g_classDestroyerInstall;

}  // namespace

// ---------------------------------------------------------------- FieldNameItem

int FieldNameItem::Compare(const FieldNameItem& other) const {
  // Owner decides first and Name only among equal owners, so (3, 9) sorts before (4, 1).
  if (Owner != other.Owner) return Owner < other.Owner ? -1 : 1;
  if (Name != other.Name) return Name < other.Name ? -1 : 1;
  return 0;
}

// ---------------------------------------------------------------- storage

void* VarClass::operator new(size_t size) noexcept { return HNEW(size); }

void VarClass::operator delete(void* block) { HDELETE(block); }

// ---------------------------------------------------------------- construction

uint32_t VarClass::LayoutChangeCount = 1;

// Both constructors call this before anything can fail, so Clear can run on a class whose
// construction stopped half way: the pointers it frees are null and the counts are 0. The method
// cache starts at the current method-table generation.
void VarClass::SetDefaults() {
  ++LayoutChangeCount;
  FileName = nullptr;
  Line = -1;
  Private = 0;
  ModuleName.SetString("root");
  for (MethodCacheItem& entry : MethodCache) entry = MethodCacheItem{0, nullptr};
  for (MemCacheItem& entry : FieldCache) entry.Set(0, 0, 0);
  NParents = 0;
  for (VarClass*& parent : Parents) parent = nullptr;
  NFields = 0;
  FieldNames = nullptr;
  CopyConstructor = nullptr;
  ParentCopyConstructors = nullptr;
  Destructor = nullptr;
  ParentDestructors = nullptr;
  NFullParents = 0;
  FullParents = nullptr;
  NChilds = 0;
  Childs = nullptr;
  ChildCapacity = 0;
  CacheGeneration = MethodTable::GetGeneration();
  Complete = 0;
}

// A null array counts as empty whatever count comes with it. Each early return leaves Complete at
// 0, and that is how a caller tells a failed construction from a finished one. Up to that point no
// parent has this class in its child list.
VarClass::VarClass(VarClass** parents, unsigned short parentCount, unsigned short classID, Variable* fieldNames,
                   unsigned short fieldCount, Variable* memberNames, unsigned short memberCount)
    : ClassID(classID) {
  SetDefaults();
  if (!parents) parentCount = 0;
  if (parentCount > kMaxParents) {
    ZelkError(ERR_TOO_MANY_PARENTS);
    parentCount = kMaxParents;
  }
  // Null parents are skipped and the rest close up, so NParents can be smaller than parentCount.
  for (int i = 0; i < parentCount; ++i)
    if (parents[i]) Parents[NParents++] = parents[i];
  if (!fieldNames) fieldCount = 0;
  if (!memberNames) memberCount = 0;
  // This fails only when the layout array could not be allocated. The parents are dropped, so the
  // class does not name parents whose fields it lacks.
  if (!BuildFieldLayout(fieldNames, fieldCount)) {
    NParents = 0;
    for (VarClass*& parent : Parents) parent = nullptr;
    return;
  }
  if (!EnterClassMembers(memberNames, memberCount)) return;
  if (NParents) {
    if (!CheckParentsConsistency()) return;
    CreateFullParentList();
  }
  // Only a complete class becomes known to its parents.
  for (int i = 0; i < NParents; ++i) Parents[i]->AddChild(this);
  Complete = 1;
}

bool VarClass::BuildFieldLayout(Variable* fieldNames, unsigned short fieldCount) {
  int32_t capacity = fieldCount;
  for (int i = 0; i < NParents; ++i) capacity += Parents[i]->NFields;
  // A class without fields still gets a block of one item, so a null FieldNames here means that
  // the heap failed.
  if (capacity < 1) capacity = 1;
  // A layout is indexed by 16-bit field indices.
  if (capacity > kNoFieldIndex) capacity = kNoFieldIndex;
  FieldNames = static_cast<FieldNameItem*>(HMALLOC(capacity * (int)sizeof(FieldNameItem)));
  if (!FieldNames) return false;
  memset(FieldNames, 0, capacity * sizeof(FieldNameItem));
  // The index entered in Fields is the position the field is about to take in FieldNames. NFields
  // moves only after the insert succeeds, so the two stay in step.
  auto append = [&](uint16_t owner, uint16_t name) {
    if (NFields >= capacity || !Fields.Insert(owner, name, NFields)) return;
    FieldNames[NFields++].Init(owner, name);
  };
  for (int p = 0; p < NParents; ++p) {
    VarClass* parent = Parents[p];
    for (int k = 0; k < parent->NFields; ++k) {
      const FieldNameItem& field = parent->FieldNames[k];
      // Owner and name together identify a field. One inherited along two paths gets a single
      // slot, while equal names from different owners stay separate.
      if (Fields.Find(field.Owner, field.Name) == kNoFieldIndex) append(field.Owner, field.Name);
    }
  }
  for (int i = 0; i < fieldCount; ++i) {
    uint16_t name = static_cast<uint16_t>(fieldNames[i].GetLongNumb());
    // A name declared twice in the class is reported and skipped, and the layout goes on without
    // the second one. The same name in a parent is no clash, since the search is under this
    // class's ID.
    if (Fields.Find(ClassID, name) != kNoFieldIndex) {
      ZelkError(ERR_DUBLICATE_MEMBER_NAME, Token::NameText(name));
      continue;
    }
    append(ClassID, name);
  }
  if (NFields && NFields < capacity) {
    void* shrunk = HREALLOC(FieldNames, NFields * (int)sizeof(FieldNameItem));
    // When shrinking fails the larger block is still valid and stays in use.
    if (shrunk) FieldNames = static_cast<FieldNameItem*>(shrunk);
  }
  return true;
}

bool VarClass::EnterClassMembers(Variable* memberNames, unsigned short memberCount) {
  for (int i = 0; i < memberCount; ++i) {
    uint16_t name = static_cast<uint16_t>(memberNames[i].GetLongNumb());
    // A member may clash with the class's own fields or with a member entered before it. Unlike a
    // repeated field, a clash here stops the construction.
    if (Fields.Find(ClassID, name) != kNoFieldIndex || ClassMembers.Look(name)) {
      ZelkError(ERR_DUBLICATE_MEMBER_NAME, Token::NameText(name));
      return false;
    }
    ClassMembers.InsertWord(name);
  }
  return true;
}

// Looks for this class's ID among the parents and their full parent lists, which finds a cycle,
// for example when a class is defined again under an ID that one of its ancestors already descends
// from. One level of lists is enough, as each parent's list is already flattened.
int VarClass::CheckParentsConsistency() {
  for (int i = 0; i < NParents; ++i) {
    VarClass* parent = Parents[i];
    bool reachesItself = parent->ClassID == ClassID;
    for (int k = 0; !reachesItself && k < parent->NFullParents; ++k)
      reachesItself = parent->FullParents[k]->ClassID == ClassID;
    if (reachesItself) {
      ZelkError(ERR_UNDEFINED_PARENT, Token::NameText(ClassID));
      return 0;
    }
  }
  return 1;
}

// Direct parents come first, then the ancestors of each parent in turn, without repeats: for D of
// B and C, both children of A, the list is B, C, A. The three arrays run in parallel, so one index
// gives an ancestor, its destructor and its copy constructor.
void VarClass::CreateFullParentList() {
  ReleaseFullParentList();
  // This counts shared ancestors more than once, so it is an upper bound: in the example above it
  // is 2 + 1 + 1 = 4 for three entries.
  int32_t capacity = NParents;
  for (int i = 0; i < NParents; ++i) capacity += Parents[i]->NFullParents;
  if (capacity < 1 || capacity > 0xFFFF) return;
  FullParents = static_cast<VarClass**>(HMALLOC(capacity * (int)sizeof(VarClass*)));
  ParentDestructors = static_cast<Variable***>(HMALLOC(capacity * (int)sizeof(Variable**)));
  ParentCopyConstructors = static_cast<Variable***>(HMALLOC(capacity * (int)sizeof(Variable**)));
  if (!FullParents || !ParentDestructors || !ParentCopyConstructors) {
    ReleaseFullParentList();
    return;
  }
  auto listed = [&](VarClass* cls) {
    for (int k = 0; k < NFullParents; ++k)
      if (FullParents[k] == cls) return true;
    return false;
  };
  // The addresses of the ancestor's pointer fields are stored, not their values, so a destructor
  // or copy constructor created or deleted later is seen through this list. The ancestor must
  // therefore outlive the list.
  auto append = [&](VarClass* cls, Variable** destructor, Variable** copyConstructor) {
    FullParents[NFullParents] = cls;
    ParentDestructors[NFullParents] = destructor;
    ParentCopyConstructors[NFullParents] = copyConstructor;
    ++NFullParents;
  };
  for (int i = 0; i < NParents; ++i) {
    VarClass* parent = Parents[i];
    if (!listed(parent)) append(parent, &parent->Destructor, &parent->CopyConstructor);
  }
  for (int i = 0; i < NParents; ++i) {
    VarClass* parent = Parents[i];
    for (int k = 0; k < parent->NFullParents; ++k) {
      VarClass* ancestor = parent->FullParents[k];
      if (!listed(ancestor)) append(ancestor, parent->ParentDestructors[k], parent->ParentCopyConstructors[k]);
    }
  }
}

void VarClass::ReleaseFullParentList() {
  HDELETE(FullParents);
  HDELETE(ParentDestructors);
  HDELETE(ParentCopyConstructors);
  FullParents = nullptr;
  ParentDestructors = nullptr;
  ParentCopyConstructors = nullptr;
  NFullParents = 0;
}

// A class cannot be copied: this makes an empty record with ID 0, not Complete, and reports an
// inner error.
VarClass::VarClass(const VarClass&) : ClassID(0) {
  SetDefaults();
  ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
}

VarClass& VarClass::operator=(const VarClass&) {
  ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
  return *this;
}

VarClass::~VarClass() { Clear(); }

// Two classes are equal when the ID and the field layout agree, order included. Methods and class
// members are not compared.
int VarClass::operator==(const VarClass& other) const {
  if (NFields != other.NFields || ClassID != other.ClassID) return 0;
  for (int i = 0; i < NFields; ++i)
    if (FieldNames[i] != other.FieldNames[i]) return 0;
  return 1;
}

// ---------------------------------------------------------------- comments and module

void VarClass::SetComment(const char* text) {
  if (text) Comment.SetString(text);
  else Comment.Clear();
  const char* stored = Comment.GetData();
  Private = (stored && strstr(stored, "#private")) ? 1 : 0;
  const char* module = stored ? strstr(stored, "#module ") : nullptr;
  if (module) SetModuleName(module + strlen("#module "));
}

void VarClass::AddComment(const char* text) {
  if (text) Comment.sConcat(text);
}

void VarClass::DeleteComment() { Comment.Clear(); }

// Takes the first word of the text, lowers it and puts it under root: "Net.Http rest" gives
// "root.net.http". Null or blank text leaves the name as it was.
void VarClass::SetModuleName(const char* text) {
  if (!text) return;
  const unsigned char* start = reinterpret_cast<const unsigned char*>(text);
  while (*start && IsModuleSeparator(*start)) ++start;
  const unsigned char* end = start;
  while (*end && !IsModuleSeparator(*end)) ++end;
  int32_t length = static_cast<int32_t>(end - start);
  if (length == 0) return;
  String token(length);
  char* lowered = token.GetData();
  // The String may have failed to get its buffer; the old name is then kept.
  if (!lowered || token.GetLen() != length) return;
  for (int32_t i = 0; i < length; ++i) lowered[i] = static_cast<char>(ModuleLower(start[i]));
  // The dot matters: "root" and "root.net" are taken as they are, but "rooted" becomes
  // "root.rooted".
  if (strncmp(lowered, "root.", 5) == 0 || strcmp(lowered, "root") == 0) {
    ModuleName.Move(token);
    return;
  }
  String module("root.");
  module.sConcat(token);
  ModuleName.Move(module);
}

// ---------------------------------------------------------------- hierarchy

VarClass* VarClass::GetParent(int index) const { return index >= 0 && index < NParents ? Parents[index] : nullptr; }

VarClass* VarClass::GetFParent(int index) const {
  return index >= 0 && index < NFullParents ? FullParents[index] : nullptr;
}

// The stored address is followed at each call, so the answer is the ancestor's present copy
// constructor, and null when it has none.
Variable* VarClass::GetParentCopyConstructor(int index) const {
  return index >= 0 && index < NFullParents ? *ParentCopyConstructors[index] : nullptr;
}

Variable* VarClass::GetParentDestructor(int index) const {
  return index >= 0 && index < NFullParents ? *ParentDestructors[index] : nullptr;
}

VarClass* VarClass::GetChild(int index) const { return index >= 0 && index < NChilds ? Childs[index] : nullptr; }

// A class does not inherit from itself: its own ID gives 0 here, as the list holds only ancestors.
int VarClass::IsInheritFrom(unsigned short classID) const {
  for (int i = 0; i < NFullParents; ++i)
    if (FullParents[i]->ClassID == classID) return 1;
  return 0;
}

void VarClass::AddChild(VarClass* child) {
  if (NChilds == ChildCapacity) {
    // ChildCapacity stops growing here so that adding 4 cannot take it past 16 bits.
    if (ChildCapacity > 0xFFFF - 4) return;
    int bytes = (ChildCapacity + 4) * (int)sizeof(VarClass*);
    void* grown = Childs ? HREALLOC(Childs, bytes) : HMALLOC(bytes);
    // HREALLOC's result is tested before Childs is replaced, so a failure keeps the present list.
    if (!grown) return;
    Childs = static_cast<VarClass**>(grown);
    ChildCapacity += 4;
  }
  Childs[NChilds++] = child;
}

void VarClass::RemoveChild(VarClass* child) {
  for (int i = 0; i < NChilds; ++i) {
    if (Childs[i] != child) continue;
    // The later children move down one place, so their order is kept.
    memmove(&Childs[i], &Childs[i + 1], (NChilds - i - 1) * sizeof(VarClass*));
    --NChilds;
    return;
  }
  ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
}

// ---------------------------------------------------------------- fields

FieldNameItem* VarClass::GetFieldName(int index) const {
  return index >= 0 && index < NFields ? &FieldNames[index] : nullptr;
}

// A field of this class wins over an inherited one of the same name. The cache slot records which
// search answered: B is ClassID for an own field and 0 for a search by name alone. An entry left
// by the other overload for a parent's class does not match, because that field need not be the
// answer here.
uint16_t VarClass::GetFieldIndex(unsigned short name) {
  MemCacheItem& entry = FieldCache[name % kCacheSlots];
  // An empty slot holds name 0, so name 0 is never answered from the cache.
  if (name && entry.A == name && (entry.B == 0 || entry.B == ClassID)) return entry.C;
  uint16_t index = Fields.Find(ClassID, name);
  if (index != kNoFieldIndex) {
    entry.Set(name, ClassID, index);
    return index;
  }
  index = Fields.Find(name);
  if (index != kNoFieldIndex) entry.Set(name, 0, index);
  return index;
}

uint16_t VarClass::GetFieldIndex(unsigned short classID, unsigned short name) {
  MemCacheItem& entry = FieldCache[name % kCacheSlots];
  if (name && entry.A == name && entry.B == classID) return entry.C;
  uint16_t index = Fields.Find(classID, name);
  if (index != kNoFieldIndex) entry.Set(name, classID, index);
  return index;
}

uint16_t VarClass::GetOwnerName(unsigned short name) {
  uint16_t index = Fields.Find(name);
  // The comparison also rejects kNoFieldIndex, because NFields never exceeds it.
  return index < NFields ? FieldNames[index].Owner : 0;
}

// ---------------------------------------------------------------- class members

Variable* VarClass::FindClassMember(unsigned short name, int& depth, uint16_t& holder) {
  // Each call adds its own level, so the outermost caller starts from 0.
  ++depth;
  if (Variable* own = ClassMembers.Look(name)) {
    holder = ClassID;
    return own;
  }
  NearestAnswer<Variable*> nearest;
  uint16_t nearestHolder = 0;
  for (int i = 0; i < NParents; ++i) {
    int parentDepth = 0;
    uint16_t parentHolder = 0;
    Variable* found = Parents[i]->FindClassMember(name, parentDepth, parentHolder);
    if (nearest.Offer(found, parentDepth)) nearestHolder = parentHolder;
  }
  // A tie for the nearest place is reported and answered with null, so a child asking through this
  // class gets nothing from this branch.
  if (nearest.Tie) {
    ZelkError(ERR_AMBIGIOUS_MEMBER_ACCESS, Token::NameText(name));
    return nullptr;
  }
  if (!nearest.Best) return nullptr;
  depth += nearest.Depth;
  holder = nearestHolder;
  return nearest.Best;
}

Variable* VarClass::GetClassMember(unsigned short name) {
  int depth = 0;
  uint16_t holder = 0;
  return FindClassMember(name, depth, holder);
}

// Naming the class makes the look-up exact: only that class's own table is asked, so there is
// neither hiding nor ambiguity. Null when the class is not this one or an ancestor.
Variable* VarClass::GetClassMember(unsigned short classID, unsigned short name) {
  if (classID == ClassID) return ClassMembers.Look(name);
  for (int i = 0; i < NFullParents; ++i)
    if (FullParents[i]->ClassID == classID) return FullParents[i]->ClassMembers.Look(name);
  return nullptr;
}

uint16_t VarClass::GetClassMemberClass(unsigned short name) {
  int depth = 0;
  uint16_t holder = 0;
  return FindClassMember(name, depth, holder) ? holder : 0;
}

// Fills result with a vector of texts of the form Class::member, in the order of the table walk.
void VarClass::GetClassMemberList(Variable& result) {
  result.Init(ZV_VECTOR, (int32_t)ClassMembers.GetnItems());
  HashTableWalk walk(ClassMembers);
  int32_t i = 0;
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext(), ++i) {
    Variable* list = result.FollowRefs();
    // The vector may not have been made, or not at full size, so its type and dimension are
    // checked before each store.
    if (list->GetType() != ZV_VECTOR || i >= list->GetDim()) break;
    String text(Token::NameText(ClassID));
    text.sConcat("::");
    text.sConcat(Token::NameText(static_cast<HashTableUIDItem*>(item)->Key));
    list->GetArray()[i] = text.GetData() ? text.GetData() : "";
  }
}

void VarClass::ClearClassMembers() {
  HashTableWalk walk(ClassMembers);
  // Only the values are emptied; the member names stay declared.
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext())
    static_cast<VarTableUIDItem*>(item)->Value.Clear();
}

// ---------------------------------------------------------------- copy constructor and destructor

Variable* VarClass::CreateCopyConstructor() {
  // A second call returns the value that is already there, so code holding its address is not left
  // behind.
  if (!CopyConstructor) CopyConstructor = NewHeapValue();
  if (CopyConstructor) Token::SetMethodName(ClassID, ClassID, CopyConstructor);
  return CopyConstructor;
}

Variable* VarClass::CreateDestructor() {
  if (!Destructor) Destructor = NewHeapValue();
  if (Destructor) Token::SetMethodName(0, ClassID, Destructor);
  return Destructor;
}

// The field is emptied before the value is released: releasing it may run
// script code that asks the class for it.
void VarClass::DeleteCopyConstructor() {
  Variable* value = CopyConstructor;
  if (!value) return;
  // The method name is keyed by the value's address, so it goes before the block is freed; a later
  // value at the same address would otherwise inherit the name.
  Token::RemoveMethodName(value);
  CopyConstructor = nullptr;
  FreeHeapValue(value);
}

void VarClass::DeleteDestructor() {
  Variable* value = Destructor;
  if (!value) return;
  Token::RemoveMethodName(value);
  Destructor = nullptr;
  FreeHeapValue(value);
}

// ---------------------------------------------------------------- running script code

int VarClass::RunConstructor(ZObject* object, VarRegister* args, int count) {
  // Without a processor no script can run, and the answer is 0, as in _RunConstructor.
  ValueServices& services = Services();
  if (!services.HasProcessor()) return 0;
  return services.RunObjectConstructor(this, object, args, count);
}

int VarClass::_RunConstructor(ZObject* object, VarRegister* args, int count) {
  ValueServices& services = Services();
  if (!services.HasProcessor()) return 0;
  return services._RunObjectConstructor(this, object, args, count);
}

void VarClass::RunDestructor(ZObject* object) {
  ValueServices& services = Services();
  if (!services.HasProcessor()) return;
  // The object leaves the active list before its destructor runs, unless it is already marked as
  // removed.
  if (!object->IsRemoved()) services.RemoveFromActive(object);
  services.RunObjectDestructor(this, object);
}

// Copies the fields that one class of the hierarchy declares, matching them by index in this
// class's layout. It stands in for a copy constructor that the class does not have.
void VarClass::CopyDeclaredFields(uint16_t owner, ZObject* object, ZObject* source) {
  if (!source) return;
  for (int i = 0; i < NFields; ++i) {
    if (FieldNames[i].Owner != owner) continue;
    // Re-read every time: an assignment may run a copy constructor.
    Variable* to = object->GetFieldsArr();
    Variable* from = source->GetFieldsArr();
    // With the same array on both sides there is nothing to copy, and a missing array ends the
    // copy.
    if (!to || !from || to == from) return;
    // The counts are checked on each pass too, since script run by an earlier assignment may have
    // changed either object.
    if (i >= object->GetNumbFields() || i >= source->GetNumbFields()) return;
    to[i] = from[i];
  }
}

void VarClass::RunCopyConstructor(ZObject* object, Variable& source) {
  ValueServices& services = Services();
  if (!object || !services.HasProcessor()) return;
  // When the source is not an object, from is null: script copy constructors still run, but the
  // field-by-field copies do nothing.
  ZObject* from = source.GetType() == ZV_OBJECT ? static_cast<ZObject*>(source.GetObject()) : nullptr;
  services.AddToActive(object);
  // The busy mark and the saved registers span all the script calls below and are undone in
  // reverse order at the end.
  object->SetBusy();
  services.SaveRegister();
  // The list is walked from its end, so with the full parents B, C, A the order is A, C, B and
  // then this class. Each ancestor uses its own copy constructor if it has one, else its declared
  // fields are copied.
  for (int k = NFullParents - 1; k >= 0; --k) {
    if (Variable* copyConstructor = *ParentCopyConstructors[k])
      services.RunObjectCopyConstructor(*copyConstructor, object, source);
    else
      CopyDeclaredFields(FullParents[k]->ClassID, object, from);
  }
  if (CopyConstructor) {
    services.RunObjectCopyConstructor(*CopyConstructor, object, source);
  } else {
    CopyDeclaredFields(ClassID, object, from);
    // String and vector contents are copied only when the class has no copy constructor of its
    // own; otherwise they are left to that script.
    if (from && from->IsString()) {
      int32_t length = from->GetLen();
      object->SetString(length);
      char* text = from->GetData();
      // The target's length is checked because SetString may not have got the room. The extra byte
      // carries the closing NUL.
      if (object->GetLen() == length && text && object->GetData()) memcpy(object->GetData(), text, length + 1);
    }
    if (from && from->IsVector()) {
      int32_t dimension = from->GetDim();
      object->SetVector(dimension);
      for (int32_t i = 0; i < dimension; ++i) {
        // Assigning an element may run script code that resizes either vector, so both dimensions
        // are checked before each one.
        if (object->GetDim() != dimension || from->GetDim() != dimension) break;
        object->GetArray()[i] = from->GetArray()[i];
      }
    }
  }
  services.RestoreRegister();
  object->ResetBusy();
  // The object may have been removed while it was busy; its clearing is then done here, once no
  // other user holds it busy.
  if (object->IsRemoved() && object->GetBusyCount() == 0) object->Clear();
}

// ---------------------------------------------------------------- clearing

void VarClass::ClearCacheTable() {
  // The count moves on whenever a class is set up or its caches are dropped, so a holder of an
  // older value can tell that layouts may have changed.
  ++LayoutChangeCount;
  FlashMethodCache();
  for (MemCacheItem& entry : FieldCache) entry.Set(0, 0, 0);
}

void VarClass::Clear() {
  // The caches go first, because they hold answers taken from the tables cleared next.
  ClearCacheTable();
  Methods.Clear();
  Messages.Clear();
  Fields.Clear();
  HDELETE(FieldNames);
  FieldNames = nullptr;
  NFields = 0;
  // By now the field and method tables are empty and the field count is 0, so script run by
  // releasing these values finds a consistent, empty class.
  DeleteCopyConstructor();
  DeleteDestructor();
  ReleaseFullParentList();
  // Only the list is freed; the child classes themselves are not touched.
  HDELETE(Childs);
  Childs = nullptr;
  NChilds = 0;
  ChildCapacity = 0;
}

// ---------------------------------------------------------------- values

int Variable::IsInheritFrom(uint16_t classID) const {
  // Other kinds of value have no object in the payload, so the type is tested before Payload.o is
  // read. A null object or one without a class inherits from nothing.
  if (!(Type & kHeapObjectKinds) || !Payload.o) return 0;
  VarClass* cls = Payload.o->GetClass();
  return cls ? cls->IsInheritFrom(classID) : 0;
}
