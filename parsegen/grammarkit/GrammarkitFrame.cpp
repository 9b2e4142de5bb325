/*
 * Gives the handlers their common steps: finding the native partner behind a register, joining or
 * deleting it, and passing failures on as script errors. JoinPartner takes ownership of the
 * partner it is handed, and DestroyPartner ends that ownership by breaking the join and then
 * deleting.
 */
#include "GrammarkitFrame.h"

#include <stdio.h>
#include <string.h>

#include "Owner.h"
#include "ZVConnect.h"

const char kLexScannerWord[] = "LexScanner";
const char kLexFilterWord[] = "LexFilter";
const char kSymbolTableWord[] = "SymbolTable";
const char kShiftReduceWord[] = "ZShiftReduce";
const char kShiftReduceEngineWord[] = "ZShiftReduceEngine";

namespace {

HMODULE ModuleHandle = 0;

// The debugger line is at most this many characters.
const size_t kDebugLineMax = 80;

// Text for names refused by PublishConstants; the name is cut so that the
// message stays one readable line.
const char kBadConstantName[] = "Wrong constant name '%.40s' in the tables: nothing published.";

}  // namespace

HMODULE GrammarkitModule() {
  // A lookup that fails leaves the handle null, so the next call tries again.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("grammarkit");
  return ModuleHandle;
}

void ReportParserError(int32_t code, const char* text) {
  Owner* owner = GetOwner();
  // Without an owner the base is 0 and the bare local code is raised; only 0xFFFF leads to the
  // debugger line.
  uint16_t base = owner ? owner->GetErrorOffset(GrammarkitModule()) : 0;
  if (base != 0xFFFF) {
    ZelkError(base + code, text ? text : "");
    return;
  }
  char line[kDebugLineMax + 1];
  // The prefix takes 26 characters, so up to 52 characters of text fit together with the line
  // break.
  snprintf(line, sizeof line, "Lex scanner/parser error: %s\r\n", text ? text : "");
  OutputDebugStringA(line);
}


ZObject* HandlerObject(VarRegister& reg, const char* word) { return ZkHandlerObject(reg, word); }

ZelkAss* JoinedPartner(VarRegister& reg, const char* word) { return ZkJoinedPartner(reg, word); }

bool JoinPartner(VarRegister& reg, ZelkAss* partner, void* context) {
  Variable& value = reg.GetVar();
  const uint16_t type = value.GetType();
  ZObject* object = type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER)) ? value.GetZObject() : nullptr;
  if (!object) {
    // The partner is gone once false is returned; callers must not use or delete it.
    delete partner;
    return false;
  }
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  partner->Join(&value, context);
  return true;
}

void DestroyPartner(VarRegister& reg, const char* word) {
  // A copy of an object never has a partner (a copy of a native side is
  // never joined): there is nothing to destroy and nothing to report.
  Variable& value = reg.GetVar();
  const uint16_t type = value.GetType();
  ZObject* object = type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER)) ? value.GetZObject() : nullptr;
  // Leaving here on an association ID of 0 avoids the error JoinedPartner would report.
  if (object && !object->GetAssID()) return;
  ZelkAss* partner = JoinedPartner(reg, word);
  if (!partner) return;
  partner->BreakJoint();
  delete partner;
}

void PublishConstants(const ConstSymTable& constants, Processor* processor, int32_t code) {
  if (!processor) return;
  const int32_t n = constants.ItemCount();
  // All names are checked before the first definition, so a bad third name also keeps the first
  // two from being defined.
  for (int32_t i = 0; i < n; ++i) {
    const CHashTableItem* item = constants.ItemAt(i);
    if (!item->Key || !Processor::IsConstantName(item->Key)) {
      char text[128];
      snprintf(text, sizeof text, kBadConstantName, item->Key ? item->Key : "");
      ReportParserError(code, text);
      return;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const CHashTableItem* item = constants.ItemAt(i);
    int32_t known = 0;
    if (processor->GetIntConst(item->Key, known) && known == item->value) continue;
    processor->DefineIntConst(item->Key, item->value);
  }
}

// The context must have been passed as an Engine pointer, because the static_cast from void cannot
// check it. The result is null when that engine is no Processor.
Processor* HandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

// Returns a separate copy, so callers may change the text without touching the script's String.
string_t<char> TextArgument(VarRegister& reg) {
  Variable& value = Designated(reg);
  const char* data = value.GetData();
  int32_t length = value.GetLen();
  string_t<char> text;
  if (data && length > 0) text.Append(data, length);
  return text;
}

