// What the request executor and the notifications share: reading a
// request's elements, finding the processor of another script thread and
// its connector window, and the time limit of a carry-over.
#pragma once

#include <stdint.h>

#include <windows.h>

class Processor;
class Variable;

namespace debugcarry {

// The elements of a Vector, or of an object that behaves as one, after
// pointers and references; false for anything else.
bool Elements(Variable& value, Variable*& items, int32_t& count);
// An element's integer when it is a number, else 0: reading a request
// never records an error of its own on the processor.
int32_t Number(const Variable& value);
// A boolean element's truth; false with isBoolean 0 for any other value.
bool BooleanArgument(const Variable& value, int& isBoolean);
// The processor registered for the thread (the main one or a listed one).
Processor* FindProcessor(uint32_t threadID);
// The connector window of that processor's communicator, or 0.
HWND ConnectorWindow(Processor* processor);
DWORD Limit();

}  // namespace debugcarry
