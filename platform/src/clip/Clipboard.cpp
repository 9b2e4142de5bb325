// The clipboard: one list of {format, handle} for the process, the forms
// made from each other on demand, registered format names, and the hand-off
// of text to an external clipboard.
//
// Made forms are added to the list as the clipboard's own data the first
// time they are asked for; setting any form of a group (text, bitmap,
// picture) drops the forms made from the old data of that group.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../LastError.h"
#include "../gdi/DibFormat.h"
#include "ExternalTextClipboard.h"

namespace zk {
namespace clip {

namespace {

// Implements the Win32 clipboard calls for the threads of one process, over a single state object
// guarded by its lock. A thread opens the clipboard, which may first pull in outside text, then
// empties, sets or reads it, and closes it, which may send text out. Reading goes from Find to
// CanMake to Make, and a made form joins the list so that the next read returns the same handle.
// Emptying, setting, reading and enumerating fail unless the calling thread has the clipboard
// open; counting, availability tests and format names need no open clipboard.
constexpr UINT kFirstRegistered = 0xC000;

// The list owns data: it is released through FreeData, and format decides which release call is
// used, so the two fields must agree.
struct Entry {
  UINT format;
  HANDLE data;
  bool made;  // made from another form, not put there by SetClipboardData
};

// Everything here is read and written under lock. Being open is a matter of openThread, not of
// holding the lock, which is taken only for the length of a call.
struct ClipboardState {
  std::recursive_mutex lock;
  DWORD openThread = 0;  // 0 while closed
  HWND openWindow = 0;
  bool changed = false;  // set or emptied since it was opened
  // Set by EmptyClipboard from openWindow and cleared when outside text is taken in;
  // SetClipboardData leaves it alone.
  HWND owner = 0;
  std::vector<Entry> entries;          // in the order they came
  std::vector<std::u16string> names;   // registered formats from 0xC000
  // Not owned, and may be null.
  ExternalTextClipboard* external = nullptr;
};

// The object is allocated once and never deleted, so it stays valid for calls made from
// destructors that run at process exit.
ClipboardState& State() {
  static ClipboardState* s = new ClipboardState;
  return *s;
}

using Guard = std::lock_guard<std::recursive_mutex>;

enum class Group { None, Text, Bitmap, Picture };

// The groups matter when data is set: made entries of the same group go stale together. A palette
// counts as a bitmap form because it is made from the DIB's colour table.
Group GroupOf(UINT f) {
  switch (f) {
    case CF_TEXT: case CF_OEMTEXT: case CF_UNICODETEXT: return Group::Text;
    case CF_DIB: case CF_BITMAP: case CF_PALETTE: return Group::Bitmap;
    case CF_METAFILEPICT: case CF_ENHMETAFILE: return Group::Picture;
    default: return Group::None;
  }
}

// Releases a handle by the kind of object its format stands for. Formats not named here,
// registered ones included, are taken to be global memory. A null handle is allowed and does
// nothing.
void FreeData(UINT format, HANDLE h) {
  if (!h) return;
  switch (format) {
    case CF_BITMAP: case CF_PALETTE: DeleteObject(h); return;
    case CF_ENHMETAFILE: DeleteEnhMetaFile(h); return;
    case CF_METAFILEPICT: {
      // The block holds a metafile handle that GlobalFree knows nothing of, so the metafile is
      // deleted first. A block too short for the struct is freed without being read.
      if (GlobalSize(h) >= sizeof(METAFILEPICT)) {
        auto* p = static_cast<METAFILEPICT*>(GlobalLock(h));
        if (p) {
          DeleteMetaFile(p->hMF);
          GlobalUnlock(h);
        }
      }
      GlobalFree(h);
      return;
    }
    default: GlobalFree(h); return;
  }
}

// The pointer goes into the entries vector, so it is dead as soon as an entry is added or the list
// is swapped.
Entry* Find(ClipboardState& s, UINT f) {
  for (Entry& e : s.entries)
    if (e.format == f) return &e;
  return nullptr;
}

// Gives 0 both for a format that is not listed and for one listed with a null handle, so neither
// can serve as the source of a made form.
HANDLE DataOf(ClipboardState& s, UINT f) {
  Entry* e = Find(s, f);
  return e ? e->data : HANDLE(0);
}

bool OpenedHere(ClipboardState& s) { return s.openThread != 0 && s.openThread == GetCurrentThreadId(); }

// ---- Text ------------------------------------------------------------------------

// The text of a block, up to its first 0 or its end.
bool BlockText(UINT f, HGLOBAL h, std::u16string* out) {
  SIZE_T size = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return false;
  if (f == CF_UNICODETEXT) {
    // Whole units only: a block of 7 bytes gives at most 3 units, and the odd byte is ignored.
    const size_t n = size / 2;
    out->clear();
    for (size_t i = 0; i < n; ++i) {
      char16_t c;
      // Copied bytewise, so the block needs no particular alignment.
      std::memcpy(&c, p + 2 * i, 2);
      if (!c) break;
      out->push_back(c);
    }
  } else {
    // The scan is bounded by the block size, so text without a closing 0 is read up to the end of
    // the block and no further.
    size_t n = 0;
    while (n < size && p[n]) ++n;
    std::vector<WCHAR> w(n + 1, 0);
    // Empty text skips the call, since MultiByteToWideChar treats a length of 0 as an error. A
    // failed conversion also ends as empty text, and BlockText still answers true.
    int got = n ? MultiByteToWideChar(f == CF_OEMTEXT ? CP_OEMCP : CP_ACP, 0, p, int(n), w.data(), int(n)) : 0;
    out->assign(reinterpret_cast<const char16_t*>(w.data()), size_t(std::max(got, 0)));
  }
  GlobalUnlock(h);
  return true;
}

HGLOBAL TextBlock(UINT f, const std::u16string& text) {
  if (f == CF_UNICODETEXT) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    if (!h) return 0;
    char* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, text.data(), text.size() * 2);
    GlobalUnlock(h);
    return h;
  }
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!h) return 0;
  char* p = static_cast<char*>(GlobalLock(h));
  if (!text.empty())
    WideCharToMultiByte(f == CF_OEMTEXT ? CP_OEMCP : CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()),
                        int(text.size()), p, int(text.size()), nullptr, nullptr);
  GlobalUnlock(h);
  return h;
}

