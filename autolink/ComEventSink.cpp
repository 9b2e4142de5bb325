// Event sinks of COM objects: their connection to every dispatch
// connection point of an object, and the dispatch of an event to the
// script method that handles it.
#include "ComEventSink.h"

#include <string.h>

#include <string>
#include <vector>

#include "ComDeclareText.h"
#include "ComInvoke.h"
#include "ComObj.h"
#include "ComObjText.h"
#include "ComVariant.h"
#include "Owner.h"
#include "Processor.h"
#include "VarRegister.h"
#include "ZelkOps.h"
#include "platform/winsync.h"

namespace {

// Null when the current owner is not a Processor, so callers must test the result.
Processor* CallingProcessor() { return dynamic_cast<Processor*>(GetOwner()); }

void MakeObject(Processor* processor, Variable& value, const char* className) {
  value.Clear();
  processor->MakeInstance(value, className, nullptr, 0);
}

}  // namespace

// The type information and the connection point are counted references, while ownerObject and
// prefix are merely borrowed and are dropped in Detach. The sink must be created with new, since
// Release deletes it.
ComEventSink::ComEventSink(const char* name, ComObj* ownerObject, Processor* processor, IConnectionPoint* point,
                           ITypeInfo* typeInfo, REFIID iid, const char* prefix)
    : eventTypeInfo(typeInfo),
      connectionPoint(point),
      eventIid(iid),
      owner(ownerObject),
      classPrefix(prefix),
      eventName(ComCopyText(name)) {
  if (eventTypeInfo) eventTypeInfo->AddRef();
  if (connectionPoint) connectionPoint->AddRef();
  // A declaration from the global list is shared and belongs to the list. Only when there is none
  // does the sink build its own, and ownsDeclaration then tells the destructor to delete it. If
  // neither is possible, Invoke answers that the member was not found.
  eventDeclaration = ComFindDeclaration(processor, eventName);
  Processor* current = CallingProcessor();
  if (!eventDeclaration && current && eventTypeInfo) {
    eventDeclaration = new ComDeclare(eventName, eventTypeInfo, current, classPrefix, 1);
    eventDeclaration->AddMethods(eventTypeInfo, current, classPrefix, nullptr, 1);
    ownsDeclaration = true;
  }
  // The owner's reference.
  AddRef();
  // Connecting comes last because the server may call back from here on and needs a complete sink.
  // Cookie 0 means not connected, and Detach then skips Unadvise.
  if (connectionPoint && FAILED(connectionPoint->Advise(static_cast<IDispatch*>(this), &cookie))) cookie = 0;
}

// There is no Unadvise here: Release cannot reach the delete before Detach has set detached, and
// Detach has ended the connection by then.
ComEventSink::~ComEventSink() {
  if (connectionPoint) connectionPoint->Release();
  if (eventTypeInfo) eventTypeInfo->Release();
  if (ownsDeclaration) delete eventDeclaration;
  delete[] eventName;
}

void ComEventSink::Detach() {
  // Unadvising drops the server's reference of the connection; whatever
  // else it still holds keeps the sink (without owner) alive.
  if (connectionPoint && cookie) connectionPoint->Unadvise(cookie);
  cookie = 0;
  // From here on Invoke finds no owner and answers late events with DISP_E_MEMBERNOTFOUND.
  owner = nullptr;
  classPrefix = nullptr;
  detached = true;
  // A declaration of the global list may be freed with the list from now on.
  if (!ownsDeclaration) eventDeclaration = nullptr;
  // This may delete the sink, so nothing may follow it. The detached flag must already be set, or
  // the count would stop at 1 and the sink would never be freed.
  Release();
}

HRESULT ComEventSink::QueryInterface(REFIID riid, void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, eventIid)) {
    *ppvObject = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  // The type information is a separate object, so the reference is added to it and not to the
  // sink.
  if (IsEqualIID(riid, IID_ITypeInfo) && eventTypeInfo) {
    *ppvObject = eventTypeInfo;
    eventTypeInfo->AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

ULONG ComEventSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount)); }

ULONG ComEventSink::Release() {
  // While the owner holds the sink, its reference is never taken by a
  // server that releases more often than it added: the count stays at 1.
  for (;;) {
    const LONG count = refCount;
    if (count <= 0) return 0;
    if (count == 1 && !detached) return 1;
    // If another thread changed the count since it was read, the exchange fails and the loop
    // judges the new value afresh.
    if (InterlockedCompareExchange(&refCount, count - 1, count) == count) {
      if (count == 1) delete this;
      // Uses the local count, since the object may be gone by now.
      return static_cast<ULONG>(count - 1);
    }
  }
}

HRESULT ComEventSink::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo) *pctinfo = 1;
  return S_OK;
}

HRESULT ComEventSink::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (!ppTInfo || iTInfo != 0) return DISP_E_BADINDEX;
  *ppTInfo = eventTypeInfo;
  if (eventTypeInfo) eventTypeInfo->AddRef();
  return S_OK;
}

HRESULT ComEventSink::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
  if (!eventTypeInfo) return E_UNEXPECTED;
  return eventTypeInfo->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

