// The system class's reflection and debugging methods: which classes,
// constants, globals, functions and members exist, how classes inherit,
// where they were declared, the call stack and its frames, break points,
// live objects, and the comments and by-reference lists of functions.
//
// A debugger's script runs them on the target's processor, so nearly all of
// them are thin calls of the processor's reflection and debugger operations
// (REFLECT.cpp, DEBUGSUP.cpp); only inheritance questions and the
// by-reference list have logic of their own here. The operations belong to
// the processor link of the chain: on an engine that is no processor the
// handlers that need one give no answer. Names arrive as texts and become
// name IDs through the name table.
//
// Break-point operations may compile the function they touch. A compile
// error is reported to the debugger's output but must not stop the script
// that asked, while an error that was pending before the call is the
// script's own and is kept. A list of points given for a function replaces
// the points it had.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <inttypes.h>

#include <string>

#include "BCODE.h"
#include "Engine.h"
#include "Func.h"
#include "LibArgs.h"
#include "Object.h"
#include "Owner.h"
#include "Processor.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

namespace {

// The text of a name argument; a value without text is the empty name.
const char* NameArg(VarRegister& arg) {
  const char* text = ArgText(arg);
  return text ? text : "";
}

void SetText(VarRegister& result, const char* text) {
  if (text) result = text;
}

// The script function (sfunc or rfunc) an argument designates, or null.
VFunc* ScriptFunctionArg(VarRegister& arg) {
  Variable& value = ArgTarget(arg);
  return (value.GetType() & (ZV_SFUNC | ZV_RFUNC)) ? value.GetFunction() : nullptr;
}

// Any function value an argument designates (script or native), or null.
GFunc* FunctionArg(VarRegister& arg) {
  Variable& value = ArgTarget(arg);
  if (value.GetType() & (ZV_SFUNC | ZV_RFUNC)) return value.GetFunction();
  if (value.GetType() & ZV_CFUNC) return value.GetCFunction();
  return nullptr;
}

// ---------------------------------------------------------------- names and classes

void ZelkIsClass(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result.SetBool(p->IsClass(NameArg(args[0])) != 0);
}

void ZelkIsConst(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result.SetBool(p->IsConst(NameArg(args[0])) != 0);
}

void ZelkIsGlobalFunc(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result.SetBool(p->IsGlobalFunc(NameArg(args[0])) != 0);
}

void ZelkIsGlobalVar(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result.SetBool(p->IsGlobalVar(NameArg(args[0])) != 0);
}

// Zelk::IsMethod(class, method[, boolean]): the flag also searches the
// ancestors; without it they are not searched.
void ZelkIsMethod(VarRegister& result, VarRegister* args, int count, void* context) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  const int withParents = count >= 4 ? ArgBoolean(args[2]) : 0;
  result.SetBool(p->IsMethod(NameArg(args[0]), NameArg(args[1]), withParents) != 0);
}

void ZelkHasMember(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result.SetBool(p->HasMember(NameArg(args[0]), NameArg(args[1])) != 0);
}

void ZelkHasClassMember(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result.SetBool(p->HasClassMember(NameArg(args[0]), NameArg(args[1])) != 0);
}

// Zelk::IsInheritFrom(refer any, name): the class of an instance (a pointer
// or reference stands for its target), class Number for every number, no
// class for anything else; then the ancestors of an instance's class.
void ZelkIsInheritFrom(VarRegister& result, VarRegister* args, int, void*) {
  const Variable& value = ArgTarget(args[0]);
  const uint16_t type = value.GetType();
  uint16_t classID = 0;
  VarClass* cls = nullptr;
  if (type == ZV_OBJECT) {
    classID = value.GetClassID();
    cls = value.GetClass();
  } else if (IsNumberType(type)) {
    classID = CID_NUMBER;
  }
  const uint16_t wanted = Token::GetNameID(NameArg(args[1]));
  result.SetBool(wanted != 0 && (wanted == classID || (cls && cls->IsInheritFrom(wanted))));
}

