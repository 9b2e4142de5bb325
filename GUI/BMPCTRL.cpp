/*
 * Shows one image object in a child window and exchanges its settings with a script description.
 * SetRsc takes the flags and alignment words, InitFromRsc or SetValue supplies the image, and
 * GetRsc writes the settings back. On WM_PAINT, Paint clips to the area inside the border,
 * DrawImage asks the image's script methods for its handle and size, and ImageRect places it. The
 * drawn rectangle then leaves the clip region, so the background fill that follows touches just
 * the remainder and the picture does not flicker.
 */
#include "BMPCTRL.h"

#include <string.h>

#include <string>
#include <vector>

#include "FrmWND.h"
#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "HatchBrush.h"
#include "Processor.h"
#include "Token.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

// Null stands for both an empty value and one that is no string, so callers test the pointer
// before comparing.
const char* Word(const Variable& value) {
  const Variable& v = GUIDesignated(value);
  return v.GetType() != ZV_EMPTY && v.IsString() ? v.GetData() : nullptr;
}

// Takes an alignment word of the three into `field`; another value is
// error 3 and leaves the field empty. An absent or empty one is no error.
void ReadAlign(Variable& field, Variable& description, const char* name, const char* const words[3]) {
  // Cleared first, so that a second description without this member does not keep the earlier
  // word.
  field.Clear();
  Variable* member = GUIMember(description, name);
  if (!member || GUIDesignated(*member).GetType() == ZV_EMPTY) return;
  const char* word = Word(*member);
  for (int i = 0; i < 3; ++i)
    if (word && strcmp(word, words[i]) == 0) {
      field = words[i];
      return;
    }
  ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, name);
}

const char* const kVertical[3] = {"top", "center", "bottom"};
const char* const kHorizontal[3] = {"left", "center", "right"};

// The start of a length placed in [low, high) by the word: the first
// word at the low side, "center" in the middle, anything else at the high side.
int Place(const Variable& align, const char* lowWord, int low, int high, int length) {
  // The added 1 rounds an odd remainder up: a length of 10 centred in [0, 25) starts at (25 - 10 +
  // 1) * 0.5 = 8.
  const char* word = Word(align);
  if (word && strcmp(word, lowWord) == 0) return low;
  if (word && strcmp(word, "center") == 0) return static_cast<int>((low + high - length + 1) * 0.5);
  return high - length;
}

// Polyline leaves out its last point, so the lists in SunkenFrame end one pixel beyond the last
// one wanted. The old pen goes back before the delete, because a pen still selected into a DC must
// not be deleted.
void Line(HDC dc, COLORREF color, const POINT* points, int count) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points, count);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The sunken frame of the buttons' painting: two pixels deep, drawn as at
// least 4 x 4.
void SunkenFrame(HDC dc, const RECT& f) {
  const int l = f.left, t = f.top;
  const int r = f.right - f.left < 4 ? l + 4 : f.right;
  const int b = f.bottom - f.top < 4 ? t + 4 : f.bottom;
  // In a 10 x 10 frame at the origin this runs from (8,0) over (0,0) down to (0,8), and outerDark
  // from (0,9) over (9,9) up to (9,0), so the corners are not drawn twice.
  const POINT outerLight[] = {{r - 2, t}, {l, t}, {l, b - 1}};
  const POINT innerLight[] = {{r - 3, t + 1}, {l + 1, t + 1}, {l + 1, b - 2}};
  const POINT outerDark[] = {{l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1}};
  const POINT innerDark[] = {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t}};
  // The upper and left edges take the shadow colours and the lower and right ones the highlights,
  // which makes the frame look sunken.
  Line(dc, GetSysColor(COLOR_BTNSHADOW), outerLight, 3);
  Line(dc, GetSysColor(COLOR_3DDKSHADOW), innerLight, 3);
  Line(dc, GetSysColor(COLOR_BTNHIGHLIGHT), outerDark, 3);
  Line(dc, GetSysColor(COLOR_3DLIGHT), innerDark, 3);
}

