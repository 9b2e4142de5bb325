// Binding records of the Canvas text-output records (OutText, GetStringRect).
//
// The text argument is a String (or an instance of a class derived from
// String), written as 8-bit text, or any other value, taken as a wide string
// whose UTF-16 units are read from its field Data; a value without readable
// text writes nothing and reports nothing. The text is copied into a
// zero-terminated buffer of its own first, so the native operations never
// read past the script's bytes. Every handler but GetStringRect with the
// text alone asks whatever value it gets for its context (error 43 only).
#include <string>

#include "DrawBindings.h"
#include "DrawContext.h"
#include "DrawFrame.h"
#include "ZelkArgs.h"

namespace {

const char kCanvas[] = "Canvas";

Canvas* ContextUnchecked(VarRegister* args, int count) {
  return DrawPartnerUnchecked<Canvas>(Self(args, count), kCanvas);
}

int32_t Number(VarRegister& reg) { return reg.GetVar().GetLongNumb(); }
int32_t Int(VarRegister& reg) { return reg.GetVar().GetLong(); }

bool IsEightBitText(const Variable& value) {
  const uint16_t type = value.GetType();
  if (IsTextType(type)) return true;
  if (type != ZV_OBJECT) return false;
  return value.GetClassID() == CID_STRING || value.IsInheritFrom(CID_STRING);
}

// The text of a BaseString argument in the form it came in.
struct ScriptText {
  bool wide = false;
  bool has = false;
  std::string bytes;
  std::u16string units;

  explicit ScriptText(VarRegister& arg) {
    Variable& value = *arg.GetVar().FollowIndirect();
    if (IsEightBitText(value)) {
      int length = 0;
      Variable scratch;
      const char* text = ConvertParamToString(scratch, arg, length, 0);
      if (text && length > 0) bytes.assign(text, static_cast<size_t>(length));
      has = text != nullptr;
      scratch.Clear();
      return;
    }
    wide = true;
    int length = 0;
    Variable scratch;
    const char16_t* text = ConvertParamToWString(scratch, arg, length, 0);
    if (text && length > 0) units.assign(text, static_cast<size_t>(length));
    has = text != nullptr && length > 0;
    scratch.Clear();
  }
};

void OutAtPoint(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = ContextUnchecked(args, count);
  if (!c) return;
  ScriptText text(args[2]);
  if (!text.has) return;
  const int32_t x = Number(args[0]), y = Number(args[1]);
  if (text.wide)
    c->OutWText(x, y, text.units.c_str(), -1);
  else
    c->OutText(x, y, text.bytes.c_str(), -1);
}

void OutInBox(Canvas* c, const RECT& box, VarRegister& textArg, int32_t flags) {
  ScriptText text(textArg);
  if (!text.has) return;
  if (text.wide)
    c->OutWTextExt(box.left, box.top, box.right, box.bottom, text.units.c_str(), flags);
  else
    c->OutTextExt(box, text.bytes.c_str(), flags);
}

void OutInNumberBox(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = ContextUnchecked(args, count);
  if (!c) return;
  RECT box = {Number(args[0]), Number(args[1]), Number(args[2]), Number(args[3])};
  OutInBox(c, box, args[4], Int(args[5]));
}

void OutInRectBox(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = ContextUnchecked(args, count);
  if (!c) return;
  RECT box = RectFromObject(*args[0].GetVar().FollowIndirect());
  OutInBox(c, box, args[1], Int(args[2]));
}

void AnswerStringRect(Canvas* c, VarRegister& result, VarRegister& textArg, int32_t length, void* context) {
  ScriptText text(textArg);
  RECT size = {0, 0, 0, 0};
  if (text.has) size = text.wide ? c->GetWStringRect(text.units.c_str(), length) : c->GetStringRect(text.bytes.c_str(), length);
  RectToResult(result, size, context);
}

void GetStringRect(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Canvas* c = DrawPartner<Canvas>(Self(args, count), kCanvas)) AnswerStringRect(c, result, args[0], 0, context);
}

void GetStringRectOfLength(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Canvas* c = ContextUnchecked(args, count)) AnswerStringRect(c, result, args[0], Int(args[1]), context);
}

const CFuncDef kRecords[] = {
    {OutAtPoint, "Canvas::OutText(number, number, refer object BaseString)"},
    {OutInNumberBox, "Canvas::OutText(number, number, number, number, refer object BaseString, int)"},
    {OutInRectBox, "Canvas::OutText(refer object RECT, refer object BaseString, int)"},
    {GetStringRect, "Canvas::GetStringRect(refer object BaseString)"},
    {GetStringRectOfLength, "Canvas::GetStringRect(refer object BaseString, int)"},
};

}  // namespace

ZkBindingGroup CanvasTextBindings() { return {kRecords, int(sizeof kRecords / sizeof kRecords[0])}; }
