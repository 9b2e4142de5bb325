// MemBuffer: the byte window through which values are serialized, and the
// serializer's entry points.
//
// A serialized block is written and read through a MemBuffer so that the same
// code serves a block in memory and a memory-mapped file. The window knows
// the bytes the block may use (Size) and a position; every request is
// checked against Size, and a request that would reach past it answers null
// instead of an address, so a damaged length can never make the reader or
// the writer touch memory outside the block.
//
// The memory variant adds offsets to its data pointer and is always whole.
// MappedFileBuffer maps views of at least 1 MB of a file and moves the view
// when a request falls outside it, so an address it answered stays valid
// only until the next request.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <windows.h>

class Variable;
class VarClass;

class MemBuffer {
 public:
  MemBuffer(void* data, int32_t size) : Data(static_cast<unsigned char*>(data)), Size(size < 0 ? 0 : size), Position(0) {}
  MemBuffer(const MemBuffer&) = delete;
  MemBuffer& operator=(const MemBuffer&) = delete;
  virtual ~MemBuffer() {}

  // ---- virtual operations, in slot order
  // The address of the n bytes at the position, which then advances by n;
  // null (position unchanged) when they do not lie inside the block.
  virtual unsigned char* Reserve(int32_t n);
  // The address of n bytes at an offset from the start; null when they do
  // not lie inside the block. The position does not change.
  virtual unsigned char* At(int32_t offset, int32_t n);
  virtual void SetPosition(int32_t position) { Position = position; }
  // Whether the whole block is addressable at once (from At(0, size)).
  virtual int IsWhole() { return 1; }

  int32_t GetPosition() const { return Position; }
  int32_t GetSize() const { return Size; }
  // Bytes between the position and the end of the block (0 past the end).
  int32_t Left() const { return Position < Size ? Size - Position : 0; }

 protected:
  // Whether [offset, offset + n) lies inside the block.
  bool Inside(int32_t offset, int32_t n) const {
    return offset >= 0 && n >= 0 && (int64_t)offset + n <= (int64_t)Size;
  }

  unsigned char* Data;  // the block (memory variant) or the current view (file variant)
  int32_t Size;         // bytes the block may use
  int32_t Position;     // offset of the next Reserve
};

// A file seen through memory-mapped views. A view that cannot be mapped is
// an error (error 1) and the request answers null: the serializer then fails
// instead of writing into memory that never reaches the file.
class MappedFileBuffer : public MemBuffer {
  // Data holds the current view (null when none), Size the file size
  // (reading) or the block size (writing).
 public:
  enum : int32_t { kMinView = 1048576 };  // bytes of the smallest view

  // For reading: the file must exist; it is opened read-only, so read-only
  // files can be read. Size is the file size (0 when the file could not be
  // opened, after error 65 with the path).
  explicit MappedFileBuffer(const char* path);
  // For writing a block of the size: the file is created when missing and
  // set to exactly that size, so bytes of an earlier, longer content do not
  // remain behind the block.
  MappedFileBuffer(const char* path, int32_t size);
  ~MappedFileBuffer() override;

  unsigned char* Reserve(int32_t n) override;
  unsigned char* At(int32_t offset, int32_t n) override;
  // Only records the position: the view follows at the next request.
  void SetPosition(int32_t position) override { Position = position; }
  int IsWhole() override { return Data != nullptr && ViewOffset == 0 && ViewLength == Size; }

  // Whether the file is open and mapped (a first view could be made).
  int IsMapped() const { return Mapping != 0 && Data != nullptr; }
  // Whether opening failed because the file does not exist or cannot be
  // opened (as opposed to an empty file, which opens but has nothing to map).
  int OpenFailed() const { return File == INVALID_HANDLE_VALUE; }

 private:
  void Open(const char* path, bool write, int32_t size);
  // Maps the view that holds [offset, offset + n); false after error 1.
  bool MapView(int32_t offset, int32_t n);
  void ReleaseView();

  HANDLE File;                  // the file, or INVALID_HANDLE_VALUE
  HANDLE Mapping;               // the file mapping, or 0
  int32_t ViewOffset;           // file offset of the view, a multiple of the allocation granularity
  int32_t ViewLength;           // bytes mapped
  bool Writable;                // opened for writing
};

// The serializer of values into blocks of the form "ZKS20" (the older form
// "ZKSER" is read, never written). Every function answers 1 for success and
// 0 for failure unless said otherwise; failures are reported through
// ZelkError. The functions take the value as their first argument.
class VarSerial {
 public:
  // out becomes a String holding the block of the value.
  static int Serialize(Variable& value, Variable& out);
  // Writes the block of the value into the file, which is left exactly as
  // long as the block.
  static int SerializeToFile(Variable& value, const char* path);
  // The size of the value's record (the block is 11 bytes more); -1 when
  // the value cannot be serialized.
  static int32_t SerializeSize(Variable& value);
  // value becomes the value in the block that the source String holds at the
  // offset.
  static int UnSerialize(Variable& value, Variable& source, int32_t offset = 0);
  // Reads one block from the file's position, which ends after the block.
  static int UnSerialize(Variable& value, FILE* file);
  // Reads the block that fills the file.
  static int UnSerializeFromFile(Variable& value, const char* path);
  // The size of the block at the offset of the String value, or -1.
  static int32_t GetSerializedBlockSize(Variable& value, int32_t offset);
  // 1 when the String value starts with "ZKS20" or "ZKSER".
  static int IsSerialized(const Variable& value);
  // Reads a block of the current form whose magic may be either "ZKS20" or
  // the packed "ZKZ20": its stated total must fit the bytes and its check
  // value pass. For the unpacker of packed values.
  static int ReadBlock(Variable& value, const unsigned char* block, int32_t length);

  // Nesting depth of values beyond which writing (error 61) and reading
  // (error 46) stop, so that hostile data cannot exhaust the stack.
  enum : int { kMaxDepth = 512 };
  // The CRC-16 of the bytes (polynomial 0x8005, initial 0, not reflected).
  static uint16_t CRC16(const unsigned char* data, int32_t n, uint16_t crc = 0);

 private:
  friend class SerialReader;
  // Defines the class the reader rebuilds, through the calling thread's
  // engine; null when there is none or the class cannot be made.
  static VarClass* DefineClass(uint16_t classID, VarClass** parents, int parentCount, Variable* fieldNames,
                               unsigned short fieldCount);
};
