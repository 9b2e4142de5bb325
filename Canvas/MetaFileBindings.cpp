// The binding records of the script class MetaFile: its constructors (a
// file, a size, a copy in two forms sharing one handler, a vector of
// handles), the shared destructor, the size, the clipboard and the files.
#include "DrawBindings.h"
#include "DrawFrame.h"
#include "MMetaFile.h"
#include "ZelkError.h"

namespace {

// Passed to every DrawPartner lookup here, and spelled like the class name in the prototypes of
// kRecords.
const char kClass[] = "MetaFile";

// Answers null when the object has no MMetaFile behind it. The handlers below test for that and
// then return with `result` untouched.
MMetaFile* MetaFileOf(VarRegister* args, int count) { return DrawPartner<MMetaFile>(Self(args, count), kClass); }


// The new MMetaFile goes straight to JoinDrawObject together with the script object and the
// context. No handler here keeps or deletes the pointer, and the class's destructor record is
// DestroyDrawObject.
void MetaFileFromFile(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new MMetaFile(Designated(args[0])), context);
}

// Width comes first, then height. Neither is range-checked here, so zero and negative numbers
// reach the MMetaFile constructor as given.
void MetaFileOfSize(VarRegister&, VarRegister* args, int count, void* context) {
  int32_t w = args[0].GetVar().GetLongNumb();
  int32_t h = args[1].GetVar().GetLongNumb();
  JoinDrawObject(Self(args, count), new MMetaFile(w, h), context);
}

// Serves both copy prototypes because each has its source in args[0]. The source is looked up
// first, so when it has no MMetaFile nothing is created or joined.
void MetaFileCopy(VarRegister&, VarRegister* args, int count, void* context) {
  MMetaFile* source = DrawPartner<MMetaFile>(args[0], kClass);
  if (!source) return;
  JoinDrawObject(Self(args, count), new MMetaFile(*source), context);
}

// [Windows metafile handle, width, height] or [enhanced-metafile handle];
// the handles stay the caller's.
void MetaFileOfHandles(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& list = Designated(args[0]);
  // Anything but a vector gives a null `items` and n = 0, which ends in the error branch without
  // an element being read.
  Variable* items = list.IsVector() ? list.GetArray() : nullptr;
  const int32_t n = items ? list.GetDim() : 0;
  // The element count alone picks the form: 3 is handle, width, height, and 1 is an enhanced
  // handle. With 0, 2 or more than 3 elements the error is raised and no MMetaFile is joined.
  if (n == 3) {
    // Going through uint32_t keeps the low 32 bits and widens them with zeros where handles have
    // 64 bits: -16 becomes 0xFFFFFFF0, with no sign extension.
    HMETAFILE handle = HMETAFILE(uint32_t(items[0].GetLongNumb()));
    int32_t w = items[1].GetLongNumb();
    int32_t h = items[2].GetLongNumb();
    JoinDrawObject(Self(args, count), new MMetaFile(handle, w, h), context);
  } else if (n == 1) {
    HENHMETAFILE handle = HENHMETAFILE(uint32_t(items[0].GetLongNumb()));
    JoinDrawObject(Self(args, count), new MMetaFile(handle), context);
  } else {
    ZelkError(ERR_WRONG_PARAMETERS);
  }
}

void MetaFileGetWidth(VarRegister& result, VarRegister* args, int count, void*) {
  if (MMetaFile* m = MetaFileOf(args, count)) SetInt(result, m->xExt());
}

void MetaFileGetHeight(VarRegister& result, VarRegister* args, int count, void*) {
  if (MMetaFile* m = MetaFileOf(args, count)) SetInt(result, m->yExt());
}

void MetaFileFromClipboard(VarRegister& result, VarRegister* args, int count, void*) {
  if (MMetaFile* m = MetaFileOf(args, count)) SetBoolean(result, m->ClipboardToMetaFile());
}

void MetaFileToClipboard(VarRegister& result, VarRegister* args, int count, void*) {
  if (MMetaFile* m = MetaFileOf(args, count)) SetBoolean(result, m->MetaFileToClipboard());
}

// Load's answer is reduced to a Boolean, so the script sees only zero or non-zero.
void MetaFileLoad(VarRegister& result, VarRegister* args, int count, void*) {
  if (MMetaFile* m = MetaFileOf(args, count)) SetBoolean(result, m->Load(Designated(args[0])) != 0);
}

void MetaFileSave(VarRegister& result, VarRegister* args, int count, void*) {
  if (MMetaFile* m = MetaFileOf(args, count)) SetBoolean(result, m->Save(Designated(args[0])) != 0);
}

// Each handler reads args in the order of its prototype's parameters, so the two must be changed
// together.
const CFuncDef kRecords[] = {
    {MetaFileFromFile, "MetaFile::MetaFile(refer object String)"},
    {MetaFileOfSize, "MetaFile::MetaFile(number, number)"},
    {MetaFileCopy, "MetaFile::MetaFile(copy)"},
    {MetaFileCopy, "MetaFile::MetaFile(refer object MetaFile)"},
    {MetaFileOfHandles, "MetaFile::MetaFile(object Vector)"},
    {DestroyDrawObject, "MetaFile::~MetaFile(void)"},
    {MetaFileGetWidth, "MetaFile::GetWidth(void)"},
    {MetaFileGetHeight, "MetaFile::GetHeight(void)"},
    {MetaFileFromClipboard, "MetaFile::ClipboardToMetaFile(void)"},
    {MetaFileToClipboard, "MetaFile::MetaFileToClipboard(void)"},
    {MetaFileLoad, "MetaFile::Load(refer object String)"},
    {MetaFileSave, "MetaFile::Save(refer object String)"},
};

}  // namespace

// The count follows from the array's size, so a record added to kRecords is included without
// another edit.
ZkBindingGroup MetaFileBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
