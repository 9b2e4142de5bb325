// The control object, its factory, the interface map and the connection
// point machinery.
#include "ControlObject.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "ComObj.h"
#include "ComVariant.h"
#include "ControlParts.h"
#include "Processor.h"
#include "Token.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"
#include "ZelkJoin.h"
#include "platform/afxwin.h"
#include "platform/wintext.h"
#include "platform/wincomactivate.h"

namespace zkocx {

// Set by the factory's constructor and cleared by its destructor. ValueToResult passes it to
// ControlObject::Create when a script method returns an object that needs a control of its own.
ControlFactory* g_pControlFactory = nullptr;

namespace {

// Made by the first factory constructor and deleted by the factory's destructor. A null here means
// the controls are closed: ScriptObject then gives null, and so does InterfaceMap::Find.
ExposedControls* g_pExposed = nullptr;

// The list and map texts. %ld: an address, %s: an IID text or a name.
const char kAddPartText[] =
    "param v; if (v == EMPTY) v = <<>>; v->BInsert(<<%ld, \"%s\">>, <|param key, elem; return key[1] <> elem[1];|>);";
// An alias entry is <<alias IID, target IID>>, ordered by slot 0, while a part entry is <<address,
// IID>>, ordered by slot 1. The texts that search a list compare the same slot as the text that
// fills it; change one and the other must follow.
const char kAddAliasText[] =
    "param v; if (v == EMPTY) v = <<>>; v->BInsert(<<\"%s\", \"%s\">>, <|param key, elem; return key[0] <> elem[0];|>);";
const char kRemovePartText[] =
    "param v; new i = v->BFind(\"%s\", <|param key, elem;  return key <> elem[1];|>); if (i != -1) v->Remove(i);";
// Yields the stored address as a number, or EMPTY when the IID is not in the list. FindByText
// tells the two apart with IsNumber.
const char kFindPartText[] =
    "param v; new i = v->BFind(\"%s\", <|param key, elem;  return key <> elem[1];|>); if (i != -1) return v[i][0]; "
    "return EMPTY; ";
const char kFindAliasText[] =
    "param v; new i = v->BFind(\"%s\", <|param key, elem;  return key <> elem[0];|>); if (i != -1) return v[i][1]; "
    "return EMPTY; ";
// The exposed-object list, keyed by the control's address; the entry holds
// a pointer to the object (`<-`), never a copy of it.
const char kInsertObjectText[] =
    "param v, obj; new i = v->BInsert(<<%ld, 0>>, <|param key, elem; return key[0] <> elem[0];|>); v[i][1] <- obj;";
const char kRemoveObjectText[] =
    "param v; new i = v->BFind(%ld, <|param key, elem; return key <> elem[0];|>); if (i != -1) v->Remove(i); ";
const char kFindExportedText[] = "param v; return  v->Find(\"%s\");";
// Each element of the method list is searched with its own Find, so the answer is the index of the
// element that contains the name, or -1.
const char kFindMethodText[] =
    "param v; return v->Find(\"%s\", 0, <|param key, elem; return elem->Find(key) != -1; |>); ";
// Each entry pairs a method name with the vector of its parameter indexes that take a WString. A
// method without an entry gives an empty vector, so LocalInvoke then makes no WString.
const char kWStringParamsText[] =
    "param v;new i = v->BFind(\"%s\", <|param key, elem; return key <> elem[0];|>);if (i == -1)return <<>>;return "
    "v[i][1];";
// The member is looked up under its qualified name, "Class::m_ZelkComProxy", but added under the
// bare one. The check keeps a later Advise from adding the member a second time.
const char kAddProxyMemberText[] =
    "new str = \"%s\"; new list = Zelk->GetMemberList(str); if (list->Find(str @ \"::\" @ \"m_ZelkComProxy\") == -1) "
    "Zelk->AddMembers(str, <<\"m_ZelkComProxy\">>);";
// The assignment reaches the caller's variable because RunListText passes its list argument by
// reference.
const char kEmptyValueText[] = "param v; v = EMPTY;";
const char kTraceText[] = "COMTraceCallback(\"%s\", %d);";
const char kProxyMember[] = "m_ZelkComProxy";

// The buffer is sized for a format with a single %s: the text replaces the placeholder, so format
// length plus text length plus 64 leaves room for the terminator.
std::string Format(const char* format, const char* text) {
  std::vector<char> buffer(strlen(format) + strlen(text) + 64);
  snprintf(buffer.data(), buffer.size(), format, text);
  return buffer.data();
}

// For short formats with one number: the text is cut at 511 characters, which both object-list
// texts stay well below.
std::string Format(const char* format, long number) {
  char buffer[512];
  snprintf(buffer, sizeof buffer, format, number);
  return buffer;
}

std::string Format(const char* format, long number, const char* text) {
  std::vector<char> buffer(strlen(format) + strlen(text) + 64);
  snprintf(buffer.data(), buffer.size(), format, number, text);
  return buffer.data();
}

// With a length of -1 the count includes the terminator, so "abc" gives n = 4 and the string is
// cut back to 3 afterwards. A failed conversion gives an empty string.
std::u16string Wide(const char* text) {
  std::u16string out;
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return out;
  out.resize((size_t)n);
  MultiByteToWideChar(CP_ACP, 0, text, -1, (LPWSTR)&out[0], n);
  out.resize((size_t)n - 1);
  return out;
}

// The reverse of Wide, with the same handling of the terminator; a null pointer gives an empty
// string.
std::string Narrow(const OLECHAR* text) {
  if (!text) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)text, -1, &out[0], n, nullptr, nullptr);
  out.resize((size_t)n - 1);
  return out;
}

// The calling thread's processor, null without a registry.
Processor* CallingProcessor() {
  ZVConnect* registry = GetConnector();
  return registry ? static_cast<Processor*>(registry->GetOwner()) : nullptr;
}

