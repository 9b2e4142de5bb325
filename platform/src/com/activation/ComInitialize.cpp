// The per-thread COM and OLE initialisation counts.
//
// There are no apartments (wincomactivate.h): the counts only tell a thread
// whether its call was the first, so that code written for Windows pairs its
// calls as there. The other COM functions work on a thread that never
// initialised, which is what the local server's connection threads do.
#include <windows.h>

#include "platform/wincomactivate.h"

namespace {

thread_local unsigned t_comCount = 0;
thread_local unsigned t_oleCount = 0;

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
  if (dwCoInit & ~DWORD(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY))
    return E_INVALIDARG;
  return t_comCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize(void) {
  if (t_comCount > 0) --t_comCount;
}

HRESULT OleInitialize(LPVOID pvReserved) {
  HRESULT hr = CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
  // S_FALSE when COM was initialised on the thread already, by either call.
  if (SUCCEEDED(hr)) ++t_oleCount;
  return hr;
}

void OleUninitialize(void) {
  if (t_oleCount == 0) return;
  --t_oleCount;
  CoUninitialize();
}
