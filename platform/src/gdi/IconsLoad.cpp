// Loading icons and cursors: the choice of an image from a group directory,
// module resources, icon and cursor files, and the shared loads.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "../LastError.h"
#include "../memory/GlobalBlocks.h"
#include "BitmapImages.h"
#include "GdiObjects.h"
#include "Icons.h"
#include "platform/winicon.h"

namespace zk {
namespace gdi {
namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Bits per pixel of an entry: bit count times planes, else what the colour
// count implies (0 colours: 256 or more).
int EntryDepth(const GroupEntry& e) {
  // The fields are 16 bits each: their product can pass an int, and no
  // picture has more than 32 bits a pixel anyway.
  int64_t depth = int64_t(e.BitCount) * (e.Planes ? int64_t(e.Planes) : 1);
  if (depth > 32) return 32;
  if (depth) return int(depth);
  if (e.ColorCount == 0) return 8;
  return e.ColorCount <= 2 ? 1 : e.ColorCount <= 16 ? 4 : 8;
}

int SystemSize(bool isIcon, bool horizontal) {
  if (isIcon) return GetSystemMetrics(horizontal ? SM_CXICON : SM_CYICON);
  return GetSystemMetrics(horizontal ? SM_CXCURSOR : SM_CYCURSOR);
}

// ---- Icon and cursor files ----------------------------------------------
//
// A file: WORD 0, WORD type (1 icon, 2 cursor), WORD count, then count
// entries of 16 bytes: BYTE width, BYTE height (0: 256), BYTE colours,
// BYTE 0, WORD planes (a cursor's x hot spot), WORD bit count (its y hot
// spot), DWORD bytes, DWORD offset of the image from the file's start. The
// image is a resource image without the cursor's hot-spot words.
struct FileEntry {
  GroupEntry entry;
  POINT hotSpot;
  uint32_t offset;
};

bool ReadIconFile(const std::vector<uint8_t>& bytes, bool isIcon, std::vector<FileEntry>* entries,
                  GroupDirectory* group) {
  const size_t size = bytes.size();
  if (size < 6) return false;
  const uint8_t* p = bytes.data();
  if (U16(p) != 0 || U16(p + 2) != (isIcon ? 1 : 2)) return false;
  const size_t count = U16(p + 4);
  if (count == 0 || 6 + 16 * uint64_t(count) > size) return false;
  group->Type = isIcon ? kGroupIcon : kGroupCursor;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + 16 * i;
    FileEntry f;
    f.entry.Width = e[0] ? e[0] : 256;
    f.entry.Height = uint16_t((e[1] ? e[1] : 256) * (isIcon ? 1 : 2));  // as a cursor group holds it
    f.entry.ColorCount = e[2];
    f.entry.Planes = isIcon ? U16(e + 4) : 1;
    f.entry.BitCount = isIcon ? U16(e + 6) : 0;
    f.entry.BytesInRes = U32(e + 8);
    f.entry.ID = uint16_t(i);
    f.hotSpot = POINT{isIcon ? 0 : U16(e + 4), isIcon ? 0 : U16(e + 6)};
    f.offset = U32(e + 12);
    // Offset and size are checked together in 64 bits, so neither can wrap.
    if (f.entry.BytesInRes == 0 || uint64_t(f.offset) + f.entry.BytesInRes > size) return false;
    entries->push_back(f);
    group->Entries.push_back(f.entry);
  }
  return true;
}

HANDLE LoadFromFile(const char* path, bool isIcon, int cx, int cy, UINT flags) {
  FILE* file = ZkFopen(path, "rb");
  if (!file) return Fail(ERROR_FILE_NOT_FOUND, HANDLE(0));
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got;
  // Icon files are small; a file past 16 MiB is not one.
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= (size_t(16) << 20))
    bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(file);
  std::vector<FileEntry> entries;
  GroupDirectory group;
  if (bytes.size() > (size_t(16) << 20) || !ReadIconFile(bytes, isIcon, &entries, &group))
    return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  int pick = PickGroupEntry(group, cx > 0 ? cx : SystemSize(isIcon, true), cy > 0 ? cy : SystemSize(isIcon, false));
  const FileEntry& f = entries[size_t(pick)];
  std::vector<uint8_t> image;
  if (!isIcon) {
    image.push_back(uint8_t(f.hotSpot.x));
    image.push_back(uint8_t(f.hotSpot.x >> 8));
    image.push_back(uint8_t(f.hotSpot.y));
    image.push_back(uint8_t(f.hotSpot.y >> 8));
  }
  image.insert(image.end(), bytes.begin() + f.offset, bytes.begin() + f.offset + f.entry.BytesInRes);
  return CreateIconFromResourceEx(image.data(), DWORD(image.size()), isIcon, 0x00030000u, cx, cy,
                                  flags & (LR_DEFAULTSIZE | LR_SHARED));
}

