// Layer-internal: DeleteObject's dispatch by the kind of the handle.
//
// Each kind of drawing object (region, pen, brush, bitmap, ...) lives in its
// own module, which registers how its objects are deleted; DeleteObject looks
// the handle's kind up and calls that deleter, so no module needs to know the
// others. A deleter answers FALSE when it refuses (a stock object, say).
#ifndef ZELK_PLATFORM_SRC_GDI_OBJECTDELETERS_H
#define ZELK_PLATFORM_SRC_GDI_OBJECTDELETERS_H

#include "HandleTable.h"

namespace zk {

using ObjectDeleter = BOOL (*)(HGDIOBJ object);

// Sets (or, with null, removes) the deleter of a kind. Modules register from
// a static initialiser; the registry itself is safe to use at that time.
void SetObjectDeleter(HandleKind kind, ObjectDeleter deleter);

// Registers a deleter when constructed: `static ObjectDeleterEntry e{...};`.
struct ObjectDeleterEntry {
  ObjectDeleterEntry(HandleKind kind, ObjectDeleter deleter) { SetObjectDeleter(kind, deleter); }
};

}  // namespace zk

#endif
