// The pieces of a member call that the event sinks and the tests reach
// too: one argument into its VARIANT, a by-reference argument pointed at
// its backing VARIANT, and an OLE colour turned into a ColorRef object.
#pragma once

#include <stdint.h>

#include "VarRegister.h"
#include "platform/wincomauto.h"

class Processor;

// The value the register holds or refers to, into the VARIANT (whose type
// the conversion sets from the script value).
void ArgToVariant(VARIANT& target, VarRegister& arg, Processor* processor);
// Points the by-reference argument at its backing value; a by-reference
// type that cannot point there becomes VT_EMPTY.
void SetByRefTarget(VARIANT& argument, VARIANT& backing);
// The register's value (followed through a pointer or reference) becomes a
// new ColorRef whose clrf is the colour's low three bytes.
void MakeColorRef(uint32_t color, VarRegister& reg, Processor* processor);
