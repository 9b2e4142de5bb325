// The extension's entry points, binding and error tables, reports, object
// resolution, byte sources, and the LMemBlock handlers.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "BufferView.h"
#include "MemModule.h"
#include "Owner.h"
#include "Processor.h"
#include "Token.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "ZelkHeap.h"
#include "platform/winlibrary.h"
#include "pwException.h"
#include "pwExceptionCode.h"

// Connects the script engine to the memory manager: numbered exports hand out the identification
// text, the binding table and the error table, and the bound handlers do the work. A call passes
// through a macro wrapper into GuardHandler, then to a worker that resolves the object's
// association ID to a live block or frame. Byte operations are shared by LMemBlock and LMemCBlock;
// they check ranges and connection, bring the touched units in, and only then access memory.
// Failures travel as exceptions up to GuardHandler, which turns them into script errors.
const char kUnitManager[] = "MemManager/Zk_MemManager";
const char kUnitCBlock[] = "MemManager/Zk_MemCBlock";
const char kUnitSeries[] = "MemManager/Zk_MemBlockSeries";

// The handlers of the other units, for the binding table.
void CBlockDestroy(VarRegister&, VarRegister*, int, void*);
void CBlockGetAddress(VarRegister&, VarRegister*, int, void*);
void CBlockLen(VarRegister&, VarRegister*, int, void*);
void CBlockIsConnected(VarRegister&, VarRegister*, int, void*);
void CBlockConnect(VarRegister&, VarRegister*, int, void*);
void CBlockDisconnect(VarRegister&, VarRegister*, int, void*);
void CBlockGetByte(VarRegister&, VarRegister*, int, void*);
void CBlockPutByte(VarRegister&, VarRegister*, int, void*);
void CBlockCopyPart(VarRegister&, VarRegister*, int, void*);
void CBlockCopy(VarRegister&, VarRegister*, int, void*);
void CBlockPhysMemAlloc(VarRegister&, VarRegister*, int, void*);
void CBlockFill(VarRegister&, VarRegister*, int, void*);
void SeriesCreateEmpty(VarRegister&, VarRegister*, int, void*);
void SeriesCreateFromFile(VarRegister&, VarRegister*, int, void*);
void SeriesDestroy(VarRegister&, VarRegister*, int, void*);
void SeriesInsertBlock(VarRegister&, VarRegister*, int, void*);
void SeriesSetFileTmp(VarRegister&, VarRegister*, int, void*);
void SeriesGetFileName(VarRegister&, VarRegister*, int, void*);
void SeriesGetFileOffset(VarRegister&, VarRegister*, int, void*);
void SeriesPhysMemAlloc(VarRegister&, VarRegister*, int, void*);

namespace {

// Export 2 fills in 4, 62 and 12, which gives "ZELK version:4.62.12"; %02d pads a one-digit part
// with a zero.
const char kIdentification[] = "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d";

// The static keeps the handle after the first call, so the lookup by name happens once.
HMODULE ModuleHandle() {
  static HMODULE module = GetModuleHandleA("zkmemma");
  return module;
}

uint16_t ClassID(const char* name) { return Token::GetNameID(name); }

// The class itself or one derived from it.
bool IsOfClass(const Variable& value, uint16_t classID) {
  return value.GetClassID() == classID || value.IsInheritFrom(classID);
}

}  // namespace

// ---------------------------------------------------------------- reports

void ReportMemError(int32_t code, int32_t line, const char* unit, const char* text) {
  // Codes given here count from the module's own base. With a base of 2000, code 1 is raised as
  // 2001; without an owner, or with the 0xFFFF answer, it is raised as plain 1.
  Owner* owner = GetOwner();
  uint16_t base = owner ? owner->GetErrorOffset(ModuleHandle()) : 0;
  // A module without a registered base still reports: a dropped error would
  // look like success to the script.
  if (base == 0xFFFF) base = 0;
  ZelkError(base + code, line, unit, text);
}

