// What every handler of the grammarkit extension shares: the module handle
// behind its error base, the error reporter, the look-up of the native
// partner of a handler's script object, the creation and destruction of
// partners, the publication of named constants, and the result helpers.
//
// Each script object of the five classes (LexScanner, LexFilter,
// SymbolTable, ShiftReduce, ShiftReduceEngine) is joined to one native
// partner derived from ZelkAss: the object's association ID is the
// partner's address, and the partner knows its object only by ID, so a
// handler reaches the partner in one read and a partner can always ask
// whether its object still lives. Partners of derived classes (LexFilter,
// ShiftReduceEngine) derive from their base class's partner, so the base
// class's handlers work on them unchanged.
//
// The engine reports failures by throwing exception_base objects; every
// handler catches them (GrammarkitFrame) and hands their text to
// ReportParserError under its class's local code, so no exception leaves a
// handler.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "ConstSymTable.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZObject.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "ZelkJoin.h"
#include "ZelkResults.h"
#include "exception_base.h"
#include "string_t.h"

// The local codes of the module's error table.
enum : int32_t {
  LEX_SCANNER_ERROR = 0,
  LEX_FILTER_ERROR = 1,
  SHIFT_REDUCE_ENGINE_ERROR = 2,
  SHIFT_REDUCE_ERROR = 3,
  SYM_TABLE_ERROR = 4,
};

// The words errors 43 name the classes by.
extern const char kLexScannerWord[];
extern const char kLexFilterWord[];
extern const char kSymbolTableWord[];
extern const char kShiftReduceWord[];
extern const char kShiftReduceEngineWord[];

// The handle the loader gave this library, the key of its error base.
HMODULE GrammarkitModule();

// Raises the script error base + code with the text; while the module has
// no error base (the run time answers 0xFFFF) it writes the debugger line
// "Lex scanner/parser error: %s\r\n", cut to 80 characters, instead.
void ReportParserError(int32_t code, const char* text);

// The script object of a register: an instance itself, or the instance a
// pointer or reference leads to; anything else reports error 40 and then
// error 43 with the word, and gives null.
ZObject* HandlerObject(VarRegister& reg, const char* word);

// The joined partner of the register's object as a T, or null after error
// 43 with the word (error 40 first for a value that is no object).
ZelkAss* JoinedPartner(VarRegister& reg, const char* word);
template <class T>
T* PartnerOf(VarRegister& reg, const char* word) {
  return ZkPartnerOf<T>(reg, word);
}

// The method's own object: the last argument register.
inline VarRegister& This(VarRegister* args, int count) { return args[count - 1]; }

// Joins a new partner to the value the register designates. A partner this
// module joined to the object before is deleted first, so an object whose
// constructors run _Init twice (a derived class's and its base's) keeps one
// partner and leaks none. False (and the partner deleted) when there is no
// value to join.
bool JoinPartner(VarRegister& reg, ZelkAss* partner, void* context);

// Breaks the join of the register's object and deletes its partner.
void DestroyPartner(VarRegister& reg, const char* word);

// Publishes the constants of the table into the interpreter, in definition
// order: a constant already defined with the same value is left alone,
// every other is (re)defined. Names come from rules texts and images, so
// they are checked first: when one of them is no plain identifier of the
// language nothing is defined and the error is reported under the code.
void PublishConstants(const ConstSymTable& constants, Processor* processor, int32_t code);

// The processor a handler was called on.
Processor* HandlerProcessor(void* context);

// The bytes of a String argument as an engine text (empty for no text).
string_t<char> TextArgument(VarRegister& reg);

// Runs the work and turns an engine exception into the module's error
// under the code, so that it never leaves the handler.
template <class F>
void GrammarkitFrame(int32_t code, F&& work) {
  try {
    work();
  } catch (exception_base& e) {
    ReportParserError(code, e.GetMessageText());
  }
}
