// Helpers of the type-library tests: a library under construction in a
// scratch folder, and short ways to describe functions and read names.
#ifndef ZELK_TESTS_PLATFORM_COM_TYPELIBSUPPORT_H
#define ZELK_TESTS_PLATFORM_COM_TYPELIBSUPPORT_H

#include <windows.h>

#include "platform/wincomauto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"

namespace tlbtest {

// Supplies the fixture that keeps a type library under construction in a scratch folder, along
// with helpers that describe functions and turn COM strings and interfaces into forms a test can
// compare. SetUp creates the builder, tests add types with NewType and functions with AddFunction
// and then save, and TearDown drops the builder. Interface pointers handed out by the helpers are
// owned by the caller. Helpers that return a pointer only report a failure, so the pointer can be
// null after one.
inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Takes ownership: the string is freed here, so a BSTR may be passed only once. Null becomes an
// empty string, and the stored length is used so that embedded zeros survive.
inline std::u16string Text(BSTR b) {
  std::u16string s = b ? std::u16string(b, SysStringLen(b)) : std::u16string();
  SysFreeString(b);
  return s;
}

// Only for calls that do not write through the pointer, since the text is usually a literal.
inline LPOLESTR W(const char16_t* s) { return const_cast<LPOLESTR>(s); }

// A parameter: a type word (VT_PTR over `pointee` when that is not VT_EMPTY)
// with its flags.
struct Param {
  const char16_t* name;
  VARTYPE vt;
  USHORT flags = PARAMFLAG_FIN;
  // When set, it decides the type: the parameter becomes VT_PTR to this type and `vt` is ignored.
  VARTYPE pointee = VT_EMPTY;
  // Read only when `vt` or `pointee` is VT_USERDEFINED.
  HREFTYPE href = 0;
};

// Adds function `index` with the names given and answers the builder's result.
inline HRESULT AddFunction(ICreateTypeInfo* info, UINT index, MEMBERID memid, FUNCKIND kind, INVOKEKIND invoke,
                           const char16_t* name, VARTYPE result, std::vector<Param> params) {
  // Sized before the loop because the element descriptions keep pointers into `inner`; growing it
  // later would leave them dangling. Both vectors live until AddFuncDesc has returned.
  std::vector<TYPEDESC> inner(params.size());
  std::vector<ELEMDESC> elems(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    elems[i] = ELEMDESC{};
    elems[i].paramdesc.wParamFlags = params[i].flags;
    if (params[i].pointee != VT_EMPTY) {
      inner[i] = TYPEDESC{};
      inner[i].vt = params[i].pointee;
      if (params[i].pointee == VT_USERDEFINED) inner[i].hreftype = params[i].href;
      elems[i].tdesc.vt = VT_PTR;
      elems[i].tdesc.lptdesc = &inner[i];
    } else {
      elems[i].tdesc.vt = params[i].vt;
      if (params[i].vt == VT_USERDEFINED) elems[i].tdesc.hreftype = params[i].href;
    }
  }
  // Fields not set below stay zero, including the vtable offset.
  FUNCDESC d{};
  d.memid = memid;
  d.funckind = kind;
  d.invkind = invoke;
  d.callconv = CC_STDCALL;
  d.cParams = SHORT(params.size());
  d.lprgelemdescParam = elems.empty() ? nullptr : elems.data();
  d.elemdescFunc.tdesc.vt = result;
  HRESULT hr = info->AddFuncDesc(index, &d);
  // Names can be attached only to a function that exists, so a refused description ends here and
  // its error is returned.
  if (FAILED(hr)) return hr;
  // The function's own name comes first, then the parameters in order, so two parameters make
  // three names.
  std::vector<LPOLESTR> names{W(name)};
  for (const Param& p : params) names.push_back(W(p.name));
  return info->SetFuncAndParamNames(index, names.data(), UINT(names.size()));
}

// `room` caps how many names are returned, so a test expecting more than 16 has to pass a larger
// value. Text frees each string as it is copied.
inline std::vector<std::u16string> Names(ITypeInfo* info, MEMBERID memid, UINT room = 16) {
  std::vector<BSTR> names(room, nullptr);
  UINT count = 0;
  EXPECT_EQ(info->GetNames(memid, names.data(), room, &count), S_OK);
  std::vector<std::u16string> out;
  for (UINT i = 0; i < count; ++i) out.push_back(Text(names[i]));
  return out;
}

inline std::u16string TypeName(ITypeInfo* info) {
  BSTR name = nullptr;
  EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  return Text(name);
}

// The standard library's IDispatch (a reference owned by the caller).
inline ITypeInfo* StandardDispatch() {
  ITypeLib* stdole = nullptr;
  EXPECT_EQ(LoadTypeLib(u"stdole32.tlb", &stdole), S_OK);
  ITypeInfo* dispatch = nullptr;
  EXPECT_EQ(stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch), S_OK);
  // The library can be released because the type information keeps what it needs alive.
  stdole->Release();
  return dispatch;
}

// QueryInterface adds a reference, so the result and `created` have to be released separately.
inline ITypeInfo* AsTypeInfo(ICreateTypeInfo* created) {
  ITypeInfo* info = nullptr;
  EXPECT_EQ(created->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&info)), S_OK);
  return info;
}

inline ITypeLib* AsTypeLib(ICreateTypeLib* created) {
  ITypeLib* lib = nullptr;
  EXPECT_EQ(created->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&lib)), S_OK);
  return lib;
}

// A library being built, saved to "test.tlb" in a scratch folder.
class BuilderTest : public ::testing::Test {
 protected:
  static constexpr GUID kLibId = {0x1B2C3D4E, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

  void SetUp() override {
    // Set before the first library call, so each test works against its own folder.
    setenv("ZELK_WINDIR", folder_.Path().c_str(), 1);
    path_ = Wide(folder_ / "test.tlb");
    ASSERT_EQ(CreateTypeLib(SYS_WIN32, path_.c_str(), &create_), S_OK);
    create_->SetName(W(u"ZelkTest"));
    create_->SetGuid(kLibId);
    create_->SetVersion(1, 2);
    create_->SetDocString(W(u"Zelk test Type Library"));
    create_->SetHelpFileName(W(u"ztest.hlp"));
    create_->SetHelpContext(77);
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed, in which case the builder may be null.
    if (create_) create_->Release();
    unsetenv("ZELK_WINDIR");
  }

  ICreateTypeInfo* NewType(const char16_t* name, TYPEKIND kind, DWORD guidTag) {
    ICreateTypeInfo* info = nullptr;
    EXPECT_EQ(create_->CreateTypeInfo(W(name), kind, &info), S_OK);
    // Only the first field varies, so tags must be unique within a library. Tag 0x801 gives
    // {00000801-1234-4321-8102-030405060708}.
    GUID g = {guidTag, 0x1234, 0x4321, {0x81, 2, 3, 4, 5, 6, 7, 8}};
    if (info) info->SetGuid(g);
    return info;
  }

  TempFolder folder_;
  std::u16string path_;
  ICreateTypeLib* create_ = nullptr;
};

}  // namespace tlbtest

#endif
