// The system class `Zelk`: its registration (the module texts and the
// binding of its handlers) and its library, module and code-switch methods.
//
// The system class has no fields and one instance, the global `Zelk`; its
// handlers ignore the object they are given and act on the calling thread's
// engine. Its registration runs three module texts before anything is bound:
// the system module text (the instance, the priority constants, the
// script-bodied `OnClose`, the classes `Locale` and `MemoryUsage`), then the
// error constants 1-50 and 51-93. The method groups live in their own
// sources (errors and waiting in ZELKERR, Locale and the global functions in
// LOCALE, Printf in PRINTF); this file binds their tables one record at a
// time, in that order, after its own.
//
// The thread, process, reflection and code-dump methods of the system class
// are added by the sources of those groups, each with a table of its own in
// the list of tables below. The methods that hand on to the processor's
// library loader (loading, updating and reloading libraries, reading their
// binding tables, running source files, reading resources, the list of
// source modules) belong with that loader and are added together with it.
#include <stdint.h>
#include <string.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Processor.h"
#include "Register.h"
#include "TABLES.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// The tables of the other groups of the system class.
extern const CFuncDef kZelkLoaderFunctions[];  // ZELKLOAD.cpp
extern const CFuncDef kZelkErrorFunctions[];   // ZELKERR.cpp
extern const CFuncDef kZelkThreadFunctions[];  // ZELKTHRD.cpp
extern const CFuncDef kZelkProcessFunctions[]; // ZELKPROC.cpp
extern const CFuncDef kZelkReflectFunctions[];  // ZELKREFL.cpp
extern const CFuncDef kZelkCodeFunctions[];     // ZELKCODE.cpp
extern const CFuncDef kLocaleFunctions[];      // LOCALE.cpp
extern const CFuncDef kPrintfFunctions[];      // PRINTF.cpp
// Looks up and keeps the name ID of "Print" for the `v` conversion.
void KeepPrintNameID();                        // PRINTF.cpp

