// The one look of the common controls (header, tool tips, tree, date
// picker): flat fills in the system colours, 3-D edges of one or two pixel
// rings, and the layer's built-in font unless the control was given one.
// The helpers also carry what every common control needs to talk to its
// parent: the WM_NOTIFY header filled from the control's own window, and
// text kept as the A calls see it (Windows-1252) with the W forms
// converted at the message boundary.
#ifndef ZELK_PLATFORM_CONTROLS_COMMONCONTROLLOOK_H
#define ZELK_PLATFORM_CONTROLS_COMMONCONTROLLOOK_H

#include <commctrl.h>

#include <string>

#include "win/SolidFill.h"

namespace zk::controls {

// A solid rectangle of one colour; nothing for an empty one.
using zk::win::FillSolid;
// The basic controls' ring draws the lines a thin rectangle has room for;
// this one draws nothing in a rectangle under two pixels across, so it
// lives in a namespace of its own.
inline namespace common_look {
// One ring: top and left lines in one colour, bottom and right in another.
void Ring(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight);
}  // namespace common_look
// A raised button edge (white, then grey inside; black and dark grey at
// the bottom right) and a sunken one (the reverse).
void RaisedEdge(HDC hdc, const RECT& r);
void SunkenEdge(HDC hdc, const RECT& r);

// The font a control draws with: the one it was given, else the stock font.
HFONT FontOrDefault(HFONT font);

// Fills hdr's hwndFrom, idFrom and code and sends it to `to` as WM_NOTIFY.
LRESULT SendNotify(HWND to, HWND from, UINT_PTR id, UINT code, NMHDR* hdr);
// Sends WM_NOTIFY with `hdr` (whose hwndFrom/idFrom/code are filled here)
// to the control's parent; 0 when there is none.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr);

// Text of the W messages, to and from the A form the controls keep.
std::string Narrow(const WCHAR* text);
// Copies `text` into a caller's buffer of `size` characters (A or W form),
// always terminated when size > 0; answers the characters copied.
int CopyOut(const std::string& text, void* buffer, int size, bool wide);

}  // namespace zk::controls

#endif
