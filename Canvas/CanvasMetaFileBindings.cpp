// Binding records of the Canvas records of the metafile target (OpenMetaFile, Play, Show and Stretch of a MetaFile).
#include "DrawBindings.h"

ZkBindingGroup CanvasMetaFileBindings() { return {nullptr, 0}; }
