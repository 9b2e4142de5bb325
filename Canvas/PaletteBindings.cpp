// The binding records of the script class Palette: a table of colours kept
// in the object's own byte part, 4 bytes (one 0x00bbggrr word) per entry,
// the entry count being the byte length divided by 4. Every check comes
// before any change: a refused call leaves the table as it was.
#include <string.h>

#include <vector>

#include "ColorMath.h"
#include "DrawBindings.h"
#include "DrawFrame.h"
#include "PaletteSupport.h"

namespace {

const char kFile[] = "ZK_PAL";

// The object a Palette handler works on: the last argument, followed
// through pointers and references.
Variable& PaletteObject(VarRegister* args, int count) { return *Self(args, count).GetVar().FollowIndirect(); }

// Makes the byte part exactly the entries.
void StoreEntries(Variable& palette, const std::vector<uint32_t>& entries) {
  if (!palette.SetLen(static_cast<int32_t>(entries.size() * 4))) return;
  if (char* data = palette.GetData()) {
    if (!entries.empty()) memcpy(data, entries.data(), entries.size() * 4);
  }
}

int32_t EntryCount(Variable& palette) { return palette.GetData() ? palette.GetLen() / 4 : 0; }

void PaletteGreys(VarRegister&, VarRegister* args, int count, void*) {
  std::vector<uint32_t> entries(256);
  for (uint32_t i = 0; i < 256; ++i) entries[i] = i * 0x010101u;
  StoreEntries(PaletteObject(args, count), entries);
}

void PaletteOfTriplets(VarRegister&, VarRegister* args, int count, void*) {
  std::vector<uint32_t> colours;
  if (!drawlib::TripletColours(args[0].GetVar(), args[1].GetVar().GetLongNumb(), INT32_MAX / 4, colours)) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kFile, nullptr);
    return;
  }
  StoreEntries(PaletteObject(args, count), colours);
}

void PaletteRamp(VarRegister&, VarRegister* args, int count, void*) {
  int32_t n = args[0].GetVar().GetLongNumb();
  if (n < 2 || n > drawlib::kMaxPaletteEntries) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kFile, nullptr);
    return;
  }
  std::vector<uint32_t> entries(n);
  drawlib::PaletteGreyRamp(n, entries.data());
  StoreEntries(PaletteObject(args, count), entries);
}

// The entry's 32-bit word, or null after error 8 for an index outside.
uint32_t* Entry(Variable& palette, int32_t i) {
  if (i < 0 || i >= EntryCount(palette)) {
    ZelkError(ERR_OUT_OF_VECTOR, __LINE__, kFile, nullptr);
    return nullptr;
  }
  return reinterpret_cast<uint32_t*>(palette.GetData()) + i;
}

void PaletteGetColor(VarRegister& result, VarRegister* args, int count, void* context) {
  Variable& palette = PaletteObject(args, count);
  const uint32_t* entry = Entry(palette, args[0].GetVar().GetLongNumb());
  if (!entry) return;
  uint32_t word;
  memcpy(&word, entry, 4);
  drawlib::WholeColorToResult(result, word, context);
}

void PaletteSetColor(VarRegister&, VarRegister* args, int count, void*) {
  Variable& palette = PaletteObject(args, count);
  int32_t i = args[0].GetVar().GetLongNumb();
  uint32_t word = static_cast<uint32_t>(args[1].GetVar()("clrf").GetLongNumb());
  if (uint32_t* entry = Entry(palette, i)) memcpy(entry, &word, 4);
}

const CFuncDef kRecords[] = {
    {PaletteGreys, "Palette::Palette(void)"},
    {PaletteOfTriplets, "Palette::Palette(refer object String, int)"},
    {PaletteRamp, "Palette::Palette(int)"},
    {PaletteGetColor, "Palette::GetColor(int)"},
    {PaletteSetColor, "Palette::SetColor(int, refer object ColorRef)"},
};

}  // namespace

ZkBindingGroup PaletteBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
