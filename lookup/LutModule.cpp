// The extension's exports: the numbered calls of the loader (identification
// text, error table, binding table, initialisation hook) and, by name, the
// instance handle and the error reporter. The classes LUT1 to LUTC3 are
// declared by the library module that loads this extension, so the binding
// table runs no declaration text.
#include "LutFrame.h"
#include "LutHandlers.h"
#include "ZelkBind.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace {

// Each row holds a local code, its text and its symbolic name. VALUE_OUT_OF_RANGE is itself 0, so
// the code cannot tell the end row from the first; only its null pointers do. The codes are
// relative: ReportLutError adds the module's base, so with a base of 500 this error is raised as
// 500.
const ZkErrorRecord kErrors[] = {
    {VALUE_OUT_OF_RANGE, "value out of LUT range", "VALUE_OUT_OF_RANGE"},
    {0, nullptr, nullptr},
};

// In the order scripts' signatures are listed for the four classes; rows
// that share a handler are told apart by the handler itself.
const CFuncDef kBindings[] = {
    // LUT1
    {Lut1Identity, "LUT1::LUT1(void)"},
    {Lut1FromVector, "LUT1::LUT1(object Vector)"},
    {LutGetTable, "LUT1::GetTable(void)"},
    {LutSetItem, "LUT1::SetItem(int, char)"},
    {LutGetItem, "LUT1::GetItem(int)"},
    {Lut1ConvertVoxel, "LUT1::ConvertVoxel(number)"},
    {Lut1Convert1To1, "LUT1::Convert1To1(refer object String)"},
    {Lut1Convert1To3, "LUT1::Convert1To3(refer object String)"},
    {Lut1Shrink, "LUT1::Shrink(number, number, number, number, boolean)"},
    // LUT2
    {Lut2Default, "LUT2::LUT2(void)"},
    {Lut2Sized, "LUT2::LUT2(int)"},
    {Lut2Sized, "LUT2::LUT2(object Vector, int)"},
    {LutGetTable, "LUT2::GetTable(void)"},
    {LutSetItem, "LUT2::SetItem(int, char)"},
    {LutGetItem, "LUT2::GetItem(int)"},
    {Lut2ConvertVoxel, "LUT2::ConvertVoxel(number)"},
    {Lut2Convert2To1, "LUT2::Convert2To1(refer object String)"},
    {Lut2Convert2To3, "LUT2::Convert2To3(refer object String)"},
    {Lut2Shrink, "LUT2::Shrink(number, number, number, number, boolean)"},
    // LUT3
    {Lut3Sized, "LUT3::LUT3(void)"},
    {Lut3Sized, "LUT3::LUT3(int)"},
    {Lut3FromVectors, "LUT3::LUT3(object Vector, object Vector, object Vector)"},
    {Lut3FromVectors, "LUT3::LUT3(object Vector, object Vector, object Vector, object Vector)"},
    {Lut3FromLutC3, "LUT3::LUT3( refer object LUTC3 )"},
    {Lut3GetTable, "LUT3::GetTable(int)"},
    {Lut3SetItem, "LUT3::SetItem(int, int, char)"},
    {Lut3GetItem, "LUT3::GetItem(int, int)"},
    {Lut3VoxelNumber, "LUT3::ConvertVoxel(number)"},
    {Lut3VoxelColour, "LUT3::ConvertVoxel(refer object ColorRef)"},
    {Lut3Convert1To1, "LUT3::Convert1To1(refer any, refer any)"},
    {Lut3Convert2To1, "LUT3::Convert2To1(refer any, refer any)"},
    {Lut3Convert3To1, "LUT3::Convert3To1(refer any, refer any)"},
    {Lut3Convert3To3, "LUT3::Convert3To3(refer any, refer any)"},
    {Lut3Convert2To3, "LUT3::Convert2To3(refer any, refer any)"},
    {Lut3ConvertU2To3, "LUT3::ConvertU2To3(refer any, refer any)"},
    {Lut3Convert1To3, "LUT3::Convert1To3(refer any, refer any)"},
    {Lut3Convert2To2, "LUT3::Convert2To2(refer any, refer any)"},
    {Lut3Transform, "LUT3::Transform( number, number, number, number, refer object RECT )"},
    {Lut3Product, "LUT3::*(refer object LUT3)"},
    {Lut3Shrink, "LUT3::Shrink(number, number, number, number, boolean)"},
    {Lut3Shrink, "LUT3::Shrink(number, number, number, number, boolean, boolean)"},
    {Lut3IsGrayScale, "LUT3::IsGrayScale(void)"},
    {Lut3Stretch, "LUT3::Stretch(int)"},
    // LUTC3
    {LutC3Sized, "LUTC3::LUTC3(void)"},
    {LutC3Sized, "LUTC3::LUTC3(int)"},
    {LutC3FromVectors, "LUTC3::LUTC3(object Vector, object Vector, object Vector)"},
    {LutC3FromVectors, "LUTC3::LUTC3(object Vector, object Vector, object Vector, object Vector)"},
    {LutC3FromLut3, "LUTC3::LUTC3( refer object LUT3 )"},
    {LutC3GetTable, "LUTC3::GetTable(int)"},
    {LutC3SetItem, "LUTC3::SetItem(int, int, char)"},
    {LutC3GetItem, "LUTC3::GetItem(int, int)"},
    {LutC3VoxelNumber, "LUTC3::ConvertVoxel(number)"},
    {LutC3VoxelColour, "LUTC3::ConvertVoxel(refer object ColorRef)"},
    {LutC3Convert1To1, "LUTC3::Convert1To1(refer any, refer any)"},
    {LutC3Convert2To1, "LUTC3::Convert2To1(refer any, refer any)"},
    {LutC3Convert3To1, "LUTC3::Convert3To1(refer any, refer any)"},
    {LutC3Convert3To3, "LUTC3::Convert3To3(refer any, refer any)"},
    {LutC3Convert2To3, "LUTC3::Convert2To3(refer any, refer any)"},
    {LutC3Convert1To3, "LUTC3::Convert1To3(refer any, refer any)"},
    {LutC3Convert2To2, "LUTC3::Convert2To2(refer any, refer any)"},
    {LutC3Transform, "LUTC3::Transform( number, number, number, number, refer object RECT )"},
    {LutC3Product, "LUTC3::*(refer object LUTC3)"},
    {LutC3Shrink, "LUTC3::Shrink(number, number, number, number, boolean)"},
    {LutC3Shrink, "LUTC3::Shrink(number, number, number, number, boolean, boolean)"},
    {LutC3IsGrayScale, "LUTC3::IsGrayScale(void)"},
    {LutC3Stretch, "LUTC3::Stretch(int)"},
    {nullptr, nullptr},
};
// The rows are 9 for LUT1, 10 for LUT2, 24 for LUT3 and 23 for LUTC3, which has no ConvertU2To3.
// Each overload takes its own row even when it shares a handler. Adding or removing a row means
// changing this number too, and the null row must stay last.
static_assert(sizeof kBindings / sizeof kBindings[0] == 67, "66 records and the end record");

}  // namespace

// Exported under its plain C name, with default visibility so that it can be found by name even in
// a build that hides symbols. The answer is 0 as long as the module lookup has not succeeded.
extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() { return LutModule(); }

// Lets other modules raise this module's errors with a local code. A null text is allowed and
// raises the error without detail. Nothing is raised while the run time answers a base of 0 or
// 65535.
extern "C" __attribute__((visibility("default"))) void LutError(LUT_ERROR code, char* text) {
  ReportLutError(code, text);
}

// The identification text, copied as strncpy copies.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  // Called for its side effect: it caches the module handle early, and the result is not needed
  // here. If the lookup fails now, the next call of LutModule tries again.
  LutModule();
  return ZkCopyIdentification(buffer, size);
}

// The array has static storage, so the pointer stays good while the library is loaded and the
// caller must not release it.
ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

// The processor argument is ignored: every processor gets the same constant table, again in static
// storage.
ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return kBindings; }

// Nothing needs setting up per processor. The tables live in the script objects, and the one piece
// of module state, the cached handle, is fetched on demand.
ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
