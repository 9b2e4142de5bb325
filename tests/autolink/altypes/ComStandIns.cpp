// The VARIANT conversions the declaration and sink tests lean on but do
// not test, for the plain types they use (integers, booleans, texts,
// by-reference integers and booleans).
#include <string.h>

#include <string>
#include <vector>

#include "ComObj.h"
#include "ComVariant.h"
#include "ZelkHeap.h"

// Weak: the extension's own conversions win wherever they are linked in.
#define ZK_STAND_IN __attribute__((weak))

// Converts between VARIANT and script variables for the few types the tests pass. VARIANT2Variable
// reads a value, directly or by reference, Variable2VARIANT makes a new one, and UpdateVARIANT
// writes through a reference the caller already holds. The exported C function passes its work on
// to the first of these. A type outside the handled ones leaves an empty result or an untouched
// target and raises no error.
ZK_STAND_IN void VARIANT2Variable(Variable& dest, VARIANT* source, Processor*, const char*) {
  dest.Clear();
  // Without the by-reference bit one case serves both forms: VT_BYREF | VT_I4 lands in VT_I4 and
  // reads through plVal.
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
      const BSTR text = byRef ? *source->pbstrVal : source->bstrVal;
      // Two bytes for each UTF-16 unit and one for the terminator: three units give 7 bytes.
      std::string buffer(2 * SysStringLen(text) + 1, '\0');
      dest.Init(ZV_STRING, _U2B(reinterpret_cast<unsigned short*>(text), &buffer[0]));
      break;
    }
    default:
      break;
  }
}

ZK_STAND_IN void Variable2VARIANT(VARIANT* dest, Variable& source, Processor*) {
  // Frees what dest held, such as an old string, so dest must be an initialised VARIANT.
  VariantClear(dest);
  if (source.IsString()) {
    std::vector<unsigned short> buffer(strlen(source.GetData()) + 1);
    dest->vt = VT_BSTR;
    // SysAllocString copies the text, so dest owns its string and the buffer may go.
    dest->bstrVal = SysAllocString(reinterpret_cast<OLECHAR*>(_B2U(source.GetData(), buffer.data())));
  } else if (source.GetType() == ZV_BOOLEAN) {
    dest->vt = VT_BOOL;
    dest->boolVal = source.IsTrue() ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (source.IsNumber()) {
    dest->vt = VT_I4;
    dest->lVal = source.GetLongNumb();
  }
}

// Returns 1 when the target was written, and 0, with the target unchanged, for any other type.
ZK_STAND_IN int UpdateVARIANT(VARIANT* target, Variable& source, Processor*) {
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

extern "C" ZK_STAND_IN void StandartTypeVARIANT2Variable(Variable* dest, VARIANT* source, Processor* processor) {
  VARIANT2Variable(*dest, source, processor, "");
}
