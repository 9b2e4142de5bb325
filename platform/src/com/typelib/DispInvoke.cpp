// IDispatch through type information: DispGetIDsOfNames, DispGetParam and
// DispInvoke, which converts the DISPPARAMS arguments to the declared types
// of a member and calls the member's slot of the object's virtual table.
//
// The call is made by a small routine that copies a list of 32-bit words
// onto a 16-byte aligned stack and calls the slot, as i386 cdecl wants:
// `this` first, then each argument in declaration order, a value of 8 bytes
// (double, CY, DATE, 64-bit integers) as two words low first, a VARIANT or a
// DECIMAL as four, a [retval] pointer last. The result is in EDX:EAX, or on
// the x87 stack for a function declared to answer a float or a double, so
// the routine has two names, one declared with each result type.
#include <windows.h>

#include "com/typelib/TypeLibObjects.h"

#include <cstring>
#include <memory>
#include <vector>

#if defined(__i386__)
// uint64_t ZkTypeLibCallWords(void* fn, const uint32_t* words, uint32_t count)
// double ZkTypeLibCallWordsReal(void* fn, const uint32_t* words, uint32_t count)
asm(R"(
  .text
  .p2align 4
  .globl ZkTypeLibCallWords
  .hidden ZkTypeLibCallWords
  .type ZkTypeLibCallWords, @function
  .globl ZkTypeLibCallWordsReal
  .hidden ZkTypeLibCallWordsReal
  .type ZkTypeLibCallWordsReal, @function
ZkTypeLibCallWords:
ZkTypeLibCallWordsReal:
  pushl %ebp
  movl %esp, %ebp
  pushl %esi
  pushl %edi
  movl 12(%ebp), %esi
  movl 16(%ebp), %ecx
  leal 0(,%ecx,4), %eax
  subl %eax, %esp
  andl $-16, %esp
  movl %esp, %edi
  cld
  rep movsl
  call *8(%ebp)
  leal -8(%ebp), %esp
  popl %edi
  popl %esi
  popl %ebp
  ret
  .size ZkTypeLibCallWords, .-ZkTypeLibCallWords
  .size ZkTypeLibCallWordsReal, .-ZkTypeLibCallWordsReal
)");
extern "C" uint64_t ZkTypeLibCallWords(void* fn, const uint32_t* words, uint32_t count);
extern "C" double ZkTypeLibCallWordsReal(void* fn, const uint32_t* words, uint32_t count);
#endif

