// The script class `Dir`: a directory's name, its listing (files and
// sub-directories, each entry {name, size, time, time, attributes}), the
// drives, and making, removing and changing to directories.
//
// The name lives in the field `DirName` as a String or a WString. What the
// system puts there is a native path: the constructors in style DIRSTYLE_FD
// give a name in either form its native form (ZkNativePath's rule: '\' is a
// separator, a leading drive stands for the root), and the directory
// separator FD is '/'; in style DIRSTYLE_FD directory names end with it. The
// native methods hand the system the converted name (ConvertFileName, which
// also refuses over-long names) and turn what they write back into DirName
// native again.
//
// A read with several patterns gathers the entries of every pattern first,
// sorts each list once, then gives the sub-directory names their closing
// separator once and adds the drives once: appending per pattern would
// append the separator again to names of earlier patterns and list the
// drives once per pattern.
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Register.h"
#include "SysServices.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "ValueServices.h"
#include "ZelkHeap.h"
#include "platform/windir.h"

extern const CFuncDef kDirMethods[];
extern const int kDirMethodCount;

namespace {

// The steps that give DirName its native form: '\' becomes FD, and a leading
// drive ("C:") becomes the root, with the separators after it folded into
// that one.
#define DIR_NATIVE_NAME                                                                        \
  " .DirName->ReplaceAll(\"\\\\\", SFD); if (.DirName->Len() > 1) {"                            \
  " if (.DirName->GetByte(1) == ':' && .DirName->GetByte(0) < 128 && .DirName->IsAlpha(0)) {"  \
  " .DirName->Remove(0, 2); .DirName->Insert(SFD, 0); new k = .DirName->FindNon(FD, 1);"       \
  " if (k < 0) k = .DirName->Len(); .DirName->Remove(1, k - 1); } }"                           \
  " if (.DirName->GetLastByte() != FD) .DirName @= SFD;"

const char kDirModuleText[] =
    "#define FD\t'/'\r\n"
    "#define SFD\t\"/\"\r\n"
    "#define DIRSTYLE_FD\t1\r\n"
    "#define DIRSTYLE_WITHOUTFD\t2\r\n"
    "class Dir {\r\n\tDirName;\r\n\tFiles;\r\n\tSubDirs;\r\n\tIsWString;\r\n\tDirStyle;\r\n"
    "global:\r\n\tGetLogicalDriveList;\r\n};\r\n"
    "new Dir::Dir(refer object BaseString) = <| param name; .IsWString = FALSE; .DirStyle = DIRSTYLE_FD;"
    " .DirName = name;" DIR_NATIVE_NAME " |>;\r\n"
    "new Dir::Dir(refer object BaseString, int) = <| param name, style; .DirStyle = style; .IsWString = FALSE;"
    " .DirName = name; if (style == DIRSTYLE_FD) {" DIR_NATIVE_NAME " } |>;\r\n"
    "new Dir::EnableWString(boolean) = <| param on; .IsWString = on; |>;\r\n"
    "new Dir::SetDirStyle(int) = <| param style; .DirStyle = style; |>;\r\n"
    "new Dir::GetName(void) = <| return .DirName; |>;\r\n"
    "new Dir::GetNumbFiles(void) = <| if (.Files == EMPTY) return 0; return .Files->Len(); |>;\r\n"
    "new Dir::GetNumbSubDir(void) = <| if (.SubDirs == EMPTY) return 0; return .SubDirs->Len(); |>;\r\n";

#undef DIR_NATIVE_NAME

const char kDirSecondText[] =
    "Dir::GetLogicalDriveList = Dir::GetLogicalDriveList1(void);\r\n"
    "delete Dir::GetLogicalDriveList1(void);\r\n";

const int32_t kStyleFD = 1;
// The directory separator that names handed out end with (the script
// constant FD).
const char kSeparator = '/';
const DWORD kDirectoryBit = 0x10;
// The attribute bits the standard library's find functions report.
const DWORD kFindAttributes = 0x37;
// The bits SetFileAttribute takes from its argument: read-only, hidden,
// system, archive, normal.
const DWORD kSettableAttributes = 0xA7;

uint16_t gDirNameID;
uint16_t gFilesID;
uint16_t gSubDirsID;

// ---------------------------------------------------------------- names

// The converted text of a value (empty for none, or for a refused name).
std::string Converted(const Variable& name) {
  char out[kFileNameLimit + 1];
  ConvertFileName(out, name);
  return out;
}

bool EndsWithSeparator(const std::string& text) { return !text.empty() && text.back() == '\\'; }

int32_t StyleOf(Variable& object) {
  Variable& style = *object("DirStyle").FollowIndirect();
  return IsNumberType(style.GetType()) ? style.GetLongNumb() : 0;
}

bool IsWStringOn(Variable& object) {
  Variable& flag = *object("IsWString").FollowIndirect();
  return flag.GetType() == ZV_BOOLEAN && flag.GetLong() != 0;
}

// Whether the value that names a directory is an 8-bit String (anything else
// is taken as a WString).
bool IsAnsiName(const Variable& name) {
  const Variable& target = *name.FollowIndirect();
  return target.GetType() == ZV_STRING || target.IsString();
}

// Makes the value the text, as a String or as a WString.
void SetName(Variable& value, const std::string& text, bool ansi) {
  if (ansi) {
    value = text.c_str();
    return;
  }
  std::vector<unsigned short> units(text.size() + 2);
  _B2U(text.c_str(), units.data());
  value.MakeWString(units.data());
}

// The directory path: the converted DirName with a closing '\'; empty for an
// empty name. With `touch`, in style DIRSTYLE_FD, DirName gets its closing
// separator too.
std::string DirPath(Variable& object, bool touch) {
  Variable& name = object(gDirNameID);
  std::string path = Converted(name);
  if (path.empty() || EndsWithSeparator(path)) return path;
  path += '\\';
  if (touch && StyleOf(object) == kStyleFD) {
    Variable separator(ZV_STRING, "/");
    name.FollowIndirect()->Concat(separator);
  }
  return path;
}

// The directory path without its closing '\' (the directory's own entry).
std::string OwnEntryPath(Variable& object) {
  std::string path = DirPath(object, true);
  if (EndsWithSeparator(path)) path.pop_back();
  return path;
}

// The current directory (empty when it cannot be read).
std::string CurrentDirectory() {
  char here[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryA(sizeof here, here);
  return n > 0 && n < sizeof here ? std::string(here) : std::string();
}

// A path the system hands out as a directory name: its native form with the
// closing separator.
std::string HandedOutDirectory(const std::string& path) {
  std::string text = ZkNativePath(path.c_str());
  if (!text.empty() && text.back() != kSeparator) text += kSeparator;
  return text;
}

// ---------------------------------------------------------------- entries

struct Found {
  std::string name;
  int32_t size;
  int32_t time;  // seconds since 1970
  int32_t attributes;
};

int32_t UnixTime(const FILETIME& t) {
  uint64_t ticks = ((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime;
  return (int32_t)((int64_t)(ticks / 10000000u) - 11644473600LL);
}

Found FromFindData(const WIN32_FIND_DATAA& data) {
  return Found{data.cFileName, (int32_t)data.nFileSizeLow, UnixTime(data.ftLastWriteTime),
               (int32_t)(data.dwFileAttributes & kFindAttributes)};
}

// The entries of one pattern. kind: 1 files, 2 directories, 3 both.
void Scan(const std::string& path, const std::string& pattern, int kind, std::vector<Found>& files,
          std::vector<Found>& dirs) {
  std::string full = path + pattern;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(full.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    bool isDir = (data.dwFileAttributes & kDirectoryBit) != 0;
    if (isDir && (kind & 2)) dirs.push_back(FromFindData(data));
    if (!isDir && (kind & 1)) files.push_back(FromFindData(data));
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

// The byte mapping of String::ToUpper, which the listing order compares by.
unsigned char UpperByte(unsigned char b) {
  if (b >= 'a' && b <= 'z') return b - 32;
  if (b >= 224) return b - 32;
  if (b == 184) return 168;
  return b;
}

// Ascending by name without regard to case; equal names keep the order
// they were found in.
void SortByName(std::vector<Found>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Found& a, const Found& b) {
    size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = UpperByte((unsigned char)a.name[i]), y = UpperByte((unsigned char)b.name[i]);
      if (x != y) return x < y;
    }
    return a.name.size() < b.name.size();
  });
}

void AppendEntry(Variable& list, const Found& found) {
  Variable entry;
  entry.Init(ZV_VECTOR, 5);
  if (entry.GetDim() != 5) return;
  entry[0] = found.name.c_str();
  entry[1] = (int)found.size;
  entry[2] = (int)found.time;
  entry[3] = (int)found.time;
  entry[4] = (int)found.attributes;
  list.vMoveAppend(entry);
}

// The drive roots the system lists, each as a text.
std::vector<std::string> DriveRoots() {
  char roots[256];
  std::vector<std::string> list;
  DWORD n = GetLogicalDriveStringsA(255, roots);
  if (n == 0 || n > 255) return list;
  for (const char* at = roots; at < roots + n && *at; at += strlen(at) + 1) list.push_back(at);
  return list;
}

// Fills a field with a new vector of the entries; sub-directory names get
// their closing separator in style DIRSTYLE_FD, and the drives follow when asked.
void Store(Variable& object, uint16_t fieldID, std::vector<Found>& list, bool sorted, bool directories,
           bool drives) {
  if (sorted) SortByName(list);
  if (directories && StyleOf(object) == kStyleFD)
    for (Found& found : list) found.name += kSeparator;
  if (drives)
    for (const std::string& root : DriveRoots()) list.push_back(Found{root, 0, 0, (int32_t)kDirectoryBit});
  Variable& field = object(fieldID);
  field.Init(ZV_VECTOR, 0);
  for (const Found& found : list) AppendEntry(*field.FollowIndirect(), found);
}

// The patterns of a ';'-separated list, each converted; empty pieces are
// skipped, as String::Tokenize skips them.
std::vector<std::string> Patterns(VarRegister& arg) {
  Variable scratch;
  int length = 0;
  const char* text = ConvertParamToString(scratch, arg, length, 0);
  std::string all(text ? text : "", text ? (size_t)length : 0);
  std::vector<std::string> patterns;
  size_t i = 0;
  while (i < all.size()) {
    while (i < all.size() && all[i] == ';') ++i;
    size_t begin = i;
    while (i < all.size() && all[i] != ';' && all[i] != 0) ++i;
    if (i > begin) {
      Variable piece(ZV_STRING, all.substr(begin, i - begin).c_str());
      patterns.push_back(Converted(piece));
    }
    if (i < all.size() && all[i] == 0) break;
  }
  scratch.Clear();
  return patterns;
}

enum ReadKind { kReadAll, kReadSubDirs, kReadUnsorted };

// The reads: the access check, then every pattern's entries gathered.
void Read(VarRegister& result, VarRegister* args, int count, ReadKind kind) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  std::string path = DirPath(*object, true);
  if (path.empty()) return;
  if (_access(path.c_str(), 4) != 0) {
    result.SetBool(0);
    return;
  }
  std::vector<std::string> patterns;
  if (count > 1) patterns = Patterns(args[0]);
  else patterns.push_back("*.*");
  std::vector<Found> files, dirs;
  for (const std::string& pattern : patterns) {
    if (pattern.empty()) continue;
    int scan = kind == kReadSubDirs ? 2 : 3;
    Scan(path, pattern, scan, files, dirs);
  }
  if (kind != kReadSubDirs) Store(*object, gFilesID, files, kind == kReadAll, false, false);
  Store(*object, gSubDirsID, dirs, kind != kReadUnsorted, true, kind != kReadUnsorted);
  result.SetBool(1);
}

void ReadAll(VarRegister& r, VarRegister* a, int n, void*) { Read(r, a, n, kReadAll); }
void ReadSubDirs(VarRegister& r, VarRegister* a, int n, void*) { Read(r, a, n, kReadSubDirs); }
void ReadUnsorted(VarRegister& r, VarRegister* a, int n, void*) { Read(r, a, n, kReadUnsorted); }

void GetLogicalDriveList(VarRegister& result, VarRegister*, int, void*) {
  Variable& list = result.GetTemp();
  list.Init(ZV_VECTOR, 0);
  for (const std::string& root : DriveRoots()) {
    Variable drive;
    SetName(drive, root, false);
    list.vMoveAppend(drive);
  }
}

// ---------------------------------------------------------------- constructors and changes

void SetDefaults(Variable& object, const std::string& name) {
  object(gDirNameID) = name.c_str();
  object("IsWString").SetBool(0);
  object("DirStyle") = (int)kStyleFD;
}

void DirHere(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  SetDefaults(*object, HandedOutDirectory(CurrentDirectory()));
}

// Every drive letter names the one file tree, whose current directory is the
// process's; a character that is no drive letter gives an empty name.
void DirOfDrive(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  unsigned char letter = ArgValue(args[0]).GetCharNumb();
  int drive = letter >= 97 ? letter - 96 : letter - 64;
  bool named = drive >= 1 && drive <= 26 && ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z');
  SetDefaults(*object, named ? HandedOutDirectory(CurrentDirectory()) : std::string());
}

void Create(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  Variable& name = object->operator()(gDirNameID);
  std::string path = Converted(name);
  if (path.empty()) {
    result.SetBool(0);
    return;
  }
  bool made = CreateDirectoryA(path.c_str(), nullptr) != 0;
  if (StyleOf(*object) == kStyleFD) {
    bool ansi = IsAnsiName(name);
    SetName(*name.FollowIndirect(), HandedOutDirectory(path), ansi);
  }
  result.SetBool(made);
}

void Remove(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  std::string path = Converted(object->operator()(gDirNameID));
  result.SetBool(!path.empty() && RemoveDirectoryA(path.c_str()) != 0);
}

// A name that is only a drive ("C:"): the one drive is always current.
bool IsDriveOnly(const std::string& name) { return name.size() == 2 && name[1] == ':'; }

void ChangeDir(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  Variable& naming = count > 1 ? ArgTarget(args[0]) : object->operator()(gDirNameID);
  bool ansi = IsAnsiName(naming);
  std::string name = Converted(naming);
  if (count > 1 && name.empty()) return;
  if (!name.empty() && !IsDriveOnly(name) && !SetCurrentDirectoryA(name.c_str())) {
    result.SetBool(0);
    return;
  }
  std::string here = CurrentDirectory();
  here = StyleOf(*object) == kStyleFD ? HandedOutDirectory(here) : ZkNativePath(here.c_str());
  SetName(*object->operator()(gDirNameID).FollowIndirect(), here, ansi);
  result.SetBool(1);
}

void Access(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  int mode = ArgValue(args[0]).GetLongNumb();
  std::string path = OwnEntryPath(*object);
  if (path.empty()) return;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    result.SetBool(IsDriveOnly(path) && _access(path.c_str(), mode) == 0);
    return;
  }
  FindClose(find);
  result.SetBool((data.dwFileAttributes & kDirectoryBit) && _access(path.c_str(), mode) == 0);
}

// ---------------------------------------------------------------- dates, sizes and entries

// A TimeDate of a time in seconds since 1970, in local time.
void MakeTimeDate(Variable& answer, int32_t seconds) {
  time_t t = (time_t)seconds;
  struct tm parts;
  if (!localtime_r(&t, &parts)) return;
  int32_t fields[7] = {parts.tm_hour, parts.tm_min, parts.tm_sec, 0, parts.tm_mday, parts.tm_mon + 1,
                       parts.tm_year + 1900};
  VarRegister args[7];
  for (int i = 0; i < 7; ++i) args[i] = (int)fields[i];
  Services().MakeInstance(answer, "TimeDate", args, 7);
}

// The directory's own entry; false (no answer) when it has no name or is
// not found.
bool OwnEntry(Variable& object, WIN32_FIND_DATAA& data) {
  std::string path = OwnEntryPath(object);
  if (path.empty()) return false;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

void GetDate(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  WIN32_FIND_DATAA data;
  if (object && OwnEntry(*object, data)) MakeTimeDate(result.GetTemp(), UnixTime(data.ftLastWriteTime));
}

void GetSize(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  WIN32_FIND_DATAA data;
  if (object && OwnEntry(*object, data)) result = (int)data.nFileSizeLow;
}

// Entry i of a listing field (errors 77 and 8 as vector access reports them).
Variable& EntryOf(Variable& object, uint16_t fieldID, VarRegister& index) {
  return (*object(fieldID).FollowIndirect())[ArgValue(index).GetLongNumb()];
}

void EntryName(VarRegister& result, VarRegister* args, int count, uint16_t fieldID) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  Variable& name = EntryOf(*object, fieldID, args[0])[0];
  if (!IsWStringOn(*object)) {
    result.GetTemp() = name;
    return;
  }
  const char* text = name.GetData();
  SetName(result.GetTemp(), text ? text : "", false);
}

void EntryDate(VarRegister& result, VarRegister* args, int count, uint16_t fieldID) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  int32_t seconds = EntryOf(*object, fieldID, args[0])[2].GetLongNumb();
  MakeTimeDate(result.GetTemp(), seconds);
}

