// Native handler binding: the engine's side of the CFuncDef and
// CFuncComments tables (ZelkBind.h), the look-up of bound functions by
// signature at run time, and the error tables of loaded modules.
//
// A signature text is parsed by this processor's own statement parser, so
// the language's syntax decides its form and the code generator turns its
// parameter types into the parameter words and refer bytes that argument
// matching reads. Libraries bind while a script may be running or even
// compiling on this processor, so a binding leaves the processor's parse
// state as it found it: the error word, the last error, the phase and the
// lexer's reading position are kept around every parse of a signature.
// Errors of a binding are printed, but they never stay pending, and a table
// goes on with its next record after a bad one.
#include <stdio.h>
#include <string.h>

#include "CodeGenerator.h"
#include "Engine.h"
#include "Func.h"
#include "Method.h"
#include "OPERATOR.h"
#include "Token.h"
#include "Tree.h"
#include "VarClass.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

// ---------------------------------------------------------------- parse state

// What a signature parse would otherwise change on the processor. The error
// word is cleared for the parse, so the parse's own errors are recorded (the
// first error wins), and the lexer's position is kept because the processor
// may be half way through a text of its own.
class Engine::SignatureScope {
 public:
  // With isolateErrors the errors of the parse are reported but do not
  // stay pending (binding); without, they stand on the processor (a text
  // dereferenced at run time).
  explicit SignatureScope(Engine& engine, bool isolateErrors = true)
      : E(engine),
        IsolateErrors(isolateErrors),
        Status(engine.ErrorStatus),
        Last(engine.LastError),
        Phase(engine.Phase),
        Type(engine.Type),
        Src(engine.Src),
        SrcLen(engine.SrcLen),
        Position(engine.Position),
        OldPosition(engine.OldPosition),
        OldLine(engine.OldLine),
        Line(engine.Line),
        ConstTree(engine.ConstTree),
        NameID(engine.NameID),
        CommentFlag(engine.CommentFlag),
        ExpandFlag(engine.ExpandFlag),
        Value(engine.Value) {
    if (IsolateErrors) engine.ErrorStatus = 0;
    engine.Phase = kPhaseParse;
  }
  ~SignatureScope() {
    if (IsolateErrors) {
      E.ErrorStatus = Status;
      E.LastError = Last;
    }
    E.Phase = Phase;
    E.ExpandFlag = ExpandFlag;
    E.Type = Type;
    E.Src = Src;
    E.SrcLen = SrcLen;
    E.Position = Position;
    E.OldPosition = OldPosition;
    E.OldLine = OldLine;
    E.Line = Line;
    E.ConstTree = ConstTree;
    E.NameID = NameID;
    E.CommentFlag = CommentFlag;
    E.Value = Value;
  }
  SignatureScope(const SignatureScope&) = delete;
  SignatureScope& operator=(const SignatureScope&) = delete;

 private:
  Engine& E;
  bool IsolateErrors;
  uint32_t Status;
  uint16_t Last;
  int32_t Phase;
  ZELK_TOKEN_TYPE Type;
  const char* Src;
  int32_t SrcLen;
  int32_t Position;
  int32_t OldPosition;
  int32_t OldLine;
  int32_t Line;
  Tree* ConstTree;
  uint16_t NameID;
  int32_t CommentFlag;
  int32_t ExpandFlag;
  Variable Value;
};

// The words end with one 0 word and the bytes with a 0 byte, so that the
// bytes are the C string a refer list is kept as.
struct Engine::SignatureWords {
  SignatureWords() = default;
  SignatureWords(const SignatureWords&) = delete;
  SignatureWords& operator=(const SignatureWords&) = delete;
  ~SignatureWords() {
    HDELETE(Words);
    HDELETE(Refer);
  }

  unsigned short* Words = nullptr;
  int32_t Count = 0;      // words, the closing 0 not counted
  char* Refer = nullptr;  // null when the signature has no parameters
};