// Runs the worker and lets no C++ exception out to the engine. The clauses are tried in order, so
// the catch-all must stay last. A failure without a code of its own becomes code 1, the module's
// general error.
void GuardHandler(const char* unit, int32_t line, void (*work)(VarRegister&, VarRegister*, int, Processor*),
                  VarRegister& result, VarRegister* args, int count, Processor* processor) {
  try {
    work(result, args, count, processor);
  } catch (const pwErrNoMemory& e) {
    // This is an engine code, so it goes to ZelkError directly, without the module's base added.
    ZelkError(ERR_OUT_OF_MEMORY, line, unit, e.GetMessageText());
  } catch (const pwError& e) {
    // A code of -1 means none was set and is replaced by 1; other codes are taken as relative to
    // the module's base.
    ReportMemError(e.Code == -1 ? 1 : e.Code, line, unit, e.GetMessageText());
  } catch (pwZelkError& e) {
    std::string file = e.File.GetCString();
    // This exception brings its own file and line, which are reported instead of the handler's.
    // Its code is already absolute unless it is -1, so only the -1 case goes through the module's
    // base.
    if (e.Code == -1) ReportMemError(1, e.Line, file.c_str(), e.GetMessageText());
    else ZelkError(e.Code, e.Line, file.c_str(), e.GetMessageText());
  } catch (const pwExceptionWithMessage& e) {
    ReportMemError(1, line, unit, e.GetMessageText());
  } catch (...) {
    ReportMemError(1, line, unit, "unexpected failure");
  }
}

// ---------------------------------------------------------------- resolution

Variable& MethodObject(VarRegister* args, int count) { return *args[count - 1].GetVar().FollowIndirect(); }

// Raises the engine error and also throws, because ZelkError alone would let the caller go on with
// a value that is no object.
Variable& RequireObject(Variable& object) {
  if (object.GetType() != ZV_OBJECT || !object.GetObject()) {
    ZelkError(ERR_NON_OBJECT);
    throw BadParameters("There is not AssID");
  }
  return object;
}

namespace {

// The common check behind ResolveBlock and ResolveSeries. It throws for a null ID, for a storage
// the manager does not list and for one of the other kind, so the casts in those two hold. The
// lock covers the check and ends with the return; a handler that needs the storage to stay must
// hold the lock itself, which works because it is recursive.
pwMemStorage* LiveStorage(Variable& object, bool series) {
  RequireObject(object);
  // The ID is a signed 32-bit number, so an address such as 0x90000000 is stored as -1879048192.
  // Going through uint32_t first gives the address back without sign extension where pointers are
  // wider.
  pwMemStorage* storage = reinterpret_cast<pwMemStorage*>(static_cast<uintptr_t>(static_cast<uint32_t>(object.GetAssID())));
  pwMemManager* manager = pwMemManager::Existing();
  MemLockGuard lock;
  // The order matters: IsSeries is a virtual call and must not run on a pointer that IsLive has
  // not confirmed.
  if (!storage || !manager || !manager->IsLive(storage) || storage->IsSeries() != series)
    throw BadParameters("There is not AssID");
  return storage;
}

}  // namespace

pwMemBlock* ResolveBlock(Variable& object) { return static_cast<pwMemBlock*>(LiveStorage(object, false)); }

pwMemBlockSeries* ResolveSeries(Variable& object) {
  return static_cast<pwMemBlockSeries*>(LiveStorage(object, true));
}

// Answers null for a frame no live series owns, which is how the LMemCBlock destructor learns that
// a frame is not its to remove.
pwMemBlockSeries* SeriesOf(const pwMemFrame* frame) {
  pwMemManager* manager = pwMemManager::Existing();
  MemLockGuard lock;
  return manager ? manager->SeriesOwning(frame) : nullptr;
}