void EntrySize(VarRegister& result, VarRegister* args, int count, uint16_t fieldID) {
  Variable* object = InstanceObject(args, count);
  if (object) result = (int)EntryOf(*object, fieldID, args[0])[1].GetLongNumb();
}

void FileName(VarRegister& r, VarRegister* a, int n, void*) { EntryName(r, a, n, gFilesID); }
void FileDate(VarRegister& r, VarRegister* a, int n, void*) { EntryDate(r, a, n, gFilesID); }
void FileSize(VarRegister& r, VarRegister* a, int n, void*) { EntrySize(r, a, n, gFilesID); }
void SubDirName(VarRegister& r, VarRegister* a, int n, void*) { EntryName(r, a, n, gSubDirsID); }
void SubDirDate(VarRegister& r, VarRegister* a, int n, void*) { EntryDate(r, a, n, gSubDirsID); }
void SubDirSize(VarRegister& r, VarRegister* a, int n, void*) { EntrySize(r, a, n, gSubDirsID); }

void FileAttr(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (object) result = (int)(EntryOf(*object, gFilesID, args[0])[4].GetLongNumb() & 0xFFFF);
}

// The path of the file of entry i of Files.
std::string EntryFilePath(Variable& object, Variable& entry) {
  std::string name = Converted(entry[0]);
  std::string path = DirPath(object, false);
  return name.empty() || path.empty() ? std::string() : path + name;
}

