// The binding records of GWndToolTip: tools for rectangles of a script
// window's client area.
#include "GuiBindings.h"
#include "TooltipArgs.h"

namespace {

const char kClass[] = "GWndToolTip";

// Finds the native tooltip joined to the script object. The answer can be null, so the handlers
// test it before they call CheckTool.
GWndToolTip* NativeOf(VarRegister* args, int count) {
  return ZkPartnerOf<GWndToolTip>(tooltip_args::Self(args, count), kClass);
}

// GWndToolTip(id, window): no tool is added yet.
void Construct(VarRegister&, VarRegister* args, int count, void* context) {
  const uint32_t id = static_cast<uint32_t>(args[0].GetVar().GetLongNumb());
  HWND window = tooltip_args::WindowOfScriptWindow(args[1]);
  // With std::nothrow a failed allocation reaches JoinNew as a null pointer instead of throwing
  // through the script call.
  tooltip_args::JoinNew(args, count, context, new (std::nothrow) GWndToolTip(window, id));
}

// A new RECT object with the tool's rectangle.
void GetRect(VarRegister& result, VarRegister* args, int count, void*) {
  GWndToolTip* native = NativeOf(args, count);
  if (!native || !native->CheckTool()) return;
  RECT rect = {0, 0, 0, 0};
  // The rectangle is fetched before the script object is made, so a failure leaves the result
  // without a half-filled RECT.
  if (!native->GetRect(rect)) return;
  Processor* processor = GUIProcessor();
  if (!processor) return;
  Variable& target = tooltip_args::Target(result);
  processor->MakeInstance(target, "RECT", nullptr, 0);
  // The fields can be written only if an object was really made; here it is built directly in the
  // result's target, not in a local variable.
  if (target.GetType() != ZV_OBJECT) return;
  target("RECT", "left") = static_cast<int>(rect.left);
  target("RECT", "top") = static_cast<int>(rect.top);
  target("RECT", "right") = static_cast<int>(rect.right);
  target("RECT", "bottom") = static_cast<int>(rect.bottom);
}

void SetRect(VarRegister&, VarRegister* args, int count, void*) {
  GWndToolTip* native = NativeOf(args, count);
  if (!native || !native->CheckTool()) return;
  Variable& object = tooltip_args::Target(args[0]);
  RECT rect;
  // All four edges are copied into a native RECT before the tool is changed, so the tool gets the
  // rectangle in a single call.
  rect.left = object("RECT", "left").GetLongNumb();
  rect.top = object("RECT", "top").GetLongNumb();
  rect.right = object("RECT", "right").GetLongNumb();
  rect.bottom = object("RECT", "bottom").GetLongNumb();
  native->SetRect(rect);
}

// The signatures fix what the handlers find in args: for the constructor the ID comes first and
// the script window second.
const CFuncDef kRecords[] = {
    {Construct, "GWndToolTip::GWndToolTip(int, refer object GWnd)"},
    {GetRect, "GWndToolTip::GetRect(void)"},
    {SetRect, "GWndToolTip::SetRect(refer object RECT)"},
};

}  // namespace

ZkBindingGroup GWndToolTipBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
