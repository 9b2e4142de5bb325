// Binding records of MCursor and the CUR file functions: the constructors
// (default, a copy in two forms sharing one handler; there is none from a
// cursor handle), the shared destructor, size and images, SetImage with the
// mask first, the hot spot, Save and Load, and LoadMCursors,
// LoadMCursorsFromBuffer and SaveMCursors. A CUR file that cannot be opened
// reports error 54 (from the reader); the rest of the file's fate is not
// reported.
#include <string>

#include "DrawBindings.h"
#include "DrawFrame.h"
#include "IconBindingSupport.h"
#include "MBmp.h"
#include "MCursor.h"

using namespace drawlib;

namespace {

struct CursorTraits {
  using Native = MCursor;
  static constexpr const char* kClass = "MCursor";
  static bool Read(const char* path, std::vector<std::unique_ptr<MCursor>>* cursors) {
    return ReadCursorFile(path, cursors);
  }
  static bool Parse(const BYTE* bytes, size_t length, std::vector<std::unique_ptr<MCursor>>* cursors) {
    return ParseCursorBuffer(bytes, length, cursors);
  }
  static int Write(const char* path, const std::vector<MCursor*>& cursors) { return WriteCursorFile(path, cursors); }
};

using Cursor = IconImageHandlers<CursorTraits>;

void MCursorGetXHot(VarRegister& result, VarRegister* args, int count, void*) {
  if (MCursor* cursor = Cursor::Of(args, count)) SetInt(result, cursor->GetXHot());
}

void MCursorGetYHot(VarRegister& result, VarRegister* args, int count, void*) {
  if (MCursor* cursor = Cursor::Of(args, count)) SetInt(result, cursor->GetYHot());
}

void MCursorSetXYHot(VarRegister&, VarRegister* args, int count, void*) {
  if (MCursor* cursor = Cursor::Of(args, count))
    cursor->SetXYHot(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
}

const CFuncDef kRecords[] = {
    {Cursor::Default, "MCursor::MCursor(void)"},
    {Cursor::Copy, "MCursor::MCursor(copy)"},
    {Cursor::Copy, "MCursor::MCursor(refer object MCursor)"},
    {DestroyDrawObject, "MCursor::~MCursor(void)"},
    {Cursor::GetWidth, "MCursor::GetWidth(void)"},
    {Cursor::GetHeight, "MCursor::GetHeight(void)"},
    {Cursor::GetANDImage, "MCursor::GetANDImage(void)"},
    {Cursor::GetXORImage, "MCursor::GetXORImage(void)"},
    {Cursor::SetImage, "MCursor::SetImage(refer object MBmp, refer object MBmp)"},
    {MCursorGetXHot, "MCursor::GetXHot(void)"},
    {MCursorGetYHot, "MCursor::GetYHot(void)"},
    {MCursorSetXYHot, "MCursor::SetXYHot(number, number)"},
    {Cursor::Save, "MCursor::Save(object String)"},
    {Cursor::Load, "MCursor::Load(object String)"},
    {Cursor::LoadAll, "LoadMCursors(object String)"},
    {Cursor::LoadAllFromBuffer, "LoadMCursorsFromBuffer(object String)"},
    {Cursor::SaveAll, "SaveMCursors(refer object Vector, object String)"},
};

}  // namespace

ZkBindingGroup MCursorBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
