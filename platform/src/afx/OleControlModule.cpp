// The control module, its class factories and the registry keys they write.
#include "platform/afxctl.h"

#include "com/typelib/TypeLibStrings.h"
#include "platform/winlibrary.h"
#include "platform/winmodule.h"
#include "platform/winreg.h"
#include "platform/winres_templates.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The control module constructed last; the factories made after it join it.
COleControlModule* gLastModule = nullptr;
// The module selected on this thread, if any.
thread_local COleControlModule* tSelected = nullptr;
// Live objects and server locks of every control module: a module may
// unload only when none is left (which keeps one alive while another's
// objects live, never the other way round).
std::atomic<long> gObjects{0};

std::string GuidText(REFGUID guid) {
  OLECHAR text[39];
  // A GUID text has 38 characters with its braces, and the terminating zero makes 39. All of them
  // are ASCII, so the narrowing below loses nothing.
  StringFromGUID2(guid, text, 39);
  std::string out;
  for (int i = 0; text[i]; ++i) out += static_cast<char>(text[i]);
  return out;
}

// Sets one text value under HKEY_CLASSES_ROOT; a null name means the key's default value.
// RegCreateKeyExA opens an existing key and creates missing parents, so callers may name a deep
// key directly and may repeat a registration.
LSTATUS SetText(const std::string& key, const char* name, const std::string& value) {
  HKEY handle;
  LSTATUS status =
      RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // The size of a REG_SZ value includes its terminating zero: "1.0" is stored as 4 bytes.
  status = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return status;
}

// Creates a key without a value, for entries whose mere presence carries the meaning.
LSTATUS MakeKey(const std::string& key) {
  HKEY handle;
  LSTATUS status =
      RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(handle);
  return status;
}

// Deletes key with everything under it; a missing key is success.
LSTATUS DeleteTree(const std::string& key) {
  HKEY handle;
  LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  // The names are collected first and deleted after the handle is closed: deleting while
  // enumerating would shift the indexes and skip keys.
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof(name);
    if (RegEnumKeyExA(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, length);
  }
  RegCloseKey(handle);
  // RegDeleteKeyA refuses a key that still has subkeys, so the children go first. The first
  // failure stops the work, and what was deleted until then stays deleted.
  for (const std::string& child : children)
    if (LSTATUS e = DeleteTree(key + "\\" + child)) return e;
  status = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
  // A key that vanished between the opening and this call counts as deleted.
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Returns the key's default value. A missing key, a failed read, another type than REG_SZ and an
// empty text all give an empty string.
std::string ReadText(const std::string& key) {
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::string();
  char data[4096];
  DWORD size = sizeof data - 1, type = 0;
  LSTATUS status = RegQueryValueExA(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::string();
  // The stored size usually counts the terminating zero, and a stored text may lack one. strnlen
  // handles both: it stops at the first zero or at size.
  return std::string(data, strnlen(data, size));
}

// Whether the library is registered at path with every interface key it
// would write: registering it again would change nothing.
bool RegisteredAlready(ITypeLib* lib, const TLIBATTR& attr, const std::u16string& path) {
  BSTR registered = nullptr;
  if (FAILED(QueryPathOfRegTypeLib(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum, attr.lcid, &registered)))
    return false;
  // An exact comparison. A path that differs only in its spelling counts as not registered, which
  // costs no more than registering again.
  const bool samePath = std::u16string(registered, SysStringLen(registered)) == path;
  SysFreeString(registered);
  if (!samePath) return false;
  const std::string libText = GuidText(attr.guid);
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    TYPEKIND kind;
    // Only dispatch interfaces are checked; type infos of other kinds do not count against the
    // library.
    if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_DISPATCH) continue;
    ITypeInfo* info = nullptr;
    if (FAILED(lib->GetTypeInfo(i, &info))) return false;
    TYPEATTR* type = nullptr;
    std::string iid;
    if (SUCCEEDED(info->GetTypeAttr(&type))) {
      iid = GuidText(type->guid);
      // The GUID is copied to text before this, because type belongs to info and is gone after the
      // release.
      info->ReleaseTypeAttr(type);
    }
    info->Release();
    // Each interface must name this library in its TypeLib key. One missing or foreign key is
    // enough to make the caller register again.
    if (iid.empty() || ReadText("Interface\\" + iid + "\\TypeLib") != libText) return false;
  }
  return true;
}

