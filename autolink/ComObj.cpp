// ComObj's construction over a ProgID or an existing IDispatch, its
// destruction, and the look-ups through the object's type library.
//
// Every failure is a module error naming the step and its HRESULT, with the
// system's text after it; a failed object keeps valid 0 and holds no
// server reference, so the only thing left to do with it is destroy it.
#include <string.h>

#include "ComModule.h"
#include "ComObj.h"
#include "ComObjText.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

namespace {

// Only the wording is chosen here. The caller also passes the HRESULT to ComErrorHResult, so a
// code that falls to UNKNOWN ERROR is still reported with the system's text.
const char* ProgIdFailureText(HRESULT hr) {
  switch (hr) {
    case CO_E_CLASSSTRING: return "CLSIDFromProgID: CO_E_CLASSSTRING";
    case REGDB_E_WRITEREGDB: return "CLSIDFromProgID: REGDB_E_WRITEREGDB";
    default: return "CLSIDFromProgID: UNKNOWN ERROR";
  }
}

const char* TypeInfoFailureText(HRESULT hr) {
  switch (hr) {
    case DISP_E_BADINDEX: return "GetTypeInfo: DISP_E_BADINDEX";
    case TYPE_E_ELEMENTNOTFOUND: return "GetTypeInfo: TYPE_E_ELEMENTNOTFOUND";
    default: return "GetTypeInfo: UNKNOWN ERROR";
  }
}

const char* CreationFailureText(HRESULT hr) {
  switch (hr) {
    case RPC_E_CANTCALLOUT_ININPUTSYNCCALL:
      return "CoCreateInstance: An outgoing call cannot be made since the application is dispatching an "
             "input-synchronous call";
    case CLASS_E_NOAGGREGATION: return "CoCreateInstance: CLASS_E_NOAGGREGATION";
    case REGDB_E_CLASSNOTREG: return "CoCreateInstance: REGDB_E_CLASSNOTREG";
    default: return "CoCreateInstance: UNKNOWN ERROR";
  }
}

// Type information 0 of the object; null after reporting the failure.
ITypeInfo* FirstTypeInfo(IDispatch* dispatch, LCID lcid) {
  // Success requires both a good HRESULT and a pointer. S_OK with a null pointer is reported as
  // E_FAIL, and a pointer that came with a failure code is released, so the caller gets either one
  // reference it must release or null with the error already reported.
  ITypeInfo* typeInfo = nullptr;
  const HRESULT hr = dispatch->GetTypeInfo(0, lcid, &typeInfo);
  if (SUCCEEDED(hr) && typeInfo) return typeInfo;
  if (typeInfo) typeInfo->Release();
  ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, TypeInfoFailureText(FAILED(hr) ? hr : E_FAIL), FAILED(hr) ? hr : E_FAIL);
  return nullptr;
}

}  // namespace

// Remote servers join the class context only when the machine enables
// DCOM with the one-letter value 'y' or 'Y': the value is read into two
// bytes, so a longer one does not fit and counts as not set.
DWORD ComCreationContext() {
  // In-process and local servers are allowed in every case; a missing key or value leaves this
  // default as the answer.
  DWORD context = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
  HKEY key = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Ole", 0, KEY_READ, &key) != ERROR_SUCCESS) return context;
  char value[2] = {0, 0};
  // The size counts the terminating zero: "y" takes exactly the two bytes, while "yes" would need
  // four, so the query fails and the remote flag stays off.
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExA(key, "EnableDCOM", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS &&
      (value[0] == 'y' || value[0] == 'Y'))
    context |= CLSCTX_REMOTE_SERVER;
  RegCloseKey(key);
  return context;
}

// ---- construction

