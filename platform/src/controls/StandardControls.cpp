/*
 * Holds one process-wide table of control class descriptions and registers a class from it when
 * its name is asked for. AddStandardClass fills the table; EnsureStandardClass narrows the wanted
 * name, searches under the lock, and registers with the lock released.
 */
#include "controls/StandardControls.h"

#include <mutex>
#include <vector>

namespace zk::controls {
namespace {

// A function static is built on first use, so a static initialiser in another source can add to it
// whatever order the sources start in.
std::vector<StandardClass>& Table() {
  static std::vector<StandardClass> table;
  return table;
}

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

bool SameName(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Both names must end together: "edit" matches "Edit", but not "Edit1".
  return !a[i] && i == b.size();
}

std::string NarrowName(const void* name, bool wide) {
  std::string out;
  if (!wide) return std::string((const char*)name);
  for (const WCHAR* p = (const WCHAR*)name; *p; ++p) {
    if (*p > 0x7F) return std::string();  // no standard class has such a name
    out += (char)*p;
  }
  return out;
}

}  // namespace

bool AddStandardClass(const StandardClass& description) {
  std::lock_guard<std::mutex> hold(TableLock());
  Table().push_back(description);
  return true;
}

bool EnsureStandardClass(const void* name, bool wide) {
  if (!name || IS_INTRESOURCE(name)) return false;
  std::string key = NarrowName(name, wide);
  if (key.empty()) return false;
  StandardClass found = {};
  {
    std::lock_guard<std::mutex> hold(TableLock());
    // The scan runs to the end, so of two descriptions with the same name the later one is used.
    for (const StandardClass& c : Table())
      if (SameName(c.Name, key)) found = c;
  }
  if (!found.Name) return false;
  DWORD lastError = GetLastError();
  WNDCLASSA wc = {};
  wc.style = found.Style;
  wc.lpfnWndProc = found.Proc;
  wc.cbWndExtra = found.WndExtra;
  wc.hInstance = 0;
  wc.hCursor = found.Cursor ? LoadCursorA(0, found.Cursor) : 0;
  wc.hbrBackground = (HBRUSH)(uintptr_t)found.BackgroundColor;
  wc.lpszClassName = found.Name;
  // A class that is already there counts as success, so repeated calls are harmless.
  bool ok = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  // Finding a class must not disturb the caller's last error.
  if (ok) SetLastError(lastError);
  return ok;
}

}  // namespace zk::controls
