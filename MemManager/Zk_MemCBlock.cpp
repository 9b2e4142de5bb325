// The LMemCBlock handlers: one frame of a series, used like a block.
//
// A frame is reached through its object's association ID only when a live
// series owns it, so an object whose series was destroyed (its Series field
// set or not) fails with "LMemBlockSeries already destroyed" instead of
// touching freed memory. Connect, Disconnect and PhysMemAlloc change the
// frame under the module lock, which the manager's other changes take too.
#include <windows.h>

#include "MemModule.h"
#include "Processor.h"
#include "ZelkError.h"
#include "pwException.h"

namespace {

pwMemFrame& Frame(VarRegister* args, int count) { return *ResolveFrame(MethodObject(args, count)); }

// Whether the object's Series field is empty (a frame made by InsertBlock).
bool SeriesFieldEmpty(Variable& object) {
  ZObject* members = object.GetZObject();
  Variable* series = members ? (*members)("Series") : nullptr;
  return !series || series->GetType() == ZV_EMPTY;
}

void Destroy(VarRegister&, VarRegister* args, int count, Processor*) {
  Variable& object = MethodObject(args, count);
  if (object.GetType() != ZV_OBJECT || !object.GetObject()) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  if (!SeriesFieldEmpty(object)) return;  // the series keeps its own frames
  pwMemFrame* frame = reinterpret_cast<pwMemFrame*>(static_cast<uintptr_t>(static_cast<uint32_t>(object.GetAssID())));
  if (!frame) return;
  // Only a frame a live series owns is this object's to remove; an
  // association that names something else (an LMemBlock's storage, whose
  // own destructor deals with it) is left alone.
  if (pwMemBlockSeries* series = SeriesOf(frame)) {
    series->RemoveFrame(frame);
    object.SetAssID(0);
  }
}

void GetAddress(VarRegister& result, VarRegister* args, int count, Processor*) {
  pwMemFrame& frame = Frame(args, count);
  result = static_cast<int>(frame.IsConnected() ? reinterpret_cast<uintptr_t>(frame.Start()) : 0);
}
void Len(VarRegister& result, VarRegister* args, int count, Processor*) {
  result = static_cast<int>(Frame(args, count).RequestedSize());
}
void IsConnected(VarRegister& result, VarRegister* args, int count, Processor*) {
  result.GetVar().SetBool(Frame(args, count).IsConnected());
}
void Connect(VarRegister& result, VarRegister* args, int count, Processor*) {
  result.GetVar().SetBool(Frame(args, count).Reserve());
}
void Disconnect(VarRegister&, VarRegister* args, int count, Processor*) { Frame(args, count).Release(); }
void GetByte(VarRegister& result, VarRegister* args, int count, Processor*) {
  FrameGetByte(Frame(args, count), result, args[0].GetVar());
}
void PutByte(VarRegister&, VarRegister* args, int count, Processor*) {
  FramePutByte(Frame(args, count), args[0].GetVar(), args[1].GetVar());
}
void CopyPart(VarRegister&, VarRegister* args, int count, Processor*) {
  FrameCopyPart(Frame(args, count), args[0].GetVar(), args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb(),
                args[3].GetVar().GetLongNumb());
}
void Copy(VarRegister&, VarRegister* args, int count, Processor*) {
  FrameCopy(Frame(args, count), args[0].GetVar(), args[1].GetVar().GetLongNumb());
}
void PhysMemAlloc(VarRegister& result, VarRegister* args, int count, Processor*) {
  result.GetVar().SetBool(Frame(args, count).CommitAll(args[0].GetVar().IsTrue() != 0));
}
void Fill(VarRegister&, VarRegister* args, int count, Processor*) { FrameFill(Frame(args, count), args[0].GetVar()); }

}  // namespace

#define CBLOCK_HANDLER(name, work, locked)                                                                   \
  void name(VarRegister& result, VarRegister* args, int count, void* processor) {                            \
    if (locked) {                                                                                            \
      MemLockGuard lock;                                                                                     \
      GuardHandler(kUnitCBlock, __LINE__, work, result, args, count, static_cast<Processor*>(processor));    \
    } else {                                                                                                 \
      GuardHandler(kUnitCBlock, __LINE__, work, result, args, count, static_cast<Processor*>(processor));    \
    }                                                                                                        \
  }

CBLOCK_HANDLER(CBlockDestroy, Destroy, true)
CBLOCK_HANDLER(CBlockGetAddress, GetAddress, false)
CBLOCK_HANDLER(CBlockLen, Len, false)
CBLOCK_HANDLER(CBlockIsConnected, IsConnected, false)
CBLOCK_HANDLER(CBlockConnect, Connect, true)
CBLOCK_HANDLER(CBlockDisconnect, Disconnect, true)
CBLOCK_HANDLER(CBlockGetByte, GetByte, false)
CBLOCK_HANDLER(CBlockPutByte, PutByte, false)
CBLOCK_HANDLER(CBlockCopyPart, CopyPart, false)
CBLOCK_HANDLER(CBlockCopy, Copy, false)
CBLOCK_HANDLER(CBlockPhysMemAlloc, PhysMemAlloc, true)
CBLOCK_HANDLER(CBlockFill, Fill, false)
