// The wide forms of the printing calls, over the ANSI ones.
//
// Names cross in the ANSI code page (Windows-1252), the code page printer
// names and the job log are kept in; DEVMODEW and DEVMODEA differ only in
// their two names, so settings are copied field for field. A DEVMODEW the
// caller hands in is read no further than its dmSize, the structure and the
// global block holding it allow, as the ANSI calls read theirs.
#include <cstring>
#include <string>
#include <vector>

#include "../LastError.h"
#include "../memory/GlobalBlocks.h"
#include "PrinterDc.h"

namespace zk {
namespace print {
namespace {

std::string Narrow(LPCWSTR s) {
  if (!s) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, s, -1, &out[0], n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

std::u16string Widen(const char* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  std::u16string out(n, u'\0');
  if (n) MultiByteToWideChar(CP_ACP, 0, s, int(n), reinterpret_cast<LPWSTR>(&out[0]), int(n));
  return out;
}

// The bytes of a DEVMODEW the caller's sizes allow (0: none readable).
size_t ReadableW(const DEVMODEW* w) {
  if (!w) return 0;
  size_t available = GlobalBytesFrom(w, sizeof(DEVMODEW));
  if (available > sizeof(DEVMODEW)) available = sizeof(DEVMODEW);
  if (available < offsetof(DEVMODEW, dmSize) + 2) return 0;
  size_t size = w->dmSize;
  return size < available ? size : available;
}

// Settings of a DEVMODEW as a DEVMODEA; false when there are none.
bool ToAnsi(const DEVMODEW* in, DEVMODEA* out) {
  std::memset(out, 0, sizeof *out);
  const size_t size = ReadableW(in);
  if (size == 0) return false;
  DEVMODEW w;
  std::memset(&w, 0, sizeof w);
  std::memcpy(&w, in, size);
  WCHAR name[CCHDEVICENAME + 1] = {};
  std::memcpy(name, w.dmDeviceName, sizeof w.dmDeviceName);
  std::string device = Narrow(name);
  std::memcpy(out->dmDeviceName, device.data(), device.size() < CCHDEVICENAME - 1 ? device.size() : CCHDEVICENAME - 1);
  // The fields between the names, and those after the form name.
  std::memcpy(&out->dmSpecVersion, &w.dmSpecVersion, offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion));
  std::memcpy(&out->dmLogPixels, &w.dmLogPixels, sizeof(DEVMODEW) - offsetof(DEVMODEW, dmLogPixels));
  WCHAR form[CCHFORMNAME + 1] = {};
  std::memcpy(form, w.dmFormName, sizeof w.dmFormName);
  std::string formName = Narrow(form);
  std::memcpy(out->dmFormName, formName.data(), formName.size() < CCHFORMNAME - 1 ? formName.size() : CCHFORMNAME - 1);
  // What the wide block held, counted as the ANSI block would hold it.
  const size_t tail = offsetof(DEVMODEW, dmFormName);
  out->dmSize = WORD(size <= 64 ? 0 : size <= tail ? size - 32 : size < tail + 64 ? tail - 32 : size - 64);
  out->dmDriverExtra = 0;
  return true;
}

void ToWide(const DEVMODEA& a, DEVMODEW* out) {
  std::memset(out, 0, sizeof *out);
  std::u16string device = Widen(reinterpret_cast<const char*>(a.dmDeviceName), CCHDEVICENAME);
  std::memcpy(out->dmDeviceName, device.data(), 2 * (device.size() < CCHDEVICENAME - 1 ? device.size() : CCHDEVICENAME - 1));
  std::memcpy(&out->dmSpecVersion, &a.dmSpecVersion, offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
  std::memcpy(&out->dmLogPixels, &a.dmLogPixels, sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels));
  std::u16string form = Widen(reinterpret_cast<const char*>(a.dmFormName), CCHFORMNAME);
  std::memcpy(out->dmFormName, form.data(), 2 * (form.size() < CCHFORMNAME - 1 ? form.size() : CCHFORMNAME - 1));
  out->dmSize = sizeof(DEVMODEW);
  out->dmDriverExtra = 0;
}

// The wide record form of ANSI printer records: the fixed parts copied,
// every string widened and every settings block made wide, all packed
// after the records as the ANSI ones are.
struct Layout {
  size_t recordSize;
  std::vector<size_t> strings;  // offsets of the string pointers
  size_t devMode;               // offset of the settings pointer, or 0
};

bool LayoutOf(DWORD level, Layout* out) {
  switch (level) {
    case 1: *out = Layout{sizeof(PRINTER_INFO_1A), {4, 8, 12}, 0}; return true;
    case 2: *out = Layout{sizeof(PRINTER_INFO_2A), {0, 4, 8, 12, 16, 20, 24, 32, 36, 40, 44}, 28}; return true;
    case 4: *out = Layout{sizeof(PRINTER_INFO_4A), {0, 4}, 0}; return true;
    case 5: *out = Layout{sizeof(PRINTER_INFO_5A), {0, 4}, 0}; return true;
    default: return false;
  }
}

// Widens `count` records; false with ERROR_INSUFFICIENT_BUFFER (and the
// size in *needed) when they do not fit in cbBuf.
BOOL WidenRecords(const std::vector<BYTE>& ansi, DWORD count, DWORD level, LPBYTE out, DWORD cbBuf, LPDWORD needed) {
  Layout layout;
  if (!LayoutOf(level, &layout)) return Fail(ERROR_INVALID_LEVEL, FALSE);
  // First the size.
  size_t total = layout.recordSize * count;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* rec = ansi.data() + layout.recordSize * i;
    for (size_t at : layout.strings) {
      const char* s;
      std::memcpy(&s, rec + at, sizeof s);
      if (s) total += 2 * (std::strlen(s) + 1);
    }
    if (layout.devMode) {
      const DEVMODEA* dm;
      std::memcpy(&dm, rec + layout.devMode, sizeof dm);
      if (dm) total = (total + 3) / 4 * 4 + sizeof(DEVMODEW);
    }
  }
  if (needed) *needed = DWORD(total);
  if (!out || total > cbBuf) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  size_t tail = layout.recordSize * count;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* rec = ansi.data() + layout.recordSize * i;
    BYTE* to = out + layout.recordSize * i;
    std::memcpy(to, rec, layout.recordSize);
    for (size_t at : layout.strings) {
      const char* s;
      std::memcpy(&s, rec + at, sizeof s);
      LPWSTR w = nullptr;
      if (s) {
        std::u16string wide = Widen(s, std::strlen(s));
        w = reinterpret_cast<LPWSTR>(out + tail);
        std::memcpy(w, wide.c_str(), 2 * (wide.size() + 1));
        tail += 2 * (wide.size() + 1);
      }
      std::memcpy(to + at, &w, sizeof w);
    }
    if (layout.devMode) {
      const DEVMODEA* dm;
      std::memcpy(&dm, rec + layout.devMode, sizeof dm);
      DEVMODEW* w = nullptr;
      if (dm) {
        tail = (tail + 3) / 4 * 4;
        w = reinterpret_cast<DEVMODEW*>(out + tail);
        DEVMODEW made;
        ToWide(*dm, &made);
        std::memcpy(w, &made, sizeof made);
        tail += sizeof(DEVMODEW);
      }
      std::memcpy(to + layout.devMode, &w, sizeof w);
    }
  }
  return TRUE;
}

// A DEVNAMES block of UTF-16 names from an ANSI one (offsets in characters).
HGLOBAL WideNames(HGLOBAL ansi) {
  const BYTE* a = static_cast<const BYTE*>(GlobalLock(ansi));
  if (!a) return 0;
  const size_t size = GlobalSize(ansi);
  const DEVNAMES* names = reinterpret_cast<const DEVNAMES*>(a);
  auto at = [&](WORD offset) {
    return offset < size ? Widen(reinterpret_cast<const char*>(a + offset), size - offset) : std::u16string();
  };
  const std::u16string driver = at(names->wDriverOffset), device = at(names->wDeviceOffset),
                       output = at(names->wOutputOffset);
  const WORD isDefault = names->wDefault;
  GlobalUnlock(ansi);
  const size_t chars = 4 + driver.size() + 1 + device.size() + 1 + output.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2 * chars);
  if (!block) return 0;
  WCHAR* w = static_cast<WCHAR*>(GlobalLock(block));
  DEVNAMES* header = reinterpret_cast<DEVNAMES*>(w);
  size_t offset = 4;
  auto put = [&](const std::u16string& s, WORD* field) {
    *field = WORD(offset);
    std::memcpy(w + offset, s.c_str(), 2 * (s.size() + 1));
    offset += s.size() + 1;
  };
  put(driver, &header->wDriverOffset);
  put(device, &header->wDeviceOffset);
  put(output, &header->wOutputOffset);
  header->wDefault = isDefault;
  GlobalUnlock(block);
  return block;
}

