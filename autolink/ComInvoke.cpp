// ComObj::Invoke: a script call of a declared COM member becomes one
// IDispatch::Invoke.
//
// The argument array runs in reverse script order, as IDispatch::Invoke
// expects (script argument j sits at n - 1 - j); an empty script value
// travels as an omitted optional parameter. A by-reference argument points
// at a backing VARIANT that holds the converted value, and every backing
// value goes back into the script's variable after the call, whether the
// call succeeded or not, so the caller always sees what the server left.
#include "ComInvoke.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "ComBindings.h"
#include "ComModule.h"
#include "ComObjText.h"
#include "ComVariant.h"
#include "Processor.h"
#include "ZelkError.h"

namespace {

// Composed error texts are bounded by this buffer; the run time's ANSI code
// page has one byte per character, so a cut never splits one.
const size_t kErrorTextSize = 1024;

bool IsColorRef(const ComParam& param) {
  return param.typeRef && param.typeRef->typeName && strcmp(param.typeRef->typeName, "ColorRef") == 0;
}

Variable& DesignatedValue(VarRegister& reg) {
  Variable& value = reg.GetVar();
  if (value.GetType() & (ZV_POINTER | ZV_REFER))
    if (Variable* target = value.GetPointer()) return *target;
  return value;
}

// The colour a converted value holds; a value that is no number (a server
// that answered nothing) is black rather than a reading error.
uint32_t ColorOf(VarRegister& reg) {
  Variable& value = DesignatedValue(reg);
  return value.IsNumber() ? static_cast<uint32_t>(value.GetLongNumb()) : 0;
}

struct InvokeErrorForm {
  HRESULT hr;
  const char* plain;      // without an argument index
  const char* withIndex;  // with one (%s then %d)
};

const InvokeErrorForm kInvokeErrorForms[] = {
    {DISP_E_UNKNOWNINTERFACE, "%s: DISP_E_UNKNOWNINTERFACE", nullptr},
    {DISP_E_MEMBERNOTFOUND, "%s: DISP_E_MEMBERNOTFOUND", "%s: DISP_E_MEMBERNOTFOUND errparam = %d"},
    {DISP_E_PARAMNOTFOUND, "%s: DISP_E_PARAMNOTFOUND", "%s: DISP_E_PARAMNOTFOUND errparam = %d"},
    {DISP_E_TYPEMISMATCH, "%s: DISP_E_TYPEMISMATCH", "%s: DISP_E_TYPEMISMATCH errparam = %d"},
    {DISP_E_NONAMEDARGS, "%s: DISP_E_NONAMEDARGS", "%s: DISP_E_NONAMEDARGS errparam = %d"},
    {DISP_E_BADVARTYPE, "%s: DISP_E_BADVARTYPE", "%s: DISP_E_BADVARTYPE errparam = %d"},
    {DISP_E_OVERFLOW, "%s: DISP_E_OVERFLOW", "%s: DISP_E_OVERFLOW errparam = %d"},
    {DISP_E_UNKNOWNLCID, "%s: DISP_E_UNKNOWNLCID", "%s: DISP_E_UNKNOWNLCID errparam = %d"},
    {DISP_E_BADPARAMCOUNT, "%s : DISP_E_BADPARAMCOUNT", "%s : DISP_E_BADPARAMCOUNT errparam = %d"},
    {DISP_E_PARAMNOTOPTIONAL, "%s: DISP_E_PARAMNOTOPTIONAL", "%s: DISP_E_PARAMNOTOPTIONAL errparam = %d"},
    {TYPE_E_INVDATAREAD, "%s : TYPE_E_INVDATAREAD", nullptr},
};

void FreeExceptionTexts(EXCEPINFO& exception) {
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  exception.bstrSource = exception.bstrDescription = exception.bstrHelpFile = nullptr;
}

}  // namespace

// ---- the pieces

void ArgToVariant(VARIANT& target, VarRegister& arg, Processor* processor) {
  Variable2VARIANT(&target, static_cast<Variable&>(arg), processor);
}

void SetByRefTarget(VARIANT& argument, VARIANT& backing) {
  switch (argument.vt) {
    case VT_BYREF | VT_I2:
    case VT_BYREF | VT_I4:
    case VT_BYREF | VT_R4:
    case VT_BYREF | VT_R8:
    case VT_BYREF | VT_BSTR:
    case VT_BYREF | VT_DISPATCH:
    case VT_BYREF | VT_BOOL:
    case VT_BYREF | VT_UI1:
      argument.byref = &backing.lVal;
      return;
    case VT_BYREF | VT_VARIANT:
      argument.byref = backing.byref;
      return;
    default:
      if (argument.vt & VT_ARRAY)
        argument.pparray = &backing.parray;
      else
        argument.vt = VT_EMPTY;
  }
}

void MakeColorRef(uint32_t color, VarRegister& reg, Processor* processor) {
  if (!processor) return;
  Variable& target = DesignatedValue(reg);
  processor->MakeInstance(target, "ColorRef", nullptr, 0);
  if (target.GetType() != ZV_OBJECT) return;
  target("clrf") = static_cast<int>(color & 0xFFFFFFu);
}

// ---- the call

