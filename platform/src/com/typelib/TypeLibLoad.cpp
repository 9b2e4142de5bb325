// Making and loading libraries: CreateTypeLib, LoadTypeLib(Ex) over files of
// the layer's format and "TYPELIB" resources of our modules, and the
// libraries built into the layer.
#include <windows.h>

#include "com/typelib/BuiltinLibraries.h"
#include "com/typelib/TypeLibFile.h"
#include "com/typelib/TypeLibObjects.h"
#include "com/typelib/TypeLibStrings.h"

#include "platform/winlibrary.h"
#include "platform/winresource.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace zk {
namespace typelib {
namespace {

std::u16string BaseName(const std::u16string& path) {
  size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool IsFile(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "module\n" names resource n of a module (1 when there is no number).
bool SplitResourceNumber(const std::u16string& text, std::u16string* path, int* number) {
  *path = text;
  *number = 1;
  size_t sep = text.find_last_of(u"\\/");
  if (sep == std::u16string::npos || sep + 1 >= text.size()) return true;
  std::u16string tail = text.substr(sep + 1);
  for (char16_t c : tail)
    if (c < u'0' || c > u'9') return true;
  if (tail.size() > 5) return false;
  int n = std::atoi(Utf8(tail).c_str());
  if (n <= 0 || n > 0xFFFF) return false;
  *path = text.substr(0, sep);
  *number = n;
  return true;
}

HRESULT FromBytes(const BYTE* data, size_t size, ITypeLib** out) {
  LibraryModel model;
  HRESULT hr = ReadLibrary(data, size, &model);
  if (FAILED(hr)) return hr;
  *out = NewTypeLib(std::move(model), std::u16string());
  return S_OK;
}

HRESULT FromModule(const std::string& native, int number, ITypeLib** out) {
  HMODULE module = LoadLibraryA(native.c_str());
  if (!module) return TYPE_E_CANTLOADLIBRARY;
  HRESULT hr = TYPE_E_CANTLOADLIBRARY;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(number), "TYPELIB");
  if (found) {
    HGLOBAL data = LoadResource(module, found);
    const BYTE* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    hr = bytes ? FromBytes(bytes, SizeofResource(module, found), out) : TYPE_E_INVDATAREAD;
  }
  FreeLibrary(module);
  return hr;
}

// The picture library as olepro32.so carries it, read once per process and
// shared like the built-in libraries. A module that cannot be found, or that
// carries no library, leaves the one built into the layer; a damaged
// resource is refused, never papered over.
HRESULT CarriedPictureLibrary(ITypeLib** out) {
  static ITypeLib* carried = nullptr;
  static HRESULT result = S_OK;
  static std::once_flag once;
  std::call_once(once, [] {
    result = FromModule("olepro32", 1, &carried);
    if (result == TYPE_E_CANTLOADLIBRARY) result = PictureLibrary(&carried);
  });
  if (FAILED(result)) return result;
  carried->AddRef();
  *out = carried;
  return S_OK;
}

bool StartsWithMagic(const std::vector<BYTE>& bytes) {
  return bytes.size() >= sizeof kTypeLibMagic && std::equal(kTypeLibMagic, kTypeLibMagic + sizeof kTypeLibMagic,
                                                            reinterpret_cast<const char*>(bytes.data()));
}

HRESULT Load(const std::u16string& name, ITypeLib** out) {
  std::u16string path = name;
  int number = 1;
  std::string native = NativePath(path);
  if (!IsFile(native)) {
    if (!SplitResourceNumber(name, &path, &number)) return TYPE_E_CANTLOADLIBRARY;
    native = NativePath(path);
  }
  if (IsFile(native)) {
    std::vector<BYTE> bytes;
    HRESULT hr = ReadFileBytes(native, &bytes);
    if (FAILED(hr)) return hr;
    if (number == 1 && StartsWithMagic(bytes)) return FromBytes(bytes.data(), bytes.size(), out);
    // Not a library file: a module carrying one, or nothing we can read.
    hr = FromModule(native, number, out);
    return hr == TYPE_E_CANTLOADLIBRARY && number == 1 ? TYPE_E_UNSUPFORMAT : hr;
  }
  if (number == 1 && IsPictureModuleName(BaseName(path))) return CarriedPictureLibrary(out);
  if (number == 1) {
    HRESULT hr = BuiltinLibrary(BaseName(path), out);
    if (hr != TYPE_E_CANTLOADLIBRARY) return hr;
  }
  // A module by name, found where LoadLibrary looks.
  return FromModule(Utf8(path), number, out);
}

}  // namespace

HRESULT LoadReferencedLibrary(REFGUID guid, WORD major, WORD minor, LCID lcid, ITypeLib** out) {
  HRESULT hr = LoadRegTypeLib(guid, major, minor, lcid, out);
  if (SUCCEEDED(hr)) return hr;
  if (guid == LIBID_stdole && major == kStdOleMajor) return StandardLibrary(out);
  if (guid == LIBID_stdole && major == 2) return CarriedPictureLibrary(out);
  return hr;
}

HRESULT SaveLibraryFile(ITypeLib* lib, const std::u16string& path) {
  TypeLib* own = OwnTypeLib(lib);
  if (!own) return E_INVALIDARG;
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> lock(own->mutex());
    hr = own->LayOutAll();
    if (SUCCEEDED(hr)) hr = WriteLibraryFile(path, WriteLibrary(own->model()));
  }
  own->Release();
  return hr;
}

}  // namespace typelib
}  // namespace zk

using namespace zk::typelib;

HRESULT CreateTypeLib(SYSKIND syskind, LPCOLESTR szFile, ICreateTypeLib** ppctlib) {
  if (!ppctlib) return E_INVALIDARG;
  *ppctlib = nullptr;
  if (!szFile || *szFile == 0) return E_INVALIDARG;
  if (syskind > SYS_WIN64) return E_INVALIDARG;
  LibraryModel model;
  model.syskind = syskind;
  TypeLib* lib = NewTypeLib(std::move(model), szFile);
  *ppctlib = static_cast<ICreateTypeLib*>(lib);
  return S_OK;
}

HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  if (!szFile || *szFile == 0) return E_INVALIDARG;
  ITypeLib* lib = nullptr;
  HRESULT hr = Load(szFile, &lib);
  if (FAILED(hr)) return hr;
  if (regkind == REGKIND_REGISTER) {
    hr = RegisterTypeLib(lib, szFile, nullptr);
    if (FAILED(hr)) {
      lib->Release();
      return hr;
    }
  }
  *pptlib = lib;
  return S_OK;
}

HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) { return LoadTypeLibEx(szFile, REGKIND_NONE, pptlib); }

ULONG LHashValOfNameSys(SYSKIND syskind, LCID lcid, LPCOLESTR szName) {
  // Any hash will do: FindName and IsName compare the names themselves.
  ULONG h = 0x811C9DC5u;
  for (const OLECHAR* c = szName; c && *c; ++c) {
    OLECHAR u = (*c >= u'a' && *c <= u'z') ? OLECHAR(*c - 32) : *c;
    h = (h ^ u) * 16777619u;
  }
  return (h & 0xFFFF) | ((ULONG(syskind) & 0xFF) << 16) | ((lcid & 0xFF) << 24);
}
