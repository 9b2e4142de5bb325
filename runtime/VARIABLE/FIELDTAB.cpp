// Field tables with their synonym lists, and the variable and member lists
// of byte code.
#include "FIELDTAB.h"

#include <stdio.h>
#include <string.h>

#include "Token.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// What a field look-up answers when there is no such field.
const uint16_t kNoIndex = 0xFFFF;

}  // namespace

// ---------------------------------------------------------------- synonym lists

void* SinonimList::operator new(size_t size) noexcept { return HNEW(size); }

// Pairs with the class's own operator new: nodes come from HNEW and must go back through HDELETE.
// As that operator new is noexcept, a null from it makes the whole new expression null with no
// constructor run, which is what the callers test for.
void SinonimList::operator delete(void* block) { HDELETE(block); }

// Next has to be null before the assignment, because operator= begins by releasing whatever Next
// points to.
SinonimList::SinonimList(const SinonimList& other) : ClassID(0), Index(0), Next(nullptr) { *this = other; }

SinonimList::~SinonimList() { ReleaseFollowers(); }

void SinonimList::ReleaseFollowers() {
  // Iteratively, so that a long list does not nest one destructor per node.
  SinonimList* node = Next;
  Next = nullptr;
  while (node) {
    SinonimList* next = node->Next;
    // Cutting the link first matters: delete runs the node's destructor, which calls
    // ReleaseFollowers again. With Next still set, it would free the rest of the list and leave
    // next dangling.
    node->Next = nullptr;
    delete node;
    node = next;
  }
}

SinonimList& SinonimList::operator=(const SinonimList& other) {
  // Without this test, ReleaseFollowers would free the very nodes that are about to be copied.
  if (this == &other) return *this;
  ReleaseFollowers();
  ClassID = other.ClassID;
  Index = other.Index;
  SinonimList* last = this;
  for (const SinonimList* from = other.Next; from; from = from->Next) {
    SinonimList* node = new SinonimList;
    // When memory runs out the list ends at the last node copied, still closed by the null that
    // the constructor put in its Next.
    if (!node) break;
    node->Init(from->Index, from->ClassID);
    last->Next = node;
    last = node;
  }
  return *this;
}

// The list owns node from here on. Its Next is kept as it is, so it must not lead back into this
// list, or every walk would loop.
void SinonimList::Append(SinonimList* node) {
  SinonimList* last = this;
  while (last->Next) last = last->Next;
  last->Next = node;
}

// The search starts with this node itself, so the head inside a table item counts like any other.
// 0xFFFF means absent and cannot serve as a real index.
uint16_t SinonimList::GetIndex(uint16_t classID) const {
  for (const SinonimList* node = this; node; node = node->Next)
    if (node->ClassID == classID) return node->Index;
  return kNoIndex;
}

SinonimList* SinonimList::IsInList(uint16_t classID) {
  for (SinonimList* node = this; node; node = node->Next)
    if (node->ClassID == classID) return node;
  return nullptr;
}

int32_t SinonimList::Length() const {
  int32_t n = 0;
  for (const SinonimList* node = this; node; node = node->Next) ++n;
  return n;
}

// ---------------------------------------------------------------- field tables

FieldTableItem* FieldTable::Insert(uint16_t classID, uint16_t name, uint16_t index) {
  // Example: Insert(5, name, 2) makes an item whose head is {class 5, index 2}; Insert(7, name, 3)
  // appends a second node; Insert(5, name, 4) then only changes the head's index to 4. IsInList
  // before Append is what keeps a class from appearing twice.
  if (FieldTableItem* item = Look(name)) {
    if (SinonimList* node = item->List.IsInList(classID)) {
      node->Index = index;
      return item;
    }
    SinonimList* node = new SinonimList;
    // The item and its existing nodes are unchanged on this path.
    if (!node) return nullptr;
    node->Init(index, classID);
    item->List.Append(node);
    return item;
  }
  FieldTableItem* item = static_cast<FieldTableItem*>(InsertWord(name));
  if (item) item->List.Init(index, classID);
  return item;
}

// An unknown name and a name that this class does not declare give the same answer.
uint16_t FieldTable::Find(uint16_t classID, uint16_t name) {
  FieldTableItem* item = Look(name);
  return item ? item->List.GetIndex(classID) : kNoIndex;
}

uint16_t FieldTable::SilentFind(uint16_t name) {
  FieldTableItem* item = Look(name);
  // A node behind the head means that at least two classes declare the name, so the head's index
  // alone would be an arbitrary pick.
  return item && !item->List.Next ? item->List.Index : kNoIndex;
}

