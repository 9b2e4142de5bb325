// FrmWndTemplate: the in-memory dialog template of a description-built
// window, its window-class name, and the few fields a window reads back out
// of any template it was made from.
//
// A description window reaches the dialog manager as a classic dialog
// template with no items: the 18-byte header (style, extended style, item
// count, x, y, cx, cy), then the menu, class, title and font fields, each a
// run of 16-bit words. The header's position and size stay 0; the window
// takes its rectangle from the description after creation. Everything is
// built from plain values here (the description's members already read), so
// the byte layout can be checked without a running script.
//
// Reading goes the other way for a window made from a template resource:
// the menu the template names by text and the template's position. The
// reader accepts the classic and the extended template form and never reads
// past the bytes it is given; a field it cannot read counts as absent.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace zk::gui {

// The members of an FrmWnd description that make up the template's style,
// each already judged TRUE or FALSE.
struct WndTemplateFlags {
  bool IsVisible = false;
  bool IsDisabled = false;
  bool IsChild = false;       // Type "child"; else "popup"
  bool HasBorder = false;
  bool HasCaption = false;    // a non-empty Caption
  bool IsResizable = false;
  bool HasSysMenu = false;
  bool HasMinButton = false;
  bool HasMaxButton = false;
  bool HasVScroll = false;
  bool HasHScroll = false;
  bool ToClipChildren = false;
  bool ToClipSiblings = false;
};

// The dialog style of the flags: always DS_SETFONT; the caption and the
// sizing frame only with a border.
uint32_t WndTemplateStyle(const WndTemplateFlags& flags);

// The template bytes: header with `style`, no menu, the class name (ANSI,
// converted to UTF-16; none when empty), an empty title, the font size
// word and the face name. Every field starts on an even byte.
std::string BuildWndTemplate(uint32_t style, const std::string& className, uint16_t fontSize,
                             const std::string& fontName);

// The window class of a window: "ZELK_" + name for a window without
// description or one whose description asks for its own device context,
// "NOOWNDC_ZELK_" + name otherwise.
std::string WndClassName(const std::string& name, bool hasDescription, bool hasOwnDC);

// The class style registered for that class.
uint32_t WndClassStyle(bool hasDescription, bool hasOwnDC);

// What a window reads out of the template it was made from.
struct WndTemplateFields {
  bool Readable = false;     // the header was there
  int16_t X = 0, Y = 0;      // position in dialog units
  uint32_t Style = 0;
  std::string MenuName;      // the menu named by text, in ANSI; empty when none
};

// Reads the fields of a classic or extended template; Readable false when
// the bytes are too short for a header.
WndTemplateFields ReadWndTemplateFields(const uint8_t* bytes, size_t size);

// The menu name a window uses: the template's named menu, else the
// template name.
std::string WndMenuName(const WndTemplateFields& fields, const std::string& templateName);

}  // namespace zk::gui
