// LoadLibraryA, GetProcAddress and FreeLibrary over dlopen.
//
// dlopen counts its own references, so the layer keeps one dlopen reference
// per module handle and counts the LoadLibraryA calls itself: the handle
// stays the same for every load of one file, as on Windows, and the library
// is closed when its last FreeLibrary comes. A library's own DllMain is
// called once its handle exists and before it is closed, under the loader
// lock, which is recursive so that the entry point may load others.
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "LastError.h"
#include "Modules.h"
#include "platform/winlibrary.h"

namespace zk {
namespace {

struct LoadedLibrary {
  HMODULE Handle;
  int Count;
};

std::recursive_mutex& LibraryLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

typedef BOOL (*EntryPoint)(HINSTANCE, DWORD, LPVOID);

// The library's own DllMain: dlsym also searches the libraries it depends
// on, whose entry points are theirs.
EntryPoint EntryPointOf(void* library) {
  void* address = dlsym(library, "DllMain");
  struct link_map* own = nullptr;
  Dl_info info;
  struct link_map* holder = nullptr;
  if (!address || dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 ||
      !dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || holder != own)
    return nullptr;
  return reinterpret_cast<EntryPoint>(address);
}

// dlopen handle -> module handle and count of LoadLibraryA calls.
std::map<void*, LoadedLibrary>& Libraries() {
  static auto* libraries = new std::map<void*, LoadedLibrary>;
  return *libraries;
}

std::string LoadedPath(void* native, const std::string& fallback) {
  struct link_map* map = nullptr;
  if (dlinfo(native, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0]) return map->l_name;
  return fallback;
}

// The file a bare module name stands for: the name lower-cased, a ".dll"
// ending as ".so" (".so" added to a name without an ending).
std::string ModuleFileName(std::string native) {
  for (char& c : native)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const size_t dot = native.rfind('.');
  if (dot == std::string::npos)
    native += ".so";
  else if (native.compare(dot, std::string::npos, ".dll") == 0)
    native.replace(dot, std::string::npos, ".so");
  return native;
}

// A control module (".ocx", a DLL by another name) may be a file of that
// name or a module laid out as ".so": the first found, folder by folder.
std::vector<std::string> ModuleFileNames(const std::string& name) {
  std::string native = ModuleFileName(name);
  const size_t dot = native.rfind('.');
  if (dot == std::string::npos || native.compare(dot, std::string::npos, ".ocx") != 0) return {native};
  return {native, native.substr(0, dot) + ".so"};
}

// A bare module name is looked for the way module files are laid out
// (ModuleFileName) beside the executable, then beside the platform library,
// which the core run-time library sits beside, then in the Windows folder,
// where an installer puts a library that was missing. A name with a folder
// is opened as given when that file exists, else its file part is laid out
// the same way in its folder ("./shapes", "lib/Shapes.dll" → shapes.so).
std::string LibraryFile(const char* name) {
  std::string native = ZkNativePath(name);
  const size_t slash = native.rfind('/');
  if (slash != std::string::npos) {
    if (access(native.c_str(), F_OK) == 0) return native;
    const std::string folder = native.substr(0, slash + 1);
    const std::vector<std::string> files = ModuleFileNames(native.substr(slash + 1));
    for (const std::string& file : files)
      if (access((folder + file).c_str(), F_OK) == 0) return folder + file;
    return folder + files.front();
  }
  const std::vector<std::string> names = ModuleFileNames(native);
  std::vector<std::string> folders;
  const std::string& executable = ExecutablePath();
  if (executable.find('/') != std::string::npos) folders.push_back(executable.substr(0, executable.rfind('/') + 1));
  Dl_info own;
  if (dladdr(reinterpret_cast<void*>(&LoadLibraryA), &own) && own.dli_fname) {
    std::string path = own.dli_fname;
    if (path.find('/') != std::string::npos) folders.push_back(path.substr(0, path.rfind('/') + 1));
  }
  std::string windows = ZkWindowsFolder();
  if (!windows.empty() && windows.back() != '/') windows += '/';
  if (!windows.empty()) folders.push_back(windows);
  for (const std::string& folder : folders)
    for (const std::string& file : names)
      if (access((folder + file).c_str(), F_OK) == 0) return folder + file;
  return names.front();
}

// The system's own libraries are this layer: a look-up by name in
// "user32.dll" (and the others) finds the layer's function. "olepro32" is
// a module of its own (olepro32.so), since it is imported by ordinal and
// carries a type library among its resources. The class library and the
// C run time that programs of the original platform bring along ("mfc42",
// "msvcrt") are here too: the class-library pieces are this layer, and the
// C run time is the system's own, so they are always present.
const char* const kSystemLibraries[] = {
    "kernel32", "user32",   "gdi32", "advapi32", "comctl32", "comdlg32", "shell32", "shlwapi", "ole32",
    "oleaut32", "winmm",    "version", "winspool", "rpcrt4", "imm32",    "mfc42",   "msvcrt",
};

bool IsSystemLibrary(const char* name) {
  std::string bare = name;
  if (bare.find('/') != std::string::npos || bare.find('\\') != std::string::npos) return false;
  for (char& c : bare)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".dll") == 0) bare.resize(bare.size() - 4);
  for (const char* system : kSystemLibraries)
    if (bare == system) return true;
  return false;
}

