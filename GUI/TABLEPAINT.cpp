// How the table paints itself, and its image list.
#include <string.h>

#include <algorithm>
#include <string>

#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "HatchBrush.h"
#include "TABLE.h"
#include "ZelkError.h"

namespace {

// An empty or inverted rectangle is skipped, so DrawGrid can pass leftover strips without first
// checking that they have any area.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

bool IsSet(const Variable& slot) { return slot.GetType() != ZV_EMPTY; }

// The top byte is masked off, leaving a plain RGB value whatever the slot's number holds above its
// low 24 bits.
COLORREF ColourOf(const Variable& slot) { return static_cast<COLORREF>(slot.GetLongNumb()) & 0xFFFFFF; }

const char kEllipsis[] = "...";

// A device context to measure with outside painting: the window's, with
// the table's font.
class MeasureDC {
 public:
  // A painting context is only borrowed and is used with the font already selected in it.
  // Otherwise the window's own context is taken, and the destructor must give it back.
  MeasureDC(HWND window, HDC painting, HFONT font) : window(window), dc(painting) {
    if (dc) return;
    dc = ::GetDC(window);
    owned = true;
    if (dc && font) old = ::SelectObject(dc, font);
  }
  ~MeasureDC() {
    if (!owned || !dc) return;
    // The earlier font goes back before the release, so that ours is not left selected in the
    // context.
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
  }
  HDC Get() const { return dc; }

 private:
  HWND window;
  HDC dc;
  bool owned = false;
  HGDIOBJ old = 0;
};

}  // namespace

// ---------------------------------------------------------------- images

void GTable::FreeImageList() {
  // The header lets go of the list before it is destroyed, or it would draw with a dead handle.
  if (Header.m_hWnd) Header.SetImageList(0);
  if (ImageList) ImageList_Destroy(ImageList);
  ImageList = 0;
  // DrawEntry copies these parameters, so the old handle must not stay in them.
  ImageDrawParams.himl = 0;
}

void GTable::SetImageList(Variable& names, const char* library) {
  FreeImageList();
  const Variable& list = GUIDesignated(names);
  // Anything but a vector counts as no names, and the loop then adds nothing.
  const int32_t n = list.GetType() == ZV_VECTOR ? list.GetDim() : 0;
  const int32_t s = LineHeight;
  ImageList = ImageList_Create(s, s, ILC_COLOR32 | ILC_MASK, n, 1);
  if (!ImageList) return;
  const std::string libName = library ? library : "";
  // Pixels of this colour become transparent in the list, so it serves both as the backdrop behind
  // each icon and as the mask given to ImageList_AddMasked.
  COLORREF maskColour = bgColor != kNoColor ? bgColor : ::GetSysColor(COLOR_BTNFACE);
  for (int32_t i = 0; i < n; ++i) {
    string_t<char> text;
    const char* name = GetStrArg(text, list.GetArray()[i]);
    HICON icon = name ? GetIconFromList(name, libName) : 0;
    if (!icon) {
      // Cells refer to images by position, so one icon that cannot be loaded drops the whole list
      // and none of it is kept half filled.
      FreeImageList();
      GUIError(GUI_CANT_LOAD_RES, __LINE__, kSourceName, name ? name : "");
      return;
    }
    // Stretching scales the icon to the square. The other path keeps the icon's own size and
    // centres it, cropping what does not fit.
    if (ToStretchImage) {
      HICON copy = static_cast<HICON>(::CopyImage(icon, IMAGE_ICON, s, s, 0));
      ::DestroyIcon(icon);
      if (copy) {
        ImageList_AddIcon(ImageList, copy);
        ::DestroyIcon(copy);
      }
      continue;
    }
    ICONINFO info;
    memset(&info, 0, sizeof info);
    int w = s, h = s;
    if (::GetIconInfo(icon, &info)) {
      BITMAP mask;
      if (info.hbmMask && ::GetObjectA(info.hbmMask, sizeof mask, &mask)) {
        w = mask.bmWidth;
        // An icon without a colour bitmap stacks its two masks in one bitmap of double height: a
        // mask of 32 by 64 belongs to an icon of 32 by 32.
        h = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
      }
      // GetIconInfo hands out copies of both bitmaps, and the caller must delete them.
      if (info.hbmMask) ::DeleteObject(info.hbmMask);
      if (info.hbmColor) ::DeleteObject(info.hbmColor);
    }
    HDC windowDC = ::GetDC(m_hWnd);
    HDC memory = ::CreateCompatibleDC(windowDC);
    // The bitmap is made to match the window's context, because a fresh memory context holds a
    // monochrome bitmap and a match to that would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(windowDC, s, s);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    const RECT all = {0, 0, s, s};
    // The backdrop fills the margins round a small icon. An icon of 16 in a square of 20 is drawn
    // at 2, while one of 32 is drawn at -6 and loses its edges evenly.
    Fill(memory, all, maskColour);
    ::DrawIconEx(memory, (s - w) / 2, (s - h) / 2, icon, 0, 0, 0, 0, DI_NORMAL);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(m_hWnd, windowDC);
    ::DestroyIcon(icon);
    // By now the bitmap is no longer selected in a context, as the image list requires. The list
    // copies the pixels, so the bitmap can be deleted afterwards.
    ImageList_AddMasked(ImageList, bitmap, maskColour);
    ::DeleteObject(bitmap);
  }
  if (Header.m_hWnd) Header.SetImageList(ImageList);
  InvalidateBody();
  // This is a template of the values shared by all cells; DrawEntry copies it and fills in the
  // target, index, position and colours.
  memset(&ImageDrawParams, 0, sizeof ImageDrawParams);
  ImageDrawParams.cbSize = sizeof ImageDrawParams;
  ImageDrawParams.himl = ImageList;
  ImageDrawParams.fStyle = ILD_NORMAL;
  ImageDrawParams.dwRop = SRCCOPY;
  // One pixel less than the line height keeps the image off the grid line below the cell.
  ImageDrawParams.cy = s - 1;
  ImageDrawParams.yBitmap = 0;
}

