// Backing files of the memory blocks: a file with a cached position
// (pwMemFile) and the storage base of blocks and series (pwMemStorage).
//
// A storage owns its primary file, and for a primary opened read-only a
// shadow file: a temporary file with the same page layout (offsets relative
// to the storage's base offset) that takes every changed page, so the
// read-only file is never written. The shadow map says per system page where
// the current content lives: 1 in the shadow, 0 in the primary. A read
// combines both files run by run.
//
// Reads and writes go through the platform's positional transfers by the
// file's I/O token, which take no lock and allocate nothing: ReadIn also
// runs inside the fault handler that brings a unit in. The cached position
// only decides whether a write "seeks"; it is kept because callers and tests
// observe it.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "platform/windir.h"
#include "platform/winfileio.h"

#include "pwSimpleArray.h"
#include "string_t.h"

// Access and flags of CreateFileA as the storages use them.
enum : uint32_t {
  kMemFileUnbuffered = 0xA0000080u,  // write-through, no buffering, normal attributes
  kMemFileBuffered = 0x80000080u,    // write-through, normal attributes
  kMemFileShadow = 0xA0000000u,      // write-through, no buffering
  kMemWriteChunk = 0x200000u,        // the largest single write
};

// The system page, its shift and the mask of its multiples.
struct MemPages {
  static uint32_t Size();
  static uint32_t Shift();
  static uint32_t RoundUp(uint32_t n) { return (n + Size() - 1) & ~(Size() - 1); }
};

class pwMemFile {
 public:
  pwMemFile();
  explicit pwMemFile(const char* name);
  virtual ~pwMemFile();  // closes; deletes a delete-on-close file

  // A unique "zk_XXXX.tmp" in the temporary folder, which becomes the name;
  // the file will be deleted when closed. Throws pwExceptionWithMessage.
  void MakeTempName();
  // Opens the file named (creating it when `create`); size and position 0,
  // then the size is read. Throws pwExceptionWithMessage.
  void Open(uint32_t access, uint32_t flags, bool create);
  // Sets the length; answers it. Throws pwExceptionWithMessage.
  int32_t SetSize(int32_t n);
  bool Write(int32_t offset, const void* bytes, int32_t n);
  // n bytes at the offset; false (position -1) unless all arrived.
  bool Read(int32_t offset, void* buffer, int32_t n);
  // As Read, for the fault handler: no change to the position, which only
  // the handlers' own calls use. Answers the bytes that arrived.
  int32_t ReadQuiet(int32_t offset, void* buffer, int32_t n) const;

  bool IsOpen() const { return Handle != INVALID_HANDLE_VALUE; }
  const string_t<char>& Name() const { return FileName; }
  int32_t Size() const { return FileSize; }
  int32_t Position() const { return FilePosition; }

  int32_t WriteCalls() const { return Writes; }

  bool ReadOnly = false;       // a primary opened for reading only
  bool DeleteOnClose = false;  // deleted when closed (temporary files, SetFileTmp)

 private:
  string_t<char> FileName;     // the path; empty until named
  HANDLE Handle;               // INVALID_HANDLE_VALUE while not open
  INT_PTR Token = -1;          // the handle's I/O token for positional transfers
  int32_t FileSize = 0;        // length as last read or set
  int32_t FilePosition = 0;    // where the next transfer starts without seeking; -1 after a failure
  int32_t Writes = 0;          // successful Write calls, which tell how many runs were saved
};

class pwMemStorage {
 public:
  virtual ~pwMemStorage();
  virtual bool IsSeries() const = 0;

  // Primary and shadow offsets, as described above.
  void CreateShadow();
  void Resize(int32_t n);
  bool WriteBack(int32_t offset, const void* bytes, int32_t n);
  bool ReadIn(int32_t offset, void* buffer, int32_t n) const;

  pwMemFile* Primary() const { return PrimaryFile; }
  pwMemFile* Shadow() const { return ShadowFile; }
  int32_t BaseOffset() const { return Base; }
  int32_t RoundedSize() const { return Rounded; }
  int32_t StorageSize() const { return Bytes; }
  const pwSimpleArray<unsigned char>& ShadowMap() const { return Map; }

 protected:
  pwMemStorage() = default;
  // The temporary file of a block (buffered false) or of an empty series.
  void InitTemporary(bool buffered);
  // A named file at a base offset. The file must exist when read-only: a
  // wrong name must not read as zeros.
  void InitNamed(const char* name, int32_t baseOffset, bool readOnly, bool buffered);

 private:
  void RemakeMap(int32_t pages, unsigned char added);

  pwMemFile* PrimaryFile = nullptr;  // the backing file, owned
  pwMemFile* ShadowFile = nullptr;   // changed pages of a read-only primary, owned; null until needed
  int32_t Base = 0;                  // offset of the data in the primary file
  int32_t Rounded = 0;               // size rounded up to pages
  int32_t Bytes = 0;                 // primary length at opening, or the size set by Resize
  pwSimpleArray<unsigned char> Map;  // per page of the rounded size: 1 shadow, 0 primary
};
