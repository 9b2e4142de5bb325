// Surface dumps: with ZELK_DUMP_SURFACES naming a folder, a top-level
// window's pixels are written there as a binary PPM when the window is
// destroyed, as NNNN-NAME.ppm: a counter over the process (from 0001) and
// the window's class name, or its title when the class has none, with every
// character outside [A-Za-z0-9_-] made '_' so that no name can leave the
// folder.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MenuPopupWindow.h"
#include "Painting.h"
#include "platform/testhooks.h"

namespace zk {
namespace win {
namespace {

std::atomic<unsigned> gDumpCounter{0};

std::string SafeName(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (out.size() >= 64) break;
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    out += plain ? char(c) : '_';
  }
  return out.empty() ? std::string("window") : out;
}

// A copy of the top-level's pixels and its name; false for other windows.
bool Snapshot(HWND hwnd, Surface* copy, std::string* name) {
  std::lock_guard<std::recursive_mutex> pixels(gdi::GdiLock());
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window || window->Parent) return false;
  EnsureSurface(*window);
  const Surface& surface = *window->Paint->surface;
  copy->Resize(surface.Width(), surface.Height());
  for (int y = 0; y < surface.Height(); ++y)
    for (int x = 0; x < surface.Width(); ++x) copy->Row(y)[x] = surface.Row(y)[x];
  if (name) *name = SafeName(window->Class && !window->Class->Name.empty() ? window->Class->Name : window->Text);
  return true;
}

}  // namespace

void DumpSurfaceIfAsked(HWND topLevel) {
  const char* folder = std::getenv("ZELK_DUMP_SURFACES");
  if (!folder || !*folder) return;
  // An open popup menu is no window of the program's own.
  if (IsPopupMenuWindow(topLevel)) return;
  Surface copy;
  std::string name;
  if (!Snapshot(topLevel, &copy, &name)) return;
  char number[16];
  std::snprintf(number, sizeof number, "%04u", ++gDumpCounter);
  std::string path = std::string(folder) + "/" + number + "-" + name + ".ppm";
  if (!copy.WritePpm(path)) std::fprintf(stderr, "zelk: cannot write the surface dump %s\n", path.c_str());
}

}  // namespace win
}  // namespace zk

extern "C" BOOL ZkDumpSurface(HWND hwnd, const char* path) {
  if (!path) return FALSE;
  zk::Surface copy;
  if (!zk::win::Snapshot(hwnd, &copy, nullptr)) return FALSE;
  return copy.WritePpm(path) ? TRUE : FALSE;
}
