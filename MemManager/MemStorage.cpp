// Backing files and block storage.
#include "MemStorage.h"

#include <string.h>

#include "pwException.h"

// Asked of the system once and kept in a function static, since rounding and every paged read use
// it, including reads made while a fault is being served.
uint32_t MemPages::Size() {
  static const uint32_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
  }();
  return size;
}

// Halves the page size until 1 is left and counts the steps: 4096 takes 12 halvings, so the shift
// is 12. This relies on the page size being a power of two, as the mask in RoundUp does.
uint32_t MemPages::Shift() {
  static const uint32_t shift = [] {
    uint32_t s = 0;
    for (uint32_t n = Size(); n > 1; n >>= 1) ++s;
    return s;
  }();
  return shift;
}

// ---------------------------------------------------------------- pwMemFile

pwMemFile::pwMemFile() : Handle(INVALID_HANDLE_VALUE) {}

pwMemFile::pwMemFile(const char* name) : FileName(name), Handle(INVALID_HANDLE_VALUE) {}

// The handle goes first because Open does not share delete access, so Windows would refuse to
// delete the file while it is still open here. An unnamed file has nothing to delete.
pwMemFile::~pwMemFile() {
  if (IsOpen()) CloseHandle(Handle);
  if (DeleteOnClose && FileName.Length() > 0) DeleteFileA(FileName.CStr());
}

void pwMemFile::MakeTempName() {
  char folder[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) throw pwExceptionWithMessage("function GetTempPath was failed");
  char name[MAX_PATH];
  // With 0 as the number, GetTempFileName picks a free name and creates the empty file itself,
  // which reserves the name; Open then finds it already there. DeleteOnClose is set once that file
  // exists.
  if (GetTempFileNameA(folder, "zk_", 0, name) == 0) throw pwExceptionWithMessage("function GetTempFileName was failed");
  FileName = string_t<char>(name);
  DeleteOnClose = true;
}

void pwMemFile::Open(uint32_t access, uint32_t flags, bool create) {
  // A writer lets others read and write beside it. A reader shares reading alone, so opening fails
  // while another handle has the file open for writing.
  DWORD share = (access & GENERIC_WRITE) ? (FILE_SHARE_READ | FILE_SHARE_WRITE) : FILE_SHARE_READ;
  Handle = CreateFileA(FileName.CStr(), access, share, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, flags, 0);
  FilePosition = 0;
  FileSize = 0;
  if (Handle == INVALID_HANDLE_VALUE) throw pwExceptionWithMessage("Can't open file: ???");
  Token = ZkFileIoToken(Handle);
  DWORD size = GetFileSize(Handle, nullptr);
  if (size == INVALID_FILE_SIZE) throw pwExceptionWithMessage("Can't receive size of file");
  FileSize = static_cast<int32_t>(size);
}

int32_t pwMemFile::SetSize(int32_t n) {
  // SetEndOfFile cuts or extends at the file pointer, so the pointer must reach n first. The
  // length is then read back and compared, and FileSize changes only when both agree. On an
  // unbuffered handle n has to be a multiple of the sector size, which is why callers pass
  // page-rounded sizes.
  DWORD reached = SetFilePointer(Handle, n, nullptr, FILE_BEGIN);
  BOOL cut = reached == static_cast<DWORD>(n) && SetEndOfFile(Handle);
  DWORD size = GetFileSize(Handle, nullptr);
  if (size == INVALID_FILE_SIZE) throw pwExceptionWithMessage("Can't receive size of file");
  if (!cut || size != static_cast<DWORD>(n)) throw pwExceptionWithMessage("Can't set size of file.");
  FileSize = n;
  FilePosition = n;
  return n;
}

bool pwMemFile::Write(int32_t offset, const void* bytes, int32_t n) {
  if (!IsOpen() || offset < 0 || n < 0) return false;
  const char* from = static_cast<const char*>(bytes);
  int32_t done = 0;
  while (done < n) {
    // Large transfers are split: 0x500000 bytes go out as 0x200000, 0x200000 and 0x100000. If a
    // later piece fails, the earlier ones are already in the file, so the position becomes unknown
    // (-1).
    DWORD piece = static_cast<DWORD>(n - done < static_cast<int32_t>(kMemWriteChunk) ? n - done : kMemWriteChunk);
    DWORD written = 0;
    if (!ZkWriteAt(Token, static_cast<DWORD64>(offset) + done, from + done, piece, &written)) {
      FilePosition = -1;
      return false;
    }
    done += static_cast<int32_t>(piece);
  }
  FilePosition = offset + n;
  if (FilePosition > FileSize) FileSize = FilePosition;
  // One call counts once, however many pieces it took.
  ++Writes;
  return true;
}

