// The system class's code dumps and measures, memory and disk figures, the
// page allocator switches, and the version, system and UUID methods.
//
// The dumps and measures take a script function (sfunc or rfunc, given by
// reference) and drive the compiler, the byte-code container and the
// native-code generator on it. A function that has no byte code yet is
// compiled first, in a frame of its own and with the engine's current file
// name set to the function's, so that its errors name its own file and lines.
//
// The listings go to files named by the script. A file that cannot be
// created is a failure the script hears of: error 65 names it, and SaveCode
// answers FALSE instead of claiming a listing that was never written.
//
// The machine figures come from the operating system the run time runs on:
// available memory from the kernel's memory report, free disk space from
// the file system of the path, the C library's heap statistics, the kernel's
// name and release, and random UUIDs from the kernel's random source.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <limits.h>
#include <malloc.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "BCODE.h"
#include "Buffer.h"
#include "ComParser.h"
#include "Engine.h"
#include "Func.h"
#include "LibArgs.h"
#include "MemBuffer.h"
#include "OPDEF.h"
#include "PageAllocator.h"
#include "RGenerator.h"
#include "Tree.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

namespace {

// The script function an argument designates, or null for any other value.
VFunc* FunctionArg(VarRegister& arg) {
  Variable& value = ArgTarget(arg);
  return (value.GetType() & (ZV_SFUNC | ZV_RFUNC)) ? value.GetFunction() : nullptr;
}

bool IsNativeFunctionArg(VarRegister& arg) { return ArgTarget(arg).GetType() == ZV_RFUNC; }

// The byte code of the function, compiled when it has none yet; null when
// it does not compile (the compiler has reported why).
BCode* CompiledCode(Engine* engine, VFunc& function) {
  if (BCode* code = function.GetCode()) return code;
  const char* saved = engine->GetFileNamePtr();
  engine->SetFileNamePtr(function.GetFileName());
  BCode* code = engine->_CompileFunction(function);
  engine->SetFileNamePtr(saved);
  return code;
}

// The name of the file argument; a value without text names no file.
const char* FileNameArg(VarRegister& arg) {
  const char* name = ArgText(arg);
  return name ? name : "";
}

// Creates (or empties) the file for writing; null after error 65 naming it.
FILE* CreateListingFile(Engine* engine, const char* name) {
  FILE* file = ZkFopen(name, "wb");
  if (!file) engine->ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(name).c_str());
  return file;
}

// Whether the file can be created; the writers that open the file
// themselves would otherwise skip it without a word.
bool CanCreateFile(Engine* engine, const char* name) {
  FILE* file = CreateListingFile(engine, name);
  if (!file) return false;
  fclose(file);
  return true;
}

// The serialized size of every constant of the code.
int32_t ConstantsSize(BCode& code) {
  int32_t size = 0;
  Variable* constants = code.GetConstants();
  for (int32_t i = 0; constants && i < code.GetNumbConst(); i++) size += VarSerial::SerializeSize(constants[i]);
  return size;
}

// ---------------------------------------------------------------- compiled code

// Zelk::SaveTree(func, file): the dump of the tree the compiler would
// generate from, after the source hook has seen the text.
void ZelkSaveTree(VarRegister&, VarRegister* args, int, void* context) {
  Engine* engine = EngineOf(context);
  VFunc* function = FunctionArg(args[0]);
  if (!function) return;
  Variable source;
  if (!engine->CheckSrc(source, function->GetData())) return;
  const char* text = source.GetData();
  const int32_t phase = engine->GetPhase();
  Tree tree;
  engine->SetFirstLine(function->GetStartLine() > 0 ? function->GetStartLine() : 0);
  engine->Parse(text ? text : "", text ? source.GetLen() : 0, tree, 1);
  engine->SetPhase(phase);
  if (engine->GetErrorStatus() & kErrorPending) return;
  const char* name = FileNameArg(args[1]);
  if (CanCreateFile(engine, name)) SaveTreeToFile(&tree, name);
}

// Zelk::SaveCode(func, file): the listing with the source text; an rfunc's
// listing carries the offsets of freshly generated native code.
void ZelkSaveCode(VarRegister& result, VarRegister* args, int, void* context) {
  Engine* engine = EngineOf(context);
  VFunc* function = FunctionArg(args[0]);
  BCode* code = function ? CompiledCode(engine, *function) : nullptr;
  if (!code) {
    result.SetBool(0);
    return;
  }
  RGenerator generator;
  const int* offsets = nullptr;
  if (IsNativeFunctionArg(args[0]) && generator.CreateRealCode(*code)) offsets = generator.GetOffsets();
  const char* name = FileNameArg(args[1]);
  if (!CanCreateFile(engine, name)) {
    result.SetBool(0);
    return;
  }
  code->Print(name, function->GetData(), function->GetLen(), offsets);
  result.SetBool(1);
}

