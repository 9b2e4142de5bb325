// The binding records of GWnd that serve menus, icons, cursors, accelerators,
// fonts, colours, the caption and painting.
#include <string>

#include "CONTROL.h"
#include "DefaultFont.h"
#include "FONTTAB.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "WND.h"
#include "WndItems.h"
#include "ZelkError.h"
#include "platform/winlanguage.h"

namespace {

std::string TextArg(VarRegister& reg) {
  string_t<char> text;
  const char* got = GetStrArg(text, reg.GetVar());
  // A null answer becomes an empty string. The copy is needed because the characters may lie in
  // the local buffer.
  return got ? std::string(got) : std::string();
}

// The library name of the optional second argument; empty when absent.
std::string LibArg(VarRegister* args, int count) { return count > 2 ? TextArg(args[1]) : std::string(); }

// The window of a setter that waits while the window is closed: null when
// the call was queued or the object has no window (core error 43).
GWnd* OpenOrQueued(const char* name, VarRegister* args, int count) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (!CheckGUIObject(wnd)) return nullptr;
  if (!wnd->m_hWnd) {
    // The whole argument list is queued, the object included, under the script method's name. Each
    // caller must therefore pass the name used in its record.
    wnd->QueueCall(name, args, count);
    return nullptr;
  }
  return wnd;
}

// The control part of the item; GUI error 11 for no such child, 12 for a
// child that is no GUI control.
GControl* ItemPart(GWnd& wnd, VarRegister& idArg, HWND* childOut = nullptr) {
  const int32_t id = idArg.GetVar().GetLongNumb();
  HWND child = ::GetDlgItem(wnd.m_hWnd, id);
  if (!child) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return nullptr;
  }
  // Set before the part is looked up, so the handle may be filled in even when the function
  // returns null. Callers go by the part, not by the handle.
  if (childOut) *childOut = child;
  return GetControlPartChecked(wnd, CWnd::FromHandle(child));
}

// Invalidating alone would leave the painting until the message loop gets to it. UpdateWindow has
// it done at once, so the change shows even while the script keeps running.
void RepaintItem(HWND child) {
  ::InvalidateRect(child, nullptr, TRUE);
  ::UpdateWindow(child);
}

COLORREF ColourArg(VarRegister& reg) {
  // The colour is read from the object's clrf member, following a reference in it. An argument
  // without that member gives 0, which is black.
  Variable* clrf = GUIMember(reg.GetVar(), "clrf");
  return clrf ? static_cast<COLORREF>(GUIDesignated(*clrf).GetLongNumb()) : 0;
}

void ColourResult(VarRegister& result, COLORREF colour) {
  Processor* processor = GUIProcessor();
  if (!processor) return;
  VarRegister argument;
  argument = static_cast<int>(colour);
  Variable made;
  // The answer is a new ColorRef object built by the script class from the one integer, so the
  // script owns a value of its own and changing it does not recolour the window.
  processor->MakeInstance(made, "ColorRef", &argument, 1);
  result.GetVar().Move(made);
}

