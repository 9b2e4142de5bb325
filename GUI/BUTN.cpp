/*
 * Runs a push button that is either drawn here or left to the system's control, as the ownerDrawn
 * flag says. For a drawn one, mouse and key messages drive two flags, tracking for a press in
 * progress and pressed for the sunken look, and a completed press notifies the parent of a click.
 * Paint puts the DC, colours and rectangles into members which its helpers read, so the helpers
 * work only during a Paint call. A system button that is given an image is replaced by a newly
 * built item, which ends the old object.
 */
#include "BUTN.h"

#include <string.h>

#include <string>

#include "FrmWND.h"
#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "HatchBrush.h"
#include "Processor.h"
#include "Token.h"
#include "WND.h"
#include "WndItemOps.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {


// A boolean member of a description: empty is false; anything else but a
// boolean is error 73 and false.
int ReadFlag(Variable& description, const char* name) { return GUIReadBool(description, name, 0); }

void SetBoolField(Variable& description, const char* name, bool value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

// An integer answer of a script method of the object; 0 when it fails.
int32_t AskInt(Variable& object, const char* method) {
  Processor* processor = GUIProcessor();
  if (!processor) return 0;
  VarRegister result;
  processor->RunMethod(result, method, nullptr, 0, object);
  const int32_t value = result.GetVar().GetLongNumb();
  result.Clear();
  return value;
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  // LineTo leaves out its end point, so callers pass a position one pixel beyond the last one
  // wanted.
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Two connected lines: from a over b to c.
void Corner(HDC dc, int ax, int ay, int bx, int by, int cx, int cy) {
  MoveToEx(dc, ax, ay, nullptr);
  LineTo(dc, bx, by);
  LineTo(dc, cx, cy);
}

// A closed outline through the four corners of a rectangle (inclusive).
void Outline(HDC dc, int l, int t, int r, int b) {
  // Each side leaves out its end point and the next side starts there, so the closed path has no
  // gap and needs inclusive corners.
  MoveToEx(dc, l, t, nullptr);
  LineTo(dc, r, t);
  LineTo(dc, r, b);
  LineTo(dc, l, b);
  LineTo(dc, l, t);
}

GControl* MakeButton() { return new GButton; }

// The makers are there as soon as the module is.
struct ButtonMakersAtLink {
  ButtonMakersAtLink() { RegisterButtonMakers(); }
} ButtonMakersRegistered;

}  // namespace

// Registers one maker under two keys, the class name of item descriptions and the system class of
// dialog templates. Both yield the same class: the constructor leaves ownerDrawn 0, and SetRsc
// sets it to 1.
void RegisterButtonMakers() {
  RegisterItemMaker("FrmButton", MakeButton);
  RegisterTemplateControlMaker("Button", ButtonTypes::kPush, MakeButton);
}

GButton::GButton()
    : ownerDrawn(0),
      tracking(0),
      pressed(0),
      isDefault(0),
      isExNotify(0),
      toStretch(0),
      buttonFont(0),
      paintDC(0),
      textColor(0),
      faceColor(0),
      facePen(0),
      clientRect{},
      frameRect{},
      focusRect{},
      contentRect{} {
  SetWnd(this);
}

GButton::~GButton() {
  // A system control whose window still exists gets its own window procedure back; otherwise its
  // messages would go on reaching a deleted object.
  if (m_hWnd && !ownerDrawn) UnsubclassWnd();
  image.Clear();
}

// Destroying the window deletes the object, so code that may do so, such as RebuildWithImage, must
// not touch members afterwards.
void GButton::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------- slots

void GButton::SetRsc(Variable& description) {
  GControl::SetRsc(description);
  // From here on WindowProc handles the messages itself, starting with no press in progress.
  ownerDrawn = 1;
  tracking = 0;
  pressed = 0;
  isDefault = ReadFlag(description, "IsDefault");
  isExNotify = ReadFlag(description, "IsExNotify");
  toStretch = ReadFlag(description, "ToStretch");
}

// For a drawn button a missing Text field and an empty one both come out as null, so the caller
// has a single case for no text.
const char* GButton::GetRscText(string_t<char>& text, Variable& description) {
  if (!ownerDrawn) return GControl::GetRscText(text, description);
  Variable* field = GUIMember(description, "Text");
  if (!field) return nullptr;
  const char* got = GControl::GetRscText(text, description);
  return got && *got ? got : nullptr;
}

void GButton::InitFromRsc(Variable& description) {
  string_t<char> text;
  // A text that is not empty wins, and Bmp is then not looked at. With neither text nor bitmap
  // name the description is refused with an error.
  const char* shown = GControl::GetRscText(text, description);
  if (!shown || !*shown) {
    string_t<char> name;
    Variable* bmp = GUIMember(description, "Bmp");
    const char* bmpName = bmp && GUIDesignated(*bmp).GetType() != ZV_EMPTY ? GetStrArg(name, GUIDesignated(*bmp)) : nullptr;
    if (bmpName && *bmpName) {
      const COLORREF background = bgColor != kNoColor ? bgColor : GetSysColor(COLOR_BTNFACE);
      std::string libName;
      if (m_hWnd)
        if (GFrmWnd* owner = dynamic_cast<GFrmWnd*>(CWnd::FromHandle(::GetParent(m_hWnd)))) libName = owner->LibName();
      if (!GetBmpFromList(image, bmpName, libName, background)) {
        // With the image empty, PaintFace falls back to painting text.
        image.Clear();
        GUI_ERROR(GUI_CANT_LOAD_RES, bmpName);
      }
    } else {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    }
  }
  // Tells the parent dialog which button Enter stands for; this happens even when the image could
  // not be loaded.
  if (isDefault && m_hWnd) ::SendMessageA(::GetParent(m_hWnd), DM_SETDEFID, ::GetDlgCtrlID(m_hWnd), 0);
}

void GButton::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  GetWndText(description);
  if (Variable* field = GUIMember(description, "Bmp")) field->Clear();
  bool isDefaultNow = isDefault != 0;
  // A system button does not pass through the BM_SETSTYLE case below, so isDefault may be out of
  // date and the type bits of the window style are asked instead.
  if (!ownerDrawn && m_hWnd)
    isDefaultNow = (static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)) & 0x0F) == BS_DEFPUSHBUTTON;
  SetBoolField(description, "IsDefault", isDefaultNow);
  // Both flags act on drawn buttons, so a system button reports them as false.
  SetBoolField(description, "IsExNotify", ownerDrawn && isExNotify);
  SetBoolField(description, "ToStretch", ownerDrawn && toStretch);
}

