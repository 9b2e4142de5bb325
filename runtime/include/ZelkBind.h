// ZelkBind: the records by which the built-in library, extension libraries
// and hosts declare what scripts may call natively.
//
// Binding is data: a table of CFuncDef records pairs each native handler
// with a signature in the language's own syntax, and the engine parses every
// signature to decide where the handler goes and which arguments it takes:
//
//   "Sum(int, int)"                        a global function
//   "Matrix::SetRow(refer object Vector, int)"  a method (a constructor when
//                                          the method bears the class name)
//   "Matrix::Matrix(copy)"                 the copy constructor
//   "Matrix::~Matrix(void)"                the destructor
//   "Matrix::Size"                         the value of an existing class member
//   "Version"                              a new global, taking any arguments
//
// Parameters are the type words "void", "empty", "char", "int", "float",
// "double", "number", "sfunc", "rfunc", "cfunc", "func", "any", "boolean",
// "...", "copy", "object" Class, "pointer" type and "refer" type; "refer"
// passes the argument by reference. Several records may share one handler.
//
// CFuncComments records attach documentation to what is bound, by the same
// signature texts; a signature "class Name" attaches a class comment.
//
// Tables handed to a loader end with a record whose handler (or signature) is
// null; the engine's entry points take the count of records instead.
#pragma once

#include "Variable.h"

// One binding record.
struct CFuncDef {
  ZelkHandler Handler;    // receives result, arguments (a method's object last), count, engine
  const char* Signature;  // where and how the handler is bound
};

// One comment record.
struct CFuncComments {
  const char* Signature;  // the bound function, or "class Name"
  const char* Comment;    // the text to attach; null skips the record
};
