// The parser image is read and written with the image fields of image_io.h;
// a damaged one raises the parse table's exception.
#pragma once

#include "CParseTable.h"
#include "image_io.h"

[[noreturn]] inline void DamagedParserImage() { throw CParseTable::class_exception(CParseTable::kBadImage); }