const UINT kTextForms[3] = {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT};

// The form the text group's data came in (not made), or 0.
UINT TextSource(ClipboardState& s) {
  // Data that was set wins over made data, which may have lost characters in a code page. Among
  // set forms Unicode comes first: with CF_TEXT and CF_UNICODETEXT both set, CF_OEMTEXT is made
  // from the Unicode one.
  for (UINT f : kTextForms) {
    Entry* e = Find(s, f);
    if (e && e->data && !e->made) return f;
  }
  for (UINT f : kTextForms)
    if (DataOf(s, f)) return f;
  return 0;
}

// False when there is no text form with data or its block cannot be locked; text that is present
// but empty gives true.
bool TextOf(ClipboardState& s, std::u16string* text) {
  UINT src = TextSource(s);
  return src && BlockText(src, DataOf(s, src), text);
}

// ---- Bitmaps -----------------------------------------------------------------------

HGLOBAL DibOfBitmap(HBITMAP bm, HPALETTE pal) {
  BITMAP b{};
  if (!GetObjectA(bm, sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0) return 0;
  // Rounds the depth up to one that the DIB is built with: 16 bits per pixel becomes 24, which
  // needs no colour masks after the header.
  int bpp = b.bmBitsPixel <= 1 ? 1 : b.bmBitsPixel <= 4 ? 4 : b.bmBitsPixel <= 8 ? 8 : b.bmBitsPixel <= 24 ? 24 : 32;
  // Up to 8 bits the table has one 4-byte entry for each possible pixel value, so 4 bits give 16
  // entries or 64 bytes. Deeper bitmaps have no table.
  const size_t table = bpp <= 8 ? (size_t(1) << bpp) : 0;
  // DIB rows are padded to 4 bytes. A row 10 pixels wide at 24 bits is 240 bits; (240 + 31) / 32
  // is 8, times 4 is 32 bytes for 30 bytes of pixels.
  const size_t row = ((size_t(b.bmWidth) * size_t(bpp) + 31) / 32) * 4;
  HGLOBAL h = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + table * 4 + row * size_t(b.bmHeight));
  if (!h) return 0;
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  auto* bi = reinterpret_cast<BITMAPINFO*>(p);
  bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi->bmiHeader.biWidth = b.bmWidth;
  // A positive height makes the DIB bottom-up.
  bi->bmiHeader.biHeight = b.bmHeight;
  bi->bmiHeader.biPlanes = 1;
  bi->bmiHeader.biBitCount = WORD(bpp);
  bi->bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(0);
  // The palette matters only for an indexed result, where GetDIBits fills the colour table through
  // the palette selected in the DC. It is put back before the DC is deleted.
  HGDIOBJ oldPal = pal && bpp <= 8 ? SelectPalette(dc, pal, FALSE) : HGDIOBJ(0);
  int lines = GetDIBits(dc, bm, 0, UINT(b.bmHeight), p + sizeof(BITMAPINFOHEADER) + table * 4, bi, DIB_RGB_COLORS);
  if (oldPal) SelectPalette(dc, oldPal, FALSE);
  DeleteDC(dc);
  GlobalUnlock(h);
  // Anything less than all rows counts as failure, so no partly filled DIB reaches the list.
  if (lines != b.bmHeight) {
    GlobalFree(h);
    return 0;
  }
  return h;
}

