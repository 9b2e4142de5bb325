// Joints that other parts of the extension fill: the member records and
// declarations of type information, event sinks, objects in windows and
// the VARIANT conversions. These minimal forms let the library and its
// tests link on their own; each answers as an object without declarations,
// events or windows would, and the conversions handle the plain types.
// Activation is answered here only while the tree has no activation
// sources (as if nothing were registered).
#include <string.h>

#include "ComBindings.h"
#include "ComModule.h"
#include "ComObjText.h"
#include "ComVariant.h"
#include "platform/wincomactivate.h"

// Weak, so that the full forms win wherever they are linked in beside these.
#define ZK_PENDING __attribute__((weak))

// ---- member records and declarations

ZK_PENDING SpecParam::SpecParam(const SpecParam& other)
    : typeName(other.typeName ? ComCopyText(other.typeName) : nullptr), typeKind(other.typeKind),
      varType(other.varType) {}
ZK_PENDING SpecParam& SpecParam::operator=(const SpecParam& other) {
  if (this == &other) return *this;
  delete[] typeName;
  typeName = other.typeName ? ComCopyText(other.typeName) : nullptr;
  typeKind = other.typeKind;
  varType = other.varType;
  return *this;
}
ZK_PENDING SpecParam::~SpecParam() { delete[] typeName; }
ZK_PENDING ComParam::~ComParam() { delete spec; }
ZK_PENDING ComMember::ComMember(DISPID id, const char* memberName, int count)
    : memberId(id), name(memberName ? ComCopyText(memberName) : nullptr),
      params(count > 0 ? new ComParam[count] : nullptr), paramCount(static_cast<uint16_t>(count > 0 ? count : 0)) {}
ZK_PENDING ComMember::~ComMember() {
  delete[] name;
  delete[] params;
}
ZK_PENDING ComDeclare::~ComDeclare() {
  for (int i = 0; i < memberCount; ++i) delete members[i];
  delete[] members;
  delete[] className;
}

ZK_PENDING int ComObj::CreateClassDeclaration(ITypeInfo*, Processor*) { return 0; }
ZK_PENDING int ComObj::CreateClassDeclaration(const char*, const char*, ITypeInfo*, Processor*) { return 0; }
ZK_PENDING void ComObj::AddConectionPoint(ITypeInfo*, Processor*) {}
ZK_PENDING void ComObj::FreeEventList() {}

// ---- objects in a window

ZK_PENDING ComObj::ComObj(const char* prefix, const char*, int, const RECT*, const Variable&, Processor*, int, const char*) {
  classPrefix = ComCopyText(prefix);
}
ZK_PENDING void ComObj::GetPropertyList(Processor*, Variable&) {}
ZK_PENDING void ComObj::DestroyDocumentWindow() {}
ZK_PENDING void ComObj::ReleaseWindows() {}
ZK_PENDING void ComObjCreateComControl(VarRegister&, VarRegister*, int, void*) {}
ZK_PENDING void ComObjCreateComDocument(VarRegister&, VarRegister*, int, void*) {}
ZK_PENDING void ComObjCreateComDocumentFromFile(VarRegister&, VarRegister*, int, void*) {}
ZK_PENDING void ComObjCreateControlList(VarRegister&, VarRegister*, int, void*) {}
ZK_PENDING void ComObjGetPropertyList(VarRegister&, VarRegister*, int, void*) {}

// ---- conversions: integers, doubles and texts

ZK_PENDING void Variable2VARIANT(VARIANT* dest, Variable& source, Processor*) {
  VariantInit(dest);
  Variable& value = *source.FollowIndirect();
  if (IsIntegerType(value.GetType())) {
    dest->vt = VT_I4;
    dest->lVal = value.GetLongNumb();
  } else if (IsNumberType(value.GetType())) {
    dest->vt = VT_R8;
    dest->dblVal = value.GetDoubleNumb();
  } else if (IsTextType(value.GetType())) {
    dest->vt = VT_BSTR;
    dest->bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(ComWideText(value.GetData()).c_str()));
  }
}

ZK_PENDING void VARIANT2VarRegister(VarRegister& reg, VARIANT* source, Processor*, const char*) {
  Variable& value = reg;
  if (source->vt == VT_I4) value = static_cast<int>(source->lVal);
  else if (source->vt == (VT_I4 | VT_BYREF)) value = static_cast<int>(*source->plVal);
  else if (source->vt == VT_R8) value = source->dblVal;
  else if (source->vt == VT_BSTR) value = ComAnsiText(source->bstrVal).c_str();
}

// ---- activation: nothing is registered

#ifdef ZELK_COM_ACTIVATION_PENDING
HRESULT OleInitialize(LPVOID) { return S_OK; }
void OleUninitialize(void) {}
HRESULT CLSIDFromProgID(LPCOLESTR, LPCLSID) { return CO_E_CLASSSTRING; }
HRESULT GetActiveObject(REFCLSID, void*, IUnknown** unknown) {
  *unknown = nullptr;
  return MK_E_UNAVAILABLE;
}
HRESULT CoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID* object) {
  *object = nullptr;
  return REGDB_E_CLASSNOTREG;
}
HRESULT OleRun(LPUNKNOWN) { return S_OK; }
void CoFreeUnusedLibraries(void) {}
#endif