// Here the ID is the address of a frame, not of a storage. A null ID fails with "There is not
// AssID", while an address that no live series or block owns fails as already destroyed.
pwMemFrame* ResolveFrame(Variable& object) {
  RequireObject(object);
  pwMemFrame* frame = reinterpret_cast<pwMemFrame*>(static_cast<uintptr_t>(static_cast<uint32_t>(object.GetAssID())));
  if (!frame) throw BadParameters("There is not AssID");
  MemLockGuard lock;
  pwMemManager* manager = pwMemManager::Existing();
  if (manager && manager->SeriesOwning(frame)) return frame;
  // A block's window passed as an LMemCBlock (an LMemBlock object).
  if (manager && manager->BlockWithFrame(frame)) return frame;
  throw BadParameters("LMemBlockSeries already destroyed");
}

// Finds the bytes behind a script value without copying them. The length is in bytes, and an empty
// value gives null and 0. When sourceFrame comes back set, the pointer leads into a paged window
// whose units may still be closed, so the caller must bring the range in before reading, as
// CopyBytes does.
const char* GetByteSource(Variable& value, int32_t& length, pwMemFrame** sourceFrame) {
  Variable& source = *value.FollowIndirect();
  length = 0;
  *sourceFrame = nullptr;
  if (source.GetType() == ZV_EMPTY) return nullptr;
  if (source.GetType() == ZV_STRING) {
    length = source.GetLen();
    return source.GetData();
  }
  if (source.GetType() != ZV_OBJECT) throw BadParameters("Must be String, or Buffer, or LMemCBlock");
  // The statics hold the class IDs after the first call, so later calls compare numbers instead of
  // looking names up.
  static const uint16_t cblockClass = ClassID("LMemCBlock");
  static const uint16_t blockClass = ClassID("LMemBlock");
  static const uint16_t stringClass = ClassID("String");
  uint8_t* bytes = nullptr;
  // Buffers are asked for first. A disconnected one is an error, not an empty source, and only a
  // value that is no buffer goes on to the class tests below.
  switch (ZkBufferBytes(source, &bytes, &length)) {
    case kBufferConnected: return reinterpret_cast<const char*>(bytes);
    case kBufferDisconnected: throw BadParameters("Buffer is disconnected.");
    case kNotABuffer: break;
  }
  // The two classes keep different things in the association ID: an LMemBlock holds the block, an
  // LMemCBlock the frame. So the block class has to be tested before choosing the resolver.
  if (IsOfClass(source, cblockClass)) {
    // The module's own objects by their native object, never by methods a
    // subclass may answer otherwise.
    pwMemFrame* frame = IsOfClass(source, blockClass) ? &ResolveBlock(source)->Frame() : ResolveFrame(source);
    if (!frame->IsConnected()) throw BadParameters("Buffer is disconnected.");
    // This is the size asked for, not the rounded one: a window of 5000 bytes on 4096-byte pages
    // offers 5000 bytes, not 8192.
    length = frame->RequestedSize();
    *sourceFrame = frame;
    return frame->Start();
  }
  // A String object without data does not pass this test and ends in the exception below.
  if (IsOfClass(source, stringClass) && source.GetData()) {
    length = source.GetLen();
    return source.GetData();
  }
  throw BadParameters("Must be String, or Buffer, or LMemCBlock");
}

// ---------------------------------------------------------------- byte operations

