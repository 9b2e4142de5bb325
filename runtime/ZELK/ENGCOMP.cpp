// Compile on demand, source positions and native code.
//
// A script function value keeps only its text until it is first called;
// the engine then feeds the text through the host's source hook, the parser
// and the code generator, in the class context of the call, and attaches
// the byte code to the function object for every later call. The source
// position questions of error reports are answered here from the frame
// chain while code runs. Native code is given to rfunc values by the
// native-code generator; until a function has a native entry, its calls go
// through the main loop on its byte code.
#include <stdio.h>
#include <string.h>

#include "Engine.h"
#include "RGenerator.h"
#include "FrameHeader.h"
#include "Func.h"
#include "Object.h"
#include "Token.h"
#include "Tree.h"
#include "VarClass.h"
#include "ZelkError.h"

namespace {

// A return ends the loop by writing 32766 into the instruction pointer, so
// code with more items than this could not be left by a return.
constexpr int32_t kLongestRunnableCode = 32767;

// The instruction that declares a global in the code itself.
constexpr uint32_t kMakeGlobal = BC_MAKEGLOBAL;

// The lexer state that a nested parse (a constructor run at compile time)
// may change.
struct LexerState {
  const char* Src;
  int32_t SrcLen, Position, OldPosition, Line, OldLine, FirstLine;
};

}  // namespace

// ---------------------------------------------------------------- class context

uint16_t Engine::ClassContextOf(Object* object) {
  if (!object) return 0;
  Variable* owner = object->GetSelf();
  if (!owner) return 0;
  uint16_t type = owner->GetType();
  if (IsOwningType(type)) return owner->GetClassID();
  if (type & ZV_REFER) return owner->FollowIndirect()->GetClassID();
  if (IsNumberType(type)) return CID_NUMBER;
  return 0;
}

// ---------------------------------------------------------------- compiling

BCode* Engine::TranslateFunction(VFunc& function, uint16_t classContext) {
  Tree tree;
  BCode* code = new BCode;
  if (!code) return nullptr;
  if (!function.GetFileName()) function.SetFileName(FileName);
  int32_t firstLine = function.GetStartLine() > 0 ? function.GetStartLine() : 0;
  SetFirstLine(firstLine);

  Variable source;
  CheckSrc(source, function.GetData());
  const char* text = source.GetData();
  Parse(text ? text : "", text ? source.FollowIndirect()->GetLen() : 0, tree, 1);

  if (!ErrorStatus) {
    if (FullName* method = Token::GetMethodName(function.GetSelf())) {
      uint16_t classID = method->ClassID;
      uint16_t methodName = method->Name;
      if (VarClass* cls = LookClass(classID)) {
        if (methodName == classID) function.SetConstrID(classID);
        if (const char* refer = cls->GetMethodRefer(function.GetSelf())) function.SetReferList(refer);
      }
      classContext = classID;
    }
  }
  if (!ErrorStatus) Generate(function.GetData(), function.GetLen(), firstLine, tree, *code, classContext);
  if (!ErrorStatus && code->GetCodeLen() > kLongestRunnableCode) ZelkError(ERR_TOO_LENGTH_CODE);
  SetPhase(kPhaseRun);
  return code;
}

BCode* Engine::CompileFunction(VFunc& function, uint16_t classContext) {
  BCode* code = TranslateFunction(function, classContext);
  if (!code || ErrorStatus) {
    delete code;
    function.SetCode(nullptr);
    return nullptr;
  }
  function.SetCode(code);
  return code;
}

BCode* Engine::_CompileFunction(VFunc& function) {
  if (!CheckStack(kFrameHeader)) return nullptr;
  VarRegister* frame = PushFrame(&function, 0, nullptr);
  BCode* code = CompileFunction(function, 0);
  PopFrame(frame);
  return code;
}