RECT RectArg(VarRegister& reg) {
  // Names and sides are parallel arrays and must keep the same order. A member that is missing
  // leaves its side at 0.
  const char* names[] = {"left", "top", "right", "bottom"};
  RECT rect = {0, 0, 0, 0};
  LONG* sides[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
  for (int i = 0; i < 4; ++i)
    if (Variable* field = GUIMember(reg.GetVar(), names[i])) *sides[i] = GUIDesignated(*field).GetLongNumb();
  return rect;
}

// An erase flag that is no boolean is reported and does not erase.
BOOL EraseArg(VarRegister& reg) {
  const Variable& flag = GUIDesignated(reg.GetVar());
  if (flag.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return FALSE;
  }
  return flag.IsTrue() ? TRUE : FALSE;
}

void AppendInt(Variable& vector, int32_t value) {
  Variable element;
  element = static_cast<int>(value);
  // The element is moved into the vector, so the local is not to be used after this.
  vector.vMoveAppend(element);
}

// [face, size, style, character set]; the set keeps its low 8 bits.
void MakeFontVector(Variable& out, const std::string& face, int32_t size, int32_t style, int32_t charset) {
  // Cleared first, so that a variable that already holds a value can be passed in.
  out.Clear();
  out.Init(ZV_VECTOR, static_cast<int32_t>(0));
  Variable name;
  name.Init(ZV_STRING, face.c_str());
  out.vMoveAppend(name);
  AppendInt(out, size);
  AppendInt(out, style);
  // The mask keeps the set within one byte: 460 becomes 204 and -1 becomes 255.
  AppendInt(out, charset & 0xFF);
}

// The font vector of SetFont's arguments from `first` on.
void FontArgs(Variable& out, VarRegister* args, int first, int count) {
  // The count includes the window's object. SetFont with three arguments has a count of 4, and 4 -
  // 0 is not above 4, so the set is 0; with a fourth argument the count is 5 and args[3] is read.
  // SetItemFont starts at 1 to skip the item id, so its counts are 5 and 6 and the set is args[4].
  const int32_t charset = count - first > 4 ? args[first + 3].GetVar().GetLongNumb() : 0;
  MakeFontVector(out, TextArg(args[first]), args[first + 1].GetVar().GetLongNumb(),
                 args[first + 2].GetVar().GetLongNumb(), charset);
}

// A copy of the font table's description of the handle; the GUI's default
// font otherwise, with the Cyrillic set where the system speaks Russian.
void FontDescription(VarRegister& result, HFONT font) {
  Variable copy;
  // A null handle skips the lookup and takes the default branch, just as a handle the table does
  // not know.
  if (Variable* described = font ? GFontTable::FindFontDesc(font, 0) : nullptr) {
    // Copied, because the description belongs to the table and the result is moved into the
    // script's hands.
    copy = *described;
  } else {
    const int32_t charset = GetSystemDefaultLangID() == 0x419 ? 204 : 0;
    MakeFontVector(copy, zk::gui::GetDefaultFontName(), zk::gui::GetDefaultFontSize(), 0, charset);
  }
  result.GetVar().Move(copy);
}

void WndHasMenu(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) result.SetBool(::GetMenu(wnd->m_hWnd) != 0);
}

void WndSetMenu(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  // Works on a closed window too, so it is not queued. SetMenu(name) arrives with a count of 2 and
  // gives an empty library; SetMenu(name, library) has a count of 3 and reads args[1].
  if (CheckGUIObject(wnd)) wnd->SetMenuByName(TextArg(args[0]), LibArg(args, count));
}

void WndHasContextMenu(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) result.SetBool(wnd->HasContextMenu() ? 1 : 0);
}

void WndSetContextMenu(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  // Takes the names even while the window is closed; WndHasContextMenu, however, asks an open
  // window only.
  if (CheckGUIObject(wnd)) wnd->SetContextMenuByName(TextArg(args[0]), LibArg(args, count));
}

void WndSetIcon(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (CheckGUIObject(wnd)) wnd->SetIconByName(TextArg(args[0]), LibArg(args, count));
}

void WndSetCursor(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (CheckGUIObject(wnd)) wnd->SetCursorByName(TextArg(args[0]), LibArg(args, count));
}

void WndSetAccel(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (CheckGUIObject(wnd)) wnd->SetAccelByName(TextArg(args[0]), LibArg(args, count));
}

void WndSetGlobalAccel(VarRegister&, VarRegister* args, int count, void*) {
  // Unlike WndSetAccel, this one needs the window's handle, so the call waits in the queue while
  // the window is closed.
  GWnd* wnd = OpenOrQueued("SetGlobalAccel", args, count);
  if (!wnd) return;
  // Kept in a local because the error below needs the name again after the attempt to load.
  const std::string name = TextArg(args[0]);
  if (!wnd->SetGlobalAccelTable(name, LibArg(args, count))) GUI_ERROR(GUI_CANT_LOAD_RES, name.c_str());
}

void WndGetFont(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  // The font set on the window comes first, and the window is asked by message only if there is
  // none. WM_GETFONT answers 0 for the system font, and FontDescription then describes the default
  // font.
  HFONT font = wnd->WndFont();
  if (!font) font = static_cast<HFONT>(::SendMessageA(wnd->m_hWnd, WM_GETFONT, 0, 0));
  FontDescription(result, font);
}

void WndGetItemFont(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  const int32_t id = args[0].GetVar().GetLongNumb();
  HWND child = ::GetDlgItem(wnd->m_hWnd, id);
  if (!child) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return;
  }
  // The unchecked lookup is meant here: a child that is no GUI control raises no error and is
  // still asked for its font by WM_GETFONT.
  GControl* part = GetControlPart(*wnd, CWnd::FromHandle(child));
  HFONT font = part ? part->GetFont() : HFONT(0);
  if (!font) font = static_cast<HFONT>(::SendMessageA(child, WM_GETFONT, 0, 0));
  FontDescription(result, font);
}

