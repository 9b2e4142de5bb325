// Growable buffers: the run time's scratch space for building text and binary
// data (error messages, listings, serialized blocks, parameter words).
//
// A `Buffer` is a heap block with a capacity and a used length. Text
// operations keep a zero byte after the used bytes, so the data doubles as a C
// string and can be handed on without copying. Growth is in large steps (at
// least 4096 bytes or a twentieth of the capacity) because buffers are filled
// a little at a time, and a failed allocation never reports: the data is simply
// not added and the buffer stays as it was, since the buffers are used while
// reporting errors, including the out-of-memory error itself.
//
// `IntBuffer` and `LongBuffer` count 16-bit and 32-bit items in one `Buffer`;
// `Stack` is a byte stack without a terminator. All memory comes from the
// run-time heap so that blocks can pass between modules.
#pragma once

#include <stdint.h>

class Buffer {
 public:
  Buffer();                      // capacity 128
  explicit Buffer(int32_t size); // capacity = size (1 when 0); 0 when the heap fails
  ~Buffer();

  // A buffer owns its block; copies would free it twice.
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Length 0, data[0] = 0; the block is kept.
  void Clear();
  // Releases the block: data null, capacity and length 0.
  void Free();
  // Capacity := size (0 frees). Allocating a block for a buffer that had none
  // sets the length to 0; shrinking below the length clamps the length so
  // that the terminator stays inside the block. Returns 1, or 0 when the
  // heap failed (the buffer is then unchanged).
  int SetSize(int32_t size);
  // n below the capacity: length := n and data[n] = 0. Otherwise the
  // capacity grows to n and the length stays.
  void SetLen(int32_t n);

  // Appending. Each returns the new length, except that appending 0 bytes
  // returns 0 and changes nothing.
  int32_t AddData(const char* bytes, int32_t n);
  int32_t AddData(const char* text);            // a C string, without its terminator
  int32_t AddData(const unsigned short* text);  // zero-ended UTF-16, 2 bytes a character
  int32_t AddData(const Buffer& other);         // the other's used bytes
  int32_t AddData(char c);
  // Appends the byte n times; n <= 0 appends nothing and returns the length.
  int32_t AppendData(char c, int32_t n);
  int32_t PrintInt(int value);
  // Appends printf-formatted text. `hint` is the most bytes the caller
  // expects the format to produce; the buffer grows to hold the text even
  // when the hint was too small. Returns the new length.
  int32_t Printf(int hint, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // The used bytes, zero-terminated; an empty string when there is no block.
  char* GetData() const { return Data ? Data : &Empty; }
  int32_t GetLen() const { return Len; }
  int32_t GetSize() const { return Size; }

 private:
  friend class IntBuffer;
  friend class LongBuffer;

  // Makes room for `room` more bytes plus the terminator by the growth rule;
  // `withRoom` false leaves the room term out of the new capacity (single
  // bytes). Returns whether the room is there afterwards.
  bool Grow(int32_t room, bool withRoom = true);
  bool Resize(int32_t size);

  char* Data;    // the block on the run-time heap, or null
  int32_t Size;  // capacity of the block in bytes
  int32_t Len;   // bytes in use; text operations keep Data[Len] == 0

  static char Empty;
};

// 16-bit items in a Buffer of 2 bytes per item.
class IntBuffer {
 public:
  explicit IntBuffer(int32_t count = 256);
  // Appends an item at the next even byte position; returns the item count.
  int32_t AddData(unsigned short item);
  int32_t GetLen() const { return Bytes.Len / 2; }
  int SetSize(int32_t count) { return Bytes.SetSize(2 * count); }
  void Clear() { Bytes.Clear(); }
  unsigned short* GetData() const { return (unsigned short*)Bytes.GetData(); }
  // The bytes underneath, for callers that mix items with other data.
  Buffer& GetBuffer() { return Bytes; }

 private:
  Buffer Bytes;
};

// 32-bit items in a Buffer of 4 bytes per item.
class LongBuffer {
 public:
  explicit LongBuffer(int32_t count = 256);
  // Appends an item at the next multiple of 4; returns the item count.
  int32_t AddData(uint32_t item);
  int32_t GetLen() const { return Bytes.Len / 4; }
  int SetSize(int32_t count) { return Bytes.SetSize(4 * count); }
  void Clear() { Bytes.Clear(); }
  uint32_t* GetData() const { return (uint32_t*)Bytes.GetData(); }
  // The bytes underneath, for callers that mix items with other data.
  Buffer& GetBuffer() { return Bytes; }

 private:
  Buffer Bytes;
};

// A byte stack; its block grows by at least 4096 bytes when full.
class Stack {
 public:
  explicit Stack(int32_t size = 256);  // capacity = size (1 when 0)
  ~Stack();
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  void Push(char c);
  // The top byte, removed; 0 when the stack is empty.
  char Pop();
  void Clear() { Len = 0; }
  int32_t GetLen() const { return Len; }

 private:
  char* Data;    // the block on the run-time heap, or null
  int32_t Size;  // recorded capacity in bytes (never above the block's size)
  int32_t Len;   // bytes on the stack
};
