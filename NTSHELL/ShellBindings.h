// The binding groups of servicekit's table, one function per group of
// classes, each defined in the file of its concern. The module
// (ShellModule.cpp) concatenates them in the table's fixed order:
//   NTShell:     service control (ShellServiceBindings.cpp), then shutdown,
//                network messages, privileges and accounts
//                (ShellAccountBindings.cpp): 28 records together
//   additions:   IniFile::Init, the two File::Move, File::GetAttributes and
//                Dir::GetAttributes (ShellFileBindings.cpp): 5 records
//   watcher:     11 DirectoryChangeWatcher and 2 DirectoryChangeHandler
//                records (ShellWatcherBindings.cpp): 13 records
#pragma once

#include "ZelkExtension.h"

ZkBindingGroup ShellServiceBindings();
ZkBindingGroup ShellAccountBindings();
ZkBindingGroup ShellFileBindings();
ZkBindingGroup ShellWatcherBindings();

// The whole table: the groups in the order above, ended by the null
// record. The same table on every call.
const CFuncDef* ShellBindingTable();
