// GZelkAss: the join of a native GUI object to its script object, listed
// by kind.
//
// Every native GUI object (window, control part, common dialog, menu,
// taskbar icon) is joined to its script object through the run time's
// ZelkAss and, while joined and given a kind, is entered in one of five
// process-wide lists under the ID of its script object. The lists answer
// "which script objects of this kind are alive and joined", which the
// window, menu and dialog layers and the control notification path ask
// (GetObjectList). A list holds script object IDs, not pointers, so an
// entry whose script object has gone is simply skipped when it is read.
//
// Invariant: the object is in its kind's list exactly while its script
// object ID is not 0 and a kind is set.
#pragma once

#include <stdint.h>

#include "HASHTAB.h"
#include "Variable.h"
#include "ZelkJoin.h"

// The kind of a GUI object: the index of its list.
enum GZelkAssType : int32_t {
  GZA_WINDOW = 0,   // script windows and modal windows
  GZA_CONTROL = 1,  // control parts
  GZA_DIALOG = 2,   // common dialogs
  GZA_MENU = 3,
  GZA_TASKBAR_ICON = 4,
  GZA_KIND_COUNT = 5,
};

// A hash table of 32-bit script object IDs.
class IDList : public HashTableID {
 public:
  explicit IDList(uint32_t buckets = 23) : HashTableID(buckets) {}
  IDList(const IDList&) = delete;
  IDList& operator=(const IDList&) = delete;

 protected:
  HashTableIDItem* CreateTableItem(int32_t key) override;
};

class GZelkAss : public ZelkAss {
 public:
  // Unjoined, no kind.
  GZelkAss() : list(nullptr) {}
  // Joined at once; no kind is set, so the object stays unlisted until
  // SetGType and a later Join.
  GZelkAss(Variable* object, void* native) : ZelkAss(object, native), list(nullptr) {}
  // A copy is unjoined and takes the source's kind.
  GZelkAss(const GZelkAss& source) : ZelkAss(source), list(source.list) {}
  // The target ends unjoined (and unlisted) and takes the source's kind.
  GZelkAss& operator=(const GZelkAss& source);
  ~GZelkAss() override;

  // Points the object at the list of the kind (0-4; not checked).
  void SetGType(GZelkAssType kind);
  // Joins (breaking an earlier join first), then lists the object.
  void Join(Variable* object, void* native);
  // Unlists, then breaks the join.
  void BreakJoint();

  // The list the object is entered in; null until a kind is set.
  IDList* GetList() const { return list; }

  // The five lists, made when the library is loaded.
  static IDList Lists[GZA_KIND_COUNT];

  // `result` becomes a Vector of pointers to the live script objects of the
  // kind, in the list's order; IDs whose object has gone are skipped.
  static void GetObjectList(Variable& result, GZelkAssType kind);

 private:
  void InsertToList();
  void RemoveFromList();

  IDList* list;  // the list of the object's kind; null until SetGType
};