void WndSetFont(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenOrQueued("SetFont", args, count);
  if (!wnd) return;
  Variable font;
  FontArgs(font, args, 0, count);
  wnd->SetWndFont(font);
  // Repainted at once so that the new font shows without waiting for the next paint.
  wnd->RepaintNow();
}

void WndSetItemFont(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenOrQueued("SetItemFont", args, count);
  if (!wnd) return;
  HWND child = 0;
  GControl* part = ItemPart(*wnd, args[0], &child);
  // ItemPart has already reported the reason, so the handler only stops; the font is neither built
  // nor set.
  if (!part) return;
  Variable font;
  // The font's arguments start at 1, behind the item id.
  FontArgs(font, args, 1, count);
  part->SetRscFont(font);
  RepaintItem(child);
}

void WndGetFgColor(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) ColourResult(result, wnd->FgColor());
}

void WndSetFgColor(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenOrQueued("SetFgColor", args, count);
  if (!wnd) return;
  wnd->SetWndFgColor(ColourArg(args[0]));
  wnd->RepaintNow();
}

void WndGetBgColor(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) ColourResult(result, wnd->BgColor());
}

void WndSetBgColor(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenOrQueued("SetBgColor", args, count)) wnd->SetBgColorFromScript(ColourArg(args[0]));
}

void WndSetItemFgColor(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenOrQueued("SetItemFgColor", args, count);
  if (!wnd) return;
  HWND child = 0;
  if (GControl* part = ItemPart(*wnd, args[0], &child)) {
    // The colour is the second argument, since the item id comes first. Only the item is
    // repainted, not the whole window.
    part->SetFgColorRef(ColourArg(args[1]));
    RepaintItem(child);
  }
}

void WndSetItemBgColor(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenOrQueued("SetItemBgColor", args, count);
  if (!wnd) return;
  HWND child = 0;
  if (GControl* part = ItemPart(*wnd, args[0], &child)) {
    // Same path as the text colour: set it on the part, then repaint the child alone.
    part->SetBgColorRef(ColourArg(args[1]));
    RepaintItem(child);
  }
}

void WndGetCaption(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  std::string text;
  // A window without a caption answers an empty string instead of whatever text it may hold.
  if (wnd->HasCaption()) {
    const int length = ::GetWindowTextLengthA(wnd->m_hWnd);
    // One character more than the length, because GetWindowTextA also writes the closing zero.
    text.resize(static_cast<size_t>(length) + 1);
    // Cut back to what was really copied, since the length may be reported too large. For "Main"
    // the length is 4, the buffer gets 5, 4 are copied and the string ends with 4 characters.
    text.resize(static_cast<size_t>(::GetWindowTextA(wnd->m_hWnd, &text[0], length + 1)));
  }
  // The kind of string answered follows the window's wide-string mode.
  SetStrResult(result.GetVar(), text.c_str(), wnd->IsWString());
}

void WndSetCaption(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenOrQueued("SetCaption", args, count);
  if (!wnd) return;
  string_t<char> text;
  // The pointer may refer to the local buffer, so that buffer has to live until the caption is
  // set.
  const char* got = GetStrArg(text, GUIDesignated(args[0].GetVar()));
  wnd->SetCaptionFromScript(got);
}

void WndInvalidate(VarRegister&, VarRegister* args, int count, void*) {
  // A null rectangle means the whole client area. The window must be a real one here: with a null
  // window handle InvalidateRect would redraw every window on the screen.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) ::InvalidateRect(wnd->m_hWnd, nullptr, EraseArg(args[0]));
}

void WndInvalidateRect(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  // The rectangle is in client coordinates, as InvalidateRect takes it. A RECT of 0, 0, 100, 20
  // marks the top left strip for painting.
  const RECT rect = RectArg(args[0]);
  ::InvalidateRect(wnd->m_hWnd, &rect, EraseArg(args[1]));
}

// The region's handle is what the drawing extension's Region answers to
// GetID.
void WndInvalidateRegion(VarRegister&, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  Processor* processor = GUIProcessor();
  if (!wnd || !processor) return;
  VarRegister answer;
  // Runs a script method on the region object, so script errors can occur here; the mark taken at
  // the top catches them.
  processor->RunMethod(answer, "GetID", nullptr, 0, GUIDesignated(args[0].GetVar()));
  // Goes through an unsigned type so that a handle with its top bit set is not widened as a
  // negative number.
  const HRGN region = static_cast<HRGN>(static_cast<uint32_t>(answer.GetVar().GetLongNumb()));
  answer.Clear();
  // Must come before the call below, because InvalidateRgn takes a null region as the whole client
  // area, and a failed GetID could then redraw everything.
  if (mark.Failed()) return;
  ::InvalidateRgn(wnd->m_hWnd, region, EraseArg(args[1]));
}

