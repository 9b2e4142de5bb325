// The script class `Buffer`: a block of bytes in a file mapped into memory,
// which several buffers, in this process or in others, join by the file's
// share name (or by the file's full name).
//
// Each script object is joined to one native SharedBuffer (ZelkAss): the
// script object's association ID names it, and it owns the open file and the
// mapped view. The script fields FileHandle, Address, ShareName, FileName and
// Len only report that state to the script. Scripts can write those fields,
// so no handler ever takes an address, a length or a handle from them: every
// access goes through the native object and is bounded by its view and by
// the file's current size (a page past the end of a file that another party
// has cut would fault).
//
// Files made here live in the temporary folder as "pt" + six digits + ".mem",
// created for the owner only; a join by share name accepts only such a name
// (no folder parts) and only a file of the calling user that nobody else may
// use. A buffer removes its file when it is destroyed only if the file is one
// of those shared temporary files and no other buffer, anywhere, holds it; a
// file joined by its full name belongs to the script and is never removed.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <set>
#include <string>

#include <windows.h>

#include "BufferView.h"
#include "Engine.h"
#include "LibArgs.h"
#include "Object.h"
#include "Register.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "ZelkJoin.h"
#include "platform/windir.h"
#include "platform/winshare.h"

extern const CFuncDef kBufferMethods[];
extern const int kBufferMethodCount;

namespace {

const char kBufferModuleText[] =
    "class Buffer {\r\n\tFileHandle;\r\n\tAddress;\r\n\tShareName;\r\n\tFileName;\r\n\tLen;\r\n};\r\n";

const char kShareExtension[] = "mem";
// The backing file's name must fit a buffer of this many characters.
const size_t kNameRoom = 264;
// Distinct names tried before a new buffer gives up.
const int32_t kNameTries = 100000;

// ---------------------------------------------------------------- native side

class SharedBuffer : public ZelkAss {
 public:
  SharedBuffer(HANDLE file, bool removable, std::string fileName, std::string shareName)
      : File(file), Removable(removable), FileName(std::move(fileName)), ShareName(std::move(shareName)) {
    Live().insert(this);
  }
  ~SharedBuffer() override {
    Unmap(true);
    if (File) ZkCloseShareFile(File, Removable ? TRUE : FALSE);
    Live().erase(this);
  }
  SharedBuffer(const SharedBuffer&) = delete;
  SharedBuffer& operator=(const SharedBuffer&) = delete;

  // Every native object that exists; an association ID that names none of
  // them (a copied or forged one) is never followed.
  static std::set<SharedBuffer*>& Live() {
    static std::set<SharedBuffer*> live;
    return live;
  }

  bool Map() {
    if (View) return true;
    DWORD length = 0;
    View = static_cast<uint8_t*>(ZkMapShareFile(File, &length));
    ViewLength = View ? length : 0;
    return View != nullptr;
  }
  void Unmap(bool flush) {
    if (!View) return;
    if (flush) ZkFlushShareFile(View, ViewLength);
    ZkUnmapShareFile(View, ViewLength);
    View = nullptr;
    ViewLength = 0;
  }
  // The file's size now; 0 when it cannot be read.
  int32_t FileSize() const {
    DWORD size = ZkShareFileSize(File);
    return size == INVALID_FILE_SIZE ? 0 : (int32_t)size;
  }
  // How many bytes from the view's start may be touched now.
  int32_t Reach() const {
    if (!View) return 0;
    int32_t size = FileSize();
    return size < (int32_t)ViewLength ? size : (int32_t)ViewLength;
  }
  // The bound of the methods that work on `Len` bytes.
  int32_t LenReach() const {
    int32_t reach = Reach();
    return Length < reach ? Length : reach;
  }

