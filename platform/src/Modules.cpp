// Module handles and module file names.
#include "Modules.h"

#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "LastError.h"

namespace zk {
namespace {

// readlink writes no terminating zero, so the string takes its size from the returned length. A
// failed or empty read gives an empty string.
std::string ReadExecutablePath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  return std::string(path, static_cast<size_t>(length));
}

// Changes only A to Z, whatever the locale; bytes above 127 stay as they are.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

bool EndsWith(const std::string& text, const char* ending) {
  size_t n = strlen(ending);
  return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

// How module names compare: the file-name part, lowered, without a ".dll",
// ".exe" or ".so" ending, so that "WinKit.DLL" names the module winkit.so and
// "zkapp.exe" the executable zkapp.
std::string ModuleKey(const char* name) {
  // The path is made native first, so a backslash counts as a separator: "Kits\WinKit.DLL" becomes
  // "Kits/WinKit.DLL", then "winkit.dll", then "winkit". At most one ending is removed, so
  // "a.exe.dll" gives "a.exe".
  std::string native = ZkNativePath(name);
  std::string key = Lowered(PathFindFileNameA(native.c_str()));
  for (const char* ending : {".dll", ".exe", ".so"}) {
    if (EndsWith(key, ending)) return key.substr(0, key.size() - strlen(ending));
  }
  return key;
}

// Copies `text` with Win32's GetModuleFileName semantics (see winmodule.h).
DWORD CopyModuleFileName(const std::string& text, LPSTR buffer, DWORD size) {
  // A size of zero must stop here, since size - 1 below would wrap around.
  if (!buffer || size == 0) return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
  // Strictly less, to leave room for the zero: "/a/b" with size 5 is copied whole and returns 4.
  // With size 4 the buffer gets "/a/", and the result is 4 with the error set.
  if (text.size() < size) {
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
  }
  memcpy(buffer, text.data(), size - 1);
  buffer[size - 1] = '\0';
  return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, size);
}

}  // namespace

const std::string& ExecutablePath() {
  // Read once and never deleted, so the returned reference stays valid even while static objects
  // are destroyed at exit.
  static const std::string* path = new std::string(ReadExecutablePath());
  return *path;
}

HMODULE ExecutableModule() {
  // The static registers the executable once, even when threads race here; later calls return the
  // same handle.
  static const HMODULE handle = RegisterHandle(std::make_shared<ModuleObject>(ExecutablePath(), nullptr));
  return handle;
}

}  // namespace zk

extern "C" {

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  // Handle 0 means the executable, whose path is answered without a handle lookup.
  if (hModule == 0) {
    if (zk::ExecutablePath().empty()) return zk::Fail<DWORD>(ERROR_FILE_NOT_FOUND, 0);
    return zk::CopyModuleFileName(zk::ExecutablePath(), lpFilename, nSize);
  }
  auto module = zk::LookupHandleOf<zk::ModuleObject>(hModule, zk::HandleKind::Module);
  if (!module) return zk::Fail<DWORD>(ERROR_MOD_NOT_FOUND, 0);
  return zk::CopyModuleFileName(module->Path(), lpFilename, nSize);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return zk::ExecutableModule();
  zk::ExecutableModule();  // so that the executable is found by its name too
  std::string wanted = zk::ModuleKey(lpModuleName);
  HMODULE found = zk::FindHandle([&](const zk::KernelObject& object) {
    // The kind is checked first because the cast below is valid only for module objects.
    if (object.Kind() != zk::HandleKind::Module) return false;
    const auto& module = static_cast<const zk::ModuleObject&>(object);
    // Both sides pass through ModuleKey, so folder, letter case and ending play no part in the
    // match.
    return zk::ModuleKey(module.Path().c_str()) == wanted;
  });
  if (!found) return zk::Fail<HMODULE>(ERROR_MOD_NOT_FOUND, 0);
  return found;
}

}  // extern "C"
