// What the class `ParseTree` (PARSETREE.cpp) and the source formatter
// `Zelk::FormatCode` (FORMATCODE.cpp) share: both take a script function's
// source through the processor's source hook and parse it with the
// compiler's statement parser, names and `#define` lines kept as written.
#pragma once

#include "VarRegister.h"
#include "Variable.h"

class Engine;
class Tree;

// Parses the text of a function value (sfunc or rfunc) into the root, a
// CMD_BLOCK node. While it parses, the engine's file name and the lexer's
// first line are those the function was read from, so that messages point
// into its source; the file name is put back afterwards. False when the
// source hook refused the text: the root is then left as it was. Parse
// errors are recorded on the engine as usual.
bool ParseFunctionSource(Engine* engine, Variable& function, Tree& root);

// Nodes one walk over a parse tree or a ParseTree object may nest, one
// inside the other. The parsers bound statements and brackets but not a
// chain of binary operators; deeper walks stop with error 61 instead of
// exhausting the native stack, and a ParseTree that a script made to
// contain itself ends there too.
enum : int32_t { kMaxTreeWalkDepth = 4096 };

// Zelk::FormatCode with every signature it is bound under; the answer has
// the type of the first argument.
void FormatCode(VarRegister& result, VarRegister* args, int count, void* context);
