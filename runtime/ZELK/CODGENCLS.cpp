// Class, method and parameter descriptions: the constants that the class
// definition and method instructions carry, the parameter words and
// transfer bytes of signatures, the deletion, event, handler and class
// removal statements, and the printed parameter lists of error texts.
//
// Descriptions are ordinary constants (Vectors of ints and Strings) rather
// than a private format, so the engine reads them with the value model and
// the constant pool shares equal ones: loading and deleting one method in a
// function use a single constant. Parameter words are 16-bit and stored low
// byte first in a String, two bytes a word, so that a description can be
// compared, copied and serialized as a plain value.
#include <stddef.h>
#include <stdint.h>

#include "BCODE.h"
#include "Buffer.h"
#include "CodeGenerator.h"
#include "OPDEF.h"
#include "OPERATOR.h"
#include "String.h"
#include "Token.h"
#include "Tree.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"
#include "ZelkError.h"

namespace {

const char kFile[] = "CODGEN";
// The positions that the internal errors of the two printing operations name.
const int32_t kUnknownWordLine = 1967;
const int32_t kUnknownTypeLine = 2038;

// Bits of a transfer byte that pass the parameter by reference.
const char kByReferenceBits = kTransferRefer | kTransferReferMany;

// The type keywords that stand for exactly one parameter word.
struct KeywordWord {
  OPERATOR Code;
  uint16_t Word;
};

const KeywordWord kKeywordWords[] = {
    {KWD_EMPTY, kParamEmpty},     {KWD_BOOLEAN, kParamBoolean}, {KWD_CHAR, kParamChar},
    {KWD_LONG, kParamLong},       {KWD_FLOAT, kParamFloat},     {KWD_DOUBLE, kParamDouble},
    {KWD_NUMBER, kParamNumber},   {KWD_FUNCTION, kParamSFunc},  {KWD_RFUNC, kParamRFunc},
    {KWD_CFUNC, kParamCFunc},     {KWD_ANYFUNC, kParamFunc},    {KWD_ANY, kParamAny},
    {KWD_MANY, kParamMany},
};

// The texts of parameter words and of value type words that print alone.
struct WordText {
  uint16_t Word;
  const char* Text;
};

const WordText kParamWordTexts[] = {
    {kParamEmpty, "empty"},   {kParamBoolean, "boolean"},      {kParamChar, "char"},
    {kParamLong, "int"},      {kParamFloat, "float"},          {kParamDouble, "double"},
    {kParamNumber, "number"}, {kParamSFunc, "sfunc"},          {kParamRFunc, "rfunc"},
    {kParamCFunc, "cfunc"},   {kParamFunc, "func"},            {kParamString, "object String"},
    {kParamVector, "object Vector"}, {kParamMany, "..."},      {kParamAny, "any"},
};

const WordText kValueTypeTexts[] = {
    {ZV_EMPTY, "empty"},   {ZV_BOOLEAN, "boolean"},          {ZV_CHAR, "char"},
    {ZV_INT, "int"},       {ZV_FLOAT, "float"},              {ZV_DOUBLE, "double"},
    {ZV_SFUNC, "sfunc"},   {ZV_RFUNC, "rfunc"},              {ZV_CFUNC, "cfunc"},
    {ZV_STRING, "object String"}, {ZV_VECTOR, "object Vector"},
};

template <size_t N>
const char* TextOf(const WordText (&table)[N], uint16_t word) {
  for (const WordText& row : table)
    if (row.Word == word) return row.Text;
  return nullptr;
}

bool FindKeywordWord(OPERATOR code, uint16_t& word) {
  for (const KeywordWord& row : kKeywordWords) {
    if (row.Code == code) {
      word = row.Word;
      return true;
    }
  }
  return false;
}

Tree& ChildOf(const Tree& node, int32_t index) { return *node.GetChilds()[index]; }

bool IsOperatorNode(const Tree& node) { return node.GetType() == TREE_OPERATOR; }

// A "::" node joining two names: a class and one of its members.
bool IsScopedName(const Tree& node) {
  return IsOperatorNode(node) && node.GetCode() == OP_DCOLUMN && node.NumbChilds() == 2 &&
         ChildOf(node, 0).GetType() == TREE_NAME && ChildOf(node, 1).GetType() == TREE_NAME;
}

// A String value with the given bytes; empty when the heap refused (the
// value model has reported that).
void SetBytes(Variable& target, const unsigned char* bytes, int32_t count) {
  Variable text(ZV_STRING, count);
  char* data = text.GetData();
  if (!data || text.GetLen() != count) return;
  for (int32_t i = 0; i < count; i++) data[i] = (char)bytes[i];
  target.Move(text);
}

// The parameter words as the bytes of a String, low byte first, so that the
// stored form does not depend on the byte order of the machine.
void SetWords(Variable& target, const IntBuffer& words) {
  const int32_t count = words.GetLen();
  Variable text(ZV_STRING, 2 * count);
  char* data = text.GetData();
  if (!data || text.GetLen() != 2 * count) return;
  const unsigned short* items = words.GetData();
  for (int32_t i = 0; i < count; i++) {
    data[2 * i] = (char)(items[i] & 0xFF);
    data[2 * i + 1] = (char)(items[i] >> 8);
  }
  target.Move(text);
}

}  // namespace

