// A processor with a script class ComObj whose Invoke answers what it was
// called with (shown as "index:arg,arg,..."), the global list of declarations, and a
// dispatch object to build ComObjs over; declarations are freed with the
// list after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ComModule.h"
#include "ComObj.h"
#include "FakeTypes.h"
#include "ProcessorHarness.h"

namespace altest {

// An IDispatch that answers nothing but its interfaces.
class BareDispatch : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refCount; }
  ULONG Release() override { return --refCount; }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  long refCount = 1;
};

class DeclareFixture : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("class ComObj { };\n"
                  "new ComObj::ComObj(void) = <| |>;\n"
                  "new ComObj::Invoke(refer ...) = <| parest a; return a; |>;\n"),
              0)
        << P->Err;
    CreateComObjGlobalList();
  }
  void TearDown() override {
    FreeComObjGlobalList();
    ProcessorFixture::TearDown();
  }
  // The text a script answers, or "error N".
  std::string Text(const std::string& source) {
    VarRegister result;
    const int code = P->RunFunction(result, source.c_str(), nullptr, 0);
    std::string text;
    if (code)
      text = "error " + std::to_string(code);
    else
      text = Show(result.GetVar());
    result.Clear();
    P->ClearErrorStatus();
    return text;
  }
  // A Vector as "first:second,third,...", a String as itself, a number in
  // decimal.
  static std::string Show(const Variable& value) {
    const Variable& v = value.IsPointer() ? *const_cast<Variable&>(value).GetPointer() : value;
    if (v.GetType() & ZV_VECTOR) {
      std::string text;
      for (int32_t i = 0; i < v.GetDim(); ++i) text += (i == 0 ? "" : i == 1 ? ":" : ",") + Show(v.GetArray()[i]);
      return v.GetDim() == 1 ? text + ":" : text;
    }
    if (v.GetType() == ZV_EMPTY) return "empty";
    if (!v.IsNumber() && v.GetData()) return v.GetData();
    return std::to_string(v.GetLongNumb());
  }
  int IsClass(const char* name) { return P->IsClass(name); }

  BareDispatch Server;
};

}  // namespace altest
