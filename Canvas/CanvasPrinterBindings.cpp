// Binding records of the Canvas records of the printer target (OpenPrinter, pages, EnumPrinters).
#include "DrawBindings.h"

ZkBindingGroup CanvasPrinterBindings() { return {nullptr, 0}; }