// Zelk::SaveRCode(rfunc, file): the raw machine code, the stored code when
// the function has some, else code generated now.
void ZelkSaveRCode(VarRegister&, VarRegister* args, int, void* context) {
  Engine* engine = EngineOf(context);
  VFunc* function = FunctionArg(args[0]);
  BCode* code = function ? CompiledCode(engine, *function) : nullptr;
  if (!code) return;
  RGenerator generator;
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  if (function->GetRCode() && function->GetRCodeLen()) {
    bytes = reinterpret_cast<const uint8_t*>(function->GetRCode());
    length = function->GetRCodeLen();
  } else if (generator.CreateRealCode(*code)) {
    bytes = generator.GetCode();
    length = generator.GetCodeLen();
  }
  if (!bytes) {
    // The generator refuses code too long for a function value without an
    // error of its own (the function then runs as byte code); there is
    // nothing to write, which the caller learns as error 68.
    if (!engine->GetErrorStatus()) engine->ZelkError(ERR_TOO_LENGTH_CODE);
    return;
  }
  const char* name = FileNameArg(args[1]);
  FILE* file = CreateListingFile(engine, name);
  if (!file) return;
  const bool written = fwrite(bytes, 1, (size_t)length, file) == (size_t)length;
  if (fclose(file) != 0 || !written) engine->ZelkError(ERR_FILE_WRITE_ERROR, name);
}

// Zelk::PrintBCode(func): the listing with the source text, as text.
void ZelkPrintBCode(VarRegister& result, VarRegister* args, int, void* context) {
  VFunc* function = FunctionArg(args[0]);
  BCode* code = function ? CompiledCode(EngineOf(context), *function) : nullptr;
  if (!code) return;
  Buffer listing;
  code->Print(listing, function->GetData(), function->GetLen(), nullptr);
  result = listing.GetData();
}

// Zelk::GetCodeLen(func): the stored size of the byte code: its items,
// its line table and its constants.
void ZelkGetCodeLen(VarRegister& result, VarRegister* args, int, void* context) {
  VFunc* function = FunctionArg(args[0]);
  BCode* code = function ? CompiledCode(EngineOf(context), *function) : nullptr;
  if (!code) {
    result = 0;
    return;
  }
  result = (int)((int32_t)sizeof(CodeItem) * code->GetCodeLen() + (int32_t)sizeof(uint16_t) * code->GetDebugLen() +
                 ConstantsSize(*code));
}

// Zelk::GetRCodeLen(rfunc): the machine code (stored, or generated now)
// and the constants.
void ZelkGetRCodeLen(VarRegister& result, VarRegister* args, int, void* context) {
  VFunc* function = FunctionArg(args[0]);
  BCode* code = function ? CompiledCode(EngineOf(context), *function) : nullptr;
  if (!code) {
    result = 0;
    return;
  }
  int32_t native = 0;
  if (function->GetRCode()) {
    native = function->GetRCodeLen();
  } else {
    RGenerator generator;
    if (generator.CreateRealCode(*code)) native = generator.GetCodeLen();
  }
  result = (int)(native + ConstantsSize(*code));
}

// Whether an instruction of that opcode carries its operands in a second
// item, which the walk over the items must step over.
bool HasOperandItem(uint32_t opcode) { return IsTwoOperandCode(opcode) || opcode > BC_THREEOPERAND; }

// Zelk::GetCodeStat(func): instructions counted by opcode.
void ZelkGetCodeStat(VarRegister& result, VarRegister* args, int, void* context) {
  VFunc* function = FunctionArg(args[0]);
  BCode* code = function ? CompiledCode(EngineOf(context), *function) : nullptr;
  if (!code) return;
  Variable& counts = result.GetTemp();
  counts.Init(ZV_VECTOR, kBinaryCodeCount);
  Variable* elements = counts.GetArray();
  if (!elements) return;
  for (int32_t i = 0; i < (int32_t)kBinaryCodeCount; i++) elements[i] = 0;
  const CodeItem* items = code->GetCodeArray();
  for (int32_t i = 0; items && i < code->GetCodeLen(); i++) {
    const uint32_t opcode = items[i].Word & kOpcodeMask;
    if (opcode >= kBinaryCodeCount) continue;
    elements[opcode] = elements[opcode].GetLong() + 1;
    if (HasOperandItem(opcode)) i++;
  }
}

void ZelkCheckFunc(VarRegister& result, VarRegister* args, int, void* context) {
  Engine* engine = EngineOf(context);
  VFunc* function = FunctionArg(args[0]);
  if (!function) return;
  const char* saved = engine->GetFileNamePtr();
  engine->SetFileNamePtr(function->GetFileName());
  const int checked = engine->CheckFunction(*function);
  engine->SetFileNamePtr(saved);
  result = checked;
}

