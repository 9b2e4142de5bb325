// LZOpenFileA, LZCopy, GetExpandedNameA and LZClose (winlz.h) over the file
// handles of winmap.h and the expander of LzFormat.h.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "HandleTable.h"
#include "LastError.h"
#include "lz/LzFormat.h"
#include "platform/winfileio.h"
#include "platform/winlz.h"

namespace zk::lz {
namespace {

// Kinds of the layer's own, outside the shared list, like the file kinds.
const HandleKind kLzFileKind = static_cast<HandleKind>(0x1101);

// Bytes read at a time. The expander keeps its state between blocks, so a token may be split
// across two of them.
constexpr DWORD kBlock = 65536;

// A compressed file open for reading: its file handle, positioned behind
// the header, and what the header says.
class LzFile : public KernelObject {
 public:
  LzFile(HANDLE file, const Header& header) : KernelObject(kLzFileKind), File(file), Head(header) {}
  // Runs when the last shared_ptr goes, so the one LZCopy holds keeps the file open until the copy
  // ends.
  ~LzFile() override { CloseHandle(File); }
  const HANDLE File;
  const Header Head;
};

// Null for a plain file handle too, which is how the callers tell the two sorts apart.
std::shared_ptr<LzFile> LookLz(INT handle) {
  if (handle <= 0) return nullptr;
  return LookupHandleOf<LzFile>(static_cast<HANDLE>(handle), kLzFileKind);
}

void Report(LPOFSTRUCT of, const std::string& path, DWORD error) {
  if (!of) return;
  memset(of, 0, sizeof *of);
  of->cBytes = sizeof *of;
  of->nErrCode = static_cast<WORD>(error);
  // The memset above leaves the last byte zero, so a path cut to this length is still terminated.
  strncpy(of->szPathName, path.c_str(), OFS_MAXPATHNAME - 1);
}

// Reads up to `size` bytes, as many as the file has.
bool ReadSome(HANDLE file, uint8_t* buffer, DWORD size, DWORD& got) {
  got = 0;
  return ReadFile(file, buffer, size, &got, nullptr) != FALSE;
}

// A short write counts as a failure. Size 0 succeeds without a call, as a block may expand to
// nothing.
bool WriteAll(HANDLE file, const uint8_t* bytes, size_t size) {
  DWORD done = 0;
  return size == 0 || (WriteFile(file, bytes, static_cast<DWORD>(size), &done, nullptr) && done == size);
}

// The file's header when it is a compressed file; the file pointer is left
// behind the header then, else at the start.
bool ProbeHeader(HANDLE file, Header& header) {
  uint8_t bytes[kHeaderSize];
  DWORD got = 0;
  // ReadHeader asks only for the 8 magic bytes, so a file of 8 to 13 bytes that starts with them
  // counts as compressed with Method 0, and LZCopy answers LZERROR_UNKNOWNALG for it.
  const bool compressed = ReadSome(file, bytes, sizeof bytes, got) && ReadHeader(bytes, got, header);
  if (!compressed) SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  return compressed;
}

}  // namespace
}  // namespace zk::lz