// The type information of the type of that name in the library; null when
// it has none.
ITypeInfo* FindType(ITypeLib* library, const std::string& name) {
  // The name is copied into a buffer of its own because FindName takes a writable one. The count
  // passed in asks for a single match and comes back as the number found. The caller owns the
  // reference to the returned type information.
  if (!library || name.empty()) return nullptr;
  std::u16string wide = Wide(name.c_str());
  ITypeInfo* info = nullptr;
  MEMBERID member = 0;
  USHORT found = 1;
  if (FAILED(library->FindName((LPOLESTR)wide.c_str(), 0, &info, &member, &found)) || found == 0) return nullptr;
  return info;
}

// Gives the all-zero GUID when there is no type information or its attributes cannot be read. The
// attribute block belongs to the type information and must be handed back to it.
GUID GuidOf(ITypeInfo* info) {
  GUID guid = {};
  TYPEATTR* attr = nullptr;
  if (info && SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
    guid = attr->guid;
    info->ReleaseTypeAttr(attr);
  }
  return guid;
}

bool IsMainThread() { return zkhost::IsComMainThread(); }

}  // namespace

ExposedControls* Exposed() { return g_pExposed; }

// An IID text is 38 characters with its braces, and StringFromGUID2 counts the terminator too,
// hence 39. These texts are the keys of the interface map, so entries and lookups must both be
// built here.
std::string IidText(REFIID iid) {
  OLECHAR text[40] = {0};
  if (StringFromGUID2(iid, text, 39) != 39) return std::string();
  return Narrow(text);
}

// Replaces the extension, or appends one if the file name has none: "C:\ctl\A.OCX" gives
// "C:\ctl\A.TLB". In "C:\a.b\ctl" the last dot stands before the last slash and belongs to a
// folder, so the result is "C:\a.b\ctl.TLB".
std::string TypeLibraryPath(const std::string& moduleFile) {
  size_t slash = moduleFile.find_last_of("/\\");
  size_t dot = moduleFile.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return moduleFile + ".TLB";
  return moduleFile.substr(0, dot + 1) + "TLB";
}

// Runs one of the list texts with the list as its first parameter. SetRef makes the parameter
// stand for the caller's variable, so an insertion, a removal or an assignment in the text changes
// that variable. Zero means success; a null processor gives -1, which callers treat like a script
// error.
int RunListText(Processor* processor, const std::string& source, Variable& list, VarRegister& result) {
  if (!processor) return -1;
  VarRegister argument(&list);
  argument.SetRef();
  return processor->RunFunction(result, source.c_str(), &argument, 1);
}

// ---------------------------------------------------------------- InterfaceMap

InterfaceMap::InterfaceMap(Processor* processor)
    : m_pProcessor(processor), m_pParts(new Variable(ZV_VECTOR, (int32_t)0)) {}

InterfaceMap::~InterfaceMap() {
  delete m_pParts;
  m_Aliases.Clear();
}

// Stores the bare address without taking a reference, so a part has to leave the map before it is
// deleted; ControlPart::LocalRelease sees to that. The pointer must be the IUnknown of the
// interface named by the IID, since Find hands it out for that interface.
void InterfaceMap::AddPart(IUnknown* part, REFIID iid) {
  VarRegister result;
  RunListText(m_pProcessor, Format(kAddPartText, (long)(intptr_t)part, IidText(iid).c_str()), *m_pParts, result);
}

void InterfaceMap::AddAlias(REFIID alias, REFIID target) {
  std::string source = kAddAliasText;
  // Two IID texts of 38 characters each add 76, so 100 spare characters are enough.
  std::vector<char> buffer(source.size() + 100);
  snprintf(buffer.data(), buffer.size(), kAddAliasText, IidText(alias).c_str(), IidText(target).c_str());
  VarRegister result;
  RunListText(m_pProcessor, buffer.data(), m_Aliases, result);
}

void InterfaceMap::RemovePart(REFIID iid) {
  // Without a registry no script can run any more, so the entry is left in the list, which is
  // deleted together with the map.
  if (!CallingProcessor()) return;
  VarRegister result;
  RunListText(m_pProcessor, Format(kRemovePartText, IidText(iid).c_str()), *m_pParts, result);
}

// The pointer returned is borrowed: no reference is taken here or in Find, and the caller must add
// one before handing it out.
IUnknown* InterfaceMap::FindByText(const std::string& iid) {
  VarRegister result;
  if (RunListText(m_pProcessor, Format(kFindPartText, iid.c_str()), *m_pParts, result) != 0) return nullptr;
  Variable& found = *result.GetVar().FollowIndirect();
  if (!found.IsNumber()) return nullptr;
  return reinterpret_cast<IUnknown*>((intptr_t)found.GetLongNumb());
}

// Looks for the IID itself first and then follows one alias. The events interface's IID, for
// example, is no part's own; its alias names IID_IConnectionPoint, and the second FindByText gives
// the connection point. While the factory is closing down, or while Blocked is set, nothing is
// found.
IUnknown* InterfaceMap::Find(REFIID iid) {
  ExposedControls* list = Exposed();
  if (!CallingProcessor() || !list || list->Closing || Blocked) return nullptr;
  std::string text = IidText(iid);
  if (IUnknown* part = FindByText(text)) return part;
  // Without any alias there is nothing to search (the text would ask an
  // empty value for BFind).
  if (!m_Aliases.IsVector()) return nullptr;
  VarRegister target;
  if (RunListText(m_pProcessor, Format(kFindAliasText, text.c_str()), m_Aliases, target) != 0) return nullptr;
  Variable& name = *target.GetVar().FollowIndirect();
  if (!name.IsString() || !name.GetData()) return nullptr;
  return FindByText(name.GetData());
}

