// The numbered exports of the OLE property module: callers that import the
// picture and font creators by ordinal (252, 253) reach the layer's own
// OleCreatePictureIndirect and OleCreateFontIndirect through them.
#include "platform/wincompicture.h"
#include "platform/winlibrary.h"

ZK_ORDINAL_EXPORT(252)(LPPICTDESC desc, REFIID riid, BOOL own, LPVOID* out)->HRESULT {
  return OleCreatePictureIndirect(desc, riid, own, out);
}

ZK_ORDINAL_EXPORT(253)(LPFONTDESC desc, REFIID riid, LPVOID* out)->HRESULT {
  return OleCreateFontIndirect(desc, riid, out);
}