// Gives a bitmap that suits the display, with the DIB's pixels converted into it. The DIB block
// stays locked until CreateDIBitmap has read it, and remains the property of its own entry.
HBITMAP BitmapOfDib(HGLOBAL h) {
  const void* p = GlobalLock(h);
  if (!p) return 0;
  gdi::DibInfo dib;
  HBITMAP bm = 0;
  if (gdi::ReadDibInfo(p, DIB_RGB_COLORS, &dib)) {
    // In a packed DIB the pixels follow the header and colour table directly, so their offset is
    // the sum of the two sizes.
    const uint8_t* bits = static_cast<const uint8_t*>(p) + dib.headerSize + dib.tableBytes;
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    bm = CreateDIBitmap(screen, static_cast<const BITMAPINFOHEADER*>(p), CBM_INIT, bits,
                        static_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS);
    DeleteDC(screen);
  }
  GlobalUnlock(h);
  return bm;
}

// The palette of a DIB's colour table (1, 4 and 8 bits only).
HPALETTE PaletteOfDib(HGLOBAL h) {
  const void* p = GlobalLock(h);
  if (!p) return 0;
  gdi::DibInfo dib;
  HPALETTE pal = 0;
  if (gdi::ReadDibInfo(p, DIB_RGB_COLORS, &dib) && dib.Indexed() && !dib.colors.empty()) {
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
    std::vector<uint8_t> bytes(sizeof(LOGPALETTE) + dib.colors.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(dib.colors.size());
    for (size_t i = 0; i < dib.colors.size(); ++i) {
      uint32_t rgb = dib.colors[i];
      // The colour is held as 0xRRGGBB while PALETTEENTRY wants red first: 0xFF8000 becomes red
      // 255, green 128, blue 0.
      lp->palPalEntry[i] = PALETTEENTRY{BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb), 0};
    }
    pal = CreatePalette(lp);
  }
  GlobalUnlock(h);
  return pal;
}

// Uses the same test as PaletteOfDib, so that CanMake offers CF_PALETTE only for a DIB which has
// colours to make it from. Keep the two conditions alike.
bool DibIsIndexed(HGLOBAL h) {
  const void* p = GlobalLock(h);
  if (!p) return false;
  gdi::DibInfo dib;
  bool indexed = gdi::ReadDibInfo(p, DIB_RGB_COLORS, &dib) && dib.Indexed() && !dib.colors.empty();
  GlobalUnlock(h);
  return indexed;
}

// ---- Pictures ----------------------------------------------------------------------

