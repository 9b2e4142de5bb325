// LibArgs: how a built-in native handler reads its arguments.
//
// Every handler of the built-in library receives (result, args, count,
// context), with a method's object as the last argument. The readers below
// are the one place that knows the conventions that go with that shape: which
// value an argument register stands for, when pointers and references are
// followed, where the text of a string argument lives, and how a `boolean`
// argument that the signature leaves unchecked is verified. Handlers of every
// built-in class use them, so that all classes read their arguments alike.
#pragma once

#include <stdint.h>

#include "VarRegister.h"
#include "Variable.h"
#include "ZelkArgs.h"

class Engine;
class Processor;

// The value an argument register stands for: the value it designates, or
// else its own value. A pointer or reference in it is not followed.
inline Variable& ArgValue(VarRegister& arg) { return arg.GetVar(); }

// The value of a `refer` argument or of a method's object: a pointer or a
// reference (through chains of them) is followed to the value it designates.
inline Variable& ArgTarget(VarRegister& arg) { return *arg.GetVar().FollowIndirect(); }

// The object of a method: the last argument, followed to its target. Null
// (without a report) when there are no arguments at all.
inline Variable* MethodObject(VarRegister* args, int count) {
  return count > 0 ? &ArgTarget(args[count - 1]) : nullptr;
}

// The object of a method of a class with native state: the last argument,
// which must be (or designate) an instance. Anything else is error 40 and null.
Variable* InstanceObject(VarRegister* args, int count);

// The engine a handler runs on: the context it is given.
inline Engine* EngineOf(void* context) { return static_cast<Engine*>(context); }
// The same engine as a processor; null for an engine that is none.
Processor* ProcessorOf(void* context);

// The text of a string argument, and its length in bytes: the heap string
// of a String, sfunc or rfunc value, the string part of an instance, the
// text of what a pointer or reference designates. Any other value, or an
// instance without a string part, gives no text (null) and length 0.
const char* ArgText(const Variable& value, int32_t& length);
inline const char* ArgText(VarRegister& arg, int32_t& length) { return ArgText(arg.GetVar(), length); }
inline const char* ArgText(VarRegister& arg) {
  int32_t length;
  return ArgText(arg.GetVar(), length);
}

// Whether a value (as it is, not followed) reads as a String: a String, a
// function value (whose class derives from String), or an instance of a
// class derived from String.
bool IsStringLike(const Variable& value);

// A `boolean` argument: its value when it is of type boolean; any other type
// is error 73 and counts as FALSE, and the handler goes on.
int ArgBoolean(VarRegister& arg);

// `BaseString` arguments, read as 8-bit or as UTF-16 text:
// ConvertParamToString and ConvertParamToWString (ZelkArgs.h).
