// ResourceModule: switching the module a running program takes its dialog
// templates, menus, icons, cursors and accelerator tables from.
//
// The current resource module is the run time's (GetResInstance); a
// resource DLL loaded here replaces the host's resources until it is freed
// or another one replaces it. Every live script window gives up what it
// took from the old module before the module goes, and takes its resources
// again by name from the new one; window classes that no open window uses
// are unregistered, so that they are registered afresh for the module that
// serves their windows next. The handle of the DLL loaded here is kept in
// this module: a current module that is not it is the host's own.
#pragma once

#include <string>

class Processor;

namespace zk::gui {

// Whether a resource DLL loaded here is the current resource module.
bool HasResourceModule();

// 1 when a resource DLL was unloaded, 0 when none was loaded.
int FreeResourceModule();

// Unloads the current resource DLL, then loads the named one and makes it
// current (1). 0 for an empty name, or when it cannot be loaded: then
// "Can't load resource file <name>\r\n" goes to the processor's error
// output and the host's resources stay current.
int LoadResourceModule(const std::string& name, Processor* processor);

}  // namespace zk::gui
