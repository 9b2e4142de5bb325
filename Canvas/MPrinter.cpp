// The printer of a drawing context: choosing it, its device context and
// settings, logical units, documents and pages, and the printer list.
#include "MPrinter.h"

#include <stdio.h>
#include <string.h>

#include "ZelkError.h"

// The print-dialog record in DialogData carries the state from one job to the next: its settings
// and names blocks outlive Close, while its hDC lasts only as long as the open context. Either
// Open fills the record from kept blocks, a named printer or the print dialog call, and SetOpenDC
// then publishes the context in Hnd and Page. StartPage begins a document on demand, and Close
// unwinds page, mapping, document and context in that order. The size check here stops a build
// whose structure packing differs, such as a 64-bit one.
static_assert(sizeof(PRINTDLGA) == 66, "the print-dialog record keeps its packed 66 bytes");

namespace {

const RECT kEmptyRect = {0, 0, 0, 0};
const int32_t kMaxExtent = 32767;

// A movable block locked for the lifetime of the object.
template <class T>
class Locked {
 public:
  // GlobalLock keeps a count, so locks on one block may nest: Open holds the dialog record while
  // MakeDC locks it again. A null block or failed lock leaves Data null, which callers test before
  // using the arrow.
  explicit Locked(HGLOBAL block) : Block(block), Data(block ? static_cast<T*>(GlobalLock(block)) : nullptr) {}
  ~Locked() {
    if (Data) GlobalUnlock(Block);
  }
  // A copy would unlock the same block a second time, so copying is ruled out.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  T* operator->() const { return Data; }
  T* get() const { return Data; }
  explicit operator bool() const { return Data != nullptr; }

 private:
  HGLOBAL Block;
  T* Data;
};

// Readies the kept dialog data for a new request of either Open; false,
// after the out-of-memory error, when the block cannot be locked.
bool ReadyRequest(Locked<PRINTDLGA>& pd) {
  if (!pd) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  pd->lStructSize = sizeof(PRINTDLGA);
  // With hDC cleared, a context found there after the request must come from that request. The
  // settings and names handles are left alone because both Opens may reuse them.
  pd->hDC = 0;
  return true;
}

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    // Only A to Z are folded, so the answer does not depend on the locale; other bytes must match
    // exactly. A shorter name fails where its zero meets a letter.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// The handle is taken by reference and zeroed, so freeing it again does nothing and tests for a
// kept block stay truthful.
void FreeBlock(HGLOBAL& block) {
  if (block) GlobalFree(block);
  block = 0;
}

// The three names of a DEVNAMES block, each read only inside the block.
struct PrinterNames {
  std::string driver, device, port;
  bool read = false;
};

PrinterNames ReadNames(HGLOBAL block) {
  PrinterNames names;
  Locked<BYTE> bytes(block);
  if (!bytes) return names;
  const size_t size = GlobalSize(block);
  if (size < sizeof(DEVNAMES)) return names;
  const DEVNAMES* header = reinterpret_cast<const DEVNAMES*>(bytes.get());
  auto at = [&](WORD offset, std::string& out) {
    if (offset >= size) return false;
    const char* text = reinterpret_cast<const char*>(bytes.get()) + offset;
    const size_t n = strnlen(text, size - offset);
    if (n == size - offset) return false;  // no terminating zero inside the block
    out.assign(text, n);
    return true;
  };
  // The chain stops at the first bad name, so driver may be filled while read is false; callers
  // must test read first. The strings are copies and outlive the lock.
  names.read = at(header->wDriverOffset, names.driver) && at(header->wDeviceOffset, names.device) &&
               at(header->wOutputOffset, names.port);
  return names;
}

// The names block of a named printer: four words (driver offset 8, printer
// offset, port offset, default flag 0), then the three zero-terminated names.
HGLOBAL BuildNames(const std::string& driver, const std::string& device, const std::string& port) {
  // The 3 counts the terminating zeros. Driver "winspool", printer "Laser" and port "LPT1:" take 8
  // + 8 + 5 + 5 + 3 = 29 bytes, with the names at offsets 8, 17 and 23.
  const size_t size = 8 + driver.size() + device.size() + port.size() + 3;
  // The offsets are stored in 16-bit words, so a larger block could not be addressed.
  if (size > 0xFFFF) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  Locked<BYTE> bytes(block);
  if (!bytes) {
    FreeBlock(block);
    return 0;
  }
  DEVNAMES* header = reinterpret_cast<DEVNAMES*>(bytes.get());
  header->wDriverOffset = 8;
  header->wDeviceOffset = static_cast<WORD>(8 + driver.size() + 1);
  header->wOutputOffset = static_cast<WORD>(header->wDeviceOffset + device.size() + 1);
  header->wDefault = 0;
  char* text = reinterpret_cast<char*>(bytes.get());
  memcpy(text + header->wDriverOffset, driver.c_str(), driver.size() + 1);
  memcpy(text + header->wDeviceOffset, device.c_str(), device.size() + 1);
  memcpy(text + header->wOutputOffset, port.c_str(), port.size() + 1);
  return block;
}

// The names of the printers an enumeration lists at level 1 or 5.
std::vector<std::string> Enumerate(DWORD flags, DWORD level) {
  std::vector<std::string> names;
  DWORD needed = 0, count = 0;
  // The first call has no buffer and only reports the bytes needed; the second fills the list. The
  // records point to strings inside the same buffer, so the names are copied out before it goes.
  EnumPrintersA(flags, nullptr, level, nullptr, 0, &needed, &count);
  if (!needed) return names;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersA(flags, nullptr, level, buffer.data(), needed, &needed, &count)) return names;
  for (DWORD i = 0; i < count; ++i) {
    const char* name = level == 5 ? reinterpret_cast<PRINTER_INFO_5A*>(buffer.data())[i].pPrinterName
                                  : reinterpret_cast<PRINTER_INFO_1A*>(buffer.data())[i].pName;
    names.push_back(name ? name : "");
  }
  return names;
}

}  // namespace

