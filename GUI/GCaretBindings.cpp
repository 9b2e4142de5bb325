// The binding records of GCaret: the one script caret, made for an open
// script window, moved, shown and hidden.
#include <new>

#include "CARET.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "WND.h"

namespace {

const char kClass[] = "GCaret";

// Width, height, window: the handler's object is joined to a new caret,
// a refused one (no window) when another caret lives or the window is not
// open.
void Construct(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 4) return;
  ZObject* object = ZkHandlerObject(args[count - 1], kClass);
  if (!object) return;
  GCaret* caret = new (std::nothrow) GCaret();
  if (!caret) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  if (GCaret::CaretCount != 0) {
    GUI_ERROR(GUI_CARET_MAY_BE_ONLY_ONE, nullptr);
  } else if (GWnd* window = OpenGWndOf(args[2])) {
    caret->Create(window->m_hWnd, args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
  }
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  caret->Join(&args[count - 1].GetVar(), caret);
}

GCaret* Self(VarRegister* args, int count) {
  return count > 0 ? ZkPartnerOf<GCaret>(args[count - 1], kClass) : nullptr;
}

void GetPos(VarRegister& result, VarRegister* args, int count, void*) {
  if (!Self(args, count)) return;
  POINT at = {0, 0};
  ::GetCaretPos(&at);
  Variable& pos = result.GetTemp();
  pos.Clear();
  pos.Init(ZV_VECTOR, 2);
  if (pos.GetDim() != 2) return;
  pos.GetArray()[0] = static_cast<int32_t>(at.x);
  pos.GetArray()[1] = static_cast<int32_t>(at.y);
}

void SetPos(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 3 && Self(args, count)) ::SetCaretPos(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
}

void Show(VarRegister&, VarRegister* args, int count, void*) {
  if (GCaret* caret = Self(args, count)) caret->Show();
}

void Hide(VarRegister&, VarRegister* args, int count, void*) {
  if (GCaret* caret = Self(args, count)) caret->Hide();
}

const CFuncDef kRecords[] = {
    {Construct, "GCaret::GCaret(number, number, refer object GWnd)"},
    {GUICopyConstructorHandler, "GCaret::GCaret(copy)"},
    {GUIDeleteJoinedHandler, "GCaret::~GCaret(void)"},
    {GetPos, "GCaret::GetPos(void)"},
    {SetPos, "GCaret::SetPos(number, number)"},
    {Show, "GCaret::Show(void)"},
    {Hide, "GCaret::Hide(void)"},
};

}  // namespace

ZkBindingGroup GCaretBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