bool pwMemFile::Read(int32_t offset, void* buffer, int32_t n) {
  if (!IsOpen() || offset < 0 || n < 0) return false;
  if (ReadQuiet(offset, buffer, n) != n) {
    FilePosition = -1;
    return false;
  }
  FilePosition = offset + n;
  return true;
}

int32_t pwMemFile::ReadQuiet(int32_t offset, void* buffer, int32_t n) const {
  if (!IsOpen() || offset < 0 || n <= 0) return 0;
  // The count starts at 0 and is the only result used, so a caller detects failure or end of file
  // by comparing it with n.
  DWORD got = 0;
  ZkReadAt(Token, static_cast<DWORD64>(offset), buffer, static_cast<DWORD>(n), &got);
  return static_cast<int32_t>(got);
}

// ---------------------------------------------------------------- pwMemStorage

pwMemStorage::~pwMemStorage() {
  // Either pointer may be null: the shadow until it is needed, the primary when a constructor
  // failed early. Temporary files remove themselves in their own destructor.
  delete PrimaryFile;
  delete ShadowFile;
}

void pwMemStorage::InitTemporary(bool buffered) {
  // The file is held by the member before anything can throw, so the storage's destructor frees it
  // when naming or opening fails.
  PrimaryFile = new pwMemFile;
  PrimaryFile->MakeTempName();
  PrimaryFile->Open(GENERIC_READ | GENERIC_WRITE, buffered ? kMemFileBuffered : kMemFileUnbuffered, true);
  Base = 0;
}

void pwMemStorage::InitNamed(const char* name, int32_t baseOffset, bool readOnly, bool buffered) {
  if (baseOffset < 0) throw BadParameters("negative file offset");
  PrimaryFile = new pwMemFile(name);
  PrimaryFile->ReadOnly = readOnly;
  // Unbuffered transfers need sector-aligned file offsets. With 4096-byte pages a base of 8192 can
  // go unbuffered, but a base of 100 shifts every unit off alignment and forces buffered mode.
  bool aligned = baseOffset % static_cast<int32_t>(MemPages::Size()) == 0;
  uint32_t flags = (!aligned || buffered) ? kMemFileBuffered : kMemFileUnbuffered;
  PrimaryFile->Open(readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, flags, !readOnly);
  Base = baseOffset;
  // Bytes is the length of the whole file, including what lies before Base, because ReadPrimary
  // compares it with absolute offsets.
  Bytes = PrimaryFile->Size();
  Rounded = static_cast<int32_t>(MemPages::RoundUp(static_cast<uint32_t>(Bytes)));
}

void pwMemStorage::RemakeMap(int32_t pages, unsigned char added) {
  pwSimpleArray<unsigned char> map;
  if (pages > 0) {
    // Pages start with the mark `added`, then the old marks are copied over the front. Growing the
    // map 0,1,0 to five pages with 1 gives 0,1,0,1,1; shrinking drops the tail.
    map = pwSimpleArray<unsigned char>(pages, added);
    int32_t kept = Map.Len() < pages ? Map.Len() : pages;
    if (kept > 0) memcpy(map.GetPointer(), Map.GetPointer(), static_cast<size_t>(kept));
  }
  Map = map;
}

void pwMemStorage::CreateShadow() {
  if (ShadowFile) return;
  // The shadow stays in a local until it is named, opened and sized. After a failure ShadowFile is
  // still null, so a later call can try again.
  pwMemFile* shadow = new pwMemFile;
  try {
    shadow->MakeTempName();
    shadow->Open(GENERIC_READ | GENERIC_WRITE, kMemFileShadow, true);
    shadow->SetSize(Rounded);
  } catch (...) {
    delete shadow;
    throw;
  }
  ShadowFile = shadow;
  Map.Clear();
  // An all-zero map says that every page still comes from the primary; WriteBack moves pages over
  // one run at a time.
  RemakeMap(Rounded / static_cast<int32_t>(MemPages::Size()), 0);
}

