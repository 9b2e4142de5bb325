// The video compressors: "DIB " stores BI_RGB frames as they come; "ZTST"
// does the same and has a configuration dialog (a message box of the window
// layer, so that a run without a user answers it from the scripted queue).
// HIC values are ids of a table of this file, counted from 1.
#include <windows.h>

#include "platform/winvfw.h"

#include <ctype.h>
#include <string.h>

#include <map>
#include <mutex>

namespace zk {
namespace avi {
namespace {

// An entry of the fixed table below. FillInfo copies both texts with their terminators, so they
// must fit szName and szDescription of ICINFO.
struct Compressor {
  DWORD Code;
  const char16_t* Name;
  const char16_t* Description;
  bool Configurable;
};

// The order is visible to callers: ICInfo takes a small handler number as an index here, so 0 is
// "DIB " and 1 is "ZTST".
const Compressor kCompressors[] = {
    {mmioFOURCC('D', 'I', 'B', ' '), u"Uncompressed", u"Full frames (uncompressed)", false},
    {mmioFOURCC('Z', 'T', 'S', 'T'), u"Test codec", u"Uncompressed frames with a settings dialog", true},
};
constexpr size_t kCompressorCount = sizeof kCompressors / sizeof kCompressors[0];

// Compares the codes byte by byte without regard to case, so "dib " finds "DIB ". The mask keeps
// each byte in the 0 to 255 range that toupper needs.
const Compressor* ByCode(DWORD code) {
  for (const Compressor& c : kCompressors) {
    bool same = true;
    for (int i = 0; i < 4; ++i)
      same = same && toupper((code >> (8 * i)) & 0xFF) == toupper((c.Code >> (8 * i)) & 0xFF);
    if (same) return &c;
  }
  return nullptr;
}

// Codec points into the static table, so a copy of this entry stays usable after the handle is
// closed.
struct OpenCodec {
  const Compressor* Codec;
  UINT Mode;
};

// Guards gOpen and gNextId.
std::mutex gCodecLock;
std::map<DWORD, OpenCodec> gOpen;
DWORD gNextId = 1;

// Copies the entry out under the lock, so that callers work on it without holding the lock. That
// matters for the message box, which would otherwise block the other handle calls while it is
// open.
bool Lookup(HIC hic, OpenCodec* out) {
  std::lock_guard<std::mutex> hold(gCodecLock);
  auto it = gOpen.find(DWORD(hic));
  if (it == gOpen.end()) return false;
  *out = it->second;
  return true;
}

// Clears the structure first, so fields not set here reach the caller as zero.
void FillInfo(const Compressor& c, ICINFO* info) {
  memset(info, 0, sizeof *info);
  info->dwSize = sizeof *info;
  info->fccType = ICTYPE_VIDEO;
  info->fccHandler = c.Code;
  info->dwVersion = 1;
  info->dwVersionICM = 0x0104;
  std::char_traits<char16_t>::copy(info->szName, c.Name, std::char_traits<char16_t>::length(c.Name) + 1);
  std::char_traits<char16_t>::copy(info->szDescription, c.Description,
                                   std::char_traits<char16_t>::length(c.Description) + 1);
}

}  // namespace

// Turns a code in any case into the table's spelling; *code is left alone when nothing matches.
bool FindCompressor(DWORD handler, DWORD* code) {
  const Compressor* c = ByCode(handler);
  if (!c) return false;
  *code = c->Code;
  return true;
}

// A negative height (a top-down bitmap) passes, a zero height or a width below 1 does not.
bool CompressorTakes(DWORD code, const BITMAPINFOHEADER& in) {
  if (!ByCode(code)) return false;
  return in.biCompression == BI_RGB && (in.biBitCount == 16 || in.biBitCount == 24 || in.biBitCount == 32) &&
         in.biWidth > 0 && in.biHeight != 0 && in.biPlanes == 1;
}

}  // namespace avi
}  // namespace zk

using namespace zk::avi;

