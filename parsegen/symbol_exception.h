// symbol_exception: the error of the engine's name tables (constants, exact
// keywords, definitions), which all report a name defined twice or a name
// that is not defined, together with that name.
//
// The name is kept in the exception object itself, cut to a fixed size, so
// that throwing needs no allocation and the name survives the table that
// raised it.
#pragma once

#include <stdint.h>
#include <string.h>

#include "exception_base.h"

class symbol_exception : public exception_base {
 public:
  enum { kRedefinition = 1, kUndefined = 2 };
  enum { kNameMax = 511 };

  symbol_exception(int32_t code, const char* symbol, int32_t length = -1) : exception_base(code) {
    if (!symbol) symbol = "";
    size_t n = length < 0 ? strlen(symbol) : static_cast<size_t>(length);
    if (n > kNameMax) n = kNameMax;
    memcpy(name, symbol, n);
    name[n] = 0;
  }

  const char* GetMessageText() const override {
    switch (code) {
      case kRedefinition: return FormatMessage("Symbol redefinition : %s", name);
      case kUndefined: return FormatMessage("Undefined symbol : %s", name);
      default: return UndefinedCode(code);
    }
  }

  char name[kNameMax + 1];  // the symbol concerned, cut to kNameMax bytes
};
