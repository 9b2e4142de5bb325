// The binding records of the extension's classes, each class's in its own
// handler file, joined in this order into the one table the run time reads.
#pragma once

#include "ZelkBind.h"

constexpr int kLexScannerBindingCount = 32;
constexpr int kLexFilterBindingCount = 2;
constexpr int kSymbolTableBindingCount = 7;
constexpr int kShiftReduceBindingCount = 18;
constexpr int kShiftReduceEngineBindingCount = 4;

extern const CFuncDef kLexScannerBindings[kLexScannerBindingCount];
extern const CFuncDef kLexFilterBindings[kLexFilterBindingCount];
extern const CFuncDef kSymbolTableBindings[kSymbolTableBindingCount];
extern const CFuncDef kShiftReduceBindings[kShiftReduceBindingCount];
extern const CFuncDef kShiftReduceEngineBindings[kShiftReduceEngineBindingCount];

// Tokenize is a LexScanner method that lives with the token streams.
void TokenizeHandler(VarRegister& result, VarRegister* args, int count, void* context);
