// ControlParts: the embedding interfaces of a control whose script class is
// a window class, so that a container can place the script window in its
// own window, size it, draw it and keep its extent.
//
// Each part is a ControlPart (ControlObject.h) registered in the control's
// InterfaceMap under its IID and aliases. The parts do little themselves:
// the script window draws itself, and the parts open, move and size it
// through its script methods Open, SetPos and SetSize. The only state of its
// own is the extent, kept in pixels (100 x 100 at first) by the IOleObject
// part and persisted as two 32-bit little-endian integers, width then height.
#pragma once

#include "ControlObject.h"
#include "platform/wincomctl.h"

namespace zkocx {

// The parts' selectors in the thread hand-over, in the order they are made.
enum : int32_t {
  kSelectorOleControl = 4,
  kSelectorInPlaceActive = 5,
  kSelectorViewObject = 7,
  kSelectorOleObject = 8,
  kSelectorClassInfo = 9,
  kSelectorQuickActivate = 10,
  kSelectorInPlaceObject = 11,
  kSelectorPersistStorage = 12,
  kSelectorPersistStreamInit = 13,
  kSelectorPersistMemory = 14,
  kSelectorPropertyPages = 15,
  kSelectorOleLink = 16,
};

// The misc status the control reports without registry information
// (OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT |
// ACTIVATEWHENVISIBLE | SIMPLEFRAME | SETCLIENTSITEFIRST).
inline constexpr DWORD kControlMiscStatus = 197009;
// The bytes of the persisted extent.
inline constexpr ULONG kPersistedSize = 8;

// Makes the twelve parts of the control, each with its creation reference,
// into `parts` (room for 12); the count made.
int CreateEmbeddingParts(ControlObject* control, ControlPart** parts);

class OleObjectPart : public IOleObject, public ControlPart {
 public:
  explicit OleObjectPart(ControlObject* control);
  ZKOCX_PART_UNKNOWN
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** site) override;
  HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT Close(DWORD) override { return E_NOTIMPL; }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT DoVerb(LONG verb, LPMSG message, IOleClientSite* activeSite, LONG index, HWND parent,
                      LPCRECT position) override;
  HRESULT EnumVerbs(IEnumOLEVERB** out) override;
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return E_NOTIMPL; }
  HRESULT GetUserClassID(CLSID* clsid) override;
  HRESULT GetUserType(DWORD form, LPOLESTR* text) override;
  HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT Unadvise(DWORD connection) override;
  HRESULT EnumAdvise(IEnumSTATDATA** out) override;
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  SIZEL Extent = {100, 100};  // pixels

 protected:
  void ReleaseHeld() override;

 private:
  IOleClientSite* m_pSite = nullptr;  // kept without a reference
  IOleAdviseHolder* m_pAdviseHolder = nullptr;
};

class ViewObjectPart : public IViewObjectEx, public ControlPart {
 public:
  explicit ViewObjectPart(ControlObject* control)
      : ControlPart(control, kSelectorViewObject, IID_IViewObject) {}
  ZKOCX_PART_UNKNOWN
  HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC target, HDC draw,
                    LPCRECTL bounds, LPCRECTL wBounds, ViewObjectContinue proceed, ULONG_PTR data) override;
  HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return S_OK; }
  HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return S_OK; }
  HRESULT Unfreeze(DWORD) override { return S_OK; }
  HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;
  HRESULT GetRect(DWORD aspect, LPRECTL rect) override;
  HRESULT GetViewStatus(DWORD* status) override;
  HRESULT QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT where, LONG closeHint, DWORD* hit) override;
  HRESULT QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT where, LONG closeHint, DWORD* hit) override;
  HRESULT GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
    return E_NOTIMPL;
  }

 protected:
  void ReleaseHeld() override;

 private:
  DWORD m_dwAspects = 0;
  DWORD m_dwFlags = 0;
  IAdviseSink* m_pSink = nullptr;  // one reference
};

}  // namespace zkocx