namespace {

// The texts of the warnings and errors name at most two names of 33
// characters each.
constexpr size_t kReportTextSize = 128;

bool IsNameNode(const Tree& node) { return node.GetType() == TREE_NAME; }

bool IsOperatorNode(const Tree& node, OPERATOR code) {
  return node.GetType() == TREE_OPERATOR && node.GetCode() == code;
}

uint16_t NameIDOf(const Tree& node) { return (uint16_t)node.Node().GetLong(); }

Tree& ChildAt(const Tree& node, int32_t index) { return *node.GetChilds()[index]; }

// A signature with a parameter list: the parser makes the call a CMD_METHOD
// node once a type stands among its arguments, and leaves an empty list an
// OP_CALL node. Either way child 0 names what is bound.
bool IsCallForm(const Tree& tree) {
  return (IsOperatorNode(tree, OP_CALL) || IsOperatorNode(tree, CMD_METHOD)) && tree.NumbChilds() > 0;
}

// Class "::" Member of two plain names.
bool IsScopedNameNode(const Tree& node) {
  return IsOperatorNode(node, OP_DCOLUMN) && node.NumbChilds() == 2 && IsNameNode(ChildAt(node, 0)) &&
         IsNameNode(ChildAt(node, 1));
}

// The class name of a destructor node, or null.
Tree* DestructorClass(const Tree& node) {
  if (!IsOperatorNode(node, OP_DESTRUCTOR) || node.NumbChilds() != 1) return nullptr;
  return &ChildAt(node, 0);
}

bool IsCopySignature(const unsigned short* words, int32_t count) {
  return count == 1 && words && words[0] == kParamCopy;
}

// The function object of a script or native function value, or null.
GFunc* FunctionObject(Variable& value) {
  switch (value.GetType()) {
    case ZV_SFUNC:
    case ZV_RFUNC:
      return value.GetFunction();
    case ZV_CFUNC:
      return value.GetCFunction();
    default:
      return nullptr;
  }
}

// Attaches the comment when the value is a function value.
int AttachComment(Variable* value, const char* comment) {
  GFunc* function = value ? FunctionObject(*value) : nullptr;
  if (!function) return 0;
  function->SetComment(comment);
  return 1;
}

// "Class::name" style texts of the reports.
void ScopedText(char* text, const char* format, uint16_t classID, uint16_t nameID) {
  snprintf(text, kReportTextSize, format, Token::GetIDName(classID), Token::GetIDName(nameID));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsClassName(char c) { return !c || IsSpace(c) || strchr(".;,{", c) != nullptr; }

// For a comment signature "class Name ...": the start and length of Name.
bool ClassCommentName(const char* signature, const char** name, int32_t* length) {
  const char* word = signature;
  while (IsSpace(*word)) ++word;
  const char* end = word;
  while (*end && !IsSpace(*end)) ++end;
  if (end - word != 5 || strncmp(word, "class", 5) != 0) return false;
  while (IsSpace(*end)) ++end;
  const char* last = end;
  while (!EndsClassName(*last)) ++last;
  *name = end;
  *length = (int32_t)(last - end);
  return true;
}

}  // namespace

bool Engine::ParseRunTimeText(const char* text, Tree& tree) {
  SignatureScope scope(*this, false);
  // Names stay names: the text names something to look up, and a named
  // constant must not stand in for it.
  ExpandFlag = 0;
  return ParseSignature(text, tree);
}

bool Engine::ParseSignature(const char* signature, Tree& tree) {
  Initialize(signature, (int32_t)strlen(signature));
  GetToken();
  ParseS(tree);
  return GetErrorStatus() == 0;
}

bool Engine::BuildSignature(Tree& tree, SignatureWords& out) {
  IntBuffer words(32);
  TransferBuf.Clear();
  CreateParamDescription(tree, words, 1);
  CreateParamTransfer(tree, TransferBuf, 1);
  if (ErrorActive()) return false;

  const int32_t count = words.GetLen();
  out.Words = (unsigned short*)HMALLOC((count + 1) * (int)sizeof(unsigned short));
  if (!out.Words) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  if (count) memcpy(out.Words, words.GetData(), count * sizeof(unsigned short));
  out.Words[count] = 0;
  out.Count = count;

  const int32_t bytes = TransferBuf.GetLen();
  if (bytes) {
    out.Refer = (char*)HMALLOC(bytes + 1);
    if (!out.Refer) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return false;
    }
    memcpy(out.Refer, TransferBuf.GetData(), bytes);
    out.Refer[bytes] = 0;
  }
  return true;
}