// An ANSI DEVNAMES block naming the printer of a wide one (0 when the wide
// block holds no readable printer name).
HGLOBAL AnsiNames(HGLOBAL wide) {
  const BYTE* w = static_cast<const BYTE*>(GlobalLock(wide));
  if (!w) return 0;
  const size_t size = GlobalSize(wide);
  const WORD offset = size >= sizeof(DEVNAMES) ? reinterpret_cast<const DEVNAMES*>(w)->wDeviceOffset : 0;
  std::u16string device;
  for (size_t i = size_t(offset) * 2; offset && i + 1 < size; i += 2) {
    char16_t c = char16_t(w[i] | (w[i + 1] << 8));
    if (!c) break;
    device += c;
  }
  GlobalUnlock(wide);
  if (device.empty()) return 0;
  const std::string name = Narrow(reinterpret_cast<LPCWSTR>(device.c_str()));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVNAMES) + 3 + name.size());
  if (!block) return 0;
  BYTE* a = static_cast<BYTE*>(GlobalLock(block));
  DEVNAMES* header = reinterpret_cast<DEVNAMES*>(a);
  header->wDriverOffset = sizeof(DEVNAMES);
  header->wDeviceOffset = WORD(sizeof(DEVNAMES) + 1);
  std::memcpy(a + header->wDeviceOffset, name.c_str(), name.size() + 1);
  header->wOutputOffset = WORD(header->wDeviceOffset + name.size() + 1);
  GlobalUnlock(block);
  return block;
}

