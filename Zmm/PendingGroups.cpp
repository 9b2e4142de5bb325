// Empty groups for the classes whose bindings live in files of their own that
// are built apart from this frame: each weak definition gives way to the
// group's real one once that file is in the tree (the extension links its
// core library whole, so the real definition is always seen).
#include "MediaBindings.h"

#define ZMM_EMPTY_GROUP(name) \
  __attribute__((weak)) ZkBindingGroup name() { return {nullptr, 0}; }

ZMM_EMPTY_GROUP(SendMCICommandBindings)
ZMM_EMPTY_GROUP(JoystickBindings)
ZMM_EMPTY_GROUP(AudioInCompressBindings)
ZMM_EMPTY_GROUP(AudioOutDecompressBindings)
ZMM_EMPTY_GROUP(AudioControlBindings)
ZMM_EMPTY_GROUP(AudioConvBindings)
ZMM_EMPTY_GROUP(GSMCodecBindings)
