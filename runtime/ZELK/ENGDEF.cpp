// Run-time definitions of classes and methods, and the resolution of names
// at run time: the slow path of the unary `*` on values that are not plain
// pointers, and the look-up of a debugger's names in a selected call level.
//
// A class description is a Vector: the head (the class name ID, or a Vector
// of the class name ID and the parent name IDs), the comment text, the
// field name IDs, and optionally last a Vector of class-member name IDs. A
// method description is {class name ID, method name ID, parameter words as
// the bytes of a String (low byte first), refer list text}.
//
// A class that exists keeps its record on redefinition, because instances,
// child classes and compiled code point at it: the class changes in place,
// its live instances and derived classes follow (VarClass::UpdateSpec), and
// the running frames are bound to the moved fields again.
#include <ctype.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "BCODE.h"
#include "Buffer.h"
#include "Engine.h"
#include "FrameHeader.h"
#include "Func.h"
#include "Method.h"
#include "TABLES.h"
#include "Token.h"
#include "Tree.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

const char kFile[] = "ENGINE2";
// The position that a malformed method description in a deletion names.
const int32_t kMethDeleteLine = 186;
// Unary `*` as an operator method.
const uint16_t kDereferenceOperatorID = 7;

// Classes of the run time itself, which no script may redefine.
const uint16_t kBuiltinClasses[] = {CID_VECTOR, CID_STRING, CID_FUNCTION, CID_ZELK,
                                    CID_NUMBER, CID_POINTER, CID_DUMP,    CID_SFUNCTION};

bool ErrorPending(uint32_t status) { return (status & kErrorPending) != 0; }

// The parts of a class description.
struct ClassParts {
  uint16_t ClassID = 0;
  Variable* Head = nullptr;
  const char* Comment = nullptr;
  Variable* Fields = nullptr;
  uint16_t FieldCount = 0;
  Variable* Members = nullptr;
  uint16_t MemberCount = 0;
};

// False for a constant that is no class description.
bool ReadClassParts(Variable* description, ClassParts& parts) {
  if (!description || description->GetType() != ZV_VECTOR || description->GetDim() < 2 ||
      !description->GetArray()) {
    return false;
  }
  Variable* elements = description->GetArray();
  int32_t count = description->GetDim();
  parts.Head = &elements[0];
  if (parts.Head->GetType() == ZV_VECTOR) {
    if (parts.Head->GetDim() < 1 || !parts.Head->GetArray()) return false;
    parts.ClassID = (uint16_t)parts.Head->GetArray()[0].GetLong();
  } else {
    parts.ClassID = (uint16_t)parts.Head->GetLong();
  }
  parts.Comment = elements[1].GetData();
  if (count > 2 && elements[count - 1].GetType() == ZV_VECTOR) {
    parts.Members = elements[count - 1].GetArray();
    parts.MemberCount = (uint16_t)elements[count - 1].GetDim();
    count--;
  }
  parts.Fields = count > 2 ? &elements[2] : nullptr;
  parts.FieldCount = (uint16_t)(count - 2);
  return true;
}

// The parameter words of a method description, decoded from their bytes.
struct DescribedWords {
  explicit DescribedWords(Variable& bytes) : Words(16) {
    const unsigned char* data = (const unsigned char*)bytes.GetData();
    const int32_t length = data ? bytes.GetLen() : 0;
    for (int32_t i = 0; i + 1 < length; i += 2) Words.AddData((unsigned short)(data[i] | (data[i + 1] << 8)));
  }
  unsigned short* Data() const { return Count() ? Words.GetData() : nullptr; }
  int Count() const { return Words.GetLen(); }

  IntBuffer Words;
};

std::string Trimmed(const char* text) {
  std::string s(text);
  size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

}  // namespace

// ---------------------------------------------------------------- classes

bool Engine::IsBuiltinClass(uint16_t classID) {
  for (uint16_t id : kBuiltinClasses)
    if (id == classID) return true;
  return false;
}

