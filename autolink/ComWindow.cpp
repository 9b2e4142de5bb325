// Controls and documents in a script's window (ComWindow.h), and the
// window constructor of ComObj.
#include "ComWindow.h"

#include <string.h>

#include <string>
#include <vector>

#include "CAuxWnd.h"
#include "CDocSiteWnd.h"
#include "ComModule.h"
#include "ComObj.h"
#include "Processor.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

namespace {

const char kComObj[] = "ComObj";

Processor* HandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

// The variable a value designates, followed through pointers and references.
Variable& Designated(Variable& value) {
  Variable* at = &value;
  for (int hops = 0; hops < 16 && (at->GetType() & (ZV_POINTER | ZV_REFER)); ++hops) {
    Variable* next = at->GetPointer();
    if (!next || next == at) break;
    at = next;
  }
  return *at;
}

std::u16string Wide(const char* text) {
  std::u16string wide;
  if (!text) return wide;
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return wide;
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(&wide[0]), n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

std::string Narrow(const OLECHAR* text) {
  std::string narrow;
  if (!text) return narrow;
  const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(text), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return narrow;
  narrow.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(text), -1, &narrow[0], n, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(n - 1));
  return narrow;
}

char* CopyText(const char* text) {
  const size_t n = strlen(text);
  char* copy = new char[n + 1];
  memcpy(copy, text, n + 1);
  return copy;
}

void ReportProgIdFailure(HRESULT hr) {
  const char* text = hr == CO_E_CLASSSTRING      ? "CLSIDFromProgID: CO_E_CLASSSTRING"
                     : hr == REGDB_E_WRITEREGDB ? "CLSIDFromProgID: REGDB_E_WRITEREGDB"
                                                : "CLSIDFromProgID: UNKNOWN ERROR";
  ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, text, hr);
}

void ReportTypeInfoFailure(HRESULT hr) {
  const char* text = hr == DISP_E_BADINDEX           ? "GetTypeInfo: DISP_E_BADINDEX"
                     : hr == TYPE_E_ELEMENTNOTFOUND ? "GetTypeInfo: TYPE_E_ELEMENTNOTFOUND"
                                                    : "GetTypeInfo: UNKNOWN ERROR";
  ComErrorHResult(COM_CANT_CREATE_JUST_HANDLE, text, hr);
}

// The class-library window joined to a GWnd script object; error 40 (and
// no window) for a value that is no object.
CWnd* ParentWindowObject(Variable& parent) {
  ZObject* object = Designated(parent).GetZObject();
  return object ? dynamic_cast<CWnd*>(ZkPartnerOfObject(object)) : nullptr;
}

RECT RectOfRecord(Variable& value) {
  Variable& record = Designated(value);
  RECT rect{0, 0, 0, 0};
  if (record.GetType() != ZV_OBJECT) return rect;
  rect.left = record("RECT", "left").GetLongNumb();
  rect.top = record("RECT", "top").GetLongNumb();
  rect.right = record("RECT", "right").GetLongNumb();
  rect.bottom = record("RECT", "bottom").GetLongNumb();
  return rect;
}

const char* TextOf(VarRegister& reg) { return Designated(reg.GetVar()).GetData(); }

// An invalid object is reported and destroyed; a valid one becomes an
// instance of its declared class in the result.
void FinishNewObject(ComObj* made, VarRegister& result, Processor* processor) {
  if (!made->IsValid() || !made->Name() || !processor) {
    ComError(COM_CANT_CREATE_JUST_HANDLE, kComObj);
    delete made;
    return;
  }
  Variable& target = Designated(result.GetVar());
  ComObj::SetRunConstructor(1);
  processor->MakeInstance(target, made->Name(), nullptr, 0);
  ComObj::SetRunConstructor(0);
  if (target.GetType() != ZV_OBJECT) {
    ComError(COM_CANT_CREATE_JUST_HANDLE, kComObj);
    delete made;
    return;
  }
  if (ZelkAss* before = ZkPartnerOfObject(target.GetZObject())) {
    before->BreakJoint();
    delete before;
  }
  made->Join(&target, nullptr);
}

