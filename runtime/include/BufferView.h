// The bytes of a Buffer object for native code of extensions.
//
// A Buffer's memory belongs to its native object; the script fields
// `Address` and `Len` only report it to scripts, which may write anything
// into them. Native code that works on a Buffer's bytes asks the run time
// instead, which answers from the native object joined to the script object.
#pragma once

#include <stdint.h>

class Variable;

enum ZkBufferState : int {
  kNotABuffer = -1,        // the value is no object of Buffer or of a class derived from it
  kBufferDisconnected = 0, // a Buffer without usable memory now
  kBufferConnected = 1,    // *address and *length hold its bytes
};

// Follows pointers and references to the object. For a connected Buffer,
// the view's first byte and the number of bytes that may be touched now.
ZkBufferState ZkBufferBytes(Variable& value, uint8_t** address, int32_t* length);
