// The binding groups of the drawing extension's table, one function per
// group, each defined in the file of its class (MHandleBindings.cpp,
// CanvasBindings.cpp, ...). The module (DrawModule.cpp) concatenates them in
// the table's fixed group order:
//    1 MHandle          2 Canvas           3 Region
//    4 MBmp             5 MDirectBmp       6 MFont
//    7 BGColor          8 CreateNewBgPattern
//    9 FGColor         10 MetaFile        11 Palette
//   12 MPalette        13 ColorRef        14 MIcon and its file functions
//   15 MCursor and its file functions     16 stretching functions
//   17 pixel-width conversions            18 String pixel methods
// The Canvas group is written in four files, one per concern: targets,
// tools and drawing (CanvasBindings.cpp), text output, the metafile target,
// and the printer target, concatenated in that order.
#pragma once

#include "ZelkExtension.h"

ZkBindingGroup MHandleBindings();             // 1
ZkBindingGroup CanvasBindings();              // 2: targets, tools, drawing
ZkBindingGroup CanvasTextBindings();          // 2: text output
ZkBindingGroup CanvasMetaFileBindings();      // 2: the metafile target
ZkBindingGroup CanvasPrinterBindings();       // 2: the printer target
ZkBindingGroup RegionBindings();              // 3
ZkBindingGroup MBmpBindings();                // 4
ZkBindingGroup MDirectBmpBindings();          // 5
ZkBindingGroup MFontBindings();               // 6
ZkBindingGroup BGColorBindings();             // 7
ZkBindingGroup CreateNewBgPatternBindings();  // 8
ZkBindingGroup FGColorBindings();             // 9
ZkBindingGroup MetaFileBindings();            // 10
ZkBindingGroup PaletteBindings();             // 11
ZkBindingGroup MPaletteBindings();            // 12
ZkBindingGroup ColorRefBindings();            // 13
ZkBindingGroup MIconBindings();               // 14
ZkBindingGroup MCursorBindings();             // 15
ZkBindingGroup StretchBindings();             // 16
ZkBindingGroup PixelWidthBindings();          // 17
ZkBindingGroup StringPixelBindings();         // 18
