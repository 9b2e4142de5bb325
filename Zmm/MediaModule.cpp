// The extension's numbered exports: its identification text, its error
// table, its binding table and its empty initialisation hook. The classes
// whose fields the handlers read are declared by the library module
// soundcap, which loads this extension, so nothing runs here.
//
// The binding table is the groups' records in their fixed order, ended by
// the null record, assembled on the first call of ordinal 3.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "platform/winlibrary.h"

namespace {

const CFuncDef* BindingTable() {
  static std::vector<CFuncDef> table;
  if (table.empty()) {
    const std::initializer_list<ZkBindingGroup> groups = {
        SendMCICommandBindings(),
        CaptureWindowBindings(),
        CapPtrBindings(),
        JoystickBindings(),
        AudioFormatBindings(),
        AudioInBindings(),
        AudioInCompressBindings(),
        AudioOutBindings(),
        AudioOutDecompressBindings(),
        AudioControlBindings(),
        AudioConvBindings(),
        GSMCodecBindings(),
        AVIFileStreamBindings(),
        TwainSourceBindings(),
        SpeechMikeBindings(),
    };
    table.resize(static_cast<size_t>(ZkBindingCount(groups)) + 1);
    ZkAssembleBindings(table.data(), groups);
  }
  return table.data();
}

}  // namespace

// The identification text with ".a" after the version: the loader takes a
// library only when the version's fourth part begins with "a". Copied as
// strncpy copies.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  MediaModule();
  char text[96];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return BindingTable(); }

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return MediaErrorTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