uint16_t FieldTable::Find(uint16_t name) {
  FieldTableItem* item = Look(name);
  if (!item) return kNoIndex;
  if (item->List.Next) {
    const char* text = Token::_GetIDName(name);
    ZelkError(ERR_AMBIGIOUS_MEMBER_ACCESS, text ? text : "");
    return kNoIndex;
  }
  return item->List.Index;
}

// ---------------------------------------------------------------- variable lists

char VarList::PrintBuffer[40];

// Size is set only once the array exists. If the allocation fails, Size stays 0 and the first
// AddName tries to get an array again.
VarList::VarList() : Size(0), Count(0), Entries(nullptr) {
  Entries = static_cast<VarListEntry*>(HMALLOC(kListStep * sizeof(VarListEntry)));
  if (!Entries) return;
  memset(Entries, 0, kListStep * sizeof(VarListEntry));
  Size = kListStep;
}

VarList::VarList(const VarList& other) : Size(0), Count(0), Entries(nullptr) { CopyFrom(other); }

VarList& VarList::operator=(const VarList& other) {
  if (this == &other) return *this;
  HDELETE(Entries);
  // CopyFrom returns without touching the fields when the source is empty or memory is out, so
  // they must already describe an empty list.
  Entries = nullptr;
  Size = Count = 0;
  CopyFrom(other);
  return *this;
}

VarList::~VarList() { HDELETE(Entries); }

// Expects a list without an array, since Entries is overwritten unreleased. Copying 7 entries from
// an array of 20 gives Size and Count 7, so the next new name grows the copy to 27.
void VarList::CopyFrom(const VarList& other) {
  if (other.Count == 0) return;
  Entries = static_cast<VarListEntry*>(HMALLOC(other.Count * sizeof(VarListEntry)));
  if (!Entries) return;
  memcpy(Entries, other.Entries, other.Count * sizeof(VarListEntry));
  Size = Count = other.Count;
}

int VarList::Find(uint16_t name, int16_t block) const {
  for (int32_t i = 0; i < Count; ++i)
    if (Entries[i].Name == name && Entries[i].Block == block) return i;
  return -1;
}

// Both name and block must match for an entry to be reused: one name in blocks 1 and 2 gets two
// entries. Growing may move the array, so callers should hold on to indexes, not entry addresses.
int VarList::AddName(uint16_t name, int16_t block) {
  const int present = Find(name, block);
  if (present >= 0) return present;
  if (Count >= Size) {
    const int32_t size = Size + kListStep;
    VarListEntry* grown = static_cast<VarListEntry*>(HREALLOC(Entries, size * sizeof(VarListEntry)));
    if (!grown) return -1;
    // Only the added tail is cleared: growing from 20 to 40 zeroes entries 20 to 39.
    memset(grown + Size, 0, kListStep * sizeof(VarListEntry));
    Entries = grown;
    Size = size;
  }
  Entries[Count].Name = name;
  Entries[Count].Block = block;
  return Count++;
}

// The bound is Count, not Size, so entries left in the array by Clear cannot be read back.
uint16_t VarList::GetVarName(int index) const { return index >= 0 && index < Count ? Entries[index].Name : 0; }

int16_t VarList::GetVarBlock(int index) const { return index >= 0 && index < Count ? Entries[index].Block : 0; }

void VarList::TrimTrail() {
  if (Count == 0) {
    HDELETE(Entries);
    Entries = nullptr;
    Size = 0;
    return;
  }
  if (Count >= Size) return;
  // If the array cannot be shrunk, the old one stays together with its old Size, and the two still
  // agree.
  if (VarListEntry* shrunk = static_cast<VarListEntry*>(HREALLOC(Entries, Count * sizeof(VarListEntry)))) {
    Entries = shrunk;
    Size = Count;
  }
}

const char* VarList::PrintVarName(int index) {
  PrintBuffer[0] = 0;
  if (index < 0 || index >= Count) return PrintBuffer;
  const VarListEntry& entry = Entries[index];
  bool repeated = false;
  // Stops at the first other entry with the same name; the entry itself is skipped, or every name
  // would count as repeated.
  for (int32_t i = 0; i < Count && !repeated; ++i) repeated = i != index && Entries[i].Name == entry.Name;
  const char* name = Token::GetIDName(entry.Name);
  // With one name in blocks 1 and 2, the second prints as name@002; an entry of that name in block
  // 0 or -1 prints plain. snprintf cuts the text at 39 characters, the suffix included.
  if (repeated && entry.Block > 0) snprintf(PrintBuffer, sizeof PrintBuffer, "%s@%03d", name, entry.Block);
  else snprintf(PrintBuffer, sizeof PrintBuffer, "%s", name);
  return PrintBuffer;
}

// ---------------------------------------------------------------- member lists

MemberList::MemberList() : Size(0), Count(0), ClassIDs(nullptr), Names(nullptr) { Alloc(kListStep); }