// ------------------------------------------------------------ class definition

void CodeGenerator::GenerateClassDefinition(Tree& tree, BINARY_CODE code) {
  const int32_t count = tree.NumbChilds();
  if (count < 2) {
    // A declaration needs at least its name and its comment.
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  Variable description(ZV_VECTOR, count);
  Vector* parts = description.GetVector();
  if (!parts) return;

  for (int32_t i = 2; i < count && !ErrorActive(); i++) {
    Tree& member = ChildOf(tree, i);
    if (IsName(member)) {
      (*parts)[i] = (int32_t)NameOf(member);
    } else if (i == count - 1 && IsOperator(member, CMD_STATIC)) {
      Variable names;
      if (!ChildNameIDs(member, names)) return;
      (*parts)[i].Move(names);
    } else {
      ZelkError(ERR_MUST_BE_NAME);
    }
  }

  Tree& head = ChildOf(tree, 0);
  if (IsOperator(head, OP_COLUMN)) {
    Variable lineage;
    if (!ChildNameIDs(head, lineage)) return;
    (*parts)[0].Move(lineage);
  } else if (IsName(head)) {
    (*parts)[0] = (int32_t)NameOf(head);
  } else {
    ZelkError(ERR_MUST_BE_NAME);
  }

  if (ErrorActive()) return;
  (*parts)[1] = ChildOf(tree, 1).Node();
  Emit(code, GetConstantIndex(description), tree.GetDebug());
}

bool CodeGenerator::ChildNameIDs(Tree& node, Variable& names) {
  const int32_t count = node.NumbChilds();
  Variable list(ZV_VECTOR, count);
  Vector* items = list.GetVector();
  if (!items) return false;
  for (int32_t k = 0; k < count; k++) {
    Tree& name = ChildOf(node, k);
    if (!IsName(name)) {
      ZelkError(ERR_MUST_BE_NAME);
      return false;
    }
    (*items)[k] = (int32_t)NameOf(name);
  }
  names.Move(list);
  return true;
}

// --------------------------------------------------------------- method access

void CodeGenerator::GenerateMethodAccess(Tree& tree, int32_t define) {
  const uint16_t line = tree.GetDebug();
  if (tree.NumbChilds() == 0) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  IntBuffer words(16);
  Buffer bytes(16);
  CreateParamDescription(tree, words, 1);
  CreateParamTransfer(tree, bytes, 1);

  Tree& target = ChildOf(tree, 0);
  if (IsOperator(target, OP_DCOLUMN)) {
    if (!IsScopedName(target)) {
      ZelkError(ERR_MUST_BE_NAME);
      return;
    }
    const uint16_t classID = NameOf(ChildOf(target, 0));
    const uint16_t methodID = NameOf(ChildOf(target, 1));

    if (words.GetLen() == 1 && words.GetData()[0] == kParamCopy) {
      // A copy constructor bears the name of its class.
      if (methodID != classID) {
        ZelkError(ERR_SYNTAX_ERROR);
        return;
      }
      Emit(define ? BC_MKCOPYCONSTR : BC_LDCOPYCONSTR, classID, line);
      return;
    }

    Variable description(ZV_VECTOR, 4);
    Vector* parts = description.GetVector();
    if (!parts) return;
    (*parts)[0] = (int32_t)classID;
    (*parts)[1] = (int32_t)methodID;
    SetWords((*parts)[2], words);
    SetBytes((*parts)[3], (const unsigned char*)bytes.GetData(), bytes.GetLen());
    Emit(define ? BC_MKMETHOD : BC_LDMETHOD, GetConstantIndex(description), line);
    return;
  }

  if (IsOperator(target, OP_DESTRUCTOR) && target.NumbChilds() == 1 && IsName(ChildOf(target, 0))) {
    Emit(define ? BC_MKDESTRUCTOR : BC_LDDESTRUCTOR, NameOf(ChildOf(target, 0)), line);
    return;
  }

  Emit(BC_NOP, 0, line);
  ZelkError(ERR_SYNTAX_ERROR);
}

// ------------------------------------------------------------ parameter words

// A call with first 0 is the nested one that reads the type inside "pointer"
// or "refer": there "void", "copy" and "refer" cannot stand, since they only
// describe a parameter as a whole.
void CodeGenerator::CreateParamDescription(Tree& tree, IntBuffer& words, int32_t first) {
  const bool nested = first == 0;
  const int32_t count = tree.NumbChilds();
  for (int32_t i = first; i < count && !ErrorActive(); i++) {
    Tree& type = ChildOf(tree, i);
    if (!IsOperatorNode(type)) {
      if (CurCode) Emit(BC_NOP, 0, type.GetDebug());
      ZelkError(ERR_SYNTAX_ERROR);
      return;
    }
    const OPERATOR code = type.GetCode();
    uint16_t word = 0;
    if (FindKeywordWord(code, word)) {
      words.AddData(word);
      continue;
    }
    switch (code) {
      case KWD_VOID:
        if (nested) ZelkError(ERR_SYNTAX_ERROR);
        break;
      case KWD_COPY:
        if (nested) ZelkError(ERR_SYNTAX_ERROR);
        else words.AddData(kParamCopy);
        break;
      case KWD_OBJECT:
        words.AddData(kParamObject);
        if (type.NumbChilds() > 0 && IsName(ChildOf(type, 0))) words.AddData(NameOf(ChildOf(type, 0)));
        else ZelkError(ERR_MUST_BE_NAME);
        break;
      case KWD_POINTER:
        words.AddData(kParamPointer);
        if (type.NumbChilds() > 0) CreateParamDescription(type, words, 0);
        else words.AddData(kParamAny);
        break;
      case KWD_REFERENCE:
        if (nested) ZelkError(ERR_SYNTAX_ERROR);
        else if (type.NumbChilds() > 0) CreateParamDescription(type, words, 0);
        else words.AddData(kParamAny);
        break;
      default:
        ZelkError(ERR_SYNTAX_ERROR);
        break;
    }
  }
}

void CodeGenerator::CreateParamTransfer(Tree& tree, Buffer& bytes, int32_t first) {
  const int32_t count = tree.NumbChilds();
  for (int32_t i = first; i < count && !ErrorActive(); i++) {
    Tree& type = ChildOf(tree, i);
    if (!IsOperatorNode(type)) {
      if (CurCode) Emit(BC_NOP, 0, type.GetDebug());
      ZelkError(ERR_SYNTAX_ERROR);
      return;
    }
    char transfer = kTransferValue;
    if (type.GetCode() == KWD_REFERENCE) {
      const bool many = type.NumbChilds() > 0 && IsOperator(ChildOf(type, 0), KWD_MANY);
      transfer = many ? kTransferReferMany : kTransferRefer;
    }
    bytes.AddData(transfer);
  }
}

// ------------------------------------------------ deletion, events, handlers

void CodeGenerator::GenerateDELETE(Tree& tree) {
  const uint16_t line = tree.GetDebug();
  if (tree.NumbChilds() == 0) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  Tree& target = ChildOf(tree, 0);
  if (IsName(target)) {
    Emit(BC_VARDELETE, NameOf(target), line);
    return;
  }
  if (IsOperator(target, KWD_THIS)) {
    Emit(BC_THISDELETE, 0, line);
    return;
  }
  // The signature loads what is to be deleted; the load becomes the
  // deletion. Only an instruction that this signature emitted is changed,
  // never one of an earlier statement.
  const int32_t start = Here();
  if (IsOperatorNode(target)) GenerateMethodAccess(target, 0);
  // A method access emits one-item instructions only.
  CodeItem* item = Here() > start ? ItemAt(Here() - 1) : nullptr;
  if (item) {
    const uint32_t opcode = item->Word & kOpcodeMask;
    BINARY_CODE deletion = BC_NOP;
    if (opcode == BC_LDMETHOD) deletion = BC_METHDELETE;
    else if (opcode == BC_LDDESTRUCTOR) deletion = BC_DESTRDELETE;
    else if (opcode == BC_LDCOPYCONSTR) deletion = BC_CPYCNSTRDEL;
    if (deletion != BC_NOP) {
      item->Word = (item->Word & ~(uint32_t)kOpcodeMask) | (uint32_t)deletion;
      return;
    }
  }
  Emit(BC_NOP, 0, line);
  ZelkError(ERR_SYNTAX_ERROR);
}

void CodeGenerator::GenerateEVENT(Tree& tree) {
  const uint16_t line = tree.GetDebug();
  if (tree.NumbChilds() != 2 || !IsScopedName(ChildOf(tree, 1))) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  Tree& handler = ChildOf(tree, 1);
  Generate(ChildOf(tree, 0));
  Emit2(BC_EVENT, 0, NameOf(ChildOf(handler, 0)), NameOf(ChildOf(handler, 1)), line);
}

void CodeGenerator::GenerateGLOBALHANDLER(Tree& tree) {
  const uint16_t line = tree.GetDebug();
  if (tree.NumbChilds() != 2) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  Tree& handler = ChildOf(tree, 1);
  Generate(ChildOf(tree, 0));
  if (IsName(handler)) {
    // A global function: no class.
    Emit2(BC_GLOBALHANDLER, 0, 0, NameOf(handler), line);
  } else if (IsScopedName(handler)) {
    Emit2(BC_GLOBALHANDLER, 0, NameOf(ChildOf(handler, 0)), NameOf(ChildOf(handler, 1)), line);
  } else {
    Emit(BC_GLOBALHANDLER, 0, line);
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_SYNTAX_ERROR);
  }
}

