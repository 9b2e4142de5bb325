// The binding records of the script class MHandle: its constructor, which
// refuses a plain MHandle, and GetID, the handle behind any drawing object
// (the device context's handle for a Canvas or a class derived from it).
#include "DrawBindings.h"
#include "DrawContextID.h"
#include "DrawFrame.h"
#include "Token.h"

namespace {

void MHandleConstructor(VarRegister&, VarRegister*, int, void*) {
  DrawError(DRAW_CANT_CREATE_JUST_HANDLE, "MHandle");
}

// Whether the value (a pointer or reference already followed) stands for a
// drawing context: its class is Canvas, or derives from it.
bool IsDrawingContext(Variable& value) {
  const uint16_t canvasID = Token::GetNameID("Canvas");
  if (!canvasID) return false;
  const uint16_t type = value.GetType();
  uint16_t classID = 0;
  if (type == ZV_STRING || type == ZV_VECTOR || type == ZV_OBJECT || type == ZV_SFUNC || type == ZV_CFUNC ||
      type == ZV_RFUNC)
    classID = value.GetClassID();
  else if (value.IsNumber())
    classID = CID_NUMBER;
  if (classID == canvasID) return true;
  return type == ZV_OBJECT && value.IsInheritFrom(canvasID);
}

void MHandleGetID(VarRegister& result, VarRegister* args, int count, void*) {
  VarRegister& self = Self(args, count);
  Variable* value = &self.GetVar();
  if (value->GetType() & (ZV_POINTER | ZV_REFER)) {
    if (Variable* target = value->GetPointer()) value = target;
  }
  if (IsDrawingContext(*value)) {
    ZelkAss* context = ZkJoinedPartner(self, "Canvas");
    if (!context) return;
    SetUnsigned(result, static_cast<uint32_t>(DrawContextHandle(context)));
    return;
  }
  MHandle* handle = ZkPartnerOf<MHandle>(self, "MHandle");
  if (!handle) return;
  SetUnsigned(result, static_cast<uint32_t>(handle->GetHandle()));
}

const CFuncDef kRecords[] = {
    {MHandleConstructor, "MHandle::MHandle(void)"},
    {MHandleGetID, "MHandle::GetID(void)"},
};

}  // namespace

ZkBindingGroup MHandleBindings() { return {kRecords, 2}; }
