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

struct IconTraits {
  using Native = MIcon;
  static constexpr const char* kClass = "MIcon";
  static bool Read(const char* path, std::vector<std::unique_ptr<MIcon>>* icons) { return ReadIconFile(path, icons); }
  static bool Parse(const BYTE* bytes, size_t length, std::vector<std::unique_ptr<MIcon>>* icons) {
    return ParseIconBuffer(bytes, length, icons);
  }
  static int Write(const char* path, const std::vector<MIcon*>& icons) { return WriteIconFile(path, icons); }
};

using Icon = IconImageHandlers<IconTraits>;

void MIconOfHandle(VarRegister&, VarRegister* args, int count, void* context) {
  HICON handle = reinterpret_cast<HICON>(static_cast<uintptr_t>(static_cast<uint32_t>(args[0].GetVar().GetLongNumb())));
  JoinDrawObject(Self(args, count), new MIcon(handle), context);
}

const CFuncDef kRecords[] = {
    {Icon::Default, "MIcon::MIcon(void)"},
    {Icon::Copy, "MIcon::MIcon(copy)"},
    {Icon::Copy, "MIcon::MIcon(refer object MIcon)"},
    {MIconOfHandle, "MIcon::MIcon(int)"},
    {DestroyDrawObject, "MIcon::~MIcon(void)"},
    {Icon::GetWidth, "MIcon::GetWidth(void)"},
    {Icon::GetHeight, "MIcon::GetHeight(void)"},
    {Icon::GetANDImage, "MIcon::GetANDImage(void)"},
    {Icon::GetXORImage, "MIcon::GetXORImage(void)"},
    {Icon::SetImage, "MIcon::SetImage(refer object MBmp, refer object MBmp)"},
    {Icon::Save, "MIcon::Save(object String)"},
    {Icon::Load, "MIcon::Load(object String)"},
    {Icon::LoadAll, "LoadMIcons(object String)"},
    {Icon::LoadAllFromBuffer, "LoadMIconsFromBuffer(object String)"},
    {Icon::SaveAll, "SaveMIcons(refer object Vector, object String)"},
};

}  // namespace

ZkBindingGroup MIconBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