void CodeGenerator::GenerateUNDEFCLASS(Tree& tree) {
  const uint16_t line = tree.GetDebug();
  if (tree.NumbChilds() == 0 || !IsName(ChildOf(tree, 0))) {
    // "uclass" without a class name.
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  Emit(BC_UNDEFCLASS, NameOf(ChildOf(tree, 0)), line);
}

// ------------------------------------------------------------------- printing

void CodeGenerator::PrintParams(unsigned short* words, int32_t count, char* refer, Buffer& out) {
  if (count <= 0 || !words) {
    out.AddData("void");
    return;
  }
  // One refer byte per parameter, while a parameter may take several words.
  const char* transfer = refer;
  for (int32_t i = 0; i < count; i++) {
    if (transfer && (*transfer & kByReferenceBits)) out.AddData("refer ");
    PrintParamItem(out, words, i, count);
    if (i + 1 != count) out.AddData(", ");
    if (transfer) transfer++;
  }
}

void CodeGenerator::PrintParamItem(Buffer& out, unsigned short* words, int32_t& index, int32_t count) {
  const uint16_t word = words[index];
  if (const char* text = TextOf(kParamWordTexts, word)) {
    out.AddData(text);
    return;
  }
  // An object or pointer word is followed by the word it qualifies; a
  // description that ends before it is damaged and is not read beyond.
  if ((word == kParamObject || word == kParamPointer) && index + 1 < count) {
    index++;
    if (word == kParamObject) {
      out.AddData("object ");
      out.AddData(Token::GetIDName(words[index]));
    } else {
      out.AddData("pointer ");
      PrintParamItem(out, words, index, count);
    }
    return;
  }
  ZelkError(ERR_INNER_ERROR, kUnknownWordLine, kFile, nullptr);
}

void CodeGenerator::PrintParams(VarRegister* args, int32_t count, Buffer& out) {
  if (count <= 0 || !args) {
    out.AddData("void");
    return;
  }
  for (int32_t i = 0; i < count; i++) {
    PrintParamItem(out, args[i].GetVar());
    if (i + 1 != count) out.AddData(", ");
  }
}

void CodeGenerator::PrintCall(uint16_t classID, uint16_t nameID, VarRegister* args, int32_t count, Buffer& out) {
  out.AddData(Token::NameText(classID));
  out.AddData("::");
  out.AddData(Token::NameText(nameID));
  out.AddData("(");
  PrintParams(args, count, out);
  out.AddData(")");
}

void CodeGenerator::PrintParamItem(Buffer& out, const Variable& value) {
  const uint16_t type = value.GetType();
  if (const char* text = TextOf(kValueTypeTexts, type)) {
    out.AddData(text);
    return;
  }
  switch (type) {
    case ZV_OBJECT:
    case ZV_REFER:
      // GetClassID follows a reference to the instance it designates.
      out.AddData("object ");
      out.AddData(Token::GetIDName(value.GetClassID()));
      return;
    case ZV_POINTER: {
      out.AddData("pointer ");
      const Variable* target = const_cast<Variable&>(value).GetPointer();
      if (target && target != &value) PrintParamItem(out, *target);
      return;
    }
    default:
      ZelkError(ERR_INNER_ERROR, kUnknownTypeLine, kFile, nullptr);
      return;
  }
}
