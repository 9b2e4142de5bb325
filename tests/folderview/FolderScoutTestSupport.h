// FolderScoutTestSupport.h: what the control's tests share: a private
// Windows folder (and so a private registry store) per test, the module
// loaded from the build, a control made by its class factory, and calls
// through its dispatch interface.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FolderScoutIds.h"
#include "TestFiles.h"
#include "platform/afxctl.h"
#include "platform/winlibrary.h"
#include "platform/winreg.h"

namespace fstest {

using namespace folderscout;

typedef HRESULT (*EntryPoint)();
typedef HRESULT (*GetClassObjectFunction)(REFCLSID, REFIID, LPVOID*);

inline std::string GuidText(REFGUID guid) {
  // The text form has 38 characters, "{8-4-4-4-12}" in hex digits with braces and hyphens, plus
  // the terminator. All are ASCII, so narrowing each to char loses nothing.
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  return std::string(text, text + 38);
}

// A text value under HKEY_CLASSES_ROOT, "<missing>" when there is none.
inline std::string RegText(const std::string& key, const char* value = nullptr) {
  // A null value name reads the key's default value.
  HKEY h = 0;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<missing>";
  char data[4096] = {};
  // One byte less than the zeroed buffer, so text stored without a terminator still ends in a
  // null. Longer values fail the query and come back as "<missing>", like those of a type other
  // than REG_SZ.
  DWORD size = sizeof data - 1, type = 0;
  LSTATUS status = RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(h);
  if (status != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
  return std::string(data);
}

// Any failure to open the key counts as absent, not just a missing key.
inline bool KeyExists(const std::string& key) {
  HKEY h = 0;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// The length is passed along, so embedded nulls survive. The caller owns the result and must free
// it, as PutText does through VariantClear.
inline BSTR Bstr(const std::u16string& text) { return SysAllocStringLen(text.data(), UINT(text.size())); }

// A null BSTR is a valid empty string. The text is copied and the BSTR stays with its owner.
inline std::u16string Text(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before LoadLibraryA, so that the module finds the private folder from its first
    // code on.
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    module_ = LoadLibraryA(FOLDERSCOUT_MODULE);
    ASSERT_NE(module_, HMODULE(0));
    registerServer_ = reinterpret_cast<EntryPoint>(GetProcAddress(module_, "DllRegisterServer"));
    unregisterServer_ = reinterpret_cast<EntryPoint>(GetProcAddress(module_, "DllUnregisterServer"));
    getClassObject_ = reinterpret_cast<GetClassObjectFunction>(GetProcAddress(module_, "DllGetClassObject"));
    ASSERT_TRUE(registerServer_ && unregisterServer_ && getClassObject_);
  }
  void TearDown() override { unsetenv("ZELK_WINDIR"); }

  // The module's path as LoadLibraryA found it.
  std::string ModulePath() const {
    char path[4096];
    DWORD n = GetModuleFileNameA(module_, path, sizeof path);
    // Built from the returned length, which leaves out the terminator.
    return std::string(path, n);
  }

  // A new control from the module's class factory (one reference).
  IDispatch* NewControl() {
    IClassFactory* factory = nullptr;
    // EXPECT and not ASSERT: a fatal assertion returns without a value and cannot be used in a
    // function that returns a pointer. Callers get null on failure, otherwise a reference they
    // must release.
    EXPECT_EQ(getClassObject_(CLSID_FolderScout, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (!factory) return nullptr;
    IDispatch* control = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)), S_OK);
    factory->Release();
    return control;
  }

  TempFolder windows_;
  HMODULE module_ = 0;
  EntryPoint registerServer_ = nullptr;
  EntryPoint unregisterServer_ = nullptr;
  GetClassObjectFunction getClassObject_ = nullptr;
};

// Calls through IDispatch by DISPID.
class Caller {
 public:
  // The pointer is borrowed without AddRef, so the control must outlive the Caller.
  explicit Caller(IDispatch* d) : d_(d) {}

  HRESULT Get(DISPID id, VARIANT* result) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Whatever was in the result is overwritten and not freed. The caller owns what comes back and
    // must clear it if it holds a string or an object.
    VariantInit(result);
    return d_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result, &excep_, nullptr);
  }
  HRESULT Put(DISPID id, VARIANT value) {
    // Automation requires the new value of a property put to be a named argument with this id;
    // there is one argument and it is the named one.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&value, &named, 1, 1};
    excep_ = EXCEPINFO{};
    return d_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, &excep_, nullptr);
  }
  // args in declared order.
  HRESULT Call(DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    // DISPPARAMS holds its arguments last to first, so (1, 2, 3) is passed as {3, 2, 1}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    if (result) VariantInit(result);
    return d_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, result, &excep_, nullptr);
  }

  SHORT GetShort(DISPID id) {
    VARIANT v;
    EXPECT_EQ(Get(id, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    return v.iVal;
  }
  bool GetBool(DISPID id) {
    VARIANT v;
    EXPECT_EQ(Get(id, &v), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    return v.boolVal != 0;
  }
  double GetDouble(DISPID id) {
    VARIANT v;
    EXPECT_EQ(Get(id, &v), S_OK);
    EXPECT_EQ(v.vt, VT_R8);
    return v.dblVal;
  }
  std::u16string GetText(DISPID id) {
    VARIANT v;
    EXPECT_EQ(Get(id, &v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    // The type is checked again because EXPECT does not stop the function, and reading another
    // type's bits as a BSTR would follow a wild pointer.
    std::u16string text = v.vt == VT_BSTR ? Text(v.bstrVal) : std::u16string();
    VariantClear(&v);
    return text;
  }
  HRESULT PutShort(DISPID id, SHORT value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return Put(id, v);
  }
  HRESULT PutBool(DISPID id, bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, all bits set, so a plain C++ true stored here would be a different
    // value.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return Put(id, v);
  }
  HRESULT PutDouble(DISPID id, double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return Put(id, v);
  }
  HRESULT PutText(DISPID id, const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = Bstr(text);
    HRESULT hr = Put(id, v);
    // Frees the BSTR made above once the call is over; Put does not take ownership of it.
    VariantClear(&v);
    return hr;
  }

  const EXCEPINFO& Exception() const { return excep_; }

 private:
  IDispatch* d_;
  EXCEPINFO excep_{};
};

}  // namespace fstest
