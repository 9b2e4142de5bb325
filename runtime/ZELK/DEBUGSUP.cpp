// Debugger support: the names of values, the call stack and its frames, and
// break points in script functions.
//
// Nothing here locks: the tables and frames read change only under the
// global lock, which native handlers and the interpreter's stop reports
// hold. Levels count frames as GetFrameFromLevel does: -1 is the running
// call, 0 its caller.
#include <string.h>

#include <string>

#include "BCODE.h"
#include "Buffer.h"
#include "Engine.h"
#include "FIELDTAB.h"
#include "FrameHeader.h"
#include "Func.h"
#include "HASHTAB.h"
#include "Method.h"
#include "Object.h"
#include "Processor.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

// A register's value followed through a pointer or reference to what it
// designates.
Variable& Followed(VarRegister& reg) {
  // A pointer or reference that designates nothing yields the register's own value, so callers
  // always get a usable Variable. Only one step is followed: a pointer to a pointer ends at the
  // second pointer.
  Variable& value = reg.GetVar();
  Variable* target = (value.GetType() & (ZV_POINTER | ZV_REFER)) ? value.GetPointer() : nullptr;
  return target ? *target : value;
}

// The parameter text of a native handler: its text holds the words.
void AppendCParams(Processor& processor, const Variable& value, Buffer& out) {
  // PrintParams counts 16-bit words while GetLen counts bytes, hence the division: 6 bytes of
  // parameter text are 3 words. A value without a native function adds nothing to the buffer.
  if (CFunc* function = value.GetCFunction())
    processor.PrintParams((unsigned short*)function->GetData(), function->GetLen() / 2,
                          (char*)function->GetReferList(), out);
}

}  // namespace

// ---------------------------------------------------------------- names

const char* Processor::NameOf(Variable* value) {
  // The search goes by the address of the value, not its content, so a copy of a named value is
  // not recognised. Frames come first, from the innermost outwards, then the globals, then the
  // classes; the first match decides the name. Null comes back when nothing holds this very
  // Variable.
  if (!value) return nullptr;
  for (VarRegister* frame = FrameBase; frame; frame = PreviousFrame(frame)) {
    BCode* code = GetCodeFromFrame(frame);
    // A frame without script code has no variable lists to compare with, so the search moves on to
    // its caller.
    if (!code) continue;
    VarList& params = code->GetParam();
    // The parameters start at an offset that belongs to the frame, while the locals start at the
    // fixed distance kFrameHeader. Index i in a name list matches register i of its area.
    VarRegister* first = frame + FrameParamOffset(frame);
    for (int i = 0; i < params.Length(); i++)
      if (&first[i].GetVar() == value) return Token::NameText(params.GetVarName(i));
    VarList& locals = code->GetLocal();
    for (int i = 0; i < locals.Length(); i++)
      if (&frame[kFrameHeader + i].GetVar() == value) return Token::NameText(locals.GetVarName(i));
  }
  if (HashTableItem* item = Globals.LookPtr(value))
    return Token::NameText((uint16_t) static_cast<HashTableUIDItem*>(item)->Key);

  HashTableWalk classes(ClassRegistry::Class);
  for (HashTableItem* it = classes.GetFirst(); it; it = classes.GetNext()) {
    VarClass* cls = static_cast<ClassTableItem*>(it)->Class;
    if (!cls) continue;
    const char* className = Token::NameText(cls->GetClassName());
    // An empty text means "not found in this class": it ends the member and method loops at the
    // first hit and lets the outer loop go on to the next class.
    std::string text;
    if (cls->GetDestructor() == value) {
      text = std::string(className) + "::~" + className + "(void)";
    } else if (cls->GetCopyConstructor() == value) {
      text = std::string(className) + "::" + className + "(copy)";
    } else {
      HashTableWalk members(*cls->GetClassMembers());
      for (HashTableItem* m = members.GetFirst(); m && text.empty(); m = members.GetNext()) {
        auto* item = static_cast<VarTableUIDItem*>(m);
        if (&item->Value == value) text = std::string(className) + "::" + Token::NameText((uint16_t)item->Key);
      }
      HashTableWalk methods(*cls->GetMethodTable());
      for (HashTableItem* m = methods.GetFirst(); m && text.empty(); m = methods.GetNext()) {
        auto* item = static_cast<MethodTableItem*>(m);
        // A table item is compared by its method body, and the parameter text is built only for
        // the one that matches, since overloads under one name differ only in their parameters.
        if (&item->Meth.GetBody() != value) continue;
        Buffer params(128);
        PrintParams(item->Meth.GetParam(), item->Meth.GetParamLen(), (char*)item->Meth.GetRefer(), params);
        text = std::string(className) + "::" + Token::NameText((uint16_t)item->Key) + "(" +
               (params.GetData() ? params.GetData() : "") + ")";
      }
    }
    if (text.empty()) continue;
    // The lexer's comment buffer keeps the text until the next such name.
    Comment.Clear();
    // The string dies with this pass of the loop, so the text is copied into a buffer that
    // outlives the call. A caller that needs two such names must copy the first before asking for
    // the second.
    Comment.AddData(text.c_str());
    return Comment.GetData();
  }
  return nullptr;
}

