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
// A boolean element's truth; false with isBoolean 0 for any other value.
bool BooleanArgument(const Variable& value, int& isBoolean);
// The processor registered for the thread (the main one or a listed one).
Processor* FindProcessor(uint32_t threadID);
// The connector window of that processor's communicator, or 0.
HWND ConnectorWindow(Processor* processor);
DWORD Limit();

}  // namespace debugcarry
