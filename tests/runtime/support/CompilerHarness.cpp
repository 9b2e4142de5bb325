// One-line forms of parse trees and compiled code for the compiler tests.
#include "CompilerHarness.h"

#include "Buffer.h"
#include "OPDEF.h"
#include "OPERATOR.h"
#include "Token.h"

namespace {

// Whether the operand of an instruction is a name ID.
bool HasNameOperand(uint32_t code) {
  return code == BC_MAKEGLOBAL || code == BC_VARDELETE || code == BC_UNDEFCLASS;
}

}  // namespace

std::string NameText(int32_t id) {
  // The range is tested before the cast to 16 bits; without it an ID of 65537 would be cut to 1
  // and print the name of ID 1.
  const char* name = id > 0 && id <= 0xFFFF ? Token::_GetIDName((uint16_t)id) : nullptr;
  return name ? name : std::to_string(id);
}

std::string DumpTree(const Tree& node) {
  switch (node.GetType()) {
    case TREE_EMPTY:
      return "EMPTY";
    case TREE_NAME:
      return Token::GetIDName((uint16_t)node.Node().GetLong());
    case TREE_VALUE: {
      if (node.Node().GetType() == ZV_EMPTY) return "VALUE()";
      Buffer text;
      node.Node().Print(text);
      return text.GetData();
    }
    default:
      break;
  }
  std::string out = GetOperatorName(node.GetCode());
  out += "(";
  for (int32_t i = 0; i < node.NumbChilds(); i++) {
    if (i) out += ", ";
    out += DumpTree(*node.GetChilds()[i]);
  }
  return out + ")";
}

std::string DumpCode(BCode& code, bool withNames) {
  std::string out;
  // The body advances the index, by one or two items, so that a second item is not read as an
  // opcode.
  for (int32_t i = 0; i < code.GetCodeLen();) {
    const CodeItem& item = code.GetCodeArray()[i];
    uint32_t op = item.Word & kOpcodeMask;
    if (!out.empty()) out += "; ";
    // Pointer arithmetic that skips the three characters of "BC_", so an opcode name must have at
    // least that many.
    out += GetOpcodeName(op) + 3;
    out += " " + (withNames && HasNameOperand(op) ? NameText(item.Operand) : std::to_string(item.Operand));
    // The bound keeps a two-item instruction at the very end of the code from reading past the
    // array; it is then printed without braces.
    if (withNames && IsTwoItemCode(op) && i + 1 < code.GetCodeLen()) {
      const CodeItem& second = code.GetCodeArray()[i + 1];
      // For BC_CREATE the word is a count, so a 2 prints as "2" even if a name has ID 2.
      std::string first = op == BC_CREATE ? std::to_string((int32_t)second.Word)
                                          : (second.Word ? NameText((int32_t)second.Word) : "0");
      out += " {" + first + "," + (second.Operand ? NameText(second.Operand) : "0") + "}";
      i += 2;
    } else {
      i += IsTwoItemCode(op) ? 2 : 1;
    }
  }
  return out;
}