namespace {

// The destination must be connected and [position, position + count) inside it.
void CheckDestination(pwMemFrame& frame, int64_t position, int64_t count) {
  // The sum is made in 64 bits, so a position of 2147483647 with a count of 1 is rejected instead
  // of wrapping to a negative number. A count of 0 at the very end is allowed. Only bounds are
  // tested here; callers follow with RequireConnected.
  if (position < 0 || count < 0 || position + count > frame.RequestedSize())
    throw BadParameters("out of range LMemCBlock");
}

void RequireConnected(pwMemFrame& frame) {
  if (!frame.IsConnected()) throw BadParameters("buffer is disconnected");
}

// Brings the units of a range in before the module touches them: a load
// that fails is an error here, never bytes of zeros.
void Present(pwMemFrame& frame, int32_t offset, int32_t count, bool write) {
  // Loading up front lets a read failure surface as an exception that names the file, rather than
  // as a fault in the middle of a copy.
  if (!frame.MakeRangePresent(offset, count, write)) {
    std::string text = "Can't read the block's file: ";
    pwMemStorage* owner = frame.Owner();
    if (owner) text += owner->Primary()->Name().CStr();
    throw pwExceptionWithMessage(text.c_str());
  }
}

// Converts and checks an index for the single-byte operations. In a window of 10 bytes, 9 is the
// last index accepted and 10 throws. A disconnected window is reported before a bad range.
int32_t Index(pwMemFrame& frame, Variable& index) {
  const ErrorMark mark;
  int32_t i = index.GetLongNumb();
  // A conversion that fails raises an engine error rather than an exception; the mark notices it,
  // so the number it left is not used as an index.
  if (mark.Failed()) throw BadParameters("index must be a number");
  RequireConnected(frame);
  if (i < 0 || i >= frame.RequestedSize()) throw BadParameters("out of range LMemCBlock");
  return i;
}

// Expects ranges the caller has already checked. Both ranges are brought in before the first byte
// moves, so a failed load leaves the destination's bytes as they were.
void CopyBytes(pwMemFrame& frame, const char* from, pwMemFrame* sourceFrame, int32_t sourceOffset,
               int32_t position, int32_t count) {
  // An empty source comes with a null pointer and a count of 0, so this return must stay ahead of
  // the pointer arithmetic.
  if (count == 0) return;
  // Strings and buffers have no sourceFrame and need no loading; a window's units are opened for
  // reading only.
  if (sourceFrame) Present(*sourceFrame, sourceOffset, count, false);
  Present(frame, position, count, true);
  // Source and destination may be overlapping parts of one window, which memcpy does not allow.
  memmove(frame.Start() + position, from + sourceOffset, static_cast<size_t>(count));
}

}  // namespace

void FrameGetByte(pwMemFrame& frame, VarRegister& result, Variable& index) {
  int32_t i = Index(frame, index);
  Present(frame, i, 1, false);
  // The cast keeps the answer within 0 to 255; a plain signed char would turn the byte 0xFF into
  // -1.
  result = static_cast<unsigned char>(frame.Start()[i]);
}

void FramePutByte(pwMemFrame& frame, Variable& index, Variable& value) {
  const ErrorMark mark;
  int32_t i = Index(frame, index);
  // Only the low eight bits are stored: 300 becomes 44 and -1 becomes 255.
  unsigned char byte = static_cast<unsigned char>(value.GetLongNumb() & 0xFF);
  // The engine already has the error from the failed conversion, so the handler just leaves
  // without touching the byte.
  if (mark.Failed()) return;
  Present(frame, i, 1, true);
  frame.Start()[i] = static_cast<char>(byte);
}

// Copies the whole source to the position, and all of it must fit: 20 bytes at position 90 of a
// 100-byte window throw, and nothing is cut short. The position is checked even when the source is
// empty.
void FrameCopy(pwMemFrame& frame, Variable& source, int32_t position) {
  int32_t n = 0;
  pwMemFrame* sourceFrame = nullptr;
  const char* from = GetByteSource(source, n, &sourceFrame);
  CheckDestination(frame, position, n);
  RequireConnected(frame);
  CopyBytes(frame, from, sourceFrame, 0, position, n);
}

void FrameCopyPart(pwMemFrame& frame, Variable& source, int32_t position, int32_t offset, int32_t count) {
  int32_t n = 0;
  pwMemFrame* sourceFrame = nullptr;
  const char* from = GetByteSource(source, n, &sourceFrame);
  CheckDestination(frame, position, count);
  // CheckDestination has already refused a negative count, so only the offset needs a sign test.
  // With a source of 10 bytes, offset 8 and count 3 reach 11 and throw; widening first keeps the
  // sum from overflowing.
  if (offset < 0 || static_cast<int64_t>(offset) + count > n) throw BadParameters("out of range string");
  RequireConnected(frame);
  CopyBytes(frame, from, sourceFrame, offset, position, count);
}