HGLOBAL BlockWith(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}

}  // namespace
}  // namespace print
}  // namespace zk

using namespace zk;
using namespace zk::print;

extern "C" {

BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  std::string name = Narrow(Name);
  DWORD needed = 0, count = 0;
  if (pcReturned) *pcReturned = 0;
  EnumPrintersA(Flags, Name ? &name[0] : nullptr, Level, nullptr, 0, &needed, &count);
  std::vector<BYTE> ansi(needed ? needed : 1);
  if (!EnumPrintersA(Flags, Name ? &name[0] : nullptr, Level, ansi.data(), needed, &needed, &count)) return FALSE;
  if (!WidenRecords(ansi, count, Level, pPrinterEnum, cbBuf, pcbNeeded)) return FALSE;
  if (pcReturned) *pcReturned = count;
  return TRUE;
}

BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW) {
  std::string name = Narrow(pPrinterName);
  return OpenPrinterA(pPrinterName ? &name[0] : nullptr, phPrinter, nullptr);
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  DWORD needed = 0;
  GetPrinterA(hPrinter, Level, nullptr, 0, &needed);
  if (needed == 0) return FALSE;  // the ANSI call said why
  std::vector<BYTE> ansi(needed);
  if (!GetPrinterA(hPrinter, Level, ansi.data(), needed, &needed)) return FALSE;
  return WidenRecords(ansi, 1, Level, pPrinter, cbBuf, pcbNeeded);
}

BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  if (!pcchBuffer) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  char name[256];
  DWORD size = sizeof name;
  if (!GetDefaultPrinterA(name, &size)) return FALSE;
  std::u16string wide = Widen(name, sizeof name);
  const DWORD need = DWORD(wide.size() + 1);
  if (!pszBuffer || *pcchBuffer < need) {
    *pcchBuffer = need;
    return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  std::memcpy(pszBuffer, wide.c_str(), 2 * need);
  *pcchBuffer = need;
  return TRUE;
}

LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  std::string name = Narrow(pDeviceName);
  if (fMode == 0) {
    LONG size = DocumentPropertiesA(hWnd, hPrinter, pDeviceName ? &name[0] : nullptr, nullptr, nullptr, 0);
    return size < 0 ? size : LONG(sizeof(DEVMODEW));
  }
  DEVMODEA in, out;
  std::memset(&out, 0, sizeof out);
  const bool hasIn = (fMode & DM_IN_BUFFER) && ToAnsi(pDevModeInput, &in);
  // The ANSI block goes into a global block of its own, so the ANSI call
  // reads no more of it than the wide block held.
  HGLOBAL inBlock = hasIn ? BlockWith(&in, sizeof in) : HGLOBAL(0);
  DEVMODEA* inPointer = inBlock ? static_cast<DEVMODEA*>(GlobalLock(inBlock)) : nullptr;
  LONG answer = DocumentPropertiesA(hWnd, hPrinter, pDeviceName ? &name[0] : nullptr,
                                    (fMode & DM_OUT_BUFFER) ? &out : nullptr, inPointer,
                                    hasIn ? fMode : (fMode & ~DWORD(DM_IN_BUFFER)));
  if (inBlock) {
    GlobalUnlock(inBlock);
    GlobalFree(inBlock);
  }
  if (answer == IDOK && (fMode & DM_OUT_BUFFER) && pDevModeOutput) ToWide(out, pDevModeOutput);
  return answer;
}