// Zelk::IsClassInheritFrom(class, parent): equal names answer TRUE before
// any look-up, so a class is its own descendant even while it does not
// exist; otherwise the class must exist (error 30 naming it).
void ZelkIsClassInheritFrom(VarRegister& result, VarRegister* args, int, void* context) {
  const char* className = NameArg(args[0]);
  const char* parentName = NameArg(args[1]);
  if (strcmp(className, parentName) == 0) {
    result.SetBool(1);
    return;
  }
  const uint16_t classID = Token::GetNameID(className);
  VarClass* cls = classID ? ClassRegistry::_GetClass(classID) : nullptr;
  if (!cls) {
    EngineOf(context)->ZelkError(ERR_UNDEFINED_CLASS, className);
    result.SetBool(0);
    return;
  }
  const uint16_t parentID = Token::GetNameID(parentName);
  result.SetBool(parentID != 0 && cls->IsInheritFrom(parentID));
}

// Zelk::GetClassList(void), (boolean) and (module, boolean).
void ZelkGetClassList(VarRegister& result, VarRegister* args, int count, void* context) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  if (count <= 1) p->GetClassList(result.GetTemp());
  else if (count == 2) p->GetClassList(result.GetTemp(), ArgBoolean(args[0]));
  else p->GetClassList(result.GetTemp(), NameArg(args[0]), ArgBoolean(args[1]));
}

// Zelk::GetMethodList(class[, boolean]).
void ZelkGetMethodList(VarRegister& result, VarRegister* args, int count, void* context) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  if (count >= 3) p->GetMethodList(result.GetTemp(), NameArg(args[0]), ArgBoolean(args[1]));
  else p->GetMethodList(result.GetTemp(), NameArg(args[0]));
}

void ZelkGetMemberList(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetMemberList(result.GetTemp(), NameArg(args[0]));
}

// Zelk::AddMembers(class, vector of names).
void ZelkAddMembers(VarRegister&, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->AddMembers(NameArg(args[0]), ArgTarget(args[1]));
}

void ZelkGetClassMemberList(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetClassMemberList(result.GetTemp(), NameArg(args[0]));
}

void ZelkGetParentName(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetParentName(result.GetTemp(), NameArg(args[0]), args[1].GetVar().GetLongNumb());
}

void ZelkGetParentsList(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetParentsList(result.GetTemp(), NameArg(args[0]));
}

void ZelkGetNumbParents(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetNumbParents(result.GetTemp(), NameArg(args[0]));
}

// A class declared by code that came from no file answers the empty text.
void ZelkGetClassFileName(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  const char* file = p->GetClassFileName(NameArg(args[0]));
  // Without a file, a class that does not exist has been reported (error 30).
  if (file) result = file;
  else if (!(p->GetErrorStatus() & kErrorPending)) result = "";
}

void ZelkGetClassLineNumb(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  const int line = p->GetClassLineNumber(NameArg(args[0]));
  if (line >= 0) result = line;
}

void ZelkGetConstList(VarRegister& result, VarRegister*, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetConstList(result.GetTemp());
}

void ZelkGetVarList(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetVarList(result.GetTemp(), args[0].GetVar().GetLongNumb());
}

void ZelkGetFuncList(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetFuncList(result.GetTemp(), args[0].GetVar().GetLongNumb());
}

// Zelk::GetIDName(int): numbers outside the 16-bit IDs name nothing.
void ZelkGetIDName(VarRegister& result, VarRegister* args, int, void*) {
  const int32_t id = args[0].GetVar().GetLongNumb();
  if (id <= 0 || id > 0xFFFF) return;
  SetText(result, Token::_GetIDName((uint16_t)id));
}

void ZelkGetNameID(VarRegister& result, VarRegister* args, int, void*) {
  result = (int)Token::GetNameID(NameArg(args[0]));
}

void ZelkGetClassComment(VarRegister& result, VarRegister* args, int, void* context) {
  SetText(result, EngineOf(context)->GetClassComment(NameArg(args[0])));
}

void ZelkSetClassComment(VarRegister& result, VarRegister* args, int, void* context) {
  result.SetBool(EngineOf(context)->SetClassComment(NameArg(args[0]), NameArg(args[1])) != 0);
}

// ---------------------------------------------------------------- functions and objects

void ZelkNameOf(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) SetText(result, p->NameOf(&ArgTarget(args[0])));
}

void ZelkFileOf(VarRegister& result, VarRegister* args, int, void*) {
  if (VFunc* function = ScriptFunctionArg(args[0])) SetText(result, function->GetFileName());
}