extern "C" {

INT LZOpenFileA(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle) {
  using namespace zk::lz;
  const std::string path = lpFileName ? ZkNativePath(lpFileName) : std::string();
  const WORD access = wStyle & 0x0003u;
  // Style bits outside this mask are refused, not ignored. Of those that pass, only the access
  // bits and OF_CREATE affect how the file is opened.
  const WORD other = wStyle & ~static_cast<WORD>(0x0073u | OF_CREATE);
  if (!lpFileName || access == 3 || other) {
    Report(lpReOpenBuf, path, ERROR_INVALID_PARAMETER);
    return LZERROR_BADVALUE;
  }
  const DWORD desired = access == OF_READ && !(wStyle & OF_CREATE) ? GENERIC_READ
                        : access == OF_WRITE                      ? GENERIC_WRITE
                                                                  : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = (wStyle & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE file = CreateFileA(lpFileName, desired, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, 0);
  if (file == INVALID_HANDLE_VALUE) {
    Report(lpReOpenBuf, path, GetLastError());
    return LZERROR_BADINHANDLE;
  }
  Report(lpReOpenBuf, path, 0);
  Header header;
  // Only a read open without OF_CREATE is probed. Any other gets the plain file handle, so a
  // compressed file opened for reading and writing shows its stored bytes.
  if ((wStyle & OF_CREATE) || access != OF_READ || !ProbeHeader(file, header)) return static_cast<INT>(file);
  HANDLE handle = zk::RegisterHandle(std::make_shared<LzFile>(file, header));
  if (!handle) return LZERROR_GLOBALLOC;  // the object closed the file
  return static_cast<INT>(handle);
}

LONG LZCopy(INT hfSource, INT hfDest) {
  using namespace zk::lz;
  if (hfDest <= 0 || ZkFileIoToken(static_cast<HANDLE>(hfDest)) < 0) return LZERROR_BADOUTHANDLE;
  const HANDLE target = static_cast<HANDLE>(hfDest);
  std::shared_ptr<LzFile> compressed = LookLz(hfSource);
  const HANDLE source = compressed ? compressed->File : static_cast<HANDLE>(hfSource);
  // For a compressed source the check is on the file handle inside the LzFile, not on the handle
  // the caller passed.
  if (hfSource <= 0 || ZkFileIoToken(source) < 0) return LZERROR_BADINHANDLE;
  if (compressed && compressed->Head.Method != kMethodA) return LZERROR_UNKNOWNALG;

  std::vector<uint8_t> block(kBlock);
  std::vector<uint8_t> out;
  std::unique_ptr<Expander> expander;
  // A plain source is not moved: it is copied from where its file pointer stands.
  if (compressed) {
    // A second copy of the same handle starts again behind the header.
    SetFilePointer(source, static_cast<LONG>(kHeaderSize), nullptr, FILE_BEGIN);
    expander = std::make_unique<Expander>(compressed->Head.Length);
  }
  uint64_t total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadSome(source, block.data(), kBlock, got)) return LZERROR_READ;
    if (got == 0) break;
    const uint8_t* bytes = block.data();
    size_t size = got;
    if (expander) {
      // Feed appends to out, so without this each block would write the earlier ones again.
      out.clear();
      expander->Feed(block.data(), got, out);
      bytes = out.data();
      size = out.size();
    }
    if (!WriteAll(target, bytes, size)) return LZERROR_WRITE;
    total += size;
    // The count is returned as a LONG, whose negative values are the LZERROR codes.
    if (total > 0x7fffffffu) return LZERROR_WRITE;
    if (expander && expander->Complete()) break;
  }
  // A header promising 100 bytes over tokens that give 60 ends here, with those 60 already in the
  // target.
  if (expander && !expander->Complete()) return LZERROR_READ;
  return static_cast<LONG>(total);
}

INT GetExpandedNameA(LPCSTR lpszSource, LPSTR lpszBuffer) {
  using namespace zk::lz;
  if (!lpszSource || !lpszBuffer) return LZERROR_BADINHANDLE;
  std::string name = lpszSource;
  HANDLE file = CreateFileA(lpszSource, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, 0);
  // Without the file there is no header to ask, but the buffer still gets the name as given.
  if (file == INVALID_HANDLE_VALUE) {
    memcpy(lpszBuffer, name.c_str(), name.size() + 1);
    return LZERROR_BADINHANDLE;
  }
  Header header;
  const bool compressed = ProbeHeader(file, header);
  CloseHandle(file);
  const size_t part = name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1;
  // The stored character takes the case of the file name, folders not counted: with 'E' stored,
  // "setup.ex_" becomes "setup.exe" and "SETUP.EX_" becomes "SETUP.EXE". One character replaces
  // another, so the buffer needs no more than the source name and its terminator.
  if (compressed && header.LastChar && name.size() > part && name.back() == '_') {
    bool lower = false;
    for (size_t i = part; i < name.size(); ++i) lower = lower || (name[i] >= 'a' && name[i] <= 'z');
    char c = header.LastChar;
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (!lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    name.back() = c;
  }
  memcpy(lpszBuffer, name.c_str(), name.size() + 1);
  return 1;
}

void LZClose(INT hFile) {
  if (hFile <= 0) return;
  const HANDLE handle = static_cast<HANDLE>(hFile);
  // Unregistering drops the table's hold on the LzFile, whose destructor closes the file inside. A
  // plain handle from LZOpenFileA is closed directly.
  if (zk::lz::LookLz(hFile)) {
    zk::UnregisterHandle(handle);
    return;
  }
  CloseHandle(handle);
}

}  // extern "C"