int Engine::CheckFunction(VFunc& function) {
  if (!CheckStack(kFrameHeader)) return 0;
  VarRegister* frame = PushFrame(&function, 0, nullptr);
  BCode* code = TranslateFunction(function, 0);
  if (code && !ErrorStatus) {
    VarList& globals = code->GetGlobal();
    CodeItem* items = code->GetCodeArray();
    int32_t length = code->GetCodeLen();
    for (int32_t i = 0; i < globals.Length() && !ErrorStatus; i++) {
      uint16_t name = globals.GetVarName(i);
      if (Globals.Look(name)) continue;
      bool declared = false;
      for (int32_t at = 0; at < length && !declared; at += (items[at].Word & kOpcodeMask) < BC_TWOOPERAND ? 1 : 2)
        declared = (items[at].Word & kOpcodeMask) == kMakeGlobal && items[at].Operand == name;
      if (!declared) ZelkError(ERR_UNKNOWN_VARIABLE, Token::NameText(name));
    }
    MemberList& members = code->GetMember();
    for (int32_t i = 0; i < members.Length() && !ErrorStatus; i++) {
      uint16_t classID = members.GetClassName(i);
      uint16_t name = members.GetMemberName(i);
      if (!classID) continue;  // a field by name alone belongs to whatever object runs the code
      VarClass* cls = LookClass(classID);
      if (!cls) break;
      // A field the class inherits counts as its member too.
      if (cls->GetFieldIndex(classID, name) != kNoFieldIndex || cls->GetFieldIndex(name) != kNoFieldIndex ||
          cls->GetClassMember(classID, name))
        continue;
      if (ErrorStatus) break;
      char text[80];
      snprintf(text, sizeof text, "%s::%s", Token::NameText(classID), Token::NameText(name));
      ZelkError(ERR_NON_MEMBER, text);
    }
  }
  PopFrame(frame);
  SetPhase(kPhaseRun);
  if (ErrorStatus && !function.IsBusy()) function.SetCode(nullptr);
  delete code;
  return ErrorStatus ? 0 : 1;
}

int Engine::CheckSrc(Variable& result, const char* text) {
  result.Init(ZV_STRING, text ? text : "");
  return 1;
}

// ---------------------------------------------------------------- source positions

namespace {

bool IsScriptFunctionValue(const Variable* value) {
  return value && (value->GetType() == ZV_SFUNC || value->GetType() == ZV_RFUNC);
}

}  // namespace

const char* Engine::GetSrc() {
  if (GetPhase() != kPhaseRun) return CodeGenerator::GetSrc();
  for (int32_t level = -1;; level++) {
    VarRegister* frame = GetFrameFromLevel(level);
    if (!frame) return nullptr;
    Variable* owner = GetVarFromFrame(frame);
    if (IsScriptFunctionValue(owner)) return owner->GetData();
  }
}

int32_t Engine::GetSrcLen() {
  if (GetPhase() != kPhaseRun) return CodeGenerator::GetSrcLen();
  for (int32_t level = -1;; level++) {
    VarRegister* frame = GetFrameFromLevel(level);
    if (!frame) return 0;
    Variable* owner = GetVarFromFrame(frame);
    if (IsScriptFunctionValue(owner)) return owner->GetLen();
  }
}

int32_t Engine::GetFirstLine() {
  if (GetPhase() != kPhaseRun) return CodeGenerator::GetFirstLine();
  for (int32_t level = -1;; level++) {
    VarRegister* frame = GetFrameFromLevel(level);
    if (!frame) return 0;
    Variable* owner = GetVarFromFrame(frame);
    if (IsScriptFunctionValue(owner)) {
      int32_t line = owner->GetFunction()->GetStartLine();
      return line > 0 ? line : 0;
    }
  }
}

// While compiling, the running frame is the function being compiled (or
// FileName names its file), so the same answer holds in every phase.
const char* Engine::GetFileName() {
  Variable* owner = GetVarFromFrame(FrameBase);
  if (IsScriptFunctionValue(owner) && owner->GetFunction()->GetFileName()) return owner->GetFunction()->GetFileName();
  return FileName;
}

int32_t Engine::GetCurLine() {
  if (GetPhase() != kPhaseRun) return CodeGenerator::GetCurLine();
  if (!FrameBase) return -1;
  Variable* owner = GetVarFromFrame(FrameBase);
  if (owner && owner->GetType() == ZV_RFUNC && UseRealCode && owner->GetFunction()->GetRCode()) return -1;
  BCode* code = GetCodeFromFrame(FrameBase);
  if (!code) return -1;
  uint32_t ip = FrameIP(FrameBase);
  if (ip >= code->GetDebugLen()) return -1;
  // The line table counts from the function's own text; positions count
  // lines of the file, as the lexer's do, so a function literal that starts
  // further down its file reports the file's line.
  return code->GetDebug((uint16_t)ip) + GetFirstLine();
}

// ---------------------------------------------------------------- instances made at compile time