// Runs a script method of the image; false when it failed.
bool Ask(Variable& object, const char* name, VarRegister& result) {
  // Taken before the call, so that an error raised while the method runs counts as failure even if
  // RunMethod answers 0.
  const ErrorMark mark;
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  // Saving and restoring must stay paired around the call, so no return may come between them.
  processor->SaveRegister();
  const int answer = processor->RunMethod(result, name, nullptr, 0, object);
  processor->RestoreRegister();
  return answer == 0 && !mark.Failed();
}

// Clears ok on failure but does not set it on success, so a caller can start with true, ask
// several questions and test once.
int32_t AskNumber(Variable& object, const char* name, bool& ok) {
  VarRegister result;
  if (!Ask(object, name, result)) {
    ok = false;
    return 0;
  }
  return GUIDesignated(result.GetVar()).GetLongNumb();
}

// The logical palette of the colours an image that is no true-colour
// picture answers; 0 for a true-colour one.
HPALETTE ImagePalette(Variable& object) {
  VarRegister rgb;
  if (!Ask(object, "IsRGBBitmap", rgb)) return 0;
  if (GUIDesignated(rgb.GetVar()).GetLongNumb()) return 0;
  VarRegister colours;
  if (!Ask(object, "GetRGBPalette", colours)) return 0;
  const Variable& list = GUIDesignated(colours.GetVar());
  if (list.GetType() != ZV_VECTOR || list.GetDim() <= 0 || !list.GetArray()) return 0;
  // A longer list is cut to 256 colours.
  const int count = list.GetDim() > 256 ? 256 : list.GetDim();
  std::vector<unsigned char> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count), 0);
  LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  for (int i = 0; i < count; ++i) {
    COLORREF clrf = 0;
    // Red sits in the low byte: a clrf of 0x332211 gives red 0x11, green 0x22 and blue 0x33. An
    // element without the field becomes black.
    if (Variable* field = GUIMember(list.GetArray()[i], "clrf")) clrf = static_cast<COLORREF>(GUIDesignated(*field).GetLongNumb());
    palette->palPalEntry[i].peRed = static_cast<BYTE>(clrf & 0xFF);
    palette->palPalEntry[i].peGreen = static_cast<BYTE>((clrf >> 8) & 0xFF);
    palette->palPalEntry[i].peBlue = static_cast<BYTE>((clrf >> 16) & 0xFF);
    palette->palPalEntry[i].peFlags = 0;
  }
  // The caller owns the palette and has to take it out of both DCs before deleting it.
  return CreatePalette(palette);
}

// The initializer runs when the module is loaded and registers the maker; the constant merely
// gives that call a place.
const bool kRegistered = RegisterItemMaker("FrmBmpControl", MakeGBmpControl);

}  // namespace

GBmpControl::GBmpControl() : hasBorder(false), toStretch(false), isStretchProp(false) {}

const char* GBmpControl::GetFrmClassName() { return "FrmBmpControl"; }

void GBmpControl::SetRsc(Variable& description) {
  GControl::SetRsc(description);
  hasBorder = GUIReadBool(description, "HasBorder") != 0;
  toStretch = GUIReadBool(description, "ToStretch") != 0;
  isStretchProp = GUIReadBool(description, "IsStretchProp") != 0;
  ReadAlign(vAlign, description, "VAlign", kVertical);
  ReadAlign(hAlign, description, "HAlign", kHorizontal);
  GUIHatchBrush();
}

const char* GBmpControl::GetRscText(string_t<char>&, Variable&) { return nullptr; }

void GBmpControl::InitFromRsc(Variable& description) {
  Variable* member = GUIMember(description, "Bmp");
  if (!member || GUIDesignated(*member).GetType() == ZV_EMPTY) return;
  string_t<char> scratch;
  const char* name = GetStrArg(scratch, *member);
  std::string libName;
  if (GFrmWnd* owner = dynamic_cast<GFrmWnd*>(GetParentFrmWnd())) libName = owner->LibName();
  const COLORREF back = bgColor == kNoColor ? GetSysColor(COLOR_BTNFACE) : bgColor;
  // Loaded into a local first, so that a failed load leaves the earlier image in place.
  Variable made;
  if (!name || !GetBmpFromList(made, name, libName, back)) {
    GUIError(GUI_CANT_LOAD_RES, __LINE__, __FILE__, name ? name : "");
    return;
  }
  image.Clear();
  image.Move(made);
}

