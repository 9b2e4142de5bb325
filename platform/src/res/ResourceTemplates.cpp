// Readers of dialog and menu templates, accelerator resources, string blocks
// and icon and cursor groups. Every read goes through one cursor that knows
// the end of the input, so no field is taken from bytes the caller did not
// hand over.
#include "ResourceTemplates.h"

#include <windows.h>

namespace zk {

// Finds resource bytes and parses dialog, menu, accelerator, string and icon or cursor group data
// into structures. Each parser resets its output, reads through a Cursor into a local result and
// hands that over only when everything succeeded, so a failed parse leaves the output empty.
// Cursor failures stick: reads after one give zeros, which lets a parser take a run of fields and
// check Ok once at the end. Counts are compared with the bytes left before memory is reserved for
// them, and nested menus are limited by depth.
bool FindResourceBytes(HMODULE module, LPCSTR name, LPCSTR type, const uint8_t*& bytes, size_t& size) {
  bytes = nullptr;
  size = 0;
  const HRSRC resource = FindResourceA(module, name, type);
  if (!resource) return false;
  bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
  size = SizeofResource(module, resource);
  return bytes != nullptr;
}

NameOrOrdinal NameOrOrdinal::Of(uint16_t ordinal) {
  NameOrOrdinal n;
  n.Form = Kind::Ordinal;
  n.Ordinal = ordinal;
  return n;
}

NameOrOrdinal NameOrOrdinal::Of(const std::u16string& text) {
  NameOrOrdinal n;
  n.Form = Kind::Text;
  n.Text = text;
  return n;
}

namespace {

// A read position over the input; every read fails, and stays failed, once
// it would pass the end.
class Cursor {
 public:
  // Null input counts as size 0, so the first read fails and the pointer is never followed.
  Cursor(const uint8_t* bytes, size_t size) : Bytes(bytes), Size(bytes ? size : 0) {}

  bool Ok() const { return Sound; }
  size_t At() const { return Pos; }
  size_t Left() const { return Size - Pos; }

  // Pos never exceeds Size, so the subtraction cannot wrap, whereas Pos + n could for a large n. A
  // failure is recorded here, and later calls then fail even for small n.
  bool Has(size_t n) {
    if (Sound && n <= Size - Pos) return true;
    Sound = false;
    return false;
  }
  uint8_t U8() {
    if (!Has(1)) return 0;
    return Bytes[Pos++];
  }
  uint16_t U16() {
    if (!Has(2)) return 0;
    const uint16_t v = uint16_t(Bytes[Pos] | Bytes[Pos + 1] << 8);
    Pos += 2;
    return v;
  }
  uint32_t U32() {
    if (!Has(4)) return 0;
    const uint32_t v = uint32_t(Bytes[Pos]) | uint32_t(Bytes[Pos + 1]) << 8 | uint32_t(Bytes[Pos + 2]) << 16 |
                       uint32_t(Bytes[Pos + 3]) << 24;
    Pos += 4;
    return v;
  }
  int16_t S16() { return int16_t(U16()); }