// ---------------------------------------------------------------- painting

void GTable::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc) return;
  // While PaintDC is set, MeasureDC measures with it instead of fetching a context of its own.
  PaintDC = dc;
  // The saved state brings back the clipping, colours and text mode changed below.
  const int saved = ::SaveDC(dc);
  RECT body;
  ::GetClientRect(m_hWnd, &body);
  body.top = HeaderHeight();
  ::IntersectClipRect(dc, body.left, body.top, body.right, body.bottom);
  // The colours must be known before the grid, which fills the empty areas with BackColor.
  QueryColors();
  // DrawGrid shrinks this copy to the area the cells take, and DrawCells stays within that.
  RECT grid = body;
  DrawGrid(grid);
  DrawCells(grid);
  DrawFocus();
  ::RestoreDC(dc, saved);
  // It is cleared before EndPaint, so no later measuring uses a context that is no longer valid.
  PaintDC = 0;
  ::EndPaint(m_hWnd, &ps);
}

void GTable::QueryColors() {
  HWND parent = ::GetParent(m_hWnd);
  // The parent may set colours in the context while handling this message. They are read back
  // below, and the brush it returns is not used.
  if (parent) ::SendMessageA(parent, WM_CTLCOLORSTATIC, static_cast<WPARAM>(PaintDC), static_cast<LPARAM>(m_hWnd));
  TextColor = ::GetTextColor(PaintDC);
  BackColor = ::GetBkColor(PaintDC);
}

