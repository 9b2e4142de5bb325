// StgMedium.h: copies of the data media that the data cache keeps and
// hands out.
#pragma once

#include "platform/wincomole.h"

namespace zk::com {

// A medium of one's own with the same data: a new global block or
// metafile, or another reference to a stream or storage. DV_E_TYMED for
// the media the cache does not copy (files, GDI objects).
HRESULT CopyMedium(const STGMEDIUM& from, STGMEDIUM* to);

}  // namespace zk::com
