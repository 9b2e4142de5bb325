// WndClassNames: the names of the window classes the GUI registered for
// its script windows, kept process-wide so that a change of the resource
// module can unregister the classes that no window uses any more.
//
// The list is a Vector of Strings in value slot 1 of the run time's
// registry (slot 0 holds the drawing library's patterns); a name is listed
// once, in the order the classes were first registered.
#pragma once

#include "Variable.h"

// Appends the name unless it is listed already.
void GUIRememberClassName(const char* name);
// The list, or null before a host made the registry.
Variable* GUIRegisteredClassNames();