// Turns the DISPID into a name, the name into a declared member, and the arguments into script
// values. It then runs the handler on the owner's script object and carries by-reference values
// and the result back.
HRESULT ComEventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                             VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT*) {
  Variable* object = owner ? owner->GetZelkObject() : nullptr;
  Processor* processor = CallingProcessor();
  if (!object || !processor || !eventTypeInfo || !eventDeclaration) return DISP_E_MEMBERNOTFOUND;
  // The owner's script object may be freed by the handler; the sink stays
  // while it dispatches.
  AddRef();

  BSTR nameText = nullptr;
  UINT got = 0;
  char* name = nullptr;
  if (SUCCEEDED(eventTypeInfo->GetNames(dispIdMember, &nameText, 1, &got)) && got == 1) name = ComAnsiCopy(nameText);
  if (nameText) SysFreeString(nameText);
  ComMember* member = nullptr;
  for (int i = 0; name && i < eventDeclaration->memberCount; ++i)
    if (eventDeclaration->members[i]->name && !strcmp(eventDeclaration->members[i]->name, name)) {
      member = eventDeclaration->members[i];
      break;
    }
  // The name becomes part of a script method name below, so it must pass the name test as well as
  // match a member. This exit has to give back the reference taken above.
  if (!member || !ComIsScriptName(name)) {
    delete[] name;
    Release();
    return DISP_E_MEMBERNOTFOUND;
  }

  // A method Click is handled by eClick, reading a property Title by egTitle and writing it by
  // epTitle.
  std::string method = "e";
  if (wFlags == DISPATCH_PROPERTYGET)
    method += "g";
  else if (wFlags == DISPATCH_PROPERTYPUT || wFlags == DISPATCH_PROPERTYPUTREF)
    method += "p";
  method += name;
  delete[] name;

  const UINT passed = pDispParams ? pDispParams->cArgs : 0;
  // The shorter count wins: surplus arguments are ignored, and missing ones are not passed to the
  // handler.
  const int n = member->paramCount < passed ? member->paramCount : static_cast<int>(passed);
  // Where each script parameter comes from: positions (the array runs last
  // argument first), or the DISPIDs of named arguments.
  std::vector<VARIANT*> sources(n, nullptr);
  const UINT named = pDispParams ? pDispParams->cNamedArgs : 0;
  if (named >= 2 && pDispParams->rgdispidNamedArgs && pDispParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT &&
      named <= passed) {
    // Named arguments fill the front of rgvarg and the positional ones follow, last first. With
    // three passed and two named, parameter 0 comes from rgvarg[2], while entries 0 and 1 go where
    // their DISPIDs point.
    const UINT positional = passed - named;
    for (int j = 0; j < n && static_cast<UINT>(j) < positional; ++j)
      sources[j] = &pDispParams->rgvarg[passed - 1 - j];
    for (UINT k = 0; k < named; ++k) {
      const DISPID at = pDispParams->rgdispidNamedArgs[k];
      // The DISPID of a named argument serves as a parameter position counted from 0; one outside
      // the range is dropped.
      if (at >= 0 && at < n) sources[at] = &pDispParams->rgvarg[k];
    }
  } else {
    for (int j = 0; j < n; ++j) sources[j] = &pDispParams->rgvarg[n - 1 - j];
  }

  std::vector<Variable> values(n);
  // Each register points into values, so neither vector may grow after this.
  std::vector<VarRegister> registers(n);
  for (int j = 0; j < n; ++j) {
    if (sources[j]) VARIANT2Variable(values[j], sources[j], processor, classPrefix);
    registers[j].PointTo(&values[j]);
    registers[j].SetRef();
    const SpecParam* typeRef = member->params[j].typeRef;
    if (!typeRef || !typeRef->typeName) continue;
    const bool empty = values[j].GetType() == ZV_EMPTY;
    if (!empty && !strcmp(typeRef->typeName, "ColorRef")) {
      // The number has to be read before the value is cleared to make room for the colour object.
      const uint32_t colour = static_cast<uint32_t>(values[j].GetLongNumb());
      values[j].Clear();
      MakeColorRef(colour, registers[j], processor);
    } else if (empty && !strcmp(typeRef->typeName, "MPicture")) {
      // An empty argument of a known class gets a new object, so the handler can work on it at
      // once instead of finding an empty value.
      MakeObject(processor, values[j], "MPicture");
    } else if (empty && !strcmp(typeRef->typeName, "MFont")) {
      MakeObject(processor, values[j], "MFont");
    } else if (empty && !strcmp(typeRef->typeName, "ColorRef")) {
      MakeColorRef(0, registers[j], processor);
    } else if (empty && sources[j]) {
      // Masking the by-reference bit lets a reference to a dispatch pointer match as well.
      const VARTYPE vt = sources[j]->vt & ~VT_BYREF;
      if (vt == VT_DISPATCH || vt == VT_USERDEFINED) MakeObject(processor, values[j], "ComObj");
    }
  }

  VarRegister result;
  const int code = processor->RunMethod(result, method.c_str(), n ? registers.data() : nullptr, n, *object);
  HRESULT answer = S_OK;
  if (code == 0) {
    // Values are copied back only after a successful run, and only for parameters whose outer type
    // is by reference and that had a source. After an error the server's variables stay as they
    // were.
    for (int j = 0; j < n; ++j)
      if ((member->params[j].varType & VT_BYREF) && sources[j]) UpdateVARIANT(sources[j], values[j], processor);
    if (pVarResult) {
      Variable& value = result.GetVar();
      if (value.GetType() != ZV_EMPTY) {
        Variable2VARIANT(pVarResult, value, processor);
      } else {
        Variable empty;
        // An empty result is handed over as the text "EMPTY", so the server receives a value in
        // this case too.
        empty.Init(ZV_STRING, "EMPTY");
        Variable2VARIANT(pVarResult, empty, processor);
      }
    }
  } else {
    // A failed handler is reported as a COM exception made of the error name and its detail,
    // either of which may be null. The server has to free the description string.
    const char* errorName = processor->GetErrorName(static_cast<uint16_t>(code));
    const char* detail = processor->GetErrorEx();
    const std::string text = std::string(errorName ? errorName : "") + " " + (detail ? detail : "");
    if (pExcepInfo) {
      pExcepInfo->wCode = static_cast<WORD>(code);
      pExcepInfo->bstrDescription = SysAllocString(ComWideText(text.c_str()).c_str());
    }
    answer = DISP_E_EXCEPTION;
  }
  result.Clear();
  for (int j = 0; j < n; ++j) values[j].Clear();
  // If the handler detached the sink, this can be the last reference, so only the local answer is
  // used afterwards.
  Release();
  return answer;
}