const char* Processor::_GetCurrentFunctionName() { return NameOf(GetVarFromFrame(GetFrameFromLevel(-1))); }

// Level 0 names the caller of the running call; the variant with the leading underscore uses level
// -1 and names the running call itself.
const char* Processor::GetCurrentFunctionName() { return NameOf(GetCurrentFunctionPtr()); }

Variable* Processor::GetCurrentFunctionPtr() { return GetVarFromFrame(GetFrameFromLevel(0)); }

const char* Processor::GetCurrentFunctionSrc() {
  Variable* function = GetCurrentFunctionPtr();
  if (!function) return nullptr;
  const uint16_t type = function->GetType();
  // Function and string values carry their text themselves, an instance keeps it in its object,
  // and a pointer or reference is followed one step to the value that has it. Other types have no
  // source and give null.
  if (type & (ZV_SFUNC | ZV_RFUNC | ZV_STRING)) return function->GetData();
  if (type & ZV_OBJECT) {
    Object* object = function->GetObject();
    return object ? object->GetData() : nullptr;
  }
  if (type & (ZV_POINTER | ZV_REFER)) {
    Variable* target = function->GetPointer();
    return target ? target->GetData() : nullptr;
  }
  return nullptr;
}

// The line grows with the name, so a long signature cannot overrun it.
void Processor::TraceCall(Variable& function) {
  const char* name = NameOf(&function);
  if (!name) return;
  std::string line = "--> ";
  line += name;
  line += "\r\n";
  ErrorOutput(line.c_str());
}

// ---------------------------------------------------------------- the call stack

int Processor::GetStackDepth() {
  int depth = 0;
  for (VarRegister* frame = FrameBase; frame; frame = PreviousFrame(frame)) depth++;
  return depth;
}

// The vector is sized by a first walk over the frames and filled by a second one, innermost call
// first.
void Processor::GetStackList(Variable& result) {
  const int depth = GetStackDepth();
  result.Init(ZV_VECTOR, depth);
  Variable* elements = result.GetArray();
  if (!elements) return;
  int i = 0;
  for (VarRegister* frame = FrameBase; frame && i < depth; frame = PreviousFrame(frame)) {
    const char* name = NameOf(GetVarFromFrame(frame));
    // A call that NameOf cannot name still takes its element, so positions in the list keep
    // matching positions on the stack.
    elements[i++] = name ? name : "UNKNOWN";
  }
}

Variable* Processor::GetFuncFromLevel(int level) { return GetVarFromFrame(GetFrameFromLevel(level)); }

Variable* Processor::GetThisFromLevel(int level) {
  VarRegister* frame = GetFrameFromLevel(level);
  BCode* code = frame ? GetCodeFromFrame(frame) : nullptr;
  // Only the frame of a method has an object to answer with; a missing frame, a native call and a
  // plain function all end here with null.
  if (!code || !code->IsMethod()) return nullptr;
  Object* object = FrameObject(frame);
  return object ? object->GetSelf() : nullptr;
}