HRESULT FromStatus(LSTATUS status) {
  // Win32 codes turn into failure HRESULTs: 5, access denied, becomes 0x80070005.
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// Leaves the surrounding function, which must return an HRESULT, at the first failed registry
// step. The expression is evaluated once, and the do-while makes the macro a single statement.
// Keys written by earlier steps stay.
#define RETURN_IF_BAD(expr)                                    \
  do {                                                         \
    LSTATUS status_ = (expr);                                  \
    if (status_ != ERROR_SUCCESS) return FromStatus(status_);  \
  } while (0)

// The module's path; a path with a quote would break the commands and
// lists that containers build from it, so such a module is not registered.
HRESULT ServerPath(std::string* path) {
  // The path is that of the current module, so registration has to run with the right module
  // selected; UpdateRegistryAll does this before it calls the factories.
  COleControlModule* module = COleControlModule::Current();
  *path = module ? module->ModulePath() : std::string();
  if (path->empty() || path->find('"') != std::string::npos) return E_UNEXPECTED;
  return S_OK;
}

}  // namespace

// ---- module ------------------------------------------------------------------

COleControlModule::COleControlModule() { gLastModule = this; }

COleControlModule::~COleControlModule() {
  // Only pointers to this very module are cleared. tSelected is per thread, so this reaches just
  // the selection of the destroying thread.
  if (gLastModule == this) gLastModule = nullptr;
  if (tSelected == this) tSelected = nullptr;
}

BOOL COleControlModule::InitInstance() { return TRUE; }

int COleControlModule::ExitInstance() { return 0; }

// A selection on this thread wins. Without one, the module constructed last answers, which need
// not be the caller's when several modules share the process.
COleControlModule* COleControlModule::Current() { return tSelected ? tSelected : gLastModule; }

HMODULE COleControlModule::ModuleHandle() const {
  HMODULE handle = 0;
  // The lookup uses the address of the module object itself, so the object must lie in its
  // module's image, as a static object does. The reference count is left unchanged, so the handle
  // is not to be freed.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(this), &handle))
    return 0;
  return handle;
}

std::string COleControlModule::ModulePath() const {
  HMODULE handle = ModuleHandle();
  if (!handle) return std::string();
  char path[4096];
  DWORD length = GetModuleFileNameA(handle, path, sizeof path);
  // A length that fills the buffer means a truncated path, which is treated like a failure: a
  // wrong path must not reach the registry.
  if (length == 0 || length >= sizeof path) return std::string();
  return std::string(path, length);
}

// Selects a module and its resources for the lifetime of this object. The previous values are
// saved even for a null module, because the destructor restores them in any case. Nested objects
// must end in reverse order and on the thread that made them, since the selection is per thread.
AfxManageModuleState::AfxManageModuleState(COleControlModule* module)
    : previous_(AfxGetResourceHandle()), previousModule_(tSelected) {
  if (!module) return;
  tSelected = module;
  if (HMODULE handle = module->ModuleHandle()) AfxSetResourceHandle(handle);
}

AfxManageModuleState::~AfxManageModuleState() {
  AfxSetResourceHandle(previous_);
  tSelected = previousModule_;
}

std::u16string AfxModuleString(UINT id) {
  COleControlModule* module = COleControlModule::Current();
  HMODULE handle = module ? module->ModuleHandle() : 0;
  LPCWSTR text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
  // its length. That text need not end in a zero, so the length is used to copy it. A missing
  // module or string gives an empty text.
  int length = handle ? LoadStringW(handle, id, reinterpret_cast<LPWSTR>(&text), 0) : 0;
  return length > 0 && text ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}

// One atomic count serves objects, factory references and server locks on all threads. Each lock
// needs exactly one unlock, or CanUnloadNow gives the wrong answer.
void AfxOleLockApp() { ++gObjects; }

void AfxOleUnlockApp() { --gObjects; }

// ---- factories -----------------------------------------------------------------

