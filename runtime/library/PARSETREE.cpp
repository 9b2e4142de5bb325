// The class `ParseTree`: the compiler's parse tree of a piece of source, as
// nested script objects that scripts can walk.
//
// The tree is built by the compiler's own statement parser and converted
// node by node: every node becomes an object of the class of the object
// being built (so a script subclass gets children of its own class) with
// the fields `Precedence`, `Type`, `Name`, `Value` and `Childs`, which the
// handlers reach by the name IDs kept at registration. `Print` draws the
// tree as indented text with one connector line before every node.
//
// Both walks are recursive and bounded by kMaxTreeWalkDepth, so neither a
// long operator chain nor an object that a script made to contain itself
// can exhaust the native stack.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "Buffer.h"
#include "Engine.h"
#include "FormatCode.h"
#include "Func.h"
#include "LibArgs.h"
#include "OPERATOR.h"
#include "Register.h"
#include "Token.h"
#include "Tree.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

extern const CFuncDef kParseTreeMethods[];
extern const int kParseTreeMethodCount;

namespace {

// The node kinds as the script sees them in `Type`.
enum : int32_t {
  kKindCode = 0,
  kKindName = 1,
  kKindValue = 2,
  kKindEmpty = -1,
};

// `Precedence` of every node that is not a code node.
const int32_t kNoPrecedence = 100;

// The prefix of `Print` holds at most this many characters, room for one
// blank and four per level for 63 levels. Deeper levels are drawn with the
// prefix of the 63rd, so a deep tree loses its indentation there but
// nothing else.
const int32_t kMaxPrefix = 255;

uint16_t gTypeID;
uint16_t gNameID;
uint16_t gValueID;
uint16_t gChildsID;
uint16_t gPrecedenceID;
uint16_t gParseTreeID;

const char kParseTreeModuleText[] =
    "#define TRST_CODE\t0\r\n"
    "#define TRST_NAME\t1\r\n"
    "#define TRST_VALUE\t2\r\n"
    "#define TRST_EMPTY\t-1\r\n"
    "class ParseTree {\r\n"
    "\tPrecedence;\r\n"
    "\tType;\r\n"
    "\tName;\r\n"
    "\tValue;\r\n"
    "\tChilds;\r\n"
    "};\r\n"
    "new ParseTree::ParseTree(void) = <| |>;\r\n";

bool ErrorPending() { return GetErrorStatus() & kErrorPending; }

bool IsParseTree(const Variable& object) {
  return object.GetType() == ZV_OBJECT && (object.GetClassID() == gParseTreeID || object.IsInheritFrom(gParseTreeID));
}

// ---------------------------------------------------------------- building

// The operator's name or text from the compiler's tables, or "Code #n" for
// a code that has no row there.
void SetCodeText(Variable& field, const char* text, uint32_t code) {
  if (strcmp(text, "UNKNOWN_OPERATOR") != 0) {
    field = text;
    return;
  }
  char own[32];
  snprintf(own, sizeof own, "Code #%d", (int)code);
  field = own;
}

void Convert(Variable& object, Tree& node, int32_t depth) {
  if (!IsParseTree(object)) return;
  if (depth >= kMaxTreeWalkDepth) {
    ZelkError(ERR_STACK_OVERFLOW);
    return;
  }
  object(gPrecedenceID) = (int)kNoPrecedence;
  switch (node.GetType()) {
    case TREE_EMPTY:
      object(gTypeID) = (int)kKindEmpty;
      object(gValueID) = "OP_EMPTY";
      break;
    case TREE_OPERATOR: {
      uint32_t code = node.GetCode();
      SetCodeText(object(gNameID), GetOperatorName(code), code);
      SetCodeText(object(gValueID), GetOperatorText(code), code);
      object(gTypeID) = (int)kKindCode;
      object(gPrecedenceID) = (int)GetOperatorPrecedence(code);
      break;
    }
    case TREE_VALUE:
      object(gValueID) = node.Node();
      object(gTypeID) = (int)kKindValue;
      break;
    case TREE_NAME: {
      const char* name = Token::GetIDName((uint16_t)node.Node().GetLong());
      object(gNameID) = name ? name : "";
      object(gTypeID) = (int)kKindName;
      break;
    }
    default:
      ZelkError(ERR_INNER_ERROR, __LINE__, __FILE__, "ParseTree: unknown node kind");
      return;
  }
  if (ErrorPending()) return;

  // The children are built apart and moved in whole, so that constructor
  // code of a subclass never sees a half-filled vector.
  Variable childs;
  childs.Init(ZV_VECTOR, 0);
  const char* className = object.GetClassName();
  for (int32_t i = 0; i < node.NumbChilds() && !ErrorPending(); ++i) {
    Variable child;
    if (!Services().MakeInstance(child, className, nullptr, 0)) break;
    Convert(child, node[i], depth + 1);
    childs.vMoveAppend(child);
  }
  Variable& field = object(gChildsID);
  field.Clear();
  field.Move(childs);
}

void ClearFields(Variable& object) {
  const uint16_t fields[] = {gTypeID, gNameID, gValueID, gChildsID, gPrecedenceID};
  for (uint16_t id : fields) object(id).Clear();
}

// Builds the tree of the function's source into the object.
void BuildFromFunction(Engine* engine, Variable& function, Variable& object) {
  Tree root;
  if (!ParseFunctionSource(engine, function, root)) return;
  if (!IsParseTree(object)) return;
  // Parse errors were reported; whatever tree was built is still shown.
  uint32_t parseError = engine->GetErrorStatus();
  if (parseError & kErrorPending) engine->ClearErrorStatus();
  ClearFields(object);
  Convert(object, root, 0);
  if ((parseError & kErrorPending) && !ErrorPending()) engine->SetErrorStatus(parseError);
}

void ParseFunction(VarRegister&, VarRegister* args, int count, void* context) {
  Variable* object = MethodObject(args, count);
  if (!object || count < 2) return;
  BuildFromFunction(EngineOf(context), ArgTarget(args[0]), *object);
}

void ParseText(VarRegister&, VarRegister* args, int count, void* context) {
  Variable* object = MethodObject(args, count);
  if (!object || count < 2) return;
  int32_t length = 0;
  const char* text = ArgText(ArgTarget(args[0]), length);
  Variable function(ZV_SFUNC, length);
  if (length > 0 && function.GetLen() == length) memcpy(function.GetData(), text, length);
  BuildFromFunction(EngineOf(context), function, *object);
}

// ---------------------------------------------------------------- printing

struct Picture {
  Buffer Out{1024};
  char Prefix[kMaxPrefix + 1] = " ";
  int32_t PrefixLength = 1;

