// Layer-internal: the object table of a metafile player, shared by the
// enhanced and the 16-bit player.
//
// A picture names the objects it makes by slot: an enhanced picture gives
// the slot in each creation record, a 16-bit picture takes the lowest free
// one. The table owns what it holds: an object put over another deletes
// that one, one that finds no slot is deleted at once (the records that
// use it find none), and whatever is left goes with the table. Selection
// goes by kind, palettes through SelectPalette. `handles` is the array the
// enumeration callbacks see as their HANDLETABLE.
#ifndef ZELK_PLATFORM_SRC_GDI_PLAYEROBJECTS_H
#define ZELK_PLATFORM_SRC_GDI_PLAYEROBJECTS_H

#include <windows.h>

#include <vector>

namespace zk {
namespace gdi {

class PlayerObjects {
 public:
  PlayerObjects() = default;
  PlayerObjects(const PlayerObjects&) = delete;
  PlayerObjects& operator=(const PlayerObjects&) = delete;
  ~PlayerObjects() { Clear(); }

  // An empty table of `slots` slots (at least one).
  void Reset(size_t slots) {
    Clear();
    handles.assign(slots ? slots : 1, HGDIOBJ(0));
  }
  void Put(size_t slot, HGDIOBJ object) {
    if (!object) return;
    if (slot >= handles.size()) {
      DeleteObject(object);
      return;
    }
    if (handles[slot]) DeleteObject(handles[slot]);
    handles[slot] = object;
  }
  void PutLowest(HGDIOBJ object) {
    if (!object) return;
    for (HGDIOBJ& slot : handles)
      if (!slot) {
        slot = object;
        return;
      }
    DeleteObject(object);
  }
  HGDIOBJ At(size_t slot) const { return slot < handles.size() ? handles[slot] : HGDIOBJ(0); }
  // Selects an object into the DC by its kind; false when there is none.
  static bool SelectInto(HDC hdc, HGDIOBJ object) {
    if (!object) return false;
    if (GetObjectType(object) == OBJ_PAL) return SelectPalette(hdc, HPALETTE(object), FALSE) != 0;
    return SelectObject(hdc, object) != 0;
  }
  void Delete(size_t slot) {
    if (slot >= handles.size() || !handles[slot]) return;
    DeleteObject(handles[slot]);
    handles[slot] = 0;
  }
  void Clear() {
    for (HGDIOBJ& o : handles)
      if (o) {
        DeleteObject(o);
        o = 0;
      }
  }

  std::vector<HGDIOBJ> handles;
};

}  // namespace gdi
}  // namespace zk

#endif
