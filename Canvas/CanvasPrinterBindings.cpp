// Binding records of the Canvas records of the printer target (OpenPrinter, pages, EnumPrinters).
//
// Every handler finds its context through the last argument (errors 40 and
// 43 "Canvas"), except SetPageSize, whose error 43 carries this file's
// source position. The four OpenPrinter forms without a window share one
// handler, which tells them apart by the number of arguments and, for two,
// by whether the first is a string.
#include <string>

#include "DrawBindings.h"
#include "DrawContext.h"
#include "DrawFrame.h"
#include "Processor.h"
#include "ZelkArgs.h"

namespace {

const char kCanvas[] = "Canvas";

// The object the method was called on sits in the last register, after the script's own arguments.
// On null the handlers below return at once and leave their result untouched.
Canvas* Context(VarRegister* args, int count) { return DrawPartner<Canvas>(Self(args, count), kCanvas); }

int32_t Int(VarRegister& reg) { return reg.GetVar().GetLong(); }

// Accepts a plain text type, or an object whose class is String or inherits from it. The class is
// asked for only once the value is known to be an object.
bool IsText(const Variable& value) {
  const uint16_t type = value.GetType();
  if (IsTextType(type)) return true;
  if (type != ZV_OBJECT) return false;
  return value.GetClassID() == CID_STRING || value.IsInheritFrom(CID_STRING);
}

// A boolean argument; anything else reports error 73 and counts as false.
bool Boolean(VarRegister& reg) {
  Variable& value = *reg.GetVar().FollowIndirect();
  if (value.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return false;
  }
  return value.IsTrue() != 0;
}

void OpenPrinter(VarRegister& result, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  // The count includes the canvas itself: OpenPrinter(1, true) arrives with count 3, so given is
  // 2.
  const int given = count - 1;
  int opened = 0;
  // Testing the number first matters: with no script arguments, args[0] is the canvas register and
  // not a parameter.
  if (given == 2 && IsText(*args[0].GetVar().FollowIndirect())) {
    int length = 0;
    Variable scratch;
    const char* text = ConvertParamToString(scratch, args[0], length, 0);
    // The name is copied by its length before scratch is cleared, because the text may live in
    // scratch. A null or empty text becomes an empty name.
    std::string name = text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
    scratch.Clear();
    opened = c->OpenPrinter(name.c_str(), Int(args[1]));
  } else {
    // Missing arguments fall back to orientation 0 and no dialog. A second argument that is not
    // boolean reports its error, yet the printer is still opened, without the dialog.
    const int32_t orientation = given >= 1 ? Int(args[0]) : 0;
    const bool dialog = given >= 2 ? Boolean(args[1]) : false;
    opened = c->OpenPrinter(orientation, dialog, 0);
  }
  SetBoolean(result, opened != 0);
}

void OpenPrinterOwned(VarRegister& result, VarRegister* args, int count, void* context) {
  Canvas* c = Context(args, count);
  if (!c) return;
  HWND owner = 0;
  if (Processor* processor = HandlerProcessor(context)) {
    VarRegister answer;
    // The window handle comes from running the GWnd object's own GetID method. Without a processor
    // the owner stays 0 and the call below still goes ahead.
    processor->RunMethodAsIs(answer, "GetID", nullptr, 0, *args[1].GetVar().FollowIndirect());
    // Going through uint32_t keeps the low 32 bits and prevents sign extension: -1 becomes
    // 0xFFFFFFFF.
    owner = static_cast<HWND>(static_cast<uint32_t>(answer.GetVar().GetLongNumb()));
    answer.Clear();
  }
  SetBoolean(result, c->OpenPrinter(Int(args[0]), true, owner) != 0);
}

void EnumPrinters(VarRegister& result, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  bool defaultKnown = true;
  std::vector<std::pair<std::string, bool>> printers = c->ListPrinters(defaultKnown);
  // An unknown default printer reports an error but does not stop the listing.
  if (!defaultKnown) ZelkError(ERR_OUT_OF_MEMORY);
  Variable& list = ResultTarget(result);
  // The result is a vector of two-element vectors, name first and default flag second. With no
  // printers it stays an empty vector.
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  for (const auto& printer : printers) {
    Variable pair;
    pair.Init(ZV_VECTOR, static_cast<int32_t>(0));
    Variable name;
    name.Init(ZV_STRING, printer.first.c_str());
    // Order of appending fixes the positions that scripts index, so the name must go in before the
    // flag.
    pair.vMoveAppend(name);
    Variable isDefault;
    isDefault.SetBool(printer.second ? 1 : 0);
    pair.vMoveAppend(isDefault);
    list.vMoveAppend(pair);
  }
}

void StartPage(VarRegister& result, VarRegister* args, int count, void*) {
  // Only a positive return counts as success; zero and negative codes both give false.
  if (Canvas* c = Context(args, count)) SetBoolean(result, c->StartPage() > 0);
}

void EndPage(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetBoolean(result, c->EndPage() > 0);
}

void IsRunPage(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetBoolean(result, c->IsRunPage());
}

void GetPageOrient(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetInt(result, c->GetPageOrient());
}

void SetPageSize(VarRegister&, VarRegister* args, int count, void*) {
  // __LINE__ has to be expanded here, in the handler, for the error to point at this place.
  if (Canvas* c = DrawPartnerAt<Canvas>(Self(args, count), __LINE__, __FILE__)) c->SetPageSize(Int(args[0]), Int(args[1]));
}

void DlgPageSetup(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetBoolean(result, c->SetupPage());
}

void ClosePrinter(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->ClosePrinter();
}

// Each signature fixes which args index a handler reads, so the two must change together. The GWnd
// form also takes two arguments but needs its own handler, since the shared one would read the
// window as a boolean.
const CFuncDef kRecords[] = {
    {OpenPrinter, "Canvas::OpenPrinter(void)"},
    {OpenPrinter, "Canvas::OpenPrinter(int)"},
    {OpenPrinter, "Canvas::OpenPrinter(refer object String, int)"},
    {OpenPrinter, "Canvas::OpenPrinter(int, boolean)"},
    {OpenPrinterOwned, "Canvas::OpenPrinter(int, refer object GWnd)"},
    {EnumPrinters, "Canvas::EnumPrinters(void)"},
    {StartPage, "Canvas::StartPage(void)"},
    {EndPage, "Canvas::EndPage(void)"},
    {IsRunPage, "Canvas::IsRunPage(void)"},
    {GetPageOrient, "Canvas::GetPageOrient(void)"},
    {SetPageSize, "Canvas::SetPageSize(int, int)"},
    {DlgPageSetup, "Canvas::DlgPageSetup(void)"},
    {ClosePrinter, "Canvas::ClosePrinter(void)"},
};

}  // namespace

// The group points at the static table, which outlives every caller, and its count follows the
// table's size.
ZkBindingGroup CanvasPrinterBindings() { return {kRecords, int(sizeof kRecords / sizeof kRecords[0])}; }