// ---------------------------------------------------------------- ControlPart

HRESULT ControlPart::PartQueryInterface(REFIID iid, void** out) {
  // A part answers for no interface by itself. Sending the query to the control gives the same
  // IUnknown whichever interface a client starts from, as COM's identity rule requires.
  if (!out) return E_POINTER;
  *out = nullptr;
  return m_pControl->QueryInterface(iid, out);
}

// A reference to a part counts on the control as well, so the control stays alive while a client
// holds just one of its parts.
ULONG ControlPart::LocalAddRef() {
  LONG count = ++m_nRef;
  m_pControl->LocalAddRef();
  return (ULONG)count;
}

ULONG ControlPart::LocalRelease() {
  LONG count = --m_nRef;
  // Copied to a local because both ways out may destroy this part: directly below, or through the
  // control, whose last release takes its parts down. After that no member may be read, and the
  // count returned is a local too.
  ControlObject* control = m_pControl;
  if (count == 0) {
    // Only the control's own creation reference reaches 0 here: it is given
    // back while the control is taken down, and the control is not
    // released for it.
    ReleaseHeld();
    // The map holds a bare address, so the entry must go before the part does.
    if (control->Map()) control->Map()->RemovePart(m_Iid);
    delete this;
    return 0;
  }
  control->LocalRelease();
  return (ULONG)count;
}

ULONG ControlPart::PartAddRef() {
  // Counts change on the main thread; a call from another thread is handed over and ends in
  // RunControlCall, which calls LocalAddRef. If the hand-over fails, the value stays 0.
  if (IsMainThread()) return LocalAddRef();
  int32_t value = 0;
  zkhost::QueueComCall(zkhost::kComCallAddRef, this, m_Selector, {}, value);
  return (ULONG)value;
}

ULONG ControlPart::PartRelease() {
  if (IsMainThread()) return LocalRelease();
  int32_t value = 0;
  zkhost::QueueComCall(zkhost::kComCallRelease, this, m_Selector, {}, value);
  return (ULONG)value;
}

// ---------------------------------------------------------------- connection point

ControlConnectionPoint::ControlConnectionPoint(ControlObject* control, ITypeLib* library)
    : ControlPart(control, kSelectorConnectionPoint, IID_IConnectionPoint) {
  // The generator names the events interface after the class; the
  // "_D" form of the methods interface is looked for first.
  m_pEventInfo = FindType(library, "_D" + control->ClassName() + "Events");
  // For a class Foo the names tried are "_DFooEvents" and then "FooEvents". With neither in the
  // library, the point enters nothing in the map and HasEvents stays false, so FindConnectionPoint
  // refuses it.
  if (!m_pEventInfo) m_pEventInfo = FindType(library, control->ClassName() + "Events");
  if (!m_pEventInfo) return;
  m_bHasEvents = true;
  m_EventIid = GuidOf(m_pEventInfo);
  // The control's map must exist by now, so the control's constructor makes it before its parts.
  // The cast picks the IConnectionPoint base, whose address is what clients must receive.
  control->Map()->AddPart(static_cast<IConnectionPoint*>(this), IID_IConnectionPoint);
  control->Map()->AddAlias(m_EventIid, IID_IConnectionPoint);
}

void ControlConnectionPoint::ReleaseHeld() {
  // A sink still connected is let go here. This needs the control's script object, so the
  // control's destructor releases its parts before it deletes that object.
  if (m_dwCookie) LocalUnadvise(m_dwCookie);
  if (m_pEventInfo) m_pEventInfo->Release();
  m_pEventInfo = nullptr;
}

HRESULT ControlConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = m_EventIid;
  return S_OK;
}

HRESULT ControlConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  return m_pControl->QueryInterface(IID_IConnectionPointContainer, (void**)out);
}

HRESULT ControlConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (IsMainThread()) return LocalAdvise(sink, cookie);
  int32_t value = 0;
  // The arguments travel as plain words in the order RunControlCall unpacks them. The cookie's
  // address belongs to the caller, so the hand-over must be finished before this method returns.
  HRESULT hr = zkhost::QueueComCall(zkhost::kComCallAdvise, this, kSelectorConnectionPoint,
                        {(uintptr_t)sink, (uintptr_t)cookie}, value);
  // Two results are told apart: a failure of the hand-over itself, and otherwise the HRESULT that
  // LocalAdvise gave.
  return FAILED(hr) ? hr : (HRESULT)value;
}

HRESULT ControlConnectionPoint::Unadvise(DWORD cookie) {
  if (IsMainThread()) return LocalUnadvise(cookie);
  int32_t value = 0;
  HRESULT hr = zkhost::QueueComCall(zkhost::kComCallUnadvise, this, kSelectorConnectionPoint, {(uintptr_t)cookie}, value);
  return FAILED(hr) ? hr : (HRESULT)value;
}

