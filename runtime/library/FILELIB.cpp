// The class `File`: a buffered file over a standard-library stream, with
// byte-range locks, text lines and serialized values; and the registration
// of the file classes (`DirectFile` and the temporary names are in
// FILEDIRECT.cpp, whose handlers this file's table binds).
//
// A `File` keeps its native state in its script object's association ID: a
// pointer to a StreamRecord, 0 while closed. The record, not the bare
// stream, is kept because Read and Write give the global lock up while they
// use the stream: another script thread may then close or destroy the very
// object. Such a close detaches the record from the object at once and
// leaves the stream to the last call still using it, which closes it when
// it takes the lock back; no call ever uses a closed stream.
//
// Byte-range locks are open-file-description locks of fcntl where the
// system has them, so that two `File` objects of one process exclude each
// other as two handles do on Windows; else process locks. A file that its
// owner may not write is read-only: it opens for reading, and a mode that
// writes, appends or updates it fails as a Windows read-only file does,
// whoever runs the process.
//
// Names longer than the 260 characters a file name may have are refused
// with the open error: cut short, they would name another file.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <new>
#include <string>
#include <vector>

#include <windows.h>

#include "Engine.h"
#include "LibArgs.h"
#include "MemBuffer.h"
#include "Register.h"
#include "SysServices.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

extern const CFuncDef kFileFunctions[];
extern const int kFileFunctionCount;

// ---------------------------------------------------------------- names
//
// Shared with FILEDIRECT.cpp, which declares them again.

// Room for a file name: at most 260 characters and the terminating zero.
const size_t kFileNameRoom = kFileNameLimit + 1;
uint16_t gFileNameID;

// The text of a name field as the script gave it (a WString as ANSI text).
std::string FieldText(Variable& field) {
  // Numbers and other values without text give no text rather than an error.
  uint16_t type = field.FollowIndirect()->GetType();
  if (!IsTextType(type) && type != ZV_OBJECT) return std::string();
  Variable scratch;
  VarRegister reg(&field);
  int length = 0;
  const char* text = ConvertParamToString(scratch, reg, length, 0);
  if (!text || length <= 0) return std::string();
  return std::string(text, strnlen(text, (size_t)length));
}

// How a message names the file of a name field: by its native path,
// whatever form the script gave the name in.
std::string MessageName(Variable& field) { return ZkNativePath(FieldText(field).c_str()); }

// The name value in the buffer, through ConvertFileName; false (error 65
// with the name as given) for a name too long to fit.
bool FileNameOf(Variable& name, char (&path)[kFileNameRoom]) {
  if (ConvertFileName(path, name)) return true;
  ZelkError(ERR_FILE_OPEN_ERROR, MessageName(name).c_str());
  return false;
}

// The length of an open file.
int32_t NativeFileLength(int descriptor) {
  struct stat64 info;
  if (fstat64(descriptor, &info) != 0) return 0;
  // The fields of the script side are 32-bit; larger files report the most they hold.
  return info.st_size > INT32_MAX ? INT32_MAX : (int32_t)info.st_size;
}

// Whether the named file exists and its owner may not write it.
bool IsReadOnlyFile(const char* path) {
  struct stat info;
  std::string native = ZkNativePath(path);
  return stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && !(info.st_mode & S_IWUSR);
}

// Locks (F_WRLCK) or unlocks (F_UNLCK) a byte range without waiting; 0 on
// success, else -1 with errno.
int LockBytes(int descriptor, short type, int32_t offset, int32_t size) {
  struct flock64 range;
  memset(&range, 0, sizeof range);
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = size;
#ifdef F_OFD_SETLK
  return fcntl64(descriptor, F_OFD_SETLK, &range);
#else
  return fcntl64(descriptor, F_SETLK, &range);
#endif
}

