// What the tests' own ComObj lets a test set and see, and the dispatch
// objects the tests hand to the conversions.
#pragma once

#include <string>
#include <vector>

#include "platform/wincomauto.h"

// The script class an object over a dispatch pointer is made of.
extern std::string FakeComObjClass;
// The module error codes reported through ComError, in order.
extern std::vector<int> FakeComErrors;
// ComObj::RunConstructor as it was when the class name was asked for.
extern int FakeRunConstructorSeen;

// A dispatch object with a reference count of its own and no type
// information; `answersDispatch` false makes it refuse IDispatch, so that
// no ComObj can be made over it.
class CountedDispatch : public IDispatch {
 public:
  explicit CountedDispatch(bool answersDispatch = true) : answers(answersDispatch) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid == IID_IUnknown || (answers && riid == IID_IDispatch)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  ULONG refs = 1;
  bool answers;
};