void WndValidate(VarRegister&, VarRegister* args, int count, void*) {
  // Drops all pending painting of the client area; no WM_PAINT follows until something is
  // invalidated again.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) ::ValidateRect(wnd->m_hWnd, nullptr);
}

void WndValidateRect(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  const RECT rect = RectArg(args[0]);
  ::ValidateRect(wnd->m_hWnd, &rect);
}

void WndUpdate(VarRegister&, VarRegister* args, int count, void*) {
  // UpdateWindow paints at once, but only if part of the window is marked invalid; otherwise it
  // does nothing.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) ::UpdateWindow(wnd->m_hWnd);
}

void WndScroll(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  // The same rectangle is passed as the area to move and as the clip, so nothing outside it is
  // painted over. With a horizontal shift of 10, the 10 columns uncovered at the left are
  // invalidated and painted later.
  const RECT rect = RectArg(args[0]);
  ::ScrollWindow(wnd->m_hWnd, args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb(), &rect, &rect);
}

// The forms with and without a library share a handler, which tells them apart by the count. The
// three Invalidate forms have handlers of their own, because their first arguments differ in type
// and not in number alone.
const CFuncDef kRecords[] = {
    {WndHasMenu, "GWnd::HasMenu(void)"},
    {WndSetMenu, "GWnd::SetMenu(object String)"},
    {WndSetMenu, "GWnd::SetMenu(object String, object String)"},
    {WndHasContextMenu, "GWnd::HasContextMenu(void)"},
    {WndSetContextMenu, "GWnd::SetContextMenu(object String)"},
    {WndSetContextMenu, "GWnd::SetContextMenu(object String, object String)"},
    {WndSetIcon, "GWnd::SetIcon(object String)"},
    {WndSetIcon, "GWnd::SetIcon(object String, object String)"},
    {WndSetCursor, "GWnd::SetCursor(object String)"},
    {WndSetCursor, "GWnd::SetCursor(object String, object String)"},
    {WndSetAccel, "GWnd::SetAccel(object String)"},
    {WndSetAccel, "GWnd::SetAccel(object String, object String)"},
    {WndSetGlobalAccel, "GWnd::SetGlobalAccel(object String)"},
    {WndSetGlobalAccel, "GWnd::SetGlobalAccel(object String, object String)"},
    {WndGetFont, "GWnd::GetFont(void)"},
    {WndGetItemFont, "GWnd::GetItemFont(int)"},
    {WndSetFont, "GWnd::SetFont(object String, number, int)"},
    {WndSetFont, "GWnd::SetFont(object String, number, int, int)"},
    {WndSetItemFont, "GWnd::SetItemFont(int, object String, number, int)"},
    {WndSetItemFont, "GWnd::SetItemFont(int, object String, number, int, int)"},
    {WndGetFgColor, "GWnd::GetFgColor(void)"},
    {WndSetFgColor, "GWnd::SetFgColor(refer object ColorRef)"},
    {WndGetBgColor, "GWnd::GetBgColor(void)"},
    {WndSetBgColor, "GWnd::SetBgColor(refer object ColorRef)"},
    {WndSetItemFgColor, "GWnd::SetItemFgColor(int, refer object ColorRef)"},
    {WndSetItemBgColor, "GWnd::SetItemBgColor(int, refer object ColorRef)"},
    {WndGetCaption, "GWnd::GetCaption(void)"},
    {WndSetCaption, "GWnd::SetCaption(refer object BaseString)"},
    {WndInvalidate, "GWnd::Invalidate(boolean)"},
    {WndInvalidateRect, "GWnd::Invalidate(refer object RECT, boolean)"},
    {WndInvalidateRegion, "GWnd::Invalidate(refer object Region, boolean)"},
    {WndValidate, "GWnd::Validate(void)"},
    {WndValidateRect, "GWnd::Validate(refer object RECT)"},
    {WndUpdate, "GWnd::Update(void)"},
    {WndScroll, "GWnd::Scroll(refer object RECT, number, number)"},
};

}  // namespace

// The table is static, so the pointer handed out stays valid; the count is computed and needs no
// upkeep.
ZkBindingGroup GWndLookBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