namespace {

// ---------------------------------------------------------------- module texts

// Runs first: the instance, the priority constants, OnClose and the two
// script classes. Locale::CodeToName lists {code, name} pairs, the neutral
// entry first.
const char kSystemModuleText[] =
    "global Zelk = instance Zelk();\r\n"
    "#define PRIORITY_CLASS_NORMAL\t0x00000020\r\n"
    "#define PRIORITY_CLASS_IDLE\t0x00000040\r\n"
    "#define PRIORITY_CLASS_HIGH\t0x00000080\r\n"
    "#define PRIORITY_CLASS_REALTIME\t0x00000100\r\n"
    "#define PRIORITY_ABOVE_NORMAL\t1\r\n"
    "#define PRIORITY_BELOW_NORMAL\t-1\r\n"
    "#define PRIORITY_HIGHEST\t2\r\n"
    "#define PRIORITY_IDLE\t-15\r\n"
    "#define PRIORITY_LOWEST\t-2\r\n"
    "#define PRIORITY_NORMAL\t0\r\n"
    "#define PRIORITY_TIME_CRITICAL\t15\r\n"
    "new Zelk::OnClose(void) = <| return TRUE; |>;\r\n"
    "class Locale {\r\n\tCode;\r\n\tDateFormat;\r\n\tMoneyFormat;\r\nglobal:\r\n\tCodeToName;\r\n};\r\n"
    "Locale::CodeToName = << << \"\", \"Neutral\" >>, << \"eng\", \"English\" >>, << \"rus\", \"Russian\" >>, "
    "<< \"grk\", \"Greek\" >>, << \"kor\", \"Korean\" >>, << \"chn\", \"Chinese\" >>, "
    "<< \"jpn\", \"Japanese\" >> >>;\r\n"
    "class MemoryUsage {\r\n\tUsedBlockNumber;\r\n\tUsedSize;\r\n\tFreeBlockNumber;\r\n\tFreeSize;\r\n};\r\n";

// The script names of the core error codes, by code; the two error-constant
// texts are built from it.
const char* const kErrorNames[] = {
    nullptr,
    "ERR_OUT_OF_MEMORY",
    "ERR_INNER_ERROR",
    "ERR_WRONG_PARAMETERS",
    "ERR_VARIABLE_TYPE_ERROR",
    "ERR_CASTING_ERROR",
    "ERR_NON_MEMBER",
    "ERR_OVERFLOW_ERROR",
    "ERR_OUT_OF_VECTOR",
    "ERR_OUT_OF_BUFFER",
    "ERR_DIVIDE_BY_ZERO",
    "ERR_NON_CLOSED_COMMENT",
    "ERR_NON_CLOSED_STRING",
    "ERR_NON_CLOSED_FUNCTION",
    "ERR_WRONG_NUMBER",
    "ERR_SYNTAX_ERROR",
    "ERR_LOST_ERROR",
    "ERR_WRONG_POSITION",
    "ERR_MUST_BE_NAME",
    "ERR_CANT_DEFINE_HERE",
    "ERR_REDEFINE_VARIABLE",
    "ERR_UNINITIATED_VARIABLE",
    "ERR_MUST_BE_LVALUE",
    "ERR_MUST_BE_METHOD",
    "ERR_UNKNOWN_VARIABLE",
    "ERR_UNKNOWN_LABEL",
    "ERR_DUBLICATE_MEMBER_NAME",
    "ERR_MULTIPLE_INHERITANCE",
    "ERR_CLASS_REDEFINITION",
    "ERR_UNDEFINED_PARENT",
    "ERR_UNDEFINED_CLASS",
    "ERR_METHOD_NOT_FOUND",
    "ERR_METHOD_REDEFINITION",
    "ERR_CANT_LOAD_INCLUDE",
    "ERR_REDEFINE_CONSTANT",
    "ERR_REDEFINE_EVENT",
    "ERR_PARAMETER_REDEFINITION",
    "ERR_WRONG_PARAMETER_NUMBER",
    "ERR_CONSTRUCTOR_ABSENT",
    "ERR_BAD_TOKEN",
    "ERR_NON_OBJECT",
    "ERR_OBJECT_SEND_BY_VALUE",
    "ERR_TRY_TO_USE_CLOSED_FILE",
    "ERR_ABSENT_ASSOCIATED_OBJECT",
    "ERR_CANT_SERIALIZE_POINTER",
    "ERR_CANT_SERIALIZE_OBJECT_OF_UNKNOWN_CLASS",
    "ERR_UNSERIALIZE_ERROR",
    "ERR_CANT_UNSERIALIZE_OBJECT_WITHOUT_ZELK",
    "ERR_ITS_NOT_COMPRESSED_BUFFER",
    "ERR_CANT_COMPRESS_NONSTRING",
    "ERR_DECOMPRESS_ERROR",
    "ERR_DISCARD_INPUT_DATA",
    "ERR_WRONG_FORMAT",
    "ERR_CANT_COPY_OBJECT",
    "ERR_FILE_READ_ERROR",
    "ERR_FILE_WRITE_ERROR",
    "ERR_AMBIGIOUS_MEMBER_ACCESS",
    "ERR_AMBIGIOUS_METHOD_CALL",
    "ERR_AMBIGIOUS_MESSAGE",
    "ERR_TOO_MANY_PARENTS",
    "ERR_CANT_RECONSTRUCT_OBJECT",
    "ERR_STACK_OVERFLOW",
    "ERR_CANT_LOAD_MODULE",
    "ERR_MUST_BE_FIRST",
    "ERR_TRY_TO_OPEN_FILE_TWICE",
    "ERR_FILE_OPEN_ERROR",
    "ERR_DUBLICATE_LABEL",
    "ERR_MEMORY_USAGE_ERROR",
    "ERR_TOO_LENGTH_CODE",
    "ERR_REDEFINE_HANDLER",
    "ERR_TRY_RELOAD_MODULE",
    "ERR_CRC_ERROR",
    "ERR_DECOMPRESS_ERROR10",
    "ERR_MUST_BE_BOOLEAN",
    "ERR_AMBIGIOUS_METHOD_DEFINE",
    "ERR_MUST_BE_NUMBER",
    "ERR_MUST_BE_POINTER",
    "ERR_MUST_BE_VECTOR",
    "ERR_MUST_BE_STRING",
    "ERR_IMPOSSIBLE_POINTER",
    "ERR_UNKNOWN_ID",
    "ERR_CPP_ERROR",
    "ERR_NOT_SERIALIZED_ERROR",
    "MSG_CLASS_WAS_RECONSTRUCTED",
    "ERR_CANT_RECONSTRUCT_CLASS_WITHOUT_PARENT",
    "ERR_CALL_NOT_IMPLEMENTED",
    "ERR_PRIVILEGE_NOT_HELD",
    "ERR_LOGON_FAILED",
    "ERR_NEGATIVE_VALUE",
    "ERR_NON_6_BIT_STRING",
    "ERR_DISCONNECTED_BUFFER",
    "ERR_WRONG_DLL_VERSION",
    "ERR_FUNC_COULD_BE_REPLACED_BY_FUNC_ONLY",
    "ERR_NON_CUSTOM_OBJECT",
};
constexpr int kErrorNameCount = (int)(sizeof kErrorNames / sizeof kErrorNames[0]);
static_assert(kErrorNameCount == 94, "one name per core error code 1-93");

// The two error-constant texts: codes 1-50, then 51-93.
struct CodeRange {
  int First;
  int Last;
};
const CodeRange kErrorConstantTexts[] = {{1, 50}, {51, 93}};

// One "#define NAME\tCODE\r\n" line per code of the range.
void BuildErrorConstants(Buffer& text, const CodeRange& range) {
  text.Clear();
  for (int code = range.First; code <= range.Last; ++code)
    text.Printf(64, "#define %s\t%d\r\n", kErrorNames[code], code);
}

// ---------------------------------------------------------------- handlers

void SetTextResult(VarRegister& result, const char* text) {
  if (text) result = text;
}

// Zelk::GetNameOfLoadingDLL(void): the library whose load is in progress;
// no answer outside a load, and none on an engine that is no processor.
void ZelkGetNameOfLoadingDLL(VarRegister& result, VarRegister*, int, void* context) {
  auto* processor = ProcessorOf(context);
  if (processor) SetTextResult(result, processor->GetCurrentDLLName());
}

// Zelk::GetDLLList(void): the file names of the loaded libraries.
void ZelkGetDLLList(VarRegister& result, VarRegister*, int, void*) {
  Variable& list = result.GetTemp();
  list.Init(ZV_VECTOR, 0);
  HashTableWalk walk(Engine::DLL);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    const char* file = static_cast<DLLTableItem*>(it)->Key;
    Variable name(ZV_STRING, file ? file : "");
    list.vMoveAppend(name);
  }
}