// Expects [id, text or image]; the id is not checked against this button.
void GButton::SetValue(Variable& value) {
  Variable& items = GUIDesignated(value);
  if (items.GetType() != ZV_VECTOR || items.GetDim() != 2) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  SetTextOrImage(GUIDesignated(items.GetArray()[1]));
}

void GButton::SetTextOrImage(Variable& element) {
  if (IsTextArg(element)) {
    string_t<char> text;
    const char* shown = GetStrArg(text, element);
    // The window text is the one place the caption is stored; PaintText reads it back at each
    // painting.
    if (m_hWnd) {
      ::SetWindowTextA(m_hWnd, shown ? shown : "");
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      ::UpdateWindow(m_hWnd);
    }
    return;
  }
  if (element.GetType() == ZV_OBJECT) {
    SetImageObject(element);
    return;
  }
  ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
}

void GButton::SetImageObject(Variable& object) {
  const char* className = object.GetClassName();
  if (!className || strcmp(className, "MBmp") != 0) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  // A system button cannot show the image by itself, so it is rebuilt or the value is refused; a
  // drawn one just stores it.
  if (!ownerDrawn) {
    // Only a push button has a drawn kind to become; a check box stays
    // the system's, which shows no image.
    const char* kind = GetFrmClassName();
    if (kind && strcmp(kind, "FrmButton") == 0) {
      RebuildWithImage(object);
    } else {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    }
    return;
  }
  image = object;
  RepaintNow();
}