ComObj::ComObj(const char* prefix, const char* progId, Processor* processor, const char* interfaceName,
               int useRunning) {
  // Returns at once when the list already exists, so each construction by ProgID can call it,
  // whether or not a host did so at start-up.
  CreateComObjGlobalList();
  lcid = GetUserDefaultLCID();
  classPrefix = ComCopyText(prefix);
  const std::u16string wideId = ComWideText(progId);
  CLSID clsid = GUID_NULL;
  HRESULT hr = CLSIDFromProgID(progId ? wideId.c_str() : nullptr, &clsid);
  if (FAILED(hr)) {
    ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, ProgIdFailureText(hr), hr);
    return;
  }
  const DWORD context = ComCreationContext();
  // Attaching to a running instance is only an attempt. If none is registered, or it does not
  // answer IID_IDispatch, dispatch stays null and the code below creates a new instance without
  // reporting an error for this step.
  if (useRunning) {
    IUnknown* running = nullptr;
    if (SUCCEEDED(GetActiveObject(clsid, nullptr, &running)) && running) {
      running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
      running->Release();
    }
  }
  if (!dispatch) {
    hr = CoCreateInstance(clsid, nullptr, context, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr) || !dispatch) {
      if (dispatch) dispatch->Release();
      dispatch = nullptr;
      // A success code without a pointer is turned into E_NOINTERFACE, so that the report never
      // carries a success value.
      if (!FAILED(hr)) hr = E_NOINTERFACE;
      ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, CreationFailureText(hr), hr);
      valid = 0;
      return;
    }
  }
  // An embeddable object may be loaded without running yet, so it is put into the running state
  // before its type information is requested.
  OleRun(dispatch);
  valid = 1;
  ITypeInfo* typeInfo = nullptr;
  if (!interfaceName || !*interfaceName) {
    typeInfo = FirstTypeInfo(dispatch, lcid);
    if (!typeInfo) {
      dispatch->Release();
      dispatch = nullptr;
      valid = 0;
      return;
    }
  } else {
    // QueryInterface works through the dispatch member, so the default interface has to stay there
    // until the call returns. Only then does the new pointer replace it, and the old reference is
    // released whether or not the named interface was found.
    IDispatch* first = dispatch;
    IDispatch* other = QueryInterface(interfaceName, &typeInfo);
    dispatch = other;
    first->Release();
    if (!other) {
      // A failed QueryInterface can still leave type information behind, for instance when the
      // name was found but the object refused the interface, and that reference belongs to this
      // caller.
      if (typeInfo) typeInfo->Release();
      valid = 0;
      return;
    }
  }
  // From here on lcid is the type library's locale rather than the user's default, provided the
  // library could be read.
  SetLcid(typeInfo);
  CreateClassDeclaration(typeInfo, processor);
  typeInfo->Release();
}

// Gives the object a reference of its own; the caller's reference to source is left untouched. On
// failure dispatch is null, valid is 0 and the error has been reported, so callers only clean up
// what they hold themselves.
bool ComObj::TakeDispatchOf(IDispatch* source) {
  valid = 1;
  const HRESULT hr = source->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (SUCCEEDED(hr) && dispatch) return true;
  if (dispatch) dispatch->Release();
  dispatch = nullptr;
  ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, "QueryInterface: ", FAILED(hr) ? hr : E_NOINTERFACE);
  valid = 0;
  return false;
}

// Takes over the caller's reference to typeInfo and releases it on every path, early returns
// included, but only borrows source. The constructor taking a member name and a class name
// differs: there typeInfo stays the caller's.
ComObj::ComObj(const char* prefix, IDispatch* source, Processor* processor, ITypeInfo* typeInfo) {
  lcid = GetUserDefaultLCID();
  classPrefix = ComCopyText(prefix);
  if (!source) {
    // The caller handed the type information over with the pointer.
    if (typeInfo) typeInfo->Release();
    return;
  }
  if (!TakeDispatchOf(source)) {
    if (typeInfo) typeInfo->Release();
    return;
  }
  if (typeInfo) {
    // The pointer is of the interface the type describes (a second dual
    // interface found by QueryInterface): IID_IDispatch answers the
    // object's default one, whose member ids mean other members.
    dispatch->Release();
    dispatch = source;
    dispatch->AddRef();
  }
  if (!typeInfo) typeInfo = FirstTypeInfo(dispatch, lcid);
  if (!typeInfo) {
    dispatch->Release();
    dispatch = nullptr;
    valid = 0;
    return;
  }
  SetLcid(typeInfo);
  CreateClassDeclaration(typeInfo, processor);
  typeInfo->Release();
}

ComObj::ComObj(const char* memberName, const char* className, IDispatch* source, ITypeInfo* typeInfo,
               Processor* processor) {
  lcid = GetUserDefaultLCID();
  classPrefix = ComCopyText(nullptr);
  if (!source) return;
  if (!TakeDispatchOf(source)) return;
  // The caller keeps its reference; one fetched here is ours to release.
  ITypeInfo* own = typeInfo ? nullptr : FirstTypeInfo(dispatch, lcid);
  ITypeInfo* used = typeInfo ? typeInfo : own;
  if (!used) {
    dispatch->Release();
    dispatch = nullptr;
    valid = 0;
    return;
  }
  SetLcid(used);
  CreateClassDeclaration(memberName, className, used, processor);
  if (own) own->Release();
}

// ---- destruction

ComObj::~ComObj() {
  // Sampled first because the teardown steps below may already give up the dispatch reference. The
  // value decides whether unused server libraries are unloaded at the end, which can only help
  // once the last reference here is gone.
  const bool held = dispatch != nullptr;
  DestroyDocumentWindow();
  FreeEventList();
  ReleaseWindows();
  // A control whose window had no site still holds its reference here.
  if (dispatch) dispatch->Release();
  dispatch = nullptr;
  valid = 0;
  delete[] classPrefix;
  classPrefix = nullptr;
  if (held) CoFreeUnusedLibraries();
  parentWnd.Clear();
}

// ---- accessors

const char* ComObj::Name() const { return declaration ? declaration->className : nullptr; }

// An index outside 0 to memberCount - 1 gives null instead of an error. ComObjInvoke relies on
// this: it passes -1 when the script supplied no index, and reports CANT_FIND_FUNCTION on null.
ComMember* ComObj::GetMember(int index) const {
  if (!declaration || index < 0 || index >= declaration->memberCount || !declaration->members) return nullptr;
  return declaration->members[index];
}

