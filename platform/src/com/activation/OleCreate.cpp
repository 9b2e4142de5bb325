// Creating, loading and saving embedded objects.
//
// OleCreate makes an object of a class, gives it the container's client
// site (before its storage when its MiscStatus asks for
// OLEMISC_SETCLIENTSITEFIRST, else after), writes the class into the
// storage, initialises the object on the storage and asks its cache for
// the rendering wanted. OleCreateFromFile does the same with the file's
// contents (IPersistFile::Load) in place of a new object, finding the class
// through the file's extension when none is given. Objects are created in
// the process or in a local server (context 5).
#include <windows.h>

#include "com/activation/ClassRegistry.h"
#include "platform/wincomactivate.h"
#include "platform/wincomole.h"
#include "platform/winfile.h"

#include <sys/stat.h>

#include <string>

namespace {

const DWORD kEmbeddingContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

template <typename I>
I* Query(IUnknown* object, REFIID iid) {
  void* out = nullptr;
  if (FAILED(object->QueryInterface(iid, &out))) return nullptr;
  return static_cast<I*>(out);
}

// What the object says of itself, or what the registry says for it.
DWORD MiscStatusOf(IOleObject* object, REFCLSID clsid) {
  DWORD status = 0;
  HRESULT hr = object ? object->GetMiscStatus(DVASPECT_CONTENT, &status) : E_NOINTERFACE;
  if (FAILED(hr) || hr == OLE_S_USEREG) {
    status = 0;
    OleRegGetMiscStatus(clsid, DVASPECT_CONTENT, &status);
  }
  return status;
}

HRESULT CheckRender(DWORD renderopt, LPFORMATETC format) {
  switch (renderopt) {
    case OLERENDER_NONE:
    case OLERENDER_DRAW:
    case OLERENDER_ASIS: return S_OK;
    case OLERENDER_FORMAT: return format ? S_OK : E_INVALIDARG;
    default: return E_INVALIDARG;
  }
}

// The rendering asked for goes into the object's cache, when it has one.
HRESULT Render(IUnknown* object, DWORD renderopt, LPFORMATETC format) {
  if (renderopt != OLERENDER_DRAW && renderopt != OLERENDER_FORMAT) return S_OK;
  IOleCache* cache = Query<IOleCache>(object, IID_IOleCache);
  if (!cache) return S_OK;
  FORMATETC draw = {0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
  DWORD connection = 0;
  HRESULT hr = cache->Cache(renderopt == OLERENDER_DRAW ? &draw : format, ADVF_PRIMEFIRST, &connection);
  cache->Release();
  // An object that cannot cache the format still serves; the container
  // then draws through the object itself.
  return hr == CACHE_S_FORMATETC_NOTSUPPORTED ? S_OK : (FAILED(hr) ? hr : S_OK);
}

// The steps OleCreate, OleCreateFromFile and OleLoad share: create the
// object, site it around `initialise`, render, and answer `riid`.
template <typename Initialise>
HRESULT Embed(REFCLSID clsid, REFIID riid, DWORD renderopt, LPFORMATETC format, IOleClientSite* site,
              LPVOID* ppvObj, Initialise initialise) {
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, kEmbeddingContext, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  IOleObject* ole = Query<IOleObject>(object, IID_IOleObject);
  bool siteFirst = (MiscStatusOf(ole, clsid) & OLEMISC_SETCLIENTSITEFIRST) != 0;
  if (ole && site && siteFirst) hr = ole->SetClientSite(site);
  if (SUCCEEDED(hr)) hr = initialise(object);
  if (SUCCEEDED(hr) && ole && site && !siteFirst) hr = ole->SetClientSite(site);
  if (SUCCEEDED(hr)) hr = Render(object, renderopt, format);
  if (SUCCEEDED(hr)) hr = object->QueryInterface(riid, ppvObj);
  if (FAILED(hr)) {
    *ppvObj = nullptr;
    if (ole) {
      ole->SetClientSite(nullptr);  // the site is the container's to release, not the object's
      ole->Close(OLECLOSE_NOSAVE);
    }
  }
  if (ole) ole->Release();
  object->Release();
  return hr;
}

// The class of a file: the one written in it when it is a storage of the
// layer, else the one its extension names (HKCR\.ext -> ProgID -> CLSID).
HRESULT ClassOfFile(LPCOLESTR fileName, CLSID* clsid) {
  std::string name = zk::com::NarrowText(fileName);
  IStorage* storage = nullptr;
  if (SUCCEEDED(StgOpenStorage(fileName, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage))) {
    STATSTG stat;
    HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
    storage->Release();
    if (SUCCEEDED(hr) && stat.clsid != GUID_NULL) {
      *clsid = stat.clsid;
      return S_OK;
    }
  }
  size_t part = name.find_last_of("\\/");
  std::string last = part == std::string::npos ? name : name.substr(part + 1);
  size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot + 1 == last.size()) return MK_E_INVALIDEXTENSION;
  std::string extension = last.substr(dot);
  std::string progId;
  if (!zk::com::IsSingleKeyName(extension) ||
      zk::com::ReadClassText(extension, "", &progId) != ERROR_SUCCESS || progId.empty())
    return MK_E_INVALIDEXTENSION;
  std::u16string wide = zk::com::WideText(progId);
  return SUCCEEDED(CLSIDFromProgID(wide.c_str(), clsid)) ? S_OK : MK_E_INVALIDEXTENSION;
}

}  // namespace

