// The binding records of TwainSource. A constructor whose manager cannot be
// had reports CANT_OPEN_DRIVER "TWAIN Manager" and leaves the object joined
// but out of the message hook's set, so that its calls do nothing.
#include <string.h>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "TwainSource.h"

namespace {

// A source whose manager did not open is still joined, so the script object gets its partner
// either way; the error needs both a join that succeeded and a manager that did not open.
void NewSource(VarRegister&, VarRegister* args, int count, void* context) {
  TwainSource* source = new TwainSource(context);
  // Read before the join, so nothing here touches the source once it has been handed over.
  const bool opened = source->Opened();
  if (JoinMediaObject(Self(args, count), source, context) && !opened)
    ZMM_ERROR_TEXT(ZMM_CANT_OPEN_DRIVER, "TWAIN Manager");
}

// A connected source goes through Disconnect (WriteIni included) while its
// script object is still joined to it.
void DestroySource(VarRegister& result, VarRegister* args, int count, void* context) {
  if (count >= 1) {
    Variable& self = Self(args, count).GetVar();
    // GetZObject is asked only of a value whose type is an object or carries the pointer or refer
    // bit; for other types object stays null and Leave is skipped.
    const uint16_t type = self.GetType();
    ZObject* object = type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER)) ? self.GetZObject() : nullptr;
    // The dynamic_cast gives null for a partner of another class, so Leave runs on a TwainSource
    // only.
    if (TwainSource* source = object ? dynamic_cast<TwainSource*>(ZkPartnerOfObject(object)) : nullptr)
      source->Leave();
  }
  // Runs whether or not a source was found above, and last, because Leave needs the partner that
  // this call is about to destroy.
  DestroyMediaObject(result, args, count, context);
}

void GetNames(VarRegister& result, VarRegister* args, int count, void*) {
  TwainSource* source = ZMM_PARTNER(TwainSource, Self(args, count));
  if (!source) return;
  const std::vector<std::string> names = source->GetNames();
  // With no names the result is left untouched: the script gets no Vector at all, not an empty
  // one.
  if (names.empty()) return;
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  for (const std::string& name : names) {
    Variable item;
    // The String is sized to the name first and then filled with exactly that many bytes, so no
    // terminator is counted or copied.
    item.Init(ZV_STRING, static_cast<int32_t>(name.size()));
    if (char* data = item.GetData()) memcpy(data, name.data(), name.size());
    list.vMoveAppend(item);
  }
}

void Connect(VarRegister&, VarRegister* args, int count, void*) {
  TwainSource* source = ZMM_PARTNER(TwainSource, Self(args, count));
  if (!source) return;
  Variable& value = Designated(args[0]);
  const char* text = value.GetData();
  // Built from pointer and length, so zero bytes inside the value are kept; a value without data
  // gives an empty name, which still goes to Connect.
  const std::string name(text ? text : "", text ? static_cast<size_t>(value.GetLen()) : 0);
  if (!source->Connect(name)) ZMM_ERROR_TEXT(ZMM_CANT_OPEN_DRIVER, name.c_str());
}

void Disconnect(VarRegister&, VarRegister* args, int count, void*) {
  if (TwainSource* source = ZMM_PARTNER(TwainSource, Self(args, count))) source->Disconnect();
}

// Shared body of the two dialog handlers, which differ only in embed. Each passes its own
// __LINE__, so OpenWindowOf receives the line of the handler that was called. Without a window the
// source is not asked to open anything.
void OpenWith(VarRegister* args, int count, void* context, bool embed, int32_t line) {
  TwainSource* source = ZMM_PARTNER(TwainSource, Self(args, count));
  if (!source) return;
  HWND window = OpenWindowOf(args[0], context, line, __FILE__);
  if (window) source->OpenDialog(window, embed);
}

void OpenDialog(VarRegister&, VarRegister* args, int count, void* context) {
  OpenWith(args, count, context, false, __LINE__);
}

void OpenChildDialog(VarRegister&, VarRegister* args, int count, void* context) {
  OpenWith(args, count, context, true, __LINE__);
}

void CloseDialog(VarRegister&, VarRegister* args, int count, void*) {
  if (TwainSource* source = ZMM_PARTNER(TwainSource, Self(args, count))) source->CloseDialog();
}

void GetDialogRect(VarRegister& result, VarRegister* args, int count, void* context) {
  TwainSource* source = ZMM_PARTNER(TwainSource, Self(args, count));
  RECT rect = {};
  Processor* processor = MediaProcessor(context);
  // The source is asked for its rectangle only when both it and the processor exist; if any of the
  // three tests fails, the result stays as it was.
  if (!source || !processor || !source->GetDialogRect(rect)) return;
  Variable made;
  processor->MakeInstance(made, "RECT", nullptr, 0);
  if (made.GetType() != ZV_OBJECT) return;
  made("RECT", "left") = static_cast<int>(rect.left);
  made("RECT", "top") = static_cast<int>(rect.top);
  made("RECT", "right") = static_cast<int>(rect.right);
  made("RECT", "bottom") = static_cast<int>(rect.bottom);
  // The result is replaced only after all four fields are set, so an instance that could not be
  // made leaves the old value in place.
  result.GetVar().Clear();
  result.GetVar().Move(made);
}

// A RECT with left 10, top 20, right 300, bottom 200 asks for position (10, 20) and a size of 300
// by 200, not for a right edge at 300.
void SetDialogRect(VarRegister&, VarRegister* args, int count, void*) {
  TwainSource* source = ZMM_PARTNER(TwainSource, Self(args, count));
  if (!source) return;
  Variable& rect = Designated(args[0]);
  if (rect.GetType() != ZV_OBJECT) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  // right and bottom are the width and the height here.
  source->SetDialogRect(rect("RECT", "left").GetLongNumb(), rect("RECT", "top").GetLongNumb(),
                        rect("RECT", "right").GetLongNumb(), rect("RECT", "bottom").GetLongNumb());
}

const CFuncDef kRecords[] = {
    {NewSource, "TwainSource::TwainSource(void)"},
    {DestroySource, "TwainSource::~TwainSource(void)"},
    {GetNames, "TwainSource::GetNames(void)"},
    {Connect, "TwainSource::Connect(object String)"},
    {Disconnect, "TwainSource::Disconnect(void)"},
    {OpenDialog, "TwainSource::OpenDialog(refer object GWnd)"},
    {OpenChildDialog, "TwainSource::OpenChildDialog(refer object GWnd)"},
    {CloseDialog, "TwainSource::CloseDialog(void)"},
    {GetDialogRect, "TwainSource::GetDialogRect(void)"},
    {SetDialogRect, "TwainSource::SetDialogRect(refer object RECT)"},
};

}  // namespace

// The count is computed from the array, so a new record in kRecords needs no change here.
ZkBindingGroup TwainSourceBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