// Builds a drawn button from this button's own description and then hands it the image through
// SetItem. The id, the owner and the value are gathered in locals first, because a successful
// ReplaceItem destroys this object and its members with it.
void GButton::RebuildWithImage(Variable& object) {
  // Only a script window can build the item again.
  GWnd* owner = m_hWnd ? dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))) : nullptr;
  if (!owner) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  // The cast restores the sign of a 16-bit id: 65535 becomes -1.
  const int32_t id = static_cast<int16_t>(::GetDlgCtrlID(m_hWnd));
  Variable description;
  if (!GetItemRsc(*owner, description, id)) return;
  // A drawn button needs a text or a bitmap name to be built; with
  // neither it would be refused after this one had gone, so a button
  // without a text stays as it is.
  string_t<char> text;
  const char* shown = GControl::GetRscText(text, description);
  if (!shown || !*shown) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  // The image lives in the caller's value, which outlives this button.
  Variable value;
  value.Init(ZV_VECTOR, static_cast<int32_t>(0));
  value.SetDim(2);
  if (value.GetDim() != 2) return;
  value.GetArray()[0] = static_cast<int32_t>(id);
  // An object is handed over by reference, so the new button is given the caller's object. This
  // local hides the member named image.
  if (Object* image = object.GetObject()) {
    value.GetArray()[1].Init(ZV_REFER, image);
  } else {
    value.GetArray()[1] = object;
  }
  // From here on this object is gone with its window. The image goes to
  // the new button only when it is a drawn one, which takes it itself.
  if (ReplaceItem(*owner, description)) {
    // The new button is found by its id under the owner, since this object's own window handle can
    // no longer be used.
    GButton* made = dynamic_cast<GButton*>(CWnd::FromHandlePermanent(::GetDlgItem(owner->m_hWnd, id)));
    if (made && made->IsOwnerDrawn()) {
      SetItem(*owner, value);
    } else {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    }
  }
  value.Clear();
  description.Clear();
}

// ---------------------------------------------------------------- the press cycle

void GButton::Press(int) { SetPressed(1); }
// Without a press in progress the value is 0, so the mouse moving over an idle button does not
// sink it. During a press the button rises when the pointer leaves and sinks again when it
// returns.
void GButton::Track(int inside) { SetPressed(tracking ? inside : 0); }
void GButton::Release(int) { SetPressed(0); }
void GButton::Cancel() { SetPressed(0); }

// Repaints on a change alone, so the stream of mouse moves during a press costs no drawing.
void GButton::SetPressed(int value) {
  if (pressed == value) return;
  pressed = value;
  RepaintNow();
}

// Draws at once into the window's DC instead of waiting for WM_PAINT, so a new state is visible
// before the parent is notified.
void GButton::RepaintNow() {
  if (!m_hWnd) return;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  Paint(dc);
  ::ReleaseDC(m_hWnd, dc);
}

int GButton::IsInside(LPARAM lParam) const {
  // The coordinates are signed. With the mouse captured the pointer can be left of or above the
  // window, and a low word of 0xFFFF then means -1, not 65535.
  const int x = static_cast<int16_t>(LOWORD(lParam));
  const int y = static_cast<int16_t>(HIWORD(lParam));
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  return x >= 0 && x < client.right && y >= 0 && y < client.bottom;
}

// ---------------------------------------------------------------- messages