HRESULT ControlConnectionPoint::LocalAdvise(IUnknown* sink, DWORD* cookie) {
  if (cookie) *cookie = 0;
  // The point holds one sink at a time, and its cookie is the constant 1. A second Advise is
  // refused until Unadvise has set the cookie back to 0.
  if (m_dwCookie) return CONNECT_E_ADVISELIMIT;
  IDispatch* dispatch = nullptr;
  if (!sink || FAILED(sink->QueryInterface(IID_IDispatch, (void**)&dispatch)) || !dispatch)
    return CONNECT_E_CANNOTCONNECT;
  // The reference QueryInterface gave is kept here and released in LocalUnadvise.
  m_pSink = dispatch;
  m_dwCookie = 1;
  if (cookie) *cookie = 1;
  Processor* processor = CallingProcessor();
  Variable* object = m_pControl->ScriptObject();
  // From here on the sink counts as connected. What follows only sets up the script's side, and
  // Advise still succeeds if that part cannot be done.
  if (!processor || !object) return S_OK;
  VarRegister result;
  processor->RunFunction(result, Format(kAddProxyMemberText, m_pControl->ClassName().c_str()).c_str(), nullptr, 0);
  result.Clear();
  ComObj* proxy = new (std::nothrow) ComObj(kProxyMember, m_pControl->ClassName().c_str(), dispatch, m_pEventInfo,
                                            processor);
  if (!proxy) return S_OK;
  Variable& member = (*object->FollowIndirect())(kProxyMember);
  // The switch is static, not per object, so it is set for this one MakeInstance and put back
  // straight after.
  ComObj::SetRunConstructor(1);
  const char* proxyClass = proxy->Name();
  processor->MakeInstance(member, proxyClass ? proxyClass : "ComObj", nullptr, 0);
  ComObj::SetRunConstructor(0);
  Variable& made = *member.FollowIndirect();
  if (ZObject* instance = made.GetZObject()) {
    // The class's constructor joined an object of its own; the proxy takes
    // its place.
    if (ZelkAss* previous = ZkPartnerOfObject(instance)) {
      // The old partner is separated from the instance before it is deleted, so that the instance
      // is free to be joined to the proxy.
      previous->BreakJoint();
      delete previous;
    }
    proxy->Join(&made, processor);
  } else {
    // No instance was made to join the proxy to, so it is still ours to delete.
    delete proxy;
  }
  // An error left by the texts above would otherwise remain on the processor although Advise
  // reports success.
  processor->ClearErrorStatus();
  return S_OK;
}

HRESULT ControlConnectionPoint::LocalUnadvise(DWORD cookie) {
  if (!m_dwCookie || cookie != m_dwCookie) return CONNECT_E_NOCONNECTION;
  // Cleared before any script runs, so a nested Unadvise with the same cookie is turned away
  // instead of releasing the sink twice.
  m_dwCookie = 0;
  Processor* processor = CallingProcessor();
  Variable* object = m_pControl->ScriptObject();
  if (processor && object) {
    uint16_t id = Token::GetNameID(kProxyMember);
    Variable& target = *object->FollowIndirect();
    // The class gets this member during Advise, so it may not have it. An id of 0 means the name
    // is unknown, and 0xFFFF that the object has no such field.
    if (id && target.GetFieldIndex(id) != 0xFFFF) {
      VarRegister result;
      RunListText(processor, kEmptyValueText, target(kProxyMember), result);
    }
  }
  if (m_pSink) m_pSink->Release();
  m_pSink = nullptr;
  return S_OK;
}

HRESULT ControlConnectionPoint::EnumConnections(IEnumConnections** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// ---------------------------------------------------------------- container and enumerator

HRESULT ControlConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* part = m_pControl->Map()->Find(IID_IEnumConnectionPoints);
  if (!part) return E_FAIL;
  auto* enumerator = static_cast<IEnumConnectionPoints*>(part);
  // The control has one enumerator and hands out the same one each time, so its position must go
  // back to the start first.
  enumerator->Reset();
  enumerator->AddRef();
  *out = enumerator;
  return S_OK;
}

// The one connection point answers for its events interface (and for
// IDispatch, the interface its sinks are called through), whether or not a
// sink is connected yet: containers look it up before they advise.
HRESULT ControlConnectionPointContainer::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ControlConnectionPoint* point = m_pControl->ConnectionPoint();
  if (!point || !point->HasEvents()) return CONNECT_E_NOCONNECTION;
  // EventIid is the control's copy of the point's IID, taken in the control's constructor.
  if (!IsEqualGUID(iid, m_pControl->EventIid()) && !IsEqualGUID(iid, IID_IDispatch)) return CONNECT_E_NOCONNECTION;
  point->AddRef();
  *out = point;
  return S_OK;
}

HRESULT ControlConnectionPointEnum::Next(ULONG count, IConnectionPoint** out, ULONG* fetched) {
  if (fetched) *fetched = 0;
  if (count < 1 || !out || m_nPosition > 0) return E_FAIL;
  // Going through the control finds the point in the interface map and takes the reference that
  // the caller must release.
  if (FAILED(m_pControl->QueryInterface(IID_IConnectionPoint, (void**)out))) return E_FAIL;
  m_nPosition = 1;
  if (fetched) *fetched = 1;
  return S_OK;
}

HRESULT ControlConnectionPointEnum::Skip(ULONG) {
  m_nPosition = 0;
  return S_OK;
}

HRESULT ControlConnectionPointEnum::Reset() {
  m_nPosition = 0;
  return S_OK;
}

HRESULT ControlConnectionPointEnum::Clone(IEnumConnectionPoints** out) {
  if (!out) return E_POINTER;
  AddRef();
  *out = this;
  return S_OK;
}

// ---------------------------------------------------------------- ControlObject

ControlObject* ControlObject::Create(ControlFactory* factory, const char* className, Variable* existing) {
  // With `existing` the control wraps that script object; with null it makes a new instance of the
  // class. The class must be in the type library, in the server's list of exported names and known
  // to the processor. The caller owns one reference to the result, the one taken at the end of the
  // constructor.
  if (!factory || !className || !*className) return nullptr;
  Processor* processor = factory->MainProcessor();
  ITypeInfo* info = FindType(factory->Library(), className);
  if (!info) return nullptr;
  bool exported = false;
  if (processor && factory->Server()) {
    VarRegister list;
    if (processor->RunMethod(list, "GetClassListNames", nullptr, 0, *factory->Server()) == 0) {
      VarRegister index;
      Variable names = list.GetVar();
      if (RunListText(processor, Format(kFindExportedText, className), names, index) == 0) {
        Variable& at = *index.GetVar().FollowIndirect();
        exported = at.IsNumber() && at.GetLongNumb() != -1;
      }
    }
  }
  // `exported` can be true only if there was a processor, so the short circuit keeps IsClass from
  // being called through null.
  if (!exported || !processor->IsClass(className)) {
    info->Release();
    return nullptr;
  }
  ControlObject* control =
      new (std::nothrow) ControlObject(factory, processor, info, className, factory->Server(), existing);
  // The constructor took references of its own, so the one from FindType is given back whether or
  // not the control was made.
  info->Release();
  return control;
}