void GBmpControl::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  const struct {
    const char* name;
    bool value;
  } flags[] = {{"HasBorder", hasBorder}, {"ToStretch", toStretch}, {"IsStretchProp", isStretchProp}};
  for (const auto& f : flags)
    if (Variable* field = GUIMember(description, f.name)) {
      field->Clear();
      field->SetBool(f.value ? 1 : 0);
    }
  if (Variable* field = GUIMember(description, "VAlign")) {
    // Cleared even when there is no word to give, so the description does not keep a stale one.
    field->Clear();
    if (vAlign.GetType() != ZV_EMPTY) *field = vAlign;
  }
  if (Variable* field = GUIMember(description, "HAlign")) {
    field->Clear();
    if (hAlign.GetType() != ZV_EMPTY) *field = hAlign;
  }
  // The name the image was loaded by is not kept, so there is none to write back.
  if (Variable* field = GUIMember(description, "Bmp")) field->Clear();
}

void GBmpControl::SetValue(Variable& value) {
  const Variable& items = GUIDesignated(value);
  if (items.GetType() != ZV_VECTOR || items.GetDim() != 2 || !items.GetArray()) return;
  Variable& element = items.GetArray()[1];
  const Variable& target = GUIDesignated(element);
  if (target.GetType() == ZV_EMPTY) {
    image.Clear();
  } else if (IsOverloadableType(target.GetType()) && target.GetClassID() == Token::GetNameID("MBmp")) {
    image.Clear();
    image = target;
  } else {
    // Returns without a repaint, and the image shown so far stays.
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  Refresh();
}

void GBmpControl::Refresh() {
  // Invalidates without erasing, because Paint covers the whole client area. UpdateWindow has
  // WM_PAINT handled at once instead of when the message queue runs empty.
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::UpdateWindow(m_hWnd);
}

RECT GBmpControl::ImageRect(const RECT& r, int w, int h) const {
  RECT d = r;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (toStretch && !isStretchProp) return d;
  if (toStretch) {
    // Both divisions need a positive w and h; DrawImage turns other sizes away before it calls
    // this.
    const float sx = static_cast<float>(width) / static_cast<float>(w);
    const float sy = static_cast<float>(height) / static_cast<float>(h);
    // The smaller scale wins, so the image fits both ways. A 100 x 50 image in a 200 x 200
    // rectangle has scales 2 and 4, is drawn 100 high, and when centred lies from 50 to 150.
    if (sx > sy) {
      const int drawn = static_cast<int>(static_cast<float>(w) * sy);
      d.left = Place(hAlign, "left", r.left, r.right, drawn);
      d.right = d.left + drawn;
    } else {
      const int drawn = static_cast<int>(static_cast<float>(h) * sx);
      d.top = Place(vAlign, "top", r.top, r.bottom, drawn);
      d.bottom = d.top + drawn;
    }
    return d;
  }
  // A larger image may start outside r: 300 wide, centred in 200, begins at -49. The clip region
  // set in Paint cuts off what sticks out.
  d.left = Place(hAlign, "left", r.left, r.right, w);
  d.top = Place(vAlign, "top", r.top, r.bottom, h);
  d.right = d.left + w;
  d.bottom = d.top + h;
  return d;
}

bool GBmpControl::DrawImage(HDC dc, const RECT& r, COLORREF back) {
  bool ok = true;
  const HBITMAP bitmap = static_cast<HBITMAP>(AskNumber(image, "GetID", ok));
  const int w = AskNumber(image, "GetWidth", ok), h = AskNumber(image, "GetHeight", ok);
  // Tested before anything is created, so this return has nothing to release.
  if (!ok || !bitmap || w <= 0 || h <= 0) return false;
  HPALETTE palette = ImagePalette(image);
  HDC memory = CreateCompatibleDC(dc);
  HPALETTE oldMemoryPalette = 0, oldPalette = 0;
  if (palette) {
    oldMemoryPalette = SelectPalette(memory, palette, TRUE);
    oldPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(memory);
    RealizePalette(dc);
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HDC source = memory;
  HDC hatched = 0;
  HBITMAP copy = 0;
  HGDIOBJ oldCopy = 0, oldBrush = 0;
  const bool enabled = m_hWnd && ::IsWindowEnabled(m_hWnd);
  // A palette device gets no hatched copy; there a disabled control looks like an enabled one.
  if (!enabled && !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
    hatched = CreateCompatibleDC(dc);
    // Made for dc and not for the new memory DC, which still holds a monochrome bitmap and would
    // give a monochrome copy.
    copy = CreateCompatibleBitmap(dc, w, h);
    oldCopy = SelectObject(hatched, copy);
    RECT all = {0, 0, w, h};
    HBRUSH face = CreateSolidBrush(back);
    FillRect(hatched, &all, face);
    DeleteObject(face);
    oldBrush = SelectObject(hatched, GUIHatchBrush());
    // The raster operation mixes the image with the face colour and the brush, so the fill and the
    // brush selection must come first.
    BitBlt(hatched, 0, 0, w, h, memory, 0, 0, 0xAC0744);
    source = hatched;
  }
  const RECT d = ImageRect(r, w, h);
  if (toStretch) {
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, source, 0, 0, w, h, SRCCOPY);
  } else {
    BitBlt(dc, d.left, d.top, w, h, source, 0, 0, SRCCOPY);
  }
  ExcludeClipRect(dc, d.left, d.top, d.right, d.bottom);
  if (hatched) {
    // A bitmap still selected into a DC cannot be deleted, so the old objects go back first. The
    // hatch brush was not created here and is not deleted.
    SelectObject(hatched, oldBrush);
    SelectObject(hatched, oldCopy);
    DeleteObject(copy);
    DeleteDC(hatched);
  }
  // The bitmap belongs to the image object. It must leave this DC, since a bitmap can be selected
  // into one DC at a time.
  SelectObject(memory, oldBitmap);
  if (palette) {
    SelectPalette(memory, oldMemoryPalette, TRUE);
    SelectPalette(dc, oldPalette, FALSE);
    DeleteObject(palette);
  }
  DeleteDC(memory);
  return true;
}

void GBmpControl::Paint(HDC dc) {
  const COLORREF back = bgColor == kNoColor ? GetSysColor(COLOR_BTNFACE) : bgColor;
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  if (hasBorder) {
    SunkenFrame(dc, r);
    InflateRect(&r, -2, -2);
  }
  HRGN clip = CreateRectRgnIndirect(&r);
  SelectClipRgn(dc, clip);
  // The result can be ignored: when DrawImage answers false it has drawn and excluded nothing, and
  // the fill covers the whole rectangle.
  if (GUIDesignated(image).GetType() != ZV_EMPTY) DrawImage(dc, r, back);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  SelectClipRgn(dc, 0);
  // SelectClipRgn works with a copy, so the region remained ours to delete.
  DeleteObject(clip);
}

LRESULT GBmpControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      return GUIPaintGuarded(m_hWnd, [&](HDC dc) { Paint(dc); });
    case WM_ENABLE:
      // The enabled state has already changed when this message arrives, so the repaint picks the
      // right look.
      Refresh();
      return GUIControl::WindowProc(message, wParam, lParam);
    case WM_NCHITTEST:
      // Windows passes the mouse on to windows of the same thread beneath this one.
      return HTTRANSPARENT;
    default:
      return GUIControl::WindowProc(message, wParam, lParam);
  }
}

// The object ends with its window, so it must come from new and may not be used once the window is
// destroyed.
void GBmpControl::PostNcDestroy() { delete this; }

GControl* MakeGBmpControl() { return new GBmpControl; }
