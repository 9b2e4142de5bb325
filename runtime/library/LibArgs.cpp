// The argument readers shared by the handlers of the built-in library.
#include "LibArgs.h"

#include <stdint.h>
#include <string.h>

#include <windows.h>

#include "Engine.h"
#include "Object.h"
#include "Processor.h"
#include "String.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

Processor* ProcessorOf(void* context) { return dynamic_cast<Processor*>(EngineOf(context)); }

Variable* InstanceObject(VarRegister* args, int count) {
  Variable* object = MethodObject(args, count);
  if (object && object->GetType() == ZV_OBJECT) return object;
  ZelkError(ERR_NON_OBJECT);
  return nullptr;
}

const char* ArgText(const Variable& value, int32_t& length) {
  String* text = value.GetString();
  const char* data = text ? text->GetData() : nullptr;
  length = data ? text->GetLen() : 0;
  return data;
}

int ArgBoolean(VarRegister& arg) {
  const Variable& value = *arg.GetVar().FollowIndirect();
  if (value.GetType() == ZV_BOOLEAN) return value.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN);
  return 0;
}

bool IsStringLike(const Variable& value) {
  uint16_t type = value.GetType();
  if (IsTextType(type)) return true;
  if (type != ZV_OBJECT) return false;
  return value.GetClassID() == CID_STRING || value.IsInheritFrom(CID_STRING);
}

namespace {

char kEmptyText[1] = {0};

}  // namespace

char* ConvertParamToString(Variable& scratch, VarRegister& arg, int& length, int codePage) {
  Variable& value = *arg.GetVar().FollowIndirect();
  if (IsStringLike(value)) {
    int32_t n = 0;
    char* text = const_cast<char*>(ArgText(value, n));
    length = n;
    return text;
  }
  length = 0;
  // A WString keeps its UTF-16 units, low byte first, in the field Data.
  Object* object = value.GetType() == ZV_OBJECT ? value.GetObject() : nullptr;
  Variable* data = object ? (*object)("Data") : nullptr;
  int32_t bytes = 0;
  const char* units = data ? ArgText(*data, bytes) : nullptr;
  int32_t count = units ? bytes / 2 : 0;
  if (count <= 0) return kEmptyText;
  // The units are copied out first: the text of Data need not be aligned.
  WCHAR* wide = static_cast<WCHAR*>(HMALLOC(count * (int32_t)sizeof(WCHAR)));
  if (!wide) return kEmptyText;
  memcpy(wide, units, count * sizeof(WCHAR));
  // Composite characters are precomposed; UTF-8 takes no flags. The room is
  // what the conversion asks for, which for a multi-byte code page can be
  // more than two bytes a unit.
  UINT page = static_cast<UINT>(codePage);
  DWORD flags = page == CP_UTF8 ? 0 : WC_COMPOSITECHECK | WC_SEPCHARS;
  int needed = WideCharToMultiByte(page, flags, wide, count, nullptr, 0, nullptr, nullptr);
  int room = needed > count * 2 ? needed : count * 2;
  char* out = nullptr;
  int made = 0;
  if (needed > 0 && room < kMaxStringLength) {
    scratch.Init(ZV_STRING, room);
    out = scratch.GetData();
    if (out) made = WideCharToMultiByte(page, flags, wide, count, out, room, nullptr, nullptr);
  }
  HFREE(wide);
  if (!out) return kEmptyText;
  if (made < 0) made = 0;
  scratch.SetLen(made);
  out = scratch.GetData();
  length = made;
  return out ? out : kEmptyText;
}