HGLOBAL PictOfEnh(HENHMETAFILE emf) {
  // The first call only asks for the size; the second must fill exactly that many bytes.
  UINT size = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, 0);
  if (!size) return 0;
  std::vector<BYTE> bits(size);
  if (GetWinMetaFileBits(emf, size, bits.data(), MM_ANISOTROPIC, 0) != size) return 0;
  HMETAFILE mf = SetMetaFileBitsEx(size, bits.data());
  if (!mf) return 0;
  ENHMETAHEADER hd{};
  GetEnhMetaFileHeader(emf, sizeof hd, &hd);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(METAFILEPICT));
  // Until the block holds it, the metafile belongs to nobody else, so it has to be deleted here.
  // Afterwards FreeData deletes it along with the block.
  if (!h) {
    DeleteMetaFile(mf);
    return 0;
  }
  auto* p = static_cast<METAFILEPICT*>(GlobalLock(h));
  *p = METAFILEPICT{MM_ANISOTROPIC, hd.rclFrame.right - hd.rclFrame.left, hd.rclFrame.bottom - hd.rclFrame.top, mf};
  GlobalUnlock(h);
  return h;
}

HENHMETAFILE EnhOfPict(HGLOBAL h) {
  if (GlobalSize(h) < sizeof(METAFILEPICT)) return 0;
  auto* p = static_cast<METAFILEPICT*>(GlobalLock(h));
  if (!p) return 0;
  // The struct is copied so the block can be unlocked at once. The metafile in it still belongs to
  // the clipboard entry and is only read here.
  METAFILEPICT pict = *p;
  GlobalUnlock(h);
  UINT size = GetMetaFileBitsEx(pict.hMF, 0, nullptr);
  if (!size) return 0;
  std::vector<BYTE> bits(size);
  GetMetaFileBitsEx(pict.hMF, size, bits.data());
  return SetWinMetaFileBits(size, bits.data(), 0, &pict);
}

// ---- Made forms --------------------------------------------------------------------

bool CanMake(ClipboardState& s, UINT f) {
  switch (f) {
    case CF_TEXT: case CF_OEMTEXT: case CF_UNICODETEXT: return TextSource(s) != 0;
    case CF_DIB: return DataOf(s, CF_BITMAP) != 0;
    case CF_BITMAP: return DataOf(s, CF_DIB) != 0;
    case CF_PALETTE: {
      HANDLE dib = DataOf(s, CF_DIB);
      return dib && DibIsIndexed(dib);
    }
    case CF_METAFILEPICT: return DataOf(s, CF_ENHMETAFILE) != 0;
    case CF_ENHMETAFILE: return DataOf(s, CF_METAFILEPICT) != 0;
    default: return false;
  }
}

// Expects CanMake to have said yes. The new handle is not yet on the list, and the caller has to
// add it or free it.
HANDLE Make(ClipboardState& s, UINT f) {
  switch (f) {
    case CF_TEXT: case CF_OEMTEXT: case CF_UNICODETEXT: {
      std::u16string text;
      return TextOf(s, &text) ? TextBlock(f, text) : HANDLE(0);
    }
    case CF_DIB: return DibOfBitmap(DataOf(s, CF_BITMAP), DataOf(s, CF_PALETTE));
    case CF_BITMAP: return BitmapOfDib(DataOf(s, CF_DIB));
    case CF_PALETTE: return PaletteOfDib(DataOf(s, CF_DIB));
    case CF_METAFILEPICT: return PictOfEnh(DataOf(s, CF_ENHMETAFILE));
    case CF_ENHMETAFILE: return EnhOfPict(DataOf(s, CF_METAFILEPICT));
    default: return 0;
  }
}

const UINT kMadeOrder[] = {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT, CF_DIB, CF_BITMAP, CF_PALETTE,
                           CF_METAFILEPICT, CF_ENHMETAFILE};

// Every format one can ask for: those on the list, then those that can be made.
std::vector<UINT> Formats(ClipboardState& s) {
  std::vector<UINT> out;
  for (const Entry& e : s.entries) out.push_back(e.format);
  // The Find test keeps a format from appearing twice once it has been made. With only
  // CF_UNICODETEXT set, the result is CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT.
  for (UINT f : kMadeOrder)
    if (!Find(s, f) && CanMake(s, f)) out.push_back(f);
  return out;
}

// The list is emptied before the first handle is released, so it never holds a handle that has
// been freed.
void EmptyEntries(ClipboardState& s) {
  std::vector<Entry> old;
  old.swap(s.entries);
  for (const Entry& e : old) FreeData(e.format, e.data);
}