  // A zero-terminated UTF-16 text.
  std::u16string Text() {
    std::u16string text;
    for (;;) {
      // U16 gives 0 both for the terminator and on failure. Either ends the loop, and a text
      // without a terminator leaves the cursor failed.
      const uint16_t unit = U16();
      if (!Sound || unit == 0) break;
      text += char16_t(unit);
    }
    return text;
  }
  // Exactly n UTF-16 units.
  std::u16string Units(size_t n) {
    std::u16string text;
    // Dividing what is left avoids the overflow that doubling n could bring, and the test comes
    // before the reserve so that a false length allocates nothing.
    if (n > Left() / 2) {
      Sound = false;
      return text;
    }
    text.reserve(n);
    for (size_t i = 0; i < n; i++) text += char16_t(U16());
    return text;
  }
  void Bytes_(size_t n, std::vector<uint8_t>& out) {
    if (!Has(n)) return;
    out.assign(Bytes + Pos, Bytes + Pos + n);
    Pos += n;
  }
  // The first word picks the form: 0 is an empty field, 0xFFFF announces an ordinal in the next
  // word, and anything else is already the first character of a text. That is why the word is
  // peeked at and the position left alone for Text.
  NameOrOrdinal NameOrOrdinalField() {
    NameOrOrdinal n;
    if (!Has(2)) return n;
    const uint16_t first = uint16_t(Bytes[Pos] | Bytes[Pos + 1] << 8);
    if (first == 0) {
      Pos += 2;
    } else if (first == 0xFFFF) {
      Pos += 2;
      n = NameOrOrdinal::Of(U16());
    } else {
      n = NameOrOrdinal::Of(Text());
    }
    return n;
  }
  void Align4() {
    const size_t to = (Pos + 3) & ~size_t(3);
    // Padding may be missing after the last item of a template.
    Pos = to <= Size ? to : Size;
  }
  // Aligns, failing when the boundary lies past the end.
  bool AlignStrict4() {
    // Rounds up to a multiple of 4 counted from the start of the input: 13 becomes 16, and 16
    // stays.
    const size_t to = (Pos + 3) & ~size_t(3);
    if (to > Size) return Fail();
    Pos = to;
    return true;
  }
  bool Fail() {
    Sound = false;
    return false;
  }
  bool SkipTo(size_t at) {
    if (at > Size) return Fail();
    Pos = at;
    return true;
  }