  HANDLE File;             // the open backing file (winshare.h); never 0 while this object lives
  uint8_t* View = nullptr; // the mapped view; null while disconnected
  DWORD ViewLength = 0;    // bytes the view covers
  int32_t Length = 0;      // the size as last read from the file: what `Len` reports
  const bool Removable;    // a shared temporary file that the last holder removes
  const std::string FileName;
  const std::string ShareName;
};

// The native object of a script object, or null: the association ID must
// name a live native object that is joined to this very script object.
SharedBuffer* NativeOf(Variable& value) {
  Variable& object = *value.FollowIndirect();
  if (object.GetType() != ZV_OBJECT || !object.GetObject()) return nullptr;
  SharedBuffer* native = reinterpret_cast<SharedBuffer*>((uintptr_t)(uint32_t)object.GetAssID());
  if (!native || !SharedBuffer::Live().count(native)) return nullptr;
  return native->GetObjectID() == object.GetObject()->GetID() ? native : nullptr;
}

// The connected native object of a method's object; error 90 when it has none.
SharedBuffer* ConnectedOf(Variable& object) {
  SharedBuffer* native = NativeOf(object);
  if (native && native->View) return native;
  ZelkError(ERR_DISCONNECTED_BUFFER);
  return nullptr;
}

// Writes the state of the native object into the script's fields.
void Publish(Variable& object, SharedBuffer& native) {
  object("FileHandle") = (int)native.File;
  object("Address") = (int)(uintptr_t)native.View;
  object("ShareName") = native.ShareName.c_str();
  object("FileName") = native.FileName.c_str();
  object("Len") = (int)native.Length;
}

// Joins a freshly opened (and mapped) file to the script object.
void Attach(Variable& object, SharedBuffer* native) {
  native->Length = native->FileSize();
  native->Join(&object, nullptr);
  Publish(object, *native);
}

// ---------------------------------------------------------------- names

std::string TempFolder() {
  char folder[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return "./";
  return folder;
}

// The backing file of a share name in the temporary folder; false when the
// name is not a plain file name (empty, folder parts, a drive, "..",
// control characters) or the whole name would not fit.
bool ShareFileName(const char* share, std::string& path) {
  if (!share || !*share || strstr(share, "..")) return false;
  for (const char* c = share; *c; ++c)
    if (*c == '/' || *c == '\\' || *c == ':' || (unsigned char)*c < 0x20) return false;
  path = TempFolder() + share + "." + kShareExtension;
  return path.size() < kNameRoom;
}

// The share name of a counter: "pt" and its decimal digits, cut to 8.
std::string CounterName(int32_t counter) {
  char name[24];
  snprintf(name, sizeof name, "pt%ld", (long)counter);
  name[8] = 0;
  return name;
}

// The next counter whose name differs from this one's: names keep only the
// leading digits, so every counter of one block gives the same name.
int32_t NextBlock(int32_t counter) {
  int64_t step = 1;
  for (int64_t rest = counter; rest >= 1000000 || rest <= -100000; rest /= 10) step *= 10;
  return (int32_t)((int64_t)counter + step - ((int64_t)counter % step));
}

// Makes a new backing file of that size under the first free name from the
// counter on; error 65 with the share name when a file cannot be made.
HANDLE CreateShareFile(int32_t counter, DWORD size, std::string& share, std::string& path) {
  std::string folder = TempFolder();
  for (int32_t tries = 0; tries < kNameTries; ++tries, counter = NextBlock(counter)) {
    share = CounterName(counter);
    path = folder + share + "." + kShareExtension;
    HANDLE file = ZkCreateShareFile(path.c_str(), size);
    if (file != INVALID_HANDLE_VALUE) return file;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  ZelkError(ERR_FILE_OPEN_ERROR, share.c_str());
  return 0;
}

// Maps the new or opened file and joins it; error 1 when the view cannot be
// made (the file is closed; a file made for it stays, as the handle rules
// of a failed constructor say).
void MapAndAttach(Variable& object, SharedBuffer* native, bool zeroFill) {
  if (!native->Map()) {
    ZelkError(ERR_OUT_OF_MEMORY);
    delete native;
    return;
  }
  if (zeroFill) memset(native->View, 0, native->ViewLength);
  Attach(object, native);
}

// The optional boolean of the constructors: only checked, since the layer's
// files are written through the shared view whichever buffering is asked.
void CheckBuffering(VarRegister* args, int count, int at) {
  if (count > at + 1) ArgBoolean(args[at]);
}

// Opens an existing backing file and joins it.
void JoinFile(Variable& object, const std::string& path, const std::string& share, bool byShareName) {
  HANDLE file = ZkOpenShareFile(path.c_str(), byShareName ? TRUE : FALSE);
  if (file == INVALID_HANDLE_VALUE) {
    ZelkError(ERR_FILE_OPEN_ERROR, path.c_str());
    return;
  }
  MapAndAttach(object, new SharedBuffer(file, byShareName, path, share), false);
}

// ---------------------------------------------------------------- constructors and state

// Buffer(int [, boolean]): a new buffer of that many zero bytes.
void NewBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  int32_t size = ArgValue(args[0]).GetLongNumb();
  CheckBuffering(args, count, 1);
  if (size <= 0) {
    // An empty or negative size can give no mapping.
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  std::string share, path;
  int32_t counter = (int32_t)((int64_t)time(nullptr) + (int64_t)GetTickCount());
  HANDLE file = CreateShareFile(counter, (DWORD)size, share, path);
  if (!file) return;
  MapAndAttach(*object, new SharedBuffer(file, true, path, share), true);
}

// Buffer(share name [, boolean]): joins the buffer of that share name.
void JoinByShareName(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  CheckBuffering(args, count, 1);
  const char* share = ArgText(args[0]);
  std::string path;
  if (!ShareFileName(share, path)) {
    ZelkError(ERR_FILE_OPEN_ERROR, share ? share : "");
    return;
  }
  JoinFile(*object, path, share, true);
}

// Buffer(file name, share name, boolean): joins the file of that full name.
void JoinByFileName(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  ArgBoolean(args[2]);
  const char* path = ArgText(args[0]);
  const char* share = ArgText(args[1]);
  JoinFile(*object, path ? path : "", share ? share : "", false);
}

// Buffer(copy): a new buffer holding a copy of the source's bytes.
void CopyBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object || count < 2) return;
  SharedBuffer* source = NativeOf(ArgTarget(args[0]));
  int32_t size = source ? source->FileSize() : 0;
  if (size <= 0) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  std::string share, path;
  HANDLE file = CreateShareFile((int32_t)GetTickCount(), (DWORD)size, share, path);
  if (!file) return;
  SharedBuffer* native = new SharedBuffer(file, true, path, share);
  MapAndAttach(*object, native, true);
  if (NativeOf(*object) != native) return;
  // The source may be disconnected, or cut since its size was read.
  source = NativeOf(ArgTarget(args[0]));
  if (!source || !source->View) {
    ZelkError(ERR_DISCONNECTED_BUFFER);
    return;
  }
  int32_t n = source->Reach() < native->Reach() ? source->Reach() : native->Reach();
  if (n > 0) memmove(native->View, source->View, (size_t)n);
}

void DestroyBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  SharedBuffer* native = NativeOf(*object);
  if (!native) return;
  object->SetAssID(0);
  delete native;
  (*object)("Address") = 0;
  (*object)("FileHandle") = 0;
}

void DisconnectBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  bool noFlush = ArgBoolean(args[0]) != 0;
  SharedBuffer* native = NativeOf(*object);
  if (!native) return;
  native->Unmap(!noFlush);
  (*object)("Address") = 0;
}

void IsBufferConnected(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  SharedBuffer* native = NativeOf(*object);
  result.SetBool(native && native->View);
}

// ConnectBuffer([boolean]): maps the view again. An object that never had a
// file (its constructor failed) joins the file its FileName field names, as
// a join by full name, which the script is free to make anyway.
void ConnectBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  if (count > 1) ArgBoolean(args[0]);
  SharedBuffer* native = NativeOf(*object);
  if (!native) {
    int32_t length = 0;
    const char* path = ArgText((*object)("FileName"), length);
    const char* share = ArgText((*object)("ShareName"), length);
    JoinFile(*object, path ? path : "", share ? share : "", false);
    return;
  }
  if (native->View) return;
  if (!native->Map()) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  native->Length = native->FileSize();
  Publish(*object, *native);
}

void BufferLen(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  SharedBuffer* native = NativeOf(*object);
  int32_t size = 0;
  if (native) size = native->Length = native->FileSize();
  (*object)("Len") = (int)size;
  result = (int)size;
}

// ---------------------------------------------------------------- bytes

// The handlers read their number arguments before they look up the native
// objects: converting a number object may run script code, which could
// disconnect or destroy a buffer looked up before.

