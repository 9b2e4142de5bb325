// libFuzzer target of the grammarkit extension's two image readers as
// scripts reach them: LexScanner::UnSerializeCPPClass and
// ShiftReduce::UnSerializeCPPClass, each followed by the publication of the
// constants the image names. The first byte picks the reader ('L' or 'P');
// the rest is the image. Damaged images must be refused without reading out
// of bounds, and no name in them may define or run anything but a plain
// constant.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "GrammarkitBindings.h"
#include "Owner.h"
#include "Processor.h"
#include "QuietEngine.h"
#include "VarRegister.h"
#include "ZVConnect.h"

namespace {

class QuietProcessor : public Processor {
 public:
  explicit QuietProcessor(ZVConnect* registry) : Processor(registry) {}
  void ErrorOutput(const char*) override {}
  void DataOutput(const char*) override {}
};

QuietProcessor* P = nullptr;

const CFuncDef* Find(const CFuncDef* table, int count, const char* signature) {
  for (int i = 0; i < count; ++i)
    if (strcmp(table[i].Signature, signature) == 0) return &table[i];
  return nullptr;
}

void Read(const char* className, const CFuncDef* restore, const CFuncDef* destroy, const uint8_t* data, size_t size) {
  Variable object;
  P->MakeInstance(object, className, nullptr, 0);
  if (object.GetType() != ZV_OBJECT) return;
  Variable image = InputString(data, size);
  VarRegister args[2] = {VarRegister(&image), VarRegister(&object)};
  VarRegister result;
  restore->Handler(result, args, 2, static_cast<Engine*>(P));
  P->ClearErrorStatus();
  destroy->Handler(result, &args[1], 1, static_cast<Engine*>(P));
  P->ClearErrorStatus();
  result.Clear();
  image.Clear();
  object.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Owner::SetIniFileName("/nonexistent/zelk-fuzz.ini");
  P = new QuietProcessor(new ZVConnect);
  VarRegister result;
  P->RunFunction(result, "class LexScanner {}; class ShiftReduce { lex; }; class LexToken { id; val; };", nullptr, 0);
  result.Clear();
  P->ClearErrorStatus();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLargestInput) return 0;
  static const CFuncDef* lexRestore =
      Find(kLexScannerBindings, kLexScannerBindingCount, "LexScanner::UnSerializeCPPClass(refer object String)");
  static const CFuncDef* lexDestroy = Find(kLexScannerBindings, kLexScannerBindingCount, "LexScanner::~LexScanner(void)");
  static const CFuncDef* parserRestore =
      Find(kShiftReduceBindings, kShiftReduceBindingCount, "ShiftReduce::UnSerializeCPPClass(refer object String)");
  static const CFuncDef* parserDestroy =
      Find(kShiftReduceBindings, kShiftReduceBindingCount, "ShiftReduce::~ShiftReduce(void)");
  if (data[0] == 'P')
    Read("ShiftReduce", parserRestore, parserDestroy, data + 1, size - 1);
  else
    Read("LexScanner", lexRestore, lexDestroy, data + 1, size - 1);
  return 0;
}
