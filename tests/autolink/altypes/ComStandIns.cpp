// The parts of the COM extension that the declaration and sink tests lean
// on but do not test: the global list's holder, the object constructors
// over a dispatch pointer, and the plain VARIANT conversions (integers,
// booleans, texts, by-reference integers and booleans).
#include <string.h>

#include "ComModule.h"
#include "ComObj.h"
#include "ComVariant.h"
#include "ZelkHeap.h"

ComDeclareListDll* ComObj::GlobalList = nullptr;
int ComObj::RunConstructor = 0;

extern "C" void CreateComObjGlobalList() {
  if (ComObj::GlobalList) return;
  ComObj::GlobalList = new ComDeclareListDll;
  ComObj::GlobalList->list = new Variable;
  ComObj::GlobalList->list->Init(ZV_VECTOR, static_cast<int32_t>(0));
}

extern "C" void FreeComObjGlobalList() {
  if (!ComObj::GlobalList) return;
  Variable* list = ComObj::GlobalList->list;
  for (int32_t i = 0; i < list->GetDim(); ++i)
    delete reinterpret_cast<ComDeclare*>(static_cast<intptr_t>(list->GetArray()[i].GetArray()[1].GetLongNumb()));
  list->Clear();
  delete list;
  delete ComObj::GlobalList;
  ComObj::GlobalList = nullptr;
}

namespace {
char* Copy(const char* text) {
  char* copy = new char[strlen(text ? text : "") + 1];
  strcpy(copy, text ? text : "");
  return copy;
}
}  // namespace

ComObj::ComObj(const char* prefix, IDispatch* object, Processor* processor, ITypeInfo* typeInfo)
    : classPrefix(Copy(prefix)) {
  if (!object) return;
  valid = 1;
  object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  CreateClassDeclaration(typeInfo, processor);
  if (typeInfo) typeInfo->Release();
}

ComObj::ComObj(const char* memberName, const char* className, IDispatch* object, ITypeInfo* typeInfo,
               Processor* processor)
    : classPrefix(Copy("")) {
  valid = 1;
  object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  CreateClassDeclaration(memberName, className, typeInfo, processor);
}

ComObj::~ComObj() {
  FreeEventList();
  if (dispatch) dispatch->Release();
  delete[] classPrefix;
}

void VARIANT2Variable(Variable& dest, VARIANT* source, Processor*, const char*) {
  dest.Clear();
  const VARTYPE vt = source->vt & ~VT_BYREF;
  const bool byRef = (source->vt & VT_BYREF) != 0;
  switch (vt) {
    case VT_I2:
      dest = static_cast<int>(byRef ? *source->piVal : source->iVal);
      break;
    case VT_I4:
      dest = static_cast<int>(byRef ? *source->plVal : source->lVal);
      break;
    case VT_BOOL:
      dest.SetBool((byRef ? *source->pboolVal : source->boolVal) == VARIANT_TRUE);
      break;
    case VT_BSTR: {
      char buffer[512];
      dest.Init(ZV_STRING, _U2B(reinterpret_cast<unsigned short*>(byRef ? *source->pbstrVal : source->bstrVal), buffer));
      break;
    }
    default:
      break;
  }
}

void Variable2VARIANT(VARIANT* dest, Variable& source, Processor*) {
  VariantClear(dest);
  if (source.IsString()) {
    unsigned short buffer[512];
    dest->vt = VT_BSTR;
    dest->bstrVal = SysAllocString(reinterpret_cast<OLECHAR*>(_B2U(source.GetData(), buffer)));
  } else if (source.GetType() == ZV_BOOLEAN) {
    dest->vt = VT_BOOL;
    dest->boolVal = source.IsTrue() ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (source.IsNumber()) {
    dest->vt = VT_I4;
    dest->lVal = source.GetLongNumb();
  }
}

int UpdateVARIANT(VARIANT* target, Variable& source, Processor*) {
  if (target->vt == (VT_BYREF | VT_BOOL)) {
    *target->pboolVal = source.IsTrue() ? VARIANT_TRUE : VARIANT_FALSE;
    return 1;
  }
  if (target->vt == (VT_BYREF | VT_I4)) {
    *target->plVal = source.GetLongNumb();
    return 1;
  }
  return 0;
}

extern "C" void StandartTypeVARIANT2Variable(Variable* dest, VARIANT* source, Processor* processor) {
  VARIANT2Variable(*dest, source, processor, "");
}