MemberList::MemberList(const MemberList& other) : Size(0), Count(0), ClassIDs(nullptr), Names(nullptr) {
  CopyFrom(other);
}

MemberList& MemberList::operator=(const MemberList& other) {
  if (this == &other) return *this;
  Release();
  CopyFrom(other);
  return *this;
}

MemberList::~MemberList() { Release(); }

// Leaves null arrays and zero counts, the state in which AddName calls Alloc and which CopyFrom
// needs, as neither frees old arrays.
void MemberList::Release() {
  HDELETE(ClassIDs);
  HDELETE(Names);
  ClassIDs = Names = nullptr;
  Size = Count = 0;
}

bool MemberList::Alloc(int32_t n) {
  uint16_t* classes = static_cast<uint16_t*>(HMALLOC(n * sizeof(uint16_t)));
  // The second array is requested only if the first was had, so the one test of names below covers
  // both failures.
  uint16_t* names = classes ? static_cast<uint16_t*>(HMALLOC(n * sizeof(uint16_t))) : nullptr;
  if (!names) {
    HDELETE(classes);
    return false;
  }
  memset(classes, 0, n * sizeof(uint16_t));
  memset(names, 0, n * sizeof(uint16_t));
  ClassIDs = classes;
  Names = names;
  Size = n;
  return true;
}

bool MemberList::ReAlloc(int32_t n) {
  uint16_t* classes = static_cast<uint16_t*>(HREALLOC(ClassIDs, n * sizeof(uint16_t)));
  if (!classes) return false;
  // Stored at once, before the second request can fail, because the old class array may already
  // have been moved and freed.
  ClassIDs = classes;
  uint16_t* names = static_cast<uint16_t*>(HREALLOC(Names, n * sizeof(uint16_t)));
  // The class array may now be the larger one; that costs room, not
  // correctness, since only Size entries of each are used.
  if (!names) return false;
  Names = names;
  // The test keeps the unsigned byte counts below from wrapping around if n is smaller than Size.
  if (n > Size) {
    memset(ClassIDs + Size, 0, (n - Size) * sizeof(uint16_t));
    memset(Names + Size, 0, (n - Size) * sizeof(uint16_t));
  }
  Size = n;
  return true;
}

void MemberList::CopyFrom(const MemberList& other) {
  if (other.Count == 0 || !Alloc(other.Count)) return;
  memcpy(ClassIDs, other.ClassIDs, other.Count * sizeof(uint16_t));
  memcpy(Names, other.Names, other.Count * sizeof(uint16_t));
  Count = other.Count;
}

int MemberList::Find(uint16_t classID, uint16_t name) const {
  for (int32_t i = 0; i < Count; ++i)
    if (ClassIDs[i] == classID && Names[i] == name) return i;
  return -1;
}

int MemberList::AddName(uint16_t classID, uint16_t name) {
  const int present = Find(classID, name);
  if (present >= 0) return present;
  if (Count >= Size) {
    // A released list has no arrays to enlarge and starts with 20 entries; otherwise both grow
    // together, for example from 20 to 40.
    const bool grown = Size == 0 && !ClassIDs ? Alloc(kListStep) : ReAlloc(Size + kListStep);
    if (!grown) return -1;
  }
  ClassIDs[Count] = classID;
  Names[Count] = name;
  return Count++;
}

uint16_t MemberList::GetClassName(int index) const { return index >= 0 && index < Count ? ClassIDs[index] : 0; }

uint16_t MemberList::GetMemberName(int index) const { return index >= 0 && index < Count ? Names[index] : 0; }

void MemberList::TrimTrail() {
  if (Count == 0) {
    Release();
    return;
  }
  if (Count >= Size) return;
  // Each array that shrinks is taken; one that cannot stays larger, which
  // only costs room.
  if (uint16_t* classes = static_cast<uint16_t*>(HREALLOC(ClassIDs, Count * sizeof(uint16_t)))) ClassIDs = classes;
  if (uint16_t* names = static_cast<uint16_t*>(HREALLOC(Names, Count * sizeof(uint16_t)))) Names = names;
  // Size follows Count even if an array kept its old length. The next new member then finds the
  // list full and resizes both arrays to Count + 20.
  Size = Count;
}

// ---------------------------------------------------------------- the global variables

uint32_t GlobalTable::ChangeCount = 1;

// Counts the deletion while the value still exists; the base destructor that destroys Value runs
// after this body.
GlobalTableItem::~GlobalTableItem() { GlobalTable::CountChange(); }

// Counting here rather than in the callers covers every item the table makes through this
// override.
HashTableUIDItem* GlobalTable::CreateTableItem(uint16_t name) {
  CountChange();
  return new GlobalTableItem(name);
}