namespace {

uint16_t gIsLockedID;
uint16_t gLockOffsetID;
uint16_t gLockSizeID;
uint16_t gTimeID;
uint16_t gDateAsVectorID;

// A busy range is tried this many times, a second apart, before the lock
// gives up, as the standard library's locking does.
const int kLockTries = 10;
const DWORD kLockRetryMs = 1000;

const int32_t kLineRoom = 16384;

const char kFileModuleText[] =
    "#define FILE_ATTRIBUTE_READONLY\t0x1\r\n"
    "#define FILE_ATTRIBUTE_HIDDEN\t0x2\r\n"
    "#define FILE_ATTRIBUTE_SYSTEM\t0x4\r\n"
    "#define FILE_ATTRIBUTE_DIRECTORY\t0x10\r\n"
    "#define FILE_ATTRIBUTE_ARCHIVE\t0x20\r\n"
    "#define FILE_ATTRIBUTE_ENCRYPTED\t0x40\r\n"
    "#define FILE_ATTRIBUTE_NORMAL\t0x80\r\n"
    "#define FILE_ATTRIBUTE_TEMPORARY\t0x100\r\n"
    "#define FILE_ATTRIBUTE_SPARSE_FILE\t0x200\r\n"
    "#define FILE_ATTRIBUTE_REPARSE_POINT\t0x400\r\n"
    "#define FILE_ATTRIBUTE_COMPRESSED\t0x800\r\n"
    "#define FILE_ATTRIBUTE_OFFLINE\t0x1000\r\n"
    "#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED\t0x2000\r\n"
    "#define ACCESS_EXIST\t0\r\n"
    "#define ACCESS_WRITE\t2\r\n"
    "#define ACCESS_READ\t4\r\n"
    "#define ACCESS_READ_WRITE\t6\r\n"
    "class File {\r\n\tFileName;\r\n\tIsLocked;\r\n\tLockOffset;\r\n\tLockSize;\r\n};\r\n"
    "new File::File(refer object BaseString) = "
    "<| param n; .FileName = n; .IsLocked = FALSE; .LockOffset = 0; .LockSize = 0; |>;\r\n"
    "new File::Printf(object BaseString, refer ...) = <| param f; parest r; self->Write(Printf(f, [r])); |>;\r\n"
    "class DirectFile {\r\n\tFileName;\r\n};\r\n"
    "new DirectFile::DirectFile(refer object BaseString) = <| param n; .FileName = n; |>;\r\n"
    "new DirectFile::~DirectFile(void) = <| self->Close(); |>;\r\n";

// ---------------------------------------------------------------- the stream record

// The native state of an open `File`.
struct StreamRecord {
  FILE* Stream;      // the open stream; never null while the record lives
  int32_t Users;     // calls using the stream with the global lock given up
  bool Detached;     // the object let go of it: the last user closes the stream
};

StreamRecord* RecordOf(Variable& object) { return reinterpret_cast<StreamRecord*>(object.GetAssID()); }

// Closes the stream of a record that no call uses any more; fclose's answer.
int Dispose(StreamRecord* record) {
  int answer = fclose(record->Stream);
  delete record;
  return answer;
}

// Lets the object go of its record: the stream is closed now, or by the
// last call still using it. fclose's answer (0 when the close is left to
// that call).
int Detach(Variable& object) {
  StreamRecord* record = RecordOf(object);
  object.SetAssID(0);
  if (!record) return 0;
  if (record->Users == 0) return Dispose(record);
  record->Detached = true;
  return 0;
}

// Holds a record for a call that gives the global lock up around its input
// or output, and takes the lock back at the end of the scope.
class UnlockedUse {
 public:
  UnlockedUse(StreamRecord* record, void* context)
      : Record(record), EngineRef(static_cast<Engine*>(context)) {
    ++Record->Users;
    Count = EngineRef->SysLeaveCriticalSection();
  }
  ~UnlockedUse() {
    EngineRef->SysEnterCriticalSection(Count);
    if (--Record->Users == 0 && Record->Detached) Dispose(Record);
  }
  UnlockedUse(const UnlockedUse&) = delete;
  UnlockedUse& operator=(const UnlockedUse&) = delete;