ControlObject::ControlObject(ControlFactory* factory, Processor* processor, ITypeInfo* classInfo,
                             const char* className, Variable* server, Variable* existing)
    : m_pFactory(factory), m_pProcessor(processor), m_ClassName(className) {
  Variable name(ZV_STRING, className);
  VarRegister nameArg(name);
  if (server) {
    // Both lists are fetched once and kept. LocalInvoke checks method names against the first and
    // reads the WString parameters from the second.
    processor->RunMethod(m_MethodList, "GetMethodList", &nameArg, 1, *server);
    VarRegister nameArg2(name);
    processor->RunMethod(m_WStringParams, "GetMethodsParamsWidthWStringList", &nameArg2, 1, *server);
  }
  m_bTrace = processor->IsGlobalFunc("COMTraceCallback") ? 1 : 0;
  m_pClassInfo = classInfo;
  m_pClassInfo->AddRef();
  m_ClassGuid = GuidOf(classInfo);
  // Starts out as the class's own type information, with a second reference because the destructor
  // releases both pointers. If the library has "_D" plus the class name, that one takes its place.
  m_pDispInfo = classInfo;
  m_pDispInfo->AddRef();

  m_pMap = new InterfaceMap(processor);
  // From here on the address counts as a living control for argument conversion and for calls
  // handed over from other threads.
  if (ExposedControls* list = Exposed()) list->Live.insert(this);
  if (ITypeInfo* dispatch = FindType(factory->Library(), "_D" + m_ClassName)) {
    m_pDispInfo->Release();
    m_pDispInfo = dispatch;
    m_DispIid = GuidOf(dispatch);
  }

  // The script object, entered under this object's address.
  m_pObject = new Variable;
  if (existing) *m_pObject = *existing->FollowIndirect();
  else processor->MakeInstance(*m_pObject, className, nullptr, 0);
  if (ExposedControls* list = Exposed()) {
    // The object goes in as a pointer: a value would be a copy.
    Variable pointer(m_pObject);
    VarRegister args[2] = {VarRegister(&list->List), VarRegister(&pointer)};
    // The list itself must be changed and not a copy of it, hence the reference.
    args[0].SetRef();
    VarRegister result;
    processor->RunFunction(result, Format(kInsertObjectText, (long)(intptr_t)this).c_str(), args, 2);
  }

  // The connection point enters itself in the map, and only if it has events; the enumerator and
  // the container are entered here. Each part's creation reference belongs to m_Parts, which the
  // destructor releases in reverse order.
  m_pConnectionPoint = new ControlConnectionPoint(this, factory->Library());
  if (m_pConnectionPoint->HasEvents()) m_pConnectionPoint->GetConnectionInterface(&m_EventIid);
  m_Parts[m_nParts++] = m_pConnectionPoint;
  auto* enumerator = new ControlConnectionPointEnum(this);
  m_pMap->AddPart(static_cast<IEnumConnectionPoints*>(enumerator), IID_IEnumConnectionPoints);
  m_Parts[m_nParts++] = enumerator;
  auto* container = new ControlConnectionPointContainer(this);
  m_pMap->AddPart(static_cast<IConnectionPointContainer*>(container), IID_IConnectionPointContainer);
  m_Parts[m_nParts++] = container;

  Variable* script = ScriptObject();
  // Classes that are not windows get no embedding parts, so m_pOleObject and m_pViewObject stay
  // null for them.
  if (script && IsWindowClass(*script->FollowIndirect())) CreateEmbeddingParts();
  // This is the reference that Create hands to its caller.
  LocalAddRef();
}

bool ControlObject::IsWindowClass(Variable& object) {
  uint16_t window = Token::GetNameID("GWnd");
  // An id of 0 means the name GWnd is unknown to the run time, so no class can derive from it.
  if (!window || object.GetType() != ZV_OBJECT) return false;
  return object.GetClassID() == window || object.IsInheritFrom(window);
}

void ControlObject::CreateEmbeddingParts() {
  ControlPart* parts[12] = {};
  int made = zkocx::CreateEmbeddingParts(this, parts);
  for (int i = 0; i < made; i++) {
    m_Parts[m_nParts++] = parts[i];
    // These typed pointers are shortcuts without a reference of their own; m_Parts owns the part,
    // and the destructor clears them once the parts are released.
    if (parts[i]->Selector() == kSelectorOleObject) m_pOleObject = static_cast<OleObjectPart*>(parts[i]);
    if (parts[i]->Selector() == kSelectorViewObject) m_pViewObject = static_cast<ViewObjectPart*>(parts[i]);
  }
}

ControlObject::~ControlObject() {
  // The parts' creation references go back while the map still stands, so
  // each takes itself out of it.
  for (int i = m_nParts - 1; i >= 0; i--) m_Parts[i]->LocalRelease();
  m_nParts = 0;
  m_pConnectionPoint = nullptr;
  m_pOleObject = nullptr;
  m_pViewObject = nullptr;
  delete m_pMap;
  m_pMap = nullptr;
  // The cache was created with this control as its outer object, so letting it go can call back
  // into the control's Release; LocalRelease has set the count to 1 for that case.
  if (m_pDataCache) m_pDataCache->Release();
  m_pDataCache = nullptr;
  ExposedControls* list = Exposed();
  if (list) list->Live.erase(this);
  if (list && CallingProcessor()) {
    VarRegister result;
    // The list entry points at m_pObject, so it has to be gone before that object is deleted.
    RunListText(m_pProcessor, Format(kRemoveObjectText, (long)(intptr_t)this), list->List, result);
  }
  // Without a registry the run time is gone (a host that ended before the
  // module was unloaded): the script object cannot be destroyed any more.
  if (GetConnector()) delete m_pObject;
  m_pObject = nullptr;
  if (m_pDispInfo) m_pDispInfo->Release();
  if (m_pClassInfo) m_pClassInfo->Release();
  m_MethodList.Clear();
  m_WStringParams.Clear();
}