// Case is ignored for the letters a to z only; other characters must match exactly.
bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char16_t(x - 32);
    if (y >= 'a' && y <= 'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The number is the name's place in the list plus 0xC000, so names are only ever appended:
// removing or reordering them would change numbers already handed out. A name that differs only in
// case gets the existing number, and the first spelling is kept.
UINT Register(const std::u16string& name) {
  if (name.empty()) return Fail(ERROR_INVALID_PARAMETER, 0u);
  ClipboardState& s = State();
  Guard g(s.lock);
  for (size_t i = 0; i < s.names.size(); ++i)
    if (SameName(s.names[i], name)) return kFirstRegistered + UINT(i);
  // With at most 0x3FFF names, the last number is 0xC000 + 0x3FFE = 0xFFFE.
  if (s.names.size() >= 0x3FFF) return Fail(ERROR_NOT_ENOUGH_MEMORY, 0u);
  s.names.push_back(name);
  return kFirstRegistered + UINT(s.names.size() - 1);
}

bool NameOf(UINT format, std::u16string* out) {
  ClipboardState& s = State();
  Guard g(s.lock);
  if (format < kFirstRegistered || format - kFirstRegistered >= s.names.size()) return false;
  *out = s.names[format - kFirstRegistered];
  return true;
}

}  // namespace

void SetExternalTextClipboard(ExternalTextClipboard* external) {
  ClipboardState& s = State();
  Guard g(s.lock);
  s.external = external;
}

}  // namespace clip
}  // namespace zk

using namespace zk;
using namespace zk::clip;

