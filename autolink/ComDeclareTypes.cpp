// The types of parameters and results: VARTYPEs as COM gives them, and the
// referenced types mapped to script classes (pictures, fonts, colours,
// declared interfaces) or to plain values (aliases, enumerations, whose
// constants become script constants once).
#include <string.h>

#include <string>

#include "ComDeclareText.h"
#include "ComObj.h"
#include "ComObjText.h"
#include "ComVariant.h"
#include "Processor.h"
#include "VarRegister.h"
#include "platform/wincompicture.h"

namespace {

// Aliases of aliases and coclasses naming their own kind can go round in a
// damaged library; deeper chains than this are not followed.
constexpr int kMaxReferenceDepth = 16;

// Declared ahead because the walk is circular: TypeForm passes a named reference here,
// MapReferencedType looks at what it names, and goes back to TypeForm for an alias or straight
// here for a coclass. Each way round raises depth, so a library that refers to itself still ends
// at the limit.
void ResolveReference(ITypeInfo* typeInfo, HREFTYPE ref, SpecParam& typeRef, const char* prefix, Processor* processor,
                      Variable* values, int depth);

// Splits a COM type in two: param.varType holds the outer form and param.typeRef what lies behind
// it, if anything. An out parameter of type pointer to VT_I4 gets VT_BYREF outside and VT_I4 with
// VT_BYREF inside.
void TypeForm(ITypeInfo* typeInfo, TYPEDESC* type, int byRef, ComParam& param, const char* prefix,
              Processor* processor, Variable* values, int depth) {
  const VARTYPE v = type->vt;
  const uint16_t flag = byRef ? VT_BYREF : 0;
  TYPEDESC* resolve = nullptr;
  // The old record is deleted, so param.typeRef must be null or come from new when this is called.
  delete param.typeRef;
  param.typeRef = nullptr;
  if (v == VT_PTR && type->lptdesc) {
    TYPEDESC* target = type->lptdesc;
    param.varType = VT_BYREF;
    param.typeRef = new SpecParam;
    // Two pointer levels are followed at most. The second sets VT_BYREF in the inner type whatever
    // byRef says; a third level would stay there as VT_PTR.
    if (target->vt == VT_PTR && target->lptdesc) {
      target = target->lptdesc;
      param.typeRef->varType = static_cast<uint16_t>(target->vt | VT_BYREF);
    } else {
      param.typeRef->varType = static_cast<uint16_t>(target->vt | flag);
    }
    resolve = target;
  } else if ((v == VT_SAFEARRAY || v == VT_ARRAY) && type->lptdesc) {
    TYPEDESC* element = type->lptdesc;
    param.varType = v;
    param.typeRef = new SpecParam;
    if (element->vt == VT_PTR && element->lptdesc) {
      element = element->lptdesc;
      param.typeRef->varType = static_cast<uint16_t>(element->vt | VT_BYREF);
      resolve = element;
    } else {
      // For elements that are not pointers the array type itself is recorded, not the element
      // type, so the declaration reads "object Vector".
      param.typeRef->varType = static_cast<uint16_t>(VT_SAFEARRAY | flag);
    }
  } else if (v == VT_CARRAY && type->lpadesc) {
    TYPEDESC* element = &type->lpadesc->tdescElem;
    param.varType = VT_CARRAY;
    param.typeRef = new SpecParam;
    param.typeRef->varType = static_cast<uint16_t>(element->vt | flag);
    resolve = element;
  } else {
    param.varType = static_cast<uint16_t>(v | flag);
    // The layer's libraries number their references from 0, so a zero
    // handle is a reference too; one that resolves to nothing leaves the
    // record a plain VARIANT.
    if (v == VT_USERDEFINED) {
      param.typeRef = new SpecParam;
      resolve = type;
    }
  }
  // The handle shares a union with the pointers of TYPEDESC, so it may be read only when vt is
  // VT_USERDEFINED.
  if (resolve && resolve->vt == VT_USERDEFINED && param.typeRef)
    ResolveReference(typeInfo, resolve->hreftype, *param.typeRef, prefix, processor, values, depth + 1);
}

void AppendPair(Variable& list, const char* label, Variable& value) {
  Variable pair;
  pair.Init(ZV_VECTOR, static_cast<int32_t>(0));
  Variable text;
  text.Init(ZV_STRING, label);
  pair.vMoveAppend(text);
  pair.vMoveAppend(value);
  list.vMoveAppend(pair);
}

// Sorts the known constants before searching them, collects a #define line in f for each missing
// one, and runs f once at the end. Prefix "My", name "Up" and value 3 give "#define MyUp 3".
const char kConstantsText[] =
    "param Prefix, Names, Values; \r\nnew s = instance Silent(); \r\nnew Consts = Zelk->GetConstList(); "
    "\r\nConsts->QSort(); \r\nnew f = <| |>; \r\nfor (new i = 0; i < Names->Len(); ++i) \r\n{ \r\n\tif "
    "(Consts->BFind(Prefix @ Names[i]) == -1)  \r\n\t\tf @= Printf(<|#define %s %d\r\n|>, Prefix @ Names[i], "
    "Values[i]); \r\n} \r\nf(); \r\n";

// The constants of an enumeration: as [label, value] pairs into `values`,
// or defined as script constants (prefixed) unless they already exist.
void EnumerationConstants(ITypeInfo* enumInfo, const TYPEATTR* attr, const char* prefix, Processor* processor,
                          Variable* values, uint16_t& firstType) {
  // The script pairs names and numbers by index, so an entry must be added to both or to neither.
  Variable names;
  Variable numbers;
  names.Init(ZV_VECTOR, static_cast<int32_t>(0));
  numbers.Init(ZV_VECTOR, static_cast<int32_t>(0));
  if (values) values->Init(ZV_VECTOR, static_cast<int32_t>(0));
  const std::string fix = prefix ? prefix : "";
  for (UINT i = 0; i < attr->cVars; ++i) {
    VARDESC* var = nullptr;
    if (FAILED(enumInfo->GetVarDesc(i, &var)) || !var) continue;
    // The first constant gives the type for the whole enumeration. If its description cannot be
    // read, the caller's preset VT_I4 stays.
    if (i == 0) firstType = var->lpvarValue ? var->lpvarValue->vt : var->elemdescVar.tdesc.vt;
    char* name = nullptr;
    char* doc = nullptr;
    const int named = ComDeclare::GetDocumentation(enumInfo, var->memid, &name, values ? &doc : nullptr, nullptr,
                                                   nullptr) && name;
    Variable value;
    if (var->varkind == VAR_CONST && var->lpvarValue) StandartTypeVARIANT2Variable(&value, var->lpvarValue, processor);
    if (values) {
      // Labels are data of the property list, never source text.
      if (named) {
        // A non-empty documentation text is preferred as label; the name is the fallback.
        AppendPair(*values, doc && *doc ? doc : name, value);
      } else {
        Variable empty;
        values->vMoveAppend(empty);
      }
    } else if (named && value.IsNumber() && ComIsPlainName((fix + name).c_str())) {
      // Only identifiers and numbers reach the #define lines.
      Variable label;
      label.Init(ZV_STRING, name);
      names.vMoveAppend(label);
      numbers.vMoveAppend(value);
    }
    delete[] name;
    delete[] doc;
    enumInfo->ReleaseVarDesc(var);
  }
  // With a list to fill, the constants are only reported there and no script constants are
  // defined.
  if (values || !processor || names.GetDim() == 0) return;
  VarRegister args[3];
  args[0].GetTemp().Init(ZV_STRING, fix.c_str());
  args[1].PointTo(&names);
  args[1].SetRef();
  args[2].PointTo(&numbers);
  args[2].SetRef();
  VarRegister result;
  processor->RunFunction(result, kConstantsText, args, 3);
  result.Clear();
  args[0].GetVar().Clear();
}

void MapReferencedType(ITypeInfo* refInfo, TYPEATTR* attr, SpecParam& typeRef, const char* prefix,
                       Processor* processor, Variable* values, int depth) {
  // The name is later freed with delete[], so a literal must be copied and never stored directly.
  auto rename = [&typeRef](const char* name) {
    delete[] typeRef.typeName;
    typeRef.typeName = ComCopyText(name);
  };
  // The order matters: OLE_COLOR and OLE_TRISTATE are aliases themselves, and the general alias
  // case further down would reduce them to their plain type.
  if (IsEqualGUID(attr->guid, IID_IFontDisp)) {
    rename("MFont");
  } else if (IsEqualGUID(attr->guid, IID_IPictureDisp)) {
    rename("MPicture");
  } else if (attr->typekind == TKIND_ALIAS && typeRef.typeName && !strcmp(typeRef.typeName, "OLE_COLOR")) {
    rename("ColorRef");
  } else if (attr->typekind == TKIND_ALIAS && values && typeRef.typeName && !strcmp(typeRef.typeName, "OLE_TRISTATE")) {
    values->Init(ZV_VECTOR, static_cast<int32_t>(0));
    const char* labels[] = {"Unchecked", "Checked", "Gray"};
    for (int32_t i = 0; i < 3; ++i) {
      Variable value(i);
      AppendPair(*values, labels[i], value);
    }
  } else if (attr->typekind == TKIND_ALIAS) {
    // No list is passed on, so an alias of an enumeration defines script constants even when the
    // caller asked for labels. An alias of VT_I4 has no typeRef and ends as kind 0 with VT_I4,
    // which is declared as "int".
    ComParam target;
    TypeForm(refInfo, &attr->tdescAlias, 0, target, prefix, processor, nullptr, depth);
    if (target.typeRef) {
      typeRef = *target.typeRef;
    } else {
      typeRef.typeKind = 0;
      typeRef.varType = target.varType;
    }
  } else if (attr->typekind == TKIND_ENUM) {
    // Kind 0 makes AppendTypeWord treat the enumeration as a plain value and not as a class.
    typeRef.typeKind = 0;
    uint16_t firstType = VT_I4;
    EnumerationConstants(refInfo, attr, prefix, processor, values, firstType);
    typeRef.varType = firstType;
  } else if (attr->typekind == TKIND_COCLASS && attr->cImplTypes > 0) {
    // A coclass is described by the first interface it implements, which replaces its name and
    // kind. If that cannot be resolved, the coclass's own name stays.
    HREFTYPE first = 0;
    if (SUCCEEDED(refInfo->GetRefTypeOfImplType(0, &first)))
      ResolveReference(refInfo, first, typeRef, prefix, processor, values, depth + 1);
  }
}

void ResolveReference(ITypeInfo* typeInfo, HREFTYPE ref, SpecParam& typeRef, const char* prefix, Processor* processor,
                      Variable* values, int depth) {
  // Up to the point where a name has been read, each early return leaves typeRef as it was.
  if (depth > kMaxReferenceDepth) return;
  ITypeInfo* refInfo = nullptr;
  if (FAILED(typeInfo->GetRefTypeInfo(ref, &refInfo)) || !refInfo) return;
  char* name = nullptr;
  if (!ComDeclare::GetDocumentation(refInfo, MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) {
    refInfo->Release();
    return;
  }
  delete[] typeRef.typeName;
  // The record takes over the string from GetDocumentation, so it is not freed here.
  typeRef.typeName = name;
  TYPEATTR* attr = nullptr;
  if (FAILED(refInfo->GetTypeAttr(&attr)) || !attr) {
    refInfo->Release();
    return;
  }
  // Set before the mapping, which may overwrite it. The attributes are released only afterwards
  // because the mapping reads the alias description inside them.
  typeRef.typeKind = attr->typekind;
  MapReferencedType(refInfo, attr, typeRef, prefix, processor, values, depth);
  refInfo->ReleaseTypeAttr(attr);
  refInfo->Release();
}

}  // namespace

void ComDeclare::CreateParam(ITypeInfo* typeInfo, ELEMDESC* elem, ComParam& param, const char* prefix,
                             Processor* processor, Variable* values) {
  param.paramFlags = elem->paramdesc.wParamFlags;
  // Out parameters and return values are written by the callee, so they count as by reference even
  // where the type alone does not say so.
  const int byRef = (param.paramFlags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)) ? 1 : 0;
  TypeForm(typeInfo, &elem->tdesc, byRef, param, prefix, processor, values, 0);
}

// For a bare type without parameter flags: the caller decides on byRef, and param.paramFlags is
// left alone.
void ComDeclare::CreateParam(ITypeInfo* typeInfo, TYPEDESC* type, int byRef, ComParam& param, const char* prefix,
                             Processor* processor, Variable* values) {
  TypeForm(typeInfo, type, byRef, param, prefix, processor, values, 0);
}

// Starts from a reference handle, with no TYPEDESC around it, so only the name, kind and inner
// type are filled in.
void ComDeclare::GetNameObj(ITypeInfo* typeInfo, HREFTYPE ref, SpecParam& typeRef, const char* prefix,
                            Processor* processor, Variable* values) {
  ResolveReference(typeInfo, ref, typeRef, prefix, processor, values, 0);
}
