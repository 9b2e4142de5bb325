// ZelkArgs: how native handlers read an argument declared `BaseString`.
//
// A `BaseString` argument is a String (or an instance of a class derived
// from String, function values included) or a WString, whose field `Data`
// holds its UTF-16 units as a String of 2u + 1 bytes, low byte first. The
// readers give either kind as the text the handler wants, converting through
// a scratch value that the caller owns: `scratch` is an empty value, and the
// caller clears it once it no longer needs the answer. Pointers and
// references in the register are followed. The code page is a platform code
// page number, 0 for the ANSI code page.
#pragma once

#include "VarRegister.h"
#include "Variable.h"

// The argument as 8-bit text in the code page. A String answers its own
// text unconverted; anything else is taken as a WString, whose units are
// converted into `scratch`, which becomes a String, and the answer points
// into it. `length` receives the number of bytes. The answer may be null for
// a String without a buffer; a WString without units answers an empty text.
char* ConvertParamToString(Variable& scratch, VarRegister& arg, int& length, int codePage);
// The argument as UTF-16 text. A String has its bytes converted from the
// code page into `scratch`, which becomes a String of 2u + 1 bytes, and the
// answer points into it; anything else is taken as a WString, and the answer
// points to the bytes of its field Data (the scratch value unused). `length`
// receives the number of units. Null, with length 0, for a value that gives
// no text.
char16_t* ConvertParamToWString(Variable& scratch, VarRegister& arg, int& length, int codePage);