Variable* ControlObject::ScriptObject() { return Exposed() && m_pObject ? m_pObject->FollowIndirect() : nullptr; }

CWnd* ControlObject::WindowObject() {
  Variable* object = ScriptObject();
  if (!object) return nullptr;
  ZObject* instance = object->FollowIndirect()->GetZObject();
  return instance ? dynamic_cast<CWnd*>(ZkPartnerOfObject(instance)) : nullptr;
}

// Created on first use and tried again next time if that failed. The control is the outer object,
// and COM then requires the request to be for IID_IUnknown, which gives the cache's own inner
// IUnknown to hold.
IUnknown* ControlObject::DataCache() {
  if (!m_pDataCache)
    CreateDataCache(static_cast<IDispatch*>(this), m_ClassGuid, IID_IUnknown, (void**)&m_pDataCache);
  return m_pDataCache;
}

void ControlObject::Trace() {
  if (!m_bTrace || !m_pProcessor) return;
  char source[400];
  // Builds a call such as COMTraceCallback("Foo", 2); with the count after the change. On the last
  // release the script thus sees 0 while the control still exists.
  snprintf(source, sizeof source, kTraceText, m_ClassName.c_str(), (int)m_nRef.load());
  VarRegister result;
  m_pProcessor->RunFunction(result, source, nullptr, 0);
}

HRESULT ControlObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The same IDispatch pointer serves IUnknown, so comparing IUnknown pointers identifies the
  // control.
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, m_ClassGuid)) {
    AddRef();
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  if (IUnknown* part = m_pMap ? m_pMap->Find(iid) : nullptr) {
    part->AddRef();
    *out = part;
    return S_OK;
  }
  // Last resort, for interfaces that neither the control nor a part offers. As the cache is
  // aggregated, a reference to such an interface is counted on the control.
  if (IUnknown* cache = DataCache()) {
    if (SUCCEEDED(cache->QueryInterface(iid, out)) && *out) return S_OK;
    *out = nullptr;
  }
  return E_NOINTERFACE;
}

ULONG ControlObject::LocalAddRef() {
  LONG count = ++m_nRef;
  Trace();
  return (ULONG)count;
}

ULONG ControlObject::LocalRelease() {
  LONG count = --m_nRef;
  Trace();
  if (count == 0) {
    // A release from the data cache while the object is taken down must
    // not take it down twice.
    m_nRef = 1;
    delete this;
    return 0;
  }
  return (ULONG)count;
}

ULONG ControlObject::AddRef() {
  if (IsMainThread()) return LocalAddRef();
  int32_t value = 0;
  zkhost::QueueComCall(zkhost::kComCallAddRef, this, kSelectorControl, {}, value);
  return (ULONG)value;
}

ULONG ControlObject::Release() {
  if (IsMainThread()) return LocalRelease();
  int32_t value = 0;
  zkhost::QueueComCall(zkhost::kComCallRelease, this, kSelectorControl, {}, value);
  return (ULONG)value;
}

HRESULT ControlObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT ControlObject::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  m_pDispInfo->AddRef();
  *out = m_pDispInfo;
  return S_OK;
}

HRESULT ControlObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // The ids come from the type information, and LocalInvoke turns them back into names with the
  // same one, so both must use m_pDispInfo.
  return m_pDispInfo->GetIDsOfNames(names, count, ids);
}

HRESULT ControlObject::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) {
  if (IsMainThread()) return LocalInvoke(member, flags, params, result, excep, argErr);
  int32_t value = 0;
  // The interface id and the locale are dropped. The other six arguments go as words, and their
  // order must match the unpacking in RunControlCall.
  HRESULT hr = zkhost::QueueComCall(zkhost::kComCallInvoke, this, kSelectorControl,
                        {(uintptr_t)member, (uintptr_t)flags, (uintptr_t)params, (uintptr_t)result,
                         (uintptr_t)excep, (uintptr_t)argErr},
                        value);
  return FAILED(hr) ? hr : (HRESULT)value;
}

