// The binding records of the script class MPalette: the palette
// constructors (screen, grey ramp, triplets, a Palette object, a Vector of
// colours, a copy), the shared destructor, and the entry accessors. Counts
// are checked before anything is made: a refused constructor joins nothing.
#include <vector>

#include "ColorMath.h"
#include "DrawBindings.h"
#include "DrawFrame.h"
#include "MPalette.h"
#include "PaletteSupport.h"

namespace {

// Script calls arrive as argument registers and become work on a native palette. A constructor
// converts or checks its arguments, makes the MPalette with new and hands it to Join together with
// the script object's own register. An accessor goes the other way: it finds that palette again
// through PaletteOf and, finding none, returns with the result register untouched. kRecords pairs
// the functions with their script signatures, and MPaletteBindings gives the table out.
const char kClass[] = "MPalette";
const char kFile[] = "ZK_PAL";

MPalette* PaletteOf(VarRegister* args, int count) { return DrawPartner<MPalette>(Self(args, count), kClass); }

// The constructors keep no pointer after this call and never delete the palette themselves, so
// every check that can refuse must come before the new in its argument.
void Join(VarRegister* args, int count, MPalette* palette, void* context) {
  JoinDrawObject(Self(args, count), palette, context);
}

void MPaletteScreen(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, new MPalette(PAL_SCREEN), context);
}

// A negative count is refused like one above 256: there is no ramp of it.
void MPaletteRamp(VarRegister&, VarRegister* args, int count, void* context) {
  int32_t n = args[0].GetVar().GetLongNumb();
  if (n < 0 || n > drawlib::kMaxPaletteEntries) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kFile, nullptr);
    return;
  }
  // One slot is allocated even for a count of 0, so data() points at real storage. The palette is
  // still made with n, so a count of 0 gives no entries.
  std::vector<COLORREF> colours(n > 0 ? n : 1);
  drawlib::MPaletteGreyRamp(n, colours.data());
  Join(args, count, new MPalette(colours.data(), n), context);
}

void MPaletteOfTriplets(VarRegister&, VarRegister* args, int count, void* context) {
  std::vector<uint32_t> colours;
  if (!drawlib::TripletColours(args[0].GetVar(), args[1].GetVar().GetLongNumb(), drawlib::kMaxPaletteEntries,
                               colours)) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kFile, nullptr);
    return;
  }
  // The entry count is the size of the filled vector, not the script's number, so it can't run
  // past the colours really stored.
  Join(args, count, new MPalette(colours.data(), static_cast<int32_t>(colours.size())), context);
}

void MPaletteOfPalette(VarRegister&, VarRegister* args, int count, void* context) {
  Variable* table = args[0].GetVar().FollowIndirect();
  const char* data = table->GetData();
  // Only whole four-byte entries count: a length of 10 gives 2, and the last two bytes are
  // ignored. Null data gives 0 and so an empty palette.
  int32_t n = data ? table->GetLen() / 4 : 0;
  std::vector<COLORREF> colours(n > 0 ? n : 1);
  if (n > 0) memcpy(colours.data(), data, static_cast<size_t>(n) * 4);
  Join(args, count, new MPalette(colours.data(), n), context);
}

void MPaletteOfVector(VarRegister&, VarRegister* args, int count, void* context) {
  std::vector<COLORREF> colours;
  if (!drawlib::VectorColours(args[0].GetVar(), colours)) return;
  Join(args, count, new MPalette(colours.data(), static_cast<int32_t>(colours.size())), context);
}

void MPaletteCopy(VarRegister&, VarRegister* args, int count, void* context) {
  // The source is looked up from the first argument, not from Self. Without a source palette the
  // new script object is joined to nothing.
  MPalette* source = DrawPartner<MPalette>(args[0], kClass);
  if (!source) return;
  Join(args, count, new MPalette(*source), context);
}

void MPaletteSetColorList(VarRegister&, VarRegister* args, int count, void*) {
  MPalette* palette = PaletteOf(args, count);
  if (!palette) return;
  std::vector<COLORREF> colours;
  // An empty vector stops here, although the Vector constructor accepts one. The whole vector is
  // passed on: index 10 with three colours calls SetEntries with 10 and 3.
  if (!drawlib::VectorColours(args[1].GetVar(), colours) || colours.empty()) return;
  palette->SetEntries(colours.data(), args[0].GetVar().GetLongNumb(), static_cast<int32_t>(colours.size()));
}

void MPaletteSetColor(VarRegister&, VarRegister* args, int count, void*) {
  MPalette* palette = PaletteOf(args, count);
  if (!palette) return;
  COLORREF colour = static_cast<COLORREF>(args[1].GetVar()("clrf").GetLongNumb());
  palette->SetEntries(&colour, args[0].GetVar().GetLongNumb(), 1);
}

void MPaletteGetRGB(VarRegister& result, VarRegister* args, int count, void* context) {
  MPalette* palette = PaletteOf(args, count);
  if (!palette) return;
  ColorToResult(result, palette->GetRGB(args[0].GetVar().GetLongNumb()), context);
}

void MPaletteGetIndex(VarRegister& result, VarRegister* args, int count, void*) {
  MPalette* palette = PaletteOf(args, count);
  if (!palette) return;
  SetInt(result, palette->GetIndex(ColorFromObject(args[0])));
}

void MPaletteGetNumColors(VarRegister& result, VarRegister* args, int count, void*) {
  MPalette* palette = PaletteOf(args, count);
  if (!palette) return;
  SetInt(result, palette->GetNumColors());
}

void MPaletteGetRGBPalette(VarRegister& result, VarRegister* args, int count, void* context) {
  MPalette* palette = PaletteOf(args, count);
  if (!palette) return;
  // The array size and the limit passed to GetRGBPalette are the same 256 and must change
  // together.
  COLORREF colours[256];
  int32_t n = palette->GetRGBPalette(colours, 256);
  // With no entries the result is left as it was; the script does not get an empty vector.
  if (n <= 0) return;
  Variable& list = ResultTarget(result);
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  for (int32_t i = 0; i < n; ++i) {
    VarRegister element;
    ColorToResult(element, colours[i], context);
    list.vMoveAppend(element.GetVar());
  }
}

// A function reads its arguments by position, so its signature must list them in that order.
// Overloads that differ only in type have functions of their own: SetColors with a Vector goes to
// MPaletteSetColorList, with a ColorRef to MPaletteSetColor.
const CFuncDef kRecords[] = {
    {MPaletteScreen, "MPalette::MPalette(void)"},
    {MPaletteRamp, "MPalette::MPalette(int)"},
    {MPaletteOfTriplets, "MPalette::MPalette(refer object String, int)"},
    {MPaletteOfPalette, "MPalette::MPalette(refer object Palette)"},
    {MPaletteOfVector, "MPalette::MPalette(refer object Vector)"},
    {MPaletteCopy, "MPalette::MPalette(copy)"},
    {DestroyDrawObject, "MPalette::~MPalette(void)"},
    {MPaletteSetColorList, "MPalette::SetColors(int, refer object Vector)"},
    {MPaletteSetColor, "MPalette::SetColors(int, refer object ColorRef)"},
    {MPaletteGetRGB, "MPalette::GetRGB(int)"},
    {MPaletteGetIndex, "MPalette::GetIndex(refer object ColorRef)"},
    {MPaletteGetNumColors, "MPalette::GetNumColors(void)"},
    {MPaletteGetRGBPalette, "MPalette::GetRGBPalette(void)"},
};

}  // namespace

// The count follows from the array, so a new record needs no second edit. The group points at
// kRecords itself, which lives as long as the program.
ZkBindingGroup MPaletteBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