void CreateInWindow(VarRegister& result, VarRegister* args, int count, void* context, int isDocument, int first) {
  // The object the method is called on comes last; six or seven registers.
  if (count < first + 5) return;
  Processor* processor = HandlerProcessor(context);
  const char* fileName = first ? TextOf(args[0]) : nullptr;
  const char* progId = TextOf(args[first]);
  const char* prefix = TextOf(args[first + 1]);
  const int id = args[first + 2].GetVar().GetLongNumb();
  const RECT rect = RectOfRecord(args[first + 3].GetVar());
  ComObj* made =
      new ComObj(prefix, progId, id, &rect, args[first + 4].GetVar(), processor, isDocument, fileName);
  FinishNewObject(made, result, processor);
}

// Values of one type that compare equal; Vectors element by element.
bool SameValue(const Variable& a, const Variable& b) {
  if (a.GetType() != b.GetType()) return false;
  if (a.IsVector()) {
    if (a.GetDim() != b.GetDim()) return false;
    Variable* x = a.GetArray();
    Variable* y = b.GetArray();
    for (int32_t i = 0; i < a.GetDim(); ++i)
      if (!SameValue(x[i], y[i])) return false;
    return true;
  }
  return a.Compare(b) == 0;
}

}  // namespace

// ---- the window constructor -----------------------------------------------

ComObj::ComObj(const char* prefix, const char* progId, int childId, const RECT* rect, const Variable& parent,
               Processor* processor, int isDocument, const char* fileName) {
  parentWnd = &Designated(const_cast<Variable&>(parent));
  if (!GlobalList) CreateComObjGlobalList();
  controlId = childId;
  classPrefix = CopyText(prefix && *prefix ? prefix : "");
  lcid = GetUserDefaultLCID();

  const std::u16string wideProgId = Wide(progId);
  CLSID clsid = GUID_NULL;
  const HRESULT hr = CLSIDFromProgID(progId ? reinterpret_cast<LPCOLESTR>(wideProgId.c_str()) : nullptr, &clsid);
  if (FAILED(hr)) {
    ReportProgIdFailure(hr);
    return;
  }
  CWnd* parentObject = ParentWindowObject(parentWnd);
  const RECT place = rect ? *rect : RECT{0, 0, 0, 0};
  if (!isDocument) {
    controlWnd = new CAuxWnd;
    controlWnd->clsid = clsid;
    // The layer's windows have no data exchange, so the parent has nothing
    // to load after a control is added.
    if (controlWnd->CreateControl(clsid, nullptr, WS_CHILD | WS_VISIBLE, place, parentObject,
                                  static_cast<UINT>(childId), nullptr, FALSE, nullptr)) {
      COleControlSite* site = controlWnd->GetControlSite();
      if (site && site->m_pObject) {
        site->m_pObject->QueryInterface(IID_IDispatch, (void**)&dispatch);
        OleRun(site->m_pObject);
      }
    }
  } else {
    docWindow = new CDocSiteWnd;
    docWindow->Create(progId, fileName, static_cast<UINT>(childId), place, parentObject);
    docWindow->QuerySite(IID_IDispatch, (void**)&dispatch);
  }
  if (!dispatch) return;

  valid = 1;
  ITypeInfo* typeInfo = nullptr;
  const HRESULT info = dispatch->GetTypeInfo(0, lcid, &typeInfo);
  if (FAILED(info) || !typeInfo) {
    ReportTypeInfoFailure(FAILED(info) ? info : E_UNEXPECTED);
    dispatch->Release();
    dispatch = nullptr;
    valid = 0;
    return;
  }
  SetLcid(typeInfo);
  CreateClassDeclaration(typeInfo, processor);
  typeInfo->Release();
  if (controlWnd && controlWnd->GetControlSite()) controlWnd->GetControlSite()->DoVerb(OLEIVERB_INPLACEACTIVATE);
}

// ---- destruction ------------------------------------------------------------

