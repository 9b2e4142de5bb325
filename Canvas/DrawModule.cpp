// The extension's numbered exports: its identification text, its error
// table, its binding table and its initialisation hook (the colour
// constants and a fresh brush-pattern registry).
//
// The binding table is the groups' records in their fixed order, ended by
// the null record, assembled on the first call of ordinal 3.
#include <vector>

#include "DrawBindings.h"
#include "DrawFrame.h"
#include "platform/winlibrary.h"

namespace {

const ZkErrorRecord kErrors[] = {
    {DRAW_CANT_CREATE_JUST_HANDLE, "User can't directly create MHandle object", "CANT_CREATE_JUST_HANDLE"},
    {DRAW_TOO_MANY_COLORS, "Can't create GIF with palette size more then 256 colors", "TOO_MANY_COLORS"},
    {DRAW_CANT_CREATE_MDBMP, "Can't create MDirectBmp object under Win16", "CANT_CREATE_MDBMP"},
    {0, nullptr, nullptr},
};

// The colour constants: each use makes a new ColorRef.
const char kColorDeclarations[] =
    "#define CLR_BLACK instance ColorRef(0x00000000)\n"
    "#define CLR_RED instance ColorRef(0x00000080)\n"
    "#define CLR_GREEN instance ColorRef(0x00008000)\n"
    "#define CLR_BLUE instance ColorRef(0x00800000)\n"
    "#define CLR_BROWN instance ColorRef(0x00008080)\n"
    "#define CLR_MAGENTA instance ColorRef(0x00800080)\n"
    "#define CLR_CYAN instance ColorRef(0x00808000)\n"
    "#define CLR_DARKGRAY instance ColorRef(0x00404040)\n"
    "#define CLR_LIGHTRED instance ColorRef(0x000000ff)\n"
    "#define CLR_LIGHTGREEN instance ColorRef(0x0000ff00)\n"
    "#define CLR_LIGHTBLUE instance ColorRef(0x00ff0000)\n"
    "#define CLR_YELLOW instance ColorRef(0x0000ffff)\n"
    "#define CLR_LIGHTMAGENTA instance ColorRef(0x00ff00ff)\n"
    "#define CLR_LIGHTCYAN instance ColorRef(0x00ffff00)\n"
    "#define CLR_GRAY instance ColorRef(0x00808080)\n"
    "#define CLR_LIGHTGRAY instance ColorRef(0x00c0c0c0)\n"
    "#define CLR_WHITE instance ColorRef(0x00ffffff)\n";

const CFuncDef* BindingTable() {
  static std::vector<CFuncDef> table;
  if (table.empty()) {
    const std::initializer_list<ZkBindingGroup> groups = {
        MHandleBindings(),
        CanvasBindings(),
        CanvasTextBindings(),
        CanvasMetaFileBindings(),
        CanvasPrinterBindings(),
        RegionBindings(),
        MBmpBindings(),
        MDirectBmpBindings(),
        MFontBindings(),
        BGColorBindings(),
        CreateNewBgPatternBindings(),
        FGColorBindings(),
        MetaFileBindings(),
        PaletteBindings(),
        MPaletteBindings(),
        ColorRefBindings(),
        MIconBindings(),
        MCursorBindings(),
        StretchBindings(),
        PixelWidthBindings(),
        StringPixelBindings(),
    };
    table.resize(static_cast<size_t>(ZkBindingCount(groups)) + 1);
    ZkAssembleBindings(table.data(), groups);
  }
  return table.data();
}

}  // namespace

// The module handle, as the entry point of a Windows library keeps it.
extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() { return DrawModule(); }

// A buffer of 43 bytes or fewer gets no terminating zero (strncpy's rule,
// which the loader's callers expect).
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  DrawModule();
  return ZkCopyIdentification(buffer, size);
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

// The classes are declared by the library module Canvas, which loads this
// extension, so nothing runs here.
ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return BindingTable(); }

ZK_ORDINAL_EXPORT(5)(Processor* processor) -> void {
  if (processor) {
    VarRegister result;
    processor->RunFunction(result, kColorDeclarations, nullptr, 0);
    result.GetVar().Clear();
  }
  ResetBgPatterns();
}