 private:
  StreamRecord* Record;
  Engine* EngineRef;
  int Count;
};

// ---------------------------------------------------------------- common steps

Variable& FileNameField(Variable& object) { return object(gFileNameID); }

// The open record of the method's object; error 42 (with the text of
// FileName when asked) and null when it is closed.
StreamRecord* OpenRecord(Variable& object, bool withName) {
  StreamRecord* record = RecordOf(object);
  if (record) return record;
  if (withName) ZelkError(ERR_TRY_TO_USE_CLOSED_FILE, MessageName(FileNameField(object)).c_str());
  else ZelkError(ERR_TRY_TO_USE_CLOSED_FILE);
  return nullptr;
}

// The method's object and its open record; null, with the errors above,
// when there is no object or its file is closed.
StreamRecord* OpenInstance(VarRegister* args, int count, bool withName, Variable*& object) {
  object = InstanceObject(args, count);
  return object ? OpenRecord(*object, withName) : nullptr;
}

// The length of the open file, its buffered output counted.
int32_t OpenLength(StreamRecord* record) {
  fflush(record->Stream);
  return NativeFileLength(fileno(record->Stream));
}

void ResetLockFields(Variable& object) {
  object(gIsLockedID).SetBool(0);
  object(gLockOffsetID) = 0;
  object(gLockSizeID) = 0;
}

// Whether the object holds a lock: IsLocked, which must be a boolean.
bool IsLocked(Variable& object) {
  Variable& field = object(gIsLockedID);
  if (field.GetType() == ZV_BOOLEAN) return field.IsTrue() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN);
  return false;
}

// The unlock step of Close, Remove and UnLock: whether a lock was released.
bool UnlockStep(Variable& object) {
  bool locked = IsLocked(object);
  StreamRecord* record = OpenRecord(object, false);
  if (!record || !locked) return false;
  int32_t offset = object(gLockOffsetID).GetLongNumb();
  int32_t size = object(gLockSizeID).GetLongNumb();
  bool released = size > 0 && LockBytes(fileno(record->Stream), F_UNLCK, offset, size) == 0;
  ResetLockFields(object);
  return released;
}

// Whether a standard mode text asks to change the file.
bool ModeWrites(const char* mode) { return strpbrk(mode, "wa+") != nullptr; }

// ---------------------------------------------------------------- opening and closing

void FileDestroy(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = MethodObject(args, count);
  // The record is dropped from the object too, so that nothing can reach the
  // stream after it is closed.
  if (object && object->GetType() == ZV_OBJECT && RecordOf(*object)) Detach(*object);
}

void FileOpen(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  if (RecordOf(*object)) {
    result.SetTrue();
    return;
  }
  char path[kFileNameRoom];
  if (!FileNameOf(FileNameField(*object), path)) return;
  const char* mode = ArgText(args[0]);
  if (!mode) mode = "";
  FILE* stream = nullptr;
  if (!(ModeWrites(mode) && IsReadOnlyFile(path))) stream = ZkFopen(path, mode);
  StreamRecord* record = stream ? new (std::nothrow) StreamRecord{stream, 0, false} : nullptr;
  if (!record) {
    if (stream) fclose(stream);
    ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(path).c_str());
    return;
  }
  object->SetAssID(reinterpret_cast<int32_t>(record));
  result.SetTrue();
}

void FileClose(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  if (!RecordOf(*object)) {
    result.SetFalse();
    return;
  }
  UnlockStep(*object);
  if (Detach(*object) == 0) result.SetTrue();
}

void FileRemove(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  if (RecordOf(*object)) {
    UnlockStep(*object);
    Detach(*object);
  }
  char path[kFileNameRoom];
  bool removed = FileNameOf(FileNameField(*object), path) && remove(ZkNativePath(path).c_str()) == 0;
  result.SetBool(removed);
}

void FileRename(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  char from[kFileNameRoom];
  char to[kFileNameRoom];
  Variable& newName = ArgTarget(args[0]);
  bool renamed = FileNameOf(FileNameField(*object), from) && FileNameOf(newName, to) &&
                 rename(ZkNativePath(from).c_str(), ZkNativePath(to).c_str()) == 0;
  if (renamed) FileNameField(*object) = newName;
  result.SetBool(renamed);
}

// ---------------------------------------------------------------- attributes and access

