// ComObj objects in a script's window: the window constructor, the
// creation handlers of controls (CAuxWnd) and embedded documents
// (CDocSiteWnd), the settable properties of an object, and the window
// steps of destruction.
//
// A control or document is created, its class declared and its events
// connected first; only then is a control activated in place, so the
// control's events reach the object's sinks from the start.
#include <string.h>

#include <string>

#include "CAuxWnd.h"
#include "CDocSiteWnd.h"
#include "ComModule.h"
#include "ComObj.h"
#include "ComObjText.h"
#include "Processor.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "ZelkResults.h"
#include "platform/wincomactivate.h"

namespace {

const char kComObj[] = "ComObj";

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

void CreateInWindow(VarRegister& result, VarRegister* args, int count, void* context, int isDocument, int first) {
  // The object the method is called on comes last; six or seven registers.
  if (count < first + 5) return;
  Processor* processor = ComHandlerProcessor(context);
  const char* fileName = first ? TextOf(args[0]) : nullptr;
  const char* progId = TextOf(args[first]);
  const char* prefix = TextOf(args[first + 1]);
  const int id = args[first + 2].GetVar().GetLongNumb();
  const RECT rect = RectOfRecord(args[first + 3].GetVar());
  ComObj* made =
      new ComObj(prefix, progId, id, &rect, args[first + 4].GetVar(), processor, isDocument, fileName);
  FinishNewComObj(made, result, processor);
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
  Variable& parentValue = Designated(const_cast<Variable&>(parent));
  // Only an object can be pointed at; any other value is reported below
  // as no window (error 40) and leaves the object without a parent.
  if (parentValue.GetType() == ZV_OBJECT) parentWnd = &parentValue;
  if (!GlobalList) CreateComObjGlobalList();
  controlId = childId;
  classPrefix = ComCopyText(prefix);
  lcid = GetUserDefaultLCID();

  const std::u16string wideProgId = ComWideText(progId);
  CLSID clsid = GUID_NULL;
  const HRESULT hr = CLSIDFromProgID(progId ? reinterpret_cast<LPCOLESTR>(wideProgId.c_str()) : nullptr, &clsid);
  if (FAILED(hr)) {
    ReportProgIdFailure(hr);
    return;
  }
  CWnd* parentObject = ParentWindowObject(parentValue);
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

void ComObj::DestroyDocumentWindow() {
  if (docWindow && docWindow->m_hWnd && ::IsWindow(docWindow->m_hWnd)) docWindow->DestroyWindow();
}

void ComObj::ReleaseWindows() {
  if (docWindow) docWindow->CloseObject(TRUE);
  if (controlWnd) {
    // The control goes through its site once this object's reference is gone.
    if (COleControlSite* site = controlWnd->GetControlSite()) {
      if (dispatch) dispatch->Release();
      dispatch = nullptr;
      site->DestroyControl();
    }
    delete controlWnd;
    controlWnd = nullptr;
  }
  delete docWindow;
  docWindow = nullptr;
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
  ComObj* self = ComObjOfHandler(args[count - 1], true);
  if (!self) return;
  if (!self->IsValid()) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kComObj);
    return;
  }
  self->GetPropertyList(ComHandlerProcessor(context), Designated(result.GetVar()));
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
        if (declaration->CreateFunction(typeInfo, var, processor, classPrefix, 1, &entry) && entry.IsVector())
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
        // A member whose name cannot be read answers without a description.
        if (declaration->CreateFunction(typeInfo, func, processor, classPrefix, nullptr, &entry, 1) &&
            entry.IsVector() && (n == 0 || !SameValue(result.GetArray()[n - 1], entry)))
          result.GetArray()[n++] = entry;
      }
      typeInfo->ReleaseFuncDesc(func);
    }
  }
  typeInfo->ReleaseTypeAttr(attr);
  typeInfo->Release();
  result.SetDim(n);
}
