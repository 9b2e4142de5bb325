// The binding records of the extension's three classes and of the system
// object's operators with a number on the left, one array per handler file,
// in the order of the module's binding table.
#pragma once

#include "ZelkBind.h"

// Qnumber (47) and the global operators with a Qnumber (14).
const int kQnumberBindingCount = 61;
// BitArray (18).
const int kBitArrayBindingCount = 18;
// Integer (46) and the global operators with an Integer (16).
const int kIntegerBindingCount = 62;

extern const CFuncDef kQnumberBindings[kQnumberBindingCount];
extern const CFuncDef kBitArrayBindings[kBitArrayBindingCount];
extern const CFuncDef kIntegerBindings[kIntegerBindingCount];
