// The binding table of ordinal 3, assembled once from its groups in their
// fixed order.
#include <vector>

#include "ToolsBindings.h"

namespace {

const ToolsBindingGroup kGroups[] = {
    {IniBindings, 13},     {RegKeyBindings, 10},      {ProcessBindings, 3},      {SysKitBindings, 9},
    {SharedMemBindings, 5}, {FileAdditionBindings, 2}, {DirIteratorBindings, 7},  {FtpBindings, 18},
    {SyncBindings, 11},    {PulseTimerBindings, 8},   {RasBindings, 5},          {HelpBindings, 12},
};

}  // namespace

const ToolsBindingGroup* ToolsBindingGroups(int* count) {
  if (count) *count = static_cast<int>(sizeof kGroups / sizeof kGroups[0]);
  return kGroups;
}

const CFuncDef* ToolsBindingTable() {
  static std::vector<CFuncDef> table;
  if (table.empty()) {
    std::vector<ZkBindingGroup> groups;
    int records = 0;
    for (const ToolsBindingGroup& g : kGroups) {
      groups.push_back(g.Records());
      records += groups.back().Count;
    }
    table.resize(static_cast<size_t>(records) + 1);
    // Each group is copied with its end record, which the next overwrites.
    CFuncDef* at = table.data();
    for (const ZkBindingGroup& g : groups) at = ZkAssembleBindings(at, {g}) + g.Count;
  }
  return table.data();
}
