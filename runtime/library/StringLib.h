// StringLib: what the sources of the built-in classes `String` and `WString`
// share.
//
// The text methods of String (STRINGLIB.cpp) and its byte-level methods
// (STRINGBYTES.cpp) bind through one table, and reach the object's text and
// build their answers the same way; WString (WSTRING.cpp) keeps its units in
// a String and edits that String, and the String methods it adds, through
// the same helpers. The scans both classes run over their elements are in
// TextAlgorithms.h.
#pragma once

#include <stdint.h>

#include <string>

#include "LibArgs.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"

namespace stringlib {

// The object of a method: the last argument, followed through pointers and
// references.
inline Variable& Obj(VarRegister* args, int count) { return *MethodObject(args, count); }

// The object's text as a handler edits it: the bytes and the length of the
// value's String as Variable::GetString finds it (a String, a script
// function value, the string part of an instance, or that of what a pointer
// or reference designates). `has` is false for a value without one (no
// bytes, length 0).
struct Text {
  char* data = nullptr;
  int32_t len = 0;
  bool has = false;
};
Text TextOf(Variable& value);

// Sets the length of the object's text (new bytes 0); true when the text now
// has that length. A value without a string part reports error 78.
bool Resize(Variable& object, int32_t n);

// The object's text becomes a copy of the bytes (its string part made when
// missing); nothing changes when the text cannot have that length.
void SetText(Variable& object, const std::string& bytes);

// Appends the bytes to the object's text, whose length was `length`: error 1
// when the whole would be longer than a String may be.
void AppendBytes(Variable& object, int32_t length, const std::string& bytes);

// Positions and counts that must not be negative: false after error 5 when
// one is.
bool NotNegative(int32_t a, int32_t b = 0);

// Whether a text of that many bytes may be made: false after error 1 when it
// is longer than a String may be.
bool FitsAString(int64_t length);

// The result register receives a new String of the bytes (n zero bytes when
// `data` is null).
void SetStringResult(VarRegister& result, const char* data, int32_t n);

// The result register receives a reference to the object, so that compound
// operators chain.
void SetReferenceResult(VarRegister& result, Variable& object);

// A number argument as an int, whatever its numeric type.
inline int32_t Long(VarRegister& arg) { return ArgValue(arg).GetLongNumb(); }

// The byte-level handlers of STRINGBYTES.cpp.
void GetByte(VarRegister& result, VarRegister* args, int count, void* context);
void PutByte(VarRegister& result, VarRegister* args, int count, void* context);
void GetLastByte(VarRegister& result, VarRegister* args, int count, void* context);
void ClearString(VarRegister& result, VarRegister* args, int count, void* context);
void SetString(VarRegister& result, VarRegister* args, int count, void* context);
void IsZero(VarRegister& result, VarRegister* args, int count, void* context);
void XLat(VarRegister& result, VarRegister* args, int count, void* context);
void GetCRC(VarRegister& result, VarRegister* args, int count, void* context);
void GetHash(VarRegister& result, VarRegister* args, int count, void* context);
void ToSixBits(VarRegister& result, VarRegister* args, int count, void* context);
void FromSixBits(VarRegister& result, VarRegister* args, int count, void* context);
void IsSixBits(VarRegister& result, VarRegister* args, int count, void* context);
void Int16ToString(VarRegister& result, VarRegister* args, int count, void* context);
void Int32ToString(VarRegister& result, VarRegister* args, int count, void* context);
void FloatToString(VarRegister& result, VarRegister* args, int count, void* context);
void DoubleToString(VarRegister& result, VarRegister* args, int count, void* context);
void StringToInt16(VarRegister& result, VarRegister* args, int count, void* context);
void StringToUInt16(VarRegister& result, VarRegister* args, int count, void* context);
void StringToInt32(VarRegister& result, VarRegister* args, int count, void* context);
void StringToFloat(VarRegister& result, VarRegister* args, int count, void* context);
void StringToDouble(VarRegister& result, VarRegister* args, int count, void* context);
void BitOr(VarRegister& result, VarRegister* args, int count, void* context);
void BitAnd(VarRegister& result, VarRegister* args, int count, void* context);
void BitXor(VarRegister& result, VarRegister* args, int count, void* context);
void BitOrAs(VarRegister& result, VarRegister* args, int count, void* context);
void BitAndAs(VarRegister& result, VarRegister* args, int count, void* context);
void BitXorAs(VarRegister& result, VarRegister* args, int count, void* context);

}  // namespace stringlib

// The binding table of `String`, its null end record not counted.
extern const CFuncDef kStringMethods[];
extern const int kStringMethodCount;
