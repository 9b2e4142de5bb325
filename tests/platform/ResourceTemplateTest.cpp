// The readers of dialog and menu templates, accelerator resources, string
// blocks and icon and cursor groups: sound bytes give every field, and any
// input cut short or inconsistent is refused. Then LoadString and the
// accelerator-table handles over a real module that carries such resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "res/AcceleratorTables.h"
#include "res/ResourceTemplates.h"

namespace {

// Little-endian template bytes, written field by field.
struct Bytes {
  // Open to the tests, which take its size and overwrite single bytes to damage a template.
  std::vector<uint8_t> b;
  Bytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // Low byte first: 0x1234 is written as 34 12. U32 builds on this and puts the low word first.
  Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
  // Writes the UTF-16 units and a closing zero. Empty text is thus a single zero word, the same
  // bytes as an absent menu or class in a dialog.
  Bytes& Text(const std::u16string& t) {
    for (char16_t c : t) U16(c);
    return U16(0);
  }
  // The word 0xFFFF says that a number follows in place of text: Ordinal(7) is FF FF 07 00.
  Bytes& Ordinal(uint16_t v) { return U16(0xFFFF).U16(v); }
  // Counts from the start of the buffer, which is the start of the template, and adds nothing when
  // the size is already a multiple of four.
  Bytes& Align4() {
    while (b.size() % 4) U8(0);
    return *this;
  }
};

// Every proper prefix of sound bytes is refused.
template <class T, class F>
void ExpectPrefixesRefused(const std::vector<uint8_t>& sound, F parse) {
  // From zero bytes up to one short of the whole. Each prefix gets a vector of its own, so bytes
  // beyond the cut are not there to be read by mistake. T must be named by the caller, as it
  // cannot be deduced from the parser.
  for (size_t n = 0; n < sound.size(); n++) {
    std::vector<uint8_t> cut(sound.begin(), sound.begin() + n);
    T out;
    EXPECT_FALSE(parse(cut.data(), cut.size(), out)) << "prefix of " << n << " bytes";
  }
}

// ---------------------------------------------------------------- dialogs

std::vector<uint8_t> ClassicDialog() {
  Bytes d;
  // The 18-byte head: style, extended style, item count, then position and size. DS_SETFONT
  // announces the point size and face name that follow the title.
  d.U32(0x80C800C0u | DS_SETFONT).U32(0x00000100).U16(2).U16(10).U16(20).U16(150).U16(100);
  d.Ordinal(7);         // menu
  d.Text(u"MyDialog");  // class
  d.Text(u"Title");
  d.U16(8).Text(u"MS Sans Serif");
  // Each item starts on a four-byte boundary. The text before it can end in between, so the reader
  // must skip the same padding.
  d.Align4();
  // An item's head has the same 18 bytes, with a 16-bit id at the end.
  d.U32(0x50010001u).U32(0).U16(5).U16(6).U16(50).U16(14).U16(1);
  // The class is given by number, the title by text, and the last zero says that no creation data
  // follows.
  d.Ordinal(0x80).Text(u"OK").U16(0);
  d.Align4();
  // Two words with the top bit set: 0xFFF6 as a coordinate is signed and reads as -10, while
  // 0xFFFF as an id is unsigned and reads as 65535.
  d.U32(0x50000000u).U32(0x200).U16(0xFFF6).U16(7).U16(20).U16(20).U16(0xFFFF);
  // The word 3 counts the bytes behind it and not itself.
  d.Text(u"Custom").Ordinal(101).U16(3).U8(0xA).U8(0xB).U8(0xC);
  return d.b;
}

TEST(DialogTemplate, ClassicFormGivesEveryField) {
  const std::vector<uint8_t> bytes = ClassicDialog();
  zk::DialogTemplate t;
  ASSERT_TRUE(zk::ParseDialogTemplate(bytes.data(), bytes.size(), t));
  EXPECT_FALSE(t.Extended);
  EXPECT_EQ(t.Style, 0x80C800C0u | DS_SETFONT);
  EXPECT_EQ(t.ExStyle, 0x100u);
  EXPECT_EQ(t.X, 10);
  EXPECT_EQ(t.Y, 20);
  EXPECT_EQ(t.Width, 150);
  EXPECT_EQ(t.Height, 100);
  EXPECT_EQ(t.Menu, zk::NameOrOrdinal::Of(7));
  EXPECT_EQ(t.Class, zk::NameOrOrdinal::Of(u"MyDialog"));
  EXPECT_EQ(t.Title, u"Title");
  EXPECT_TRUE(t.HasFont);
  EXPECT_EQ(t.PointSize, 8);
  EXPECT_EQ(t.FaceName, u"MS Sans Serif");
  // The reader reports how far it got, and here that is the whole input.
  EXPECT_EQ(t.Size, bytes.size());
  ASSERT_EQ(t.Items.size(), 2u);
  const zk::DialogItem& ok = t.Items[0];
  EXPECT_EQ(ok.Style, 0x50010001u);
  EXPECT_EQ(ok.X, 5);
  EXPECT_EQ(ok.Y, 6);
  EXPECT_EQ(ok.Width, 50);
  EXPECT_EQ(ok.Height, 14);
  EXPECT_EQ(ok.ID, 1u);
  EXPECT_EQ(ok.Class, zk::NameOrOrdinal::Of(zk::kClassButton));
  EXPECT_EQ(ok.Title, zk::NameOrOrdinal::Of(u"OK"));
  EXPECT_TRUE(ok.CreationData.empty());
  const zk::DialogItem& custom = t.Items[1];
  EXPECT_EQ(custom.ExStyle, 0x200u);
  EXPECT_EQ(custom.X, -10);
  EXPECT_EQ(custom.ID, 0xFFFFu);
  EXPECT_EQ(custom.Class, zk::NameOrOrdinal::Of(u"Custom"));
  EXPECT_EQ(custom.Title, zk::NameOrOrdinal::Of(101));
  EXPECT_EQ(custom.CreationData, (std::vector<uint8_t>{0xA, 0xB, 0xC}));
  // The offset leads to the count word and not to the first data byte, so the byte found there is
  // the 3.
  EXPECT_EQ(bytes[custom.CreationDataOffset], 3);
}

std::vector<uint8_t> ExtendedDialog() {
  Bytes d;
  // The words 1 and 0xFFFF stand where the classic form has its style and tell the two apart.
  // After them come the help id, the extended style and the style, in the opposite order to the
  // classic head.
  d.U16(1).U16(0xFFFF).U32(77).U32(0x10).U32(0x80000000u | DS_SETFONT).U16(1);
  d.U16(0).U16(0).U16(200).U16(80);
  d.U16(0).U16(0).Text(u"");  // no menu, the dialog class, no title
  // The extended font block adds a weight word and two bytes, italic and character set, between
  // the size and the face name.
  d.U16(9).U16(700).U8(1).U8(204).Text(u"Tahoma");
  d.Align4();
  // Items too carry a help id and have the extended style first. Their id is 32 bits wide, which
  // 0x12345 needs.
  d.U32(5).U32(0x4).U32(0x50800080u).U16(1).U16(2).U16(3).U16(4).U32(0x12345);
  // The class by number, then a zero word for no title and a zero count of creation data.
  d.Ordinal(zk::kClassEdit).U16(0).U16(0);
  return d.b;
}

TEST(DialogTemplate, ExtendedFormGivesEveryField) {
  const std::vector<uint8_t> bytes = ExtendedDialog();
  zk::DialogTemplate t;
  ASSERT_TRUE(zk::ParseDialogTemplate(bytes.data(), bytes.size(), t));
  EXPECT_TRUE(t.Extended);
  EXPECT_EQ(t.HelpID, 77u);
  EXPECT_EQ(t.ExStyle, 0x10u);
  EXPECT_EQ(t.Style, 0x80000000u | DS_SETFONT);
  EXPECT_EQ(t.Width, 200);
  EXPECT_TRUE(t.Menu.IsNone());
  EXPECT_TRUE(t.Class.IsNone());
  EXPECT_EQ(t.Title, u"");
  EXPECT_EQ(t.PointSize, 9);
  EXPECT_EQ(t.Weight, 700);
  EXPECT_EQ(t.Italic, 1);
  EXPECT_EQ(t.CharSet, 204);
  EXPECT_EQ(t.FaceName, u"Tahoma");
  ASSERT_EQ(t.Items.size(), 1u);
  EXPECT_EQ(t.Items[0].HelpID, 5u);
  EXPECT_EQ(t.Items[0].ExStyle, 4u);
  EXPECT_EQ(t.Items[0].Style, 0x50800080u);
  EXPECT_EQ(t.Items[0].Height, 4);
  EXPECT_EQ(t.Items[0].ID, 0x12345u);
  EXPECT_EQ(t.Items[0].Class, zk::NameOrOrdinal::Of(zk::kClassEdit));
  EXPECT_TRUE(t.Items[0].Title.IsNone());
}

TEST(DialogTemplate, WithoutSetFontThereIsNoFont) {
  Bytes d;
  // The style lacks DS_SETFONT, so the template ends with its title. A reader that looked for a
  // font all the same would run out of bytes.
  d.U32(0x80000000u).U32(0).U16(0).U16(1).U16(2).U16(3).U16(4).U16(0).U16(0).Text(u"x");
  zk::DialogTemplate t;
  ASSERT_TRUE(zk::ParseDialogTemplate(d.b.data(), d.b.size(), t));
  EXPECT_FALSE(t.HasFont);
  EXPECT_EQ(t.Title, u"x");
  EXPECT_TRUE(t.Items.empty());
  // 18 bytes of head, two zero words and four bytes of title make 26. That is no multiple of four:
  // without items no padding is asked for at the end.
  EXPECT_EQ(t.Size, d.b.size());
}

TEST(DialogTemplate, CutOrOverCountedTemplatesAreRefused) {
  ExpectPrefixesRefused<zk::DialogTemplate>(ClassicDialog(), zk::ParseDialogTemplate);
  ExpectPrefixesRefused<zk::DialogTemplate>(ExtendedDialog(), zk::ParseDialogTemplate);
  std::vector<uint8_t> bytes = ClassicDialog();
  // Byte 8 is the low byte of the item count, behind the two 32-bit styles.
  bytes[8] = 3;  // one item more than there are
  zk::DialogTemplate t;
  EXPECT_FALSE(zk::ParseDialogTemplate(bytes.data(), bytes.size(), t));
  // Now the count is 65535, far more than the bytes could hold.
  bytes[8] = 0xFF;
  bytes[9] = 0xFF;
  EXPECT_FALSE(zk::ParseDialogTemplate(bytes.data(), bytes.size(), t));
  EXPECT_TRUE(t.Items.empty()) << "a refused template leaves nothing behind";
  // A null pointer is refused even when a size is claimed for it.
  EXPECT_FALSE(zk::ParseDialogTemplate(nullptr, 100, t));
}

// ---------------------------------------------------------------- menus

std::vector<uint8_t> ClassicMenu() {
  Bytes m;
  // Version 0, then the distance from the end of this header to the first item, here none.
  m.U16(0).U16(0);
  // A popup has no id word, and its children follow it directly. The tree is written depth first,
  // with MF_END on the last item of each level.
  m.U16(MF_POPUP).Text(u"&File");
  m.U16(0).U16(100).Text(u"&Open");
  m.U16(MF_CHECKED | MF_GRAYED).U16(101).Text(u"&Save");
  m.U16(0).U16(0).Text(u"");  // separator
  // MF_END here closes the File popup; the next item belongs to the top level again.
  m.U16(MF_END).U16(102).Text(u"E&xit");
  // MF_END makes Help the last item of the top level, though its own child still comes after it.
  // Reading must not stop at this flag before the popup's items are read.
  m.U16(MF_POPUP | MF_END | MF_HELP).Text(u"&Help");
  m.U16(MF_END | MF_MENUBREAK).U16(200).Text(u"&About");
  return m.b;
}

TEST(MenuTemplate, ClassicFormGivesTheTree) {
  const std::vector<uint8_t> bytes = ClassicMenu();
  zk::MenuTemplate m;
  ASSERT_TRUE(zk::ParseMenuTemplate(bytes.data(), bytes.size(), m));
  EXPECT_FALSE(m.Extended);
  EXPECT_EQ(m.Size, bytes.size());
  ASSERT_EQ(m.Items.size(), 2u);
  const zk::MenuItem& file = m.Items[0];
  EXPECT_TRUE(file.IsPopup);
  EXPECT_EQ(file.Text, u"&File");
  ASSERT_EQ(file.Items.size(), 4u);
  EXPECT_EQ(file.Items[0].ID, 100u);
  EXPECT_EQ(file.Items[0].Text, u"&Open");
  EXPECT_EQ(file.Items[0].Type, 0u);
  // Flags keeps the template's own bits, while Type and State give the same facts in the extended
  // form's terms.
  EXPECT_EQ(file.Items[1].Flags, uint32_t(MF_CHECKED | MF_GRAYED));
  EXPECT_EQ(file.Items[1].State, uint32_t(MFS_CHECKED | MFS_GRAYED));
  // The template has no separator flag here: zero flags, a zero id and empty text together are
  // read as one.
  EXPECT_EQ(file.Items[2].Type, uint32_t(MFT_SEPARATOR));
  EXPECT_EQ(file.Items[3].ID, 102u);
  EXPECT_EQ(file.Items[3].Flags, 0u) << "MF_END is the layout's, not the item's";
  const zk::MenuItem& help = m.Items[1];
  EXPECT_EQ(help.Flags, uint32_t(MF_HELP));
  EXPECT_EQ(help.Type, uint32_t(MFT_RIGHTJUSTIFY));
  ASSERT_EQ(help.Items.size(), 1u);
  EXPECT_EQ(help.Items[0].Type, uint32_t(MFT_MENUBREAK));
}

std::vector<uint8_t> ExtendedMenu() {
  Bytes m;
  // Version 1. The offset 4 counts from the end of its own word and leads past the 32-bit help id
  // to the first item, at byte 8.
  m.U16(1).U16(4).U32(900);
  // Type, state and id come as 32-bit values, then a word in which 0x01 marks a popup. The popup's
  // help id stands behind the aligned text, before its children.
  m.U32(0).U32(0).U32(10).U16(0x01).Text(u"&File").Align4().U32(901);
  m.U32(MFT_RADIOCHECK).U32(MFS_CHECKED | MFS_DEFAULT).U32(11).U16(0).Text(u"One").Align4();
  m.U32(MFT_SEPARATOR).U32(0).U32(0).U16(0).Text(u"").Align4();
  // 0x80 ends the level, as MF_END does in the classic form. The id 0x10000 is the smallest that
  // does not fit in 16 bits.
  m.U32(0).U32(MFS_GRAYED).U32(0x10000).U16(0x80).Text(u"Wide id").Align4();
  // No padding after the last item, so its text ends between four-byte boundaries. The reader must
  // accept that, and Size must not count padding that is not there.
  m.U32(0).U32(0).U32(20).U16(0x80).Text(u"&Go");
  return m.b;
}

TEST(MenuTemplate, ExtendedFormGivesTheTree) {
  const std::vector<uint8_t> bytes = ExtendedMenu();
  zk::MenuTemplate m;
  ASSERT_TRUE(zk::ParseMenuTemplate(bytes.data(), bytes.size(), m));
  EXPECT_TRUE(m.Extended);
  EXPECT_EQ(m.HelpID, 900u);
  ASSERT_EQ(m.Items.size(), 2u);
  EXPECT_TRUE(m.Items[0].IsPopup);
  EXPECT_EQ(m.Items[0].ID, 10u);
  EXPECT_EQ(m.Items[0].HelpID, 901u);
  ASSERT_EQ(m.Items[0].Items.size(), 3u);
  EXPECT_EQ(m.Items[0].Items[0].Type, uint32_t(MFT_RADIOCHECK));
  EXPECT_EQ(m.Items[0].Items[0].State, uint32_t(MFS_CHECKED | MFS_DEFAULT));
  EXPECT_EQ(m.Items[0].Items[1].Type, uint32_t(MFT_SEPARATOR));
  EXPECT_EQ(m.Items[0].Items[2].ID, 0x10000u);
  EXPECT_EQ(m.Items[0].Items[2].Text, u"Wide id");
  EXPECT_FALSE(m.Items[1].IsPopup);
  EXPECT_EQ(m.Items[1].Text, u"&Go");
  EXPECT_EQ(m.Size, bytes.size());
}

TEST(MenuTemplate, CutOrUnknownTemplatesAreRefused) {
  ExpectPrefixesRefused<zk::MenuTemplate>(ClassicMenu(), zk::ParseMenuTemplate);
  ExpectPrefixesRefused<zk::MenuTemplate>(ExtendedMenu(), zk::ParseMenuTemplate);
  std::vector<uint8_t> bytes = ClassicMenu();
  zk::MenuTemplate m;
  bytes[0] = 2;  // no such version
  EXPECT_FALSE(zk::ParseMenuTemplate(bytes.data(), bytes.size(), m));
  bytes = ClassicMenu();
  // 0xF0 is 240, while the whole template takes 104 bytes.
  bytes[2] = 0xF0;  // the first item past the end
  EXPECT_FALSE(zk::ParseMenuTemplate(bytes.data(), bytes.size(), m));
  bytes = ExtendedMenu();
  // An offset of 2 would put the first item inside the four bytes of the help id.
  bytes[2] = 2;  // no room for the help id
  EXPECT_FALSE(zk::ParseMenuTemplate(bytes.data(), bytes.size(), m));
  EXPECT_TRUE(m.Items.empty());
}

// Popups inside popups, `depth` levels in all.
std::vector<uint8_t> NestedMenu(int depth) {
  Bytes m;
  m.U16(0).U16(0);
  // The loop writes depth - 1 popups and the leaf adds the last level; a depth of 1 gives the leaf
  // alone. Each popup is the sole item of its level and therefore carries MF_END.
  for (int i = 1; i < depth; i++) m.U16(MF_POPUP | MF_END).Text(u"p");
  m.U16(MF_END).U16(1).Text(u"leaf");
  return m.b;
}

TEST(MenuTemplate, NestingIsBounded) {
  zk::MenuTemplate m;
  // The greatest depth allowed is still read, and one level more is refused, which pins the bound
  // from both sides.
  std::vector<uint8_t> deepest = NestedMenu(zk::kMaxMenuDepth);
  EXPECT_TRUE(zk::ParseMenuTemplate(deepest.data(), deepest.size(), m));
  std::vector<uint8_t> deeper = NestedMenu(zk::kMaxMenuDepth + 1);
  EXPECT_FALSE(zk::ParseMenuTemplate(deeper.data(), deeper.size(), m));
  // A level costs just six bytes, so a modest input can nest this deeply. The bound must stop the
  // reader before it descends through all of them.
  std::vector<uint8_t> hostile = NestedMenu(100000);
  EXPECT_FALSE(zk::ParseMenuTemplate(hostile.data(), hostile.size(), m));
}

// ---------------------------------------------------------------- accelerators

TEST(AcceleratorResource, EntriesUpToTheFlaggedLast) {
  Bytes a;
  // An entry is eight bytes: flags, key, command and a padding word.
  a.U16(FVIRTKEY | FCONTROL | FSHIFT).U16(65).U16(1000).U16(0);
  // 0x80 marks the last entry, and there is no count to go by.
  a.U16(0x80 | FALT).U16('x').U16(1001).U16(0);
  a.U16(FVIRTKEY).U16(66).U16(1002).U16(0);  // behind the last: not read
  std::vector<zk::Accelerator> out;
  ASSERT_TRUE(zk::ParseAcceleratorResource(a.b.data(), a.b.size(), out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Flags, FVIRTKEY | FCONTROL | FSHIFT);
  EXPECT_EQ(out[0].Key, 65);
  EXPECT_EQ(out[0].Command, 1000);
  EXPECT_EQ(out[1].Flags, FALT) << "the end flag is dropped";
  EXPECT_EQ(out[1].Key, 'x');
  EXPECT_EQ(out[1].Command, 1001);
  // The first entry alone is well formed but not flagged as the last, so the table has no end. The
  // two entries left in the vector by the earlier call must be gone after the refusal.
  std::vector<uint8_t> unended(a.b.begin(), a.b.begin() + 8);
  EXPECT_FALSE(zk::ParseAcceleratorResource(unended.data(), unended.size(), out));
  EXPECT_TRUE(out.empty());
  // The second entry's flags, key and command are all there; what is cut off is its padding word,
  // and that is enough for a refusal.
  std::vector<uint8_t> cut(a.b.begin(), a.b.begin() + 14);
  EXPECT_FALSE(zk::ParseAcceleratorResource(cut.data(), cut.size(), out));
}

// ---------------------------------------------------------------- string tables

std::vector<uint8_t> Block(const std::vector<std::u16string>& strings) {
  // Writes exactly kStringsPerBlock strings, each as a length word and its units with no closing
  // zero. Slots beyond the given list become a lone zero length, and strings beyond the block are
  // ignored.
  Bytes s;
  for (int i = 0; i < zk::kStringsPerBlock; i++) {
    const std::u16string text = i < int(strings.size()) ? strings[i] : u"";
    s.U16(uint16_t(text.size()));
    for (char16_t c : text) s.U16(c);
  }
  return s.b;
}

TEST(StringBlock, SixteenCountedStrings) {
  // The last literal is turned into a string from a pointer, which stops at the first nul, so the
  // entry written is "two".
  const std::vector<uint8_t> bytes = Block({u"zero", u"", u"two\0with nul"});
  zk::StringBlock block;
  ASSERT_TRUE(zk::ParseStringBlock(bytes.data(), bytes.size(), block));
  EXPECT_EQ(block.Strings[0], u"zero");
  EXPECT_EQ(block.Strings[1], u"");
  EXPECT_EQ(block.Strings[2], u"two");
  EXPECT_EQ(block.Offsets[0], 2u);
  // Offsets lead to the text behind the length word. Before the third text stand a length, the 8
  // bytes of "zero", the empty string's length and its own length: 14 in all.
  EXPECT_EQ(block.Offsets[2], 2u + 8 + 2 + 2);
  for (int i = 3; i < zk::kStringsPerBlock; i++) EXPECT_EQ(block.Strings[i], u"") << i;
  ExpectPrefixesRefused<zk::StringBlock>(bytes, zk::ParseStringBlock);
  std::vector<uint8_t> overlong = bytes;
  // Claims 255 units for the first string, in a block of 46 bytes.
  overlong[0] = 0xFF;
  EXPECT_FALSE(zk::ParseStringBlock(overlong.data(), overlong.size(), block));
}

// ---------------------------------------------------------------- groups

TEST(GroupDirectory, IconAndCursorEntries) {
  Bytes icons;
  // The head of a group: a reserved zero, the type, 1 for icons, and the number of entries.
  icons.U16(0).U16(1).U16(2);
  // An icon entry has 14 bytes: width, height, colour count and a reserved byte, then planes, bits
  // per pixel, the 32-bit size and the id of the image.
  icons.U8(32).U8(32).U8(16).U8(0).U16(1).U16(4).U32(744).U16(1);
  icons.U8(0).U8(0).U8(0).U8(0).U16(1).U16(32).U32(1000).U16(2);
  zk::GroupDirectory group;
  ASSERT_TRUE(zk::ParseGroupDirectory(icons.b.data(), icons.b.size(), zk::kGroupIcon, group));
  ASSERT_EQ(group.Entries.size(), 2u);
  EXPECT_EQ(group.Entries[0].Width, 32);
  EXPECT_EQ(group.Entries[0].ColorCount, 16);
  EXPECT_EQ(group.Entries[0].BitCount, 4);
  EXPECT_EQ(group.Entries[0].BytesInRes, 744u);
  EXPECT_EQ(group.Entries[0].ID, 1);
  EXPECT_EQ(group.Entries[1].Width, 256) << "0 stands for 256";
  EXPECT_EQ(group.Entries[1].Height, 256);
  // The type word in the data must match the kind asked for, although the bytes are sound as an
  // icon group.
  EXPECT_FALSE(zk::ParseGroupDirectory(icons.b.data(), icons.b.size(), zk::kGroupCursor, group));
  // The lambda fixes the group type, because the helper calls its parser with bytes, size and
  // result only.
  ExpectPrefixesRefused<zk::GroupDirectory>(
      icons.b, [](const uint8_t* b, size_t n, zk::GroupDirectory& g) { return zk::ParseGroupDirectory(b, n, 1, g); });

  Bytes cursors;
  // A cursor entry is also 14 bytes long, but its width and height are whole words. Read in the
  // icon layout, the height of 64 would land in the colour count.
  cursors.U16(0).U16(2).U16(1).U16(32).U16(64).U16(1).U16(1).U32(308).U16(3);
  ASSERT_TRUE(zk::ParseGroupDirectory(cursors.b.data(), cursors.b.size(), zk::kGroupCursor, group));
  ASSERT_EQ(group.Entries.size(), 1u);
  EXPECT_EQ(group.Entries[0].Width, 32);
  EXPECT_EQ(group.Entries[0].Height, 64);
  EXPECT_EQ(group.Entries[0].BitCount, 1);
  EXPECT_EQ(group.Entries[0].BytesInRes, 308u);
  EXPECT_EQ(group.Entries[0].ID, 3);
  // Byte 4 is the low byte of the entry count; nine entries are claimed and one is there.
  cursors.b[4] = 9;  // more entries than bytes
  EXPECT_FALSE(zk::ParseGroupDirectory(cursors.b.data(), cursors.b.size(), zk::kGroupCursor, group));
  cursors.b[0] = 1;  // reserved word set
  EXPECT_FALSE(zk::ParseGroupDirectory(cursors.b.data(), cursors.b.size(), zk::kGroupCursor, group));
}

// ---------------------------------------------------------------- a module's strings and tables

zk::ResourceItem Item(uint32_t type, uint32_t name, const std::vector<uint8_t>& data) {
  // Makes a resource with a numeric type and name, in language 0x409, US English.
  zk::ResourceItem item;
  item.TypeID = type;
  item.NameID = name;
  item.Language = 0x409;
  item.Data = data;
  return item;
}
zk::ResourceItem Item(uint32_t type, const std::string& name, const std::vector<uint8_t>& data) {
  // The literal 0 converts to uint32_t in preference to a string, so this calls the numeric
  // version above and not itself. The text name is set afterwards.
  zk::ResourceItem item = Item(type, 0, data);
  item.Name = name;
  return item;
}

class ModuleStringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Works on a copy of the library, so the built one stays as it is. The resources must be in
    // the file before it is loaded, hence the order: copy, write, load.
    const std::string image = ReadFile(ProgramFolder() + "zktestlib.so");
    ASSERT_GT(image.size(), 1000u) << "zktestlib.so is built beside the tests";
    Folder.Write("strings.so", image);
    Bytes accel;
    accel.U16(FVIRTKEY | FCONTROL).U16('S').U16(300).U16(0);
    // Just the end flag, with no FVIRTKEY: once the reader drops it, the entry's flags are zero.
    accel.U16(0x80).U16(0xE9).U16(301).U16(0);  // 'é' as a character key
    // Block n holds the strings from 16(n - 1) on, so string 33 is entry 1 of block 3. Block 2 is
    // left out, which makes 17 an id with no block, and block 5 is too short to be read.
    const std::vector<uint8_t> section = zk::BuildResourceSection({
        // Strings 0-15 and 32-47: 1 "One", 2 "Zwei", 17 (none), 33 "Café".
        Item(6, 1, Block({u"", u"One", u"Zwei"})),
        Item(6, 3, Block({u"", u"Caf\u00e9"})),
        Item(6, 5, {1, 2, 3}),  // damaged block: strings 64-79
        Item(9, "KEYS", accel.b),
    });
    const std::string path = Folder / "strings.so";
    ASSERT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
    Module = LoadLibraryA(path.c_str());
    ASSERT_NE(Module, 0u);
  }
  void TearDown() override {
    // TearDown runs even when a check in SetUp has failed, and then Module may still be zero.
    if (Module) FreeLibrary(Module);
  }

