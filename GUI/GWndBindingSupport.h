// What the binding files of GWnd and GModalWnd share: the constructor
// handler behind every constructor form.
#pragma once

#include "VarRegister.h"
#include "Variable.h"

class ZObject;

// The script object a value is or designates, or null, reporting nothing.
ZObject* ZkHandlerObjectQuiet(Variable& value);

// Builds a closed window for the handler's object (its last argument) and
// joins it. `form` names the arguments in order: T template, L library, P
// parent script window, H parent window handle. A library text that is
// empty counts as none. A GModalWnd counts its GWnd constructor as run.
void MakeScriptWindow(VarRegister* args, int count, bool modal, const char* form, void* context);