void pwMemStorage::Resize(int32_t n) {
  if (n == PrimaryFile->Size()) return;
  if (PrimaryFile->ReadOnly) {
    // A read-only primary keeps its length, so growth exists just in these sizes and in the
    // shadow. They are set first because CreateShadow takes its own size and its map from Rounded.
    Bytes = n;
    Rounded = static_cast<int32_t>(MemPages::RoundUp(static_cast<uint32_t>(n)));
    if (!ShadowFile) {
      CreateShadow();
      return;
    }
    ShadowFile->SetSize(Rounded);
    // Pages added to an existing shadow are marked 1, since the primary has no such pages to read.
    RemakeMap(Rounded / static_cast<int32_t>(MemPages::Size()), 1);
    return;
  }
  // The length is rounded before it is set because a block's file is open unbuffered. Asking for
  // 5000 bytes with 4096-byte pages makes the file, and so Bytes, 8192.
  PrimaryFile->SetSize(static_cast<int32_t>(MemPages::RoundUp(static_cast<uint32_t>(n))));
  Bytes = PrimaryFile->Size();
  Rounded = static_cast<int32_t>(MemPages::RoundUp(static_cast<uint32_t>(Bytes)));
  if (ShadowFile) ShadowFile->SetSize(Rounded);
}

bool pwMemStorage::WriteBack(int32_t offset, const void* bytes, int32_t n) {
  if (!PrimaryFile->ReadOnly) return PrimaryFile->Write(offset, bytes, n);
  CreateShadow();
  // Callers pass absolute offsets, while the shadow and its map start at Base. With 4096-byte
  // pages, base 8192, offset 16384 and n 8192, the relative offset is 8192 and pages 2 and 3 are
  // marked. n is expected in whole pages, as frames save whole units.
  int32_t relative = offset - Base;
  const int32_t page = static_cast<int32_t>(MemPages::Size());
  int32_t first = relative / page;
  for (int32_t i = first; i < first + n / page && i < Map.Len(); ++i) Map.GetPointer()[i] = 1;
  return ShadowFile->Write(relative, bytes, n);
}

// Reads the primary at an absolute offset. Bytes past the end of the data
// the storage knows read as zeros (the buffer is fresh); a read that ends
// short of it means the file was cut or failed, which is an error.
static bool ReadPrimary(const pwMemFile& file, int32_t known, int32_t offset, char* buffer, int32_t n) {
  // With 10000 known bytes, a 4096-byte read at 8192 must deliver at least 1808 bytes; one at
  // 12288 expects nothing and succeeds without touching the file.
  int32_t expected = known - offset;
  if (expected > n) expected = n;
  if (expected <= 0) return true;
  return file.ReadQuiet(offset, buffer, n) >= expected;
}

bool pwMemStorage::ReadIn(int32_t offset, void* buffer, int32_t n) const {
  char* to = static_cast<char*>(buffer);
  // Without a shadow there is a single source. The run logic below is needed only when pages may
  // be split between two files.
  if (!PrimaryFile->ReadOnly || !ShadowFile) return ReadPrimary(*PrimaryFile, Bytes, offset, to, n);
  const int32_t page = static_cast<int32_t>(MemPages::Size());
  if (n % page != 0) return false;
  int32_t relative = offset - Base;
  int32_t firstPage = relative / page;
  int32_t pages = n / page;
  const unsigned char* map = Map.GetPointer();
  bool ok = true;
  int32_t i = 0;
  bool shadowRun = true;  // runs alternate, starting with a (possibly empty) shadow run
  while (i < pages) {
    int32_t start = i;
    while (i < pages) {
      int32_t index = firstPage + i;
      // A page outside the map counts as a primary page.
      bool inShadow = index >= 0 && index < Map.Len() && map[index] == 1;
      if (inShadow != shadowRun) break;
      ++i;
    }
    int32_t count = (i - start) * page;
    if (count > 0) {
      if (shadowRun) {
        // The read stands before `&& ok` so that later runs are still read after one has failed.
        // For the map 0,0,1,1,0 this makes three transfers: two primary pages, two shadow pages,
        // one primary page.
        ok = ShadowFile->ReadQuiet(relative + start * page, to + start * page, count) == count && ok;
      } else {
        ok = ReadPrimary(*PrimaryFile, Bytes, offset + start * page, to + start * page, count) && ok;
      }
    }
    shadowRun = !shadowRun;
  }
  return ok;
}
