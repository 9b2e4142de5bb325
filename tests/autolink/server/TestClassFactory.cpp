/*
 * Serves class objects from three static factories, one for each creatable class.
 * GetTestClassObject picks the factory by CLSID, and its CreateInstance calls the matching Create
 * template, which builds the object and queries it for the wanted interface. The factories are
 * never destroyed through COM.
 */
#include "TestClassFactory.h"

#include "TestApplication.h"
#include "TestControl.h"
#include "TestDocument.h"
#include "TestEventSource.h"
#include "TestServerIds.h"

namespace zktest {

// GetTestClassObject compares CLSIDs by name and does not read this array, so a new class has to
// be added in both places.
const CLSID* const kServedClasses[3] = {&CLSID_Application, &CLSID_Control, &CLSID_Document};

namespace {

class Factory : public IClassFactory {
 public:
  explicit Factory(HRESULT (*create)(REFIID, void**)) : create_(create) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The count is fixed, which is why QueryInterface hands out the pointer without calling AddRef.
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(riid, ppv);
  }
  STDMETHOD(LockServer)(BOOL lock) override {
    // The qualification matters: a bare LockServer would name this member and call itself without
    // end.
    zktest::LockServer(lock != FALSE);
    return S_OK;
  }

 private:
  HRESULT (*create_)(REFIID, void**);
};

// Makes an object, answers riid of it and drops the maker's reference.
template <typename T>
HRESULT Create(REFIID riid, void** ppv) {
  T* object = new T();
  // The count goes from 1 to 2 here and back to 1 below; if the query fails, that Release destroys
  // the object.
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

Factory applicationFactory(&Create<TestApplication>);
Factory controlFactory(&Create<TestControl>);
Factory documentFactory(&Create<TestDocument>);

}  // namespace

HRESULT GetTestClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  Factory* factory = IsEqualCLSID(clsid, CLSID_Application) ? &applicationFactory
                     : IsEqualCLSID(clsid, CLSID_Control)   ? &controlFactory
                     : IsEqualCLSID(clsid, CLSID_Document)  ? &documentFactory
                                                            : nullptr;
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  return factory->QueryInterface(riid, ppv);
}

}  // namespace zktest
