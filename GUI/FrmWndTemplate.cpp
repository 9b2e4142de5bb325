// The dialog template of a description window, its class name and the
// fields read back from a template.
#include "FrmWndTemplate.h"

#include <windows.h>

#include <vector>

namespace zk::gui {

namespace {

// The classic header is 18 bytes; the extended one (version 1, signature
// 0xFFFF) is 26.
constexpr size_t kClassicHeader = 18;
// Version, signature, help id, extended style and style take 16 bytes, the item count and the
// rectangle 10 more.
constexpr size_t kExtendedHeader = 26;

void AppendWord(std::string& out, uint16_t word) {
  out.push_back(static_cast<char>(word & 0xFF));
  out.push_back(static_cast<char>(word >> 8));
}

// Adds nothing while the fields before it are whole words, as the 18-byte header and AppendWord
// make them.
void AlignEven(std::string& out) {
  if (out.size() % 2) out.push_back('\0');
}

// The ANSI text as UTF-16 words, without terminator.
void AppendAnsiAsUtf16(std::string& out, const std::string& text) {
  if (text.empty()) return;
  // The first call only counts the words and the second fills them. With an explicit length no
  // terminator is converted, so callers append their own zero word.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return;
  std::vector<WCHAR> wide(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  for (WCHAR c : wide) AppendWord(out, static_cast<uint16_t>(c));
}

// Overwrites four existing bytes, lowest first; out must already reach at + 4.
void PutDword(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint16_t WordAt(const uint8_t* bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t DwordAt(const uint8_t* bytes, size_t at) {
  return static_cast<uint32_t>(WordAt(bytes, at)) | (static_cast<uint32_t>(WordAt(bytes, at + 2)) << 16);
}

}  // namespace

uint32_t WndTemplateStyle(const WndTemplateFlags& f) {
  // BuildWndTemplate writes a font size and face every time, and the dialog manager reads them
  // only with DS_SETFONT set. A resizable child with a border and no other flag gives 0x40840040.
  uint32_t style = DS_SETFONT;
  if (f.IsVisible) style |= WS_VISIBLE;
  if (f.IsDisabled) style |= WS_DISABLED;
  style |= f.IsChild ? WS_CHILD : WS_POPUP;
  if (f.HasBorder) {
    style |= WS_BORDER;
    if (f.HasCaption) style |= WS_CAPTION;
    if (f.IsResizable) style |= WS_THICKFRAME;
  }
  if (f.HasSysMenu) style |= WS_SYSMENU;
  if (f.HasMinButton) style |= WS_MINIMIZEBOX;
  if (f.HasMaxButton) style |= WS_MAXIMIZEBOX;
  if (f.HasVScroll) style |= WS_VSCROLL;
  if (f.HasHScroll) style |= WS_HSCROLL;
  if (f.ToClipChildren) style |= WS_CLIPCHILDREN;
  if (f.ToClipSiblings) style |= WS_CLIPSIBLINGS;
  return style;
}

std::string BuildWndTemplate(uint32_t style, const std::string& className, uint16_t fontSize,
                             const std::string& fontName) {
  // Only the style is filled in; the zeros left in the header mean no items and an empty
  // rectangle. Class "AB" with font "Arial" gives 18 + 2 + 6 + 2 + 2 + 12 = 42 bytes.
  std::string out(kClassicHeader, '\0');
  PutDword(out, 0, style);
  AlignEven(out);
  AppendWord(out, 0);  // no menu
  if (!className.empty()) {
    AlignEven(out);
    AppendAnsiAsUtf16(out, className);
  }
  // After a name this word is its terminator; on its own it selects the standard dialog class.
  AppendWord(out, 0);  // ends the class name, or the dialog class
  AlignEven(out);
  AppendWord(out, 0);  // empty title
  AlignEven(out);
  AppendWord(out, fontSize);
  AlignEven(out);
  AppendAnsiAsUtf16(out, fontName);
  AppendWord(out, 0);
  return out;
}

std::string WndClassName(const std::string& name, bool hasDescription, bool hasOwnDC) {
  // CS_OWNDC belongs to a class and so to all its windows, which is why the two kinds need
  // different class names. WndClassStyle must make the same distinction.
  return (!hasDescription || hasOwnDC ? "ZELK_" : "NOOWNDC_ZELK_") + name;
}

uint32_t WndClassStyle(bool hasDescription, bool hasOwnDC) {
  if (!hasDescription) return CS_GLOBALCLASS | CS_OWNDC | CS_DBLCLKS;
  return CS_GLOBALCLASS | CS_DBLCLKS | (hasOwnDC ? CS_OWNDC : 0u);
}

WndTemplateFields ReadWndTemplateFields(const uint8_t* bytes, size_t size) {
  WndTemplateFields fields;
  if (!bytes || size < kClassicHeader) return fields;
  // In a classic template these four bytes are the style, so only a style of 0xFFFF0001 would be
  // taken for the extended form.
  const bool extended = WordAt(bytes, 0) == 1 && WordAt(bytes, 2) == 0xFFFF;
  size_t menuAt = kClassicHeader;
  if (extended) {
    if (size < kExtendedHeader) return fields;
    fields.Style = DwordAt(bytes, 12);
    // Positions are signed: the word 0xFFF6 is read as -10.
    fields.X = static_cast<int16_t>(WordAt(bytes, 18));
    fields.Y = static_cast<int16_t>(WordAt(bytes, 20));
    menuAt = kExtendedHeader;
  } else {
    fields.Style = DwordAt(bytes, 0);
    fields.X = static_cast<int16_t>(WordAt(bytes, 10));
    fields.Y = static_cast<int16_t>(WordAt(bytes, 12));
  }
  // Set before the menu is looked at, so style and position count even if the template ends right
  // after its header.
  fields.Readable = true;
  if (menuAt + 2 > size) return fields;
  const uint16_t first = WordAt(bytes, menuAt);
  // 0 means no menu, and 0xFFFF announces a menu given by number. Both leave MenuName empty, so
  // WndMenuName falls back to the template name.
  if (first == 0 || first == 0xFFFF) return fields;
  // A menu named by text: UTF-16 up to its terminator, which must lie
  // inside the template; a name cut short counts as none.
  std::vector<WCHAR> wide;
  size_t at = menuAt;
  for (;;) {
    // Checked before each word, and MenuName is filled only after the loop, so a name without a
    // terminator leaves it empty.
    if (at + 2 > size) return fields;
    const uint16_t unit = WordAt(bytes, at);
    at += 2;
    if (unit == 0) break;
    wide.push_back(static_cast<WCHAR>(unit));
  }
  // The first word was not 0, so wide has at least one unit here. Its length is passed explicitly,
  // so n counts no terminator.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n > 0) {
    fields.MenuName.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &fields.MenuName[0], n, nullptr,
                        nullptr);
  }
  return fields;
}

std::string WndMenuName(const WndTemplateFields& fields, const std::string& templateName) {
  return fields.MenuName.empty() ? templateName : fields.MenuName;
}

}  // namespace zk::gui
