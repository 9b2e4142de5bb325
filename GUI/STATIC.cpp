/*
 * Carries a label between its script description and a live Static control. Creation turns
 * HasBorder and TextAlign into window style bits, and GetRsc reads the fields back from the
 * control, so no copy is kept that could fall out of step. The value is the window text, read and
 * replaced through the window handle.
 */
#include "STATIC.h"

#include <string.h>

#include <vector>

#include "GUICORE.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

// The alignment words and their styles; "left" is SS_LEFT, no bit at all.
const struct {
  const char* word;
  DWORD style;
} kAlignments[] = {{"left", SS_LEFT}, {"center", SS_CENTER}, {"right", SS_RIGHT}};

// Registered when the class is linked in, so that windows make labels.
const bool kRegistered = RegisterItemMaker("FrmText", MakeGStatic) &&
                         RegisterTemplateControlMaker("Static", ButtonTypes::kAny, MakeGStatic);

}  // namespace

GStatic::GStatic() { SetWnd(this); }

const char* GStatic::GetWndClassName() { return "Static"; }

const char* GStatic::GetFrmClassName() { return "FrmText"; }

DWORD GStatic::GetRscStyle(Variable& description) {
  DWORD style = GControl::GetRscStyle(description);
  if (GUIReadBool(description, "HasBorder")) style |= WS_BORDER;
  Variable* field = GUIMember(description, "TextAlign");
  if (!field || GUIDesignated(*field).GetType() == ZV_EMPTY) return style;
  const Variable& align = GUIDesignated(*field);
  const char* word = align.IsString() ? align.GetData() : nullptr;
  // A TextAlign that is no string leaves the word null, matches nothing and ends in the error, as
  // an unknown word does. The border chosen above is kept in either case.
  for (const auto& a : kAlignments)
    if (word && strcmp(word, a.word) == 0) return style | a.style;
  ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "TextAlign");
  return style;
}

const char* GStatic::AlignWord(DWORD style) {
  // SS_LEFT is 0 and cannot be tested for, so left is what remains when neither bit is set.
  if (style & SS_CENTER) return "center";
  if (style & SS_RIGHT) return "right";
  return "left";
}

void GStatic::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  HWND hwnd = GetSafeHwnd();
  if (!hwnd) return;
  if (Variable* field = GUIMember(description, "HasBorder")) {
    field->Clear();
    field->SetBool(IsClientEdge());
  }
  GetWndText(description);
  if (Variable* field = GUIMember(description, "TextAlign")) {
    field->Clear();
    *field = AlignWord(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)));
  }
}

void GStatic::GetValue(Variable& result) {
  HWND hwnd = GetSafeHwnd();
  const int length = hwnd ? GetWindowTextLengthA(hwnd) : 0;
  // One byte more than the length holds the closing zero; without a window the buffer is that
  // single zero and the result is an empty text.
  std::vector<char> buffer(static_cast<size_t>(length + 1), 0);
  if (hwnd) GetWindowTextA(hwnd, buffer.data(), static_cast<int>(buffer.size()));
  StoreText(result, buffer.data());
}

void GStatic::SetValue(Variable& value) {
  const Variable& items = GUIDesignated(value);
  if (items.GetType() == ZV_VECTOR && items.GetDim() == 2 && items.GetArray()) {
    Variable& text = items.GetArray()[1];
    const Variable& shown = GUIDesignated(text);
    if (IsTextArg(text) || IsNumberType(shown.GetType())) {
      string_t<char> scratch;
      // A text id that names no text leaves the label as it was.
      if (const char* got = GetStrArg(scratch, text)) {
        // Without a window the text is dropped and no error is raised.
        if (GetSafeHwnd()) SetWindowText(got);
        return;
      }
    }
  }
  ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
}

// The window's end deletes the object, so it must have been made with new.
void GStatic::PostNcDestroy() { delete this; }

GControl* MakeGStatic() { return new GStatic; }
