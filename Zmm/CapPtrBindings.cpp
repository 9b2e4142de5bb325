// The binding records of CapPtr: three constructors (over a String, a
// Buffer, or an object's GetAddress), CopyFrom, and the destructor that
// lets the native partner, which keeps the pointer's area, go with it.
#include <string.h>

#include "BufferView.h"
#include "CapturePointer.h"
#include "MediaBindings.h"

namespace {

enum class AreaKind { kString, kBuffer, kUnknown };

class CapturePointerObject : public ZelkAss {
 public:
  CapturePointerObject(Variable& area, AreaKind kind) : Kind(kind) {
    // A pointer to the area, not a copy: the area's bytes are asked for
    // through it at each write.
    if (kind != AreaKind::kUnknown && area.GetObject()) Area = area.GetObject();
  }

  // The area's first byte and length as they are now; false when it has
  // none (a pointer made from GetAddress, a disconnected Buffer).
  bool Bytes(uint8_t** first, size_t* length) {
    Variable& now = Designated(Area);
    if (Kind == AreaKind::kString && now.IsString() && now.GetData()) {
      *first = reinterpret_cast<uint8_t*>(now.GetData());
      *length = static_cast<size_t>(now.GetLen() > 0 ? now.GetLen() : 0);
      return true;
    }
    int32_t bufferLength = 0;
    if (Kind == AreaKind::kBuffer && ZkBufferBytes(Area, first, &bufferLength) == kBufferConnected) {
      *length = static_cast<size_t>(bufferLength > 0 ? bufferLength : 0);
      return true;
    }
    return false;
  }

 private:
  Variable Area;
  AreaKind Kind;
};

// The constructors: Addr = base + offset, Len = count; a 0 Addr is core
// error 1.
void MakePointer(VarRegister* args, int count, void* context, uint32_t base, AreaKind kind) {
  Variable& self = Designated(Self(args, count));
  Variable& area = Designated(args[0]);
  if (!JoinMediaObject(Self(args, count), new CapturePointerObject(area, kind), context)) return;
  const uint32_t address = base + static_cast<uint32_t>(args[1].GetVar().GetLongNumb());
  self("Addr") = static_cast<int>(address);
  self("Len") = static_cast<int>(args[2].GetVar().GetLongNumb());
  if (address == 0) ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
}

void NewOverString(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& text = Designated(args[0]);
  MakePointer(args, count, context, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text.GetData())),
              AreaKind::kString);
}

void NewOverBuffer(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& buffer = Designated(args[0]);
  Variable& field = buffer("Address");
  MakePointer(args, count, context, IsNumberType(field.GetType()) ? static_cast<uint32_t>(field.GetLongNumb()) : 0,
              AreaKind::kBuffer);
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
  MakePointer(args, count, context, base, AreaKind::kUnknown);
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
    {DestroyMediaObject, "CapPtr::~CapPtr(void)"},
};

}  // namespace

uint8_t* CapturePointerTarget(Variable& capPtr, size_t bytes, int32_t line, const char* file) {
  Variable& self = Designated(capPtr);
  ZObject* object = self.GetZObject();
  CapturePointerObject* pointer =
      object ? dynamic_cast<CapturePointerObject*>(ZkPartnerOfObject(object)) : nullptr;
  uint8_t* first = nullptr;
  size_t length = 0;
  Variable& addr = self("Addr");
  if (pointer && pointer->Bytes(&first, &length) && IsNumberType(addr.GetType())) {
    const uintptr_t at = static_cast<uint32_t>(addr.GetLongNumb());
    const uintptr_t start = reinterpret_cast<uintptr_t>(first);
    if (at >= start && at - start <= length && bytes <= length - (at - start)) return first + (at - start);
  }
  ZelkError(ERR_OUT_OF_BUFFER, line, file, nullptr);
  return nullptr;
}

ZkBindingGroup CapPtrBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
