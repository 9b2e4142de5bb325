// Layer-internal: how DeleteObject deletes the kinds of drawing objects that
// live outside the object module.
//
// DeleteObject deletes pens, brushes, fonts, palettes and bitmaps itself; a
// module with a kind of its own (regions) registers a deleter for it, which
// DeleteObject finds by the handle's kind, so the object module needs to know
// nothing of the others. A deleter answers FALSE when it refuses.
#ifndef ZELK_PLATFORM_SRC_GDI_OBJECTDELETERS_H
#define ZELK_PLATFORM_SRC_GDI_OBJECTDELETERS_H

#include "HandleTable.h"

namespace zk {

using ObjectDeleter = BOOL (*)(HGDIOBJ object);

// Sets (or, with null, removes) the deleter of a kind. Modules register from
// a static initialiser; the registry itself is safe to use at that time.
void SetObjectDeleter(HandleKind kind, ObjectDeleter deleter);

// The deleter of a kind, or null.
ObjectDeleter FindObjectDeleter(HandleKind kind);

// Registers a deleter when constructed: `static ObjectDeleterEntry e{...};`.
struct ObjectDeleterEntry {
  ObjectDeleterEntry(HandleKind kind, ObjectDeleter deleter) { SetObjectDeleter(kind, deleter); }
};

}  // namespace zk

#endif