LRESULT GButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ownerDrawn) return CButton::WindowProc(message, wParam, lParam);
  return GUIGuardMessage(
      [&]() -> LRESULT {
        switch (message) {
          // The control class takes double clicks, so the second press of
          // a quick pair arrives as one; it is a press like the first.
          case WM_LBUTTONDOWN:
          case WM_LBUTTONDBLCLK:
            tracking = 1;
            ::SetCapture(m_hWnd);
            if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
            // Taking the focus can run handlers that move it away again, and WM_KILLFOCUS ends the
            // press; hence the second look at the flag.
            if (tracking) {
              Press(IsInside(lParam));
              if (isExNotify) NotifyParent(kButtonPressed);
            }
            return 0;
          case WM_MOUSEMOVE:
            Track(IsInside(lParam));
            return 0;
          case WM_LBUTTONUP:
            // A release whose press began elsewhere is ignored. Otherwise the button is raised,
            // the capture given back and the flag cleared before the click goes out, so the
            // parent's handler finds the button idle even if it opens a dialog.
            if (tracking) {
              const int inside = IsInside(lParam);
              Release(inside);
              ::ReleaseCapture();
              tracking = 0;
              if (inside) NotifyParent(kButtonClicked);
            }
            return 0;
          case WM_RBUTTONUP:
            if (isExNotify) NotifyParent(kButtonRightClicked);
            return 0;
          case WM_KEYDOWN: {
            const LRESULT answer = CButton::WindowProc(message, wParam, lParam);
            // A held key repeats WM_KEYDOWN; the test of tracking lets the first one press and
            // notify and drops the rest.
            if ((wParam == VK_SPACE || wParam == VK_RETURN) && !tracking) {
              tracking = 1;
              Press(1);
              if (isExNotify) NotifyParent(kButtonPressed);
            }
            return answer;
          }
          case WM_KEYUP: {
            const LRESULT answer = CButton::WindowProc(message, wParam, lParam);
            // A key that was already down when the focus arrived has no press here, so letting it
            // go makes no click.
            if ((wParam == VK_SPACE || wParam == VK_RETURN) && tracking) {
              Release(1);
              tracking = 0;
              NotifyParent(kButtonClicked);
            }
            return answer;
          }
          case WM_SETFOCUS: {
            const LRESULT answer = CButton::WindowProc(message, wParam, lParam);
            // Repainted after the base class has handled the message, so that PaintFocus draws the
            // dotted ring.
            RepaintNow();
            if (isExNotify) NotifyParent(kButtonGotFocus);
            return answer;
          }
          case WM_KILLFOCUS:
            // Losing the focus abandons a press without a click. The repaint below is needed even
            // if Cancel changed nothing, because the focus ring has to go.
            Cancel();
            if (::GetCapture() == m_hWnd) ::ReleaseCapture();
            tracking = 0;
            RepaintNow();
            if (isExNotify) NotifyParent(kButtonLostFocus);
            return CButton::WindowProc(message, wParam, lParam);
          case WM_ENABLE:
            // The style already carries the new state when this arrives.
            RepaintNow();
            return CButton::WindowProc(message, wParam, lParam);
          case WM_PAINT:
            return GUIPaintGuarded(m_hWnd, [&](HDC dc) { Paint(dc); });
          case WM_ERASEBKGND:
            // Answers that the background is erased: Paint covers the whole client area, and
            // erasing first would flicker.
            return 1;
          case WM_GETDLGCODE:
            // The dialog manager reads this to learn which button carries the default mark and
            // whether it can be moved.
            return DLGC_BUTTON | (isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
          case BM_SETSTYLE:
          case WM_USER + 4:
            // The default mark moves between buttons through this message; lParam says whether to
            // redraw.
            isDefault = wParam == BS_DEFPUSHBUTTON;
            if (lParam) RepaintNow();
            return 0;
          case WM_GETFONT:
            return static_cast<LRESULT>(buttonFont);
          case WM_SETFONT:
            // The font still belongs to the sender: the handle is kept for painting and not
            // deleted here.
            buttonFont = static_cast<HFONT>(wParam);
            if (LOWORD(lParam)) RepaintNow();
            return 0;
          case WM_SETTEXT:
            // PaintFace prefers an image to text, so one left here would hide the new caption.
            image.Clear();
            return CButton::WindowProc(message, wParam, lParam);
          default:
            return CButton::WindowProc(message, wParam, lParam);
        }
      },
      0);
}

