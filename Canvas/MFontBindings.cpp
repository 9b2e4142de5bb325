// The binding records of the script class MFont.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup MFontBindings() { return {nullptr, 0}; }