void ComObjDestroyDocumentWindow(ComObj& object) {
  CDocSiteWnd* window = object.docWindow;
  if (window && window->m_hWnd && ::IsWindow(window->m_hWnd)) window->DestroyWindow();
}

bool ComObjReleaseWindows(ComObj& object) {
  const bool held = object.dispatch != nullptr;
  if (object.docWindow) object.docWindow->CloseObject(TRUE);
  if (object.controlWnd) {
    COleControlSite* site = object.controlWnd->GetControlSite();
    if (site) {
      if (object.dispatch) object.dispatch->Release();
      object.dispatch = nullptr;
      site->DestroyControl();
    }
    delete object.controlWnd;
    object.controlWnd = nullptr;
  }
  if (object.dispatch) object.dispatch->Release();
  object.dispatch = nullptr;
  delete object.docWindow;
  object.docWindow = nullptr;
  return held;
}

// ---- the handlers -----------------------------------------------------------

void ComObjCreateComControl(VarRegister& result, VarRegister* args, int count, void* context) {
  CreateInWindow(result, args, count, context, 0, 0);
}

void ComObjCreateComDocument(VarRegister& result, VarRegister* args, int count, void* context) {
  CreateInWindow(result, args, count, context, 1, 0);
}

void ComObjCreateComDocumentFromFile(VarRegister& result, VarRegister* args, int count, void* context) {
  CreateInWindow(result, args, count, context, 1, 1);
}

void ComObjGetPropertyList(VarRegister& result, VarRegister* args, int count, void* context) {
  if (count < 1) return;
  ComObj* self = ZkPartnerOf<ComObj>(args[count - 1], kComObj);
  if (!self) return;
  if (!self->IsValid()) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kComObj);
    return;
  }
  self->GetPropertyList(HandlerProcessor(context), Designated(result.GetVar()));
}

void ComObj::GetPropertyList(Processor* processor, Variable& result) {
  if (!dispatch || !declaration) return;
  ITypeInfo* typeInfo = nullptr;
  if (FAILED(dispatch->GetTypeInfo(0, lcid, &typeInfo)) || !typeInfo) return;
  TYPEATTR* attr = nullptr;
  if (FAILED(typeInfo->GetTypeAttr(&attr)) || !attr) {
    typeInfo->Release();
    return;
  }
  const int32_t room = attr->cVars + attr->cFuncs;
  result.Init(ZV_VECTOR, static_cast<int32_t>(0));
  result.SetDim(room);
  int32_t n = 0;
  if (result.GetDim() == room) {
    for (UINT i = 0; i < attr->cVars; ++i) {
      VARDESC* var = nullptr;
      if (FAILED(typeInfo->GetVarDesc(i, &var)) || !var) continue;
      const WORD hidden = VARFLAG_FREADONLY | VARFLAG_FHIDDEN | VARFLAG_FNONBROWSABLE;
      if (var->varkind == VAR_DISPATCH && !(var->wVarFlags & hidden)) {
        Variable entry;
        if (declaration->CreateFunction(typeInfo, var, processor, classPrefix, 1, &entry))
          result.GetArray()[n++] = entry;
      }
      typeInfo->ReleaseVarDesc(var);
    }
    for (UINT i = 0; i < attr->cFuncs; ++i) {
      FUNCDESC* func = nullptr;
      if (FAILED(typeInfo->GetFuncDesc(i, &func)) || !func) continue;
      const WORD hidden = FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN | FUNCFLAG_FNONBROWSABLE;
      if (!(func->wFuncFlags & hidden)) {
        Variable entry;
        if (declaration->CreateFunction(typeInfo, func, processor, classPrefix, nullptr, &entry, 1) &&
            (n == 0 || !SameValue(result.GetArray()[n - 1], entry)))
          result.GetArray()[n++] = entry;
      }
      typeInfo->ReleaseFuncDesc(func);
    }
  }
  typeInfo->ReleaseTypeAttr(attr);
  typeInfo->Release();
  result.SetDim(n);
}