MPrinter::MPrinter()
    : MHandle(TYPE_PRINTER),
      UnitSize(0),
      Page(kEmptyRect),
      PrevMapMode(0),
      PrevViewportExt{0, 0},
      PrevWindowExt{0, 0},
      PageOpen(false),
      DocNumber(0),
      DocOpen(false),
      UnitsSet(false),
      DialogData(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRINTDLGA))),
      PageSizeSet(false) {}

MPrinter::~MPrinter() {
  // Close needs the dialog record to clear its hDC, so it runs before the record and the two
  // blocks it refers to are freed.
  Close();
  if (DialogData) {
    {
      // The inner scope ends this lock before the record's own block is freed.
      Locked<PRINTDLGA> pd(DialogData);
      if (pd) {
        FreeBlock(pd->hDevMode);
        FreeBlock(pd->hDevNames);
      } else {
        ZelkError(ERR_OUT_OF_MEMORY);
      }
    }
    GlobalFree(DialogData);
  }
}

// PageSizeSet, UnitSize and DocNumber are not cleared: paper choice and numbering carry over to
// the next job, while logical units must be set again after reopening.
void MPrinter::ClearJobFlags() { PageOpen = DocOpen = UnitsSet = false; }

bool MPrinter::HasSettings() const {
  Locked<PRINTDLGA> pd(DialogData);
  return pd && pd->hDevMode && pd->hDevNames;
}

std::string MPrinter::PrinterName() const {
  Locked<PRINTDLGA> pd(DialogData);
  if (!pd || !pd->hDevNames) return "";
  PrinterNames names = ReadNames(pd->hDevNames);
  return names.read ? names.device : "";
}

void MPrinter::ForgetSettings() {
  Locked<PRINTDLGA> pd(DialogData);
  if (!pd) return;
  FreeBlock(pd->hDevMode);
  FreeBlock(pd->hDevNames);
}

void MPrinter::SetOpenDC(HDC dc) {
  Hnd = dc;
  Page = kEmptyRect;
  // The corners are inclusive pixels: a resolution of 4800 by 6800 gives a rectangle ending at
  // 4799, 6799.
  if (dc) Page = RECT{0, 0, GetDeviceCaps(dc, HORZRES) - 1, GetDeviceCaps(dc, VERTRES) - 1};
}

