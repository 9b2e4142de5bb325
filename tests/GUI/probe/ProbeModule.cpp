// The probe's numbered exports: identification, an empty error table and
// the binding table of its global functions. It declares no classes.
#include <vector>

#include "ProbeBindings.h"
#include "platform/winlibrary.h"

namespace {

const ZkErrorRecord kErrors[] = {
    {0, nullptr, nullptr},
};

const CFuncDef* BindingTable() {
  static std::vector<CFuncDef> table;
  if (table.empty()) {
    const std::initializer_list<ZkBindingGroup> groups = {
        ProbeInputBindings(),
        ProbeViewBindings(),
        ProbeLoopBindings(),
        ProbeNotifyIconBindings(),
    };
    table.resize(static_cast<size_t>(ZkBindingCount(groups)) + 1);
    ZkAssembleBindings(table.data(), groups);
  }
  return table.data();
}

}  // namespace

ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* { return ZkCopyIdentification(buffer, size); }

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return BindingTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
