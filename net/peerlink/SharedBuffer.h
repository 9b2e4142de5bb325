// SharedBuffer: the named block of shared memory through which a connector
// hands one value to a connector of another thread or process.
//
// A sending connector owns one buffer (and makes a temporary one for a send
// nested inside another). It writes a record into it, sends a window
// message naming the buffer's identifier, and frees the record when the
// blocking send returns; the receiver opens the buffer by that identifier
// and reads the record while the sender waits. The mapping's name is "p"
// and the identifier's low 28 bits as seven lower-case hexadecimal digits.
//
// The record (also the layout the receiver relies on):
//   offset 0  u32 n     length of the byte form without its terminating
//                       zero; 0 means the buffer is free
//   offset 4  n bytes   the byte form, then one zero byte
// A sender asks for n + 7 bytes (the length word, the bytes, the zero and
// two more), so a byte form of 10233 bytes still fits the first 10240-byte
// buffer; a larger one makes the sender re-create its buffer under a new
// identifier with exactly the room it needs, and the command word of that
// message carries RECREATED so that the receiver drops its view of the old
// one.
//
// The receiver never trusts the length word: it reads it once and takes a
// record only when the length, the bytes and the terminating zero all lie
// inside the view it mapped (TakeRecord), since the word is written by
// another process.
//
// The mappings are the owner's alone (the platform layer makes every named
// mapping so): a buffer is never opened by another user's process.
#pragma once

#include <stdint.h>

#include <windows.h>

class SharedBuffer {
 public:
  enum : int32_t { FIRST_SIZE = 10240 };  // the size of a new own buffer (0x2800)
  // The bytes a record of a byte form of n bytes needs.
  static uint32_t RecordRoom(uint32_t n) { return n + 7; }
  // Bit 30 of a command word: the sender's buffer was re-created for it.
  static const uint32_t RECREATED = 0x40000000u;
  // The largest byte form a buffer carries (its room stays below 2 GiB).
  static const uint32_t MAX_RECORD = 0x7FFFFFF0u;

  // A new own buffer of FIRST_SIZE bytes under a new identifier.
  SharedBuffer();
  // The sender's buffer with that identifier, opened for reading.
  explicit SharedBuffer(int32_t share);
  ~SharedBuffer();
  SharedBuffer(const SharedBuffer&) = delete;
  SharedBuffer& operator=(const SharedBuffer&) = delete;

  uint8_t* GetData() const { return data; }
  int32_t GetLen() const { return size; }
  int IsReadOnly() const { return readOnly; }
  int32_t GetShare() const { return share; }
  int IsBusy() const { return busy; }
  void SetBusy(int on) { busy = on; }

  // Makes an own buffer hold at least n bytes: 1 when it does already, 0
  // when it was re-created larger (new identifier), -1 on failure or for a
  // buffer opened by identifier.
  int SetLen(int32_t n);

  // Creates the mapping of `bytes` bytes under a new identifier; on failure
  // the buffer has neither mapping nor view (the error is reported).
  void Init(int32_t bytes);
  // Draws a new identifier.
  void InitShare();
  // Unmaps the view and closes the mapping.
  void Clear();
  // The mapping's name for the identifier, 8 characters and a zero.
  void GetShareName(char* name) const { ShareName(share, name); }
  static void ShareName(int32_t share, char* name);

  // The sender's side: makes room for a byte form of n bytes (SetLen of
  // RecordRoom(n)) and writes the record; sets RECREATED in *command when
  // the buffer had to be re-created. False (nothing written) on failure.
  bool Fill(const void* bytes, uint32_t n, uint32_t* command);
  // The length word as it stands: 0 when the buffer is free.
  uint32_t RecordLength() const;
  // Marks the buffer free again (length word 0).
  void Release();

  enum class Record {
    Free,     // the length word is 0: no value
    Ready,    // *bytes and *n describe the byte form, zero-terminated
    Damaged,  // the length word or the missing zero would reach past the view
  };
  // The receiver's side: the record as it stands, bounded by the view.
  Record TakeRecord(const uint8_t** bytes, uint32_t* n) const;

 private:
  HANDLE mapping = 0;     // the mapping object; 0 when none
  uint8_t* data = nullptr;  // the mapped view; null when none
  int32_t share = 0;      // the identifier; its low 28 bits name the mapping
  int readOnly = 0;       // 1 for a buffer opened by identifier
  int32_t size = 0;       // the mapping's size (0 for one opened by identifier)
  int busy = 0;           // a message is being written or sent through it
  uint32_t mapped = 0;    // bytes of the view: the bound of every read
};
