// The system class's loader methods: loading, updating and reloading
// libraries, reading their binding tables, running source files, reading a
// value from a resource and listing the source modules.
//
// Each handler hands its text arguments to the calling processor's loader
// (DLLLOAD, RESLOAD, PRJFILE) and reports nothing of its own: every failure
// is the one the loader reports. On an engine that is no processor there is
// no loader; the boolean methods then answer FALSE and the others nothing.
#include <stdint.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"

namespace {

// Zelk::Load(object String): through the virtual LoadDLL, which hosts may
// override.
void ZelkLoad(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* processor = ProcessorOf(context);
  result.SetBool(processor && processor->LoadDLL(ArgText(args[0])) != 0);
}

// Zelk::LoadCDLLMethods(object String): {signature, cfunc} pairs.
void ZelkLoadCDLLMethods(VarRegister& result, VarRegister* args, int, void* context) {
  if (Processor* processor = ProcessorOf(context)) processor->LoadCDLLMethods(result.GetTemp(), ArgText(args[0]));
}

// Zelk::GetDLLMethodsSpec(object String): the signature texts, or a
// container's modules.
void ZelkGetDLLMethodsSpec(VarRegister& result, VarRegister* args, int, void* context) {
  if (Processor* processor = ProcessorOf(context)) processor->GetDLLMethodsSpec(ArgText(args[0]), result.GetTemp());
}

// Zelk::Update(object String).
void ZelkUpdate(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* processor = ProcessorOf(context);
  result.SetBool(processor && processor->UpdateDLL(ArgText(args[0])) != 0);
}

// Zelk::ReLoad(object String, object String): copy, then load the copy.
void ZelkReLoad(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* processor = ProcessorOf(context);
  result.SetBool(processor && processor->ReLoadDLL(ArgText(args[0]), ArgText(args[1])) != 0);
}

// Zelk::RunFile(object String).
void ZelkRunFile(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* processor = ProcessorOf(context);
  result.SetBool(processor && processor->RunFile(ArgText(args[0])) != 0);
}

// Zelk::UpdateFile(object String): the processor sets the answer.
void ZelkUpdateFile(VarRegister& result, VarRegister* args, int, void* context) {
  if (Processor* processor = ProcessorOf(context)) processor->UpdateFile(result, ArgText(args[0]));
}

// Zelk::VarFromResource(refer object String, refer object String, refer
// object String): resource name, type and library file; the empty file
// name reads from the calling processor's own module.
void ZelkVarFromResource(VarRegister& result, VarRegister* args, int, void* context) {
  if (Processor* processor = ProcessorOf(context))
    processor->VarFromResource(result.GetTemp(), ArgText(args[0]), ArgText(args[1]), ArgText(args[2]));
}

// Zelk::GetModuleList(void): every module name once, in ascending order.
void ZelkGetModuleList(VarRegister& result, VarRegister*, int, void* context) {
  if (Processor* processor = ProcessorOf(context)) processor->GetModuleList(result.GetTemp());
}

}  // namespace

// Bound after the system class's own library methods, in this order.
extern const CFuncDef kZelkLoaderFunctions[] = {
    {ZelkLoad, "Zelk::Load(object String)"},
    {ZelkLoadCDLLMethods, "Zelk::LoadCDLLMethods(object String)"},
    {ZelkGetDLLMethodsSpec, "Zelk::GetDLLMethodsSpec(object String)"},
    {ZelkUpdate, "Zelk::Update(object String)"},
    {ZelkReLoad, "Zelk::ReLoad(object String, object String)"},
    {ZelkRunFile, "Zelk::RunFile(object String)"},
    {ZelkUpdateFile, "Zelk::UpdateFile(object String)"},
    {ZelkVarFromResource, "Zelk::VarFromResource(refer object String, refer object String, refer object String)"},
    {ZelkGetModuleList, "Zelk::GetModuleList(void)"},
    {nullptr, nullptr},
};
