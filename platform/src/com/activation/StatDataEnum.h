// StatDataEnum.h: an enumerator over a snapshot of advise connections or
// cache entries (STATDATA), shared by the advise holder and the data cache.
//
// The snapshot holds a reference to each sink it lists, and Next hands the
// caller one more, as the enumerators of OLE do.
#pragma once

#include "platform/wincomole.h"

#include <vector>

namespace zk::com {

// A new enumerator (one reference) over copies of `entries`.
IEnumSTATDATA* NewStatDataEnum(const std::vector<STATDATA>& entries);

}  // namespace zk::com