// The permission word of the standard library's chmod: 0x80 writable,
// anything else read-only. Windows files are always readable, so only the
// write bits follow it.
void FileSetAccessMode(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  int permission = ArgBoolean(args[0]) ? 0x80 : 0x180;
  if (ArgBoolean(args[1])) permission &= ~0x80;
  char path[kFileNameRoom];
  if (!FileNameOf(FileNameField(*object), path)) return;
  std::string native = ZkNativePath(path);
  struct stat info;
  if (stat(native.c_str(), &info) != 0) return;
  mode_t mode = info.st_mode & 07777;
  mode = (permission & 0x80) ? (mode | S_IWUSR) : (mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH));
  chmod(native.c_str(), mode);
}

// The five bits a script may set; Linux keeps only the read-only one, as
// the file's write permission. The others are accepted and not stored.
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;

void FileSetAttribute(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  std::string name = FieldText(FileNameField(*object));
  DWORD current = GetFileAttributesA(name.c_str());
  if (current == INVALID_FILE_ATTRIBUTES) {
    result = 0;
    return;
  }
  DWORD wanted = (current & ~kSettableAttributes) | ((DWORD)ArgValue(args[0]).GetLongNumb() & kSettableAttributes);
  std::string native = ZkNativePath(name.c_str());
  struct stat info;
  bool done = stat(native.c_str(), &info) == 0;
  if (done && (wanted & FILE_ATTRIBUTE_READONLY) != (current & FILE_ATTRIBUTE_READONLY)) {
    mode_t mode = info.st_mode & 07777;
    mode = (wanted & FILE_ATTRIBUTE_READONLY) ? (mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    done = chmod(native.c_str(), mode) == 0;
  }
  result = done ? 1 : 0;
}

void FileGetAttribute(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  char path[kFileNameRoom];
  if (!FileNameOf(FileNameField(*object), path)) {
    result = -1;
    return;
  }
  result = (int)GetFileAttributesA(path);
}

void FileAccess(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  int mode = ArgValue(args[0]).GetLongNumb();
  char path[kFileNameRoom];
  if (!FileNameOf(FileNameField(*object), path)) {
    result.SetFalse();
    return;
  }
  struct stat info;
  bool found = stat(ZkNativePath(path).c_str(), &info) == 0;
  bool granted = found && !S_ISDIR(info.st_mode) && _access(path, mode) == 0;
  // A read-only file is not writable for anyone, as on Windows.
  if (granted && (mode & 2) && !(info.st_mode & S_IWUSR)) granted = false;
  result.SetBool(granted);
}

void FileCopyTo(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  result.SetBool(CopyFileContents(ArgTarget(args[0]), FileNameField(*object)) == 1);
}

// ---------------------------------------------------------------- times

enum WhichTime { kModified, kCreated, kAccessed };

// The status of the method object's file, its name in path; false (error
// reported) when there is no object or no such file.
bool StatOf(VarRegister* args, int count, char (&path)[kFileNameRoom], struct stat& info) {
  Variable* object = InstanceObject(args, count);
  if (!object || !FileNameOf(FileNameField(*object), path)) return false;
  if (stat(ZkNativePath(path).c_str(), &info) == 0) return true;
  ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(path).c_str());
  return false;
}

// Linux keeps no creation time; the status-change time stands for it, as
// in the rest of the platform layer.
void AnswerTime(VarRegister& result, VarRegister* args, int count, WhichTime which) {
  char path[kFileNameRoom];
  struct stat info;
  if (!StatOf(args, count, path, info)) return;
  time_t seconds = which == kModified ? info.st_mtime : which == kAccessed ? info.st_atime : info.st_ctime;
  struct tm local;
  if (!localtime_r(&seconds, &local)) return;
  VarRegister parts[7];
  const int32_t values[7] = {local.tm_hour, local.tm_min, local.tm_sec, 0, local.tm_mday, local.tm_mon + 1,
                             local.tm_year + 1900};
  for (int i = 0; i < 7; ++i) parts[i] = (int)values[i];
  Services().MakeInstance(result.GetTemp(), "TimeDate", parts, 7);
}

void FileGetModifTime(VarRegister& r, VarRegister* a, int n, void*) { AnswerTime(r, a, n, kModified); }
void FileGetCreateTime(VarRegister& r, VarRegister* a, int n, void*) { AnswerTime(r, a, n, kCreated); }
void FileGetAccessTime(VarRegister& r, VarRegister* a, int n, void*) { AnswerTime(r, a, n, kAccessed); }

