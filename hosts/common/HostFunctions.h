// HostFunctions: the seven script functions every host binds to the system
// object `Zelk`, and the conversion between resource trees and the script
// objects `ResDir` and `ResEntry` that packaging scripts build and read.
#pragma once

#include "ResourceTree.h"
#include "ZelkBind.h"

class Processor;
class Variable;

namespace zkhost {

// The binding table, ended by a null handler.
extern const CFuncDef kHostFunctions[];

// The tree as `ResDir` and `ResEntry` objects (made with MakeInstance);
// false when the classes are missing (error 30 reported by the run time).
bool TreeToScript(Processor* processor, const ResNode& root, Variable& out);
// The script tree as a resource tree; false (error 51 reported) for a tree
// nested deeper than a resource directory can be.
bool ScriptToTree(Variable& root, ResNode& tree);

// Whether Zelk::LoadResDir folds a name directory of a single entry into a
// leaf (the main and packaged hosts) or keeps every level (the control
// host, whose copy of these functions is its own).
void SetResDirFolding(bool fold);

}  // namespace zkhost

// Libraries loaded into the host's process name the resource library with
// it; at most 261 characters are kept.
extern "C" void SetResDLLName(const char* name);