void ZelkLineOf(VarRegister& result, VarRegister* args, int, void*) {
  if (VFunc* function = ScriptFunctionArg(args[0])) result = (int)function->GetStartLine();
}

void ZelkMyName(VarRegister& result, VarRegister*, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) SetText(result, p->GetCurrentFunctionName());
}

void ZelkMySource(VarRegister& result, VarRegister*, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) SetText(result, p->GetCurrentFunctionSrc());
}

void ZelkMyPointer(VarRegister& result, VarRegister*, int, void* context) {
  Processor* p = ProcessorOf(context);
  Variable* function = p ? p->GetCurrentFunctionPtr() : nullptr;
  if (function) result.GetTemp() = function;
}

void ZelkSetComment(VarRegister&, VarRegister* args, int, void*) {
  if (GFunc* function = FunctionArg(args[0])) function->SetComment(NameArg(args[1]));
}

void ZelkGetComment(VarRegister& result, VarRegister* args, int, void*) {
  GFunc* function = FunctionArg(args[0]);
  if (!function) return;
  const char* comment = function->GetComment();
  result = comment ? comment : "";
}

// By-reference list bytes: 2 passes the parameter by reference, 1 by value.
constexpr char kReferByReference = 2;
constexpr char kReferByValue = 1;

// Zelk::SetReferList(func, flags): one byte per element.
void ZelkSetReferList(VarRegister&, VarRegister* args, int, void* context) {
  GFunc* function = FunctionArg(args[0]);
  if (!function) return;
  Variable& flags = ArgTarget(args[1]);
  if (!flags.IsVector()) {
    EngineOf(context)->ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  const int32_t count = flags.GetDim();
  const Variable* elements = flags.GetArray();
  std::string list;
  for (int32_t i = 0; i < count && elements; i++) {
    int byReference = 0;
    if (elements[i].GetType() == ZV_BOOLEAN) byReference = elements[i].IsTrue();
    else EngineOf(context)->ZelkError(ERR_MUST_BE_BOOLEAN);
    list += byReference ? kReferByReference : kReferByValue;
  }
  function->SetReferList(list.c_str());
}

// Zelk::GetReferList(func): a script function without code is compiled
// first, since compiling is what gives a method its list.
void ZelkGetReferList(VarRegister& result, VarRegister* args, int, void* context) {
  GFunc* function = FunctionArg(args[0]);
  if (!function) return;
  if (VFunc* script = ScriptFunctionArg(args[0])) {
    if (!script->GetCode() && !EngineOf(context)->_CompileFunction(*script)) return;
  }
  const char* list = function->GetReferList();
  const int32_t count = list ? (int32_t)strlen(list) : 0;
  Variable& out = result.GetTemp();
  out.Init(ZV_VECTOR, count);
  Variable* elements = out.GetArray();
  for (int32_t i = 0; i < count && elements; i++) elements[i].SetBool(list[i] == kReferByReference);
}

// Zelk::IsRefer(refer any): the argument itself, not what it designates.
void ZelkIsRefer(VarRegister& result, VarRegister* args, int, void*) {
  result.SetBool(ArgValue(args[0]).GetType() == ZV_REFER);
}

// The heap object behind a value given by reference, or null.
Object* HeapObjectArg(VarRegister& arg) { return ArgTarget(arg).GetObject(); }

void ZelkGetObjectID(VarRegister& result, VarRegister* args, int, void*) {
  if (Object* object = HeapObjectArg(args[0])) result = (int)object->GetID();
}

void ZelkGetObjectByID(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  const int32_t id = args[0].GetVar().GetLongNumb();
  Variable* owner = id ? p->GetObject(id) : nullptr;
  if (!owner) {
    char text[16];
    snprintf(text, sizeof text, "%" PRId32, id);
    p->ZelkError(ERR_UNKNOWN_ID, text);
    return;
  }
  result.GetTemp() = owner;
}

void ZelkGetNumberActiveObjects(VarRegister& result, VarRegister*, int, void*) {
  result = (int)Engine::GetNumbActive();
}

void ZelkGetNumberInactiveObjects(VarRegister& result, VarRegister*, int, void*) {
  result = (int)Engine::GetNumbDeleted();
}

void ZelkGetNumbPointers(VarRegister& result, VarRegister* args, int, void*) {
  Object* object = HeapObjectArg(args[0]);
  result = (int)(object ? (object->NumbPointers() & Object::kPointerMask) : 0);
}

// ---------------------------------------------------------------- the call stack

void ZelkGetStackDepth(VarRegister& result, VarRegister*, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result = p->GetStackDepth();
}

// Zelk::GetStackList(void) and (int): the number is not used.
void ZelkGetStackList(VarRegister& result, VarRegister*, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetStackList(result.GetTemp());
}

void ZelkGetFuncOnLevel(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  Variable* function = p ? p->GetFuncFromLevel(args[0].GetVar().GetLongNumb()) : nullptr;
  if (function) result.GetTemp() = function;
}

void ZelkGetCurLineOnLevel(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result = p->GetCurLineOnLevel(args[0].GetVar().GetLongNumb());
}

void ZelkGetIPOnLevel(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result = p->GetIPOnLevel(args[0].GetVar().GetLongNumb());
}

void ZelkGetFrameSize(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) result = p->GetFrameSize(args[0].GetVar().GetLongNumb());
}