// ---- the type library

void ComObj::SetLcid(ITypeInfo* typeInfo) {
  // Every failure here is silent and keeps the locale set before, so a type without a readable
  // library goes on using the user's default.
  if (!typeInfo) return;
  ITypeLib* library = nullptr;
  UINT index = 0;
  if (FAILED(typeInfo->GetContainingTypeLib(&library, &index)) || !library) return;
  TLIBATTR* attributes = nullptr;
  if (SUCCEEDED(library->GetLibAttr(&attributes)) && attributes) {
    lcid = attributes->lcid;
    library->ReleaseTLibAttr(attributes);
  }
  library->Release();
}

// Looks the name up in the object's own type library, takes the interface id from the type found
// and asks the object for it. On success the caller owns both the returned pointer and the type
// information. On null it must still check typeInfoOut and release what is there.
IDispatch* ComObj::QueryInterface(const char* name, ITypeInfo** typeInfoOut) {
  if (typeInfoOut) *typeInfoOut = nullptr;
  if (!valid || !dispatch || !name || !*name || !typeInfoOut) return nullptr;
  ITypeInfo* first = FirstTypeInfo(dispatch, lcid);
  if (!first) return nullptr;
  ITypeLib* library = nullptr;
  UINT index = 0;
  HRESULT hr = first->GetContainingTypeLib(&library, &index);
  first->Release();
  if (FAILED(hr) || !library) {
    ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, "GetContainingTypeLib", FAILED(hr) ? hr : E_FAIL);
    return nullptr;
  }
  std::u16string wideName = ComWideText(name);
  MEMBERID member = MEMBERID_NIL;
  // In and out parameter: going in, it limits the search to one match; coming back, it holds the
  // number found.
  USHORT found = 1;
  hr = library->FindName(&wideName[0], 0, typeInfoOut, &member, &found);
  if (SUCCEEDED(hr) && found && *typeInfoOut) {
    library->Release();
    TYPEATTR* attributes = nullptr;
    hr = (*typeInfoOut)->GetTypeAttr(&attributes);
    if (FAILED(hr) || !attributes) {
      ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, "QueryInterface", FAILED(hr) ? hr : E_FAIL);
      return nullptr;
    }
    // The attributes belong to the type information and are gone after ReleaseTypeAttr, so the id
    // is copied out first.
    const GUID interfaceId = attributes->guid;
    (*typeInfoOut)->ReleaseTypeAttr(attributes);
    IDispatch* other = nullptr;
    hr = dispatch->QueryInterface(interfaceId, reinterpret_cast<void**>(&other));
    if (FAILED(hr) || !other) {
      if (other) other->Release();
      ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, "QueryInterface", FAILED(hr) ? hr : E_NOINTERFACE);
      return nullptr;
    }
    return other;
  }
  if (*typeInfoOut) {
    (*typeInfoOut)->Release();
    *typeInfoOut = nullptr;
  }
  // FindName also answers S_OK when nothing matches, with a count of 0. There is no failure code
  // to explain then, so only the plain text is reported.
  if (hr == S_OK)
    ComError(COM_CANT_CREATE_JUST_HANDLE, "FindName");
  else
    ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, "FindName", hr);
  library->Release();
  return nullptr;
}

void ComObj::DeclareOtherObjects(Processor* processor) {
  if (!valid || !dispatch) return;
  ITypeInfo* first = FirstTypeInfo(dispatch, lcid);
  if (!first) return;
  ITypeLib* library = nullptr;
  UINT index = 0;
  const HRESULT hr = first->GetContainingTypeLib(&library, &index);
  first->Release();
  if (FAILED(hr) || !library) {
    ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, "GetContainingTypeLib", FAILED(hr) ? hr : E_FAIL);
    return;
  }
  // The object's own declaration and sinks are set aside and the members emptied, because
  // FreeEventList in the loop would otherwise disconnect the events the object is really using.
  // Nothing between here and the restoring lines may return early, or the object would lose both.
  ComDeclare* savedDeclaration = declaration;
  ComEventSink** savedSinks = sinks;
  const int savedSinkCount = sinkCount;
  declaration = nullptr;
  sinks = nullptr;
  sinkCount = 0;
  const UINT count = library->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    ITypeInfo* typeInfo = nullptr;
    // A type that cannot be read is skipped without a report, and the remaining ones are still
    // declared.
    if (FAILED(library->GetTypeInfo(i, &typeInfo)) || !typeInfo) continue;
    CreateClassDeclaration(typeInfo, processor);
    typeInfo->Release();
    // Only the declarations are wanted: the events they connected go.
    FreeEventList();
    sinks = nullptr;
    sinkCount = 0;
    // Only the pointer is dropped; the declaration itself is not deleted here.
    declaration = nullptr;
  }
  declaration = savedDeclaration;
  sinks = savedSinks;
  sinkCount = savedSinkCount;
  library->Release();
}
