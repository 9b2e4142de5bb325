/*
 * Carries values between scripts and the drawing layer: native objects are joined to script
 * objects, records become Windows structures and back, and failures become run-time errors. A
 * handler's context yields the Processor, which makes the script instances that results are stored
 * in. The joining functions take over the native object they are given and delete it when they
 * fail, so a caller must not use it after false. The pattern functions share one registry slot,
 * which ResetBgPatterns must turn into a vector before AddBgPattern accepts anything.
 */
#include "DrawFrame.h"

#include <stdio.h>
#include <string.h>

#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"

namespace {

// Filled by DrawModule at its first successful look-up; after a failed one it stays 0 and the next
// call tries again.
HMODULE ModuleHandle = 0;

// The bottom-up row bytes of the six default patterns, numbers 0 to 5.
const unsigned char kDefaultPatterns[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal line (row 3)
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical line (column 3)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // diagonal
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // the other diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // both diagonals
};

// The registry's value slot; null before a host built the registry.
Variable* PatternSlot() {
  // Asked for on each call and not kept, so a registry built later is picked up.
  ZVConnect* registry = GetConnector();
  return registry ? &registry->GetValueSlot(0) : nullptr;
}

}  // namespace

HMODULE DrawModule() {
  // GetModuleHandleA does not raise the module's reference count, so the handle is never to be
  // freed.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("drawlib");
  return ModuleHandle;
}

void DrawError(int32_t code, const char* text) {
  const uint16_t base = ZkErrorBase(DrawModule());
  if (!base) {
    char line[64];
    snprintf(line, sizeof line, "Canvas ERROR: %d, \r\n", static_cast<int>(code));
    OutputDebugStringA(line);
    return;
  }
  // The local code is an offset from the base: with a base of 500, code 2 is reported as 502.
  ZelkError(base + code, text);
}

void DrawSystemError(int32_t code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and writes its address into the pointer,
  // hence the cast and the LocalFree below. GetLastError is read while the arguments are
  // evaluated, before FormatMessageA can change it.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(),
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
  if (n && text) ZelkError(code, text);
  if (text) LocalFree(static_cast<HLOCAL>(reinterpret_cast<uintptr_t>(text)));
  SetLastError(0);
}

// ---- the registry

void ResetBgPatterns() {
  Variable* slot = PatternSlot();
  if (!slot) return;
  // Has to precede the loop, since AddBgPattern refuses a slot that is not a vector. The order of
  // the table gives the patterns their numbers.
  slot->Init(ZV_VECTOR, 0);
  for (const unsigned char* pattern : kDefaultPatterns) AddBgPattern(pattern);
}

int32_t AddBgPattern(const unsigned char bytes[8]) {
  Variable* slot = PatternSlot();
  if (!slot || !slot->IsVector()) return -1;
  Variable pattern;
  pattern.Init(ZV_STRING, 8);
  char* data = pattern.GetData();
  // The copy below writes exactly 8 bytes, so the string must have been made with that length.
  if (!data || pattern.GetLen() != 8) return -1;
  memcpy(data, bytes, 8);
  slot->vAppend(pattern);
  // With the six default patterns present, the first added one makes the count 7 and gets number
  // 6.
  return slot->GetDim() - 1;
}

int32_t GetBgPatternCount() {
  Variable* slot = PatternSlot();
  if (!slot || !slot->IsVector()) return 0;
  return slot->GetDim();
}

const unsigned char* GetBgPattern(int32_t index) {
  // Taken before the indexing, so that Failed() can tell whether the index raised an error.
  const ErrorMark mark;
  Variable* slot = PatternSlot();
  if (!slot || !slot->IsVector()) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return nullptr;
  }
  Variable& element = (*slot)[index];
  if (mark.Failed() || element.GetLen() < 8) return nullptr;
  // Points into the registry's own string, so the bytes are not the caller's to free and last only
  // as long as that element is unchanged.
  return reinterpret_cast<const unsigned char*>(element.GetData());
}

// ---- finding native objects

Processor* HandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

ZelkAss* DrawJoinedUnchecked(VarRegister& reg, const char* className) {
  // The designated value, whatever it is; only an instance has an object.
  Variable* value = &reg.GetVar();
  // Follows at most 16 links, so pointers that form a circle cannot hang the loop. A chain still
  // unresolved then counts as no object and ends in the error below.
  for (int i = 0; i < 16 && (value->GetType() & (ZV_POINTER | ZV_REFER)); ++i) {
    Variable* next = value->GetPointer();
    if (!next) break;
    value = next;
  }
  ZObject* object = value->GetType() == ZV_OBJECT ? value->GetZObject() : nullptr;
  ZelkAss* partner = ZkPartnerOfObject(object);
  if (!partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
  return partner;
}

bool JoinDrawObject(VarRegister& self, ZelkAss* native, void* context) {
  if (!native) return false;
  Variable& value = self.GetVar();
  ZObject* object = ZkObjectOf(value);
  if (!object) {
    delete native;
    return false;
  }
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    // The old join is broken before the delete, so the script object is free for the new native
    // object.
    before->BreakJoint();
    delete before;
  }
  native->Join(&value, context);
  return true;
}

