// The binding groups of systools' table, one function per run of records of
// one class or family, each defined in the file of its concern. The binding
// table (ToolsBindingTable.cpp) concatenates them in this fixed order; the
// numbers are the records each group holds (103 together):
//   ini files (IniBindings.cpp): IniFile 6, IniFileSection 6, GetIniPath 1
//   registry keys (RegistryBindings.cpp): RegKey 10
//   processes (ProcessBindings.cpp): Zelk::GetProcessList 1, ProcessData 2
//   shell class (ShellClassBindings.cpp): SysKit 9
//   shared memory (RegistryBindings.cpp): SharedMem 5
//   file additions (ShellClassBindings.cpp): Dir::Rename 1, File::GetVersion 1
//   directory iteration (DirIteratorBindings.cpp): DirIterator 7
//   FTP (FtpBindings.cpp): FtpConnection 18
//   synchronisation (SyncBindings.cpp): ZSync 8, Mutex 1, Semaphore 1,
//     CriticalSection 1
//   pulse timers (PulseTimerBindings.cpp): PulseTimer 8
//   dial-up (RasBindings.cpp): RasClient 5
//   help files (HelpBindings.cpp): HtmlHelpFile 7, HelpFile 5
#pragma once

#include "ZelkExtension.h"

ZkBindingGroup IniBindings();
ZkBindingGroup RegKeyBindings();
ZkBindingGroup ProcessBindings();
ZkBindingGroup SysKitBindings();
ZkBindingGroup SharedMemBindings();
ZkBindingGroup FileAdditionBindings();
ZkBindingGroup DirIteratorBindings();
ZkBindingGroup FtpBindings();
ZkBindingGroup SyncBindings();
ZkBindingGroup PulseTimerBindings();
ZkBindingGroup RasBindings();
ZkBindingGroup HelpBindings();

// One group of the table: its function and the records it holds.
struct ToolsBindingGroup {
  ZkBindingGroup (*Records)();
  int Planned;
};

// The groups in the order above, each with its planned count; `count`
// receives their number.
const ToolsBindingGroup* ToolsBindingGroups(int* count);

// The whole table: the groups in the order above, ended by the null
// record. The same table on every call.
const CFuncDef* ToolsBindingTable();