// Sets the requested bytes to the low eight bits of the value. Bytes between the requested size
// and the end of the last unit are left alone. A window of size 0 returns before the value is even
// converted.
void FrameFill(pwMemFrame& frame, Variable& value) {
  const ErrorMark mark;
  if (frame.RequestedSize() <= 0) return;
  unsigned char byte = static_cast<unsigned char>(value.GetLongNumb() & 0xFF);
  if (mark.Failed()) return;
  RequireConnected(frame);
  // All units are made present and writable before the memset, so a unit that cannot be loaded
  // stops the fill before its first byte.
  Present(frame, 0, frame.RequestedSize(), true);
  memset(frame.Start(), byte, static_cast<size_t>(frame.RequestedSize()));
}

// Answers with a String object built for exactly n bytes.
void AnswerText(VarRegister& result, const char* text, Processor* processor) {
  int32_t n = static_cast<int32_t>(strlen(text));
  VarRegister size;
  size = static_cast<int>(n);
  if (processor) processor->MakeInstance(result.GetVar(), "String", &size, 1);
  Variable& answer = result.GetVar();
  // The bytes are copied in only when the instance really has room for n of them. If the object
  // was not made, or came out with another length, the answer becomes the plain text instead.
  if (answer.GetData() && answer.GetLen() == n) memcpy(answer.GetData(), text, static_cast<size_t>(n));
  else answer = text;
}

// Accepts a WString object or any value with narrow text and returns a zero-terminated copy. A
// value without data gives an empty name instead of an error.
string_t<char> FileNameText(Variable& value) {
  Variable& name = *value.FollowIndirect();
  static const uint16_t wideClass = ClassID("WString");
  if (name.GetType() == ZV_OBJECT && IsOfClass(name, wideClass)) {
    ZObject* object = name.GetZObject();
    Variable* data = object ? (*object)("Data") : nullptr;
    if (!data || !data->GetData()) return string_t<char>("");
    // Data is measured in bytes and a unit takes two, so an odd last byte is dropped: 7 bytes give
    // 3 units.
    int32_t units = data->GetLen() / 2;
    // The extra zeroed unit ends the text for _U2B, whatever Data holds after its last unit. For 5
    // units this buffer takes 12 bytes, and the narrow one 11: two per unit and a final zero.
    std::string wide(static_cast<size_t>(units + 1) * 2, '\0');
    memcpy(&wide[0], data->GetData(), static_cast<size_t>(units) * 2);
    std::string narrow(static_cast<size_t>(units) * 2 + 1, '\0');
    _U2B(reinterpret_cast<const unsigned short*>(wide.data()), &narrow[0]);
    return string_t<char>(narrow.c_str());
  }
  const char* text = name.GetData();
  if (!text) return string_t<char>("");
  // The copy is limited by the value's own length and adds a terminating zero, so the conversion
  // below does not depend on the value having one.
  std::string copy(text, static_cast<size_t>(name.GetLen()));
  return string_t<char>(copy.c_str());  // up to its first zero
}

// ---------------------------------------------------------------- LMemBlock