// ---------------------------------------------------------------- painting

void GButton::Paint(HDC dc) {
  if (!m_hWnd || !dc) return;
  paintDC = dc;
  textColor = fgColor != kNoColor ? fgColor : GetSysColor(COLOR_BTNTEXT);
  faceColor = bgColor != kNoColor ? bgColor : GetSysColor(COLOR_BTNFACE);
  facePen = CreatePen(PS_SOLID, 1, faceColor);

  ::GetClientRect(m_hWnd, &clientRect);
  // For a client area of 100 x 30 the frame is the full area, or (1,1)-(99,29) inside the black
  // outline of a default button; the focus ring is (3,3)-(97,27) and the content (4,4)-(96,26).
  frameRect = clientRect;
  if (isDefault) InflateRect(&frameRect, -1, -1);
  focusRect = clientRect;
  InflateRect(&focusRect, -3, -3);
  contentRect = clientRect;
  InflateRect(&contentRect, -4, -4);

  // Keeps the pen the DC came with. The helpers leave the stock black pen selected when they
  // finish, so pens created for this painting can be deleted.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  if (isDefault) {
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    SelectObject(dc, black);
    Outline(dc, clientRect.left, clientRect.top, clientRect.right - 1, clientRect.bottom - 1);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(black);
  }
  PaintFrame();
  PaintFace();
  // Must follow PaintFace: the content of a pressed button is shifted by one pixel and runs over
  // the right and bottom sides of the focus ring.
  PaintFocus();
  SelectObject(dc, oldPen);
  DeleteObject(facePen);
  facePen = 0;
  paintDC = 0;
}

void GButton::PaintFrame() {
  int l = frameRect.left, t = frameRect.top, r = frameRect.right, b = frameRect.bottom;
  if (r - l < 4) r = l + 4;
  if (b - t < 4) b = t + 4;
  const int colours[2][4] = {
      {COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW},   // raised
      {COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT},   // sunken
  };
  // Pressing swaps the light and dark pairs between the upper left and lower right edges, which
  // turns the raised frame into a sunken one.
  const int* row = colours[pressed ? 1 : 0];
  HPEN pens[4];
  for (int i = 0; i < 4; ++i) pens[i] = CreatePen(PS_SOLID, 1, GetSysColor(row[i]));
  HDC dc = paintDC;
  SelectObject(dc, pens[0]);
  Corner(dc, r - 2, t, l, t, l, b - 1);
  SelectObject(dc, pens[1]);
  Corner(dc, r - 3, t + 1, l + 1, t + 1, l + 1, b - 2);
  SelectObject(dc, pens[2]);
  // Starts where the first corner stopped short and ends one row above the frame, so that row t is
  // still drawn.
  Corner(dc, l, b - 1, r - 1, b - 1, r - 1, t - 1);
  SelectObject(dc, pens[3]);
  Corner(dc, l + 1, b - 2, r - 2, b - 2, r - 2, t);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (HPEN pen : pens) DeleteObject(pen);
}

