// A one-class in-process server for the activation tests: its objects are
// IDispatch objects whose GetTypeInfoCount answers 42, and DllCanUnloadNow
// answers S_OK once no object and no server lock is left.
#include <windows.h>

#include "platform/wincomobj.h"

#include <atomic>

#include "InprocServerFixture.h"

namespace {

// Raised by the object's constructor and lowered by its last Release. Together with the lock count
// it decides what DllCanUnloadNow answers.
std::atomic<long> g_liveObjects{0};
std::atomic<long> g_serverLocks{0};

class FixtureObject final : public IDispatch {
 public:
  FixtureObject() { ++g_liveObjects; }
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IDispatch) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    // The pointer handed out carries a reference of its own, which the caller has to release.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    ULONG left = --refs_;
    if (left == 0) {
      --g_liveObjects;
      delete this;
    }
    return left;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = ZK_FIXTURE_TYPEINFO_COUNT;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // A new object starts with one reference, owned by the code that created it.
  std::atomic<ULONG> refs_{1};
};

// Static: it lives as long as the module, and its references only count
// server locks through LockServer.
class FixtureFactory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  // Both counts are constants, so no Release can bring the factory to 0 and delete a static
  // object.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new FixtureObject;
    HRESULT hr = object->QueryInterface(riid, out);
    // Drops the creator's reference. On success the caller's one from QueryInterface remains; if
    // the interface was refused, the count reaches 0 and the object is deleted here.
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    g_serverLocks += lock ? 1 : -1;
    return S_OK;
  }
};

FixtureFactory g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                             void** out) {
  *out = nullptr;
  if (clsid != CLSID_ZkInprocFixture) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, out);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow(void) {
  // References to the factory are not counted, so a client that holds only the factory must call
  // LockServer to keep the answer at S_FALSE.
  return g_liveObjects == 0 && g_serverLocks == 0 ? S_OK : S_FALSE;
}
