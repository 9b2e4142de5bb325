// How systools' handlers read their arguments: the script object is the
// last argument; a `String` argument is read as its bytes; a `BaseString`
// argument may also be a WString, whose member Data holds UTF-16 units
// (2u + 1 bytes, low byte first), taken as 8-bit text in the ANSI code page.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "Processor.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkHeap.h"
#include "ZelkResults.h"

namespace systools {

inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// The processor a handler runs on, from the context the run time passes it.
inline Processor* HandlerProcessor(void* context) {
  return dynamic_cast<Processor*>(static_cast<Engine*>(context));
}

// The bytes of a String value; empty for anything else.
inline std::string StringBytes(Variable& value) {
  if (value.GetType() != ZV_STRING) return std::string();
  const char* data = value.GetData();
  const int32_t n = data ? value.GetLen() : 0;
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

inline bool IsWString(const Variable& value) {
  if (value.GetType() != ZV_OBJECT) return false;
  const uint16_t id = Token::GetNameID("WString");
  return value.GetClassID() == id || value.IsInheritFrom(id);
}

// The text of a String or WString value; an empty wide string gives the
// empty text. TextArgument reads an argument so, through references and
// pointers.
inline std::string TextOf(Variable& value) {
  if (!IsWString(value)) return StringBytes(value);
  Variable& data = value("Data");
  const char* bytes = data.GetType() == ZV_STRING ? data.GetData() : nullptr;
  const int32_t length = bytes ? data.GetLen() : 0;
  if (length < 3) return std::string();
  const size_t units = static_cast<size_t>(length - 1) / 2;
  std::vector<unsigned short> wide(units + 1, 0);
  memcpy(wide.data(), bytes, units * 2);
  std::vector<char> narrow(2 * units + 1, 0);
  _U2B(wide.data(), narrow.data());
  return std::string(narrow.data());
}

inline std::string TextArgument(VarRegister& reg) { return TextOf(Designated(reg)); }

// A String or WString member of the script object.
inline std::string MemberBaseText(Variable& object, const char* name) { return TextOf(Designated(object(name))); }

// A String member of the script object.
inline std::string MemberText(Variable& object, const char* name) { return StringBytes(Designated(object(name))); }

// The value becomes a String with the text's bytes.
inline void AssignText(Variable& target, const std::string& text) {
  target.Clear();
  target.Init(ZV_STRING, static_cast<int32_t>(text.size()));
  if (char* data = target.GetData()) memcpy(data, text.data(), text.size());
}

}  // namespace systools