// ---- opening

int MPrinter::Open(int32_t orientation, bool dialog, HWND owner) {
  // Close must run before the flags are cleared, since they tell it whether a page or document
  // still has to be ended.
  if (Hnd) Close();
  ClearJobFlags();
  Locked<PRINTDLGA> pd(DialogData);
  if (!ReadyRequest(pd)) return 0;
  pd->Flags = PD_RETURNDC;
  pd->hwndOwner = 0;
  bool made = false;
  if (!dialog) {
    pd->Flags |= PD_RETURNDEFAULT;
    // The kept printer is tried only when no owner window is given. MakeDC sets both the record's
    // hDC and Hnd; if it fails, the default printer is requested below.
    if (!owner && pd->hDevMode && pd->hDevNames) made = MakeDC(orientation) != 0;
    // The default printer is asked for without kept blocks (the dialog
    // refuses a default request that carries them).
    if (!made) {
      FreeBlock(pd->hDevMode);
      FreeBlock(pd->hDevNames);
    }
  } else {
    pd->hwndOwner = owner;
  }
  if (!made) {
    // Cancelling the dialog lands here just like an error, and the kept printer is forgotten in
    // both cases.
    if (!PrintDlgA(pd.get())) {
      FreeBlock(pd->hDevMode);
      FreeBlock(pd->hDevNames);
      pd->hDC = 0;
      return 0;
    }
    // RemakeDC returns at once while Hnd is null, so Hnd is set first. It also updates the
    // record's hDC, which is why SetOpenDC reads that field again below.
    Hnd = pd->hDC;
    if (!dialog && orientation != 0) RemakeDC(orientation);
  }
  SetOpenDC(pd->hDC);
  return Hnd ? 1 : 0;
}

int MPrinter::Open(const char* name, int32_t orientation) {
  if (Hnd) Close();
  ClearJobFlags();
  Locked<PRINTDLGA> pd(DialogData);
  if (!ReadyRequest(pd)) return 0;
  if (pd->hDevNames) {
    PrinterNames kept = ReadNames(pd->hDevNames);
    if (!kept.read) ZelkError(ERR_OUT_OF_MEMORY);
    // Settings belong to one printer, so they are reused only when the kept name matches;
    // otherwise both blocks go. A null name is compared as an empty one.
    if (!kept.read || !SameNameIgnoringCase(kept.device.c_str(), name ? name : "")) {
      FreeBlock(pd->hDevMode);
      FreeBlock(pd->hDevNames);
    }
  }
  if (!pd->hDevNames) {
    // Settings without names are of no use, and the handle would be lost when BuildPrinterSettings
    // overwrites it.
    FreeBlock(pd->hDevMode);
    if (name) BuildPrinterSettings(name, orientation, pd->hDevMode, pd->hDevNames);
  }
  if (!pd->hDevNames) {
    pd->Flags = PD_RETURNDC | PD_RETURNDEFAULT;
    pd->hwndOwner = 0;
    if (!PrintDlgA(pd.get())) {
      FreeBlock(pd->hDevMode);
      FreeBlock(pd->hDevNames);
      pd->hDC = 0;
      return 0;
    }
  } else {
    // The result needs no test: ReadyRequest cleared hDC, so after a failure SetOpenDC receives
    // null and Open answers 0.
    MakeDC(orientation);
  }
  SetOpenDC(pd->hDC);
  return Hnd ? 1 : 0;
}