// Zelk::GetStackVarFromFrame(level, slot[, int]): the third number is not
// used. The answer designates the frame's register.
void ZelkGetStackVarFromFrame(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->GetTempVarFromFrame(result, args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
}

// ---------------------------------------------------------------- break points

// Remembers the error word when a break-point operation starts. When no
// error was pending then, what the operation raised is taken back (the last
// error code stays for Zelk::GetError); an error pending before belongs to
// the script and is left as it is.
class ErrorWordKeeper {
 public:
  explicit ErrorWordKeeper(Engine* engine) : Keeper(engine), Found(engine->GetErrorStatus()) {}
  ~ErrorWordKeeper() {
    if (!(Found & kErrorPending)) Keeper->SetErrorStatus(Found);
  }
  ErrorWordKeeper(const ErrorWordKeeper&) = delete;
  ErrorWordKeeper& operator=(const ErrorWordKeeper&) = delete;

 private:
  Engine* Keeper;
  uint32_t Found;
};

// Compiles a function that has no code yet for the operations that place
// break points. The processor would compile it too, but it puts the last
// error code back as well, and the script is to find the compile error's
// code in Zelk::GetError. With an error pending the compile is left to the
// processor, which does not let that error stop it. False for a value that
// is no script function and for one that does not compile.
bool ReadyForBreakPoints(Processor* p, VFunc* function) {
  if (!function) return false;
  if (function->GetCode() || (p->GetErrorStatus() & kErrorPending)) return true;
  return p->CompileFunction(*function, 0) != nullptr;
}

typedef int (Processor::*BreakPointSetter)(VFunc* function, int position);
typedef void (Processor::*BreakPointLister)(Variable& result, VFunc* function);
typedef void (Processor::*BreakPointReplacer)(VFunc* function, Variable& list);

// The four setters: TRUE when the processor set (or toggled) the point,
// FALSE for a value that is no function.
void SetBreakPoint(VarRegister& result, VarRegister* args, void* context, BreakPointSetter setter) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  ErrorWordKeeper keeper(p);
  VFunc* function = ScriptFunctionArg(args[0]);
  const int done = ReadyForBreakPoints(p, function) ? (p->*setter)(function, args[1].GetVar().GetLongNumb()) : 0;
  result.SetBool(done != 0);
}

void ListBreakPoints(VarRegister& result, VarRegister* args, void* context, BreakPointLister lister) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  ErrorWordKeeper keeper(p);
  (p->*lister)(result.GetTemp(), ScriptFunctionArg(args[0]));
}