 private:
  const uint8_t* Bytes;
  size_t Size;
  size_t Pos = 0;
  bool Sound = true;
};

// ---------------------------------------------------------------- dialogs

// The smallest item: its fixed head, an empty class and title, the count.
constexpr size_t kSmallestClassicItem = 18 + 2 + 2 + 2;
// 30 bytes against 24 for a classic item, because the extended head has a help id and a 32-bit
// item id.
constexpr size_t kSmallestExtendedItem = 24 + 2 + 2 + 2;

bool ReadDialogItems(Cursor& in, bool extended, uint16_t count, DialogTemplate& out) {
  // Each item needs its smallest size, so the count cannot promise more
  // items than the bytes hold.
  if (size_t(count) > in.Left() / (extended ? kSmallestExtendedItem : kSmallestClassicItem) + 1)
    return in.Fail();
  out.Items.reserve(count);
  for (uint16_t i = 0; i < count; i++) {
    // Items start on 4-byte boundaries, and the padding stands before an item, not after it. The
    // last item therefore needs none, and a dialog without items is not aligned at all.
    if (!in.AlignStrict4()) return false;
    DialogItem item;
    if (extended) {
      // The extended form puts the extended style before the style, the classic form the other way
      // round.
      item.HelpID = in.U32();
      item.ExStyle = in.U32();
      item.Style = in.U32();
    } else {
      item.Style = in.U32();
      item.ExStyle = in.U32();
    }
    item.X = in.S16();
    item.Y = in.S16();
    item.Width = in.S16();
    item.Height = in.S16();
    item.ID = extended ? in.U32() : in.U16();
    item.Class = in.NameOrOrdinalField();
    item.Title = in.NameOrOrdinalField();
    // Taken before the count is read, so the offset points at the count word and the data starts 2
    // bytes later.
    item.CreationDataOffset = in.At();
    const uint16_t extra = in.U16();
    in.Bytes_(extra, item.CreationData);
    if (!in.Ok()) return false;
    out.Items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

bool ParseDialogTemplate(const uint8_t* bytes, size_t size, DialogTemplate& out) {
  out = DialogTemplate();
  if (!bytes) return false;
  Cursor in(bytes, size);
  DialogTemplate dialog;
  uint16_t count = 0;
  // A version word of 1 followed by 0xFFFF marks the extended form. In a classic template the same
  // four bytes are the style, so this has to be decided before any field is read.
  if (size >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF) {
    dialog.Extended = true;
    in.U32();  // version and signature
    dialog.HelpID = in.U32();
    dialog.ExStyle = in.U32();
    dialog.Style = in.U32();
  } else {
    dialog.Style = in.U32();
    dialog.ExStyle = in.U32();
  }
  count = in.U16();
  dialog.X = in.S16();
  dialog.Y = in.S16();
  dialog.Width = in.S16();
  dialog.Height = in.S16();
  dialog.Menu = in.NameOrOrdinalField();
  dialog.Class = in.NameOrOrdinalField();
  dialog.Title = in.Text();
  // The font fields exist only when the style says so; reading them without the bit would consume
  // the start of the items.
  if (dialog.Style & DS_SETFONT) {
    dialog.HasFont = true;
    dialog.PointSize = in.U16();
    if (dialog.Extended) {
      dialog.Weight = in.U16();
      dialog.Italic = in.U8();
      dialog.CharSet = in.U8();
    }
    dialog.FaceName = in.Text();
  }
  // Ok is asked first, because after a failed header the count may be a mere 0 and an empty item
  // list would pass.
  if (!in.Ok() || !ReadDialogItems(in, dialog.Extended, count, dialog)) return false;
  // The end of the last byte used, which may be less than the size handed in.
  dialog.Size = in.At();
  out = std::move(dialog);
  return true;
}

// ---------------------------------------------------------------- menus

namespace {

// Derives the extended view of a classic item's flags, so that the window
// layer works from one form.
void DeriveTypeAndState(MenuItem& item) {
  const uint32_t f = item.Flags;
  item.Type = f & (MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_HELP);
  // A plain item with no id, text or flags stands for a separator. Popups are left out because
  // their id is never read and stays at its default.
  if (!item.IsPopup && item.ID == 0 && item.Text.empty() && (f & ~MF_END) == 0) item.Type |= MFT_SEPARATOR;
  if (f & MF_SEPARATOR) item.Type |= MFT_SEPARATOR;
  item.State = 0;
  // Either flag leads to the same state, so the difference between grayed and merely disabled
  // remains only in Flags.
  if (f & (MF_GRAYED | MF_DISABLED)) item.State |= MFS_GRAYED;
  if (f & MF_CHECKED) item.State |= MFS_CHECKED;
}

// Reads the items of one menu level up to the one marked MF_END. A popup's items follow it
// directly, so the recursion leaves the cursor at the popup's next sibling.
bool ReadClassicLevel(Cursor& in, int depth, std::vector<MenuItem>& items) {
  if (depth > kMaxMenuDepth) return in.Fail();
  for (;;) {
    MenuItem item;
    const uint16_t flags = in.U16();
    item.IsPopup = (flags & MF_POPUP) != 0;
    item.Flags = flags & ~(MF_POPUP | MF_END);
    // A classic popup has no id word; its text follows the flags at once.
    if (!item.IsPopup) item.ID = in.U16();
    item.Text = in.Text();
    if (!in.Ok()) return false;
    DeriveTypeAndState(item);
    if (item.IsPopup && !ReadClassicLevel(in, depth + 1, item.Items)) return false;
    items.push_back(std::move(item));
    // Tests the raw word, since the mark was removed from item.Flags, and only after the popup's
    // own items are read: a last popup still has its children behind it.
    if (flags & MF_END) return true;
  }
}

constexpr uint16_t kExPopup = 0x01;
constexpr uint16_t kExLast = 0x80;

bool ReadExtendedLevel(Cursor& in, int depth, std::vector<MenuItem>& items) {
  if (depth > kMaxMenuDepth) return in.Fail();
  for (;;) {
    if (!in.AlignStrict4()) return false;
    MenuItem item;
    item.Type = in.U32();
    item.State = in.U32();
    item.ID = in.U32();
    const uint16_t flags = in.U16();
    item.Text = in.Text();
    item.IsPopup = (flags & kExPopup) != 0;
    if (!in.Ok()) return false;
    if (item.IsPopup) {
      // Only popups carry a help id, aligned anew because the text before it can end on any even
      // offset.
      if (!in.AlignStrict4()) return false;
      item.HelpID = in.U32();
      if (!in.Ok() || !ReadExtendedLevel(in, depth + 1, item.Items)) return false;
    }
    items.push_back(std::move(item));
    if (flags & kExLast) return true;
  }
}

}  // namespace

bool ParseMenuTemplate(const uint8_t* bytes, size_t size, MenuTemplate& out) {
  out = MenuTemplate();
  Cursor in(bytes, size);
  MenuTemplate menu;
  const uint16_t version = in.U16();
  const uint16_t offset = in.U16();
  if (!in.Ok()) return false;
  if (version == 0) {
    // The classic offset counts from byte 4, so with 0 the items follow the two header words
    // directly.
    if (!in.SkipTo(4 + size_t(offset)) || !ReadClassicLevel(in, 1, menu.Items)) return false;
  } else if (version == 1) {
    // The offset counts from the end of the offset word and must leave room
    // for the help id.
    if (offset < 4) return false;
    menu.Extended = true;
    menu.HelpID = in.U32();
    // With the smallest offset, 4, the items start at byte 8, right behind the help id in bytes 4
    // to 7.
    if (!in.SkipTo(4 + size_t(offset)) || !ReadExtendedLevel(in, 1, menu.Items)) return false;
  } else {
    return false;
  }
  menu.Size = in.At();
  out = std::move(menu);
  return true;
}

// ---------------------------------------------------------------- accelerators

bool ParseAcceleratorResource(const uint8_t* bytes, size_t size, std::vector<Accelerator>& out) {
  out.clear();
  Cursor in(bytes, size);
  std::vector<Accelerator> entries;
  for (;;) {
    const uint16_t flags = in.U16();
    Accelerator entry;
    entry.Key = in.U16();
    entry.Command = in.U16();
    in.U16();  // padding
    if (!in.Ok()) return false;
    // Bit 0x80 marks the last entry and is kept out of the stored flags: 0x83 is stored as 0x03
    // and ends the loop. Bytes after that entry are ignored.
    entry.Flags = uint8_t(flags & 0x7F);
    entries.push_back(entry);
    if (flags & 0x80) break;
  }
  out.swap(entries);
  return true;
}

// ---------------------------------------------------------------- string tables

bool ParseStringBlock(const uint8_t* bytes, size_t size, StringBlock& out) {
  out = StringBlock();
  Cursor in(bytes, size);
  StringBlock block;
  for (int i = 0; i < kStringsPerBlock; i++) {
    const uint16_t length = in.U16();
    // The offset is that of the text, behind its length word. If the first string has 2
    // characters, its offset is 2, the next length word stands at 6 and the second offset is 8.
    block.Offsets[i] = in.At();
    block.Strings[i] = in.Units(length);
    if (!in.Ok()) return false;
  }
  out = std::move(block);
  return true;
}

// ---------------------------------------------------------------- icon and cursor groups

bool ParseGroupDirectory(const uint8_t* bytes, size_t size, uint16_t type, GroupDirectory& out) {
  out = GroupDirectory();
  Cursor in(bytes, size);
  const uint16_t reserved = in.U16();
  const uint16_t stored = in.U16();
  const uint16_t count = in.U16();
  if (!in.Ok() || reserved != 0 || stored != type || (type != kGroupIcon && type != kGroupCursor)) return false;
  // An entry takes 14 bytes in both forms: icons spend 4 single bytes on size, colours and a
  // reserved byte, cursors two words on their size, and the remaining 10 bytes are alike.
  if (size_t(count) > in.Left() / 14) return false;
  GroupDirectory group;
  group.Type = type;
  group.Entries.reserve(count);
  for (uint16_t i = 0; i < count; i++) {
    GroupEntry entry;
    if (type == kGroupIcon) {
      const uint8_t width = in.U8();
      const uint8_t height = in.U8();
      // One byte cannot hold 256, so a stored 0 stands for it; cursor sizes are words and are
      // taken as they are.
      entry.Width = width ? width : 256;
      entry.Height = height ? height : 256;
      entry.ColorCount = in.U8();
      in.U8();  // reserved
    } else {
      entry.Width = in.U16();
      entry.Height = in.U16();
    }
    entry.Planes = in.U16();
    entry.BitCount = in.U16();
    entry.BytesInRes = in.U32();
    entry.ID = in.U16();
    if (!in.Ok()) return false;
    group.Entries.push_back(entry);
  }
  out = std::move(group);
  return true;
}

}  // namespace zk