  // Destroyed with the fixture, after TearDown has given up the module loaded from it.
  TempFolder Folder;
  HMODULE Module = 0;
};

struct StringCase {
  UINT id;
  // In characters, including the closing zero, which the answer leaves out: "Zwei" with a capacity
  // of 3 gives "Zw" and answers 2.
  int capacity;
  int answer;
  const char* text;
};

TEST_F(ModuleStringsTest, LoadStringACopiesTruncatesAndTerminates) {
  // A capacity of 1 has room for the closing zero alone. An empty string, an absent block and a
  // damaged one all look the same to the caller: answer 0 and empty text.
  const StringCase cases[] = {
      {1, 10, 3, "One"},   {2, 10, 4, "Zwei"}, {2, 3, 2, "Zw"}, {2, 1, 0, ""},
      {33, 10, 4, "Caf\xe9"},  // in the ANSI code page
      {0, 10, 0, ""},      {17, 10, 0, ""},    {64, 10, 0, ""}, {0x10000, 10, 0, ""},
  };
  for (const StringCase& c : cases) {
    char buffer[16];
    // Without a zero anywhere in the buffer, the comparison below holds only if the call wrote the
    // terminator itself, even where it answers 0.
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(Module, c.id, buffer, c.capacity), c.answer) << c.id << "/" << c.capacity;
    EXPECT_STREQ(buffer, c.text) << c.id << "/" << c.capacity;
  }
  EXPECT_EQ(LoadStringA(Module, 1, nullptr, 10), 0);
}

