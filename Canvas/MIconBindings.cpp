// Binding records of MIcon and the ICO file functions: the constructors
// (default, a copy in two forms sharing one handler, an icon handle), the
// shared destructor, size and images, SetImage with the mask first, Save
// and Load, which report nothing about the file, and LoadMIcons,
// LoadMIconsFromBuffer and SaveMIcons.
#include <string>

#include "DrawBindings.h"
#include "DrawFrame.h"
#include "IconBindingSupport.h"
#include "MBmp.h"
#include "MIcon.h"

using namespace drawlib;

namespace {

const char kClass[] = "MIcon";

MIcon* IconOf(VarRegister* args, int count) { return DrawPartner<MIcon>(Self(args, count), kClass); }

void MIconDefault(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new MIcon, context);
}

void MIconCopy(VarRegister&, VarRegister* args, int count, void* context) {
  MIcon* source = DrawPartner<MIcon>(args[0], kClass);
  if (!source) return;
  JoinDrawObject(Self(args, count), new MIcon(*source), context);
}

void MIconOfHandle(VarRegister&, VarRegister* args, int count, void* context) {
  HICON handle = reinterpret_cast<HICON>(static_cast<uintptr_t>(static_cast<uint32_t>(args[0].GetVar().GetLongNumb())));
  JoinDrawObject(Self(args, count), new MIcon(handle), context);
}

void MIconGetWidth(VarRegister& result, VarRegister* args, int count, void*) {
  if (MIcon* icon = IconOf(args, count)) SetInt(result, icon->Width());
}

void MIconGetHeight(VarRegister& result, VarRegister* args, int count, void*) {
  if (MIcon* icon = IconOf(args, count)) SetInt(result, icon->Height());
}

void MIconGetANDImage(VarRegister& result, VarRegister* args, int count, void* context) {
  MIcon* icon = IconOf(args, count);
  if (MBmp* image = icon ? icon->GetANDImage() : nullptr) MakeDrawResult(context, ResultTarget(result), "MBmp", image);
}

void MIconGetXORImage(VarRegister& result, VarRegister* args, int count, void* context) {
  MIcon* icon = IconOf(args, count);
  if (MBmp* image = icon ? icon->GetXORImage() : nullptr) MakeDrawResult(context, ResultTarget(result), "MBmp", image);
}

// Both bitmaps are looked at before anything changes.
void MIconSetImage(VarRegister&, VarRegister* args, int count, void*) {
  MIcon* icon = IconOf(args, count);
  if (!icon) return;
  MBmp* images[2];
  for (int i = 0; i < 2; ++i) {
    images[i] = DrawArgument<MBmp>(args[i]);
    if (GetErrorStatus()) return;
    if (!images[i]) {
      ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "MBmp");
      return;
    }
  }
  icon->SetImage(*images[0], *images[1]);
}

void MIconSave(VarRegister&, VarRegister* args, int count, void*) {
  MIcon* icon = IconOf(args, count);
  std::string path;
  if (icon && ArgumentPath(args[0], &path)) icon->Save(path.c_str());
}

void MIconLoad(VarRegister&, VarRegister* args, int count, void*) {
  MIcon* icon = IconOf(args, count);
  std::string path;
  if (icon && ArgumentPath(args[0], &path)) icon->Load(path.c_str());
}

void LoadMIcons(VarRegister& result, VarRegister* args, int, void* context) {
  std::string path;
  if (!ArgumentPath(args[0], &path)) return;
  std::vector<std::unique_ptr<MIcon>> icons;
  if (ReadIconFile(path.c_str(), &icons)) NativesToVector(result, context, kClass, icons);
}

void LoadMIconsFromBuffer(VarRegister& result, VarRegister* args, int, void* context) {
  std::string bytes;
  if (!ArgumentBytes(args[0], &bytes)) return;
  std::vector<std::unique_ptr<MIcon>> icons;
  if (ParseIconBuffer(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &icons))
    NativesToVector(result, context, kClass, icons);
}

void SaveMIcons(VarRegister& result, VarRegister* args, int, void*) {
  std::vector<MIcon*> icons;
  std::string path;
  const bool written = VectorNatives(args[0], kClass, &icons) && ArgumentPath(args[1], &path) &&
                       WriteIconFile(path.c_str(), icons) != 0;
  SetBoolean(result, written);
}

const CFuncDef kRecords[] = {
    {MIconDefault, "MIcon::MIcon(void)"},
    {MIconCopy, "MIcon::MIcon(copy)"},
    {MIconCopy, "MIcon::MIcon(refer object MIcon)"},
    {MIconOfHandle, "MIcon::MIcon(int)"},
    {DestroyDrawObject, "MIcon::~MIcon(void)"},
    {MIconGetWidth, "MIcon::GetWidth(void)"},
    {MIconGetHeight, "MIcon::GetHeight(void)"},
    {MIconGetANDImage, "MIcon::GetANDImage(void)"},
    {MIconGetXORImage, "MIcon::GetXORImage(void)"},
    {MIconSetImage, "MIcon::SetImage(refer object MBmp, refer object MBmp)"},
    {MIconSave, "MIcon::Save(object String)"},
    {MIconLoad, "MIcon::Load(object String)"},
    {LoadMIcons, "LoadMIcons(object String)"},
    {LoadMIconsFromBuffer, "LoadMIconsFromBuffer(object String)"},
    {SaveMIcons, "SaveMIcons(refer object Vector, object String)"},
};

}  // namespace

ZkBindingGroup MIconBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
