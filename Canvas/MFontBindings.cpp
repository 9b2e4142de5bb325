// The binding records of the script class MFont: its constructors (the
// default font, the three name forms sharing one handler, a copy, a font
// handle), the shared destructor, the field accessors and the size
// conventions.
#include <string>

#include "DrawBindings.h"
#include "DrawFrame.h"
#include "MFont.h"

namespace {

const char kClass[] = "MFont";

// Null when no native font is found behind the object; the handlers below then do nothing and
// leave the result untouched.
MFont* FontOf(VarRegister* args, int count) { return DrawPartner<MFont>(Self(args, count), kClass); }

void MFontDefault(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new MFont, context);
}

// (name, size, attributes) with 4 registers, plus the character set with
// 5, plus the angle before it with 6; the object is always last. The name
// is the String's bytes (MFont cuts it to the face-name field).
void MFontNamed(VarRegister&, VarRegister* args, int count, void* context) {
  Variable* text = args[0].GetVar().FollowIndirect();
  const char* data = text->GetData();
  // The String's own length bounds the copy, so its data need not end in a zero. A null data
  // pointer gives an empty name, for which MFont makes no handle.
  std::string name = data ? std::string(data, static_cast<size_t>(text->GetLen())) : std::string();
  int32_t size = args[1].GetVar().GetLongNumb();
  int32_t attr = args[2].GetVar().GetLongNumb();
  int32_t angle = 0;
  uint8_t charSet = 0;
  // The count includes the object itself, so args[3] is the character set with 5 registers but the
  // angle with 6. With 4 registers both stay 0.
  if (count == 5) {
    charSet = args[3].GetVar().GetCharNumb();
  } else if (count >= 6) {
    angle = args[3].GetVar().GetLongNumb();
    charSet = args[4].GetVar().GetCharNumb();
  }
  JoinDrawObject(Self(args, count), new MFont(name.c_str(), size, attr, angle, charSet), context);
}

void MFontCopy(VarRegister&, VarRegister* args, int count, void* context) {
  MFont* source = DrawPartner<MFont>(args[0], kClass);
  // Without a source nothing is joined, and the new script object stays without a native font.
  if (!source) return;
  JoinDrawObject(Self(args, count), new MFont(*source), context);
}

void MFontOfHandle(VarRegister&, VarRegister* args, int count, void* context) {
  // Going through uint32_t keeps a handle with its top bit set from being sign-extended: -2
  // becomes 4294967294. MFont only reads this handle to make its own font, so the script still has
  // to delete it.
  HFONT handle = static_cast<HFONT>(static_cast<uint32_t>(args[0].GetVar().GetLongNumb()));
  JoinDrawObject(Self(args, count), new MFont(handle), context);
}

void MFontGetName(VarRegister& result, VarRegister* args, int count, void*) {
  // A default font has no stored face name, so this gives an empty string although a system font
  // is in use.
  if (MFont* font = FontOf(args, count)) ResultTarget(result) = font->GetName();
}

void MFontGetSize(VarRegister& result, VarRegister* args, int count, void*) {
  // The stored size in points. SetSystemMode and ScaleFont leave it as it is, while ToCurrentMode
  // rewrites it.
  if (MFont* font = FontOf(args, count)) SetInt(result, font->GetSize());
}

void MFontGetSizeForCurrentMode(VarRegister& result, VarRegister* args, int count, void*) {
  // Keeps the fraction and changes nothing: size 12 on a 120-pixel screen answers 9.6.
  if (MFont* font = FontOf(args, count)) ResultTarget(result) = font->GetSizeForCurrentMode();
}

void MFontToCurrentMode(VarRegister&, VarRegister* args, int count, void*) {
  // Overwrites the stored size, so a second call converts again: on a 120-pixel screen 12 becomes
  // 10, then 8.
  if (MFont* font = FontOf(args, count)) font->ToCurrentMode();
}

void MFontSetSystemMode(VarRegister&, VarRegister* args, int count, void*) {
  // Replaces the handle, so a number a script read earlier through GetID no longer stands for this
  // font.
  if (MFont* font = FontOf(args, count)) font->SetSystemMode();
}

void MFontGetAngle(VarRegister& result, VarRegister* args, int count, void*) {
  if (MFont* font = FontOf(args, count)) SetInt(result, font->GetAngle());
}

void MFontGetAttr(VarRegister& result, VarRegister* args, int count, void*) {
  if (MFont* font = FontOf(args, count)) SetInt(result, font->GetAttr());
}

void MFontGetCharSet(VarRegister& result, VarRegister* args, int count, void*) {
  // The 8-bit code is widened to an integer, so the answer lies between 0 and 255.
  if (MFont* font = FontOf(args, count)) SetInt(result, font->GetCharSet());
}

void MFontScaleFont(VarRegister&, VarRegister* args, int count, void*) {
  // No device context is passed, so the width is measured on the screen. The handle is replaced
  // here too.
  if (MFont* font = FontOf(args, count)) font->ScaleFont(args[0].GetVar().GetLongNumb());
}

// The three name forms share one handler, which tells them apart by register count alone; a
// further form needs a count of its own or a separate handler.
const CFuncDef kRecords[] = {
    {MFontDefault, "MFont::MFont(void)"},
    {MFontNamed, "MFont::MFont(refer object String, number, int)"},
    {MFontNamed, "MFont::MFont(refer object String, number, int, int)"},
    {MFontNamed, "MFont::MFont(refer object String, number, int, int, int)"},
    {MFontCopy, "MFont::MFont(copy)"},
    {MFontOfHandle, "MFont::MFont(int)"},
    {DestroyDrawObject, "MFont::~MFont(void)"},
    {MFontGetName, "MFont::GetName(void)"},
    {MFontGetSize, "MFont::GetSize(void)"},
    {MFontGetSizeForCurrentMode, "MFont::GetSizeForCurrentMode(void)"},
    {MFontToCurrentMode, "MFont::ToCurrentMode(void)"},
    {MFontSetSystemMode, "MFont::SetSystemMode(void)"},
    {MFontGetAngle, "MFont::GetAngle(void)"},
    {MFontGetAttr, "MFont::GetAttr(void)"},
    {MFontGetCharSet, "MFont::GetCharSet(void)"},
    {MFontScaleFont, "MFont::ScaleFont(int)"},
};

}  // namespace

// The count is taken from the table itself, so a new record needs no other change here. The table
// has static storage, so the pointer stays valid after the return.
ZkBindingGroup MFontBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
