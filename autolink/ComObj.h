// ComObj: the native half of a script object that stands for one COM object
// reached through IDispatch, and the records that describe the members of
// its type.
//
// A script object of a class declared from type information (ComDeclare)
// is joined to one ComObj, which holds one reference to the server's
// IDispatch. The script class's methods call ComObj::Invoke with the index
// of a ComMember in the declaration; the member records carry the DISPID,
// the invoke kind and the VARTYPE of each parameter, so that a call converts
// script values without asking the server again. Declarations belong to the
// process-wide list (ComObj::GlobalList) and outlive the objects; event
// sinks belong to their ComObj and are destroyed only by it, whatever their
// COM reference count says. Objects in a window (an ActiveX control in a
// CAuxWnd, an OLE document in a CDocSiteWnd) also own their window.
#pragma once

#include <stdint.h>

#include <string>
#include <windows.h>

#include "Variable.h"
#include "ZelkJoin.h"
#include "platform/wincomauto.h"

class Processor;
class VarRegister;
class CAuxWnd;
class CDocSiteWnd;
class ComEventSink;

// The type of a parameter or result that names another type: a script class
// name ("ColorRef", "MFont", "MPicture" or a declared COM class) with the
// kind and VARTYPE of the referenced type.
struct SpecParam {
  char* typeName = nullptr;  // owned; null when none
  int32_t typeKind = 0;      // TYPEKIND of the referenced type, 0 once resolved to a plain VARTYPE
  uint16_t varType = VT_VARIANT;

  SpecParam() = default;
  SpecParam(const SpecParam& other);
  SpecParam& operator=(const SpecParam& other);
  ~SpecParam();
};

// One parameter or result. A new one is all zeros.
struct ComParam {
  SpecParam* typeRef = nullptr;  // owned, may be null
  uint16_t varType = 0;       // VARTYPE; VT_BYREF (0x4000) marks a by-reference parameter
  uint32_t paramFlags = 0;    // PARAMFLAG_* bits

  ComParam() = default;
  ComParam(const ComParam&) = delete;
  ComParam& operator=(const ComParam&) = delete;
  ~ComParam();
};

// One member of a type: a method, a property get, put or put-by-reference.
struct ComMember {
  DISPID memberId;
  char* name;          // owned; null when none
  ComParam result;
  ComParam* params;    // paramCount records, owned; null for 0
  uint16_t paramCount;
  uint16_t invokeKind = 0;  // DISPATCH_METHOD 1, PROPERTYGET 2, PROPERTYPUT 4, PROPERTYPUTREF 8

  // One call of the member with the script arguments (at most paramCount
  // of them are passed); by-reference arguments are written back also
  // after a failed call, which is reported here. 0 when the dispatch
  // pointer is null, else 1.
  int Invoke(IDispatch* dispatch, LCID lcid, VarRegister* args, int count, VarRegister& result,
             Processor* processor, const char* prefix);
  // Raises COM_ERROR_RUN_FUNC for a failed call: the server's description
  // when it gave one, else a text for the HRESULT naming the member.
  void ReportInvokeError(HRESULT hr, EXCEPINFO* exception, int argError);

  ComMember(DISPID id, const char* memberName, int count);
  ComMember(const ComMember&) = delete;
  ComMember& operator=(const ComMember&) = delete;
  ~ComMember();

  // Appends the script method of this member (name, parameter words and
  // the body calling `callTarget`->Invoke(index, ...)) to `out`; an event
  // method gets an empty body. `unused` has no effect.
  void DeclarationText(const char* callTarget, int index, std::string& out, int optionalCount, const char* prefix,
                       const char* eventName, int unused = 0);
  // The short type name of a parameter for the property list ("int",
  // "number", "BaseString", "boolean", "char", "ColorRef", "MFont",
  // "MPicture"); `out` stays untouched for other types.
  void ParamTypeName(int index, Variable& out);
};