// Zelk::Free(object String): TRUE when the library was in the table of
// loaded libraries, which no longer lists it.
void ZelkFree(VarRegister& result, VarRegister* args, int, void*) {
  const char* name = ArgText(args[0]);
  bool listed = name && Engine::DLL.Look(name) != nullptr;
  if (listed) Engine::DLL.RemoveStr(name);
  result.SetBool(listed);
}

// The class named by a text argument; error 30 naming it when it does not
// exist.
VarClass* NamedClass(VarRegister& arg) {
  const char* name = ArgText(arg);
  if (!name) name = "";
  VarClass* cls = nullptr;
  if (*name) {
    uint16_t id = Token::GetNameID(name);
    if (id) cls = ClassRegistry::_GetClass(id);
  }
  if (!cls) ZelkError(ERR_UNDEFINED_CLASS, name);
  return cls;
}

// Zelk::GetModuleName(object String): the module recorded for the class.
void ZelkGetModuleName(VarRegister& result, VarRegister* args, int, void*) {
  VarClass* cls = NamedClass(args[0]);
  if (cls) result = cls->GetModuleName() ? cls->GetModuleName() : "";
}

// Zelk::SetModuleName(object String, object String).
void ZelkSetModuleName(VarRegister&, VarRegister* args, int, void*) {
  VarClass* cls = NamedClass(args[0]);
  if (!cls) return;
  const char* module = ArgText(args[1]);
  cls->SetModuleName(module ? module : "");
}

// Zelk::UseRealCode(boolean): a non-boolean is error 73 and switches off.
void ZelkUseRealCode(VarRegister&, VarRegister* args, int, void*) {
  Engine::SetUseRealCode(ArgBoolean(args[0]));
}

void ZelkIsRealCodeUsed(VarRegister& result, VarRegister*, int, void*) {
  result.SetBool(Engine::IsRealCodeUsed() != 0);
}

void ZelkClearCode(VarRegister&, VarRegister*, int, void* context) { EngineOf(context)->ClearCode(); }

// Zelk::SetExitCode(int): the host's exit code, kept by processors.
void ZelkSetExitCode(VarRegister&, VarRegister* args, int, void* context) {
  auto* processor = ProcessorOf(context);
  if (processor) processor->SetExitCode(args[0].GetVar().GetLongNumb());
}

}  // namespace

// The library, module and code-switch methods that stand on the engine's
// own tables.
extern const CFuncDef kSystemLibraryFunctions[] = {
    {ZelkFree, "Zelk::Free(object String)"},
    {ZelkGetNameOfLoadingDLL, "Zelk::GetNameOfLoadingDLL(void)"},
    {ZelkGetDLLList, "Zelk::GetDLLList(void)"},
    {ZelkGetModuleName, "Zelk::GetModuleName(object String)"},
    {ZelkSetModuleName, "Zelk::SetModuleName(object String, object String)"},
    {ZelkUseRealCode, "Zelk::UseRealCode(boolean)"},
    {ZelkIsRealCodeUsed, "Zelk::IsRealCodeUsed(void)"},
    {ZelkClearCode, "Zelk::ClearCode(void)"},
    {ZelkSetExitCode, "Zelk::SetExitCode(int)"},
    {nullptr, nullptr},
};

// The tables of the system class in binding order.
extern const CFuncDef* const kSystemClassTables[] = {
    kSystemLibraryFunctions,
    kZelkLoaderFunctions,
    kZelkErrorFunctions,
    kZelkThreadFunctions,
    kZelkProcessFunctions,
    kZelkReflectFunctions,
    kZelkCodeFunctions,
    kLocaleFunctions,
    kPrintfFunctions,
    nullptr,
};

void RegisterSystemClass(Engine* engine) {
  RunModuleText(engine, kSystemModuleText);
  Buffer constants(2048);
  for (const CodeRange& range : kErrorConstantTexts) {
    BuildErrorConstants(constants, range);
    RunModuleText(engine, constants.GetData());
  }
  for (const CFuncDef* const* table = kSystemClassTables; *table; ++table)
    for (const CFuncDef* record = *table; record->Handler; ++record)
      engine->SetCFunction(record->Handler, record->Signature);
  KeepPrintNameID();
}