BOOL PrintDlgW(LPPRINTDLGW pPD) {
  if (!pPD || pPD->lStructSize != sizeof(PRINTDLGW)) {
    PRINTDLGA bad{};
    bad.lStructSize = 0;
    return PrintDlgA(&bad);  // sets CDERR_STRUCTSIZE
  }
  PRINTDLGA a;
  static_assert(sizeof a == sizeof *pPD, "the two dialogs share their layout");
  std::memcpy(&a, pPD, sizeof a);
  a.lpPrintTemplateName = nullptr;
  a.lpSetupTemplateName = nullptr;
  HGLOBAL ansiMode = 0, ansiNames = 0;
  if (pPD->hDevMode) {
    DEVMODEA dm;
    const DEVMODEW* w = static_cast<const DEVMODEW*>(GlobalLock(pPD->hDevMode));
    bool ok = ToAnsi(w, &dm);
    GlobalUnlock(pPD->hDevMode);
    if (ok) ansiMode = BlockWith(&dm, sizeof dm);
  }
  if (pPD->hDevNames) ansiNames = AnsiNames(pPD->hDevNames);
  a.hDevMode = ansiMode;
  a.hDevNames = ansiNames;
  if (pPD->hDevNames && !ansiNames) {
    // A names block without a readable printer: refused as the ANSI dialog
    // refuses one.
    a.hDevNames = BlockWith("\0\0\0\0\0\0\0\0", 8);
  }
  if (!PrintDlgA(&a)) {
    if (a.hDevMode) GlobalFree(a.hDevMode);
    if (a.hDevNames) GlobalFree(a.hDevNames);
    return FALSE;
  }
  // The dialog made new ANSI blocks (and freed the ones handed to it): the
  // caller gets wide ones in place of its own.
  DEVMODEW made;
  const DEVMODEA* dm = static_cast<const DEVMODEA*>(GlobalLock(a.hDevMode));
  ToWide(*dm, &made);
  GlobalUnlock(a.hDevMode);
  HGLOBAL wideMode = BlockWith(&made, sizeof made);
  HGLOBAL wideNames = WideNames(a.hDevNames);
  GlobalFree(a.hDevMode);
  GlobalFree(a.hDevNames);
  if (!wideMode || !wideNames) {
    if (wideMode) GlobalFree(wideMode);
    if (wideNames) GlobalFree(wideNames);
    if (a.hDC) DeleteDC(a.hDC);
    return Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
  if (pPD->hDevMode) GlobalFree(pPD->hDevMode);
  if (pPD->hDevNames) GlobalFree(pPD->hDevNames);
  pPD->hDevMode = wideMode;
  pPD->hDevNames = wideNames;
  pPD->hDC = a.hDC;
  pPD->nCopies = a.nCopies;
  pPD->Flags = a.Flags;
  return TRUE;
}

int StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  if (!lpdi || lpdi->cbSize < int(sizeof(DOCINFOW))) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
  if (lpdi->lpszOutput) return Fail(ERROR_NOT_SUPPORTED, SP_ERROR);
  std::string name = Narrow(lpdi->lpszDocName);
  DOCINFOA a{sizeof(DOCINFOA), lpdi->lpszDocName ? name.c_str() : nullptr, nullptr, nullptr, lpdi->fwType};
  return StartDocA(hdc, &a);
}

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
  std::string driver = Narrow(pwszDriver), device = Narrow(pwszDevice), port = Narrow(pszPort);
  DEVMODEA dm;
  const bool hasSettings = ToAnsi(pdm, &dm);
  return CreateDCA(pwszDriver ? driver.c_str() : nullptr, pwszDevice ? device.c_str() : nullptr,
                   pszPort ? port.c_str() : nullptr, hasSettings ? &dm : nullptr);
}

HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
  DEVMODEA dm;
  return ResetDCA(hdc, ToAnsi(lpdm, &dm) ? &dm : nullptr);
}

int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput, const DEVMODEW*) {
  std::string device = Narrow(pDevice), port = Narrow(pPort);
  LPCSTR d = pDevice ? device.c_str() : nullptr, p = pPort ? port.c_str() : nullptr;
  if (fwCapability != DC_PAPERNAMES || !pOutput)
    return DeviceCapabilitiesA(d, p, fwCapability, reinterpret_cast<LPSTR>(pOutput), nullptr);
  const int count = DeviceCapabilitiesA(d, p, fwCapability, nullptr, nullptr);
  if (count <= 0) return count;
  std::vector<char> names(size_t(count) * 64, 0);
  DeviceCapabilitiesA(d, p, fwCapability, names.data(), nullptr);
  for (int i = 0; i < count; ++i) {
    std::u16string w = Widen(names.data() + 64 * i, 63);
    std::memset(pOutput + 64 * i, 0, 128);
    std::memcpy(pOutput + 64 * i, w.data(), 2 * w.size());
  }
  return count;
}

}  // extern "C"