int MPrinter::BuildPrinterSettings(const char* name, int32_t orientation, HGLOBAL& settings, HGLOBAL& names) {
  HANDLE printer = 0;
  if (!OpenPrinterA(const_cast<LPSTR>(name), &printer, nullptr)) return 0;
  int answer = 0;
  // Called with mode 0, this returns the size of the whole settings block, which includes the
  // driver's private data and so may exceed sizeof(DEVMODEA). An error is negative and leaves mode
  // null.
  LONG size = DocumentPropertiesA(0, printer, const_cast<LPSTR>(name), nullptr, nullptr, 0);
  HGLOBAL mode = size >= static_cast<LONG>(sizeof(DEVMODEA)) ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size) : 0;
  bool filled = false;
  {
    Locked<DEVMODEA> dm(mode);
    if (dm && DocumentPropertiesA(0, printer, const_cast<LPSTR>(name), dm.get(), nullptr, DM_OUT_BUFFER) == IDOK) {
      filled = true;
      if (orientation != 0) {
        dm->dmOrientation = static_cast<short>(orientation);
        dm->dmFields = DM_ORIENTATION;
      }
    }
  }
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (filled && needed && GetPrinterA(printer, 2, info.data(), needed, &needed)) {
    const PRINTER_INFO_2A* p = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    HGLOBAL block = BuildNames(p->pDriverName ? p->pDriverName : "", p->pPrinterName ? p->pPrinterName : "",
                               p->pPortName ? p->pPortName : "");
    if (block) {
      // Both blocks pass to the caller together or not at all. Zeroing mode keeps the FreeBlock
      // below from freeing what was just handed over; on other paths that call releases it.
      settings = mode;
      names = block;
      mode = 0;
      answer = 1;
    }
  }
  FreeBlock(mode);
  ClosePrinter(printer);
  return answer;
}

// The settings' paper bits: by width and length once a page size was set,
// else by the paper-size field.
static void ChoosePaperFields(DEVMODEA& dm, bool bySize) {
  if (bySize) {
    dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    dm.dmFields &= ~static_cast<DWORD>(DM_PAPERSIZE);
  } else {
    dm.dmFields |= DM_PAPERSIZE;
    dm.dmFields &= ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
  }
}

// An earlier context is neither checked nor deleted, so callers release it first, and they call
// SetOpenDC afterwards to refresh Page. A nonzero orientation is written into the kept settings
// and so lasts beyond this context.
int MPrinter::MakeDC(int32_t orientation) {
  Locked<PRINTDLGA> pd(DialogData);
  if (!pd || !pd->hDevMode || !pd->hDevNames) return 0;
  PrinterNames names = ReadNames(pd->hDevNames);
  Locked<DEVMODEA> dm(pd->hDevMode);
  if (!names.read || !dm) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  if (orientation != 0) {
    dm->dmOrientation = static_cast<short>(orientation);
    dm->dmFields |= DM_ORIENTATION;
  }
  ChoosePaperFields(*dm.get(), PageSizeSet);
  HDC dc = CreateDCA(names.driver.c_str(), names.device.c_str(), names.port.c_str(), dm.get());
  if (!dc) return 0;
  pd->hDC = dc;
  Hnd = dc;
  return 1;
}

int MPrinter::RemakeDC(int32_t orientation) {
  if (!Hnd) return 0;
  if (orientation == 0) return 1;
  Locked<PRINTDLGA> pd(DialogData);
  if (!pd || !pd->hDevMode || !pd->hDevNames) return 0;
  PrinterNames names = ReadNames(pd->hDevNames);
  Locked<DEVMODEA> dm(pd->hDevMode);
  if (!names.read || !dm) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  // The old context is deleted only after names and settings have been read, so a failure above
  // leaves it open and usable.
  DeleteDC(GetDC());
  Hnd = 0;
  pd->hDC = 0;
  dm->dmOrientation = static_cast<short>(orientation);
  dm->dmFields |= DM_ORIENTATION;
  if (PageSizeSet) {
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    // A paper size of 0 tells the driver to go by width and length. MakeDC instead clears the
    // paper-size bit.
    dm->dmPaperSize = 0;
  } else {
    ChoosePaperFields(*dm.get(), false);
  }
  HDC dc = CreateDCA(names.driver.c_str(), names.device.c_str(), names.port.c_str(), dm.get());
  pd->hDC = dc;
  Hnd = dc;
  if (!dc) return 0;
  SetOpenDC(dc);
  if (UnitsSet && UnitSize > 0) {
    UnitsSet = false;  // the new DC has its own mapping to remember
    SetLogicalUnitSize(UnitSize);
  }
  return 1;
}