// Whether [offset, offset + n) lies inside [0, size); error 3 for a negative
// offset or count, error 9 for a range that does not fit.
bool RangeFits(int32_t offset, int32_t n, int32_t size) {
  if (offset < 0 || n < 0) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return false;
  }
  if ((int64_t)offset + n > size) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return false;
  }
  return true;
}

// Copy(source buffer, offset here, source offset, count).
void CopyFromBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  SharedBuffer* here = NativeOf(*object);
  SharedBuffer* source = NativeOf(ArgTarget(args[0]));
  if (!here || !here->View || !source || !source->View) {
    ZelkError(ERR_DISCONNECTED_BUFFER);
    return;
  }
  int32_t to = ArgValue(args[1]).GetLongNumb();
  int32_t from = ArgValue(args[2]).GetLongNumb();
  int32_t n = ArgValue(args[3]).GetLongNumb();
  if (!RangeFits(from, n, source->Reach()) || !RangeFits(to, n, here->Reach())) return;
  // Two buffers joined to one file may overlap.
  memmove(here->View + to, source->View + from, (size_t)n);
}

// Copy(string, offset here, string offset, count) and Copy(string, offset here).
void CopyFromString(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  SharedBuffer* here = ConnectedOf(*object);
  if (!here) return;
  int32_t length = 0;
  const char* text = ArgText(ArgTarget(args[0]), length);
  int32_t to = ArgValue(args[1]).GetLongNumb();
  int32_t from = 0, n = length;
  if (count > 3) {
    from = ArgValue(args[2]).GetLongNumb();
    n = ArgValue(args[3]).GetLongNumb();
  }
  if (to < 0 || from < 0 || n < 0) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  if ((n > 0 && !text) || !RangeFits(from, n, length) || !RangeFits(to, n, here->Reach())) {
    if (n > 0 && !text) ZelkError(ERR_OUT_OF_BUFFER);
    return;
  }
  if (n > 0) memcpy(here->View + to, text + from, (size_t)n);
}

void GetString(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  SharedBuffer* here = ConnectedOf(*object);
  if (!here) return;
  int32_t from = ArgValue(args[0]).GetLongNumb();
  int32_t n = ArgValue(args[1]).GetLongNumb();
  if (!RangeFits(from, n, here->Reach())) return;
  Variable& answer = result.GetTemp();
  answer.Init(ZV_STRING, n);
  if (n > 0 && answer.GetData() && answer.GetLen() == n) memcpy(answer.GetData(), here->View + from, (size_t)n);
}

// The index of GetByte and PutByte: 0 <= index < the reachable size, else 9.
bool IndexFits(int32_t index, SharedBuffer& here) {
  if (index >= 0 && index < here.Reach()) return true;
  ZelkError(ERR_OUT_OF_BUFFER);
  return false;
}

void GetByte(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  int32_t index = ArgValue(args[0]).GetLongNumb();
  SharedBuffer* here = ConnectedOf(*object);
  if (here && IndexFits(index, *here)) result = (char)here->View[index];
}

void PutByte(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  int32_t index = ArgValue(args[0]).GetLongNumb();
  char byte = (char)ArgValue(args[1]);
  SharedBuffer* here = ConnectedOf(*object);
  if (here && IndexFits(index, *here)) here->View[index] = (uint8_t)byte;
}

void Fill(SharedBuffer& here, uint8_t byte) {
  int32_t n = here.LenReach();
  if (n > 0) memset(here.View, byte, (size_t)n);
}

void ClearBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  if (SharedBuffer* here = ConnectedOf(*object)) Fill(*here, 0);
}

void SetBuffer(VarRegister&, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  uint8_t byte = (uint8_t)(char)ArgValue(args[0]);
  if (SharedBuffer* here = ConnectedOf(*object)) Fill(*here, byte);
}

// ---------------------------------------------------------------- search

// The scan of the class's search: after a mismatch that follows a partial
// match the same byte is compared with the pattern's first byte again; the
// scan never steps back into the partial match.
int32_t Scan(const uint8_t* hay, int32_t h, const uint8_t* pattern, int32_t g, int32_t start) {
  if (start < 0 || (int64_t)start + g > h) return -1;
  int32_t i = start, k = 0;
  while (i < h && k < g) {
    if (hay[i] == pattern[k]) {
      ++k;
      ++i;
    } else if (k == 0) {
      ++i;
    } else {
      k = 0;
    }
  }
  return k == g ? i - g : -1;
}