int Processor::GetCurLineOnLevel(int level) {
  VarRegister* frame = GetFrameFromLevel(level);
  Variable* function = frame ? GetVarFromFrame(frame) : nullptr;
  // Two failures are kept apart: 0 means that the level holds no script function or no code, -1
  // that the instruction index lies beyond the line table.
  if (!function || !(function->GetType() & (ZV_SFUNC | ZV_RFUNC))) return 0;
  BCode* code = GetCodeFromFrame(frame);
  if (!code) return 0;
  const uint32_t ip = FrameIP(frame);
  return ip < code->GetDebugLen() ? code->GetDebug((uint16_t)ip) : -1;
}

int Processor::GetIPOnLevel(int level) {
  VarRegister* frame = GetFrameFromLevel(level);
  if (!frame) return -1;
  return (int)FrameIP(frame);
}

int Processor::GetFrameSize(int level) {
  // The size is measured up to the next inner frame, so levels from 1 up are accepted and -1
  // reports failure. With the two frames 20 registers apart the result is 14.
  if (level <= 0) return -1;
  VarRegister* frame = GetFrameFromLevel(level);
  VarRegister* inner = GetFrameFromLevel(level - 1);
  if (!frame || !inner) return -1;
  return (int)(inner - frame) - 6;
}

void Processor::GetTempVarFromFrame(VarRegister& target, int level, int index) {
  VarRegister* frame = GetFrameFromLevel(level);
  const int size = GetFrameSize(level);
  // A failed size lookup gives -1 and is caught here together with the index range. The error
  // leaves the target as it was.
  if (!frame || size < 0 || index < 0 || index >= size) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  // The index counts from the first register after the frame header, so the locals come first. The
  // target designates the register's value instead of copying it, and SetRef is applied to the
  // pointer just made.
  target.PointTo(&frame[kFrameHeader + index].GetVar());
  target.SetRef();
}

// k is the next free element of the result and the return value is the one after the last name
// written, so calls can be chained. The result must already be large enough: nothing here checks k
// against its size.
int Processor::AddVarName(Variable& result, VarList& names, VarRegister* first, int k, int count) {
  Variable* elements = result.GetArray();
  for (int i = 0; i < count && elements; i++) {
    if (IsFunctionType(Followed(first[i]).GetType())) continue;
    const char* name = names.PrintVarName(i);
    elements[k++] = name ? name : "";
  }
  return k;
}

// Takes exactly the values that AddVarName skips, and handles k the same way. A script function is
// shown as "(...)"; a native one gets its parameter text when a work buffer is passed and its bare
// name when params is null.
int Processor::AddFuncName(Variable& result, VarList& names, VarRegister* first, int k, int count, Buffer* params) {
  Variable* elements = result.GetArray();
  for (int i = 0; i < count && elements; i++) {
    Variable& value = Followed(first[i]);
    if (!IsFunctionType(value.GetType())) continue;
    const char* name = names.PrintVarName(i);
    std::string text = name ? name : "";
    if (!(value.GetType() & ZV_CFUNC)) {
      text += "(...)";
    } else if (params) {
      params->Clear();
      AppendCParams(*this, value, *params);
      text += "(";
      text += params->GetData() ? params->GetData() : "";
      text += ")";
    }
    elements[k++] = text.c_str();
  }
  return k;
}