extern "C" {

BOOL OpenClipboard(HWND hWndNewOwner) {
  ClipboardState& s = State();
  ExternalTextClipboard* external = nullptr;
  {
    Guard g(s.lock);
    // Only another thread is refused. The thread that has the clipboard open may open it again,
    // with a new window.
    if (s.openThread && s.openThread != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    s.openThread = GetCurrentThreadId();
    s.openWindow = hWndNewOwner;
    s.changed = false;
    external = s.external;
  }
  std::u16string text;
  // Runs after openThread is set, so other threads cannot open the clipboard while the lock is
  // released for the call.
  if (external && external->Fetch(&text)) {
    HGLOBAL h = TextBlock(CF_UNICODETEXT, text);
    Guard g(s.lock);
    // Outside text replaces all formats, not just text. changed stays false, so closing without a
    // further change does not send the same text back. If the block could not be allocated, the
    // clipboard is left empty.
    EmptyEntries(s);
    s.owner = 0;
    if (h) s.entries.push_back(Entry{CF_UNICODETEXT, h, false});
  }
  return TRUE;
}

BOOL CloseClipboard(void) {
  ClipboardState& s = State();
  ExternalTextClipboard* external = nullptr;
  std::u16string text;
  bool publish = false;
  {
    Guard g(s.lock);
    if (!OpenedHere(s)) return Fail(ERROR_CLIPBOARD_NOT_OPEN, FALSE);
    s.openThread = 0;
    s.openWindow = 0;
    external = s.external;
    if (external && s.changed) {
      publish = true;
      // The text is copied while the lock is held, because once it is released another thread may
      // open the clipboard and free the entries.
      TextOf(s, &text);  // no text: the empty text
    }
    s.changed = false;
  }
  if (publish) external->Publish(text);
  return TRUE;
}

BOOL EmptyClipboard(void) {
  ClipboardState& s = State();
  Guard g(s.lock);
  if (!OpenedHere(s)) return Fail(ERROR_CLIPBOARD_NOT_OPEN, FALSE);
  EmptyEntries(s);
  // The window given to OpenClipboard becomes the owner here, not on opening.
  s.owner = s.openWindow;
  s.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  ClipboardState& s = State();
  Guard g(s.lock);
  if (!OpenedHere(s)) return Fail(ERROR_CLIPBOARD_NOT_OPEN, HANDLE(0));
  if (uFormat == 0) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  Group group = GroupOf(uFormat);
  std::vector<Entry> kept;
  for (const Entry& e : s.entries) {
    // Drops the old entry of this format and the made entries of its group. Forms that were set
    // explicitly stay: after CF_DIB, setting CF_BITMAP keeps the DIB but drops a made CF_PALETTE.
    bool replaced = e.format == uFormat || (group != Group::None && e.made && GroupOf(e.format) == group);
    if (!replaced) {
      // A caller may set a handle it got from this clipboard; freeing it here would leave the new
      // entry with a dead handle.
      kept.push_back(e);
    } else if (e.data != hMem) {
      FreeData(e.format, e.data);
    }
  }
  // A null handle is listed too. The format then counts as available, but reading it gives null
  // and nothing is made in its place.
  kept.push_back(Entry{uFormat, hMem, false});
  s.entries.swap(kept);
  s.changed = true;
  return hMem;
}

// The returned handle stays the clipboard's property, and the caller must not free it. It is valid
// until its entry is replaced, dropped or emptied.
HANDLE GetClipboardData(UINT uFormat) {
  ClipboardState& s = State();
  Guard g(s.lock);
  if (!OpenedHere(s)) return Fail(ERROR_CLIPBOARD_NOT_OPEN, HANDLE(0));
  if (Entry* e = Find(s, uFormat)) return e->data;
  if (!CanMake(s, uFormat)) return 0;
  HANDLE h = Make(s, uFormat);
  // A failed conversion is not recorded, so the next request tries again.
  if (h) s.entries.push_back(Entry{uFormat, h, true});
  return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& s = State();
  Guard g(s.lock);
  return Find(s, format) || CanMake(s, format) ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format) {
  ClipboardState& s = State();
  Guard g(s.lock);
  if (!OpenedHere(s)) return Fail(ERROR_CLIPBOARD_NOT_OPEN, 0u);
  std::vector<UINT> all = Formats(s);
  // Returning 0 means both the end of the list and failure; clearing the last error lets the
  // caller tell them apart.
  SetLastError(NO_ERROR);
  if (format == 0) return all.empty() ? 0 : all[0];
  auto it = std::find(all.begin(), all.end(), format);
  // A format that is not in the list ends the enumeration just as the last one does.
  if (it == all.end() || ++it == all.end()) return 0;
  return *it;
}

int CountClipboardFormats(void) {
  ClipboardState& s = State();
  Guard g(s.lock);
  return int(Formats(s).size());
}

UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) {
  if (!lpszFormat) return Fail(ERROR_INVALID_PARAMETER, 0u);
  return Register(std::u16string(reinterpret_cast<const char16_t*>(lpszFormat)));
}

UINT RegisterClipboardFormatA(LPCSTR lpszFormat) {
  if (!lpszFormat) return Fail(ERROR_INVALID_PARAMETER, 0u);
  int n = int(std::strlen(lpszFormat));
  std::vector<WCHAR> w(size_t(n) + 1, 0);
  if (n) MultiByteToWideChar(CP_ACP, 0, lpszFormat, n, w.data(), n);
  return Register(std::u16string(reinterpret_cast<const char16_t*>(w.data()), size_t(n)));
}

int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount) {
  std::u16string name;
  if (!NameOf(format, &name)) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (!lpszFormatName || cchMaxCount <= 0) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  // One unit is kept for the closing 0. A name of 9 units with room for 5 is cut to 4 and the
  // result is 4; with room for 1 the text is empty and the result is 0.
  int n = std::min(int(name.size()), cchMaxCount - 1);
  std::memcpy(lpszFormatName, name.data(), size_t(n) * 2);
  lpszFormatName[n] = 0;
  return n;
}

int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
  std::u16string name;
  if (!NameOf(format, &name)) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (!lpszFormatName || cchMaxCount <= 0) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  int n = std::min(int(name.size()), cchMaxCount - 1);
  if (n) WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(name.data()), n, lpszFormatName, n, nullptr, nullptr);
  lpszFormatName[n] = 0;
  return n;
}

HWND GetClipboardOwner(void) {
  ClipboardState& s = State();
  Guard g(s.lock);
  return s.owner;
}

HWND GetOpenClipboardWindow(void) {
  ClipboardState& s = State();
  Guard g(s.lock);
  // The window may be null even while the clipboard is open, if it was opened without one.
  return s.openThread ? s.openWindow : HWND(0);
}

}  // extern "C"