namespace {

// Gives the script-side fields their starting values, an empty Clients vector and a Lock of 0. A
// field the object does not have is skipped.
void SetBlockMembers(Variable& object) {
  ZObject* members = object.GetZObject();
  if (!members) return;
  if (Variable* clients = (*members)("Clients")) clients->Init(ZV_VECTOR, 0);
  if (Variable* lock = (*members)("Lock")) *lock = 0;
}

void Attach(Variable& object, pwMemBlock* block) {
  object.SetAssID(static_cast<int32_t>(reinterpret_cast<uintptr_t>(block)));
  SetBlockMembers(object);
}

void NewTemporary(VarRegister&, VarRegister* args, int count, Processor*) {
  Variable& object = RequireObject(MethodObject(args, count));
  // The count includes the object itself as the last argument. LMemBlock(int) arrives with 2 and
  // takes granularity 0; LMemBlock(int, int) arrives with 3, and args[1] is the granularity.
  int32_t granularity = count > 2 ? args[1].GetVar().GetLongNumb() : 0;
  Attach(object, pwMemManager::Get().NewBlock(args[0].GetVar().GetLongNumb(), granularity));
}

void NewOnFile(VarRegister&, VarRegister* args, int count, Processor*) {
  Variable& object = RequireObject(MethodObject(args, count));
  string_t<char> name = FileNameText(args[0].GetVar());
  // The same rule with four fixed arguments: the short form arrives with 5, the long one with 6.
  // Testing for more than 4 would read the object itself as the granularity.
  int32_t granularity = count > 5 ? args[4].GetVar().GetLongNumb() : 0;
  Attach(object, pwMemManager::Get().NewBlock(name.CStr(), args[1].GetVar().GetLongNumb(),
                                              args[2].GetVar().GetLongNumb(), args[3].GetVar().IsTrue() != 0,
                                              granularity));
}

void Destroy(VarRegister&, VarRegister* args, int count, Processor*) {
  Variable& object = MethodObject(args, count);
  if (object.GetType() != ZV_OBJECT || !object.GetObject()) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  pwMemStorage* storage = reinterpret_cast<pwMemStorage*>(static_cast<uintptr_t>(static_cast<uint32_t>(object.GetAssID())));
  if (!storage) return;
  pwMemManager* manager = pwMemManager::Existing();
  MemLockGuard lock;
  // A series is left alone here even if its address is in the ID, and IsLive again guards the
  // virtual call.
  if (manager && manager->IsLive(storage) && !storage->IsSeries()) manager->Remove(storage);
  // The ID is cleared even when nothing was removed, so a second destroy returns early and other
  // methods fail with "There is not AssID".
  object.SetAssID(0);
}

// Resolves the block anew on each call, so a handler on a destroyed block throws before it reaches
// the window.
pwMemFrame& Window(VarRegister* args, int count) { return ResolveBlock(MethodObject(args, count))->Frame(); }

void GetAddress(VarRegister& result, VarRegister* args, int count, Processor*) {
  pwMemFrame& frame = Window(args, count);
  // A disconnected window answers 0. The address is returned as a signed int, so one at or above
  // 0x80000000 shows as a negative number.
  result = static_cast<int>(frame.IsConnected() ? reinterpret_cast<uintptr_t>(frame.Start()) : 0);
}
void Len(VarRegister& result, VarRegister* args, int count, Processor*) {
  result = static_cast<int>(Window(args, count).RequestedSize());
}
void IsConnected(VarRegister& result, VarRegister* args, int count, Processor*) {
  // The wrapper already holds the lock for this handler; taking it again only nests, as the
  // critical section is recursive.
  MemLockGuard lock;
  result.GetVar().SetBool(Window(args, count).IsConnected());
}
void Connect(VarRegister& result, VarRegister* args, int count, Processor*) {
  MemLockGuard lock;
  result.GetVar().SetBool(Window(args, count).Reserve());
}
void Disconnect(VarRegister&, VarRegister* args, int count, Processor*) {
  MemLockGuard lock;
  Window(args, count).Release();
}
void GetByte(VarRegister& result, VarRegister* args, int count, Processor*) {
  FrameGetByte(Window(args, count), result, args[0].GetVar());
}
void PutByte(VarRegister&, VarRegister* args, int count, Processor*) {
  FramePutByte(Window(args, count), args[0].GetVar(), args[1].GetVar());
}
// The arguments after the source are the position in this window, the offset in the source and the
// count, in that order.
void CopyPart(VarRegister&, VarRegister* args, int count, Processor*) {
  FrameCopyPart(Window(args, count), args[0].GetVar(), args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb(),
                args[3].GetVar().GetLongNumb());
}
void Copy(VarRegister&, VarRegister* args, int count, Processor*) {
  FrameCopy(Window(args, count), args[0].GetVar(), args[1].GetVar().GetLongNumb());
}
// Sets a flag on the block's primary file; nothing is deleted by the call itself.
void SetFileTmp(VarRegister&, VarRegister* args, int count, Processor*) {
  ResolveBlock(MethodObject(args, count))->Primary()->DeleteOnClose = args[0].GetVar().IsTrue() != 0;
}
void GetFileName(VarRegister& result, VarRegister* args, int count, Processor* processor) {
  AnswerText(result, ResolveBlock(MethodObject(args, count))->Primary()->Name().CStr(), processor);
}
void GetFileOffset(VarRegister& result, VarRegister* args, int count, Processor*) {
  result = static_cast<int>(ResolveBlock(MethodObject(args, count))->BaseOffset());
}
void PhysMemAlloc(VarRegister& result, VarRegister* args, int count, Processor*) {
  result.GetVar().SetBool(Window(args, count).CommitAll(args[0].GetVar().IsTrue() != 0));
}
void Fill(VarRegister&, VarRegister* args, int count, Processor*) { FrameFill(Window(args, count), args[0].GetVar()); }

// Each handler runs guarded, reported with its own line.
#define MEM_HANDLER(name, work, locked)                                                      \
  void name(VarRegister& result, VarRegister* args, int count, void* processor) {            \
    if (locked) {                                                                            \
      MemLockGuard lock;                                                                     \
      GuardHandler(kUnitManager, __LINE__, work, result, args, count, static_cast<Processor*>(processor)); \
    } else {                                                                                 \
      GuardHandler(kUnitManager, __LINE__, work, result, args, count, static_cast<Processor*>(processor)); \
    }                                                                                        \
  }

// Creating, destroying, connecting and disconnecting hold the lock throughout. The byte operations
// take it only while the block is resolved, so their loading and copying run outside it.
MEM_HANDLER(HNewTemporary, NewTemporary, true)
MEM_HANDLER(HNewOnFile, NewOnFile, true)
MEM_HANDLER(HDestroy, Destroy, true)
MEM_HANDLER(HGetAddress, GetAddress, false)
MEM_HANDLER(HLen, Len, false)
MEM_HANDLER(HIsConnected, IsConnected, true)
MEM_HANDLER(HConnect, Connect, true)
MEM_HANDLER(HDisconnect, Disconnect, true)
MEM_HANDLER(HGetByte, GetByte, false)
MEM_HANDLER(HPutByte, PutByte, false)
MEM_HANDLER(HCopyPart, CopyPart, false)
MEM_HANDLER(HCopy, Copy, false)
MEM_HANDLER(HSetFileTmp, SetFileTmp, false)
MEM_HANDLER(HGetFileName, GetFileName, false)
MEM_HANDLER(HGetFileOffset, GetFileOffset, false)
MEM_HANDLER(HPhysMemAlloc, PhysMemAlloc, false)
MEM_HANDLER(HFill, Fill, false)

const CFuncDef kBindings[] = {
    {CBlockDestroy, "LMemCBlock::~LMemCBlock( void )"},
    {CBlockGetAddress, "LMemCBlock::GetAddress( void )"},
    {CBlockLen, "LMemCBlock::Len( void )"},
    {CBlockIsConnected, "LMemCBlock::IsBufferConnected( void )"},
    {CBlockConnect, "LMemCBlock::Connect( void )"},
    {CBlockDisconnect, "LMemCBlock::Disconnect( boolean )"},
    {CBlockGetByte, "LMemCBlock::GetByte(number)"},
    {CBlockPutByte, "LMemCBlock::PutByte(number, number)"},
    {CBlockCopyPart, "LMemCBlock::Copy(refer any, int, int, int)"},
    {CBlockCopy, "LMemCBlock::Copy(refer any, int)"},
    {CBlockPhysMemAlloc, "LMemCBlock::PhysMemAlloc(boolean)"},
    {CBlockFill, "LMemCBlock::Fill(number)"},
    {HNewTemporary, "LMemBlock::LMemBlock( int )"},
    {HNewOnFile, "LMemBlock::LMemBlock( refer object BaseString, int, int, boolean )"},
    {HNewTemporary, "LMemBlock::LMemBlock( int, int )"},
    {HNewOnFile, "LMemBlock::LMemBlock( refer object BaseString, int, int, boolean, int )"},
    {HDestroy, "LMemBlock::~LMemBlock( void )"},
    {HGetAddress, "LMemBlock::GetAddress( void )"},
    {HLen, "LMemBlock::Len( void )"},
    {HIsConnected, "LMemBlock::IsBufferConnected( void )"},
    {HConnect, "LMemBlock::Connect( void )"},
    {HDisconnect, "LMemBlock::Disconnect( boolean )"},
    {HGetByte, "LMemBlock::GetByte(number)"},
    {HPutByte, "LMemBlock::PutByte(number, number)"},
    {HCopyPart, "LMemBlock::Copy(refer any, int, int, int)"},
    {HCopy, "LMemBlock::Copy(refer any, int)"},
    {HSetFileTmp, "LMemBlock::SetFileTmp(boolean)"},
    {HGetFileName, "LMemBlock::GetFileName(void)"},
    {HGetFileOffset, "LMemBlock::GetFileOffset(void)"},
    {HPhysMemAlloc, "LMemBlock::PhysMemAlloc(boolean)"},
    {HFill, "LMemBlock::Fill(number)"},
    {SeriesCreateEmpty, "LMemBlockSeries::LMemBlockSeries( void )"},
    {SeriesCreateFromFile,
     "LMemBlockSeries::LMemBlockSeries( refer object BaseString, int, int, int, boolean, refer object Vector )"},
    {SeriesDestroy, "LMemBlockSeries::~LMemBlockSeries( void )"},
    {SeriesInsertBlock, "LMemBlockSeries::InsertBlock( int, int )"},
    {SeriesSetFileTmp, "LMemBlockSeries::SetFileTmp(boolean)"},
    {SeriesGetFileName, "LMemBlockSeries::GetFileName(void)"},
    {SeriesGetFileOffset, "LMemBlockSeries::GetFileOffset(void)"},
    {SeriesPhysMemAlloc, "LMemBlockSeries::PhysMemAlloc(boolean)"},
    {nullptr, nullptr},
};
// Adding or removing a binding means changing this number too. It checks the count alone, not that
// a handler stands beside the right signature.
static_assert(sizeof kBindings / sizeof kBindings[0] == 40, "39 bindings and the end");

#pragma pack(push, 1)
// Packed, so with 4-byte pointers a record takes 10 bytes, with Text at offset 2 and Name at 6;
// normal alignment would make it 12 and move both.
struct MemErrorRecord {
  uint16_t Code;
  const char* Text;
  const char* Name;
};
#pragma pack(pop)

// Code 1 is the one GuardHandler falls back to. The record with null pointers ends the table, so
// new errors go before it.
const MemErrorRecord kErrors[] = {
    {1, " ", "ERR_MEMMANAGER"},
    {0, nullptr, nullptr},
};

// The storages a script left undestroyed go when the module is unloaded:
// their temporary files must not stay behind.
struct ModuleShutDown {
  // Asks for an existing manager, so unloading does not create one just to empty it.
  ~ModuleShutDown() {
    if (pwMemManager* manager = pwMemManager::Existing()) manager->RemoveAll();
  }
} gShutDown;

}  // namespace

ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> void {
  char text[256];
  snprintf(text, sizeof text, kIdentification, 4, 62, 12);
  size_t n = strlen(text);
  // Copies the text with its terminating zero but at most size bytes: the text is 43 characters,
  // so a buffer of 100 receives 44 bytes. A null buffer or a size of 0 or less receives nothing.
  if (size > 0 && buffer) memcpy(buffer, text, static_cast<size_t>(size) < n + 1 ? static_cast<size_t>(size) : n + 1);
  pwMemManager::Lock();  // the module lock exists from here on
}

// The table is static and stays the module's own; a reader stops at the pair of null pointers.
ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return kBindings; }

ZK_ORDINAL_EXPORT(4)() -> const MemErrorRecord* { return kErrors; }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