void Processor::ListFrameNames(Variable& result, int level, bool functionsOnly) {
  // Any negative level stands for the globals, so the running call's own frame cannot be listed
  // through this method.
  if (level < 0) {
    if (functionsOnly)
      GetGlobalFuncList(result);
    else
      GetGlobalVarList(result);
    return;
  }
  VarRegister* frame = GetFrameFromLevel(level);
  BCode* code = frame ? GetCodeFromFrame(frame) : nullptr;
  if (!code) {
    result.Init(ZV_VECTOR, 0);
    return;
  }
  VarList& params = code->GetParam();
  VarList& locals = code->GetLocal();
  VarRegister* firstParam = frame + FrameParamOffset(frame);
  VarRegister* firstLocal = frame + kFrameHeader;
  if (functionsOnly) {
    // The counting pass must use the same test as AddFuncName, because that method writes one
    // element per match without a bound.
    int count = 0;
    for (int i = 0; i < params.Length(); i++) count += IsFunctionType(Followed(firstParam[i]).GetType()) ? 1 : 0;
    for (int i = 0; i < locals.Length(); i++) count += IsFunctionType(Followed(firstLocal[i]).GetType()) ? 1 : 0;
    result.Init(ZV_VECTOR, count);
    if (!result.GetArray()) return;
    Buffer work(128);
    int k = AddFuncName(result, params, firstParam, 0, params.Length(), &work);
    AddFuncName(result, locals, firstLocal, k, locals.Length(), &work);
    return;
  }
  const int method = code->IsMethod() ? 1 : 0;
  // Each parameter and local is either a variable or a function, so the four passes below fill the
  // vector exactly. A method with 2 parameters and 3 locals gets 6 elements, the names in 0 to 4
  // and "self" in 5.
  result.Init(ZV_VECTOR, params.Length() + locals.Length() + method);
  if (!result.GetArray()) return;
  int k = AddVarName(result, params, firstParam, 0, params.Length());
  k = AddVarName(result, locals, firstLocal, k, locals.Length());
  k = AddFuncName(result, params, firstParam, k, params.Length(), nullptr);
  k = AddFuncName(result, locals, firstLocal, k, locals.Length(), nullptr);
  if (method) result.GetArray()[k] = "self";
}

void Processor::GetVarList(Variable& result, int level) { ListFrameNames(result, level, false); }

void Processor::GetFuncList(Variable& result, int level) { ListFrameNames(result, level, true); }

// ---------------------------------------------------------------- break points

// A debugger sets break points while the script may have an error pending
// for reasons of its own: that error must neither stop the compile nor be
// lost, and a compile error is reported without staying pending.
BCode* Processor::BreakPointCode(VFunc* function) {
  if (!function) return nullptr;
  // Code that exists already is used as it is; only a function not compiled so far goes through
  // the compile below. Callers must expect null.
  if (BCode* code = function->GetCode()) return code;
  const uint32_t savedStatus = ErrorStatus;
  const uint16_t savedLast = LastError;
  ErrorStatus = 0;
  BCode* code = CompileFunction(*function, 0);
  ErrorStatus = savedStatus;
  LastError = savedLast;
  return code;
}

namespace {

// The first item of the line, or -1.
int32_t FirstItemOfLine(BCode& code, int line) {
  // A line can own several instructions; the lowest index wins. A line for which no instruction
  // was made, such as an empty one, gives -1.
  for (uint32_t i = 0; i < code.GetDebugLen(); i++)
    if (code.GetDebug((uint16_t)i) == line) return (int32_t)i;
  return -1;
}

// The elements of a list given as a Vector, or as an instance, pointer or
// reference whose object holds them; null for any other value.
Variable* ListElements(Variable& list, int32_t& count) {
  // The count is cleared first so that every null return made before a list is found goes with 0.
  // Callers test the elements as well as the count.
  count = 0;
  if (list.GetType() & ZV_VECTOR) {
    count = list.GetDim();
    return list.GetArray();
  }
  if (list.GetType() & (ZV_OBJECT | ZV_POINTER | ZV_REFER)) {
    Variable* target = (list.GetType() & ZV_OBJECT) ? &list : list.GetPointer();
    Object* object = target ? target->GetObject() : nullptr;
    if (!object) return nullptr;
    count = object->GetDim();
    return object->GetArray();
  }
  return nullptr;
}

}  // namespace

int Processor::ToggleBreakPoint(VFunc* function, int line) {
  BCode* code = BreakPointCode(function);
  if (!code) return 0;
  const int32_t item = FirstItemOfLine(*code, line);
  // 0 covers both a function without code and a line without instructions; otherwise the answer is
  // the one the code gives for the item.
  return item < 0 ? 0 : code->ToggleBreakPoint((uint16_t)item);
}

int Processor::SetTempBreakPoint(VFunc* function, int line) {
  BCode* code = BreakPointCode(function);
  if (!code) return 0;
  const int32_t item = FirstItemOfLine(*code, line);
  return item < 0 ? 0 : code->SetTempBreakPoint((uint16_t)item);
}