void SetFileAccessMode(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  Variable& entry = EntryOf(*object, gFilesID, args[0]);
  bool writeOnly = ArgBoolean(args[1]) != 0;
  bool readOnly = ArgBoolean(args[2]) != 0;
  int bits = writeOnly ? _S_IWRITE : (_S_IREAD | _S_IWRITE);
  if (readOnly) bits &= ~_S_IWRITE;
  std::string path = EntryFilePath(*object, entry);
  if (!path.empty()) _chmod(path.c_str(), bits);
}

void SetFileAttribute(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  Variable& entry = EntryOf(*object, gFilesID, args[0]);
  DWORD bits = (DWORD)ArgValue(args[1]).GetLongNumb();
  std::string path = EntryFilePath(*object, entry);
  DWORD current = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  BOOL done = FALSE;
  if (current != INVALID_FILE_ATTRIBUTES) {
    DWORD word = (current & ~kSettableAttributes) | (bits & kSettableAttributes);
    done = SetFileAttributesA(path.c_str(), word);
    if (done) entry[4] = (int)word;
  }
  result = (int)done;
}

}  // namespace

const CFuncDef kDirMethods[] = {
    {DirHere, "Dir::Dir(void)"},
    {DirOfDrive, "Dir::Dir(char)"},
    {Create, "Dir::Create(void)"},
    {Remove, "Dir::Remove(void)"},
    {ReadSubDirs, "Dir::ReadSubDirs(void)"},
    {ReadAll, "Dir::Read(void)"},
    {ReadAll, "Dir::Read(refer object BaseString)"},
    {ReadUnsorted, "Dir::ReadWithoutLogicalDrive(void)"},
    {ReadUnsorted, "Dir::ReadWithoutLogicalDrive(refer object BaseString)"},
    {GetLogicalDriveList, "Dir::GetLogicalDriveList1(void)"},
    {Access, "Dir::Access(int)"},
    {ChangeDir, "Dir::ChangeDir(void)"},
    {ChangeDir, "Dir::ChangeDir(refer object BaseString)"},
    {GetDate, "Dir::GetDate(void)"},
    {GetSize, "Dir::GetSize(void)"},
    {FileName, "Dir::FileName(int)"},
    {FileDate, "Dir::FileDate(int)"},
    {FileSize, "Dir::FileSize(int)"},
    {FileAttr, "Dir::FileAttr(int)"},
    {SetFileAccessMode, "Dir::SetFileAccessMode(int, boolean, boolean)"},
    {SetFileAttribute, "Dir::SetFileAttribute(int, int)"},
    {SubDirName, "Dir::SubDirName(int)"},
    {SubDirDate, "Dir::SubDirDate(int)"},
    {SubDirSize, "Dir::SubDirSize(int)"},
    {nullptr, nullptr},
};
const int kDirMethodCount = (int)(sizeof kDirMethods / sizeof kDirMethods[0]) - 1;

void RegisterDirClass(Engine* engine) {
  RunModuleText(engine, kDirModuleText);
  engine->SetCFunction(kDirMethods, kDirMethodCount);
  RunModuleText(engine, kDirSecondText);
  gDirNameID = Token::GetNameID("DirName");
  gFilesID = Token::GetNameID("Files");
  gSubDirsID = Token::GetNameID("SubDirs");
}