void Engine::ExecuteInstance(Tree& tree) {
  int32_t count = tree.NumbChilds() - 1;
  if (count < 0 || tree.GetChilds()[0]->GetType() != TREE_NAME) return;
  for (int32_t i = 1; i <= count; i++) {
    Tree& argument = *tree.GetChilds()[i];
    Execute(argument);
    if (argument.GetType() != TREE_VALUE) return;
  }
  uint16_t classID = (uint16_t)tree.GetChilds()[0]->Node().GetLong();
  VarClass* cls = LookClass(classID);
  if (!cls) return;
  if (!CheckStack(count)) return;

  Accumulator.Clear();
  Variable& result = Accumulator.GetTemp();
  result.Clear();
  for (int32_t i = 1; i <= count; i++) {
    ++Top;
    Top->ClearVar();
    Top->GetTemp().Move(tree.GetChilds()[i]->Node());
  }
  VarRegister* args = Top - count + 1;

  LexerState saved = {Src, SrcLen, Position, OldPosition, Line, OldLine, FirstLine};
  ZELK_TOKEN_TYPE savedType = Type;
  uint16_t savedName = NameID;
  // The constructor may compile other functions, which leaves the phase at
  // running; this parse goes on in its own phase.
  int32_t savedPhase = GetPhase();
  result.Init(*cls, args, count);
  SetPhase(savedPhase);
  Src = saved.Src;
  SrcLen = saved.SrcLen;
  Position = saved.Position;
  OldPosition = saved.OldPosition;
  Line = saved.Line;
  OldLine = saved.OldLine;
  FirstLine = saved.FirstLine;
  Type = savedType;
  NameID = savedName;
  Pop(count);

  if (ErrorStatus) return;
  tree.RemoveChilds();
  tree.SetNode(Variable());
  tree.Node().Move(Accumulator.GetTemp());
}

// ---------------------------------------------------------------- native code

// The generator writes into a block of the code arena, which the function
// seals and takes over; a function whose code cannot be generated keeps no
// native entry and runs its byte code in the main loop.
int Engine::_CompileRealCode(VFunc* function, uint16_t classContext) {
  if (!function->GetCode() && !CompileFunction(*function, classContext)) return 0;
  if (function->GetRCode()) return 1;
  RGenerator generator;
  if (generator.CreateRealCode(*function->GetCode())) function->DownloadCode(generator);
  return function->GetRCode() ? 1 : 0;
}

int Engine::CompileRealCode(VFunc* function, uint16_t classContext) {
  const char* savedFileName = FileName;
  if (function->GetFileName()) FileName = function->GetFileName();
  int made = _CompileRealCode(function, classContext);
  FileName = savedFileName;
  return made;
}

BCode* Engine::CheckForCallReal(VFunc* function, Object* object, int32_t n) {
  const char* savedFileName = FileName;
  if (function->GetFileName()) FileName = function->GetFileName();
  if (!function->GetRCode() && !_CompileRealCode(function, ClassContextOf(object))) {
    FileName = savedFileName;
    return nullptr;
  }
  BCode* code = function->GetCode();
  if (!code) {
    FileName = savedFileName;
    return nullptr;
  }
  if (!object && code->IsMethod()) {
    FileName = savedFileName;
    ZelkError(ERR_MUST_BE_METHOD);
    return nullptr;
  }
  if (n < code->GetParam().Length()) {
    FileName = savedFileName;
    ZelkError(ERR_WRONG_PARAMETER_NUMBER);
    return nullptr;
  }
  uint16_t constructed = function->GetConstrID();
  if (object && constructed && object->WasConstr(constructed)) {
    FileName = savedFileName;
    return nullptr;
  }
  return code;
}

void Engine::CallReal(VFunc* function, Object* object, VarRegister* first, int32_t n) {
  const char* savedFileName = FileName;
  BCode* savedCode = CurCode;
  if (!function->GetRCode()) {
    // No native entry can be made: the byte code (compiled by the attempt)
    // runs in the main loop instead.
    if (!CompileRealCode(function, ClassContextOf(object))) {
      if (!ErrorStatus) MainLoop(function, object, first, n);
      return;
    }
  }
  BCode* code = CheckForCallReal(function, object, n);
  if (!code) return;
  PrepareArguments(first, n, function->GetReferList());
  if (!FillFrame(*code, object)) {
    FileName = savedFileName;
    return;
  }
  function->SetBusy();
  int32_t savedExtraArgs = ExtraArgs;
  Object* savedThis = ThisObject;
  CurCode = code;
  ThisObject = object;
  ExtraArgs = n - code->GetParam().Length();
  AllowToRunAnotherThreads();
  if (RequestToInterrupt) CheckForInterrupt();
  function->GetRCode()(this);
  FileName = savedFileName;
  CurCode = savedCode;
  ExtraArgs = savedExtraArgs;
  ThisObject = savedThis;
  function->ResetBusy();
  if (function->IsRemoved() && !function->_IsBusy()) function->Clear();
}