std::string PlatformLibraryFile() {
  Dl_info own;
  if (dladdr(reinterpret_cast<void*>(&LoadLibraryA), &own) && own.dli_fname) return own.dli_fname;
  return std::string();
}

}  // namespace
}  // namespace zk

extern "C" {

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) return zk::Fail<HMODULE>(ERROR_MOD_NOT_FOUND, 0);
  std::string native =
      zk::IsSystemLibrary(lpLibFileName) ? zk::PlatformLibraryFile() : zk::LibraryFile(lpLibFileName);
  void* library = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return zk::Fail<HMODULE>(ERROR_MOD_NOT_FOUND, 0);
  std::lock_guard<std::recursive_mutex> guard(zk::LibraryLock());
  auto& libraries = zk::Libraries();
  auto found = libraries.find(library);
  if (found != libraries.end()) {
    // The layer holds one dlopen reference per handle.
    dlclose(library);
    found->second.Count++;
    return found->second.Handle;
  }
  HMODULE handle =
      zk::RegisterHandle(std::make_shared<zk::ModuleObject>(zk::LoadedPath(library, native), library));
  if (!handle) {
    dlclose(library);
    return 0;
  }
  libraries[library] = zk::LoadedLibrary{handle, 1};
  if (zk::EntryPoint entry = zk::EntryPointOf(library)) {
    if (!entry(static_cast<HINSTANCE>(handle), DLL_PROCESS_ATTACH, nullptr)) {
      libraries.erase(library);
      zk::UnregisterHandle(handle);
      dlclose(library);
      return zk::Fail<HMODULE>(ERROR_DLL_INIT_FAILED, 0);
    }
  }
  return handle;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  auto module = zk::LookupHandleOf<zk::ModuleObject>(hModule, zk::HandleKind::Module);
  if (!module || !lpProcName) return zk::Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
  void* native = module->Native() ? module->Native() : dlopen(nullptr, RTLD_NOW);
  char ordinal[32];
  const uintptr_t word = reinterpret_cast<uintptr_t>(lpProcName);
  if (word <= 0xffff) {
    snprintf(ordinal, sizeof ordinal, ZK_ORDINAL_PREFIX "%u", static_cast<unsigned>(word));
    lpProcName = ordinal;
  }
  void* address = dlsym(native, lpProcName);
  if (!module->Native()) dlclose(native);
  if (!address) return zk::Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
  return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE hModule) {
  auto module = zk::LookupHandleOf<zk::ModuleObject>(hModule, zk::HandleKind::Module);
  if (!module || !module->Native()) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard<std::recursive_mutex> guard(zk::LibraryLock());
  auto& libraries = zk::Libraries();
  auto found = libraries.find(module->Native());
  if (found == libraries.end()) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (--found->second.Count > 0) return TRUE;
  if (zk::EntryPoint entry = zk::EntryPointOf(module->Native()))
    entry(static_cast<HINSTANCE>(hModule), DLL_PROCESS_DETACH, nullptr);
  libraries.erase(module->Native());
  zk::UnregisterHandle(hModule);
  dlclose(module->Native());
  return TRUE;
}

DWORD ZkLibraryFileName(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (!lpName || !lpBuffer || !nSize) return zk::Fail<DWORD>(ERROR_INVALID_PARAMETER, 0);
  std::string native = ZkNativePath(lpName);
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
  const std::string file = folder + zk::ModuleFileName(native.substr(folder.size()));
  if (file.size() + 1 > nSize) return zk::Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, static_cast<DWORD>(file.size() + 1));
  memcpy(lpBuffer, file.c_str(), file.size() + 1);
  return static_cast<DWORD>(file.size());
}

BOOL ZkModuleContainsAddress(HMODULE hModule, const void* address) {
  auto module = zk::LookupHandleOf<zk::ModuleObject>(hModule, zk::HandleKind::Module);
  if (!module || !module->Native() || !address) return FALSE;
  struct link_map* own = nullptr;
  if (dlinfo(module->Native(), RTLD_DI_LINKMAP, &own) != 0 || !own) return FALSE;
  Dl_info info;
  struct link_map* holder = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || !holder) return FALSE;
  return holder == own;
}

BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  if (phModule) *phModule = 0;
  const DWORD wanted = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!phModule || dwFlags != wanted || !lpModuleName) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  Dl_info info;
  struct link_map* holder = nullptr;
  if (!dladdr1(lpModuleName, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || !holder)
    return zk::Fail<BOOL>(ERROR_MOD_NOT_FOUND, FALSE);
  std::lock_guard<std::recursive_mutex> guard(zk::LibraryLock());
  for (const auto& entry : zk::Libraries()) {
    struct link_map* own = nullptr;
    if (dlinfo(entry.first, RTLD_DI_LINKMAP, &own) == 0 && own == holder) {
      *phModule = entry.second.Handle;
      return TRUE;
    }
  }
  return zk::Fail<BOOL>(ERROR_MOD_NOT_FOUND, FALSE);
}

}  // extern "C"