// ---- Module resources ---------------------------------------------------

HANDLE LoadFromModule(HMODULE module, LPCSTR name, bool isIcon, int cx, int cy, UINT flags) {
  HRSRC groupInfo = FindResourceA(module, name, isIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
  if (!groupInfo) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, groupInfo)));
  DWORD size = SizeofResource(module, groupInfo);
  GroupDirectory group;
  if (!bytes || !ParseGroupDirectory(bytes, size, isIcon ? kGroupIcon : kGroupCursor, group) ||
      group.Entries.empty())
    return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  int pick = PickGroupEntry(group, cx > 0 ? cx : SystemSize(isIcon, true), cy > 0 ? cy : SystemSize(isIcon, false));
  HRSRC imageInfo = FindResourceA(module, MAKEINTRESOURCEA(group.Entries[size_t(pick)].ID), isIcon ? RT_ICON : RT_CURSOR);
  if (!imageInfo) return 0;
  PBYTE image = static_cast<PBYTE>(LockResource(LoadResource(module, imageInfo)));
  DWORD imageSize = SizeofResource(module, imageInfo);
  if (!image) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  return CreateIconFromResourceEx(image, imageSize, isIcon, 0x00030000u, cx, cy, flags & (LR_DEFAULTSIZE | LR_SHARED));
}

// Shared loads answer the same handle for the same module, name, kind and
// size. Text names compare without case, as resource names do.
using SharedKey = std::tuple<HMODULE, std::string, bool, int, int>;

std::mutex& SharedLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::map<SharedKey, HANDLE>& SharedImages() {
  static auto* images = new std::map<SharedKey, HANDLE>;
  return *images;
}

std::string KeyOfName(LPCSTR name, bool fromFile) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(uintptr_t(name));
  std::string key = name;
  if (!fromFile)
    for (char& c : key) c = char(toupper(static_cast<unsigned char>(c)));
  return key;
}

HANDLE LoadIconOrCursor(HINSTANCE instance, LPCSTR name, bool isIcon, int cx, int cy, UINT flags) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  if (cx < 0 || cy < 0) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  bool fromFile = (flags & LR_LOADFROMFILE) != 0;
  if (fromFile && IS_INTRESOURCE(name)) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  if (!fromFile && instance == 0) {
    // The system's own images; they are shared whatever the flags say.
    HANDLE handle = IS_INTRESOURCE(name) ? SystemImage(uintptr_t(name), isIcon) : 0;
    return handle ? handle : Fail(ERROR_RESOURCE_NAME_NOT_FOUND, HANDLE(0));
  }
  bool shared = (flags & LR_SHARED) != 0;
  SharedKey key{fromFile ? 0 : instance, KeyOfName(name, fromFile), isIcon, cx, cy};
  if (shared) {
    std::lock_guard<std::mutex> guard(SharedLock());
    auto found = SharedImages().find(key);
    if (found != SharedImages().end() && LookupHandle(found->second)) return found->second;
  }
  HANDLE handle = fromFile ? LoadFromFile(name, isIcon, cx, cy, flags) : LoadFromModule(instance, name, isIcon, cx, cy, flags);
  if (handle && shared) {
    std::lock_guard<std::mutex> guard(SharedLock());
    auto found = SharedImages().find(key);
    if (found != SharedImages().end() && LookupHandle(found->second)) {
      // Another thread loaded it meanwhile: keep that one.
      auto mine = LookupIcon(handle);
      if (mine) mine->shared = false;
      DestroyIcon(handle);
      return found->second;
    }
    SharedImages()[key] = handle;
  }
  return handle;
}