int Processor::ToggleBreakPointIP(VFunc* function, int index) {
  BCode* code = BreakPointCode(function);
  // The range is tested on the full int before the cast to 16 bits; otherwise 65536 would turn
  // into 0 and hit the first instruction.
  if (!code || index < 0 || index >= code->GetCodeLen()) return 0;
  return code->ToggleBreakPoint((uint16_t)index);
}

int Processor::SetTempBreakPointIP(VFunc* function, int index) {
  BCode* code = BreakPointCode(function);
  if (!code || index < 0 || index >= code->GetCodeLen()) return 0;
  return code->SetTempBreakPoint((uint16_t)index);
}

void Processor::ListBreakPoints(Variable& result, VFunc* function, bool asIndexes) {
  // Listing asks for existing code only and does not compile, so a function that has not been
  // compiled yet gives an empty vector.
  BCode* code = function ? function->GetCode() : nullptr;
  int32_t count = 0;
  for (uint32_t i = 0; code && i < code->GetCodeLen(); i++) count += code->IsBreakPoint((uint16_t)i);
  result.Init(ZV_VECTOR, count);
  Variable* elements = result.GetArray();
  int32_t n = 0;
  // With asIndexes clear each marked instruction reports its line, so a line with two marked
  // instructions appears twice in the result.
  for (uint32_t i = 0; code && elements && i < code->GetCodeLen(); i++)
    if (code->IsBreakPoint((uint16_t)i)) elements[n++] = asIndexes ? (int32_t)i : (int32_t)code->GetDebug((uint16_t)i);
}

void Processor::GetBreakPointsList(Variable& result, VFunc* function) { ListBreakPoints(result, function, false); }

void Processor::GetBreakPointsListIP(Variable& result, VFunc* function) { ListBreakPoints(result, function, true); }

void Processor::SetBreakPointsList(VFunc* function, Variable& list) {
  BCode* code = BreakPointCode(function);
  if (!code) return;
  int32_t count = 0;
  Variable* elements = ListElements(list, count);
  for (int32_t e = 0; elements && e < count; e++) {
    const int32_t line = elements[e].GetLongNumb();
    // Every instruction of the line is marked here, whereas ToggleBreakPoint takes just the first.
    // The test for an existing break point keeps the toggle from removing it, so a line that is
    // listed twice stays marked, and break points on other lines are left alone.
    for (uint32_t i = 0; i < code->GetCodeLen(); i++)
      if (code->GetDebug((uint16_t)i) == line && !code->IsBreakPoint((uint16_t)i))
        code->ToggleBreakPoint((uint16_t)i);
  }
}

void Processor::SetBreakPointsListIP(VFunc* function, Variable& list) {
  BCode* code = BreakPointCode(function);
  if (!code) return;
  int32_t count = 0;
  Variable* elements = ListElements(list, count);
  for (int32_t e = 0; elements && e < count; e++) {
    const int32_t index = elements[e].GetLongNumb();
    // An index outside the code is passed over and the rest of the list is still handled.
    if (index >= 0 && index < code->GetCodeLen()) code->ToggleBreakPoint((uint16_t)index);
  }
}

// The work goes through the tables that hold values: for each class its methods and then its
// members, and the globals last. Each value gets the call whatever its type, so no test for
// functions is made here.
void Processor::ClearBreakPoints() {
  HashTableWalk classes(ClassRegistry::Class);
  for (HashTableItem* it = classes.GetFirst(); it; it = classes.GetNext()) {
    VarClass* cls = static_cast<ClassTableItem*>(it)->Class;
    if (!cls) continue;
    HashTableWalk methods(*cls->GetMethodTable());
    for (HashTableItem* m = methods.GetFirst(); m; m = methods.GetNext())
      static_cast<MethodTableItem*>(m)->Meth.GetBody().ClearBreakPoints();
    HashTableWalk members(*cls->GetClassMembers());
    for (HashTableItem* m = members.GetFirst(); m; m = members.GetNext())
      static_cast<VarTableUIDItem*>(m)->Value.ClearBreakPoints();
  }
  HashTableWalk globals(Globals);
  for (HashTableItem* it = globals.GetFirst(); it; it = globals.GetNext())
    static_cast<VarTableUIDItem*>(it)->Value.ClearBreakPoints();
}
