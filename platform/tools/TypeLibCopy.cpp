// zktlbcopy SOURCE DEST: loads a type library as LoadTypeLib does (a file
// of the layer's format, a module's "TYPELIB" resource, or a library the
// layer carries, such as "olepro32.dll" or "stdole32.tlb") and writes it to
// DEST in the layer's file format, then reads DEST back to check it. A build
// uses it to place a built-in library into a module's resources.
#include <windows.h>

#include "com/typelib/TypeLibFile.h"
#include "com/typelib/TypeLibStrings.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zktlbcopy SOURCE DEST\n");
    return 2;
  }
  const std::u16string source = zk::typelib::Utf16(argv[1]);
  const std::u16string dest = zk::typelib::Utf16(argv[2]);
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadTypeLib(source.c_str(), &lib);
  if (FAILED(hr)) {
    std::fprintf(stderr, "zktlbcopy: %s: cannot be loaded (0x%08X)\n", argv[1], unsigned(hr));
    return 1;
  }
  hr = zk::typelib::SaveLibraryFile(lib, dest);
  lib->Release();
  ITypeLib* again = nullptr;
  if (SUCCEEDED(hr)) hr = LoadTypeLib(dest.c_str(), &again);
  if (again) again->Release();
  if (FAILED(hr)) {
    std::fprintf(stderr, "zktlbcopy: %s: cannot be written (0x%08X)\n", argv[2], unsigned(hr));
    return 1;
  }
  return 0;
}