TEST_F(ModuleStringsTest, LoadStringWCopiesOrPointsIntoTheResource) {
  WCHAR buffer[8];
  EXPECT_EQ(LoadStringW(Module, 33, buffer, 8), 4);
  EXPECT_EQ(std::u16string(buffer), u"Caf\u00e9");
  EXPECT_EQ(LoadStringW(Module, 2, buffer, 3), 2);
  EXPECT_EQ(std::u16string(buffer), u"Zw");
  // With a capacity of 0 the call copies nothing and stores a pointer to the text through the
  // buffer argument. That is why the address of a pointer is passed, cast to a string.
  const WCHAR* direct = nullptr;
  EXPECT_EQ(LoadStringW(Module, 2, reinterpret_cast<LPWSTR>(&direct), 0), 4);
  ASSERT_NE(direct, nullptr);
  // Strings in a block are counted and not terminated, so the length has to come from the answer,
  // 4.
  EXPECT_EQ(std::u16string(direct, 4), u"Zwei");
  // The pointer still holds the address of "Zwei"; a missing string must set it to null and not
  // leave the old value standing.
  EXPECT_EQ(LoadStringW(Module, 17, reinterpret_cast<LPWSTR>(&direct), 0), 0);
  EXPECT_EQ(direct, nullptr);
}

