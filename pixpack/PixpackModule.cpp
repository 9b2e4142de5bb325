// The extension's numbered exports: the identification text (with no
// fourth version piece), the error table, the binding table and the empty
// initialisation hook. The functions live on the system object, so no
// declaration text runs and no library module is needed.
#include "CodecBindings.h"
#include "CodecFrame.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace {

const ZkErrorRecord kErrors[] = {
    {pixpack::CODECS_MODULE_ERROR, "CODECS Module Error", "CODECS_MODULE_ERROR"},
    {pixpack::CODECS_WINAPI_ERROR, "WINAPI Error", "CODECS_WINAPI_ERROR"},
    {0, nullptr, nullptr},
};

}  // namespace

ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  pixpack::CodecModule();
  return ZkCopyIdentification(buffer, size);
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return pixpack::CodecBindings(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