COleObjectFactory::COleObjectFactory(REFCLSID clsid, const char* progId, CreateFunction create,
                                     RegistryFunction update)
    : clsid_(clsid), progId_(progId), create_(create), update_(update), module_(gLastModule),
      next_(module_ ? module_->factories_ : nullptr) {
  // The factory puts itself at the head of its module's list, so the one constructed last is found
  // first. A factory made before any module joins no list, and neither GetClassObject nor
  // UpdateRegistryAll reaches it.
  if (module_) module_->factories_ = this;
}

COleObjectFactory::~COleObjectFactory() {
  if (!module_) return;
  // Walks the links instead of the factories, so the head and a middle element are unlinked in the
  // same way. The module is used here, so it must outlive its factories.
  for (COleObjectFactory** link = &module_->factories_; *link; link = &(*link)->next_)
    if (*link == this) {
      *link = next_;
      break;
    }
}

HRESULT COleControlModule::UpdateRegistryAll(BOOL bRegister) {
  // The registration functions find the server path through Current, which has to be this module
  // and not the one constructed last.
  AfxManageModuleState state(this);
  HRESULT first = S_OK;
  for (COleObjectFactory* f = factories_; f; f = f->next_) {
    HRESULT hr = f->UpdateRegistry(bRegister);
    if (FAILED(hr)) {
      // Registering stops at the first failure. Unregistering goes on, to remove as much as it
      // can, and reports the first failure at the end.
      if (bRegister) return hr;
      if (SUCCEEDED(first)) first = hr;
    }
  }
  return first;
}

HRESULT COleControlModule::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (COleObjectFactory* f = factories_; f; f = f->next_)
    if (IsEqualGUID(f->clsid_, clsid)) return f->QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// S_OK allows the unloading and S_FALSE, although a success code, refuses it.
HRESULT COleControlModule::CanUnloadNow() { return gObjects.load() == 0 ? S_OK : S_FALSE; }

HRESULT COleObjectFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
  *ppv = static_cast<IClassFactory*>(this);
  // The reference handed out counts as a lock on the module until the caller releases it.
  AddRef();
  return S_OK;
}

// The factory is a static object of its module: references only keep the
// module loaded.
ULONG COleObjectFactory::AddRef() {
  AfxOleLockApp();
  // A constant, as there is no count per factory. It is not zero, and neither is the result of
  // Release, so no caller takes the factory for destroyed.
  return 2;
}

ULONG COleObjectFactory::Release() {
  AfxOleUnlockApp();
  return 1;
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // The object belongs to the factory's module: its strings and its type
  // library are that module's.
  AfxManageModuleState state(module_);
  // create_ returns an object that already carries one reference, which belongs to this function.
  IUnknown* object = create_ ? create_() : nullptr;
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  // Drops the creating reference. After a successful query the caller's reference keeps the object
  // alive; after a failed one this release is the last, and the object goes away.
  object->Release();
  return hr;
}

HRESULT COleObjectFactory::LockServer(BOOL fLock) {
  // Locks and object references share one count, so a locked server stays loaded even without
  // objects.
  if (fLock)
    AfxOleLockApp();
  else
    AfxOleUnlockApp();
  return S_OK;
}

// ---- registration ------------------------------------------------------------------

HRESULT AfxOleRegisterControlClass(REFCLSID clsid, const char* progId, const char* userTypeName,
                                   UINT toolboxBitmapId, DWORD miscStatus, REFGUID libid, WORD major,
                                   WORD minor) {
  std::string path;
  if (HRESULT hr = ServerPath(&path); FAILED(hr)) return hr;
  const std::string id = GuidText(clsid);
  const std::string key = "CLSID\\" + id;
  char version[16];
  // The longest text, "65535.65535", takes 12 bytes with its zero and fits.
  std::snprintf(version, sizeof version, "%u.%u", unsigned(major), unsigned(minor));
  RETURN_IF_BAD(SetText(progId, nullptr, userTypeName));
  RETURN_IF_BAD(SetText(std::string(progId) + "\\CLSID", nullptr, id));
  RETURN_IF_BAD(SetText(key, nullptr, userTypeName));
  RETURN_IF_BAD(SetText(key + "\\ProgID", nullptr, progId));
  RETURN_IF_BAD(SetText(key + "\\InprocServer32", nullptr, path));
  RETURN_IF_BAD(SetText(key + "\\InprocServer32", "ThreadingModel", "Apartment"));
  // The bitmap is given as path and resource id in one text, such as "C:\\a.ocx, 5" for id 5,
  // which is why ServerPath is strict about the path.
  RETURN_IF_BAD(SetText(key + "\\ToolboxBitmap32", nullptr, path + ", " + std::to_string(toolboxBitmapId)));
  RETURN_IF_BAD(SetText(key + "\\MiscStatus", nullptr, "0"));
  // The status bits are written as a decimal number under the subkey 1, while the key's own
  // default above stays 0.
  RETURN_IF_BAD(SetText(key + "\\MiscStatus\\1", nullptr, std::to_string(miscStatus)));
  RETURN_IF_BAD(MakeKey(key + "\\Control"));
  RETURN_IF_BAD(MakeKey(key + "\\Programmable"));
  RETURN_IF_BAD(SetText(key + "\\TypeLib", nullptr, GuidText(libid)));
  RETURN_IF_BAD(SetText(key + "\\Version", nullptr, version));
  RETURN_IF_BAD(SetText(key + "\\Verb\\0", nullptr, "&Properties...,0,2"));
  // A class once registered as insertable is not any more.
  RETURN_IF_BAD(DeleteTree(key + "\\Insertable"));
  return S_OK;
}

