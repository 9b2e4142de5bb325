// The handlers of the look-up-table extension, by the file that holds them.
#pragma once

#include "VarRegister.h"

// One signature for all handlers, so that each address fits a row of the binding table. A method
// finds its object at args[count - 1]: for SetItem(int, char) that is args[2], after the two
// script arguments.
#define LUT_HANDLER(name) void name(VarRegister& result, VarRegister* args, int count, void* context)

// ---- shared by LUT1 and LUT2 (LUT12)
LUT_HANDLER(LutGetTable);
// One handler serves both classes because each is a single table whose size is its string length.
LUT_HANDLER(LutSetItem);
LUT_HANDLER(LutGetItem);

// ---- LUT1 (LUT12)
LUT_HANDLER(Lut1Identity);
LUT_HANDLER(Lut1FromVector);
LUT_HANDLER(Lut1ConvertVoxel);
LUT_HANDLER(Lut1Convert1To1);
LUT_HANDLER(Lut1Convert1To3);

// ---- LUT2 (LUT12)
LUT_HANDLER(Lut2Default);
// Bound to LUT2(int) and to LUT2(object Vector, int), so it must accept both argument lists.
LUT_HANDLER(Lut2Sized);
LUT_HANDLER(Lut2ConvertVoxel);
LUT_HANDLER(Lut2Convert2To1);
LUT_HANDLER(Lut2Convert2To3);

// ---- LUT3 (LUT3C3)
LUT_HANDLER(Lut3Sized);
// Bound with three and with four vectors.
LUT_HANDLER(Lut3FromVectors);
LUT_HANDLER(Lut3FromLutC3);
LUT_HANDLER(Lut3GetTable);
LUT_HANDLER(Lut3SetItem);
LUT_HANDLER(Lut3GetItem);
// ConvertVoxel has a handler per argument type: this one for a number, the next for a ColorRef.
LUT_HANDLER(Lut3VoxelNumber);
LUT_HANDLER(Lut3VoxelColour);
LUT_HANDLER(Lut3IsGrayScale);

// ---- LUTC3 (LUT3C3)
LUT_HANDLER(LutC3Sized);
LUT_HANDLER(LutC3FromVectors);
LUT_HANDLER(LutC3FromLut3);
LUT_HANDLER(LutC3GetTable);
LUT_HANDLER(LutC3SetItem);
LUT_HANDLER(LutC3GetItem);
LUT_HANDLER(LutC3VoxelNumber);
LUT_HANDLER(LutC3VoxelColour);
LUT_HANDLER(LutC3IsGrayScale);

// ---- derived tables (LUTDERIV)
LUT_HANDLER(Lut1Shrink);
LUT_HANDLER(Lut2Shrink);
// Bound with one boolean and with two; the same holds for LutC3Shrink.
LUT_HANDLER(Lut3Shrink);
LUT_HANDLER(LutC3Shrink);
LUT_HANDLER(Lut3Stretch);
LUT_HANDLER(LutC3Stretch);
LUT_HANDLER(Lut3Transform);
LUT_HANDLER(LutC3Transform);
LUT_HANDLER(Lut3Product);
LUT_HANDLER(LutC3Product);

// ---- pixel conversions (LUTCONV)
LUT_HANDLER(Lut3Convert1To1);
LUT_HANDLER(Lut3Convert2To1);
LUT_HANDLER(Lut3Convert3To1);
LUT_HANDLER(Lut3Convert3To3);
LUT_HANDLER(Lut3Convert2To3);
LUT_HANDLER(Lut3ConvertU2To3);
LUT_HANDLER(Lut3Convert1To3);
LUT_HANDLER(Lut3Convert2To2);
LUT_HANDLER(LutC3Convert1To1);
LUT_HANDLER(LutC3Convert2To1);
LUT_HANDLER(LutC3Convert3To1);
LUT_HANDLER(LutC3Convert3To3);
LUT_HANDLER(LutC3Convert2To3);
LUT_HANDLER(LutC3Convert1To3);
LUT_HANDLER(LutC3Convert2To2);