// Zelk::GetCodeName(int): only the bits of an instruction code name one;
// a number with break-point or higher bits is no opcode.
void ZelkGetCodeName(VarRegister& result, VarRegister* args, int, void*) {
  const int32_t code = args[0].GetVar().GetLongNumb();
  result = (code < 0 || code > (int32_t)kOpcodeMask) ? "UNKNOWN_COMMAND" : GetOpcodeName((uint32_t)code);
}

// ---------------------------------------------------------------- memory, disk and allocator

// Byte counts beyond what a script integer holds answer the largest one.
int ClampToInt(unsigned long long value) { return value > INT_MAX ? INT_MAX : (int)value; }

// Available memory as the kernel estimates it (free memory plus what it can
// reclaim without swapping); the free pages when it gives no estimate.
unsigned long long AvailableMemory() {
  unsigned long long kilobytes = 0;
  if (FILE* file = fopen("/proc/meminfo", "r")) {
    char line[128];
    bool found = false;
    while (!found && fgets(line, sizeof line, file)) found = sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
    fclose(file);
    if (found) return kilobytes * 1024ull;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? (unsigned long long)pages * (unsigned long long)pageSize : 0;
}

void ZelkGetFreeMem(VarRegister& result, VarRegister*, int, void*) { result = ClampToInt(AvailableMemory()); }

// Zelk::GetDiskFreeSpace(root): the bytes the caller may still use there.
void ZelkGetDiskFreeSpace(VarRegister& result, VarRegister* args, int, void*) {
  const char* root = ArgText(args[0]);
  if (!root) return;
  struct statvfs info;
  if (statvfs(ZkNativePath(root).c_str(), &info) != 0) return;
  result = (double)info.f_bavail * (double)info.f_frsize;
}

// Zelk::GetMemoryUsage(void): the C library's heap. Its statistics count
// the free chunks but not the used ones; the used blocks it can count are
// the blocks it mapped on their own.
void ZelkGetMemoryUsage(VarRegister& result, VarRegister*, int, void*) {
  const struct mallinfo2 heap = mallinfo2();
  Variable& usage = result.GetTemp();
  if (!Services().MakeInstance(usage, "MemoryUsage", nullptr, 0)) return;
  usage("UsedBlockNumber") = ClampToInt(heap.hblks);
  usage("UsedSize") = ClampToInt((unsigned long long)heap.uordblks + heap.hblkhd);
  usage("FreeBlockNumber") = ClampToInt((unsigned long long)heap.ordblks + heap.smblks);
  usage("FreeSize") = ClampToInt(heap.fordblks);
}

// Zelk::InitZelkAllocator(classes, region, page): a pool that exists
// already stays; one that cannot be laid out is not kept.
void ZelkInitZelkAllocator(VarRegister&, VarRegister* args, int, void*) {
  CreateProcessPool(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb());
}

// Zelk::UseZelkAllocator(boolean): without a pool the switch stays off.
void ZelkUseZelkAllocator(VarRegister&, VarRegister* args, int, void*) {
  const int on = ArgBoolean(args[0]);
  SetPooledAllocation(on && GetProcessPool() != nullptr);
}

void ZelkGetZelkAllocatorStat(VarRegister& result, VarRegister*, int, void*) {
  if (PageAllocator* pool = GetProcessPool()) pool->GetStat(*result.GetVar().FollowRefs());
}

// ---------------------------------------------------------------- version, system and UUIDs

void ZelkGetVersion(VarRegister& result, VarRegister*, int, void*) {
  Variable& version = result.GetTemp();
  version.Init(ZV_VECTOR, 7);
  Variable* elements = version.GetArray();
  if (!elements) return;
  elements[0] = 4;
  elements[1] = 62;
  elements[2] = 12;
  elements[3] = "I86";
  elements[4] = 32;
  elements[5] = 'r';
  elements[6] = 'a';
}

// Zelk::GetOSVersion(void): "name major.minor build (n) version" from the
// kernel's name, the first three numbers of its release and its version text.
void ZelkGetOSVersion(VarRegister& result, VarRegister*, int, void*) {
  struct utsname system;
  if (uname(&system) != 0) {
    result = "Unknown OS 0.0 build (0) ";
    return;
  }
  int major = 0, minor = 0, build = 0;
  sscanf(system.release, "%d.%d.%d", &major, &minor, &build);
  std::string text(strlen(system.sysname) + strlen(system.version) + 64, '\0');
  const int length = snprintf(&text[0], text.size(), "%s %d.%d build (%d) %s", system.sysname, major, minor,
                              build & 0xFFFF, system.version);
  text.resize(length > 0 ? (size_t)length : 0);
  result = text.c_str();
}

// A UUID value is the 16 bytes of a Windows GUID in memory: a 32-bit, two
// 16-bit fields (little-endian), then 8 bytes.
constexpr int32_t kUUIDSize = 16;
constexpr size_t kUUIDTextLength = 36;

void SetUUIDResult(VarRegister& result, const unsigned char* bytes) {
  Variable& value = result.GetTemp();
  value.Init(ZV_STRING, kUUIDSize);
  if (value.GetData()) memcpy(value.GetData(), bytes, kUUIDSize);
}

// Zelk::GetUUID(void): a random UUID (version 4, variant 1).
void ZelkGetUUID(VarRegister& result, VarRegister*, int, void*) {
  unsigned char bytes[kUUIDSize];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got <= 0) return;
    filled += (size_t)got;
  }
  bytes[7] = (unsigned char)((bytes[7] & 0x0F) | 0x40);  // high byte of the third field
  bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);
  SetUUIDResult(result, bytes);
}

