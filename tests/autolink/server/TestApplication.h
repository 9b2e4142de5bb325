// TestApplication.h: the server's automation object, ZelkTest.Application.
//
// Its dual interface ITestApplication carries one member of each kind a
// client meets (read-only and writable properties, optional, defaulted and
// by-reference parameters, an enumeration, colours, fonts and pictures, an
// exception, another interface of the same object, events); ITestInfo is
// that other interface, a part of the object with its own type. The
// functions are declared in the slot order the type library gives them
// (TestTypeLib.cpp), because DispInvoke calls them by slot.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "TestDispatch.h"
#include "TestEventSource.h"
#include "TestServerIds.h"
#include "platform/messages.h"
#include "platform/wincompicture.h"

namespace zktest {

struct ITestApplication : public IDispatch {
  STDMETHOD(get_Version)(BSTR* version) PURE;
  STDMETHOD(get_Name)(BSTR* name) PURE;
  STDMETHOD(put_Name)(BSTR name) PURE;
  STDMETHOD(get_Count)(LONG* count) PURE;
  STDMETHOD(put_Count)(LONG count) PURE;
  STDMETHOD(get_Color)(OLE_COLOR* color) PURE;
  STDMETHOD(put_Color)(OLE_COLOR color) PURE;
  STDMETHOD(get_Font)(IFontDisp** font) PURE;
  STDMETHOD(put_Font)(IFontDisp* font) PURE;
  STDMETHOD(get_Picture)(IPictureDisp** picture) PURE;
  STDMETHOD(put_Picture)(IPictureDisp* picture) PURE;
  STDMETHOD(Add)(LONG first, LONG second, LONG* sum) PURE;
  STDMETHOD(Describe)(VARIANT value, BSTR* text) PURE;
  STDMETHOD(Bump)(LONG* number, BSTR* text) PURE;
  STDMETHOD(Grow)(VARIANT* list, LONG length) PURE;
  STDMETHOD(ShapeName)(LONG shape, BSTR* name) PURE;
  STDMETHOD(Fail)(BSTR description, LONG argIndex) PURE;
  STDMETHOD(Info)(IDispatch** info) PURE;
  STDMETHOD(FireEvents)(BSTR text, VARIANT_BOOL* cancelled) PURE;
  STDMETHOD(get_LiveObjects)(LONG* count) PURE;
};

struct ITestInfo : public IDispatch {
  STDMETHOD(get_Owner)(BSTR* name) PURE;
  STDMETHOD(Next)(LONG value, LONG* next) PURE;
};

class TestApplication final : public ITestApplication, public IProvideClassInfo2 {
 public:
  TestApplication();
  TestApplication(const TestApplication&) = delete;
  TestApplication& operator=(const TestApplication&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  ZKTEST_DISPATCH(IID_ITestApplication, static_cast<ITestApplication*>(this))

  STDMETHOD(get_Version)(BSTR* version) override;
  STDMETHOD(get_Name)(BSTR* name) override;
  STDMETHOD(put_Name)(BSTR name) override;
  STDMETHOD(get_Count)(LONG* count) override;
  STDMETHOD(put_Count)(LONG count) override;
  STDMETHOD(get_Color)(OLE_COLOR* color) override;
  STDMETHOD(put_Color)(OLE_COLOR color) override;
  STDMETHOD(get_Font)(IFontDisp** font) override;
  STDMETHOD(put_Font)(IFontDisp* font) override;
  STDMETHOD(get_Picture)(IPictureDisp** picture) override;
  STDMETHOD(put_Picture)(IPictureDisp* picture) override;
  STDMETHOD(Add)(LONG first, LONG second, LONG* sum) override;
  STDMETHOD(Describe)(VARIANT value, BSTR* text) override;
  STDMETHOD(Bump)(LONG* number, BSTR* text) override;
  STDMETHOD(Grow)(VARIANT* list, LONG length) override;
  STDMETHOD(ShapeName)(LONG shape, BSTR* name) override;
  STDMETHOD(Fail)(BSTR description, LONG argIndex) override;
  STDMETHOD(Info)(IDispatch** info) override;
  STDMETHOD(FireEvents)(BSTR text, VARIANT_BOOL* cancelled) override;
  STDMETHOD(get_LiveObjects)(LONG* count) override;

  STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) override { return ClassInfoOf(CLSID_Application, ppTI); }
  STDMETHOD(GetGUID)(DWORD kind, GUID* guid) override;

  EventSource& Events() { return events_; }

 private:
  class InfoPart : public ITestInfo {
   public:
    explicit InfoPart(TestApplication* app) : app_(app) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return app_->QueryInterface(riid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return app_->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return app_->Release(); }
    ZKTEST_DISPATCH(IID_ITestInfo, static_cast<ITestInfo*>(this))
    STDMETHOD(get_Owner)(BSTR* name) override { return app_->get_Name(name); }
    STDMETHOD(Next)(LONG value, LONG* next) override;

   private:
    TestApplication* app_;
  };

  ~TestApplication();

  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;
  std::u16string name_ = u"ZelkTest";
  // A local server takes calls on several threads at once.
  std::atomic<LONG> count_{0};
  std::atomic<OLE_COLOR> color_{0};
  IFontDisp* font_ = nullptr;
  IPictureDisp* picture_ = nullptr;
  InfoPart info_{this};
  EventSource events_{static_cast<ITestApplication*>(this)};
};

// Answers *out with a new BSTR of text: S_OK, E_POINTER or E_OUTOFMEMORY.
HRESULT ReturnText(const std::u16string& text, BSTR* out);

}  // namespace zktest
