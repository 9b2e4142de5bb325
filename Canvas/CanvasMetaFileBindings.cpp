// The binding records of the Canvas methods of the metafile target:
// recording into a MetaFile, showing and stretching one, and playing it.
// None sets a result; a canvas or metafile without its native object
// reports error 43 with this file's position.
#include "DrawBindings.h"
#include "DrawContext.h"
#include "DrawFrame.h"
#include "MMetaFile.h"
#include "ZelkError.h"

namespace {

Canvas* ContextAt(VarRegister* args, int count, int line) {
  return DrawPartnerAt<Canvas>(Self(args, count), line, __FILE__);
}

// The canvas and the metafile argument, or false after error 40 or 43.
bool Targets(VarRegister* args, int count, int line, Canvas*& c, MMetaFile*& metafile) {
  const ErrorMark mark;
  c = ContextAt(args, count, line);
  if (!c) return false;
  metafile = DrawArgument<MMetaFile>(args[0]);
  if (!metafile) {
    if (!mark.Failed()) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, line, __FILE__, nullptr);
    return false;
  }
  return true;
}

void OpenMetaFile(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c;
  MMetaFile* m;
  if (Targets(args, count, __LINE__, c, m)) c->OpenMetaFile(*m);
}

void CloseMetaFile(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = ContextAt(args, count, __LINE__)) c->CloseMetaFile();
}

void StretchMetaFile(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c;
  MMetaFile* m;
  if (Targets(args, count, __LINE__, c, m)) c->Stretch(*m, RectFromObject(*args[1].GetVar().FollowIndirect()));
}

void ShowMetaFile(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c;
  MMetaFile* m;
  if (!Targets(args, count, __LINE__, c, m)) return;
  c->Show(*m, args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb());
}

void PlayMetaFile(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c;
  MMetaFile* m;
  if (Targets(args, count, __LINE__, c, m)) c->Play(*m);
}

const CFuncDef kRecords[] = {
    {OpenMetaFile, "Canvas::OpenMetaFile(refer object MetaFile)"},
    {CloseMetaFile, "Canvas::CloseMetaFile(void)"},
    {StretchMetaFile, "Canvas::Stretch(refer object MetaFile, refer object RECT)"},
    {ShowMetaFile, "Canvas::Show(refer object MetaFile, number, number)"},
    {PlayMetaFile, "Canvas::Play(refer object MetaFile)"},
};

}  // namespace

ZkBindingGroup CanvasMetaFileBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
