// Custom controls: controls a script class implements.
//
// An FrmCustomControl item names a script class (ClassName). The window
// makes an instance of it, which opens a window of its own as a child of
// the description window and answers that window's handle; the control
// part of the item (GCustomControlPart) then stands for that child. The
// child's window object is not a control class of the extension, so the
// window cannot find the part from the window object itself: it keeps the
// parts of its custom controls in a set ordered by the address of their
// window objects and finds a part by a binary search (CustomControlSet).
//
// The part owns the script object that implements the control: the
// object lives as long as the part, which lives as long as the window
// object of the description window.
#pragma once

#include <stdint.h>

#include "CONTROL.h"
#include "GuiSet.h"
#include "Variable.h"

class CWnd;

class GCustomControlPart : public GControl {
 public:
  GCustomControlPart() {}
  ~GCustomControlPart() override;

  const char* GetFrmClassName() override { return "FrmCustomControl"; }
  // The common write-back, then ClassName and Attr of the description the
  // control was made from.
  void GetRsc(Variable& description) override;

  // The part takes the script object over (the value is left empty).
  void TakeScriptObject(Variable& object);
  Variable& ScriptObject() { return m_object; }

 private:
  Variable m_object;  // the instance of ClassName, empty when none
};

// The custom-control parts of one window, ordered by the address of
// their window objects. The set starts with room for 64 parts and grows
// by 8 when full. It owns its parts.
class CustomControlSet {
 public:
  static const int32_t kInitialRoom = 64;
  static const int32_t kGrowth = 8;

  CustomControlSet() {}
  ~CustomControlSet() { DeleteAll(); }
  CustomControlSet(const CustomControlSet&) = delete;
  CustomControlSet& operator=(const CustomControlSet&) = delete;

  // Inserts the part at its place; false (the part not taken) when a part
  // with the same window object is there already or it has no window.
  bool Insert(GCustomControlPart* part);
  // The part of a window object, or null.
  GCustomControlPart* Find(const CWnd* window) const;
  // Deletes every part and empties the set.
  void DeleteAll();
  int32_t Size() const { return m_parts.size(); }
  int32_t Room() const { return m_parts.capacity(); }
  GCustomControlPart* At(int32_t index) const { return m_parts.at(index).part; }

 private:
  // The order of the set: by the window object's address.
  struct Entry {
    const CWnd* window;
    GCustomControlPart* part;
    bool operator<(const Entry& other) const;
  };
  set_t<Entry> m_parts;
};
