// libFuzzer entry point for the type-library reader: every input is read as
// a library file, and once more as the body of a file with a correct
// header, so that the fuzzer reaches the records behind the checksum. A
// library it accepts must write back to bytes that read again into the
// same bytes, and every query of every type and view must answer without
// reading outside what it was given (a damaged library is refused whole).
#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <vector>

#include "com/typelib/TypeLibFile.h"
#include "com/typelib/TypeLibObjects.h"

namespace {

using namespace zk::typelib;

void Walk(ITypeInfo* info, int depth) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return;
  for (UINT f = 0; f < attr->cFuncs; ++f) {
    FUNCDESC* d = nullptr;
    if (FAILED(info->GetFuncDesc(f, &d))) continue;
    BSTR names[8] = {};
    UINT count = 0;
    if (SUCCEEDED(info->GetNames(d->memid, names, 8, &count)))
      for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
    BSTR doc = nullptr;
    if (SUCCEEDED(info->GetDocumentation(d->memid, nullptr, &doc, nullptr, nullptr))) SysFreeString(doc);
    info->ReleaseFuncDesc(d);
  }
  for (UINT v = 0; v < attr->cVars; ++v) {
    VARDESC* d = nullptr;
    if (SUCCEEDED(info->GetVarDesc(v, &d))) info->ReleaseVarDesc(d);
  }
  if (depth < 2) {
    for (UINT i = 0; i <= attr->cImplTypes; ++i) {
      HREFTYPE href = 0;
      ITypeInfo* ref = nullptr;
      UINT which = i == attr->cImplTypes ? UINT(-1) : i;
      if (SUCCEEDED(info->GetRefTypeOfImplType(which, &href)) && SUCCEEDED(info->GetRefTypeInfo(href, &ref))) {
        Walk(ref, depth + 1);
        ref->Release();
      }
    }
  }
  info->ReleaseTypeAttr(attr);
}

void Check(const std::vector<BYTE>& bytes) {
  LibraryModel model;
  if (FAILED(ReadLibrary(bytes.data(), bytes.size(), &model))) return;
  const std::vector<BYTE> written = WriteLibrary(model);
  LibraryModel again;
  if (FAILED(ReadLibrary(written.data(), written.size(), &again)) || WriteLibrary(again) != written) std::abort();

  TypeLib* lib = NewTypeLib(std::move(model), std::u16string());
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    ITypeInfo* info = nullptr;
    if (FAILED(lib->GetTypeInfo(i, &info))) std::abort();
    Walk(info, 0);
    info->Release();
  }
  lib->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // Copies of exactly the input's length, so that any read past it is seen.
  Check(std::vector<BYTE>(data, data + size));
  Check(SealBody(data, size));
  return 0;
}