// ---------------------------------------------------------------- ComObj

void ComObj::FreeEventList() {
  // Sinks are detached, not deleted, because a server may still hold references to them.
  for (int i = 0; i < sinkCount; ++i)
    if (sinks[i]) sinks[i]->Detach();
  delete[] sinks;
  // Resetting both fields makes a repeated call harmless and lets new sinks be added from an empty
  // list.
  sinks = nullptr;
  sinkCount = 0;
}

// Creates one sink for each dispatch connection point whose interface is described in the object's
// own type library. Each way out sets eventsDeclared, so the event methods are added to a
// declaration once, and later objects sharing it are only connected.
void ComObj::AddConectionPoint(ITypeInfo* typeInfo, Processor* processor) {
  IConnectionPointContainer* container = nullptr;
  if (!dispatch || FAILED(dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
      !container) {
    if (declaration) declaration->eventsDeclared = 1;
    return;
  }
  ITypeLib* library = nullptr;
  UINT index = 0;
  if (!typeInfo || FAILED(typeInfo->GetContainingTypeLib(&library, &index)) || !library) {
    container->Release();
    if (declaration) declaration->eventsDeclared = 1;
    return;
  }
  IEnumConnectionPoints* points = nullptr;
  if (SUCCEEDED(container->EnumConnectionPoints(&points)) && points) {
    IConnectionPoint* point = nullptr;
    ULONG fetched = 0;
    while (points->Next(1, &point, &fetched) == S_OK && fetched == 1 && point) {
      bool held = false;
      for (int i = 0; i < sinkCount && !held; ++i) held = sinks[i]->HoldsPoint(point);
      if (held) {
        // The break skips the release at the end of the loop body, so the point is released here.
        point->Release();
        break;
      }
      IID iid;
      ITypeInfo* eventInfo = nullptr;
      if (SUCCEEDED(point->GetConnectionInterface(&iid)) &&
          SUCCEEDED(library->GetTypeInfoOfGuid(iid, &eventInfo)) && eventInfo) {
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(eventInfo->GetTypeAttr(&attr)) && attr) {
          // The kind is copied out because attr is invalid after its release. Other kinds are
          // passed over, since the sink answers events through IDispatch.
          const bool isDispatch = attr->typekind == TKIND_DISPATCH;
          eventInfo->ReleaseTypeAttr(attr);
          char* name = nullptr;
          if (isDispatch && ComDeclare::GetDocumentation(eventInfo, MEMBERID_NIL, &name, nullptr, nullptr, nullptr) &&
              name) {
            // The flag is set only after the loop, so each event interface of the first object
            // adds its methods.
            if (declaration && !declaration->eventsDeclared)
              declaration->AddMethods(eventInfo, processor, classPrefix, name, 0);
            ComEventSink** grown = new ComEventSink*[sinkCount + 1];
            for (int i = 0; i < sinkCount; ++i) grown[i] = sinks[i];
            // The sink adds its own references to the point and type information and copies the
            // name, so the local ones can be released below.
            grown[sinkCount] = new ComEventSink(name, this, processor, point, eventInfo, iid, classPrefix);
            delete[] sinks;
            sinks = grown;
            ++sinkCount;
          }
          delete[] name;
        }
        eventInfo->Release();
      }
      point->Release();
      // Cleared so that the loop condition cannot mistake the released point for a new one.
      point = nullptr;
    }
    points->Release();
  }
  library->Release();
  container->Release();
  if (declaration) declaration->eventsDeclared = 1;
}
