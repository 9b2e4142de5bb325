/*
 * Joins native GUI objects to script objects and keeps the IDs of the joined ones in a shared list
 * per kind. SetGType picks the list, Join enters the object's ID there, and BreakJoint, assignment
 * and destruction take it out. GetObjectList walks a list and turns its IDs back into pointers to
 * script objects. The kind must be set before Join, since SetGType itself enters nothing.
 */
#include "GZelkAss.h"

#include "GUICORE.h"

namespace {

class IDListItem : public HashTableIDItem {
 public:
  explicit IDListItem(int32_t key) : HashTableIDItem(key) {}
  void* GetValue() override { return &Key; }
  void CopyValue(HashTableItem* source) override { Key = static_cast<IDListItem*>(source)->Key; }
};

}  // namespace

HashTableIDItem* IDList::CreateTableItem(int32_t key) { return new IDListItem(key); }

IDList GZelkAss::Lists[GZA_KIND_COUNT];

GZelkAss& GZelkAss::operator=(const GZelkAss& source) {
  if (&source != this) {
    // Must run while the old join and the old list are still in place, for both are needed to find
    // the entry.
    RemoveFromList();
    ZelkAss::operator=(source);
    list = source.list;
  }
  return *this;
}

// The base class part still exists while this body runs, so the object ID can still be read.
GZelkAss::~GZelkAss() { RemoveFromList(); }

void GZelkAss::SetGType(GZelkAssType kind) { list = &Lists[kind]; }

void GZelkAss::Join(Variable* object, void* native) {
  RemoveFromList();
  ZelkAss::Join(object, native);
  InsertToList();
}

void GZelkAss::BreakJoint() {
  RemoveFromList();
  ZelkAss::BreakJoint();
}

void GZelkAss::InsertToList() {
  const int32_t id = GetObjectID();
  // An ID of 0 means no join. The lookup keeps an ID from being entered twice.
  if (id && list && !list->LookLong(id)) list->InsertLong(id);
}

void GZelkAss::RemoveFromList() {
  const int32_t id = GetObjectID();
  if (id && list) list->RemoveLong(id);
}

void GZelkAss::GetObjectList(Variable& result, GZelkAssType kind) {
  IDList& list = Lists[kind];
  result.Clear();
  result.Init(ZV_VECTOR, list.GetnItems());
  Processor* processor = GUIProcessor();
  int32_t stored = 0;
  if (processor && result.GetArray()) {
    HashTableWalk walk(list);
    for (HashTableItem* item = walk.GetFirst(); item && stored < result.GetDim(); item = walk.GetNext()) {
      Variable* object = processor->GetObject(static_cast<HashTableIDItem*>(item)->Key);
      if (!object) continue;
      result.GetArray()[stored] = object;  // a pointer to the live object
      ++stored;
    }
  }
  // Cuts the Vector to what was stored: five listed IDs of which two have no object leave three
  // elements.
  result.SetDim(stored);
}