namespace {

// A VARIANT argument into a register: a control of this module becomes a
// reference to its script object, any other object goes through the
// picture and font conversion, everything else through the standard one.
void ArgumentToRegister(VARIANT* arg, VarRegister& reg, Processor* processor) {
  VARIANT* v = arg;
  // Unwraps a VARIANT that refers to another VARIANT. The limit of 64 steps ends the loop even if
  // one refers to itself.
  for (int depth = 0; v && v->vt == (VT_BYREF | VT_VARIANT) && depth < 64; depth++) v = v->pvarVal;
  if (!v) return;
  if ((v->vt & ~VT_BYREF) == VT_DISPATCH) {
    IDispatch* dispatch = (v->vt & VT_BYREF) ? (v->ppdispVal ? *v->ppdispVal : nullptr) : v->pdispVal;
    ExposedControls* list = Exposed();
    // The cast pointer is just compared as an address; it is used as a control only after it was
    // found among the living ones, since any other object may arrive here.
    if (dispatch && list && list->Live.count(static_cast<ControlObject*>(dispatch))) {
      if (Variable* object = static_cast<ControlObject*>(dispatch)->ScriptObject()) {
        // The script works on the control's own object, not on a copy, so what the method changes
        // is seen by the control.
        reg.PointTo(object->FollowIndirect());
        reg.SetRef();
        return;
      }
    }
    if (dispatch) StdDisp2Variable(dispatch, &reg.GetVar(), processor);
    return;
  }
  StandartTypeVARIANT2Variable(&reg.GetVar(), v, processor);
}

// A script value into the result VARIANT; objects of exported classes
// become control objects of their own.
void ValueToResult(Variable& value, VARIANT* result, Processor* processor) {
  Variable& target = *value.FollowIndirect();
  if (target.GetType() == ZV_OBJECT && target.GetClassID() != 62 && !target.IsInheritFrom(62)) {
    // The standard conversion goes first; an object it does not handle is wrapped as a control if
    // its class is exported.
    if (IDispatch* made = CreateStdDisp(&target, processor)) {
      result->vt = VT_DISPATCH;
      result->pdispVal = made;
      return;
    }
    const char* name = target.GetClassName();
    // The reference Create gives passes to the VARIANT, so whoever clears the result releases the
    // control.
    if (ControlObject* control = ControlObject::Create(g_pControlFactory, name ? name : "", &target)) {
      result->vt = VT_DISPATCH;
      result->pdispVal = control;
    }
    return;
  }
  StandartTypeVariable2VARIANT(result, &value, processor);
}

}  // namespace