void ReplaceBreakPoints(VarRegister* args, void* context, BreakPointReplacer replacer) {
  Processor* p = ProcessorOf(context);
  if (!p) return;
  ErrorWordKeeper keeper(p);
  Variable& list = ArgTarget(args[1]);
  if (!list.IsVector()) {
    p->ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  VFunc* function = ScriptFunctionArg(args[0]);
  if (!ReadyForBreakPoints(p, function)) return;
  // The processor adds the listed points to those already set; the list is
  // to replace them.
  if (BCode* code = function->GetCode()) code->ClearBreakPoints();
  (p->*replacer)(function, list);
}

void ZelkToggleBreakPoint(VarRegister& result, VarRegister* args, int, void* context) {
  SetBreakPoint(result, args, context, &Processor::ToggleBreakPoint);
}

void ZelkSetTempBreakPoint(VarRegister& result, VarRegister* args, int, void* context) {
  SetBreakPoint(result, args, context, &Processor::SetTempBreakPoint);
}

void ZelkToggleBreakPointIP(VarRegister& result, VarRegister* args, int, void* context) {
  SetBreakPoint(result, args, context, &Processor::ToggleBreakPointIP);
}

void ZelkSetTempBreakPointIP(VarRegister& result, VarRegister* args, int, void* context) {
  SetBreakPoint(result, args, context, &Processor::SetTempBreakPointIP);
}

void ZelkGetBreakPointsList(VarRegister& result, VarRegister* args, int, void* context) {
  ListBreakPoints(result, args, context, &Processor::GetBreakPointsList);
}

void ZelkGetBreakPointsListIP(VarRegister& result, VarRegister* args, int, void* context) {
  ListBreakPoints(result, args, context, &Processor::GetBreakPointsListIP);
}

void ZelkSetBreakPointsList(VarRegister&, VarRegister* args, int, void* context) {
  ReplaceBreakPoints(args, context, &Processor::SetBreakPointsList);
}

void ZelkSetBreakPointsListIP(VarRegister&, VarRegister* args, int, void* context) {
  ReplaceBreakPoints(args, context, &Processor::SetBreakPointsListIP);
}

void ZelkClearBreakPoints(VarRegister&, VarRegister*, int, void* context) {
  Processor* p = ProcessorOf(context);
  if (p) p->ClearBreakPoints();
}

}  // namespace