HRESULT AfxOleRegisterPropertyPageClass(REFCLSID clsid, const char* progId, const char* userTypeName) {
  std::string path;
  if (HRESULT hr = ServerPath(&path); FAILED(hr)) return hr;
  const std::string id = GuidText(clsid);
  const std::string key = "CLSID\\" + id;
  // A page may come without a ProgID; then neither the name's keys nor the link to it from the
  // class are written.
  if (progId) {
    RETURN_IF_BAD(SetText(progId, nullptr, userTypeName));
    RETURN_IF_BAD(SetText(std::string(progId) + "\\CLSID", nullptr, id));
    RETURN_IF_BAD(SetText(key + "\\ProgID", nullptr, progId));
  }
  RETURN_IF_BAD(SetText(key, nullptr, userTypeName));
  RETURN_IF_BAD(SetText(key + "\\InprocServer32", nullptr, path));
  RETURN_IF_BAD(SetText(key + "\\InprocServer32", "ThreadingModel", "Apartment"));
  return S_OK;
}

HRESULT AfxOleUnregisterClass(REFCLSID clsid, const char* progId) {
  // Both trees are tried even when the first fails, and the first failure is returned. Keys
  // already gone count as success, so unregistering twice does no harm.
  HRESULT first = FromStatus(DeleteTree("CLSID\\" + GuidText(clsid)));
  if (progId) {
    HRESULT hr = FromStatus(DeleteTree(progId));
    if (SUCCEEDED(first)) first = hr;
  }
  return first;
}

HRESULT AfxOleRegisterTypeLib(REFGUID libid) {
  std::string path;
  if (HRESULT hr = ServerPath(&path); FAILED(hr)) return hr;
  const std::u16string wide = zk::typelib::Utf16(path);
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadTypeLib(wide.c_str(), &lib);
  if (FAILED(hr)) return hr;
  TLIBATTR* attr = nullptr;
  hr = lib->GetLibAttr(&attr);
  bool current = false;
  if (SUCCEEDED(hr)) {
    // The module's file may hold another library than the one asked for; that one is not
    // registered in its place.
    if (!IsEqualGUID(attr->guid, libid)) hr = TYPE_E_LIBNOTREGISTERED;
    // A library registered already is left as it is, so that registering
    // a module again writes only what it has to.
    if (SUCCEEDED(hr)) current = RegisteredAlready(lib, *attr, wide);
    // attr belongs to the library, so it is given back before lib is released, after its last use.
    lib->ReleaseTLibAttr(attr);
  }
  if (SUCCEEDED(hr) && !current) hr = RegisterTypeLib(lib, wide.c_str(), nullptr);
  lib->Release();
  return hr;
}

HRESULT AfxOleUnregisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid) {
  // A library never registered leaves nothing to remove.
  HKEY key;
  // Only the library's own key is tested, not the version: UnRegisterTypeLib decides about the
  // version and language asked for.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("TypeLib\\" + GuidText(libid)).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return S_OK;
  RegCloseKey(key);
  return UnRegisterTypeLib(libid, major, minor, lcid, SYS_WIN32);
}