// The moment of a TimeDate as a local standard time: the day, month and
// year as the date classes convert the day number, the clock from the
// milliseconds of the day.
bool MomentOf(Variable& moment, time_t& seconds) {
  VarRegister dayMonthYear;
  if (!moment.GetObject() || !Services().RunOperator(gDateAsVectorID, moment.GetObject(), nullptr, 0, dayMonthYear))
    return false;
  Variable& parts = dayMonthYear.GetVar();
  if (parts.GetType() != ZV_VECTOR || parts.GetDim() < 3) return false;
  int32_t ms = moment(gTimeID).GetLongNumb();
  struct tm local;
  memset(&local, 0, sizeof local);
  local.tm_mday = parts[0].GetLongNumb();
  local.tm_mon = parts[1].GetLongNumb() - 1;
  local.tm_year = parts[2].GetLongNumb() - 1900;
  local.tm_hour = ms / 3600000;
  local.tm_min = ms / 60000 % 60;
  local.tm_sec = ms / 1000 % 60;
  local.tm_isdst = 0;
  seconds = mktime(&local);
  return true;
}

void SetTime(VarRegister& result, VarRegister* args, int count, WhichTime which) {
  char path[kFileNameRoom];
  struct stat info;
  if (!StatOf(args, count, path, info)) return;
  time_t seconds = 0;
  if (!MomentOf(ArgTarget(args[0]), seconds)) {
    result = 0;
    return;
  }
  struct utimbuf times;
  times.actime = which == kAccessed ? seconds : info.st_atime;
  times.modtime = which == kModified ? seconds : info.st_mtime;
  result = utime(ZkNativePath(path).c_str(), &times) == 0 ? 1 : 0;
}

void FileSetModifTime(VarRegister& r, VarRegister* a, int n, void*) { SetTime(r, a, n, kModified); }
void FileSetAccessTime(VarRegister& r, VarRegister* a, int n, void*) { SetTime(r, a, n, kAccessed); }

// ---------------------------------------------------------------- position and length

struct SeekOrigin {
  const char* Name;
  int Whence;
};
const SeekOrigin kSeekOrigins[] = {{"SEEK_SET", SEEK_SET}, {"SEEK_CUR", SEEK_CUR}, {"SEEK_END", SEEK_END}};

void FileSeek(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object;
  StreamRecord* record = OpenInstance(args, count, false, object);
  if (!record) return;
  int32_t length = 0;
  const char* text = ArgText(args[0], length);
  std::string origin = text ? std::string(text, (size_t)length) : std::string();
  for (const SeekOrigin& known : kSeekOrigins) {
    if (origin == known.Name) {
      fseek(record->Stream, ArgValue(args[1]).GetLongNumb(), known.Whence);
      return;
    }
  }
  ZelkError(ERR_WRONG_PARAMETERS, origin.c_str());
}

void FileGetLength(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  if (StreamRecord* record = RecordOf(*object)) {
    result = (int)OpenLength(record);
    return;
  }
  char path[kFileNameRoom];
  result = FileNameOf(FileNameField(*object), path) ? (int)GetFileLength(path) : 0;
}

void FileTell(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object;
  if (StreamRecord* record = OpenInstance(args, count, true, object)) result = (int)ftell(record->Stream);
}

// ---------------------------------------------------------------- reading and writing

void FileRead(VarRegister& result, VarRegister* args, int count, void* context) {
  Variable* object;
  StreamRecord* record = OpenInstance(args, count, true, object);
  if (!record) return;
  int32_t length = OpenLength(record);
  int32_t wanted = ArgValue(args[0]).GetLongNumb();
  if (wanted < 0 || wanted > length) wanted = length;
  Variable answer;
  answer.Init(ZV_STRING, wanted);
  char* bytes = answer.GetData();
  if (answer.GetType() != ZV_STRING || (wanted > 0 && (!bytes || answer.GetLen() != wanted))) return;
  // The object may be changed by another thread while the lock is free.
  std::string name = MessageName(FileNameField(*object));
  size_t got = 0;
  bool beforeEnd = false;
  {
    UnlockedUse use(record, context);
    if (wanted > 0) got = fread(bytes, 1, (size_t)wanted, record->Stream);
    if (got == 0) {
      long at = ftell(record->Stream);
      beforeEnd = at >= 0 && at < NativeFileLength(fileno(record->Stream));
    }
  }
  if (got == 0 && beforeEnd) {
    ZelkError(ERR_FILE_READ_ERROR, name.c_str());
    return;
  }
  answer.SetLen((int32_t)got);
  result.GetTemp().Move(answer);
}