bool MakeDrawResult(void* context, Variable& target, const char* className, ZelkAss* native) {
  Processor* processor = HandlerProcessor(context);
  if (!processor || !native) {
    delete native;
    return false;
  }
  processor->MakeInstance(target, className, nullptr, 0);
  // Success is read off the target itself: if it holds no object now, there is nothing to join to.
  ZObject* object = target.GetType() == ZV_OBJECT ? target.GetZObject() : nullptr;
  if (!object) {
    delete native;
    return false;
  }
  if (ZelkAss* made = ZkPartnerOfObject(object)) {
    made->BreakJoint();
    delete made;
  }
  native->Join(&target, context);
  return true;
}

void DestroyDrawObject(VarRegister&, VarRegister* args, int count, void*) {
  // Self reads args[count - 1], which for a count of 0 would lie before the array.
  if (count < 1) return;
  ZObject* object = ZkObjectOf(Self(args, count).GetVar());
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  ZelkAss* native = ZkPartnerOfObject(object);
  if (!native) return;
  native->BreakJoint();
  delete native;
}

// ---- results

Variable& ResultTarget(VarRegister& result) {
  Variable& value = result.GetVar();
  // Follows a single link, unlike DrawJoinedUnchecked; a null pointer leaves the register's own
  // variable as the target.
  if (value.GetType() & (ZV_POINTER | ZV_REFER)) {
    if (Variable* target = value.GetPointer()) return *target;
  }
  return value;
}

void SetCharOne(VarRegister& result) {
  Variable& target = result.GetVar();
  target.Clear();
  target = static_cast<char>(1);
}

// ---- the script records

COLORREF ColorFromObject(Variable& object) {
  // A clrf of 0x00FF8040, for example, comes back as 0x02FF8040.
  return static_cast<COLORREF>(object("ColorRef", "clrf").GetLongNumb()) | kPaletteRelative;
}

void ColorToResult(VarRegister& result, COLORREF color, void* context) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  Variable& target = ResultTarget(result);
  // The module declares only the one-number constructor, so the colour is
  // given to it (and stored again, whatever a script made of it).
  VarRegister argument;
  // The mask drops the top byte, so 0x02FF8040 is handed to the script as 0x00FF8040.
  argument.GetVar() = static_cast<int>(color & 0x00FFFFFF);
  processor->MakeInstance(target, "ColorRef", &argument, 1);
  if (target.GetType() != ZV_OBJECT) return;
  target("ColorRef", "clrf") = static_cast<int>(color & 0x00FFFFFF);
}

// Numbers outside 0 to 255 wrap instead of being clamped: 256 gives 0 and -1 gives 255. Red lands
// in the lowest byte, so 255, 128, 64 gives 0x004080FF.
COLORREF ColorFromNumbers(VarRegister& r, VarRegister& g, VarRegister& b) {
  const uint32_t red = static_cast<uint32_t>(r.GetVar().GetLongNumb()) & 255;
  const uint32_t green = static_cast<uint32_t>(g.GetVar().GetLongNumb()) & 255;
  const uint32_t blue = static_cast<uint32_t>(b.GetVar().GetLongNumb()) & 255;
  return red | green << 8 | blue << 16;
}

RECT RectFromObject(Variable& object) {
  RECT rect;
  rect.left = object("RECT", "left").GetLongNumb();
  rect.top = object("RECT", "top").GetLongNumb();
  rect.right = object("RECT", "right").GetLongNumb();
  rect.bottom = object("RECT", "bottom").GetLongNumb();
  return rect;
}

void RectToResult(VarRegister& result, const RECT& rect, void* context) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  Variable& target = ResultTarget(result);
  processor->MakeInstance(target, "RECT", nullptr, 0);
  // The fields can only be filled in an instance, so without one the function stops here and
  // reports nothing itself.
  if (target.GetType() != ZV_OBJECT) return;
  target("RECT", "left") = static_cast<int>(rect.left);
  target("RECT", "top") = static_cast<int>(rect.top);
  target("RECT", "right") = static_cast<int>(rect.right);
  target("RECT", "bottom") = static_cast<int>(rect.bottom);
}

POINT PointFromObject(Variable& object) {
  POINT point;
  point.x = object("x").GetLongNumb();
  point.y = object("y").GetLongNumb();
  return point;
}