// A wide resource name or path in the ANSI code page (integer names stay).
bool NarrowName(LPCWSTR name, std::string* out) {
  if (IS_INTRESOURCE(name)) return true;
  int n = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out->assign(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, name, -1, &(*out)[0], n, nullptr, nullptr);
  out->resize(size_t(n - 1));
  return true;
}

HANDLE LoadImageAny(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (type == IMAGE_BITMAP) return LoadBitmapImage(hInst, name, cx, cy, fuLoad);
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  return LoadIconOrCursor(hInst, name, type == IMAGE_ICON, cx, cy, fuLoad);
}

HANDLE LoadImageWide(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  std::string narrow;
  if (!name || !NarrowName(name, &narrow)) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  LPCSTR a = IS_INTRESOURCE(name) ? reinterpret_cast<LPCSTR>(name) : narrow.c_str();
  return LoadImageAny(hInst, a, type, cx, cy, fuLoad);
}

}  // namespace

int PickGroupEntry(const GroupDirectory& group, int cx, int cy) {
  const int screenDepth = Screen().bitsPerPixel;
  int best = -1;
  int64_t bestDistance = 0;
  int bestArea = 0, bestDepth = 0;
  auto depthRank = [&](int depth) {
    // Depths the screen shows beat deeper ones; among them deeper is better,
    // among the others shallower.
    return depth <= screenDepth ? 1000 + depth : 1000 - depth;
  };
  for (size_t i = 0; i < group.Entries.size(); ++i) {
    const GroupEntry& e = group.Entries[i];
    int w = e.Width, h = group.Type == kGroupCursor ? e.Height / 2 : e.Height;
    int64_t distance = std::llabs(int64_t(w) - cx) + std::llabs(int64_t(h) - cy);
    int area = w * h, depth = EntryDepth(e);
    bool better = best < 0 || distance < bestDistance ||
                  (distance == bestDistance && (area > bestArea ||
                                                (area == bestArea && depthRank(depth) > depthRank(bestDepth))));
    if (better) {
      best = int(i);
      bestDistance = distance;
      bestArea = area;
      bestDepth = depth;
    }
  }
  return best;
}

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

int LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT) {
  if (!presbits || cxDesired < 0 || cyDesired < 0) return Fail(ERROR_INVALID_PARAMETER, 0);
  // Without a length the directory's own count is all there is to go by,
  // unless the bytes lie in a global block, whose end bounds them.
  size_t size = GlobalBytesFrom(presbits, SIZE_MAX);
  if (size == SIZE_MAX) size = 6 + 14 * size_t(U16(presbits + 4));
  GroupDirectory group;
  if (!ParseGroupDirectory(presbits, size, fIcon ? kGroupIcon : kGroupCursor, group) || group.Entries.empty())
    return Fail(ERROR_INVALID_PARAMETER, 0);
  int cx = cxDesired ? cxDesired : SystemSize(fIcon != FALSE, true);
  int cy = cyDesired ? cyDesired : SystemSize(fIcon != FALSE, false);
  return group.Entries[size_t(PickGroupEntry(group, cx, cy))].ID;
}

int LookupIconIdFromDirectory(PBYTE presbits, BOOL fIcon) {
  return LookupIconIdFromDirectoryEx(presbits, fIcon, 0, 0, LR_DEFAULTCOLOR);
}

HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  return LoadImageAny(hInst, name, type, cx, cy, fuLoad);
}

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  return LoadImageWide(hInst, name, type, cx, cy, fuLoad);
}

HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR name) {
  return LoadImageAny(hInstance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
}
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR name) {
  return LoadImageWide(hInstance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
}
HICON LoadIconA(HINSTANCE hInstance, LPCSTR name) {
  return LoadImageAny(hInstance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
}
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR name) {
  return LoadImageWide(hInstance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
}

}  // extern "C"