void GTable::DrawGrid(RECT& r) {
  const RECT full = r;
  if (LineCount() == 0 || ColumnCount() == 0) {
    Fill(PaintDC, r, BackColor);
    return;
  }
  // Without a grid the lines are still drawn, in the background colour, because DrawEntry leaves
  // those pixels alone and old contents would show there.
  const COLORREF colour = HasGrid ? (GridColor == -1 ? ::GetSysColor(COLOR_BTNSHADOW) : static_cast<COLORREF>(GridColor))
                                  : ::GetBkColor(PaintDC);
  HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldPen = ::SelectObject(PaintDC, pen);
  if (GetTotalWidth() < r.right) r.right = GetTotalWidth();
  auto line = [&](int x1, int y1, int x2, int y2) {
    ::MoveToEx(PaintDC, x1, y1, nullptr);
    ::LineTo(PaintDC, x2, y2);
  };
  int32_t y = r.top;
  line(r.left, y, r.right, y);
  bool everyLine = true;
  for (int32_t l = TopLine; l < LineCount(); ++l) {
    y += LineHeight;
    if (y >= r.bottom) {
      everyLine = false;
      break;
    }
    line(r.left, y, r.right, y);
  }
  // The area ends just below the last line. With the top at 20, a line height of 16 and three
  // lines, the last rule is at 68 and the bottom becomes 69.
  if (everyLine) r.bottom = y + 1;
  line(r.left, r.top, r.left, r.bottom);
  int32_t x = r.left;
  bool everyColumn = true;
  // A column needs both its left and right edge, so the edge list limits the count too.
  const int32_t columns = std::min<int32_t>(ColumnCount(), static_cast<int32_t>(Header.ColumnEdges.size()) - 1);
  for (int32_t c = 0; c < columns; ++c) {
    // The rule takes the last pixel of its column: an edge at 100 with a scroll of 30 puts it at
    // 69.
    x = Header.ColumnEdges[static_cast<size_t>(c) + 1] - ScrollX - 1;
    if (x < r.left) continue;
    if (x >= r.right) {
      everyColumn = false;
      break;
    }
    line(x, r.top, x, r.bottom);
  }
  if (everyColumn) r.right = x + 1;
  ::SelectObject(PaintDC, oldPen);
  ::DeleteObject(pen);
  // These three strips cover what the cells leave of the full area, so each pixel is painted
  // without erasing the whole window first.
  const RECT right = {r.right, full.top, full.right, r.bottom};
  const RECT below = {full.left, r.bottom, r.right, full.bottom};
  const RECT corner = {r.right, r.bottom, full.right, full.bottom};
  Fill(PaintDC, right, BackColor);
  Fill(PaintDC, below, BackColor);
  Fill(PaintDC, corner, BackColor);
}

void GTable::DrawCells(const RECT& r) {
  HGDIOBJ oldFont = GetFontHandle() ? ::SelectObject(PaintDC, GetFontHandle()) : 0;
  const std::vector<int32_t>& edges = Header.ColumnEdges;
  const int32_t columns = std::min<int32_t>(ColumnCount(), static_cast<int32_t>(edges.size()) - 1);
  int32_t y = r.top + 1;
  for (int32_t l = TopLine; l < LineCount() && y < r.bottom; ++l, y += LineHeight) {
    for (int32_t c = 0; c < columns; ++c) {
      RECT cell;
      // The first column also gives up its leftmost pixel, where the outer rule runs.
      cell.left = edges[static_cast<size_t>(c)] - ScrollX + (c == 0 ? 1 : 0);
      cell.right = edges[static_cast<size_t>(c) + 1] - ScrollX - 1;
      cell.top = y;
      // The rectangle excludes its bottom: with a line height of 16, a cell starting at 21 covers
      // rows 21 to 35 and leaves row 36 to the rule.
      cell.bottom = y + LineHeight - 1;
      if (cell.right < r.left) continue;
      if (cell.left >= r.right) break;
      const Variable* entry = Entry(l, c);
      if (!entry) continue;
      const int32_t state = ColumnState(c);
      DrawEntry(cell, *entry, state & kColumnAlignMask, state & kColumnImageMask);
    }
  }
  if (oldFont) ::SelectObject(PaintDC, oldFont);
}