// Writes the bytes with the global lock given up. The bytes are a copy: the
// script's string may change or go while the lock is free.
void WriteBytes(Variable& object, StreamRecord* record, const char* text, int32_t length, void* context) {
  std::vector<char> copy(text, text + length);
  std::string name = MessageName(FileNameField(object));
  size_t written = 0;
  {
    UnlockedUse use(record, context);
    if (length > 0) written = fwrite(copy.data(), 1, copy.size(), record->Stream);
  }
  if (written < copy.size()) ZelkError(ERR_FILE_WRITE_ERROR, name.c_str());
}

void FileWrite(VarRegister&, VarRegister* args, int count, void* context) {
  Variable* object;
  StreamRecord* record = OpenInstance(args, count, true, object);
  if (!record) return;
  int32_t length = 0;
  const char* text = ArgText(args[0], length);
  if (!text) return;
  if (count == 3) {
    int32_t most = ArgValue(args[1]).GetLongNumb();
    if (most >= 0 && most < length) length = most;
  }
  WriteBytes(*object, record, text, length, context);
}

// One line: the line end (CR LF, LF, or a CR without LF) is removed.
void CutLineEnd(char* line) {
  char* newline = strchr(line, '\n');
  if (newline == line) {
    *line = 0;
  } else if (!newline) {
    char* cr = strchr(line, '\r');
    if (cr) *cr = 0;
  } else if (newline[-1] == '\r') {
    newline[-1] = 0;
  } else {
    *newline = 0;
  }
}

void FileGets(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object;
  StreamRecord* record = OpenInstance(args, count, true, object);
  if (!record) return;
  Variable line;
  line.Init(ZV_STRING, kLineRoom);
  char* bytes = line.GetData();
  if (!bytes || line.GetLen() != kLineRoom) return;
  if (!fgets(bytes, kLineRoom, record->Stream)) return;
  CutLineEnd(bytes);
  line.ToCString();
  result.GetTemp().Move(line);
}

void FilePuts(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object;
  StreamRecord* record = OpenInstance(args, count, true, object);
  if (!record) return;
  int32_t length = 0;
  const char* text = ArgText(args[0], length);
  std::string line = text ? std::string(text, strnlen(text, (size_t)length)) : std::string();
  bool written = text && fputs(line.c_str(), record->Stream) >= 0 && fputc('\n', record->Stream) != EOF;
  result.SetBool(written);
}

void FileGetv(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object;
  StreamRecord* record = OpenInstance(args, count, true, object);
  if (!record) return;
  long at = ftell(record->Stream);
  if (at < 0 || at >= OpenLength(record)) return;
  Variable value;
  if (VarSerial::UnSerialize(value, record->Stream)) result.GetTemp().Move(value);
}

void FilePutv(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object;
  StreamRecord* record = OpenInstance(args, count, true, object);
  if (!record) return;
  Variable block;
  if (!VarSerial::Serialize(ArgTarget(args[0]), block)) return;
  size_t length = (size_t)block.GetLen();
  if (fwrite(block.GetData(), 1, length, record->Stream) < length) {
    ZelkError(ERR_FILE_WRITE_ERROR, MessageName(FileNameField(*object)).c_str());
    return;
  }
  result.SetTrue();
}

// ---------------------------------------------------------------- locks

// Tries a busy range again a second later, as the standard library's
// locking does; the global lock is kept, as for every handler.
bool LockWithRetries(int descriptor, int32_t offset, int32_t size) {
  if (size <= 0) return false;
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    if (LockBytes(descriptor, F_WRLCK, offset, size) == 0) return true;
    if (errno != EACCES && errno != EAGAIN) return false;
    if (attempt + 1 < kLockTries) Sleep(kLockRetryMs);
  }
  return false;
}