// A script class declared from one COM type (or an event interface recorded
// for a sink). The index of a member in `members` is the index its script
// method passes to ComObj::Invoke.
class ComDeclare {
 public:
  // Declares the class `name` from the type unless noDeclare is nonzero.
  // The prefix is accepted and not used.
  ComDeclare(const char* name, ITypeInfo* typeInfo, Processor* processor, const char* prefix, int noDeclare);
  // The member-proxy form: runs classText, whose class name starts after
  // its first two characters.
  ComDeclare(const char* name, const char* classText, ITypeInfo* typeInfo, Processor* processor,
             const char* prefix);
  ComDeclare(const ComDeclare&) = delete;
  ComDeclare& operator=(const ComDeclare&) = delete;
  ~ComDeclare();

  // Records (and unless membersOnly declares) every member of the type; a
  // non-null eventName makes each method an event method.
  int AddMethods(ITypeInfo* typeInfo, Processor* processor, const char* prefix, const char* eventName,
                 int membersOnly);
  // One member from a function description, or from a dispatch property
  // (the getter, or with `put` the setter). With a description output a
  // property description [name, type] is built instead of a member.
  int CreateFunction(ITypeInfo* typeInfo, FUNCDESC* func, Processor* processor, const char* prefix,
                     const char* eventName, Variable* description, int membersOnly);
  int CreateFunction(ITypeInfo* typeInfo, VARDESC* var, Processor* processor, const char* prefix, int put,
                     Variable* description);
  static void CreateParam(ITypeInfo* typeInfo, ELEMDESC* elem, ComParam& param, const char* prefix,
                          Processor* processor, Variable* values);
  static void CreateParam(ITypeInfo* typeInfo, TYPEDESC* type, int byRef, ComParam& param, const char* prefix,
                          Processor* processor, Variable* values);
  // Fills `typeRef` from the referenced type: its script class name, kind and
  // VARTYPE; enumerations define their constants (or fill `values`).
  static void GetNameObj(ITypeInfo* typeInfo, HREFTYPE ref, SpecParam& typeRef, const char* prefix,
                         Processor* processor, Variable* values);
  // 1 when ITypeInfo::GetDocumentation answered S_OK. Each non-null text
  // output gets a heap copy (new[]) of the ANSI text, or null.
  static int GetDocumentation(ITypeInfo* typeInfo, MEMBERID id, char** name, char** doc, DWORD* helpContext,
                              char** helpFile);

  char* className = nullptr;       // owned; the key of the global list
  ComMember** members = nullptr;   // owned, memberCount entries
  char callTarget[32] = "self";    // "self", or "." + member name in the member-proxy form
  int proxyForm = 0;
  int eventsDeclared = 0;          // set once the event methods of the class were declared
  uint16_t memberCount = 0;
};

// The holder of the list of declared classes: a heap Vector of
// {class name, ComDeclare address} pairs sorted by name.
struct ComDeclareListDll {
  Variable* list;
};

class ComObj : public ZelkAss {
 public:
  // 1: by ProgID; useRunning asks for a running object first.
  ComObj(const char* prefix, const char* progId, Processor* processor, const char* interfaceName, int useRunning);
  // 2: a control (isDocument 0) or an OLE document (1, optionally from a
  // file) in a child window of the script window `parent`.
  ComObj(const char* prefix, const char* progId, int childId, const RECT* rect, const Variable& parent,
         Processor* processor, int isDocument, const char* fileName);
  // 3: over an existing dispatch pointer; typeInfo may be null, and a
  // non-null one is handed over (released here).
  ComObj(const char* prefix, IDispatch* dispatch, Processor* processor, ITypeInfo* typeInfo);
  // 4: for the control host: the member-proxy declaration; the caller keeps
  // its typeInfo reference.
  ComObj(const char* memberName, const char* className, IDispatch* dispatch, ITypeInfo* typeInfo,
         Processor* processor);
  ComObj(const ComObj&) = delete;
  ComObj& operator=(const ComObj&) = delete;
  ~ComObj() override;