// ---------------------------------------------------------------- binding

int Engine::SetCFunction(const CFuncDef* table, int n) {
  if (!table) return n <= 0;
  int all = 1;
  for (int i = 0; i < n; i++)
    if (!SetCFunction(table[i].Handler, table[i].Signature)) all = 0;
  return all;
}

int Engine::SetCFunction(ZelkHandler handler, const char* signature) {
  // A record without a handler would bind a value whose call jumps to
  // address 0; it is refused like a signature that does not parse.
  if (!handler || !signature) return 0;
  SignatureScope scope(*this);
  Tree tree;
  if (!ParseSignature(signature, tree)) return 0;

  if (IsNameNode(tree)) {
    // A plain global is only ever created here: an existing one keeps its
    // value, which may be a script's variable of that name.
    const uint16_t name = NameIDOf(tree);
    if (Globals.Look(name)) {
      ZelkWarning(ERR_REDEFINE_VARIABLE, GetIDName(name));
    } else if (HashTableUIDItem* item = Globals.InsertWord(name)) {
      static_cast<VarTableUIDItem*>(item)->Value.Init(nullptr, 0, nullptr, (void*)handler);
    } else {
      ZelkError(ERR_OUT_OF_MEMORY);
    }
  } else {
    SetCFunction(handler, tree);
  }
  return !ErrorActive();
}

void Engine::SetCFunction(ZelkHandler handler, Tree& tree) {
  if (IsCallForm(tree)) {
    SignatureWords signature;
    if (!BuildSignature(tree, signature)) return;
    Tree& target = ChildAt(tree, 0);
    if (IsNameNode(target)) {
      const uint16_t name = NameIDOf(target);
      Variable* entry = Globals.Look(name);
      if (entry) {
        ZelkWarning(ERR_REDEFINE_VARIABLE, GetIDName(name));
      } else if (HashTableUIDItem* item = Globals.InsertWord(name)) {
        entry = &static_cast<VarTableUIDItem*>(item)->Value;
      } else {
        ZelkError(ERR_OUT_OF_MEMORY);
        return;
      }
      entry->Init(signature.Words, signature.Count, signature.Refer, (void*)handler);
    } else if (IsOperatorNode(target, OP_DCOLUMN)) {
      SetCMethod(handler, target, signature.Words, signature.Count, signature.Refer);
    } else if (Tree* cls = DestructorClass(target)) {
      SetCDestructor(handler, *cls);
    } else {
      ZelkError(ERR_SYNTAX_ERROR);
    }
    return;
  }

  if (IsScopedNameNode(tree)) {
    const uint16_t classID = NameIDOf(ChildAt(tree, 0));
    const uint16_t memberID = NameIDOf(ChildAt(tree, 1));
    VarClass* cls = GetClass(classID);
    if (!cls) return;
    Variable* member = cls->GetClassMember(classID, memberID);
    if (!member) {
      char text[kReportTextSize];
      ScopedText(text, "%s::%s", classID, memberID);
      ZelkError(ERR_NON_MEMBER, text);
      return;
    }
    member->Init(nullptr, 0, nullptr, (void*)handler);
    return;
  }

  ZelkError(ERR_SYNTAX_ERROR);
}