// A range is recorded only when it was locked: a failed lock leaves the
// fields as they were, so that no later unlock step releases a range this
// object never held.
void FileLock(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object;
  StreamRecord* record = OpenInstance(args, count, false, object);
  if (!record) return;
  int32_t offset = ArgValue(args[0]).GetLongNumb();
  int32_t size = ArgValue(args[1]).GetLongNumb();
  if (offset < 0) offset = 0;
  if (size == -1) size = OpenLength(record);
  bool locked = LockWithRetries(fileno(record->Stream), offset, size);
  if (locked) {
    (*object)(gIsLockedID).SetBool(1);
    (*object)(gLockOffsetID) = (int)offset;
    (*object)(gLockSizeID) = (int)size;
  }
  result.SetBool(locked);
}

void FileUnLock(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  result.SetBool(UnlockStep(*object));
}

}  // namespace

// FILEDIRECT.cpp
void DirectFileOpen(VarRegister& result, VarRegister* args, int count, void* context);
void DirectFileClose(VarRegister& result, VarRegister* args, int count, void* context);
void DirectFileWrite(VarRegister& result, VarRegister* args, int count, void* context);
void TempFileName(VarRegister& result, VarRegister* args, int count, void* context);
void TempPath(VarRegister& result, VarRegister* args, int count, void* context);

const CFuncDef kFileFunctions[] = {
    {FileDestroy, "File::~File(void)"},
    {FileOpen, "File::Open(refer object String)"},
    {FileClose, "File::Close(void)"},
    {FileSetAccessMode, "File::SetAccessMode(boolean, boolean)"},
    {FileSetAttribute, "File::SetAttribute(int)"},
    {FileGetAttribute, "File::GetAttribute(void)"},
    {FileGetModifTime, "File::GetModifTime(void)"},
    {FileGetCreateTime, "File::GetCreateTime(void)"},
    {FileGetAccessTime, "File::GetAccessTime(void)"},
    {FileSetModifTime, "File::SetModifTime(object TimeDate)"},
    {FileSetAccessTime, "File::SetAccessTime(object TimeDate)"},
    {FileSeek, "File::Seek(refer object String, number)"},
    {FileGetLength, "File::GetLength(void)"},
    {FileTell, "File::Tell(void)"},
    {FileRead, "File::Read(number)"},
    {FileWrite, "File::Write(refer object String)"},
    {FileWrite, "File::Write(refer object String, number)"},
    {FileGets, "File::Gets(void)"},
    {FilePuts, "File::Puts(refer object String)"},
    {FileGetv, "File::Getv(void)"},
    {FilePutv, "File::Putv(refer any)"},
    {FileRemove, "File::Remove(void)"},
    {FileRename, "File::Rename(object BaseString)"},
    {FileAccess, "File::Access(int)"},
    {FileCopyTo, "File::CopyTo(refer object BaseString)"},
    {FileLock, "File::Lock(int, int)"},
    {FileUnLock, "File::UnLock(void)"},
    {TempFileName, "GetTempFileName(refer object String, refer object String)"},
    {TempPath, "GetTempPath(void)"},
    {DirectFileOpen, "DirectFile::Open(void)"},
    {DirectFileClose, "DirectFile::Close(void)"},
    {DirectFileWrite, "DirectFile::Write(refer object String)"},
    {nullptr, nullptr},
};
const int kFileFunctionCount = (int)(sizeof kFileFunctions / sizeof kFileFunctions[0]) - 1;

void RegisterFileClasses(Engine* engine) {
  gFileNameID = Token::GetNameID("FileName");
  gIsLockedID = Token::GetNameID("IsLocked");
  gLockOffsetID = Token::GetNameID("LockOffset");
  gLockSizeID = Token::GetNameID("LockSize");
  RunModuleText(engine, kFileModuleText);
  engine->SetCFunction(kFileFunctions, kFileFunctionCount);
  gTimeID = Token::GetNameID("time");
  gDateAsVectorID = Token::GetNameID("GetDateAsVector");
}