namespace zk {
namespace typelib {
namespace {

constexpr int kMaxBaseDepth = 16;

INVOKEKIND KindOf(WORD flags) {
  if (flags & DISPATCH_PROPERTYPUTREF) return INVOKE_PROPERTYPUTREF;
  if (flags & DISPATCH_PROPERTYPUT) return INVOKE_PROPERTYPUT;
  if (flags & DISPATCH_PROPERTYGET) return INVOKE_PROPERTYGET;
  return INVOKE_FUNC;
}

bool Accepts(WORD flags, INVOKEKIND kind) {
  switch (kind) {
    case INVOKE_FUNC: return (flags & DISPATCH_METHOD) != 0;
    case INVOKE_PROPERTYGET: return (flags & DISPATCH_PROPERTYGET) != 0;
    case INVOKE_PROPERTYPUT: return (flags & DISPATCH_PROPERTYPUT) != 0;
    case INVOKE_PROPERTYPUTREF: return (flags & DISPATCH_PROPERTYPUTREF) != 0;
  }
  return false;
}

// The description of a member to call, with the type information it was
// found in (which resolves the member's user-defined types).
struct Member {
  ITypeInfo* info = nullptr;
  FUNCDESC* desc = nullptr;
  ~Member() {
    if (desc) info->ReleaseFuncDesc(desc);
    if (info) info->Release();
  }
};

// Finds the virtual function for the DISPID and flags in the interface or
// the interfaces it derives from.
bool FindMember(ITypeInfo* info, DISPID id, WORD flags, int depth, Member* out) {
  if (depth > kMaxBaseDepth) return false;
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return false;
  WORD funcs = attr->cFuncs;
  bool inherits = attr->cImplTypes > 0;
  info->ReleaseTypeAttr(attr);
  // A method call may also read a property (DISPATCH_METHOD|PROPERTYGET).
  for (int pass = 0; pass < 2; ++pass) {
    for (UINT i = 0; i < funcs; ++i) {
      FUNCDESC* d = nullptr;
      if (FAILED(info->GetFuncDesc(i, &d))) continue;
      bool callable = d->funckind == FUNC_VIRTUAL || d->funckind == FUNC_PUREVIRTUAL;
      bool wanted = pass == 0 ? d->invkind == KindOf(flags) : Accepts(flags, d->invkind);
      if (d->memid == id && callable && wanted) {
        info->AddRef();
        out->info = info;
        out->desc = d;
        return true;
      }
      info->ReleaseFuncDesc(d);
    }
  }
  if (!inherits) return false;
  HREFTYPE href = 0;
  ITypeInfo* base = nullptr;
  if (FAILED(info->GetRefTypeOfImplType(0, &href)) || FAILED(info->GetRefTypeInfo(href, &base))) return false;
  bool found = FindMember(base, id, flags, depth + 1, out);
  base->Release();
  return found;
}

// The type a declared type stands for when passed: aliases are followed,
// enumerations are 4-byte integers, interfaces interface pointers.
TYPEDESC Plain(ITypeInfo* info, const TYPEDESC& declared, int depth = 0) {
  if (declared.vt != VT_USERDEFINED || depth > 8) return declared;
  TYPEDESC plain{};
  plain.vt = VT_I4;
  ITypeInfo* ref = nullptr;
  if (FAILED(info->GetRefTypeInfo(declared.hreftype, &ref))) return declared;
  TYPEATTR* attr = nullptr;
  if (SUCCEEDED(ref->GetTypeAttr(&attr))) {
    switch (attr->typekind) {
      case TKIND_ALIAS:
        plain = Plain(ref, attr->tdescAlias, depth + 1);
        if (plain.vt == VT_PTR || plain.vt == VT_SAFEARRAY || plain.vt == VT_CARRAY) plain = declared;
        break;
      case TKIND_ENUM:
        plain.vt = VT_I4;
        break;
      case TKIND_DISPATCH:
        plain.vt = VT_DISPATCH;
        break;
      case TKIND_INTERFACE:
      case TKIND_COCLASS:
        plain.vt = attr->guid == IID_IDispatch || (attr->wTypeFlags & TYPEFLAG_FDUAL) ? VT_DISPATCH : VT_UNKNOWN;
        break;
      default:
        plain = declared;  // records and unions are not passed through IDispatch
        break;
    }
    ref->ReleaseTypeAttr(attr);
  }
  ref->Release();
  return plain;
}

// Words of a value of the type held in a VARIANT's payload.
HRESULT PushValue(VARTYPE vt, const VARIANT& v, std::vector<uint32_t>* words) {
  switch (vt) {
    case VT_I1: words->push_back(uint32_t(int32_t(v.cVal))); return S_OK;
    case VT_UI1: words->push_back(v.bVal); return S_OK;
    case VT_I2: case VT_BOOL: words->push_back(uint32_t(int32_t(v.iVal))); return S_OK;
    case VT_UI2: words->push_back(v.uiVal); return S_OK;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: case VT_HRESULT: case VT_R4:
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN:
      words->push_back(v.ulVal);
      return S_OK;
    case VT_R8: case VT_CY: case VT_DATE: case VT_I8: case VT_UI8:
      words->push_back(uint32_t(v.ullVal));
      words->push_back(uint32_t(v.ullVal >> 32));
      return S_OK;
    default:
      return DISP_E_BADVARTYPE;
  }
}

void PushVariant(const VARIANT& v, std::vector<uint32_t>* words) {
  uint32_t raw[4];
  std::memcpy(raw, &v, sizeof raw);
  words->insert(words->end(), raw, raw + 4);
}

void PushPointer(const void* p, std::vector<uint32_t>* words) { words->push_back(uint32_t(uintptr_t(p))); }

// Argument values converted for the call; they own what the conversions
// made and free it after the call.
class Temporaries {
 public:
  VARIANT* New() {
    held_.push_back(std::make_unique<VARIANT>());
    VariantInit(held_.back().get());
    return held_.back().get();
  }
  ~Temporaries() {
    for (auto& v : held_) VariantClear(v.get());
  }