extern "C" BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* lpicinfo) {
  if (!lpicinfo || (fccType != ICTYPE_VIDEO && fccType != 0)) return FALSE;
  // Below 256 the handler is an index: 0 and 1 give the two table entries, 2 to 255 give nothing.
  // A code of four printable characters is far above that range.
  const Compressor* c = fccHandler < 256 ? (fccHandler < kCompressorCount ? &kCompressors[fccHandler] : nullptr)
                                         : ByCode(fccHandler);
  if (!c) return FALSE;
  FillInfo(*c, lpicinfo);
  return TRUE;
}

extern "C" HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode) {
  if (fccType != ICTYPE_VIDEO && fccType != 0) return 0;
  const Compressor* c = ByCode(fccHandler);
  if (!c) return 0;
  std::lock_guard<std::mutex> hold(gCodecLock);
  DWORD id = gNextId++;
  // Ids run from 1 to 0x7FFFFFFF and then start over; 0 stays free because ICOpen returns it for
  // failure.
  if (gNextId == 0 || gNextId > 0x7FFFFFFFu) gNextId = 1;
  gOpen[id] = {c, wMode};
  return HIC(id);
}

extern "C" LRESULT ICGetInfo(HIC hic, ICINFO* picinfo, DWORD cb) {
  OpenCodec open;
  if (!picinfo || !Lookup(hic, &open)) return 0;
  ICINFO info;
  FillInfo(*open.Codec, &info);
  // A caller with a smaller structure gets its first cb bytes, and the return value says how many
  // were written.
  DWORD n = cb < sizeof info ? cb : DWORD(sizeof info);
  memcpy(picinfo, &info, n);
  return LRESULT(n);
}

extern "C" LRESULT ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
  OpenCodec open;
  if (!Lookup(hic, &open)) return ICERR_BADHANDLE;
  const Compressor& c = *open.Codec;
  switch (msg) {
    case ICM_GETINFO:
      // ICGetInfo looks the handle up again and takes gCodecLock, which is not recursive, so the
      // lock must not be held here.
      return ICGetInfo(hic, (ICINFO*)dw1, DWORD(dw2));
    case ICM_COMPRESS_QUERY: {
      const BITMAPINFOHEADER* in = (const BITMAPINFOHEADER*)dw1;
      if (!in || !CompressorTakes(c.Code, *in)) return ICERR_BADFORMAT;
      // A null output format asks about the input alone.
      const BITMAPINFOHEADER* out = (const BITMAPINFOHEADER*)dw2;
      // The output is the input unchanged.
      if (out && (out->biCompression != BI_RGB || out->biBitCount != in->biBitCount || out->biWidth != in->biWidth ||
                  out->biHeight != in->biHeight))
        return ICERR_BADFORMAT;
      return ICERR_OK;
    }
    case ICM_CONFIGURE:
      // Window -1 together with the query flag only asks whether there is a dialog; nothing is
      // shown.
      if (dw1 == DWORD_PTR(-1) && (dw2 & ICMF_CONFIGURE_QUERY)) return c.Configurable ? ICERR_OK : ICERR_UNSUPPORTED;
      if (!c.Configurable) return ICERR_UNSUPPORTED;
      // The button pressed is not looked at: Cancel also ends in ICERR_OK.
      MessageBoxA(HWND(dw1), "The test codec keeps every frame as it is.", "Test codec settings",
                  MB_OKCANCEL | MB_ICONINFORMATION);
      return ICERR_OK;
    case ICM_ABOUT:
      return ICERR_UNSUPPORTED;
    default:
      return ICERR_UNSUPPORTED;
  }
}

extern "C" LRESULT ICClose(HIC hic) {
  std::lock_guard<std::mutex> hold(gCodecLock);
  // Closing a handle a second time finds no entry and gives ICERR_BADHANDLE.
  return gOpen.erase(DWORD(hic)) ? ICERR_OK : ICERR_BADHANDLE;
}