bool Engine::CollectParents(Variable& head, VarClass** parents, uint16_t& count, bool truncate) {
  count = 0;
  if (head.GetType() != ZV_VECTOR) return true;
  Variable* names = head.GetArray();
  int32_t n = head.GetDim() - 1;
  if (n > kMaxParents) {
    ZelkError(ERR_TOO_MANY_PARENTS);
    if (!truncate) return false;
    n = kMaxParents;
  }
  for (int32_t i = 0; i < n; i++) {
    const uint16_t parentID = (uint16_t)names[i + 1].GetLong();
    VarClass* parent = LookClass(parentID);
    if (!parent) {
      // Error 30 came first when the class is unknown; 29 also covers a
      // class entry without a class.
      ZelkError(ERR_UNDEFINED_PARENT, Token::GetIDName(parentID));
      return false;
    }
    parents[count++] = parent;
  }
  return true;
}

void Engine::SetClassOrigin(VarClass* cls) {
  if (!FrameBase) return;
  Variable* function = GetVarFromFrame(FrameBase);
  if (!function) return;
  const uint16_t type = function->GetType();
  if (type != ZV_SFUNC && type != ZV_RFUNC) return;
  VFunc* code = function->GetFunction();
  if (!code) return;
  const uint32_t ip = FrameIP(FrameBase);
  BCode* bytes = code->GetCode();
  cls->SetLineNumb(bytes && ip <= 0xFFFF ? bytes->GetDebug((uint16_t)ip) : -1);
  cls->SetFileName(code->GetFileName());
}