  void Connector() {
    Out.AddData(Prefix, PrefixLength);
    Out.AddData("\r\n");
  }
};

void AddText(Buffer& out, const Variable& value) {
  const char* text = value.GetData();
  if (text) out.AddData(text, value.GetLen());
}

// The display text of a value. It is made apart, since a value prints
// nothing into a buffer that already holds 32 KiB, as a big picture does.
void AddDisplay(Buffer& out, const Variable& value) {
  Buffer display(64);
  value.Print(display);
  out.AddData(display);
}

void PrintNode(Picture& picture, Variable& object, bool last, int32_t depth) {
  if (depth >= kMaxTreeWalkDepth) {
    ZelkError(ERR_STACK_OVERFLOW);
    return;
  }
  picture.Connector();
  Buffer& out = picture.Out;
  const Variable& type = object(gTypeID);
  int32_t kind = IsIntegerType(type.GetType()) ? type.GetLongNumb() : INT32_MIN;
  if (kind != kKindCode && kind != kKindName && kind != kKindValue && kind != kKindEmpty) {
    ZelkError(ERR_INNER_ERROR, __LINE__, __FILE__, "ParseTree::Print: unknown node type");
    return;
  }
  out.AddData(picture.Prefix, picture.PrefixLength);
  switch (kind) {
    case kKindCode:
      out.AddData("--> ");
      AddText(out, object(gNameID));
      break;
    case kKindName:
      out.AddData("--> ");
      AddDisplay(out, object(gNameID));
      out.AddData(": Name");
      break;
    case kKindValue:
      out.AddData("--> ");
      AddDisplay(out, object(gValueID));
      out.AddData(": Value");
      break;
    default:
      out.AddData("--> EMPTY_NODE");
      break;
  }
  picture.Out.AddData("\r\n");
  if (ErrorPending()) return;

  Variable& childs = object(gChildsID);
  if (childs.GetType() != ZV_VECTOR || childs.GetDim() <= 0) return;
  // A prefix at its limit is left as it is, connector and all.
  bool grown = picture.PrefixLength + 4 <= kMaxPrefix;
  if (grown) {
    if (last) picture.Prefix[picture.PrefixLength - 1] = ' ';
    memcpy(picture.Prefix + picture.PrefixLength, "   |", 4);
    picture.PrefixLength += 4;
    picture.Prefix[picture.PrefixLength] = 0;
  }
  picture.Connector();
  // The vector is read anew at every step: printing a `Name` or `Value`
  // may run a class's script `Print`, which can change any field.
  for (int32_t i = 0; !ErrorPending(); ++i) {
    Variable& now = object(gChildsID);
    if (now.GetType() != ZV_VECTOR || i >= now.GetDim()) break;
    Variable* child = now.GetArray() + i;
    Variable* target = child->FollowIndirect();
    bool lastChild = i == now.GetDim() - 1;
    if (IsParseTree(*target)) PrintNode(picture, *target, lastChild, depth + 1);
  }
  if (grown) {
    picture.PrefixLength -= 4;
    picture.Prefix[picture.PrefixLength] = 0;
  }
}

void Print(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = MethodObject(args, count);
  if (!object || !IsParseTree(*object)) return;
  Picture picture;
  PrintNode(picture, *object, true, 0);
  Variable& answer = result.GetTemp();
  answer.Clear();
  answer.Init(ZV_STRING, picture.Out.GetLen());
  if (answer.GetLen() == picture.Out.GetLen()) memcpy(answer.GetData(), picture.Out.GetData(), picture.Out.GetLen());
}

}  // namespace