void GButton::PaintFace() {
  HDC dc = paintDC;
  // Shifting the content uncovers its top row and left column, which are painted in the face
  // colour first. Paint computes contentRect anew each time, so the shift does not add up.
  if (pressed) {
    SelectObject(dc, facePen);
    Line(dc, contentRect.left, contentRect.top, contentRect.right, contentRect.top);
    Line(dc, contentRect.left, contentRect.top, contentRect.left, contentRect.bottom);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    OffsetRect(&contentRect, 1, 1);
  }
  if (GUIDesignated(image).GetType() == ZV_OBJECT) {
    PaintImage();
    return;
  }
  HBRUSH face = CreateSolidBrush(faceColor);
  FillRect(dc, &contentRect, face);
  DeleteObject(face);
  SetBkMode(dc, TRANSPARENT);
  HFONT shownFont = static_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  // Without a font the DC's current one is used, and nothing has to be put back.
  HGDIOBJ oldFont = shownFont ? SelectObject(dc, shownFont) : 0;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
  if (style & WS_DISABLED) {
    // The highlight copy, one pixel down and right, goes first so that the grey text covers it and
    // looks engraved.
    RECT light = contentRect;
    OffsetRect(&light, 1, 1);
    PaintText(light, GetSysColor(COLOR_BTNHIGHLIGHT));
    PaintText(contentRect, GetSysColor(COLOR_GRAYTEXT));
  } else {
    PaintText(contentRect, textColor);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

void GButton::PaintText(const RECT& rect, COLORREF color) {
  HDC dc = paintDC;
  const int length = ::GetWindowTextLengthA(m_hWnd);
  // One character more than the length, for the terminating zero that GetWindowTextA writes.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowTextA(m_hWnd, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  RECT measured = rect;
  // With DT_CALCRECT nothing is drawn; the rectangle is adjusted to the size of the text.
  DrawTextA(dc, text.c_str(), length, &measured, DT_CALCRECT | DT_EXPANDTABS);
  RECT placed = rect;
  // Centres by hand, since DT_VCENTER works for single lines only. Text 13 high in rows 4 to 26 is
  // measured as 4 to 17, giving a top of (17 + 26 + 4 - 4 * 1 - 26) / 1 reduced by the halving
  // below to 8 and a bottom of 21.
  placed.top = (measured.top + rect.bottom + rect.top - measured.bottom) / 2;
  placed.bottom = measured.bottom + placed.top - measured.top;
  SetTextColor(dc, color);
  DrawTextA(dc, text.c_str(), length, &placed, DT_CENTER | DT_EXPANDTABS);
}

void GButton::PaintImage() {
  HDC dc = paintDC;
  Variable& object = GUIDesignated(image);
  HBITMAP bitmap = static_cast<HBITMAP>(static_cast<uint32_t>(AskInt(object, "GetID")));
  const int w = AskInt(object, "GetWidth");
  const int h = AskInt(object, "GetHeight");
  // A reference to the content rectangle, which PaintFace has already shifted for a pressed
  // button, so the picture moves with the press.
  const RECT& k = contentRect;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  HDC hatched = 0;
  HBITMAP hatchedBitmap = 0;
  HGDIOBJ oldHatched = 0;
  HDC shown = source;
  if (static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)) & WS_DISABLED) {
    hatched = CreateCompatibleDC(dc);
    hatchedBitmap = CreateCompatibleBitmap(dc, w, h);
    oldHatched = SelectObject(hatched, hatchedBitmap);
    RECT all = {0, 0, w, h};
    HBRUSH face = CreateSolidBrush(faceColor);
    FillRect(hatched, &all, face);
    DeleteObject(face);
    HGDIOBJ oldBrush = SelectObject(hatched, GUIHatchBrush());
    // Where the pattern bit is set the face stays, elsewhere the image.
    BitBlt(hatched, 0, 0, w, h, source, 0, 0, 0xAC0744);
    SelectObject(hatched, oldBrush);
    shown = hatched;
  }
  RECT drawn;
  // A size of zero must not reach the divisions, so it takes the unscaled branch.
  if (toStretch && w > 0 && h > 0) {
    const float sx = static_cast<float>(k.right - k.left) / static_cast<float>(w);
    const float sy = static_cast<float>(k.bottom - k.top) / static_cast<float>(h);
    int dw, dh, x, y;
    // The smaller scale keeps the proportions. A 32 x 32 picture in the content (4,4)-(96,26) has
    // scales 2.875 and 0.6875, is drawn 22 x 22 and starts at x = 39.
    if (sx > sy) {
      dw = static_cast<int>(static_cast<float>(w) * sy);
      dh = k.bottom - k.top;
      x = static_cast<int>(static_cast<float>(k.left + k.right - dw + 1) * 0.5f);
      y = k.top;
    } else {
      dh = static_cast<int>(static_cast<float>(h) * sx);
      dw = k.right - k.left;
      y = static_cast<int>(static_cast<float>(k.top + k.bottom - dh + 1) * 0.5f);
      x = k.left;
    }
    StretchBlt(dc, x, y, dw, dh, shown, 0, 0, w, h, SRCCOPY);
    drawn = {x, y, x + dw, y + dh};
  } else {
    const int x = static_cast<int>(static_cast<float>(k.left + k.right - w + 1) * 0.5f);
    const int y = static_cast<int>(static_cast<float>(k.top + k.bottom - h + 1) * 0.5f);
    // At its own size a picture may be larger than the content; the clip keeps it off the frame
    // and the focus ring.
    HRGN clip = CreateRectRgn(k.left, k.top, k.right, k.bottom);
    SelectClipRgn(dc, clip);
    BitBlt(dc, x, y, w, h, shown, 0, 0, SRCCOPY);
    SelectClipRgn(dc, 0);
    DeleteObject(clip);
    drawn = {x, y, x + w, y + h};
  }
  // The rest of the content is the face.
  HRGN rest = CreateRectRgn(k.left, k.top, k.right, k.bottom);
  HRGN picture = CreateRectRgn(drawn.left, drawn.top, drawn.right, drawn.bottom);
  // Leaves the content without the picture, so the fill does not paint over it; where the picture
  // covers everything, the region is empty.
  CombineRgn(rest, rest, picture, RGN_DIFF);
  HBRUSH face = CreateSolidBrush(faceColor);
  FillRgn(dc, rest, face);
  DeleteObject(face);
  DeleteObject(picture);
  DeleteObject(rest);
  if (hatched) {
    // The bitmaps go out of their DCs before anything is deleted. The copy is ours to delete,
    // while the picture's bitmap stays with the image object.
    SelectObject(hatched, oldHatched);
    DeleteObject(hatchedBitmap);
    DeleteDC(hatched);
  }
  SelectObject(source, oldSource);
  DeleteDC(source);
}