  int IsValid() const { return valid; }
  IDispatch* GetDispatch() const { return dispatch; }
  IDispatch** GetPDispatch() { return &dispatch; }
  const char* Name() const;
  ComMember* GetMember(int index) const;
  LCID GetLcid() const { return lcid; }
  const char* GetExt() const { return classPrefix; }
  bool IsControl() const { return controlWnd != nullptr; }
  Variable& GetParentWnd() { return parentWnd; }
  int GetID() const { return controlId; }
  static void SetRunConstructor(int value) { RunConstructor = value; }

  IDispatch* QueryInterface(const char* name, ITypeInfo** typeInfoOut);
  void DeclareOtherObjects(Processor* processor);
  void SetLcid(ITypeInfo* typeInfo);
  // The constructors over an existing object: takes its IDispatch and makes
  // this object valid; false, with COM_CANT_CREATE_JUST_HANDLE reported
  // ("QueryInterface: " and the failure) and nothing held, without one.
  bool TakeDispatchOf(IDispatch* source);
  // Type information to script classes (declared once per class name).
  int CreateClassDeclaration(ITypeInfo* typeInfo, Processor* processor);
  int CreateClassDeclaration(const char* memberName, const char* className, ITypeInfo* typeInfo,
                             Processor* processor);
  // Event sinks.
  void AddConectionPoint(ITypeInfo* typeInfo, Processor* processor);
  void FreeEventList();
  // The settable properties, as a Vector of pairs (window objects).
  void GetPropertyList(Processor* processor, Variable& result);
  // The window steps of destruction: a live document window is destroyed
  // before the sinks go; then the document is closed, a control destroyed
  // through its site (which releases `dispatch` and sets it null), and both
  // window objects are deleted. Nothing for an object without windows.
  void DestroyDocumentWindow();
  void ReleaseWindows();

  static ComDeclareListDll* GlobalList;
  static int RunConstructor;

  int valid = 0;
  IDispatch* dispatch = nullptr;
  ComDeclare* declaration = nullptr;
  char* classPrefix = nullptr;
  LCID lcid = 0;
  ComEventSink** sinks = nullptr;
  int sinkCount = 0;
  Variable parentWnd;
  CAuxWnd* controlWnd = nullptr;
  int controlId = 0;
  CDocSiteWnd* docWindow = nullptr;
};

// The script object a handler is called on (its last argument: an
// instance, or a pointer or reference to one) and its native ComObj. Error
// 40 for a value that is no object; a missing native object reports error
// 43 with "ComObj" when `required`, and answers null either way.
ComObj* ComObjOfHandler(VarRegister& self, bool required);
// The same for the handlers that talk to the server: an object that holds
// no server (not valid) also reports error 43 with "ComObj" and answers null.
ComObj* ValidComObjOfHandler(VarRegister& self);
// The class context of a creation by ProgID: in-process and local
// servers, and remote ones when the machine enables DCOM.
DWORD ComCreationContext();
// The processor a handler runs on (the handler's last parameter).
Processor* ComHandlerProcessor(void* context);
// Ends a creation handler: an invalid object raises COM_CANT_CREATE_JUST_HANDLE
// with "ComObj" and is destroyed; a valid one becomes the native half of a
// new instance of its declared class in `result` (followed through a
// pointer or reference). Takes the object over either way.
void FinishNewComObj(ComObj* object, VarRegister& result, Processor* processor);

// The script handlers of objects in a window, bound by the module's table.
void ComObjCreateComControl(VarRegister& result, VarRegister* args, int count, void* context);
// ProgID, prefix, ID, rectangle, parent.
void ComObjCreateComDocument(VarRegister& result, VarRegister* args, int count, void* context);
// File name, ProgID, prefix, ID, rectangle, parent.
void ComObjCreateComDocumentFromFile(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjCreateControlList(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjGetPropertyList(VarRegister& result, VarRegister* args, int count, void* context);
