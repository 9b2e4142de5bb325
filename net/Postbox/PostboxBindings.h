// The extension's binding table: the 18 records of Postbox and the coders,
// in their fixed order, ended by the null record.
#pragma once

#include "ZelkBind.h"

extern const CFuncDef kPostboxBindings[];