// Find(string or buffer, start).
void FindBytes(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  int32_t start = ArgValue(args[1]).GetLongNumb();
  Variable& pattern = ArgTarget(args[0]);
  const uint8_t* bytes = nullptr;
  int32_t g = 0;
  if (pattern.IsString()) {
    bytes = (const uint8_t*)ArgText(pattern, g);
  } else {
    SharedBuffer* other = ConnectedOf(pattern);
    if (!other) return;
    bytes = other->View;
    g = other->LenReach();
  }
  SharedBuffer* here = ConnectedOf(*object);
  if (!here) return;
  if (!bytes) g = 0;
  result = (int)Scan(here->View, here->LenReach(), bytes, g, start);
}

// Find(char, start).
void FindByte(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  uint8_t byte = (uint8_t)(char)ArgValue(args[0]);
  int32_t start = ArgValue(args[1]).GetLongNumb();
  SharedBuffer* here = ConnectedOf(*object);
  if (!here) return;
  int32_t h = here->LenReach();
  int32_t found = -1;
  if (start >= 0) {
    const void* at = start < h ? memchr(here->View + start, byte, (size_t)(h - start)) : nullptr;
    if (at) found = (int32_t)((const uint8_t*)at - here->View);
  }
  result = (int)found;
}

}  // namespace

const CFuncDef kBufferMethods[] = {
    {NewBuffer, "Buffer::Buffer(int)"},
    {NewBuffer, "Buffer::Buffer(int, boolean)"},
    {JoinByShareName, "Buffer::Buffer(refer object String)"},
    {JoinByShareName, "Buffer::Buffer(refer object String, boolean)"},
    {JoinByFileName, "Buffer::Buffer(refer object String, refer object String, boolean)"},
    {CopyBuffer, "Buffer::Buffer(copy)"},
    {DestroyBuffer, "Buffer::~Buffer(void)"},
    {DisconnectBuffer, "Buffer::DisconnectBuffer(boolean)"},
    {IsBufferConnected, "Buffer::IsBufferConnected(void)"},
    {ConnectBuffer, "Buffer::ConnectBuffer(void)"},
    {ConnectBuffer, "Buffer::ConnectBuffer(boolean)"},
    {BufferLen, "Buffer::Len(void)"},
    {CopyFromBuffer, "Buffer::Copy(refer object Buffer, int, int, int)"},
    {CopyFromString, "Buffer::Copy(refer object String, int, int, int)"},
    {CopyFromString, "Buffer::Copy(refer object String, int)"},
    {GetString, "Buffer::GetString(int, int)"},
    {GetByte, "Buffer::GetByte(number)"},
    {PutByte, "Buffer::PutByte(number, number)"},
    {ClearBuffer, "Buffer::ClearBuffer(void)"},
    {SetBuffer, "Buffer::SetBuffer(number)"},
    {FindBytes, "Buffer::Find(refer object String, number)"},
    {FindBytes, "Buffer::Find(refer object Buffer, number)"},
    {FindByte, "Buffer::Find(char, number)"},
    {nullptr, nullptr},
};
const int kBufferMethodCount = (int)(sizeof kBufferMethods / sizeof kBufferMethods[0]) - 1;

void RegisterBufferClass(Engine* engine) {
  RunModuleText(engine, kBufferModuleText);
  for (const CFuncDef* record = kBufferMethods; record->Handler; ++record)
    engine->SetCFunction(record->Handler, record->Signature);
}

ZkBufferState ZkBufferBytes(Variable& value, uint8_t** address, int32_t* length) {
  *address = nullptr;
  *length = 0;
  Variable& object = *value.FollowIndirect();
  static const uint16_t bufferClass = Token::GetNameID("Buffer");
  if (object.GetType() != ZV_OBJECT) return kNotABuffer;
  if (object.GetClassID() != bufferClass && !object.IsInheritFrom(bufferClass)) return kNotABuffer;
  SharedBuffer* native = NativeOf(object);
  if (!native || !native->View) return kBufferDisconnected;
  *address = native->View;
  *length = native->LenReach();
  return kBufferConnected;
}