TEST_F(ModuleStringsTest, LoadedAcceleratorTablesAreSharedUntilDestroyed) {
  // The resource is named "KEYS", so the name is matched without regard to case.
  HACCEL table = LoadAcceleratorsA(Module, "keys");
  ASSERT_NE(table, 0u);
  EXPECT_EQ(LoadAcceleratorsW(Module, u"KEYS"), table) << "the same resource gives the same table";
  // Without a buffer the call answers the number of entries.
  EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 2);
  ACCEL entries[2] = {};
  ASSERT_EQ(CopyAcceleratorTableW(table, entries, 2), 2);
  EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(entries[0].key, 'S');
  EXPECT_EQ(entries[0].cmd, 300);
  EXPECT_EQ(entries[1].fVirt, 0);
  EXPECT_EQ(entries[1].key, 0xE9);
  EXPECT_EQ(entries[1].cmd, 301);
  std::vector<ACCEL> seen;
  ASSERT_TRUE(zk::AcceleratorTableEntries(table, seen));
  EXPECT_EQ(seen.size(), 2u);
  // The table was loaded twice, yet one destroy ends it: loads are not counted, and the handle is
  // dead for both callers.
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(zk::AcceleratorTableEntries(table, seen));
  HACCEL again = LoadAcceleratorsA(Module, "KEYS");
  EXPECT_NE(again, 0u);
  // The resource is the same, but the destroyed table must not come back under its old handle.
  EXPECT_NE(again, table);
  SetLastError(0);
  EXPECT_EQ(LoadAcceleratorsA(Module, "OTHER"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(AcceleratorTable, CreateCopyAndDestroy) {
  // One virtual key and two character keys. The difference matters to the ANSI calls, which
  // convert characters between the code page and UTF-16.
  ACCEL given[3] = {{FVIRTKEY | FCONTROL | FSHIFT, 65, 1}, {0, 0xE9, 2}, {FALT, 'q', 3}};
  HACCEL ansi = CreateAcceleratorTableA(given, 3);
  ASSERT_NE(ansi, 0u);
  ACCEL wide[3] = {};
  // 0x80 in the ANSI code page is the euro sign, U+20AC.
  ACCEL euro = {0, 0x80, 9};
  // The key is converted on the way in: the wide copy shows 0x20AC, and the ANSI copy turns it
  // back into 0x80.
  HACCEL withEuro = CreateAcceleratorTableA(&euro, 1);
  ASSERT_EQ(CopyAcceleratorTableW(withEuro, wide, 1), 1);
  EXPECT_EQ(wide[0].key, 0x20AC);
  ACCEL back = {};
  ASSERT_EQ(CopyAcceleratorTableA(withEuro, &back, 1), 1);
  EXPECT_EQ(back.key, 0x80);
  EXPECT_EQ(CopyAcceleratorTableA(ansi, nullptr, 0), 3);
  ASSERT_EQ(CopyAcceleratorTableA(ansi, wide, 2), 2) << "no more than the buffer holds";
  EXPECT_EQ(wide[0].key, 65);
  EXPECT_EQ(wide[0].fVirt, FVIRTKEY | FCONTROL | FSHIFT);
  EXPECT_EQ(wide[1].key, 0xE9);
  EXPECT_TRUE(DestroyAcceleratorTable(ansi));
  EXPECT_TRUE(DestroyAcceleratorTable(withEuro));
  SetLastError(0);
  EXPECT_FALSE(DestroyAcceleratorTable(ansi));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CopyAcceleratorTableA(ansi, nullptr, 0), 0);
  SetLastError(0);
  // A count of 0 is refused even with a good pointer, and a null pointer even with a good count.
  EXPECT_EQ(CreateAcceleratorTableW(given, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateAcceleratorTableW(nullptr, 2), 0u);
  // An event handle is no accelerator table.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The refusal must also leave the event open, which the CloseHandle after it confirms.
  EXPECT_FALSE(DestroyAcceleratorTable(event));
  EXPECT_TRUE(CloseHandle(event));
}

TEST(TemplateHeaders, FixedHeadsHaveTheirTemplateSizes) {
  // 4 + 4 + 5 x 2 = 18. With ordinary four-byte alignment the structure would grow to 20, and
  // whatever follows it in a template would be looked for two bytes too late.
  EXPECT_EQ(sizeof(DLGTEMPLATE), 18u);
  EXPECT_EQ(sizeof(DLGITEMTEMPLATE), 18u);
  EXPECT_EQ(sizeof(MENUITEMTEMPLATEHEADER), 4u);
  // Two bytes less than an entry in a resource, which ends with a padding word. A resource can
  // therefore not be read as an array of ACCEL.
  EXPECT_EQ(sizeof(ACCEL), 6u);
}

}  // namespace

namespace {

// The writers give back the very bytes the readers took apart.
TEST(TemplateWriters, WriteTheBytesTheReadersRead) {
  {
    const std::vector<uint8_t> bytes = ClassicDialog();
    zk::DialogTemplate t;
    ASSERT_TRUE(zk::ParseDialogTemplate(bytes.data(), bytes.size(), t));
    // Comparing whole vectors also covers what the parsed fields do not show, such as padding and
    // lengths.
    EXPECT_EQ(zk::BuildDialogTemplate(t), bytes);
  }
  {
    const std::vector<uint8_t> bytes = ExtendedDialog();
    zk::DialogTemplate t;
    ASSERT_TRUE(zk::ParseDialogTemplate(bytes.data(), bytes.size(), t));
    EXPECT_EQ(zk::BuildDialogTemplate(t), bytes);
  }
  for (const std::vector<uint8_t>& bytes : {ClassicMenu(), ExtendedMenu(), NestedMenu(zk::kMaxMenuDepth)}) {
    zk::MenuTemplate m;
    ASSERT_TRUE(zk::ParseMenuTemplate(bytes.data(), bytes.size(), m));
    // The writer has to restore what the reader took away: the end marks on the last item of each
    // level, and the missing padding after the final extended item.
    EXPECT_EQ(zk::BuildMenuTemplate(m), bytes);
  }
  {
    const std::vector<uint8_t> bytes = Block({u"zero", u"", u"two"});
    zk::StringBlock block;
    ASSERT_TRUE(zk::ParseStringBlock(bytes.data(), bytes.size(), block));
    // The thirteen unused slots must come back as zero lengths, or the block would be too short to
    // be read again.
    EXPECT_EQ(zk::BuildStringBlock(block), bytes);
  }
  {
    Bytes a;
    a.U16(FVIRTKEY | FCONTROL).U16(65).U16(1000).U16(0).U16(0x80 | FALT).U16('x').U16(1001).U16(0);
    std::vector<zk::Accelerator> entries;
    ASSERT_TRUE(zk::ParseAcceleratorResource(a.b.data(), a.b.size(), entries));
    // The parsed entries no longer carry 0x80, so the writer must set it on the last one.
    EXPECT_EQ(zk::BuildAcceleratorResource(entries), a.b);
  }
  {
    Bytes icons;
    icons.U16(0).U16(1).U16(1).U8(0).U8(48).U8(0).U8(0).U16(1).U16(32).U32(9000).U16(4);
    zk::GroupDirectory group;
    ASSERT_TRUE(zk::ParseGroupDirectory(icons.b.data(), icons.b.size(), zk::kGroupIcon, group));
    EXPECT_EQ(group.Entries[0].Width, 256);
    EXPECT_EQ(zk::BuildGroupDirectory(group), icons.b) << "256 is written as 0 again";
  }
}

}  // namespace