int MPrinter::SetPageSize(int32_t width, int32_t length) {
  int32_t orientation = 0;
  {
    Locked<PRINTDLGA> pd(DialogData);
    if (!pd || !pd->hDevMode || !pd->hDevNames) return 0;
    Locked<DEVMODEA> dm(pd->hDevMode);
    if (!dm) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return 0;
    }
    dm->dmPaperWidth = static_cast<short>(width);
    dm->dmPaperLength = static_cast<short>(length);
    // The stored orientation is read back so that the new context below keeps it.
    orientation = dm->dmOrientation;
  }
  // This is set before MakeDC, which chooses the paper bits by it. With no open context the size
  // simply waits in the kept settings for the next Open.
  PageSizeSet = true;
  if (!Hnd) return 1;
  if (PageOpen) EndPage();
  if (DocOpen) {
    EndDoc(GetDC());
    DocOpen = false;
  }
  const bool units = UnitsSet;
  // Clearing the flag makes SetLogicalUnitSize treat the new context as a first call and save that
  // context's own mapping.
  UnitsSet = false;
  DeleteDC(GetDC());
  Hnd = 0;
  {
    Locked<PRINTDLGA> pd(DialogData);
    if (pd) pd->hDC = 0;
  }
  if (MakeDC(orientation)) SetOpenDC(GetDC());
  if (Hnd && units && UnitSize > 0) SetLogicalUnitSize(UnitSize);
  return 1;
}

// ---- logical units

void MPrinter::SetLogicalUnitSize(double millimetres) {
  if (!Hnd) return;
  HDC dc = GetDC();
  // The earlier mapping is saved on the first call only. StartPage repeats this call for its
  // pages, and saving again would replace the original values that Close restores.
  const bool first = !UnitsSet;
  UnitSize = millimetres;
  UnitsSet = true;
  int32_t w = GetDeviceCaps(dc, HORZRES) - 1;
  int32_t h = GetDeviceCaps(dc, VERTRES) - 1;
  Page = RECT{0, 0, w, h};
  const int32_t widthMm = GetDeviceCaps(dc, HORZSIZE), heightMm = GetDeviceCaps(dc, VERTSIZE);
  if (widthMm <= 0 || heightMm <= 0) return;
  // The ratio vx / w is pixels per logical unit. For an area 200 mm and 4801 pixels each way and a
  // 1 mm unit, vx is 4800 * 4800 / 200 = 115200; two halvings give 28800 over 1200, still 24
  // pixels per unit.
  double vx = double(w) * w * millimetres / widthMm;
  double vy = double(h) * h * millimetres / heightMm;
  // The mode comes first because extents are ignored in the default text mode, and the isotropic
  // mode wants the window extent set before the viewport.
  const int previousMode = SetMapMode(dc, MM_ISOTROPIC);
  if (first) PrevMapMode = previousMode;
  while (vx > kMaxExtent || vy > kMaxExtent) {
    vx /= 2;
    vy /= 2;
    w /= 2;
    h /= 2;
  }
  SIZE window = {0, 0}, viewport = {0, 0};
  SetWindowExtEx(dc, w, h, &window);
  SetViewportExtEx(dc, static_cast<int32_t>(vx + 0.5), static_cast<int32_t>(vy + 0.5), &viewport);
  if (first) {
    PrevWindowExt = window;
    PrevViewportExt = viewport;
  }
  // The rectangle is converted as two points. It was reset to pixels above, so a repeated call
  // does not convert it twice.
  DPtoLP(dc, reinterpret_cast<POINT*>(&Page), 2);
}

// ---- documents and pages