// Background, image and text are painted in that order, and the image narrows the space left for
// the text.
void GTable::DrawEntry(const RECT& cell, const Variable& entry, int32_t align, int32_t imagePosition) {
  const Variable* slot = entry.GetArray();
  RECT text = cell;
  text.left += TextMarginLeft;
  text.right -= TextMarginRight;
  const bool disabled = !::IsWindowEnabled(m_hWnd);
  COLORREF fore, back;
  if (IsSelected(entry)) {
    RECT fill = cell;
    // In a report without a grid the fill also covers the gap to the next column, so a selected
    // line shows as one unbroken bar.
    if (!HasGrid && IsReport) ++fill.right;
    fore = ::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT);
    back = ::GetSysColor(COLOR_HIGHLIGHT);
    HBRUSH dither = ToDitherSel && IsSet(slot[kEntryBgColor]) ? GUIDitherBrush() : 0;
    if (dither) {
      // The dither brush mixes the context's text and background colours. If the cell's own colour
      // equals the highlight, the other is inverted, say 0x800000 to 0x7FFFFF, or no pattern would
      // be seen.
      const COLORREF own = ColourOf(slot[kEntryBgColor]);
      ::SetTextColor(PaintDC, back == own ? (~back & 0xFFFFFF) : back);
      ::SetBkColor(PaintDC, own);
      ::FillRect(PaintDC, &fill, dither);
    } else {
      Fill(PaintDC, fill, back);
    }
  } else {
    fore = disabled ? ::GetSysColor(COLOR_GRAYTEXT) : IsSet(slot[kEntryFgColor]) ? ColourOf(slot[kEntryFgColor]) : TextColor;
    back = IsSet(slot[kEntryBgColor]) ? ColourOf(slot[kEntryBgColor]) : BackColor;
    Fill(PaintDC, cell, back);
  }
  if (IsSet(slot[kEntryImage])) {
    const int32_t s = LineHeight - 1;
    int32_t x;
    if (imagePosition == kColumnImageCentre) {
      // In a cell from 0 to 100 with an image of 16, x is 42. Left-aligned text then ends before
      // the image, and other text starts after it at 58 plus the margin.
      x = (cell.left + cell.right - s) / 2;
      if (align)
        text.left = x + s + TextMarginLeft;
      else
        text.right = x - TextMarginRight;
    } else if (imagePosition == kColumnImageRight) {
      x = cell.right - s;
      text.right -= s;
    } else {
      x = cell.left;
      text.left += s;
    }
    const int32_t index = slot[kEntryImage].GetLongNumb();
    // An index outside the list draws nothing, but the room for the image has already been taken
    // from the text.
    if (ImageList && index >= 0 && index < ImageCount()) {
      IMAGELISTDRAWPARAMS draw = ImageDrawParams;
      draw.hdcDst = PaintDC;
      draw.i = index;
      draw.x = x;
      draw.y = cell.top;
      draw.cx = s;
      draw.xBitmap = 0;
      // A cell narrower than the image shows the part its position gives
      // (the left part, the middle, the right part), inside the cell.
      const int32_t over = cell.left + s - cell.right;
      if (over > 0) {
        draw.x = cell.left;
        draw.cx = s - over;
        // For a cell from 10 to 20 and an image of 15, over is 5 and 10 pixels are drawn, starting
        // at image column 0, 2 or 5 for left, centre and right.
        draw.xBitmap = imagePosition == kColumnImageCentre ? over / 2 : imagePosition == kColumnImageRight ? over : 0;
      }
      draw.rgbBk = back;
      draw.rgbFg = fore;
      ImageList_DrawIndirect(&draw);
    }
  }
  if (text.left >= text.right) return;
  ::SetTextColor(PaintDC, fore);
  ::SetBkColor(PaintDC, back);
  ::SetBkMode(PaintDC, TRANSPARENT);
  static const UINT kAlign[3] = {0, DT_CENTER, DT_RIGHT};
  // An alignment above 2 has no entry in the table and falls back to left.
  const UINT flags = kAlign[align <= 2 ? align : 0] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS;
  DrawEntryText(text, GTableText(slot[kEntryText]), flags);
}