void Engine::SetCMethod(ZelkHandler handler, Tree& node, unsigned short* words, int32_t count, char* refer) {
  uint16_t classID = 0;
  uint16_t methodID = 0;
  VarClass* cls = ScopedClassOf(node, classID, methodID);
  if (!cls) return;

  if (IsCopySignature(words, count)) {
    if (methodID != classID) {
      ZelkError(ERR_SYNTAX_ERROR);
      return;
    }
    Variable* slot = NativeSpecialSlot(cls, classID, false);
    if (!slot) return;
    // The copied value is received by reference, whatever its type.
    unsigned short copyWord = kParamCopy;
    static const char kByReference[] = {kTransferRefer, 0};
    slot->Init(&copyWord, 1, kByReference, (void*)handler);
    if (CFunc* function = slot->GetCFunction()) function->SetConstrID(classID);
    return;
  }

  MethodTable* table = cls->GetMethodTable();
  Method* method = table->Look(methodID, words, count);
  if (method) {
    ZelkWarning(ERR_METHOD_REDEFINITION, GetIDName(methodID));
  } else {
    MethodTableItem* item = table->Insert(methodID, words, count, refer);
    if (!item) {
      // An overload ambiguous with an existing one has been reported.
      if (!ErrorActive()) ZelkError(ERR_OUT_OF_MEMORY);
      return;
    }
    method = &item->Meth;
  }
  cls->FlashMethodCache();
  Variable& body = method->GetBody();
  body.Init(words, count, refer, (void*)handler);
  if (methodID == classID)
    if (CFunc* function = body.GetCFunction()) function->SetConstrID(classID);
}

void Engine::SetCDestructor(ZelkHandler handler, Tree& node) {
  uint16_t classID = 0;
  VarClass* cls = NamedClassOf(&node, classID);
  if (!cls) return;
  if (Variable* slot = NativeSpecialSlot(cls, classID, true)) slot->Init(nullptr, 0, nullptr, (void*)handler);
}

VarClass* Engine::ScopedClassOf(Tree& node, uint16_t& classID, uint16_t& memberID) {
  if (!IsScopedNameNode(node)) {
    ZelkError(ERR_SYNTAX_ERROR);
    return nullptr;
  }
  classID = NameIDOf(ChildAt(node, 0));
  memberID = NameIDOf(ChildAt(node, 1));
  return GetClass(classID);
}

VarClass* Engine::NamedClassOf(Tree* node, uint16_t& classID) {
  if (!node || !IsNameNode(*node)) {
    ZelkError(ERR_SYNTAX_ERROR);
    return nullptr;
  }
  classID = NameIDOf(*node);
  return GetClass(classID);
}

void Engine::SpecialMethodWarning(int32_t code, uint16_t classID, bool destructor) {
  char text[kReportTextSize];
  ScopedText(text, destructor ? "%s::~%s(void)" : "%s::%s(copy)", classID, classID);
  ZelkWarning(code, text);
}

Variable* Engine::NativeSpecialSlot(VarClass* cls, uint16_t classID, bool destructor) {
  Variable* slot = destructor ? cls->GetDestructor() : cls->GetCopyConstructor();
  if (slot) {
    SpecialMethodWarning(ERR_METHOD_REDEFINITION, classID, destructor);
    return slot;
  }
  slot = destructor ? cls->CreateDestructor() : cls->CreateCopyConstructor();
  if (!slot) ZelkError(ERR_OUT_OF_MEMORY);
  return slot;
}

// ---------------------------------------------------------------- comments

int Engine::SetCFunctionComments(const CFuncComments* table, int n) {
  if (!table) return n <= 0;
  const uint32_t status = ErrorStatus;
  const uint16_t last = LastError;
  int all = 1;
  for (int i = 0; i < n; i++) {
    const CFuncComments& record = table[i];
    if (!record.Comment) continue;
    if (!record.Signature) {
      all = 0;
      continue;
    }
    const char* name = nullptr;
    int32_t length = 0;
    int attached;
    if (ClassCommentName(record.Signature, &name, &length)) {
      VarClass* cls = GetClass(GetNameID(name, length));
      if (cls) cls->SetComment(record.Comment);
      attached = cls != nullptr;
    } else {
      attached = SetCFunctionComment(record.Signature, record.Comment);
    }
    if (!attached) all = 0;
  }
  ErrorStatus = status;
  LastError = last;
  return all;
}