int ComMember::Invoke(IDispatch* dispatch, LCID lcid, VarRegister* args, int count, VarRegister& out,
                      Processor* processor, const char* prefix) {
  if (!dispatch) return 0;
  const int n = count < paramCount ? (count > 0 ? count : 0) : paramCount;
  std::vector<VARIANT> arguments(static_cast<size_t>(n));
  std::vector<VARIANT> backing(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    VARIANT& a = arguments[static_cast<size_t>(n - 1 - j)];
    VARIANT& b = backing[static_cast<size_t>(j)];
    VariantInit(&a);
    VariantInit(&b);
    Variable& value = args[j];
    if (value.GetType() == ZV_EMPTY) {
      a.vt = VT_ERROR;
      a.scode = DISP_E_PARAMNOTFOUND;
      continue;
    }
    const ComParam& param = params[j];
    const VARTYPE wire = param.typeRef ? param.typeRef->varType : static_cast<VARTYPE>(param.varType & ~VT_BYREF);
    if (!(param.varType & VT_BYREF)) {
      a.vt = wire;
      ArgToVariant(a, args[j], processor);
    } else {
      b.vt = wire;
      ArgToVariant(b, args[j], processor);
      a.vt = static_cast<VARTYPE>(b.vt | VT_BYREF);
      SetByRefTarget(a, b);
    }
  }

  // A put names its value (the first element, the last script argument);
  // without an argument there is nothing to name.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS parameters = {n ? arguments.data() : nullptr, nullptr, static_cast<UINT>(n), 0};
  if ((invokeKind == DISPATCH_PROPERTYPUT || invokeKind == DISPATCH_PROPERTYPUTREF) && n > 0) {
    parameters.rgdispidNamedArgs = &putId;
    parameters.cNamedArgs = 1;
  }
  VARIANT answer;
  VariantInit(&answer);
  EXCEPINFO exception;
  memset(&exception, 0, sizeof exception);
  UINT argError = static_cast<UINT>(-1);
  const HRESULT hr =
      dispatch->Invoke(memberId, IID_NULL, lcid, invokeKind, &parameters, &answer, &exception, &argError);
  if (SUCCEEDED(hr)) {
    VARIANT2VarRegister(out, &answer, processor, prefix);
    const bool colorGetter = invokeKind == DISPATCH_PROPERTYGET && result.varType == VT_HRESULT && paramCount == 1 &&
                             IsColorRef(params[0]);
    if (IsColorRef(result) || colorGetter)
      MakeColorRef(ColorOf(out), out, processor);
  } else {
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    ReportInvokeError(hr, &exception, static_cast<int>(argError));
  }
  FreeExceptionTexts(exception);
  VariantClear(&answer);
  for (VARIANT& a : arguments) VariantClear(&a);
  for (int j = 0; j < n; ++j) {
    VARIANT& b = backing[static_cast<size_t>(j)];
    if (b.vt == VT_EMPTY) continue;
    VARIANT2VarRegister(args[j], &b, processor, prefix);
    if (IsColorRef(params[j])) MakeColorRef(ColorOf(args[j]), args[j], processor);
    VariantClear(&b);
  }
  return 1;
}

void ComMember::ReportInvokeError(HRESULT hr, EXCEPINFO* exception, int argError) {
  const char* memberName = name ? name : "";
  char text[kErrorTextSize];
  if (exception && exception->bstrDescription) {
    const std::string description = ComAnsiText(exception->bstrDescription);
    SysFreeString(exception->bstrDescription);
    exception->bstrDescription = nullptr;
    if (argError == -1) {
      ComError(COM_ERROR_RUN_FUNC, description.c_str());
    } else {
      snprintf(text, sizeof text, "%s : errparam = %d %s", memberName, argError, description.c_str());
      ComError(COM_ERROR_RUN_FUNC, text);
    }
    return;
  }
  const InvokeErrorForm* form = nullptr;
  for (const InvokeErrorForm& f : kInvokeErrorForms)
    if (f.hr == hr) form = &f;
  if (!form)
    snprintf(text, sizeof text, "%s: Unspecified error 0x%x", memberName, static_cast<unsigned>(hr));
  else if (argError != -1 && form->withIndex)
    snprintf(text, sizeof text, form->withIndex, memberName, argError);
  else
    snprintf(text, sizeof text, form->plain, memberName);
  ComErrorHResult(COM_ERROR_RUN_FUNC, text, hr);
}

// ---- the handler

void ComObjInvoke(VarRegister& result, VarRegister* args, int count, void* context) {
  if (count < 1) return;
  ComObj* self = ValidComObjOfHandler(args[count - 1]);
  if (!self) return;
  const int32_t index = count >= 2 ? static_cast<Variable&>(args[0]).GetLongNumb() : -1;
  ComMember* member = self->GetMember(index);
  if (!member) {
    char text[16];
    snprintf(text, sizeof text, " %d", static_cast<int>(index));
    ComError(CANT_FIND_FUNCTION, text);
    return;
  }
  Processor* processor = ComHandlerProcessor(context);
  if (count < 3)
    member->Invoke(self->GetDispatch(), self->GetLcid(), nullptr, 0, result, processor, self->GetExt());
  else
    member->Invoke(self->GetDispatch(), self->GetLcid(), args + 1, count - 2, result, processor, self->GetExt());
}