std::string GTable::FittedText(const char* text, RECT& rect, UINT& flags) {
  // Only the first line shows: a cell has one.
  std::string t = text ? text : "";
  const size_t end = t.find_first_of("\r\n");
  if (end != std::string::npos) t.erase(end);
  bool shortened = false;
  // No more characters than this should fit, so a very long text is cut once here instead of being
  // measured again and again. A width of 50 with MinCharWidth 5 gives 11. MinCharWidth must not be
  // zero.
  const size_t guess = static_cast<size_t>(std::max(0, (rect.right - rect.left) / MinCharWidth + 1));
  if (t.size() > guess) {
    t = t.substr(0, guess) + kEllipsis;
    shortened = true;
  }
  MeasureDC measure(m_hWnd, PaintDC, GetFontHandle());
  for (;;) {
    // DT_CALCRECT overwrites the rectangle, so each pass measures with a fresh copy.
    RECT calc = rect;
    ::DrawTextA(measure.Get(), t.c_str(), -1, &calc, flags | DT_CALCRECT);
    if (calc.right <= rect.right) break;
    if (!shortened) {
      if (t.size() < 2) break;
      t.erase(t.size() - 1);
      t += kEllipsis;
      shortened = true;
    } else if (t.size() > sizeof kEllipsis) {
      // The size of kEllipsis counts its closing zero, so this removes the character just before
      // the dots: "abcd..." becomes "abc...". The loop ends at one character and the dots.
      t.erase(t.size() - sizeof kEllipsis, 1);
    } else {
      break;
    }
  }
  if (shortened) {
    // A shortened text may run into the right margin, and it is set to the left so that its
    // beginning shows.
    rect.right += TextMarginRight;
    flags &= ~static_cast<UINT>(DT_CENTER | DT_RIGHT);
  }
  return t;
}

void GTable::DrawEntryText(RECT rect, const char* text, UINT flags) {
  // The rectangle is this method's own copy, so the widening for a shortened text does not reach
  // the caller.
  const std::string t = FittedText(text, rect, flags);
  ::DrawTextA(PaintDC, t.c_str(), -1, &rect, flags);
}

bool GTable::TextFits(int32_t width, const char* text) {
  // Outside painting this measures with the window's context and the table's font, so it can be
  // asked at any time.
  MeasureDC measure(m_hWnd, PaintDC, GetFontHandle());
  RECT calc = {0, 0, 0, 0};
  ::DrawTextA(measure.Get(), text ? text : "", -1, &calc,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
  return width - TextMarginLeft - TextMarginRight >= calc.right - calc.left;
}

void GTable::DrawFocus() {
  if (::GetFocus() != m_hWnd || !IsCell(CaretLine, CaretColumn) || !IsActiveColumn(CaretColumn)) return;
  ::SetTextColor(PaintDC, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkColor(PaintDC, BackColor);
  // DrawFocusRect inverts pixels, so it comes after the cells; a cell painted later would wipe it
  // out.
  const RECT r = GetCellRect(CaretLine, CaretColumn, CaretLine + 1, CaretColumn + 1);
  ::DrawFocusRect(PaintDC, &r);
}

LRESULT GTable::OnHeaderCustomDraw(NMCUSTOMDRAW& draw) {
  // Without this answer the header would not ask again for each item, and the colours below would
  // never be set.
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage == CDDS_ITEMPREPAINT) {
    ::SetTextColor(draw.hdc, fgColor != kNoColor ? fgColor : ::GetSysColor(COLOR_BTNTEXT));
    ::SetBkColor(draw.hdc, bgColor != kNoColor ? bgColor : ::GetSysColor(COLOR_BTNFACE));
  }
  return CDRF_DODEFAULT;
}

// ---------------------------------------------------------------- the editors' windows

BOOL GTableEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // While SettingText is on, the control's notices end here; returning TRUE keeps them from the
  // parent, which would otherwise take them for the user's typing.
  if (message == WM_COMMAND && SettingText) {
    if (result) *result = 0;
    return TRUE;
  }
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}

BOOL GTableCombo::DestroyWindow() {
  // Field gives up its window while that window still exists. This also clears its handle, so a
  // second call skips the step.
  if (Field.m_hWnd) Field.UnsubclassWindow();
  return CComboBox::DestroyWindow();
}
