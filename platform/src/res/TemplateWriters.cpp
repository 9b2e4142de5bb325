// Writers of the resource forms that the readers of ResourceTemplates.cpp
// take apart; the layouts are described in ResourceTemplates.h.
#include <windows.h>

#include "ResourceTemplates.h"

namespace zk {
namespace {

// Turns the parsed resource structures back into little-endian bytes. Each Build function appends
// fields in layout order to one Writer and returns its Out vector, so the order of the calls is
// the format itself. Menus are written by recursion, one call per level, with all levels sharing
// the same Writer. Padding is computed from the length of Out, so a template has to begin at the
// first byte of an empty Writer.
class Writer {
 public:
  std::vector<uint8_t> Out;

  void U8(uint8_t v) { Out.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    U16(uint16_t(v));
    U16(uint16_t(v >> 16));
  }
  void Text(const std::u16string& text) {
    for (char16_t c : text) U16(uint16_t(c));
    U16(0);
  }
  // Ordinal 0x80 comes out as FF FF 80 00. An empty text gives the same single zero word as no
  // name at all.
  void Field(const NameOrOrdinal& field) {
    if (field.IsOrdinal()) {
      U16(0xFFFF);
      U16(field.Ordinal);
    } else if (field.IsText() && !field.Text.empty()) {
      Text(field.Text);
    } else {
      U16(0);
    }
  }
  // Pads with zeros up to the next multiple of 4: 18 bytes grow to 20, while 20 stay 20.
  void Align4() {
    while (Out.size() % 4) U8(0);
  }
};

}  // namespace

std::vector<uint8_t> BuildDialogTemplate(const DialogTemplate& dialog) {
  Writer w;
  if (dialog.Extended) {
    w.U16(1);
    w.U16(0xFFFF);
    w.U32(dialog.HelpID);
    w.U32(dialog.ExStyle);
    w.U32(dialog.Style);
  } else {
    w.U32(dialog.Style);
    w.U32(dialog.ExStyle);
  }
  w.U16(uint16_t(dialog.Items.size()));
  w.U16(uint16_t(dialog.X));
  w.U16(uint16_t(dialog.Y));
  w.U16(uint16_t(dialog.Width));
  w.U16(uint16_t(dialog.Height));
  w.Field(dialog.Menu);
  w.Field(dialog.Class);
  w.Text(dialog.Title);
  // The style bit alone decides whether font fields follow, because a reader has only the style to
  // go by; HasFont is not consulted.
  if (dialog.Style & DS_SETFONT) {
    w.U16(dialog.PointSize);
    if (dialog.Extended) {
      w.U16(dialog.Weight);
      w.U8(dialog.Italic);
      w.U8(dialog.CharSet);
    }
    w.Text(dialog.FaceName);
  }
  for (const DialogItem& item : dialog.Items) {
    // Padding goes before each item rather than after it, so the template ends right behind the
    // last item's data.
    w.Align4();
    if (dialog.Extended) {
      w.U32(item.HelpID);
      w.U32(item.ExStyle);
      w.U32(item.Style);
    } else {
      w.U32(item.Style);
      w.U32(item.ExStyle);
    }
    w.U16(uint16_t(item.X));
    w.U16(uint16_t(item.Y));
    w.U16(uint16_t(item.Width));
    w.U16(uint16_t(item.Height));
    if (dialog.Extended)
      w.U32(item.ID);
    else
      w.U16(uint16_t(item.ID));
    w.Field(item.Class);
    w.Field(item.Title);
    w.U16(uint16_t(item.CreationData.size()));
    w.Out.insert(w.Out.end(), item.CreationData.begin(), item.CreationData.end());
  }
  return w.Out;
}

namespace {

void ClassicLevel(Writer& w, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); i++) {
    const MenuItem& item = items[i];
    // Both structural bits are cleared first and then set from IsPopup and the position in the
    // list. A popup that ends its level gets MF_POPUP | MF_END, 0x90, whatever Flags held for
    // them.
    uint16_t flags = uint16_t(item.Flags & ~(MF_POPUP | MF_END));
    if (item.IsPopup) flags |= MF_POPUP;
    if (i + 1 == items.size()) flags |= MF_END;
    w.U16(flags);
    if (!item.IsPopup) w.U16(uint16_t(item.ID));
    w.Text(item.Text);
    // The popup's items must follow its text directly, before the next sibling, since nesting is
    // expressed by order alone.
    if (item.IsPopup) ClassicLevel(w, item.Items);
  }
}

void ExtendedLevel(Writer& w, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); i++) {
    const MenuItem& item = items[i];
    w.Align4();
    w.U32(item.Type);
    w.U32(item.State);
    w.U32(item.ID);
    w.U16(uint16_t((item.IsPopup ? 0x01 : 0) | (i + 1 == items.size() ? 0x80 : 0)));
    w.Text(item.Text);
    if (item.IsPopup) {
      w.Align4();
      w.U32(item.HelpID);
      ExtendedLevel(w, item.Items);
    }
  }
}

}  // namespace

std::vector<uint8_t> BuildMenuTemplate(const MenuTemplate& menu) {
  Writer w;
  if (menu.Extended) {
    w.U16(1);
    // The offset counts from the end of its own word, so 4 skips the help id and puts the first
    // item at byte 8, already aligned.
    w.U16(4);
    w.U32(menu.HelpID);
    ExtendedLevel(w, menu.Items);
  } else {
    w.U16(0);
    w.U16(0);
    ClassicLevel(w, menu.Items);
  }
  return w.Out;
}

std::vector<uint8_t> BuildAcceleratorResource(const std::vector<Accelerator>& entries) {
  Writer w;
  for (size_t i = 0; i < entries.size(); i++) {
    // Masking with 0x7F drops any end mark in the input; only the final entry gets 0x80.
    w.U16(uint16_t((entries[i].Flags & 0x7F) | (i + 1 == entries.size() ? 0x80 : 0)));
    w.U16(entries[i].Key);
    w.U16(entries[i].Command);
    w.U16(0);
  }
  return w.Out;
}

std::vector<uint8_t> BuildStringBlock(const StringBlock& block) {
  Writer w;
  // All 16 places are written, since a string is found by its position; an absent one still takes
  // its zero length word.
  for (const std::u16string& text : block.Strings) {
    w.U16(uint16_t(text.size()));
    for (char16_t c : text) w.U16(uint16_t(c));
  }
  return w.Out;
}

std::vector<uint8_t> BuildGroupDirectory(const GroupDirectory& group) {
  Writer w;
  w.U16(0);
  w.U16(group.Type);
  w.U16(uint16_t(group.Entries.size()));
  for (const GroupEntry& entry : group.Entries) {
    if (group.Type == kGroupIcon) {
      // A byte cannot hold 256, so that size is stored as 0; a width of 48 is stored as 48.
      w.U8(uint8_t(entry.Width >= 256 ? 0 : entry.Width));
      w.U8(uint8_t(entry.Height >= 256 ? 0 : entry.Height));
      w.U8(entry.ColorCount);
      w.U8(0);
    } else {
      w.U16(entry.Width);
      w.U16(entry.Height);
    }
    w.U16(entry.Planes);
    w.U16(entry.BitCount);
    w.U32(entry.BytesInRes);
    w.U16(entry.ID);
  }
  return w.Out;
}

}  // namespace zk