void GButton::PaintFocus() {
  HDC dc = paintDC;
  const int ql = focusRect.left, qt = focusRect.top, qr = focusRect.right, qb = focusRect.bottom;
  if (::GetFocus() == m_hWnd) {
    // With black text this is the face colour itself, so black dots alternate with gaps.
    const COLORREF other = faceColor | textColor;
    int counter = 0;
    // One counter serves the four sides, so the alternation carries on around the corners.
    auto dot = [&](int x, int y) { SetPixel(dc, x, y, (counter++ & 1) ? other : RGB(0, 0, 0)); };
    // Each side stops short of the corner where the next begins, so no pixel is set twice: for the
    // ring (3,3)-(97,27) the top covers x from 3 to 95 and the right side starts at x = 96.
    for (int x = ql; x <= qr - 2; ++x) dot(x, qt);
    for (int y = qt; y <= qb - 2; ++y) dot(qr - 1, y);
    for (int x = qr - 1; x >= ql + 1; --x) dot(x, qb - 1);
    for (int y = qb - 1; y >= qt + 1; --y) dot(ql, y);
  } else {
    // Paints over the dots that an earlier painting with the focus may have left.
    SelectObject(dc, facePen);
    Outline(dc, ql, qt, qr - 1, qb - 1);
  }
  // Fills the one-pixel gap between frame and focus ring. The frame of a default button lies one
  // pixel further in and already takes up that space.
  if (!isDefault) {
    SelectObject(dc, facePen);
    Outline(dc, ql - 1, qt - 1, qr, qb);
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
}