 private:
  std::vector<std::unique_ptr<VARIANT>> held_;
};

bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

bool IsInterface(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// The type a pointer declared in a parameter points at, with an interface
// (IFoo*) told apart: *byValue is set when the "pointer" is the interface
// pointer itself, passed by value.
TYPEDESC Pointee(ITypeInfo* info, const TYPEDESC& pointer, bool* byValue) {
  *byValue = false;
  const TYPEDESC& pointee = *pointer.lptdesc;
  if (pointee.vt == VT_USERDEFINED) {
    TYPEDESC plain = Plain(info, pointee);
    if (IsInterface(plain.vt)) *byValue = true;
    return plain;
  }
  if (pointee.vt == VT_PTR && pointee.lptdesc && pointee.lptdesc->vt == VT_USERDEFINED) {
    TYPEDESC plain = Plain(info, *pointee.lptdesc);
    if (IsInterface(plain.vt)) return plain;  // IFoo**: an interface by reference
  }
  return pointee;
}

// Pushes one argument of the declared type.
HRESULT PushArgument(ITypeInfo* info, const TYPEDESC& declared, VARIANT* arg, Temporaries* temps,
                     std::vector<uint32_t>* words) {
  TYPEDESC type = Plain(info, declared);
  if (type.vt == VT_VARIANT) {
    PushVariant(*arg, words);
    return S_OK;
  }
  if (type.vt == VT_SAFEARRAY || (type.vt & VT_ARRAY)) {
    VARIANT* value = arg->vt == (VT_BYREF | VT_VARIANT) ? arg->pvarVal : arg;
    if (!value || !(value->vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    PushPointer((value->vt & VT_BYREF) ? *value->pparray : value->parray, words);
    return S_OK;
  }
  if (type.vt == VT_PTR && type.lptdesc) {
    bool byValue = false;
    TYPEDESC target = Pointee(info, type, &byValue);
    if (byValue) {
      VARIANT* copy = temps->New();
      if (FAILED(VariantChangeType(copy, arg, 0, target.vt))) return DISP_E_TYPEMISMATCH;
      PushPointer(copy->punkVal, words);
      return S_OK;
    }
    if (target.vt == VT_VARIANT) {
      PushPointer(arg->vt == (VT_BYREF | VT_VARIANT) ? arg->pvarVal : arg, words);
      return S_OK;
    }
    if (target.vt == VT_SAFEARRAY) {
      VARIANT* value = arg->vt == (VT_BYREF | VT_VARIANT) ? arg->pvarVal : arg;
      if (!value || !(value->vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
      PushPointer((value->vt & VT_BYREF) ? static_cast<void*>(value->pparray) : &value->parray, words);
      return S_OK;
    }
    if (target.vt == VT_PTR || target.vt == VT_USERDEFINED || target.vt == VT_CARRAY) return DISP_E_TYPEMISMATCH;
    if (arg->vt == (VT_BYREF | target.vt)) {
      PushPointer(arg->byref, words);
      return S_OK;
    }
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal && arg->pvarVal->vt == target.vt) {
      PushPointer(&arg->pvarVal->lVal, words);
      return S_OK;
    }
    // A value where a reference is declared: the callee gets a copy.
    VARIANT* copy = temps->New();
    if (FAILED(VariantChangeType(copy, arg, 0, target.vt))) return DISP_E_TYPEMISMATCH;
    PushPointer(&copy->lVal, words);
    return S_OK;
  }
  if (type.vt == VT_DECIMAL) {
    VARIANT* copy = temps->New();
    if (FAILED(VariantChangeType(copy, arg, 0, VT_DECIMAL))) return DISP_E_TYPEMISMATCH;
    PushVariant(*copy, words);  // DECIMAL overlays the whole VARIANT
    return S_OK;
  }
  VARIANT* copy = temps->New();
  if (FAILED(VariantChangeType(copy, arg, 0, type.vt))) return DISP_E_TYPEMISMATCH;
  return PushValue(type.vt, *copy, words) == S_OK ? S_OK : DISP_E_TYPEMISMATCH;
}

// The argument for parameter `index`: positional ones come last first, a
// named one by its DISPID (DISPID_PROPERTYPUT for the value of a put).
VARIANT* ArgumentFor(DISPPARAMS* params, UINT index, bool value, UINT* at) {
  UINT named = params->cNamedArgs;
  UINT positional = params->cArgs - named;
  DISPID wanted = value ? DISPID_PROPERTYPUT : DISPID(index);
  for (UINT n = 0; n < named; ++n) {
    if (params->rgdispidNamedArgs[n] == wanted) {
      *at = n;
      return &params->rgvarg[n];
    }
  }
  if (!value && index < positional) {
    *at = params->cArgs - 1 - index;
    return &params->rgvarg[*at];
  }
  return nullptr;
}

HRESULT Invoke(void* object, ITypeInfo* info, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
               UINT* argErr) {
#if !defined(__i386__)
  (void)object; (void)info; (void)id; (void)flags; (void)params; (void)result; (void)argErr;
  return E_NOTIMPL;
#else
  Member member;
  if (!FindMember(info, id, flags, 0, &member)) return DISP_E_MEMBERNOTFOUND;
  const FUNCDESC& f = *member.desc;
  if (f.callconv != CC_STDCALL && f.callconv != CC_CDECL) return DISP_E_MEMBERNOTFOUND;
  // A slot the description cannot have meant (a library not laid out).
  if (f.oVft < 0 || f.oVft % 4 != 0) return DISP_E_MEMBERNOTFOUND;
  const bool put = f.invkind == INVOKE_PROPERTYPUT || f.invkind == INVOKE_PROPERTYPUTREF;

  // The parameters that take arguments: all but [retval] and [lcid].
  int retval = -1;
  UINT takes = 0;
  for (SHORT i = 0; i < f.cParams; ++i) {
    USHORT pflags = f.lprgelemdescParam[i].paramdesc.wParamFlags;
    if (pflags & PARAMFLAG_FRETVAL) retval = i;
    else if (!(pflags & PARAMFLAG_FLCID)) ++takes;
  }
  const bool rest = f.cParamsOpt == -1;  // the last one gathers the rest as an array
  UINT positional = params->cArgs - params->cNamedArgs;
  UINT positionalRoom = put ? (takes ? takes - 1 : 0) : takes;
  if (positional > positionalRoom && !rest) return DISP_E_BADPARAMCOUNT;
  for (UINT n = 0; n < params->cNamedArgs; ++n) {
    DISPID named = params->rgdispidNamedArgs[n];
    bool known = named == DISPID_PROPERTYPUT ? put : (named >= 0 && UINT(named) < takes);
    if (!known) {
      if (argErr) *argErr = n;
      return DISP_E_PARAMNOTFOUND;
    }
  }

  void** table = *static_cast<void***>(object);
  void* slot = table[f.oVft / 4];
  std::vector<uint32_t> words;
  PushPointer(object, &words);
  Temporaries temps;
  UINT taken = 0;
  for (SHORT i = 0; i < f.cParams; ++i) {
    const ELEMDESC& p = f.lprgelemdescParam[i];
    USHORT pflags = p.paramdesc.wParamFlags;
    if (i == retval) continue;  // pushed last
    if (pflags & PARAMFLAG_FLCID) {
      words.push_back(LOCALE_ENGLISH_US);
      continue;
    }
    UINT index = taken++;
    bool value = put && taken == takes;
    if (rest && taken == takes) {
      // The rest of the positional arguments, first to last, as one array.
      UINT first = index < positional ? index : positional;
      SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, positional - first);
      if (!array) return E_OUTOFMEMORY;
      for (UINT a = first; a < positional; ++a) {
        LONG at = LONG(a - first);
        SafeArrayPutElement(array, &at, &params->rgvarg[params->cArgs - 1 - a]);
      }
      VARIANT* holder = temps.New();
      holder->vt = VT_ARRAY | VT_VARIANT;
      holder->parray = array;
      PushPointer(p.tdesc.vt == VT_PTR ? static_cast<void*>(&holder->parray) : array, &words);
      continue;
    }
    UINT at = 0;
    VARIANT* arg = ArgumentFor(params, index, value, &at);
    bool optional = (pflags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT)) ||
                    (f.cParamsOpt > 0 && i >= f.cParams - (retval >= 0 ? 1 : 0) - f.cParamsOpt);
    if (!arg || IsMissing(*arg)) {
      if (!optional) {
        if (argErr && arg) *argErr = at;
        return DISP_E_PARAMNOTOPTIONAL;
      }
      if ((pflags & PARAMFLAG_FHASDEFAULT) && p.paramdesc.pparamdescex) {
        arg = temps.New();
        VariantCopy(arg, &p.paramdesc.pparamdescex->varDefaultValue);
      } else {
        arg = temps.New();  // one of its own for each parameter: the callee may write it
        arg->vt = VT_ERROR;
        arg->scode = DISP_E_PARAMNOTFOUND;
        // Only a VARIANT can say that it was not given.
        TYPEDESC plain = Plain(member.info, p.tdesc);
        bool variant = plain.vt == VT_VARIANT || (plain.vt == VT_PTR && plain.lptdesc &&
                                                  plain.lptdesc->vt == VT_VARIANT);
        if (!variant) {
          // A typed optional parameter without a default gets a zero of its type.
          if (FAILED(PushArgument(member.info, p.tdesc, temps.New(), &temps, &words)))
            return DISP_E_PARAMNOTOPTIONAL;
          continue;
        }
      }
    }
    HRESULT hr = PushArgument(member.info, p.tdesc, arg, &temps, &words);
    if (FAILED(hr)) {
      if (argErr) *argErr = at;
      return hr;
    }
  }

  VARIANT out;
  VariantInit(&out);
  VARTYPE outType = VT_EMPTY;
  if (retval >= 0) {
    const TYPEDESC& r = f.lprgelemdescParam[retval].tdesc;
    bool byValue = false;
    TYPEDESC target = r.vt == VT_PTR && r.lptdesc ? Pointee(member.info, r, &byValue) : TYPEDESC{};
    if (byValue) return DISP_E_TYPEMISMATCH;  // a [retval] is a pointer to where the value goes
    if (target.vt == VT_VARIANT) {
      PushPointer(&out, &words);
    } else if (target.vt == VT_SAFEARRAY) {
      outType = VT_ARRAY | (target.lptdesc ? target.lptdesc->vt : VT_VARIANT);
      PushPointer(&out.parray, &words);
    } else if (target.vt != VT_EMPTY && target.vt != VT_PTR && target.vt != VT_USERDEFINED) {
      outType = target.vt;
      PushPointer(&out.lVal, &words);
    } else {
      return DISP_E_TYPEMISMATCH;
    }
  }

  TYPEDESC declaredResult = Plain(member.info, f.elemdescFunc.tdesc);
  VARTYPE resultType = declaredResult.vt;
  uint64_t raw = 0;
  double real = 0;
  if (resultType == VT_R4 || resultType == VT_R8 || resultType == VT_DATE) {
    real = ZkTypeLibCallWordsReal(slot, words.data(), uint32_t(words.size()));
  } else {
    raw = ZkTypeLibCallWords(slot, words.data(), uint32_t(words.size()));
  }

  HRESULT hr = S_OK;
  VARIANT answer;
  VariantInit(&answer);
  if (resultType == VT_HRESULT) {
    hr = HRESULT(uint32_t(raw));
    if (retval >= 0) {
      answer = out;
      if (outType != VT_EMPTY) answer.vt = outType;
      if (FAILED(hr)) {
        // What a failing member left in its out-parameter is not a result
        // (the parameter started zeroed, so there is nothing or something
        // owned to free).
        VariantClear(&answer);
        VariantInit(&answer);
      }
    }
  } else if (resultType == VT_R4) {
    answer.vt = VT_R4;
    answer.fltVal = float(real);
  } else if (resultType == VT_R8 || resultType == VT_DATE) {
    answer.vt = resultType;
    answer.dblVal = real;
  } else if (resultType != VT_VOID && resultType != VT_EMPTY) {
    VARIANT word;
    word.ullVal = raw;
    switch (resultType) {
      case VT_I1: case VT_UI1: answer.bVal = word.bVal; break;
      case VT_I2: case VT_UI2: case VT_BOOL: answer.uiVal = word.uiVal; break;
      case VT_CY: case VT_I8: case VT_UI8: answer.ullVal = raw; break;
      default: answer.ulVal = word.ulVal; break;
    }
    answer.vt = resultType;
  }
  if (result) {
    VariantInit(result);
    *result = answer;
  } else {
    VariantClear(&answer);
  }
  return hr;
#endif
}

}  // namespace
}  // namespace typelib
}  // namespace zk

HRESULT DispGetIDsOfNames(ITypeInfo* ptinfo, OLECHAR** rgszNames, UINT cNames, DISPID* rgdispid) {
  if (!ptinfo) return E_INVALIDARG;
  return ptinfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
}

HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult,
                     UINT* puArgErr) {
  if (!pdispparams || !pvarResult) return E_INVALIDARG;
  VariantInit(pvarResult);
  UINT at = 0;
  VARIANT* arg = zk::typelib::ArgumentFor(pdispparams, position, false, &at);
  if (!arg) return DISP_E_PARAMNOTFOUND;
  HRESULT hr = VariantChangeType(pvarResult, arg, 0, vtTarg);
  if (FAILED(hr)) {
    if (puArgErr) *puArgErr = at;
    return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

HRESULT DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags, DISPPARAMS* pparams,
                   VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) {
  (void)pexcepinfo;  // servers that raise exceptions fill it themselves
  if (!_this || !ptinfo) return E_INVALIDARG;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (!pparams) pparams = &none;
  if (pparams->cNamedArgs > pparams->cArgs || (pparams->cArgs && !pparams->rgvarg) ||
      (pparams->cNamedArgs && !pparams->rgdispidNamedArgs))
    return E_INVALIDARG;
  // A dual interface's dispatch view calls through its vtable view.
  ITypeInfo* info = ptinfo;
  ITypeInfo* vtable = nullptr;
  HREFTYPE href = 0;
  if (SUCCEEDED(ptinfo->GetRefTypeOfImplType(UINT(-1), &href)) && SUCCEEDED(ptinfo->GetRefTypeInfo(href, &vtable)))
    info = vtable;
  HRESULT hr = zk::typelib::Invoke(_this, info, dispidMember, wFlags, pparams, pvarResult, puArgErr);
  if (vtable) vtable->Release();
  return hr;
}