int MPrinter::StartPage() {
  if (!Hnd) return 0;
  if (PageOpen) EndPage();
  HDC dc = GetDC();
  if (!DocOpen) {
    // The number rises before StartDocA is tried, so a failed start uses one up as well.
    ++DocNumber;
    char name[32];
    snprintf(name, sizeof name, "MPrinter = %d", static_cast<int>(DocNumber));
    DOCINFOA info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = name;
    if (StartDocA(dc, &info) > 0)
      DocOpen = true;
    else
      return 0;
  }
  const int started = ::StartPage(dc);
  if (started >= 1) PageOpen = true;
  // Starting a page can reset a context's attributes on some Windows systems, so the mapping is
  // applied again.
  if (PageOpen && DocOpen && UnitsSet && UnitSize > 0) SetLogicalUnitSize(UnitSize);
  return started;
}

int MPrinter::EndPage() {
  if (!Hnd || !PageOpen) return 0;
  // The flag is cleared before the system call, so a page whose ending fails is not ended a second
  // time by Close.
  PageOpen = false;
  return ::EndPage(GetDC());
}

void MPrinter::Close() {
  if (!Hnd) return;
  HDC dc = GetDC();
  if (PageOpen) EndPage();
  if (UnitsSet) {
    SetMapMode(dc, PrevMapMode);
    SetWindowExtEx(dc, PrevWindowExt.cx, PrevWindowExt.cy, nullptr);
    SetViewportExtEx(dc, PrevViewportExt.cx, PrevViewportExt.cy, nullptr);
    UnitsSet = false;
  }
  if (DocOpen) {
    EndDoc(dc);
    DocOpen = false;
  }
  DeleteDC(dc);
  {
    Locked<PRINTDLGA> pd(DialogData);
    // The record holds the same handle as Hnd, so it must not keep it after DeleteDC. Its settings
    // and names stay for the next Open.
    if (pd) pd->hDC = 0;
  }
  Hnd = 0;
  Page = kEmptyRect;
}

// ---- what the printer offers

int32_t MPrinter::GetPageOrient() {
  if (!HasSettings()) {
    // Opening and closing the default printer leaves its settings and names in the record, which
    // is all that is needed here. If that fails, the answer is 0.
    Open(0, false, 0);
    Close();
  }
  Locked<PRINTDLGA> pd(DialogData);
  if (!pd || !pd->hDevMode) return 0;
  Locked<DEVMODEA> dm(pd->hDevMode);
  if (!dm) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  return dm->dmOrientation;
}

bool MPrinter::SetupPage() {
  if (!HasSettings()) {
    Open(0, false, 0);
    Close();
  }
  Locked<PRINTDLGA> pd(DialogData);
  if (!pd || !pd->hDevMode || !pd->hDevNames) return false;
  PrinterNames names = ReadNames(pd->hDevNames);
  if (!names.read) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  HANDLE printer = 0;
  if (!OpenPrinterA(const_cast<LPSTR>(names.device.c_str()), &printer, nullptr)) return false;
  bool confirmed = false;
  {
    Locked<DEVMODEA> dm(pd->hDevMode);
    if (dm) {
      DEVMODEA given = *dm.get();
      // The choices are written into the kept block, so they take effect with the next context
      // made from it; one already open is not changed. Cancelling gives false.
      confirmed = DocumentPropertiesA(0, printer, const_cast<LPSTR>(names.device.c_str()), dm.get(), &given,
                                      DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT) == IDOK;
    }
  }
  ClosePrinter(printer);
  return confirmed;
}

std::vector<std::pair<std::string, bool>> MPrinter::ListPrinters(bool& defaultKnown) {
  std::vector<std::string> names = Enumerate(PRINTER_ENUM_LOCAL, 5);
  for (std::string& n : Enumerate(PRINTER_ENUM_CONNECTIONS, 1)) names.push_back(n);
  std::vector<std::pair<std::string, bool>> list;
  defaultKnown = true;
  if (names.empty()) return list;
  std::string defaultName;
  {
    // A separate object asks for the default printer, so this one keeps its own context and
    // settings. If the request fails, the name is empty and no entry is marked.
    MPrinter probe;
    probe.Open(0, false, 0);
    defaultName = probe.PrinterName();
    probe.Close();
  }
  defaultKnown = !defaultName.empty();
  for (const std::string& n : names)
    list.emplace_back(n, defaultKnown && SameNameIgnoringCase(n.c_str(), defaultName.c_str()));
  return list;
}
