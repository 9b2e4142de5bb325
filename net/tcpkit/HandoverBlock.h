// HandoverBlock: the named block of shared memory through which a source
// hands a target, for one attempt, the name it looks for or the record of
// the connection it offers.
//
// The source creates the block and names it in the message it sends
// (lParam: the identifier); the target opens it by that identifier, maps
// it read-only and reads while the source waits. The identifier is
// ((time() + clock()) << 10) + the process ID, modulo 2^32; the mapping's
// name is "s%x" of its low 28 bits (1 to 7 lower-case hexadecimal digits).
// A name that a live block holds already is drawn again with the next
// time slot, so a source never writes into another's block.
//
// Content at offset 0: a name and its terminating zero, or the 372-byte
// WSAPROTOCOL_INFOA of the connection. A new block has 10240 bytes; content
// longer than the block makes the creator close it and create one of the
// needed size under a new identifier. The reader takes nothing past its
// view: a name only when its zero lies inside, a record only when the view
// holds all 372 bytes.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

class HandoverBlock {
 public:
  enum : uint32_t { FIRST_SIZE = 10240, RECORD_SIZE = 372 };

  HandoverBlock() = default;
  ~HandoverBlock() { Close(); }
  HandoverBlock(const HandoverBlock&) = delete;
  HandoverBlock& operator=(const HandoverBlock&) = delete;

  // The mapping's name of an identifier: "s" and the low 28 bits in hex.
  static void NameOf(uint32_t identifier, char name[9]);
  // ((seconds + clock ticks) << 10) + pid, modulo 2^32.
  static uint32_t MakeIdentifier(uint32_t seconds, uint32_t ticks, uint32_t processId) {
    return ((seconds + ticks) << 10) + processId;
  }

  // A new block of `size` bytes under a new identifier (closing any held
  // one); on failure the error is reported and the block holds nothing.
  bool Create(uint32_t size = FIRST_SIZE);
  // The source's block of that identifier, mapped read-only; failures are
  // reported (error 65 with the text, or error 1).
  bool Open(uint32_t identifier);
  // Makes a created block hold at least `size` bytes (re-created under a
  // new identifier when it is smaller). False for an opened block.
  bool Grow(uint32_t size);
  void Close();

  // The creator's writes at offset 0, growing the block as needed.
  bool WriteName(const char* name);
  bool WriteRecord(const void* record);
  // The opener's reads, bounded by the view.
  bool ReadName(std::string* name) const;
  bool ReadRecord(void* record) const;

  bool IsHeld() const { return view != nullptr; }
  uint32_t GetIdentifier() const { return identifier; }
  bool IsOpened() const { return opened; }
  uint32_t GetSize() const { return size; }

 private:
  HANDLE mapping = 0;
  uint8_t* view = nullptr;
  uint32_t identifier = 0;
  bool opened = false;  // true for an opener; only a creator grows or writes
  uint32_t size = 0;    // bytes of the view: the bound of every read
};
