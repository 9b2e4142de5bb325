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

const char kClass[] = "MCursor";

MCursor* CursorOf(VarRegister* args, int count) { return DrawPartner<MCursor>(Self(args, count), kClass); }

void MCursorDefault(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new MCursor, context);
}

void MCursorCopy(VarRegister&, VarRegister* args, int count, void* context) {
  MCursor* source = DrawPartner<MCursor>(args[0], kClass);
  if (!source) return;
  JoinDrawObject(Self(args, count), new MCursor(*source), context);
}

void MCursorGetWidth(VarRegister& result, VarRegister* args, int count, void*) {
  if (MCursor* cursor = CursorOf(args, count)) SetInt(result, cursor->Width());
}

void MCursorGetHeight(VarRegister& result, VarRegister* args, int count, void*) {
  if (MCursor* cursor = CursorOf(args, count)) SetInt(result, cursor->Height());
}

void MCursorGetANDImage(VarRegister& result, VarRegister* args, int count, void* context) {
  MCursor* cursor = CursorOf(args, count);
  if (MBmp* image = cursor ? cursor->GetANDImage() : nullptr) MakeDrawResult(context, ResultTarget(result), "MBmp", image);
}

void MCursorGetXORImage(VarRegister& result, VarRegister* args, int count, void* context) {
  MCursor* cursor = CursorOf(args, count);
  if (MBmp* image = cursor ? cursor->GetXORImage() : nullptr) MakeDrawResult(context, ResultTarget(result), "MBmp", image);
}

// Both bitmaps are looked at before anything changes.
void MCursorSetImage(VarRegister&, VarRegister* args, int count, void*) {
  MCursor* cursor = CursorOf(args, count);
  if (!cursor) return;
  MBmp* images[2];
  for (int i = 0; i < 2; ++i) {
    images[i] = DrawArgument<MBmp>(args[i]);
    if (GetErrorStatus()) return;
    if (!images[i]) {
      ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "MBmp");
      return;
    }
  }
  cursor->SetImage(*images[0], *images[1]);
}

void MCursorGetXHot(VarRegister& result, VarRegister* args, int count, void*) {
  if (MCursor* cursor = CursorOf(args, count)) SetInt(result, cursor->GetXHot());
}

void MCursorGetYHot(VarRegister& result, VarRegister* args, int count, void*) {
  if (MCursor* cursor = CursorOf(args, count)) SetInt(result, cursor->GetYHot());
}

void MCursorSetXYHot(VarRegister&, VarRegister* args, int count, void*) {
  if (MCursor* cursor = CursorOf(args, count))
    cursor->SetXYHot(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
}

void MCursorSave(VarRegister&, VarRegister* args, int count, void*) {
  MCursor* cursor = CursorOf(args, count);
  std::string path;
  if (cursor && ArgumentPath(args[0], &path)) cursor->Save(path.c_str());
}

void MCursorLoad(VarRegister&, VarRegister* args, int count, void*) {
  MCursor* cursor = CursorOf(args, count);
  std::string path;
  if (cursor && ArgumentPath(args[0], &path)) cursor->Load(path.c_str());
}

void LoadMCursors(VarRegister& result, VarRegister* args, int, void* context) {
  std::string path;
  if (!ArgumentPath(args[0], &path)) return;
  std::vector<std::unique_ptr<MCursor>> cursors;
  if (ReadCursorFile(path.c_str(), &cursors)) NativesToVector(result, context, kClass, cursors);
}

void LoadMCursorsFromBuffer(VarRegister& result, VarRegister* args, int, void* context) {
  std::string bytes;
  if (!ArgumentBytes(args[0], &bytes)) return;
  std::vector<std::unique_ptr<MCursor>> cursors;
  if (ParseCursorBuffer(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &cursors))
    NativesToVector(result, context, kClass, cursors);
}

void SaveMCursors(VarRegister& result, VarRegister* args, int, void*) {
  std::vector<MCursor*> cursors;
  std::string path;
  const bool written = VectorNatives(args[0], kClass, &cursors) && ArgumentPath(args[1], &path) &&
                       WriteCursorFile(path.c_str(), cursors) != 0;
  SetBoolean(result, written);
}

const CFuncDef kRecords[] = {
    {MCursorDefault, "MCursor::MCursor(void)"},
    {MCursorCopy, "MCursor::MCursor(copy)"},
    {MCursorCopy, "MCursor::MCursor(refer object MCursor)"},
    {DestroyDrawObject, "MCursor::~MCursor(void)"},
    {MCursorGetWidth, "MCursor::GetWidth(void)"},
    {MCursorGetHeight, "MCursor::GetHeight(void)"},
    {MCursorGetANDImage, "MCursor::GetANDImage(void)"},
    {MCursorGetXORImage, "MCursor::GetXORImage(void)"},
    {MCursorSetImage, "MCursor::SetImage(refer object MBmp, refer object MBmp)"},
    {MCursorGetXHot, "MCursor::GetXHot(void)"},
    {MCursorGetYHot, "MCursor::GetYHot(void)"},
    {MCursorSetXYHot, "MCursor::SetXYHot(number, number)"},
    {MCursorSave, "MCursor::Save(object String)"},
    {MCursorLoad, "MCursor::Load(object String)"},
    {LoadMCursors, "LoadMCursors(object String)"},
    {LoadMCursorsFromBuffer, "LoadMCursorsFromBuffer(object String)"},
    {SaveMCursors, "SaveMCursors(refer object Vector, object String)"},
};

}  // namespace

ZkBindingGroup MCursorBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
