// zktlbcopy [-builtin] SOURCE DEST: loads a type library as LoadTypeLib does
// (a file of the layer's format, a module's "TYPELIB" resource, or a library
// the layer carries, such as "olepro32.dll" or "stdole32.tlb") and writes it
// to DEST in the layer's file format, then reads DEST back to check it. With
// -builtin, SOURCE names a library built into the layer, taken as built even
// where a module of that name carries one: the build writes olepro32.so's
// resource this way, so an older module never feeds its own next build.
#include <windows.h>

#include "com/typelib/BuiltinLibraries.h"
#include "com/typelib/TypeLibFile.h"
#include "com/typelib/TypeLibStrings.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const bool builtin = argc == 4 && std::strcmp(argv[1], "-builtin") == 0;
  if (argc != 3 && !builtin) {
    std::fprintf(stderr, "usage: zktlbcopy [-builtin] SOURCE DEST\n");
    return 2;
  }
  const char* sourceArg = argv[argc - 2];
  const char* destArg = argv[argc - 1];
  const std::u16string source = zk::typelib::Utf16(sourceArg);
  const std::u16string dest = zk::typelib::Utf16(destArg);
  ITypeLib* lib = nullptr;
  HRESULT hr = builtin ? zk::typelib::BuiltinLibrary(source, &lib) : LoadTypeLib(source.c_str(), &lib);
  if (FAILED(hr)) {
    std::fprintf(stderr, "zktlbcopy: %s: cannot be loaded (0x%08X)\n", sourceArg, unsigned(hr));
    return 1;
  }
  hr = zk::typelib::SaveLibraryFile(lib, dest);
  lib->Release();
  ITypeLib* again = nullptr;
  if (SUCCEEDED(hr)) hr = LoadTypeLib(dest.c_str(), &again);
  if (again) again->Release();
  if (FAILED(hr)) {
    std::fprintf(stderr, "zktlbcopy: %s: cannot be written (0x%08X)\n", destArg, unsigned(hr));
    return 1;
  }
  return 0;
}
