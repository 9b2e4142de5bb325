// What every handler of the drawing extension shares: the module handle
// behind its error base, the two error reporters, the brush-pattern
// registry, the look-up of a handler's native object (errors 40 and 43), the
// one destruction handler of the drawing classes, and the conversions
// between the script records RECT, POINT and ColorRef and the drawing
// layer's structures.
//
// Native objects are joined to their script objects as ZelkAss partners
// (ZelkExtension.h): the script object's association ID is the native
// object's address. A handler takes its object from the last argument
// register. Errors 43 name the script class of the handler's group
// ("Canvas", "MBmp", "BGColor", ...), except for the handlers that report
// their own source position instead (DrawPartnerAt) and those that skip the
// type test and ask whatever value they get for its object
// (DrawPartnerUnchecked).
//
// Colours that scripts hand over as ColorRef objects are palette-relative
// (the bit 0x02000000 is added), so that on a device with a selected
// palette they are matched to the nearest entry; colours handed back have
// their top byte cleared.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "MHandle.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkExtension.h"
#include "ZelkResults.h"

// ---- the module

// The handle the loader gave drawlib, the key of its error base.
HMODULE DrawModule();

// The local codes of the module's error table.
enum : int32_t {
  DRAW_CANT_CREATE_JUST_HANDLE = 0,
  DRAW_TOO_MANY_COLORS = 1,
  DRAW_CANT_CREATE_MDBMP = 2,
};

// Reports the module error base + code with the text (which may be null).
// While the run time has no error table registered for the module it writes
// "Canvas ERROR: <code>, \r\n" to the debugger output instead, drops the
// text, and the script sees nothing.
void DrawError(int32_t code, const char* text);

// Reports the calling thread's last system error under the core code with
// the system's message text; nothing when the system has no text for it.
// The last error is 0 afterwards either way.
void DrawSystemError(int32_t code);

// ---- the brush-pattern registry: one Vector of 8-byte Strings per process,
// kept in value slot 0 of the process-wide registry record. Byte r is row r
// counted from the bottom of the tile, bit c of it column c from the left; a
// set bit selects a brush's second colour.

// Makes the registry an empty Vector and registers the six default
// patterns (numbers 0 to 5).
void ResetBgPatterns();
// Appends a pattern; answers its number (the new count - 1), -1 when the
// registry could not take it.
int32_t AddBgPattern(const unsigned char bytes[8]);
// The number of patterns; 0 when the slot holds no vector.
int32_t GetBgPatternCount();
// The 8 bytes of pattern `index`. An index outside the registry gets the
// run time's out-of-vector handling; a slot without a vector reports error
// 77. Null when there are no bytes to give.
const unsigned char* GetBgPattern(int32_t index);

// ---- finding native objects

// The processor a handler was called on (its last parameter).
Processor* HandlerProcessor(void* context);

// The method's own object: the last argument register.
inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// The native object of the register's script object as a T: null after
// error 40 (no object) and 43 with the class name, or 43 alone for an
// object without a native object of that class.
template <class T>
T* DrawPartner(VarRegister& reg, const char* className) {
  return ZkPartnerOf<T>(reg, className);
}

// As DrawPartner, but a missing native object reports error 43 with the
// caller's source position and no text.
template <class T>
T* DrawPartnerAt(VarRegister& reg, int32_t line, const char* file) {
  return ZkPartnerAt<T>(reg, line, file);
}

// Without the type test: asks whatever value the register holds for its
// designated object, so a value that is no object ends as error 43 only.
ZelkAss* DrawJoinedUnchecked(VarRegister& reg, const char* className);
template <class T>
T* DrawPartnerUnchecked(VarRegister& reg, const char* className) {
  ZelkAss* joined = DrawJoinedUnchecked(reg, className);
  T* partner = joined ? dynamic_cast<T*>(joined) : nullptr;
  if (joined && !partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
  return partner;
}

// An object argument other than the method's own object (a pen to select,
// a bitmap to show): its native object as a T, or null. A value that is no
// object reports error 40 and counts as missing; an object without a
// native object of that class reports nothing here.
template <class T>
T* DrawArgument(VarRegister& reg) {
  Variable& value = reg.GetVar();
  const uint16_t type = value.GetType();
  ZObject* object = nullptr;
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) object = value.GetZObject();
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return nullptr;
  }
  return dynamic_cast<T*>(ZkPartnerOfObject(object));
}

// Joins a new native object to the script object of a constructor call
// (the register holds the new object). A native object joined before (by a
// base class's constructor) is broken off and deleted first. False, and the
// native object deleted, when there is nothing to join it to; a null object
// (a failed allocation) joins nothing and reports nothing.
bool JoinDrawObject(VarRegister& self, ZelkAss* native, void* context);

// Makes `target` a new instance of the class (no constructor arguments),
// breaks off and deletes the native object its constructor joined, and
// joins `native` instead, which the script object then owns. False, and
// `native` deleted, when the instance could not be made.
bool MakeDrawResult(void* context, Variable& target, const char* className, ZelkAss* native);

// The destruction handler of Canvas, Region, MBmp, MFont, MetaFile,
// MPalette, MIcon and MCursor: breaks the join and deletes the native
// object; a value that is no object reports error 40; an object without a
// native object is left alone silently.
void DestroyDrawObject(VarRegister& result, VarRegister* args, int count, void* context);

// ---- results

// The variable a result register stands for, followed to its target when
// it holds a pointer or a reference.
Variable& ResultTarget(VarRegister& result);
// The char 1 that the setters of pens and brushes answer.
void SetCharOne(VarRegister& result);

// ---- the script records

// The palette-relative bit that colours from ColorRef objects carry.
const COLORREF kPaletteRelative = 0x02000000;

// The clrf field of a ColorRef, with the palette-relative bit.
COLORREF ColorFromObject(Variable& object);
inline COLORREF ColorFromObject(VarRegister& reg) { return ColorFromObject(reg.GetVar()); }
// A new ColorRef in the result with the colour's low three bytes.
void ColorToResult(VarRegister& result, COLORREF color, void* context);
// A colour of three numbers r, g, b: the low 8 bits of each, no palette bit.
COLORREF ColorFromNumbers(VarRegister& r, VarRegister& g, VarRegister& b);

// left, top, right, bottom of a RECT, each as a 32-bit integer.
RECT RectFromObject(Variable& object);
// A new RECT (made without constructor arguments) in the result.
void RectToResult(VarRegister& result, const RECT& rect, void* context);
// x then y by field name, without a class test.
POINT PointFromObject(Variable& object);