// The reflection and debugging methods of the system class.
extern const CFuncDef kZelkReflectFunctions[] = {
    // names and classes
    {ZelkIsClass, "Zelk::IsClass(refer object String)"},
    {ZelkIsConst, "Zelk::IsConst(refer object String)"},
    {ZelkIsGlobalFunc, "Zelk::IsGlobalFunc(refer object String)"},
    {ZelkIsGlobalVar, "Zelk::IsGlobalVar(refer object String)"},
    {ZelkIsMethod, "Zelk::IsMethod(refer object String, refer object String)"},
    {ZelkIsMethod, "Zelk::IsMethod(refer object String, refer object String, boolean)"},
    {ZelkHasMember, "Zelk::HasMember(refer object String, refer object String)"},
    {ZelkHasClassMember, "Zelk::HasClassMember(refer object String, refer object String)"},
    {ZelkIsInheritFrom, "Zelk::IsInheritFrom(refer any, refer object String)"},
    {ZelkIsClassInheritFrom, "Zelk::IsClassInheritFrom(refer object String, refer object String)"},
    {ZelkGetClassList, "Zelk::GetClassList(void)"},
    {ZelkGetClassList, "Zelk::GetClassList(boolean)"},
    {ZelkGetClassList, "Zelk::GetClassList(refer object String, boolean)"},
    {ZelkGetMethodList, "Zelk::GetMethodList(refer object String)"},
    {ZelkGetMethodList, "Zelk::GetMethodList(refer object String, boolean)"},
    {ZelkGetMemberList, "Zelk::GetMemberList(refer object String)"},
    {ZelkAddMembers, "Zelk::AddMembers(refer object String, refer object Vector)"},
    {ZelkGetClassMemberList, "Zelk::GetClassMemberList(refer object String)"},
    {ZelkGetParentName, "Zelk::GetParentName(refer object String, int)"},
    {ZelkGetParentsList, "Zelk::GetParentsList(refer object String)"},
    {ZelkGetNumbParents, "Zelk::GetNumbParents(refer object String)"},
    {ZelkGetClassFileName, "Zelk::GetClassFileName(refer object String)"},
    {ZelkGetClassLineNumb, "Zelk::GetClassLineNumb(refer object String)"},
    {ZelkGetConstList, "Zelk::GetConstList(void)"},
    {ZelkGetVarList, "Zelk::GetVarList(int)"},
    {ZelkGetFuncList, "Zelk::GetFuncList(number)"},
    {ZelkGetIDName, "Zelk::GetIDName(int)"},
    {ZelkGetNameID, "Zelk::GetNameID(object String)"},
    {ZelkGetClassComment, "Zelk::GetClassComment(refer object String)"},
    {ZelkSetClassComment, "Zelk::SetClassComment(refer object String, refer object String)"},
    // functions, the running code and objects
    {ZelkNameOf, "Zelk::NameOf(refer any)"},
    {ZelkFileOf, "Zelk::FileOf(refer func)"},
    {ZelkLineOf, "Zelk::LineOf(refer func)"},
    {ZelkMyName, "Zelk::MyName(void)"},
    {ZelkMySource, "Zelk::MySource(void)"},
    {ZelkMyPointer, "Zelk::MyPointer(void)"},
    {ZelkSetComment, "Zelk::SetComment(refer func, refer object String)"},
    {ZelkGetComment, "Zelk::GetComment(refer func)"},
    {ZelkSetReferList, "Zelk::SetReferList(refer func, refer object Vector)"},
    {ZelkGetReferList, "Zelk::GetReferList(refer func)"},
    {ZelkIsRefer, "Zelk::IsRefer(refer any)"},
    {ZelkGetObjectID, "Zelk::GetObjectID(refer any)"},
    {ZelkGetObjectByID, "Zelk::GetObjectByID(int)"},
    {ZelkGetNumberActiveObjects, "Zelk::GetNumberActiveObjects(void)"},
    {ZelkGetNumberInactiveObjects, "Zelk::GetNumberInactiveObjects(void)"},
    {ZelkGetNumbPointers, "Zelk::GetNumbPointers(refer any)"},
    // the call stack
    {ZelkGetStackDepth, "Zelk::GetStackDepth(void)"},
    {ZelkGetStackList, "Zelk::GetStackList(void)"},
    {ZelkGetStackList, "Zelk::GetStackList(int)"},
    {ZelkGetFuncOnLevel, "Zelk::GetFuncOnLevel(int)"},
    {ZelkGetCurLineOnLevel, "Zelk::GetCurLineOnLevel(int)"},
    {ZelkGetIPOnLevel, "Zelk::GetIPOnLevel(int)"},
    {ZelkGetFrameSize, "Zelk::GetFrameSize(int)"},
    {ZelkGetStackVarFromFrame, "Zelk::GetStackVarFromFrame(int, int)"},
    {ZelkGetStackVarFromFrame, "Zelk::GetStackVarFromFrame(int, int, int)"},
    // break points
    {ZelkToggleBreakPoint, "Zelk::ToggleBreakPoint(refer sfunc, int)"},
    {ZelkToggleBreakPoint, "Zelk::ToggleBreakPoint(refer rfunc, int)"},
    {ZelkSetTempBreakPoint, "Zelk::SetTempBreakPoint(refer sfunc, int)"},
    {ZelkSetTempBreakPoint, "Zelk::SetTempBreakPoint(refer rfunc, int)"},
    {ZelkToggleBreakPointIP, "Zelk::ToggleBreakPointIP(refer sfunc, int)"},
    {ZelkToggleBreakPointIP, "Zelk::ToggleBreakPointIP(refer rfunc, int)"},
    {ZelkSetTempBreakPointIP, "Zelk::SetTempBreakPointIP(refer sfunc, int)"},
    {ZelkSetTempBreakPointIP, "Zelk::SetTempBreakPointIP(refer rfunc, int)"},
    {ZelkGetBreakPointsList, "Zelk::GetBreakPointsList(refer sfunc)"},
    {ZelkGetBreakPointsList, "Zelk::GetBreakPointsList(refer rfunc)"},
    {ZelkGetBreakPointsListIP, "Zelk::GetBreakPointsListIP(refer sfunc)"},
    {ZelkGetBreakPointsListIP, "Zelk::GetBreakPointsListIP(refer rfunc)"},
    {ZelkSetBreakPointsList, "Zelk::SetBreakPointsList(refer sfunc, refer object Vector)"},
    {ZelkSetBreakPointsList, "Zelk::SetBreakPointsList(refer rfunc, refer object Vector)"},
    {ZelkSetBreakPointsListIP, "Zelk::SetBreakPointsListIP(refer sfunc, refer object Vector)"},
    {ZelkSetBreakPointsListIP, "Zelk::SetBreakPointsListIP(refer rfunc, refer object Vector)"},
    {ZelkClearBreakPoints, "Zelk::ClearBreakPoints(void)"},
    {nullptr, nullptr},
};
