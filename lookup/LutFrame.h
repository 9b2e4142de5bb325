// What every handler of the look-up-table extension shares.
//
// A table keeps no native state: its entries are the bytes of the script
// object's own string part, and its dimensions follow from that string's
// length alone (LUT1, LUT2: one table of L entries; LUT3: n = L / 6 levels,
// red, green and blue tables of n entries and a sum table of 3n; LUTC3:
// m = L / 4 entries in four parts). Every index is tested against that
// length before it is used, since a script can give an object's string part
// any length. LUT2, LUT3 and LUTC3 carry the declared field BaseLine, which
// is added to a pixel before it indexes the table.
//
// Pixels come from a String or from a connected Buffer. A Buffer's bytes are
// asked of the run time (ZkBufferBytes), never read from its script fields
// Address and Len, which a script may set to anything.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

// The local codes of the module's error table.
enum LUT_ERROR : int {
  VALUE_OUT_OF_RANGE = 0,
};

// The detail texts of an out-of-range report.
extern const char kPixelText[];   // a one-channel pixel or index
extern const char kColourText[];  // a 24-bit pixel, its bytes as stored
extern const char kWordText[];    // a colour word of a LUTC3

// The module's instance handle, the key of its error base.
HMODULE LutModule();

// Reports a local code under the module's error base with an optional
// detail text; only the debugger line "LUT ERROR: <code>, " is written while
// the run time answers the base 65535, and nothing is raised while it
// answers 0 (no table registered, base + code would name a core error).
void ReportLutError(int code, const char* text);
// The same with a detail text formatted from kPixelText.
void ReportPixel(int32_t offset, int32_t value);

// ---- handler conventions

Processor* HandlerProcessor(void* context);
// A value followed through a pointer or reference to the variable it names.
Variable& Followed(Variable& v);
// The method's object: the last argument, followed.
inline Variable& TableObject(VarRegister* args, int count) { return Followed(args[count - 1].GetVar()); }
// Argument i, followed.
inline Variable& Arg(VarRegister* args, int i) { return Followed(args[i].GetVar()); }
// The variable a result register stands for.
Variable& ResultTarget(VarRegister& result);

// The table image: the object's string part.
struct Image {
  uint8_t* At = nullptr;  // null when the object has no string part
  int32_t Len = 0;        // 0 whenever At is null
};
Image ImageOf(const Variable& object);
// Resizes the object's string part to n bytes (kept bytes stay, added bytes
// are 0) and answers the new image; null At when it could not be made.
Image ResizeImage(Variable& object, int32_t n);

// The BaseLine field as a 32-bit integer, and setting it.
int32_t BaseLineOf(Variable& object);
void SetBaseLine(Variable& object, int32_t value);
void CopyBaseLine(Variable& to, Variable& from);

// A char result (the register holds its own value).
void ReturnChar(VarRegister& result, uint8_t byte);
// A Vector of the ints bytes[0..n-1].
void ReturnBytes(VarRegister& result, const uint8_t* bytes, int32_t n);

// ---- pixel sources

// The bytes of a pixel argument: a String's data, or a connected Buffer's
// (its class Buffer or derived from it); anything else gives null and 0.
uint8_t* GetPixelSource(Variable& value, int32_t* length);

// ---- gray curves of the 16-bit conversions

// n gray levels 0..4095 made from three byte tables of n entries (a run of
// equal colours flat, ramps between run midpoints), or from one gray table
// (no ramp into or out of a 0 entry). The caller releases the array with
// delete[]; null when n <= 0 or memory runs out.
uint16_t* BuildGrayCurve(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t n);
uint16_t* BuildGrayCurve(const uint8_t* gray, int32_t n);