int Engine::SetCFunctionComment(const char* signature, const char* comment) {
  if (!signature || !comment) return 0;
  SignatureScope scope(*this);
  Tree tree;
  if (!ParseSignature(signature, tree)) return 0;

  int attached = 0;
  if (IsNameNode(tree)) {
    Variable* global = Globals.Look(NameIDOf(tree));
    if (global) attached = AttachComment(global, comment);
    else ZelkWarning(ERR_UNKNOWN_VARIABLE, signature);
  } else {
    attached = SetCFunctionComment(tree, comment);
  }
  return attached && !ErrorActive();
}

int Engine::SetCFunctionComment(Tree& tree, const char* comment) {
  if (IsCallForm(tree)) {
    SignatureWords signature;
    if (!BuildSignature(tree, signature)) return 0;
    Tree& target = ChildAt(tree, 0);
    if (IsNameNode(target)) {
      const uint16_t name = NameIDOf(target);
      Variable* global = Globals.Look(name);
      if (global) return AttachComment(global, comment);
      ZelkWarning(ERR_METHOD_NOT_FOUND, GetIDName(name));
      return 0;
    }
    if (IsOperatorNode(target, OP_DCOLUMN))
      return SetCMethodComment(target, signature.Words, signature.Count, comment);
    if (Tree* cls = DestructorClass(target)) return SetCDestructorComment(*cls, comment);
    ZelkError(ERR_SYNTAX_ERROR);
    return 0;
  }

  if (IsScopedNameNode(tree)) {
    const uint16_t classID = NameIDOf(ChildAt(tree, 0));
    const uint16_t memberID = NameIDOf(ChildAt(tree, 1));
    VarClass* cls = GetClass(classID);
    if (!cls) return 0;
    Variable* member = cls->GetClassMember(classID, memberID);
    if (member) return AttachComment(member, comment);
    char text[kReportTextSize];
    ScopedText(text, "%s::%s", classID, memberID);
    ZelkWarning(ERR_NON_MEMBER, text);
    return 0;
  }

  ZelkError(ERR_SYNTAX_ERROR);
  return 0;
}

int Engine::SetCMethodComment(Tree& node, unsigned short* words, int32_t count, const char* comment) {
  uint16_t classID = 0;
  uint16_t methodID = 0;
  VarClass* cls = ScopedClassOf(node, classID, methodID);
  if (!cls) return 0;
  char text[kReportTextSize];

  if (IsCopySignature(words, count)) {
    if (methodID != classID) {
      ZelkError(ERR_SYNTAX_ERROR);
      return 0;
    }
    if (Variable* copy = cls->GetCopyConstructor()) return AttachComment(copy, comment);
    SpecialMethodWarning(ERR_METHOD_NOT_FOUND, classID, false);
    return 0;
  }

  if (Method* method = cls->GetMethodTable()->Look(methodID, words, count))
    return AttachComment(&method->GetBody(), comment);
  ScopedText(text, "%s::%s", classID, methodID);
  ZelkWarning(ERR_METHOD_NOT_FOUND, text);
  return 0;
}

int Engine::SetCDestructorComment(Tree& node, const char* comment) {
  uint16_t classID = 0;
  VarClass* cls = NamedClassOf(&node, classID);
  if (!cls) return 0;
  if (Variable* destructor = cls->GetDestructor()) return AttachComment(destructor, comment);
  SpecialMethodWarning(ERR_METHOD_NOT_FOUND, classID, true);
  return 0;
}

int Engine::SetClassComment(const char* className, const char* comment) {
  if (!className) return 0;
  VarClass* cls = GetClass(GetNameID(className));
  if (!cls) return 0;
  cls->SetComment(comment);
  return 1;
}

