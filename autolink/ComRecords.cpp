// The member records of a declared COM type: copies of names are owned by
// the record that holds them, so a declaration can be freed in one sweep.
#include <string.h>

#include "ComObj.h"

namespace {

char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t length = strlen(text);
  char* copy = new char[length + 1];
  memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

SpecParam::SpecParam(const SpecParam& other)
    : typeName(CopyText(other.typeName)), typeKind(other.typeKind), varType(other.varType) {}

SpecParam& SpecParam::operator=(const SpecParam& other) {
  if (this == &other) return *this;
  char* name = CopyText(other.typeName);
  delete[] typeName;
  typeName = name;
  typeKind = other.typeKind;
  varType = other.varType;
  return *this;
}

SpecParam::~SpecParam() { delete[] typeName; }

ComParam::~ComParam() { delete typeRef; }

ComMember::ComMember(DISPID id, const char* memberName, int count)
    : memberId(id),
      name(CopyText(memberName)),
      params(count > 0 ? new ComParam[count] : nullptr),
      paramCount(static_cast<uint16_t>(count > 0 ? count : 0)) {}

ComMember::~ComMember() {
  delete[] name;
  delete[] params;
}