HRESULT OleCreate(REFCLSID rclsid, REFIID riid, DWORD renderopt, LPFORMATETC pFormatEtc, IOleClientSite* pClientSite,
                  IStorage* pStg, LPVOID* ppvObj) {
  if (!ppvObj) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (!pStg) return E_INVALIDARG;
  HRESULT hr = CheckRender(renderopt, pFormatEtc);
  if (FAILED(hr)) return hr;
  return Embed(rclsid, riid, renderopt, pFormatEtc, pClientSite, ppvObj, [&](IUnknown* object) {
    HRESULT result = pStg->SetClass(rclsid);
    if (FAILED(result)) return result;
    if (IPersistStorage* persist = Query<IPersistStorage>(object, IID_IPersistStorage)) {
      result = persist->InitNew(pStg);
      persist->Release();
    } else if (IPersistStreamInit* init = Query<IPersistStreamInit>(object, IID_IPersistStreamInit)) {
      result = init->InitNew();
      init->Release();
    }
    return result;
  });
}

HRESULT OleCreateFromFile(REFCLSID rclsid, LPCOLESTR lpszFileName, REFIID riid, DWORD renderopt,
                          LPFORMATETC lpFormatEtc, IOleClientSite* pClientSite, IStorage* pStg, LPVOID* ppvObj) {
  if (!ppvObj) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (!pStg || !lpszFileName || !*lpszFileName) return E_INVALIDARG;
  HRESULT hr = CheckRender(renderopt, lpFormatEtc);
  if (FAILED(hr)) return hr;
  struct stat info;
  std::string native = ZkNativePath(zk::com::NarrowText(lpszFileName).c_str());
  if (stat(native.c_str(), &info) != 0) return STG_E_FILENOTFOUND;
  CLSID clsid = rclsid;
  if (clsid == GUID_NULL) {
    hr = ClassOfFile(lpszFileName, &clsid);
    if (FAILED(hr)) return hr;
  }
  return Embed(clsid, riid, renderopt, lpFormatEtc, pClientSite, ppvObj, [&](IUnknown* object) {
    HRESULT result = pStg->SetClass(clsid);
    if (FAILED(result)) return result;
    IPersistFile* file = Query<IPersistFile>(object, IID_IPersistFile);
    if (!file) return E_NOINTERFACE;
    result = file->Load(lpszFileName, STGM_READ);
    file->Release();
    return result;
  });
}

HRESULT OleSetContainedObject(LPUNKNOWN pUnknown, BOOL fContained) {
  if (!pUnknown) return E_INVALIDARG;
  IRunnableObject* runnable = Query<IRunnableObject>(pUnknown, IID_IRunnableObject);
  if (!runnable) return S_OK;
  HRESULT hr = runnable->SetContainedObject(fContained);
  runnable->Release();
  return hr;
}

HRESULT OleSave(IPersistStorage* pPS, IStorage* pStg, BOOL fSameAsLoad) {
  if (!pPS || !pStg) return E_INVALIDARG;
  CLSID clsid = GUID_NULL;
  HRESULT hr = pPS->GetClassID(&clsid);
  if (FAILED(hr)) return hr;
  hr = pStg->SetClass(clsid);
  if (FAILED(hr)) return hr;
  return pPS->Save(pStg, fSameAsLoad);
}

HRESULT OleLoad(IStorage* pStg, REFIID riid, IOleClientSite* pClientSite, LPVOID* ppvObj) {
  if (!ppvObj) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (!pStg) return E_INVALIDARG;
  STATSTG stat;
  HRESULT hr = pStg->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  if (stat.clsid == GUID_NULL) return REGDB_E_CLASSNOTREG;  // nothing says what the storage holds
  return Embed(stat.clsid, riid, OLERENDER_NONE, nullptr, pClientSite, ppvObj, [&](IUnknown* object) {
    IPersistStorage* persist = Query<IPersistStorage>(object, IID_IPersistStorage);
    if (!persist) return E_NOINTERFACE;
    HRESULT result = persist->Load(pStg);
    persist->Release();
    return result;
  });
}