const char* Engine::GetClassComment(const char* className) {
  if (!className) return nullptr;
  VarClass* cls = GetClass(GetNameID(className));
  return cls ? cls->GetComment() : nullptr;
}

// ---------------------------------------------------------------- look-up by signature

int Engine::FindFunction(Tree& tree) {
  if (!IsCallForm(tree)) {
    ZelkError(ERR_SYNTAX_ERROR);
    return 0;
  }
  // The text being dereferenced names the signature in the reports. It is
  // copied: a script error handler run by the report may replace the
  // accumulator's value while the report still prints the text.
  const Variable& held = ValueOf(Accumulator);
  const bool hasText = held.IsString() != 0;
  Buffer signatureText;
  if (hasText) signatureText.AddData(held.GetData());
  const char* text = hasText ? signatureText.GetData() : nullptr;

  SignatureWords signature;
  if (!BuildSignature(tree, signature)) return 0;
  Tree& target = ChildAt(tree, 0);
  if (IsNameNode(target)) {
    Variable* global = Globals.Look(NameIDOf(target));
    if (!global) {
      ZelkError(ERR_UNKNOWN_VARIABLE, text);
      return 0;
    }
    LoadReference(global);
    return 1;
  }
  if (IsOperatorNode(target, OP_DCOLUMN))
    return FindMethod(target, signature.Words, signature.Count, signature.Refer);
  if (IsOperatorNode(target, OP_DESTRUCTOR)) return FindDestructor(target);
  ZelkError(ERR_UNKNOWN_VARIABLE, text);
  return 0;
}

int Engine::FindMethod(Tree& node, unsigned short* words, int32_t count, char* refer) {
  uint16_t classID = 0;
  uint16_t methodID = 0;
  VarClass* cls = ScopedClassOf(node, classID, methodID);
  if (!cls) return 0;

  if (IsCopySignature(words, count)) {
    if (methodID != classID) {
      ZelkError(ERR_SYNTAX_ERROR);
      return 0;
    }
    if (Variable* copy = cls->GetCopyConstructor()) {
      LoadReference(copy);
      return 1;
    }
    SpecialMethodWarning(ERR_METHOD_NOT_FOUND, classID, false);
    return 0;
  }

  if (Method* method = cls->GetMethodTable()->Look(methodID, words, count)) {
    LoadReference(&method->GetBody());
    return 1;
  }
  Buffer text;
  text.AddData(GetIDName(classID));
  text.AddData("::");
  text.AddData(GetIDName(methodID));
  text.AddData('(');
  PrintParams(words, count, refer, text);
  text.AddData(')');
  ZelkWarning(ERR_METHOD_NOT_FOUND, text.GetData());
  return 0;
}

int Engine::FindDestructor(Tree& node) {
  uint16_t classID = 0;
  VarClass* cls = NamedClassOf(DestructorClass(node), classID);
  if (!cls) return 0;
  if (Variable* destructor = cls->GetDestructor()) {
    LoadReference(destructor);
    return 1;
  }
  SpecialMethodWarning(ERR_METHOD_NOT_FOUND, classID, true);
  return 0;
}

// ---------------------------------------------------------------- module errors

DLLTableItem* Engine::FindModuleRecord(HMODULE module) {
  HashTableWalk walk(DLL);
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext()) {
    DLLTableItem* record = static_cast<DLLTableItem*>(item);
    if (record->Module == module) return record;
  }
  return nullptr;
}

uint16_t Engine::RegisterErrors(HMODULE module, const ErrorTable* table, int n) {
  // Module codes never fall among the core's, even before the core table is
  // loaded.
  if (FreeErrorIndex < kCoreErrorCount) FreeErrorIndex = kCoreErrorCount;
  const uint16_t base = FreeErrorIndex;
  if (DLLTableItem* record = FindModuleRecord(module)) record->ErrorBase = base;
  Owner::RegisterErrors(table, n);
  return base;
}
