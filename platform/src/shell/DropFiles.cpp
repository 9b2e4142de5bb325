// Dropped-file blocks: made for the shell's cut and copy, read by
// DragQueryFileA for whoever receives a drop or pastes.
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windrop.h"
#include "shell/ShellItems.h"

namespace {

// The header of a locked block, or null when the block cannot hold one.
const DROPFILES* HeaderOf(HDROP drop, const BYTE*& bytes, size_t& size) {
  if (!drop) return nullptr;
  size = GlobalSize(drop);
  bytes = static_cast<const BYTE*>(GlobalLock(drop));
  if (!bytes) return nullptr;
  if (size < sizeof(DROPFILES)) {
    GlobalUnlock(drop);
    return nullptr;
  }
  // The block stays locked from here on, and the caller must unlock it; the null returns leave it
  // unlocked.
  return reinterpret_cast<const DROPFILES*>(bytes);
}

}  // namespace

std::vector<std::string> ZkReadDropFiles(const BYTE* data, size_t size) {
  std::vector<std::string> paths;
  if (!data || size < sizeof(DROPFILES)) return paths;
  DROPFILES header;
  // Copied out because the data need not be aligned for the structure.
  memcpy(&header, data, sizeof header);
  // The list must begin behind the header and inside the data.
  if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return paths;
  size_t at = header.pFiles;
  if (!header.fWide) {
    while (at < size && data[at]) {
      const void* end = memchr(data + at, 0, size - at);
      // A path without its zero before the end of the data is dropped, and those read so far are
      // kept.
      if (!end) break;
      const size_t length = static_cast<const BYTE*>(end) - (data + at);
      paths.emplace_back(reinterpret_cast<const char*>(data + at), length);
      at += length + 1;
    }
    return paths;
  }
  for (;;) {
    std::u16string path;
    bool ended = false;
    while (at + 2 <= size) {
      // Put together from two bytes, low one first, so the list may start at an odd offset.
      const char16_t unit = static_cast<char16_t>(data[at] | data[at + 1] << 8);
      at += 2;
      if (!unit) {
        ended = true;
        break;
      }
      path += unit;
    }
    // Either the data ran out inside a path, or this is the empty path that closes the list.
    if (!ended || path.empty()) break;
    // A lone surrogate comes back as U+FFFD, as the code-page calls give it.
    paths.push_back(zk::shell::Narrow(path.c_str()));
  }
  return paths;
}

HGLOBAL ZkCreateDropFiles(const std::vector<std::string>& paths, POINT pt, BOOL fNC) {
  // The header, each path with its zero, and one closing zero: "/a" and "/bc" need 3 + 4 + 1 = 8
  // bytes after the header.
  size_t total = sizeof(DROPFILES) + 1;
  for (const std::string& path : paths) {
    // An empty path would end the list early, and a zero inside one would split it in two.
    if (path.empty() || path.find('\0') != std::string::npos) return 0;
    total += path.size() + 1;
  }
  if (paths.empty()) ++total;  // an empty list still ends with two zeros
  // GMEM_ZEROINIT supplies the closing zero, which the loop below does not write.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, total);
  if (!block) return 0;
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  DROPFILES header{sizeof(DROPFILES), pt, fNC, FALSE};
  memcpy(bytes, &header, sizeof header);
  size_t at = sizeof header;
  for (const std::string& path : paths) {
    memcpy(bytes + at, path.c_str(), path.size() + 1);
    at += path.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

extern "C" {

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
  const BYTE* bytes = nullptr;
  size_t size = 0;
  if (!HeaderOf(hDrop, bytes, size)) return 0;
  const std::vector<std::string> paths = ZkReadDropFiles(bytes, size);
  // The paths are copies, so the block is no longer needed.
  GlobalUnlock(hDrop);
  if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
  if (iFile >= paths.size()) return 0;
  const std::string& path = paths[iFile];
  // The length leaves out the closing zero, so the caller's buffer needs one more.
  if (!lpszFile) return static_cast<UINT>(path.size());
  if (!cch) return 0;
  // With cch 4, "/home" is cut to "/ho" and the result is 3.
  const size_t n = std::min<size_t>(path.size(), cch - 1);
  memcpy(lpszFile, path.data(), n);
  lpszFile[n] = 0;
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP hDrop, LPPOINT ppt) {
  const BYTE* bytes = nullptr;
  size_t size = 0;
  const DROPFILES* header = HeaderOf(hDrop, bytes, size);
  if (!header) return FALSE;
  DROPFILES copy;
  memcpy(&copy, header, sizeof copy);
  GlobalUnlock(hDrop);
  if (ppt) *ppt = copy.pt;
  // Tells whether the point lies in the client area, and does so for a null ppt too.
  return !copy.fNC;
}

void DragFinish(HDROP hDrop) {
  if (hDrop) GlobalFree(hDrop);
}

}  // extern "C"
