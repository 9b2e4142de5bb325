// The binding records of CapPtr: three constructors (over a String, a
// Buffer, or an object's GetAddress) and CopyFrom. The class has no
// destructor record, so the pointer keeps no native object: the area it was
// made over is held by its script object, in the field Area (a pointer to
// the String or Buffer; empty for GetAddress), and goes with it.
#include <string.h>

#include "BufferView.h"
#include "CapturePointer.h"
#include "MediaBindings.h"

namespace {

const char kArea[] = "Area";

// The first byte and the length of the area the pointer holds, as they are
// now; false when it holds none (a pointer made from GetAddress, a
// disconnected Buffer, a field a script emptied).
bool AreaBytes(Variable& self, uint8_t** first, size_t* length) {
  Variable& area = self(kArea);
  if (area.GetType() == ZV_EMPTY) return false;
  Variable& now = Designated(area);
  if (now.IsString()) {
    if (!now.GetData()) return false;
    *first = reinterpret_cast<uint8_t*>(now.GetData());
    *length = static_cast<size_t>(now.GetLen() > 0 ? now.GetLen() : 0);
    return true;
  }
  int32_t bufferLength = 0;
  if (ZkBufferBytes(area, first, &bufferLength) == kBufferConnected) {
    *length = static_cast<size_t>(bufferLength > 0 ? bufferLength : 0);
    return true;
  }
  return false;
}

// The constructors: Addr = base + offset, Len = count; a 0 Addr is core
// error 1.
void MakePointer(VarRegister* args, int count, uint32_t base, bool holdsArea) {
  Variable& self = Designated(Self(args, count));
  if (!ZkObjectOf(self)) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  Variable& area = Designated(args[0]);
  // A pointer to the area, not a copy: the area's bytes are asked for
  // through it at each write.
  Variable& held = self(kArea);
  held.Clear();
  if (holdsArea && area.GetObject()) held = area.GetObject();
  const uint32_t address = base + static_cast<uint32_t>(args[1].GetVar().GetLongNumb());
  self("Addr") = static_cast<int>(address);
  self("Len") = static_cast<int>(args[2].GetVar().GetLongNumb());
  if (address == 0) ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
}

void NewOverString(VarRegister&, VarRegister* args, int count, void*) {
  Variable& text = Designated(args[0]);
  MakePointer(args, count, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text.GetData())), true);
}

void NewOverBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable& buffer = Designated(args[0]);
  Variable& field = buffer("Address");
  MakePointer(args, count, IsNumberType(field.GetType()) ? static_cast<uint32_t>(field.GetLongNumb()) : 0, true);
}

void NewOverObject(VarRegister&, VarRegister* args, int count, void* context) {
  uint32_t base = 0;
  if (Processor* processor = MediaProcessor(context)) {
    VarRegister answer;
    processor->RunMethod(answer, "GetAddress", nullptr, 0, Designated(args[0]));
    Variable& value = Designated(answer);
    if (IsNumberType(value.GetType())) base = static_cast<uint32_t>(value.GetLongNumb());
    answer.GetVar().Clear();
  }
  MakePointer(args, count, base, false);
}

void CopyFrom(VarRegister&, VarRegister* args, int count, void*) {
  Variable& self = Designated(Self(args, count));
  Variable& text = Designated(args[0]);
  const size_t length = static_cast<size_t>(text.IsString() && text.GetLen() > 0 ? text.GetLen() : 0);
  Variable& len = self("Len");
  if (!IsNumberType(len.GetType()) || len.GetLongNumb() < 0 || static_cast<size_t>(len.GetLongNumb()) < length) {
    ZelkError(ERR_OUT_OF_BUFFER, __LINE__, __FILE__, nullptr);
    return;
  }
  if (length == 0) return;
  if (uint8_t* to = CapturePointerTarget(self, length, __LINE__, __FILE__)) memmove(to, text.GetData(), length);
}

const CFuncDef kRecords[] = {
    {NewOverString, "CapPtr::CapPtr(refer object String, int, int)"},
    {NewOverBuffer, "CapPtr::CapPtr(refer object Buffer, int, int)"},
    {NewOverObject, "CapPtr::CapPtr(refer any, int, int)"},
    {CopyFrom, "CapPtr::CopyFrom(refer object String)"},
};

}  // namespace

uint8_t* CapturePointerTarget(Variable& capPtr, size_t bytes, int32_t line, const char* file) {
  Variable& self = Designated(capPtr);
  uint8_t* first = nullptr;
  size_t length = 0;
  if (self.GetZObject() && Processor::IsInstanceOf(self, "CapPtr") && AreaBytes(self, &first, &length) &&
      IsNumberType(self("Addr").GetType())) {
    Variable& addr = self("Addr");
    const uintptr_t at = static_cast<uint32_t>(addr.GetLongNumb());
    const uintptr_t start = reinterpret_cast<uintptr_t>(first);
    if (at >= start && at - start <= length && bytes <= length - (at - start)) return first + (at - start);
  }
  ZelkError(ERR_OUT_OF_BUFFER, line, file, nullptr);
  return nullptr;
}

ZkBindingGroup CapPtrBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
