// The binding records of DirIterator and the handlers behind them.
//
// The native partner keeps the open search and the directory. SetDir gives
// the directory the native form the system hands out (`/` separators, a
// drive letter standing for the root) and a closing '/', so that FindFirst
// appends the mask without a separator of its own. Each entry becomes a
// FIND_FILE_DATA record whose three times are TimeDate objects in
// coordinated universal time, milliseconds included.
#include <stdint.h>
#include <time.h>

#include <new>
#include <string>

#include "DirSearch.h"
#include "Processor.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "platform/winfile.h"

namespace systools {

// The directory a SetDir argument names: the native form with a closing
// '/'; the empty text stays empty.
std::string NormalisedDirectory(const std::string& path) {
  if (path.empty()) return path;
  std::string native = ZkNativePath(path.c_str());
  if (native.empty() || native.back() != '/') native += '/';
  return native;
}

// The calendar fields of a file time (100 ns since 1601), in coordinated
// universal time: hour, minute, second, millisecond, day, month, year.
bool UniversalFields(const FILETIME& time, int32_t fields[7]) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const int64_t kEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01
  const int64_t seconds = static_cast<int64_t>(ticks / 10000000u) - kEpochSeconds;
  const time_t t = static_cast<time_t>(seconds);
  if (static_cast<int64_t>(t) != seconds) return false;
  struct tm parts;
  if (!gmtime_r(&t, &parts)) return false;
  const int32_t values[7] = {
      parts.tm_hour, parts.tm_min,     parts.tm_sec,        static_cast<int32_t>((ticks / 10000u) % 1000u),
      parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900};
  for (int i = 0; i < 7; ++i) fields[i] = values[i];
  return true;
}

void MakeUniversalTime(Processor& processor, Variable& target, const FILETIME& time) {
  int32_t fields[7];
  if (!UniversalFields(time, fields)) return;
  VarRegister parts[7];
  for (int i = 0; i < 7; ++i) parts[i].GetVar() = static_cast<int>(fields[i]);
  processor.MakeInstance(target, "TimeDate", parts, 7);
}

namespace {

const char kClass[] = "DirIterator";

DirSearch* PartnerOf(VarRegister* args, int count) { return ZkPartnerOf<DirSearch>(Self(args, count), kClass); }


// The entry as a FIND_FILE_DATA record in the result, its members in their
// declared order.
void AnswerEntry(VarRegister& result, const WIN32_FIND_DATAA& entry, void* context) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  Variable record;
  processor->MakeInstance(record, "FIND_FILE_DATA", nullptr, 0);
  if (record.GetType() != ZV_OBJECT) {
    record.Clear();
    return;
  }
  Variable& attributes = record("FileAttributes");
  attributes.Clear();
  attributes = static_cast<unsigned int>(entry.dwFileAttributes);
  MakeUniversalTime(*processor, record("CreationTime"), entry.ftCreationTime);
  MakeUniversalTime(*processor, record("LastAccessTime"), entry.ftLastAccessTime);
  MakeUniversalTime(*processor, record("LastWriteTime"), entry.ftLastWriteTime);
  Variable& high = record("FileSizeHigh");
  high.Clear();
  high = static_cast<unsigned int>(entry.nFileSizeHigh);
  Variable& low = record("FileSizeLow");
  low.Clear();
  low = static_cast<unsigned int>(entry.nFileSizeLow);
  AssignText(record("FileName"), entry.cFileName);
  AssignText(record("AlternateFileName"), entry.cAlternateFileName);
  Variable& target = result.GetVar();
  target.Clear();
  target.Move(record);
}

void Release(DirSearch* search) {
  search->Close();
  search->BreakJoint();
  delete search;
}

// New is an ordinary method, so a script may call it again: the object then
// starts afresh rather than leaving its earlier partner behind.
void New(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& self = Self(args, count).GetVar();
  ZObject* object = ZkHandlerObject(Self(args, count), kClass);
  if (!object) return;
  if (DirSearch* earlier = dynamic_cast<DirSearch*>(ZkPartnerOfObject(object))) Release(earlier);
  DirSearch* search = new (std::nothrow) DirSearch();
  if (!search) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  search->Join(&self, context);
}

void Delete(VarRegister&, VarRegister* args, int count, void*) {
  if (DirSearch* search = PartnerOf(args, count)) Release(search);
}

void SetDir(VarRegister&, VarRegister* args, int count, void*) {
  DirSearch* search = PartnerOf(args, count);
  if (!search) return;
  search->Close();
  const std::string directory = NormalisedDirectory(TextArgument(args[0]));
  const DWORD attributes = directory.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SHELL_SERVICE_ERROR(DIR_ITERATOR_ERROR, "Specified not directory path or path not accessible");
    return;
  }
  search->Directory = directory;
}

void GetDir(VarRegister& result, VarRegister* args, int count, void*) {
  if (DirSearch* search = PartnerOf(args, count))
    SetText(result, search->Directory.data(), static_cast<int32_t>(search->Directory.size()));
}

void FindFirst(VarRegister& result, VarRegister* args, int count, void* context) {
  DirSearch* search = PartnerOf(args, count);
  if (!search) return;
  search->Close();
  const std::string pattern = search->Directory + TextArgument(args[0]);
  WIN32_FIND_DATAA entry;
  search->Find = FindFirstFileA(pattern.c_str(), &entry);
  if (search->IsOpen()) AnswerEntry(result, entry, context);
}

void FindNext(VarRegister& result, VarRegister* args, int count, void* context) {
  DirSearch* search = PartnerOf(args, count);
  if (!search) return;
  if (!search->IsOpen()) {
    SHELL_SERVICE_ERROR(DIR_ITERATOR_ERROR, "You must call FindFirst prior FindNext");
    return;
  }
  WIN32_FIND_DATAA entry;
  if (FindNextFileA(search->Find, &entry))
    AnswerEntry(result, entry, context);
  else
    search->Close();
}

void NeedFindFirst(VarRegister& result, VarRegister* args, int count, void*) {
  if (DirSearch* search = PartnerOf(args, count)) SetBoolean(result, !search->IsOpen());
}

const CFuncDef kRecords[] = {
    {New, "DirIterator::New( void )"},
    {Delete, "DirIterator::~DirIterator( void )"},
    {SetDir, "DirIterator::SetDir( refer object BaseString )"},
    {GetDir, "DirIterator::GetDir( void )"},
    {FindFirst, "DirIterator::FindFirst( refer object BaseString )"},
    {FindNext, "DirIterator::FindNext( void )"},
    {NeedFindFirst, "DirIterator::NeedFindFirst( void )"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup DirIteratorBindings() {
  return ZkBindingGroup{systools::kRecords, static_cast<int>(sizeof systools::kRecords / sizeof systools::kRecords[0])};
}
