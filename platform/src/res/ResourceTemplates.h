// Layer-internal: readers of the resource forms a module carries, turning
// their bytes into plain structures the window layer works from.
//
// Every reader takes bytes from outside (a module's resources, a template a
// program built in memory) and trusts none of them: each field is read only
// after its bytes are known to lie inside the given size, counts are checked
// against the bytes that could hold them, and a reader answers false, with
// `out` left empty, for input that is cut short or inconsistent. They never
// read past `size`, and never allocate more than the input could describe.
//
// All layouts are little-endian. Texts are zero-terminated UTF-16 unless
// said otherwise. A "name or ordinal" field is one of:
//   WORD 0x0000                    none
//   WORD 0xFFFF, WORD n            the ordinal n
//   UTF-16 units, WORD 0           a text
// Alignment ("on a 4-byte boundary") is counted from the template's first
// byte, which the caller keeps 4-byte aligned, as templates in resources and
// in memory are.
#ifndef ZELK_PLATFORM_SRC_RES_RESOURCETEMPLATES_H
#define ZELK_PLATFORM_SRC_RES_RESOURCETEMPLATES_H

#include <stddef.h>
#include <stdint.h>

#include <windows.h>

#include <string>
#include <vector>

namespace zk {

// The bytes of a module's resource (module 0: the executable), in its first
// language; they stay valid while the module stays loaded. False, with the
// last error that FindResourceA set, when the module has no such resource.
bool FindResourceBytes(HMODULE module, LPCSTR name, LPCSTR type, const uint8_t*& bytes, size_t& size);

// A name or ordinal of a template: a window class, a menu, a title.
struct NameOrOrdinal {
  enum class Kind { None, Ordinal, Text };
  Kind Form = Kind::None;
  uint16_t Ordinal = 0;  // with Kind::Ordinal
  std::u16string Text;   // with Kind::Text