bool ParseFunctionSource(Engine* engine, Variable& function, Tree& root) {
  VFunc* record = function.GetFunction();
  const char* savedFile = engine->GetFileNamePtr();
  if (record) {
    if (record->GetFileName()) engine->SetFileNamePtr(record->GetFileName());
    engine->SetFirstLine(record->GetStartLine() > 0 ? record->GetStartLine() : 0);
  } else {
    engine->SetFirstLine(0);
  }
  Variable source;
  if (!engine->CheckSrc(source, function.GetData())) {
    engine->SetFileNamePtr(savedFile);
    return false;
  }
  const char* text = source.GetData();
  engine->Parse(text ? text : "", text ? source.FollowIndirect()->GetLen() : 0, root, 0);
  engine->SetFileNamePtr(savedFile);
  return true;
}

const CFuncDef kParseTreeMethods[] = {
    {ParseFunction, "ParseTree::ParseTree(refer sfunc)"},
    {ParseFunction, "ParseTree::ParseTree(refer rfunc)"},
    {ParseFunction, "ParseTree::Parse(refer sfunc)"},
    {ParseFunction, "ParseTree::Parse(refer rfunc)"},
    {ParseText, "ParseTree::ParseTree(refer object String)"},
    {ParseText, "ParseTree::Parse(refer object String)"},
    {Print, "ParseTree::Print(void)"},
    {FormatCode, "Zelk::FormatCode(refer object String)"},
    {FormatCode, "Zelk::FormatCode(refer object String, int)"},
    {FormatCode, "Zelk::FormatCode(refer sfunc)"},
    {FormatCode, "Zelk::FormatCode(refer rfunc)"},
    {nullptr, nullptr},
};
const int kParseTreeMethodCount = (int)(sizeof kParseTreeMethods / sizeof kParseTreeMethods[0]) - 1;

void RegisterParseTreeClass(Engine* engine) {
  gTypeID = Token::GetNameID("Type");
  gNameID = Token::GetNameID("Name");
  gValueID = Token::GetNameID("Value");
  gChildsID = Token::GetNameID("Childs");
  gPrecedenceID = Token::GetNameID("Precedence");
  gParseTreeID = Token::GetNameID("ParseTree");
  RunModuleText(engine, kParseTreeModuleText);
  for (const CFuncDef* record = kParseTreeMethods; record->Handler; ++record)
    engine->SetCFunction(record->Handler, record->Signature);
}
