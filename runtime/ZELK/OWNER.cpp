// Owner: error state and reporting, the error table and the global lock.
//
// Allocation failures: the run time allocates its objects with nothrow new or
// on the run-time heap and reports error 1 itself where an allocation fails,
// so no new-handler is installed here (a handler that returns would make
// `new` retry for ever).
#include <stddef.h>
#include "Owner.h"

#include <stdio.h>
#include <string.h>

#include "ZVConnect.h"
#include "ZelkHeap.h"

CRITICAL_SECTION Owner::CriticalSection;
std::atomic<int32_t> Owner::RequestToCriticalSection(0);
Owner* volatile Owner::ExclusiveCriticalSectionUsage = nullptr;
ErrorTable* Owner::ErrTab = nullptr;
uint16_t Owner::ErrTabLen = 0;
uint16_t Owner::FreeErrorIndex = 0;
ZVConnect* Owner::pvc = nullptr;
int32_t Owner::NextFreeID = 1;
bool Owner::PrimaryAlive = false;
std::atomic<uint32_t> Owner::LockEntries(0);
char* Owner::IniFileOverride = nullptr;

namespace {

const int kNameBufferSize = 40;
const int kThreadNameLength = 31;

// Copies at most size - 1 characters and terminates.
void CopyText(char* to, const char* from, size_t size) {
  size_t n = strlen(from);
  if (n >= size) n = size - 1;
  memcpy(to, from, n);
  to[n] = 0;
}

char* DefaultErrorText(int code) {
  char text[kNameBufferSize];
  snprintf(text, sizeof text, "Error #%d", code);
  return StrDup(text);
}

// Cuts a path after its last folder separator; false when it has none.
bool CutAfterFolder(char* path) {
  char* slash = strrchr(path, '/');
  char* backslash = strrchr(path, '\\');
  char* last = slash > backslash ? slash : backslash;
  if (!last) return false;
  last[1] = 0;
  return true;
}

// One line of the error-text file: a decimal code, blanks, the text. Returns
// false for a line without a digit.
bool ParseErrorLine(char* line, uint16_t& code, const char*& text) {
  line[strcspn(line, "\r\n")] = 0;
  char* p = line;
  while (*p && (*p < '0' || *p > '9')) p++;
  if (!*p) return false;
  uint32_t number = 0;
  for (; *p >= '0' && *p <= '9'; p++)
    if (number < 0x10000) number = number * 10 + (*p - '0');
  while (*p == ' ' || *p == '\t') p++;
  code = (uint16_t)number;
  text = p;
  return true;
}

// Grows the error table to hold `count` records; false when the heap fails
// (the table is then unchanged).
bool GrowTable(ErrorTable*& table, int count) {
  int bytes = count * (int)sizeof(ErrorTable);
  ErrorTable* grown = table ? (ErrorTable*)HREALLOC(table, bytes) : (ErrorTable*)HMALLOC(bytes);
  if (!grown) return false;
  table = grown;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

// Each request word raises the attention byte at the distance its type
// names.
static_assert(offsetof(Owner, BreakStatus) - 1 == offsetof(Owner, Attention), "attention of the break word");
static_assert(offsetof(Owner, RequestToInterrupt) - 5 == offsetof(Owner, Attention), "attention of the interrupt count");
static_assert(offsetof(Owner, IdleEnabled) - 9 == offsetof(Owner, Attention), "attention of the idle switch");

Owner::Owner(ZVConnect* registry)
    : Busy(0),
      ThreadID(::GetCurrentThreadId()),
      Primary(0),
      ErrorStatus(0),
      LastError(0),
      ErrorEx(512),
      NameBuffer(nullptr),
      CSCount(0),
      EndFlag(0),
      Silent(0),
      Registered(0) {
  snprintf(ThreadName, sizeof ThreadName, "%d", (int)ThreadID);
  NameBuffer = (char*)HMALLOC(kNameBufferSize);
  if (NameBuffer) NameBuffer[0] = 0;

  if (!PrimaryAlive) {
    Primary = 1;
    PrimaryAlive = true;
    pvc = registry;
    if (pvc) pvc->AddZelk(this);
    ::InitializeCriticalSection(&CriticalSection);
    LoadErrors();
  } else {
    EnterCriticalSection();
    if (pvc) pvc->AddZelk(this);
    LeaveCriticalSection();
  }
  Registered = 1;
}

Owner::Owner(const Owner& other) : ErrorEx(512), NameBuffer(nullptr), Registered(0) {
  CopyFields(other);
  // Only the original owns the process-wide state that the primary owner
  // builds and tears down (the vocabulary, the error table, the lock).
  Primary = 0;
  // The lock is held by the thread through the original; a copy that
  // enters it nests on its own count.
  CSCount = 0;
  NameBuffer = (char*)HMALLOC(kNameBufferSize);
  if (NameBuffer) memcpy(NameBuffer, other.NameBuffer ? other.NameBuffer : "", kNameBufferSize);
  if (NameBuffer) NameBuffer[kNameBufferSize - 1] = 0;
}

Owner& Owner::operator=(const Owner& other) {
  if (this == &other) return *this;
  // Primary, the registration and the lock count say what this object owns;
  // they stay.
  CopyFields(other);
  if (NameBuffer && other.NameBuffer) memcpy(NameBuffer, other.NameBuffer, kNameBufferSize);
  return *this;
}

void Owner::CopyFields(const Owner& other) {
  memcpy(ThreadName, other.ThreadName, sizeof ThreadName);
  Busy = other.Busy;
  ThreadID = other.ThreadID;
  ErrorStatus = other.ErrorStatus;
  BreakStatus = other.BreakStatus;
  LastError = other.LastError;
  ErrorEx.Clear();
  ErrorEx.AddData(other.ErrorEx);
  ErrorExBlock = other.ErrorExBlock;
  ErrorCount = other.ErrorCount;
  EndFlag = other.EndFlag;
  RequestToInterrupt = other.RequestToInterrupt;
  Silent = other.Silent;
}

Owner::~Owner() {
  if (Registered) {
    if (ExclusiveCriticalSectionUsage == this) ExclusiveCriticalSectionUsage = nullptr;
    if (Primary) {
      if (pvc) {
        pvc->ClearZelkList();
        // The registry must not hand out a destroyed main processor.
        pvc->RemoveZelk(this);
      }
      for (int i = 0; i < ErrTabLen; i++)
        if (ErrTab[i].Text) HFREE((void*)ErrTab[i].Text);
      if (ErrTab) HFREE(ErrTab);
      ErrTab = nullptr;
      ErrTabLen = 0;
      FreeErrorIndex = 0;
      if (CSCount > 0) {
        CSCount = 0;
        _LeaveCriticalSection();
      }
      ::DeleteCriticalSection(&CriticalSection);
      PrimaryAlive = false;
      pvc = nullptr;
    } else {
      if (pvc) pvc->RemoveZelk(this);
      if (CSCount > 0) {
        CSCount = 0;
        _LeaveCriticalSection();
      }
    }
  }
  if (NameBuffer) HFREE(NameBuffer);
}

// ------------------------------------------------- virtual operations of Owner

void Owner::PrintErrorPosition() {}
void Owner::ClearCode() {}
void Owner::GlobalErrorHandler(int32_t, const char*) {}
const char* Owner::ZelkName() { return "ZELK"; }
void Owner::ErrorOutput(const char* text) { ::OutputDebugStringA(text); }
void Owner::DataOutput(const char* text) { ::OutputDebugStringA(text); }
int Owner::Interrupt(int32_t, int32_t, VarRegister&, VarRegister*, int) { return 0; }
uint16_t Owner::GetErrorOffset(HMODULE) { return 0; }

HINSTANCE Owner::GetInstance() {
  ZVConnect* registry = pvc ? pvc : ZVConnect::GetConnector();
  return registry ? registry->GetAppInstance() : 0;
}

int Owner::CheckSrc(Variable&, const char*) { return 0; }
void Owner::SaveRegister() {}
void Owner::RestoreRegister() {}
void Owner::UpdateWorkingCode() {}
void Owner::UpdatePointers(Variable*, Variable*) {}
void Owner::RemovePointer(Variable*) {}
const char* Owner::_GetCurrentFunctionName() { return nullptr; }
void Owner::PrintParamItem(Buffer&, const Variable&) {}

// ------------------------------------------------------- errors and warnings

void Owner::ZelkError(int32_t code) { ZelkError(code, 0, nullptr, nullptr); }

void Owner::ZelkError(int32_t code, const char* text) { ZelkError(code, 0, nullptr, text); }

void Owner::ZelkError(int32_t code, int32_t line, const char* file, const char* text) {
  if (BeginErrorReport(code)) ReportWithDetail(code, line, file, text, -1);
}

// The block arrives with its length because its bytes include zeros; a
// missing block is an error without detail.
void Owner::ZelkError(int32_t code, const char* block, int32_t length) {
  if (!BeginErrorReport(code)) return;
  if (block && length >= 0) ReportWithDetail(code, 0, nullptr, block, length);
  else ReportWithDetail(code, 0, nullptr, nullptr, -1);
}

bool Owner::BeginErrorReport(int32_t code) {
  if (ErrorStatus & kErrorPending) return false;  // the first error wins
  uint32_t before = ErrorStatus;
  ErrorStatus |= kErrorPending;
  ErrorCount++;
  if ((before & kRecoveryMode) && (uint16_t)code == LastError) return false;
  ErrorStatus = kErrorPending;
  LastError = (uint16_t)code;
  return true;
}

void Owner::ZelkWarning(int32_t code) { ZelkWarning(code, nullptr); }

void Owner::ZelkWarning(int32_t code, const char* text) {
  uint32_t kept = ErrorStatus;
  ErrorStatus = 0;
  _ZelkWarning(code, 0, nullptr, text);
  ErrorStatus = kept;
}

void Owner::AppendReportDetail(const char* text, int32_t blockLength) {
  ErrorExBlock = text && blockLength >= 0;
  if (!text) return;
  if (ErrorExBlock) ErrorEx.AddData(text, blockLength);
  else ErrorEx.AddData(text);
}

void Owner::_ZelkWarning(int32_t code, int32_t line, const char* file, const char* text) {
  ReportWithDetail(code, line, file, text, -1);
}

void Owner::ReportWithDetail(int32_t code, int32_t line, const char* file, const char* text, int32_t blockLength) {
  ErrorEx.Clear();
  ErrorExBlock = false;
  bool warning = ErrorStatus == 0;
  bool block = text && blockLength >= 0;

  if (!warning) {
    if (code == 2 || code == 4) {
      ErrorEx.AddData("CPP File: ");
      if (file) ErrorEx.AddData(file);
      ErrorEx.AddData(", Line: ");
      ErrorEx.PrintInt(line);
      ErrorEx.AddData(",\r\n");
    } else {
      AppendReportDetail(text, blockLength);
      // The handler gets the detail as a C string; for a block that is the
      // copy in ErrorEx, which is terminated even when the caller's bytes
      // are not. The block itself stays readable through GetErrorEx.
      GlobalErrorHandler(code, block ? ErrorEx.GetData() : text);
      ErrorEx.Clear();
      ErrorExBlock = false;
      if (ErrorStatus == 0) return;  // a script handler took the error
    }
  }

  if (!Silent) {
    ErrorEx.Printf(32, "ThreadID = %d; ", (int)ThreadID);
    ErrorEx.AddData(ZelkName());
    ErrorEx.AddData(warning ? "->WARNING: " : "->ERROR: ");
    ErrorEx.AddData(GetErrorName((uint16_t)code));
    if (text && !block) {
      ErrorEx.AddData(": '");
      ErrorEx.AddData(text);
      ErrorEx.AddData('\'');
    }
    ErrorEx.AddData("  ");
    PrintErrorPosition();
    ErrorEx.AddData("\r\n");
    ErrorOutput(ErrorEx.GetData());
  }

  ErrorEx.Clear();
  AppendReportDetail(text, blockLength);
}

void Owner::SetThreadName(const char* name) {
  CopyText(ThreadName, name ? name : "", kThreadNameLength + 1);
}

// -------------------------------------------------------------- error table

const char* Owner::GetErrorName(uint16_t code) {
  for (int i = 0; i < ErrTabLen; i++)
    if (ErrTab[i].Code == code && ErrTab[i].Text) return ErrTab[i].Text;
  if (!NameBuffer) return "Error";
  snprintf(NameBuffer, kNameBufferSize, "Error #%d", (int)code);
  return NameBuffer;
}

uint16_t Owner::GetErrorNumber(const char* text) {
  if (!ErrTab || !text) return kNoErrorCode;
  for (int i = 0; i < ErrTabLen; i++)
    if (ErrTab[i].Text && strcmp(ErrTab[i].Text, text) == 0) return ErrTab[i].Code;
  int code = RegisterError(text);
  return code < 0 ? kNoErrorCode : (uint16_t)code;
}

int Owner::RegisterError(const char* text) {
  // Codes below the core's are the core's own; 0xFFFF means "none".
  if (FreeErrorIndex < kCoreErrorCount) FreeErrorIndex = kCoreErrorCount;
  if (FreeErrorIndex == kNoErrorCode || ErrTabLen == 0xFFFF) return -1;
  if (!GrowTable(ErrTab, ErrTabLen + 1)) return -1;
  char* copy = StrDup(text ? text : "");
  if (!copy) return -1;
  ErrTab[ErrTabLen].Code = FreeErrorIndex;
  ErrTab[ErrTabLen].Text = copy;
  ErrTabLen++;
  return FreeErrorIndex++;
}

int Owner::RegisterErrors(const ErrorTable* table, int count) {
  if (!table || count <= 0 || ErrTabLen + count > 0xFFFF) return 0;
  if (!GrowTable(ErrTab, ErrTabLen + count)) return 0;
  uint16_t base = FreeErrorIndex;
  for (int i = 0; i < count; i++) {
    uint16_t code = (uint16_t)(base + table[i].Code);
    if (code >= FreeErrorIndex && code != kNoErrorCode) FreeErrorIndex = code + 1;
    ErrTab[ErrTabLen].Code = code;
    ErrTab[ErrTabLen].Text = StrDup(table[i].Text ? table[i].Text : "");
    ErrTabLen++;
  }
  return 0;
}

void Owner::SetIniFileName(const char* path) {
  if (IniFileOverride) HFREE(IniFileOverride);
  IniFileOverride = path ? StrDup(path) : nullptr;
}

void Owner::GetIniFileName(char* path) {
  if (IniFileOverride) {
    CopyText(path, IniFileOverride, MAX_PATH);
    return;
  }
  char candidate[MAX_PATH + 16];
  DWORD n = ::GetModuleFileNameA(0, candidate, MAX_PATH);
  if (n > 0 && n < MAX_PATH && CutAfterFolder(candidate)) {
    strcat(candidate, "zelk.ini");
    if (strlen(candidate) < MAX_PATH && ::_access(candidate, 0) == 0) {
      strcpy(path, candidate);
      return;
    }
  }
  strcpy(path, "zelk.ini");
}

void Owner::LoadErrors() {
  char ini[MAX_PATH + 1];
  GetIniFileName(ini);
  char path[MAX_PATH + 1];
  ::GetPrivateProfileStringA("ZelkInterp", "ZelkError", "", path, sizeof path, ini);
  if (!path[0]) {
    // Default: error.dat beside the executable; without a known executable
    // there is no table at all.
    char exe[MAX_PATH + 16];
    DWORD n = ::GetModuleFileNameA(0, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    if (!CutAfterFolder(exe)) exe[0] = 0;
    strcat(exe, "error.dat");
    if (strlen(exe) > MAX_PATH) return;
    strcpy(path, exe);
  }

  ErrorTable* table = (ErrorTable*)HMALLOC(kCoreErrorCount * (int)sizeof(ErrorTable));
  if (!table) return;
  memset(table, 0, kCoreErrorCount * sizeof(ErrorTable));

  int filled = 0;
  FILE* file = ::ZkFopen(path, "rt");
  if (file) {
    char line[256];
    while (filled < kCoreErrorCount && fgets(line, 255, file)) {
      // The rest of an over-long line is no line of its own.
      if (!strchr(line, '\n')) {
        int c;
        while ((c = fgetc(file)) != EOF && c != '\n') {}
      }
      uint16_t code;
      const char* text;
      if (!ParseErrorLine(line, code, text)) continue;
      table[filled].Code = code;
      table[filled].Text = *text ? StrDup(text) : DefaultErrorText(code);
      filled++;
    }
    fclose(file);
  }
  for (int i = filled; i < kCoreErrorCount; i++) {
    table[i].Code = (uint16_t)i;
    table[i].Text = DefaultErrorText(i);
  }

  ErrTab = table;
  ErrTabLen = kCoreErrorCount;
  FreeErrorIndex = kCoreErrorCount;
}

// ----------------------------------------------------------- the global lock

void Owner::_EnterCriticalSection() {
  RequestToCriticalSection++;
  ::EnterCriticalSection(&CriticalSection);
  LockEntries++;
  RequestToCriticalSection--;
}

void Owner::_LeaveCriticalSection() { ::LeaveCriticalSection(&CriticalSection); }

void Owner::EnterCriticalSection() {
  if (CSCount == 0 && PrimaryAlive) _EnterCriticalSection();
  CSCount++;
}

void Owner::LeaveCriticalSection() {
  if (CSCount <= 0) {
    // More leaves than enters: the OS lock is not ours to leave again.
    char text[96];
    snprintf(text, sizeof text,
             "ZELK: ThreadID = %d; LeaveCriticalSection without EnterCriticalSection\r\n",
             (int)ThreadID);
    ::OutputDebugStringA(text);
    CSCount = 0;
    return;
  }
  if (--CSCount == 0 && PrimaryAlive) _LeaveCriticalSection();
}

int Owner::SysLeaveCriticalSection() {
  if (ExclusiveCriticalSectionUsage == this) return 0;
  int count = CSCount;
  if (count > 0) {
    CSCount = 0;
    if (PrimaryAlive) _LeaveCriticalSection();
  }
  return count;
}

void Owner::SysEnterCriticalSection(int count) {
  if (count <= 0) return;
  if (CSCount == 0 && PrimaryAlive) _EnterCriticalSection();
  CSCount += count;
}

int Owner::SetExclusiveCriticalSectionUsage(int flag) {
  int before = ExclusiveCriticalSectionUsage != nullptr;
  ExclusiveCriticalSectionUsage = flag ? this : nullptr;
  return before;
}

int Owner::YieldCriticalSection() {
  if (ExclusiveCriticalSectionUsage || RequestToCriticalSection <= 0 || CSCount <= 0 ||
      !PrimaryAlive)
    return 0;
  int32_t kept = CSCount;
  CSCount = 0;
  uint32_t entries = LockEntries;
  _LeaveCriticalSection();
  // The lock serves its waiters in order, but a waiter that has announced
  // itself may not have queued yet; give it a moment to get the lock before
  // this thread queues again.
  DWORD start = ::GetTickCount();
  while (LockEntries == entries && RequestToCriticalSection > 0 && ::GetTickCount() - start < 20)
    ::Sleep(0);
  _EnterCriticalSection();
  CSCount = kept;
  return 1;
}