  bool IsNone() const { return Form == Kind::None; }
  bool IsOrdinal() const { return Form == Kind::Ordinal; }
  bool IsText() const { return Form == Kind::Text; }
  static NameOrOrdinal Of(uint16_t ordinal);
  static NameOrOrdinal Of(const std::u16string& text);
  bool operator==(const NameOrOrdinal& other) const {
    return Form == other.Form && Ordinal == other.Ordinal && Text == other.Text;
  }
};

// The predefined control classes an item may name by ordinal.
enum : uint16_t {
  kClassButton = 0x80,
  kClassEdit = 0x81,
  kClassStatic = 0x82,
  kClassListBox = 0x83,
  kClassScrollBar = 0x84,
  kClassComboBox = 0x85,
};

// ---------------------------------------------------------------- dialogs
//
// Classic template (DLGTEMPLATE):
//   DWORD style, DWORD exStyle, WORD items, SHORT x, y, cx, cy    18 bytes
//   menu (name or ordinal), class (name or ordinal), title (text)
//   with DS_SETFONT: WORD point size, face name (text)
//   items, each on a 4-byte boundary:
//     DWORD style, DWORD exStyle, SHORT x, y, cx, cy, WORD id       18 bytes
//     class (name or ordinal), title (name or ordinal)
//     WORD n, then n bytes of creation data
// Extended template (DLGTEMPLATEEX), told apart by its first two words:
//   WORD version 1, WORD 0xFFFF, DWORD help id, DWORD exStyle,
//   DWORD style, WORD items, SHORT x, y, cx, cy                   26 bytes
//   menu, class, title as above
//   with DS_SETFONT: WORD point size, WORD weight, BYTE italic,
//                    BYTE char set, face name (text)
//   items, each on a 4-byte boundary:
//     DWORD help id, DWORD exStyle, DWORD style, SHORT x, y, cx, cy,
//     DWORD id                                                    24 bytes
//     class, title, WORD n, then n bytes of creation data
// In both forms the creation-data word counts the bytes behind it; the
// dialog manager hands a control the address of that word.

struct DialogItem {
  uint32_t HelpID = 0;  // extended form only
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  int16_t X = 0, Y = 0, Width = 0, Height = 0;  // dialog units
  uint32_t ID = 0;        // 16 bits in the classic form
  NameOrOrdinal Class;    // kClass... ordinal or a registered class name
  NameOrOrdinal Title;    // a text, or an ordinal naming an icon or bitmap
  std::vector<uint8_t> CreationData;  // the bytes behind the count word
  size_t CreationDataOffset = 0;      // of the count word, from the template's start
};

struct DialogTemplate {
  bool Extended = false;  // DLGTEMPLATEEX
  uint32_t HelpID = 0;    // extended form only
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  int16_t X = 0, Y = 0, Width = 0, Height = 0;  // dialog units
  NameOrOrdinal Menu;
  NameOrOrdinal Class;   // none: the dialog class
  std::u16string Title;
  bool HasFont = false;  // DS_SETFONT: the fields below are set
  uint16_t PointSize = 0;
  uint16_t Weight = 0;   // extended form only
  uint8_t Italic = 0;    // extended form only
  uint8_t CharSet = 0;   // extended form only
  std::u16string FaceName;
  std::vector<DialogItem> Items;  // in template order
  size_t Size = 0;  // bytes the template takes, up to the end of its last item
};

// Reads a dialog template of either form.
bool ParseDialogTemplate(const uint8_t* bytes, size_t size, DialogTemplate& out);

// ---------------------------------------------------------------- menus
//
// Classic template: WORD version 0, WORD offset (of the first item from the
// end of these 4 bytes); then items, each
//   WORD flags (MF_...), with MF_POPUP: text, then the popup's items
//                        otherwise:     WORD id, text
// MF_END marks the last item of a level (of the bar and of each popup). A
// separator is an item with flags 0, id 0 and an empty text.
// Extended template: WORD version 1, WORD offset (of the first item from the
// end of the offset word, normally 4), DWORD help id; then items, each on a
// 4-byte boundary:
//   DWORD type (MFT_...), DWORD state (MFS_...), DWORD id, WORD flags,
//   text; with flags & 0x01 (a popup): on a 4-byte boundary DWORD help id,
//   then the popup's items.
// Flags 0x80 marks the last item of a level.

// Popups nest no deeper than this; a deeper template is refused, so that a
// reader of hostile bytes never recurses without bound.
constexpr int kMaxMenuDepth = 32;

struct MenuItem {
  uint32_t Flags = 0;  // classic: the MF_ flags without MF_POPUP and MF_END
  uint32_t Type = 0;   // extended: MFT_; classic: derived (MFT_SEPARATOR, MFT_MENUBREAK, ...)
  uint32_t State = 0;  // extended: MFS_; classic: derived (MFS_GRAYED, MFS_CHECKED, ...)
  uint32_t ID = 0;     // classic: 16 bits; popups of the classic form have none (0)
  uint32_t HelpID = 0; // extended popups only
  std::u16string Text;
  bool IsPopup = false;
  std::vector<MenuItem> Items;  // a popup's items
};

struct MenuTemplate {
  bool Extended = false;
  uint32_t HelpID = 0;  // extended: the menu's own help id
  std::vector<MenuItem> Items;
  size_t Size = 0;  // bytes the template takes
};

bool ParseMenuTemplate(const uint8_t* bytes, size_t size, MenuTemplate& out);

// ---------------------------------------------------------------- accelerators
//
// An accelerator resource: entries of 8 bytes {WORD flags, WORD key, WORD
// command, WORD padding}; the entry with 0x80 in its flags is the last.
// Bytes behind it are not read.

struct Accelerator {
  uint8_t Flags = 0;  // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT (0x80 dropped)
  uint16_t Key = 0;
  uint16_t Command = 0;
};

bool ParseAcceleratorResource(const uint8_t* bytes, size_t size, std::vector<Accelerator>& out);

// ---------------------------------------------------------------- string tables
//
// A string block (RT_STRING resource number n) holds the strings 16 * (n - 1)
// to 16 * (n - 1) + 15, each as WORD length and that many UTF-16 units (no
// terminator); an absent string has length 0. Bytes behind the 16th are not
// read.

constexpr int kStringsPerBlock = 16;

struct StringBlock {
  std::u16string Strings[kStringsPerBlock];
  size_t Offsets[kStringsPerBlock] = {};  // of each string's first unit, from the block's start
};

bool ParseStringBlock(const uint8_t* bytes, size_t size, StringBlock& out);

// ---------------------------------------------------------------- icon and cursor groups
//
// A group directory (RT_GROUP_ICON, RT_GROUP_CURSOR): WORD 0, WORD type (1
// icon, 2 cursor), WORD count, then count entries of 14 bytes:
//   icon:   BYTE width, BYTE height, BYTE colours, BYTE 0, WORD planes,
//           WORD bits per pixel, DWORD bytes, WORD RT_ICON id
//   cursor: WORD width, WORD height (twice the image's: colour and mask),
//           WORD planes, WORD bits per pixel, DWORD bytes, WORD RT_CURSOR id
// An icon's width or height 0 stands for 256.

enum : uint16_t { kGroupIcon = 1, kGroupCursor = 2 };

struct GroupEntry {
  uint16_t Width = 0;   // pixels (an icon's 0 read as 256)
  uint16_t Height = 0;  // pixels; a cursor's as stored (twice the image's)
  uint8_t ColorCount = 0;  // icons only
  uint16_t Planes = 0;
  uint16_t BitCount = 0;
  uint32_t BytesInRes = 0;
  uint16_t ID = 0;  // the RT_ICON or RT_CURSOR resource
};

struct GroupDirectory {
  uint16_t Type = 0;  // kGroupIcon or kGroupCursor
  std::vector<GroupEntry> Entries;
};

// Reads a group of the expected type (kGroupIcon or kGroupCursor).
bool ParseGroupDirectory(const uint8_t* bytes, size_t size, uint16_t type, GroupDirectory& out);

// ---------------------------------------------------------------- writers
//
// The forms above made from the structures, for the resource compiler and
// for templates built in memory: each reader gives back what its writer was
// given. Fields that a form cannot hold are not written (a classic item's
// help id, the high half of a classic id, the derived Type and State of a
// classic menu item); Size and the offsets are ignored.

std::vector<uint8_t> BuildDialogTemplate(const DialogTemplate& dialog);
std::vector<uint8_t> BuildMenuTemplate(const MenuTemplate& menu);
std::vector<uint8_t> BuildAcceleratorResource(const std::vector<Accelerator>& entries);
std::vector<uint8_t> BuildStringBlock(const StringBlock& block);
std::vector<uint8_t> BuildGroupDirectory(const GroupDirectory& group);

}  // namespace zk

#endif