// Zelk::UUIDToText(uuid): lower-case hexadecimal in the 8-4-4-4-12 form; a
// text that is not 16 bytes long is no UUID value and answers nothing.
void ZelkUUIDToText(VarRegister& result, VarRegister* args, int, void*) {
  int32_t length = 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(ArgText(args[0], length));
  if (!b || length != kUUIDSize) return;
  char text[kUUIDTextLength + 1];
  snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[3], b[2], b[1],
           b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  result = text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Zelk::UUIDFromText(text): the 8-4-4-4-12 form in either letter case;
// any other text is no UUID and answers nothing.
void ZelkUUIDFromText(VarRegister& result, VarRegister* args, int, void*) {
  int32_t length = 0;
  const char* text = ArgText(args[0], length);
  if (!text || length != (int32_t)kUUIDTextLength) return;
  // The text's digit pairs in writing order, and where each pair goes.
  static const int kBytePlace[kUUIDSize] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  unsigned char bytes[kUUIDSize];
  int pair = 0;
  for (size_t i = 0; i < kUUIDTextLength;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return;
      i++;
      continue;
    }
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return;
    bytes[kBytePlace[pair++]] = (unsigned char)(high * 16 + low);
    i += 2;
  }
  SetUUIDResult(result, bytes);
}

}  // namespace

// The code-dump, memory and machine methods of the system class.
extern const CFuncDef kZelkCodeFunctions[] = {
    // compiled code
    {ZelkSaveTree, "Zelk::SaveTree(refer sfunc, refer object String)"},
    {ZelkSaveTree, "Zelk::SaveTree(refer rfunc, refer object String)"},
    {ZelkSaveCode, "Zelk::SaveCode(refer sfunc, refer object String)"},
    {ZelkSaveCode, "Zelk::SaveCode(refer rfunc, refer object String)"},
    {ZelkSaveRCode, "Zelk::SaveRCode(refer rfunc, refer object String)"},
    {ZelkPrintBCode, "Zelk::PrintBCode(refer rfunc)"},
    {ZelkPrintBCode, "Zelk::PrintBCode(refer sfunc)"},
    {ZelkGetCodeLen, "Zelk::GetCodeLen(refer sfunc)"},
    {ZelkGetCodeLen, "Zelk::GetCodeLen(refer rfunc)"},
    {ZelkGetRCodeLen, "Zelk::GetRCodeLen(refer rfunc)"},
    {ZelkGetCodeStat, "Zelk::GetCodeStat(refer sfunc)"},
    {ZelkGetCodeStat, "Zelk::GetCodeStat(refer rfunc)"},
    {ZelkCheckFunc, "Zelk::CheckFunc(refer sfunc)"},
    {ZelkCheckFunc, "Zelk::CheckFunc(refer rfunc)"},
    {ZelkGetCodeName, "Zelk::GetCodeName(int)"},
    // memory, disk and allocator
    {ZelkGetFreeMem, "Zelk::GetFreeMem(void)"},
    {ZelkGetDiskFreeSpace, "Zelk::GetDiskFreeSpace(object String)"},
    {ZelkGetMemoryUsage, "Zelk::GetMemoryUsage(void)"},
    {ZelkInitZelkAllocator, "Zelk::InitZelkAllocator(int, int, int)"},
    {ZelkUseZelkAllocator, "Zelk::UseZelkAllocator(boolean)"},
    {ZelkGetZelkAllocatorStat, "Zelk::GetZelkAllocatorStat(void)"},
    // version, system and UUIDs
    {ZelkGetVersion, "Zelk::GetVersion(void)"},
    {ZelkGetOSVersion, "Zelk::GetOSVersion(void)"},
    {ZelkGetUUID, "Zelk::GetUUID(void)"},
    {ZelkUUIDToText, "Zelk::UUIDToText(object String)"},
    {ZelkUUIDFromText, "Zelk::UUIDFromText(object String)"},
    {nullptr, nullptr},
};
