// Empty groups for the classes whose handlers are not in the module yet.
// The file that brings a class's handlers defines its group and removes
// the class's line here.
#include "SqlBindings.h"

