// The serialization and packing entry points: eleven methods of the system
// class `Zelk` and two of `String`, bound as one table after every other
// class of the built-in library exists.
//
// Each handler hands its arguments to the value operation of the stored
// forms (VarSerial, VarPack, VarRC5) and puts the answer in the result
// register; the formats, their checks and their error codes are those
// operations' own. What the handlers add is only what the script interface
// promises beyond them: file names converted as the run time converts every
// file name, and block sizes that a script can step through a string with.
#include <stdint.h>

#include "Engine.h"
#include "LibArgs.h"
#include "MemBuffer.h"
#include "Packing.h"
#include "RC5.h"
#include "Register.h"
#include "SysServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "platform/winfile.h"

extern const CFuncDef kSerializationFunctions[];
extern const int kSerializationFunctionCount;

namespace {

// A block holds at least its header, one type word and its check value; a
// stated total below that is no block (and would never advance a script
// that steps from block to block).
constexpr int32_t kSmallestBlock = 13;
// Header and check value around the record of a block.
constexpr int32_t kBlockOverhead = 11;

// The file name of a BaseString argument in the run time's form. A name too
// long for it is error 65 with the name (in native form), as for a file that cannot be
// opened: cut, it would name another file.
bool FileNameArgument(VarRegister& arg, char (&path)[kFileNameLimit + 1]) {
  if (ConvertFileName(path, ArgTarget(arg))) return true;
  Variable scratch;
  int length = 0;
  const char* name = ConvertParamToString(scratch, arg, length, 0);
  ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(name ? name : "").c_str());
  return false;
}

// ---------------------------------------------------------------- serialized values

// Zelk::Serialize(refer any)
void ZelkSerialize(VarRegister& result, VarRegister* args, int, void*) {
  VarSerial::Serialize(ArgTarget(args[0]), result.GetTemp());
}

// Zelk::SerializeToFile(refer any, refer object BaseString)
void ZelkSerializeToFile(VarRegister& result, VarRegister* args, int, void*) {
  char path[kFileNameLimit + 1];
  bool written = FileNameArgument(args[1], path) && VarSerial::SerializeToFile(ArgTarget(args[0]), path);
  result.SetBool(written);
}

// Zelk::IsSerialized(refer object String)
void ZelkIsSerialized(VarRegister& result, VarRegister* args, int, void*) {
  result.SetBool(VarSerial::IsSerialized(ArgTarget(args[0])));
}

// Zelk::UnSerialize(refer object String)
// The value is read into a variable of this call and only then moved into
// the result: the hooks that restore native state (UnSerializeCPPClass) run
// while it is read, as methods on the value, and the result register lies
// where the method call places its own registers.
void ZelkUnSerialize(VarRegister& result, VarRegister* args, int, void*) {
  Variable value;
  VarSerial::UnSerialize(value, ArgTarget(args[0]), 0);
  result.GetTemp().Move(value);
}

// Zelk::UnSerializeFromFile(refer object BaseString)
void ZelkUnSerializeFromFile(VarRegister& result, VarRegister* args, int, void*) {
  char path[kFileNameLimit + 1];
  if (!FileNameArgument(args[0], path)) return;
  Variable value;
  VarSerial::UnSerializeFromFile(value, path);
  result.GetTemp().Move(value);
}

// String::Getv(int): the object is the string that holds the blocks.
void StringGetv(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* text = MethodObject(args, count);
  if (!text) return;
  VarSerial::UnSerialize(result.GetTemp(), *text, ArgValue(args[0]).GetLongNumb());
}

// String::GetvSize(int): a stated total that does not fit the bytes after
// the offset answers -1 like a missing block, so that the answer is always a
// step to a next block inside the string.
void StringGetvSize(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* text = MethodObject(args, count);
  int32_t offset = ArgValue(args[0]).GetLongNumb();
  int32_t size = text ? VarSerial::GetSerializedBlockSize(*text, offset) : -1;
  if (size >= 0 && (size < kSmallestBlock || (int64_t)offset + size > (int64_t)text->GetLen())) size = -1;
  result = (int)size;
}

// Zelk::GetSerializedSize(refer any): the bytes of the whole block, header
// and check value included, as Serialize would make it.
void ZelkGetSerializedSize(VarRegister& result, VarRegister* args, int, void*) {
  int32_t record = VarSerial::SerializeSize(ArgTarget(args[0]));
  result = (int)(record < 0 || record > INT32_MAX - kBlockOverhead ? -1 : record + kBlockOverhead);
}

// ---------------------------------------------------------------- packed values

// Zelk::Compress(refer any)
void ZelkCompress(VarRegister& result, VarRegister* args, int, void*) {
  VarPack::LZWComp(ArgTarget(args[0]), result.GetTemp());
}

// Zelk::IsCompressed(refer object String)
void ZelkIsCompressed(VarRegister& result, VarRegister* args, int, void*) {
  result.SetBool(VarPack::IsCompressed(ArgTarget(args[0])));
}

// Zelk::Decompress(refer object String)
void ZelkDecompress(VarRegister& result, VarRegister* args, int, void*) {
  VarPack::LZWDecomp(result.GetTemp(), ArgTarget(args[0]));
}

// ---------------------------------------------------------------- encoded values

// Zelk::Encode(refer any, refer object String): the ordinary mode, in which
// text is enciphered as it stands and every other value packed first.
void ZelkEncode(VarRegister& result, VarRegister* args, int, void*) {
  VarRC5::Rc5Encode(ArgTarget(args[0]), result.GetTemp(), ArgTarget(args[1]), 0);
}

// Zelk::Decode(refer object String, refer object String)
void ZelkDecode(VarRegister& result, VarRegister* args, int, void*) {
  VarRC5::Rc5Decode(result.GetTemp(), ArgTarget(args[0]), ArgTarget(args[1]));
}

}  // namespace

const CFuncDef kSerializationFunctions[] = {
    {ZelkSerialize, "Zelk::Serialize(refer any)"},
    {ZelkSerializeToFile, "Zelk::SerializeToFile(refer any, refer object BaseString)"},
    {ZelkIsSerialized, "Zelk::IsSerialized(refer object String)"},
    {ZelkUnSerialize, "Zelk::UnSerialize(refer object String)"},
    {ZelkUnSerializeFromFile, "Zelk::UnSerializeFromFile(refer object BaseString)"},
    {StringGetv, "String::Getv(int)"},
    {StringGetvSize, "String::GetvSize(int)"},
    {ZelkCompress, "Zelk::Compress(refer any)"},
    {ZelkIsCompressed, "Zelk::IsCompressed(refer object String)"},
    {ZelkDecompress, "Zelk::Decompress(refer object String)"},
    {ZelkGetSerializedSize, "Zelk::GetSerializedSize(refer any)"},
    {ZelkEncode, "Zelk::Encode(refer any, refer object String)"},
    {ZelkDecode, "Zelk::Decode(refer object String, refer object String)"},
    {nullptr, nullptr},
};
const int kSerializationFunctionCount =
    (int)(sizeof kSerializationFunctions / sizeof kSerializationFunctions[0]) - 1;

void RegisterSerializationFunctions(Engine* engine) {
  engine->SetCFunction(kSerializationFunctions, kSerializationFunctionCount);
}