HRESULT ControlObject::LocalInvoke(DISPID member, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                   UINT*) {
  Processor* processor = CallingProcessor();
  // No run time on this thread: nothing can run the method. The caller is
  // told so rather than handed a success with no result.
  if (!processor) return E_UNEXPECTED;
  BSTR name = nullptr;
  UINT got = 0;
  // The method is called by name, so the id is looked up in the type information first. The name
  // returned is a BSTR that must be freed here.
  if (FAILED(m_pDispInfo->GetNames(member, &name, 1, &got)) || got == 0) return DISP_E_MEMBERNOTFOUND;
  std::string method = Narrow(name);
  SysFreeString(name);
  {
    VarRegister found;
    Variable list = m_MethodList.GetVar();
    if (RunListText(processor, Format(kFindMethodText, method.c_str()), list, found) != 0) return DISP_E_MEMBERNOTFOUND;
    Variable& at = *found.GetVar().FollowIndirect();
    if (!at.IsNumber() || at.GetLongNumb() == -1) return DISP_E_MEMBERNOTFOUND;
  }
  UINT count = params ? params->cArgs : 0;
  // The registers stay alive past the call, because by-reference arguments are written back from
  // them.
  std::vector<VarRegister> regs(count);
  std::vector<int32_t> wide;
  {
    VarRegister indexes;
    Variable list = m_WStringParams.GetVar();
    RunListText(processor, Format(kWStringParamsText, method.c_str()), list, indexes);
    Variable& v = *indexes.GetVar().FollowIndirect();
    if (v.IsVector())
      for (int32_t i = 0; i < v.GetDim(); i++) wide.push_back(v.GetArray()[i].FollowIndirect()->GetLongNumb());
  }
  size_t nextWide = 0;
  for (UINT j = 0; j < count; j++) {
    // The indexes are expected in ascending order, as they are walked once alongside the
    // arguments. With {0, 2} and three arguments, a WString is made for j = 0 and j = 2. The
    // instance must be there before the argument is converted into it.
    if (nextWide < wide.size() && wide[nextWide] == (int32_t)j) {
      processor->MakeInstance(regs[j].GetVar(), "WString", nullptr, 0);
      nextWide++;
    }
    // COM passes arguments last first. With three of them, j = 0 reads rgvarg[2] and j = 2 reads
    // rgvarg[0], so the script gets them in their declared order.
    ArgumentToRegister(&params->rgvarg[count - 1 - j], regs[j], processor);
  }
  Variable* object = ScriptObject();
  if (!object) return E_UNEXPECTED;
  VarRegister answer;
  int error = processor->RunMethod(answer, method.c_str(), count ? regs.data() : nullptr, (int)count, *object);
  // A script error becomes DISP_E_EXCEPTION with the error's name and detail as the description.
  // By-reference arguments and the result are then left as they were.
  if (error) {
    std::string text = processor->GetErrorName((uint16_t)error);
    text += " ";
    const char* detail = processor->GetErrorEx();
    if (detail) text += detail;
    if (excep) {
      // Cleared first so that the fields not set here, pointers among them, hold no leftovers. The
      // description string passes to the caller, who frees it.
      memset(excep, 0, sizeof *excep);
      excep->wCode = (WORD)error;
      std::u16string w = Wide(text.c_str());
      excep->bstrDescription = SysAllocString((const OLECHAR*)w.c_str());
    }
    return DISP_E_EXCEPTION;
  }
  for (UINT j = 0; j < count; j++) {
    VARIANT* arg = &params->rgvarg[count - 1 - j];
    // Only by-reference arguments get a value back, using the same reversed index as above.
    if (arg->vt & VT_BYREF) UpdateVARIANT(arg, regs[j].GetVar(), processor);
  }
  if (result) {
    if (answer.GetVar().GetType() != ZV_EMPTY) {
      ValueToResult(answer.GetVar(), result, processor);
    } else {
      // A method that returns nothing answers with the text "EMPTY" and not with an empty VARIANT.
      Variable empty(ZV_STRING, "EMPTY");
      StandartTypeVariable2VARIANT(result, &empty, processor);
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------- ControlFactory

ControlFactory::ControlFactory(Processor* processor, const char* dllFileName) : m_pProcessor(processor) {
  // The list is set up as an empty vector at once, because the insert text for objects, unlike the
  // one for parts, does not turn an EMPTY value into a vector.
  if (!g_pExposed) {
    g_pExposed = new ExposedControls;
    g_pExposed->List.Init(ZV_VECTOR, (int32_t)0);
  }
  std::string path = TypeLibraryPath(dllFileName ? dllFileName : "");
  std::u16string wide = Wide(path.c_str());
  // Without a type library the server name stays empty. No class object is registered then, and
  // CreateInstance answers CLASS_E_CLASSNOTAVAILABLE.
  if (FAILED(LoadTypeLib((LPCOLESTR)wide.c_str(), &m_pLibrary))) {
    m_pLibrary = nullptr;
  } else if (processor) {
    m_pServer = processor->GetClassMember("ZelkCOMControl", "Server");
    if (m_pServer) {
      VarRegister answer;
      if (processor->RunMethod(answer, "GetNamesSever", nullptr, 0, *m_pServer) == 0) {
        Variable& name = *answer.GetVar().FollowIndirect();
        if (name.IsString() && name.GetData()) m_ServerName = name.GetData();
      }
    }
    if (ITypeInfo* info = FindType(m_pLibrary, m_ServerName)) {
      m_ClassGuid = GuidOf(info);
      info->Release();
    }
    if (!m_ServerName.empty()) {
      m_bRegistered = 1;
      CoRegisterClassObject(m_ClassGuid, this, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &m_dwCookie);
      // The count right after registration, which includes whatever references COM took on the
      // factory for it.
      m_nRegistrationRefs = m_nRef.load();
    }
  }
  g_pControlFactory = this;
}

ControlFactory::~ControlFactory() {
  if (ExposedControls* list = g_pExposed) {
    // Stops InterfaceMap::Find from handing out parts while the controls are taken down.
    list->Closing = 1;
    // Works on a copy because a control erases itself from Live when it is destroyed. The check in
    // the loop skips controls that went away through the release of an earlier one.
    std::set<void*> live = list->Live;
    for (void* control : live)
      if (list->Live.count(control)) static_cast<ControlObject*>(control)->Release();
    list->Closing = 0;
    // The list must outlast the loop, since the destructors of the controls still use it.
    delete list;
    g_pExposed = nullptr;
  }
  if (m_bRegistered) {
    // COM gives its references back by calling this factory's Release, so this has to happen while
    // the object still stands.
    CoDisconnectObject(this, 0);
    CoRevokeClassObject(m_dwCookie);
    m_nRegistrationRefs = 0;
  }
  if (m_pLibrary) m_pLibrary->Release();
  if (g_pControlFactory == this) g_pControlFactory = nullptr;
}

HRESULT ControlFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<IClassFactory*>(this);
  return S_OK;
}

ULONG ControlFactory::AddRef() { return (ULONG)++m_nRef; }

ULONG ControlFactory::Release() {
  LONG count = --m_nRef;
  // Reaching 0 does not delete the factory: its life is in the hands of whoever created it, not of
  // its clients.
  return (ULONG)(count < 0 ? 0 : count);
}

HRESULT ControlFactory::CreateInstance(IUnknown*, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Without a library there is nothing to create: a failure, never a
  // success with no object.
  if (m_ServerName.empty()) return CLASS_E_CLASSNOTAVAILABLE;
  ControlObject* control = ControlObject::Create(this, m_ServerName.c_str(), nullptr);
  if (!control) return E_NOINTERFACE;
  // On success the count goes from 1 to 2 and back to 1, leaving the caller's reference. If the
  // interface is refused, the Release below drops the last reference and destroys the control.
  HRESULT hr = control->QueryInterface(iid, out);
  control->Release();
  return hr;
}

HRESULT ControlFactory::LockServer(BOOL lock) {
  if (lock) ++m_nLock;
  else --m_nLock;
  return S_OK;
}

// ---------------------------------------------------------------- the hand-over

bool RunControlCall(zkhost::ComCallRecord& record) {
  ExposedControls* list = Exposed();
  if (!list) return false;
  if (record.Selector == kSelectorControl) {
    auto* control = static_cast<ControlObject*>(record.Target);
    // The control may be gone by the time the record is handled, so its address is looked up
    // before it is used.
    if (!list->Live.count(control)) return false;
    switch (record.Kind) {
      case zkhost::kComCallAddRef: record.Result = (int32_t)control->LocalAddRef(); return true;
      case zkhost::kComCallRelease: record.Result = (int32_t)control->LocalRelease(); return true;
      case zkhost::kComCallInvoke:
        record.Result = control->LocalInvoke((DISPID)record.Args[0], (WORD)record.Args[1],
                                             (DISPPARAMS*)record.Args[2], (VARIANT*)record.Args[3],
                                             (EXCEPINFO*)record.Args[4], (UINT*)record.Args[5]);
        return true;
      default: return false;
    }
  }
  // Advise and Unadvise name the connection point itself; AddRef and
  // Release the part base of any part.
  if (record.Selector == kSelectorConnectionPoint &&
      (record.Kind == zkhost::kComCallAdvise || record.Kind == zkhost::kComCallUnadvise)) {
    // Advise and Unadvise queued a ControlConnectionPoint pointer, while PartAddRef and
    // PartRelease queued a ControlPart pointer. Target is untyped, so each must be cast back to
    // the type it was queued as; the two addresses may differ.
    auto* point = static_cast<ControlConnectionPoint*>(record.Target);
    if (record.Kind == zkhost::kComCallAdvise)
      record.Result = point->LocalAdvise((IUnknown*)record.Args[0], (DWORD*)record.Args[1]);
    else
      record.Result = point->LocalUnadvise((DWORD)record.Args[0]);
    return true;
  }
  auto* part = static_cast<ControlPart*>(record.Target);
  if (record.Kind == zkhost::kComCallAddRef) record.Result = (int32_t)part->LocalAddRef();
  else if (record.Kind == zkhost::kComCallRelease) record.Result = (int32_t)part->LocalRelease();
  else return false;
  return true;
}

}  // namespace zkocx
