// zkfolderscout_tlb DEST: writes the control's type library, made from the
// member tables the control dispatches from, for the module's TYPELIB
// resource. It reads the file back to check it.
#include "FolderScoutCtrl.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zkfolderscout_tlb DEST\n");
    return 2;
  }
  std::u16string dest;
  for (const char* c = argv[1]; *c; ++c) dest += static_cast<char16_t>(static_cast<unsigned char>(*c));
  HRESULT hr = AfxBuildTypeLib(folderscout::TypeLibInfo(), dest.c_str());
  ITypeLib* again = nullptr;
  if (SUCCEEDED(hr)) hr = LoadTypeLib(dest.c_str(), &again);
  if (again) again->Release();
  if (FAILED(hr)) {
    std::fprintf(stderr, "zkfolderscout_tlb: %s: cannot be written (0x%08X)\n", argv[1], unsigned(hr));
    return 1;
  }
  return 0;
}
