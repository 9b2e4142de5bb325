// The class `DirectFile`, an unbuffered file that is written through to the
// disk and only appended to, and the global functions `GetTempFileName` and
// `GetTempPath`. Their handlers are bound with the table of FILELIB.cpp.
//
// A `DirectFile` keeps its open descriptor, plus one so that 0 still means
// closed, as its script object's association ID. It is opened without
// sharing: the whole file is locked (an open-file-description lock where
// the system has them) for as long as it is open, so a second opener, this
// process included, is refused as Windows refuses it.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <windows.h>
#include "platform/windir.h"
#include "platform/winmap.h"

#include "LibArgs.h"
#include "SysServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

#ifndef FILE_SHARE_READ
#define FILE_SHARE_READ 0x00000001u
#endif

// FILELIB.cpp
const size_t kFileNameRoom = kFileNameLimit + 1;
extern uint16_t gFileNameID;
std::string MessageName(Variable& field);
bool FileNameOf(Variable& name, char (&path)[kFileNameRoom]);
int LockBytes(int descriptor, short type, int32_t offset, int32_t size);

namespace {

// ---------------------------------------------------------------- DirectFile

int DescriptorOf(Variable& object) { return object.GetAssID() - 1; }

// Locks the whole file, however long it grows (length 0).
bool TakeWholeFile(int descriptor) { return LockBytes(descriptor, F_WRLCK, 0, 0) == 0; }

}  // namespace

void DirectFileOpen(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  char path[kFileNameRoom];
  if (!FileNameOf((*object)(gFileNameID), path)) return;
  int descriptor = open(ZkNativePath(path).c_str(), O_RDWR | O_CREAT | O_DSYNC | O_CLOEXEC, 0666);
  if (descriptor >= 0 && !TakeWholeFile(descriptor)) {
    close(descriptor);
    descriptor = -1;
  }
  if (descriptor < 0) {
    ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(path).c_str());
    return;
  }
  object->SetAssID(descriptor + 1);
}

void DirectFileClose(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  if (object->GetAssID() != 0) close(DescriptorOf(*object));
  object->SetAssID(0);
}

void DirectFileWrite(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  if (object->GetAssID() == 0) {
    ZelkError(ERR_TRY_TO_USE_CLOSED_FILE, MessageName((*object)(gFileNameID)).c_str());
    return;
  }
  int descriptor = DescriptorOf(*object);
  int32_t length = 0;
  const char* text = ArgText(args[0], length);
  bool written = lseek(descriptor, 0, SEEK_END) >= 0;
  for (int32_t done = 0; written && text && done < length;) {
    ssize_t n = write(descriptor, text + done, (size_t)(length - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else done += (int32_t)n;
  }
  if (!written) ZelkError(ERR_FILE_WRITE_ERROR, MessageName((*object)(gFileNameID)).c_str());
}

// ---------------------------------------------------------------- temporary names

namespace {

// Characters of the extension that a temporary name keeps.
const size_t kExtensionLimit = 9;
// The name part: "pt" and the first six digits of the clock.
const size_t kNamePartLimit = 8;

// Milliseconds since the process started, for the names of temporary files.
int32_t ProcessClock() { return (int32_t)ZkProcessClock(); }

// The temporary folder, with its closing separator; empty when the name
// does not fit the 260 characters of a path.
std::string TemporaryFolder() {
  char path[kFileNameLimit + 1];
  DWORD n = GetTempPathA(sizeof path, path);
  return n > 0 && n <= (DWORD)kFileNameLimit ? std::string(path, n) : std::string();
}

}  // namespace

void TempPath(VarRegister& result, VarRegister*, int, void*) { result = TemporaryFolder().c_str(); }

// The name is handed out as a native path, whatever form the script gave
// the folder in.
void TempFileName(VarRegister& result, VarRegister* args, int, void*) {
  int32_t length = 0;
  const char* text = ArgText(args[1], length);
  std::string extension = text ? std::string(text, strnlen(text, (size_t)length)) : std::string();
  if (extension.size() > kExtensionLimit) extension.resize(kExtensionLimit);
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);

  text = ArgText(args[0], length);
  std::string folder = text ? std::string(text, strnlen(text, (size_t)length)) : std::string();
  if (folder.size() > (size_t)kFileNameLimit) {
    ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(folder.c_str()).c_str());
    return;
  }
  if (folder.empty()) {
    folder = TemporaryFolder();
    if (folder.empty()) folder = "./";
  }
  folder = ZkNativePath(folder.c_str());
  if (folder.back() != '/') folder += '/';

  for (;;) {
    char name[32];
    snprintf(name, sizeof name, "pt%ld", (long)ProcessClock());
    name[kNamePartLimit] = 0;
    std::string candidate = folder + name + "." + extension;
    // A name that does not fit a path would be cut to another file's name.
    if (candidate.size() > (size_t)kFileNameLimit) {
      ZelkError(ERR_FILE_OPEN_ERROR, candidate.c_str());
      return;
    }
    HANDLE file = CreateFileA(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_ARCHIVE, 0);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      result = candidate.c_str();
      return;
    }
    DWORD failure = GetLastError();
    bool taken = failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS || _access(candidate.c_str(), 0) == 0;
    if (!taken) {
      ZelkError(ERR_FILE_OPEN_ERROR, candidate.c_str());
      return;
    }
  }
}
