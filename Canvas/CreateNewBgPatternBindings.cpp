// The binding record of the global function CreateNewBgPattern, which
// appends a pattern to the brush-pattern registry.
#include "DrawBindings.h"
#include "DrawFrame.h"

namespace {

// The argument, after a reference, must be a Vector itself (an object that
// only behaves like one is refused) of at least 8 elements: error 3
// otherwise, and nothing is registered. Elements 0 to 7 are the row bytes.
void CreateNewBgPattern(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  Variable* value = &args[0].GetVar();
  if (value->GetType() & (ZV_POINTER | ZV_REFER)) {
    if (Variable* target = value->GetPointer()) value = target;
  }
  if (value->GetType() != ZV_VECTOR || value->GetDim() < 8) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = (*value)[i].GetCharNumb();
  const int32_t index = AddBgPattern(bytes);
  if (index >= 0) SetInt(result, index);
}

const CFuncDef kRecords[] = {
    {CreateNewBgPattern, "CreateNewBgPattern(refer object Vector)"},
};

}  // namespace

ZkBindingGroup CreateNewBgPatternBindings() { return {kRecords, 1}; }
