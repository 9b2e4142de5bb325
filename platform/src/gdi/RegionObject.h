// Layer-internal: the object an HRGN names, and how other parts of the layer
// (device-context clipping, window update regions) read and write it.
//
// A region object holds a Region value. All region handles share one lock,
// taken by every call for the length of the call, so a region may be read on
// one thread while another combines into it; callers outside this module copy
// the value out (RegionOf) rather than hold a reference.
#ifndef ZELK_PLATFORM_SRC_GDI_REGIONOBJECT_H
#define ZELK_PLATFORM_SRC_GDI_REGIONOBJECT_H

#include "HandleTable.h"
#include "Region.h"

namespace zk {

class RegionObject : public KernelObject {
 public:
  explicit RegionObject(Region value) : KernelObject(HandleKind::Region), region(std::move(value)) {}
  bool ClosesWithCloseHandle() const override { return false; }

  Region region;  // the pixels; changed only under the region lock
};

// A new handle for the value; 0 with ERROR_NOT_ENOUGH_MEMORY when the table
// is full.
HRGN NewRegionHandle(Region value);

// Copies the region a handle names into `out`; false (ERROR_INVALID_HANDLE)
// for a handle that names no region.
bool RegionOf(HRGN handle, Region& out);

// Replaces the region a handle names; false as for RegionOf.
bool SetRegionOf(HRGN handle, const Region& value);

// NULLREGION, SIMPLEREGION or COMPLEXREGION for a region.
int RegionShape(const Region& region);

}  // namespace zk

#endif