void Engine::DefineClass(Variable* description) {
  ClassParts parts;
  if (!ReadClassParts(description, parts)) {
    ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
    return;
  }
  if (ClassRegistry::_GetClass(parts.ClassID)) {
    ZelkError(ERR_CLASS_REDEFINITION, Token::GetIDName(parts.ClassID));
    return;
  }
  VarClass* parents[kMaxParents];
  uint16_t parentCount = 0;
  if (!CollectParents(*parts.Head, parents, parentCount, false)) return;

  VarClass* cls = new VarClass(parents, parentCount, parts.ClassID, parts.Fields, parts.FieldCount, parts.Members,
                               parts.MemberCount);
  if (!cls) return;
  if (ErrorPending(GetErrorStatus()) || !cls->IsComplete()) {
    delete cls;
    return;
  }
  ClassTableItem* item = ClassRegistry::Class.Look(parts.ClassID);
  if (!item) item = static_cast<ClassTableItem*>(ClassRegistry::Class.InsertWord(parts.ClassID));
  if (!item) {
    delete cls;
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  item->Class = cls;
  SetClassOrigin(cls);
  if (parts.Comment) cls->SetComment(parts.Comment);
}

void Engine::ReDefineClass(Variable* description) {
  ClassParts parts;
  if (!ReadClassParts(description, parts)) {
    ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
    return;
  }
  VarClass* cls = ClassRegistry::_GetClass(parts.ClassID);
  if (!cls) {
    DefineClass(description);
    return;
  }
  if (IsBuiltinClass(parts.ClassID)) {
    ZelkError(ERR_CLASS_REDEFINITION, Token::GetIDName(parts.ClassID));
    return;
  }
  VarClass* parents[kMaxParents];
  uint16_t parentCount = 0;
  if (!CollectParents(*parts.Head, parents, parentCount, true)) return;
  // The derived classes follow inside UpdateSpec.
  cls->UpdateSpec(parents, parentCount, parts.Fields, parts.FieldCount, parts.Members, parts.MemberCount);
  if (!ErrorPending(GetErrorStatus())) SetClassOrigin(cls);
  // Rebound even after an error: a class member given twice is reported
  // only once the instances have their new fields, and no frame may keep a
  // field of a released array. Every thread's frames are rebound; the other
  // threads wait for the lock the caller holds.
  if (ZVConnect* registry = ZVConnect::GetConnector())
    registry->UpdateWorkingCode();
  else
    UpdateWorkingCode();
  if (parts.Comment) cls->SetComment(parts.Comment);
}

// ---------------------------------------------------------------- methods

VarClass* Engine::MethodDescriptionClass(Variable* description) {
  return LookClass((uint16_t)description[0].GetLong());
}

Method* Engine::LookDescribedMethod(VarClass* cls, Variable* description) {
  DescribedWords words(description[2]);
  return cls->GetMethodTable()->Look((uint16_t)description[1].GetLong(), words.Data(), words.Count());
}

void Engine::MakeMethod(Variable* description) {
  VarClass* cls = MethodDescriptionClass(description);
  if (!cls) return;
  const uint16_t classID = cls->GetClassName();
  const uint16_t name = (uint16_t)description[1].GetLong();
  Method* method = LookDescribedMethod(cls, description);
  if (method) {
    if (!InUpdateMode()) {
      ZelkError(ERR_METHOD_REDEFINITION, Token::GetIDName(name));
      return;
    }
    method->GetBody().Clear();
  } else {
    DescribedWords words(description[2]);
    MethodTableItem* item =
        cls->GetMethodTable()->Insert(name, words.Data(), words.Count(), description[3].GetData());
    if (!item) return;
    method = &item->Meth;
  }
  cls->FlashMethodCache();
  Token::SetMethodName(name, classID, &method->GetBody());
  LoadReference(&method->GetBody());
}

void Engine::LoadMethod(Variable* description) {
  VarClass* cls = MethodDescriptionClass(description);
  if (!cls) return;
  if (Method* method = LookDescribedMethod(cls, description)) {
    LoadReference(&method->GetBody());
    return;
  }
  DescribedWords words(description[2]);
  Buffer text(128);
  text.AddData(Token::GetIDName(cls->GetClassName()));
  text.AddData("::");
  text.AddData(Token::GetIDName((uint16_t)description[1].GetLong()));
  text.AddData("(");
  PrintParams(words.Data(), words.Count(), description[3].GetData(), text);
  text.AddData(")");
  ZelkWarning(ERR_METHOD_NOT_FOUND, text.GetData());
}

void Engine::_MethDelete(Variable* description) {
  if (!description || description->GetType() != ZV_VECTOR || description->GetDim() != 4 ||
      !description->GetArray()) {
    ZelkError(ERR_INNER_ERROR, kMethDeleteLine, kFile, nullptr);
    return;
  }
  Variable* parts = description->GetArray();
  VarClass* cls = MethodDescriptionClass(parts);
  if (!cls) return;
  Method* method = LookDescribedMethod(cls, parts);
  if (!method) return;
  // Registers may still designate the body (a send whose method body was
  // not a function answers the body itself; an argument passed by
  // reference), on this thread and on the others, which wait for the lock
  // meanwhile. They let go of it before it is freed, as for a global.
  ForgetGlobalPlace(&method->GetBody());
  Token::RemoveMethodName(&method->GetBody());
  DescribedWords words(parts[2]);
  cls->GetMethodTable()->Remove((uint16_t)parts[1].GetLong(), words.Data(), words.Count());
  cls->ClearCacheTable();
}

// ---------------------------------------------------------------- dereferencing

// Names are recognised by their form: a name, "Class::member" or a scoped
// local's "name@block"; a signature is bound by the function finder.
void Engine::_ByAddr(Variable* value) {
  const uint16_t type = value->GetType();
  if (type & (ZV_REFER | ZV_OBJECT)) {
    _OverloadUOperator(kDereferenceOperatorID);
    return;
  }
  if (type != ZV_STRING) {
    ZelkError(ERR_MUST_BE_POINTER);
    return;
  }
  const char* data = value->GetData();
  const std::string raw = data ? data : "";
  const size_t length = raw.size();
  if (length >= 4 && raw.compare(0, 2, "_?") == 0 && raw.compare(length - 2, 2, "?_") == 0) {
    // The code generator's own temporaries are names as they stand.
    if (EvalLevel < 0 || !LoadFromLevel(Token::GetNameID(raw.c_str()))) ZelkError(ERR_UNKNOWN_VARIABLE, raw.c_str());
    return;
  }
  // Anything else is read as one expression by the processor's own parser
  // and looked up by the form of its tree.
  Tree tree;
  if (!ParseRunTimeText(raw.c_str(), tree)) return;
  Tree* node = &tree;
  while (node->GetType() == TREE_OPERATOR && node->GetCode() == CMD_BLOCK && node->NumbChilds() == 1)
    node = node->GetChilds()[0];
  if (node->GetType() == TREE_OPERATOR) {
    Tree** childs = node->GetChilds();
    const int32_t count = node->NumbChilds();
    const OPERATOR code = node->GetCode();
    if (code == OP_CALL || code == CMD_METHOD) {
      // The finder names the accumulator's text in its reports.
      if (&ValueOf(Accumulator) != value) SetAccumulator(*value);
      FindFunction(*node);
      return;
    }
    if (code == OP_DCOLUMN && count == 2 && childs[0]->GetType() == TREE_NAME && childs[1]->GetType() == TREE_NAME) {
      VarClass* cls = LookClass((uint16_t)childs[0]->Node().GetLong());
      if (!cls) return;
      Variable* place = cls->GetClassMember((uint16_t)childs[1]->Node().GetLong());
      if (place) LoadReference(place);
      else ZelkError(ERR_UNKNOWN_VARIABLE, raw.c_str());
      return;
    }
    if (code == OP_CONCAT && count == 2 && childs[0]->GetType() == TREE_NAME && childs[1]->GetType() == TREE_VALUE) {
      // A scoped local's name: the whole text is the name.
      const std::string scoped = Trimmed(raw.c_str());
      if (EvalLevel < 0 || !LoadFromLevel(Token::GetNameID(scoped.c_str()))) ZelkError(ERR_UNKNOWN_VARIABLE, raw.c_str());
      return;
    }
  }
  if (node->GetType() == TREE_NAME) {
    const uint16_t nameID = (uint16_t)node->Node().GetLong();
    if (EvalLevel >= 0 && LoadFromLevel(nameID)) return;
    if (Variable* global = Globals.Look(nameID)) {
      LoadReference(global);
      return;
    }
    ZelkError(ERR_UNKNOWN_VARIABLE, raw.c_str());
    return;
  }
  ZelkError(ERR_SYNTAX_ERROR);
}

// ---------------------------------------------------------------- names of a call level

int Engine::GetLocalIndex(uint16_t nameID, VarList& locals) {
  const char* text = Token::_GetIDName(nameID);
  if (!text) return -1;
  const char* at = strchr(text, '@');
  if (!at || at == text) return -1;
  char* end = nullptr;
  const long block = strtol(at + 1, &end, 10);
  if (end == at + 1 || block < INT16_MIN || block > INT16_MAX) return -1;
  const uint16_t name = Token::GetNameID(text, (int32_t)(at - text));
  if (!name) return -1;
  return locals.Find(name, (int16_t)block);
}

VarRegister* Engine::FindOnLevel(uint16_t nameID, bool firstLocal) {
  VarRegister* frame = GetFrameFromLevel(EvalLevel);
  if (!frame) return nullptr;
  BCode* code = GetCodeFromFrame(frame);
  if (!code) return nullptr;

  VarList& params = code->GetParam();
  const int32_t paramOffset = FrameParamOffset(frame);
  for (int i = 0; i < params.Length(); i++)
    if (params.GetVarName(i) == nameID) return frame + paramOffset + i;

  VarList& locals = code->GetLocal();
  int found = -1;
  int matches = 0;
  int lastOfBlock0 = -1;
  for (int i = 0; i < locals.Length(); i++) {
    if (locals.GetVarName(i) != nameID) continue;
    if (firstLocal) return frame + kFrameHeader + i;
    if (matches++ == 0) found = i;
    if (locals.GetVarBlock(i) == 0) lastOfBlock0 = i;
  }
  if (matches == 1) return frame + kFrameHeader + found;
  if (matches > 1 && lastOfBlock0 >= 0) return frame + kFrameHeader + lastOfBlock0;

  const int scoped = GetLocalIndex(nameID, locals);
  return scoped >= 0 ? frame + kFrameHeader + scoped : nullptr;
}

int Engine::LoadFromLevel(uint16_t nameID) {
  VarRegister* found = FindOnLevel(nameID, false);
  if (!found) return 0;
  Accumulator = *found;
  return 1;
}

int Engine::LoadFromLevel(uint16_t nameID, int32_t slot) {
  if (!FrameBase) return 0;
  VarRegister* frame = GetFrameFromLevel(EvalLevel);
  if (!frame || frame <= StackBottom || frame > Top) return 0;
  VarRegister* found = FindOnLevel(nameID, false);
  if (!found) return 0;
  VarRegister& place = FrameBase[kFrameHeader + slot];
  place = *found;
  Accumulator = place;
  return 1;
}

int Engine::PushFromLevel(uint16_t nameID, int32_t slot) {
  if (!FrameBase) return 0;
  VarRegister* frame = GetFrameFromLevel(EvalLevel);
  if (!frame || frame <= StackBottom || frame > Top) return 0;
  VarRegister* found = FindOnLevel(nameID, true);
  if (!found) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  // The push instruction has already pushed the register that receives the
  // name, so the stack has one shape whether the name is found or not.
  if (Top <= StackBottom) return 0;
  VarRegister& place = FrameBase[kFrameHeader + slot];
  place = *found;
  *Top = place;
  return 1;
}
