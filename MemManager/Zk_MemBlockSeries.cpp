// The LMemBlockSeries handlers: a file cut into frames, and frames added to it.
#include <windows.h>

#include "MemModule.h"
#include "Processor.h"
#include "ZelkError.h"
#include "pwException.h"

namespace {

// Turns script calls on a series object into work on a native pwMemBlockSeries, whose address the
// object carries as its association ID. The two create handlers store that ID, and the later ones
// get the series back through ResolveSeries, which throws when the manager no longer lists it.
// Frames reach the script as LMemCBlock objects that carry a frame address in the same way. Every
// handler is called through a wrapper that runs it under GuardHandler, so exceptions end as script
// errors.
void Attach(Variable& object, pwMemBlockSeries* series) {
  object.SetAssID(static_cast<int32_t>(reinterpret_cast<uintptr_t>(series)));
}

void CreateEmpty(VarRegister&, VarRegister* args, int count, Processor*) {
  Variable& object = RequireObject(MethodObject(args, count));
  Attach(object, pwMemManager::Get().NewSeries());
}

// The arguments are name, base offset, frame size, frame count, read-only flag and the vector that
// receives one LMemCBlock per frame.
void CreateFromFile(VarRegister&, VarRegister* args, int count, Processor* processor) {
  const ErrorMark mark;
  Variable& object = RequireObject(MethodObject(args, count));
  string_t<char> name = FileNameText(args[0].GetVar());
  pwMemBlockSeries* series =
      pwMemManager::Get().NewSeries(name.CStr(), args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb(),
                                    args[3].GetVar().GetLongNumb(), args[4].GetVar().IsTrue() != 0);
  // The ID is set before the loop, so a return from the middle of it leaves the series reachable
  // from its object and Destroy can still remove it.
  Attach(object, series);
  Variable& blocks = *args[5].GetVar().FollowIndirect();
  blocks.Init(ZV_VECTOR, series->FrameCount());
  for (int32_t i = 0; i < series->FrameCount(); ++i) {
    Variable& element = blocks.GetArray()[i];
    processor->MakeInstance(element, "LMemCBlock", nullptr, 0);
    if (mark.Failed()) return;
    // A filled Series field marks the frame as the series' own: the destructor of the LMemCBlock
    // returns early on it and leaves the frame alone.
    if (ZObject* members = element.GetZObject())
      if (Variable* link = (*members)("Series")) *link = &object;
    element.SetAssID(static_cast<int32_t>(reinterpret_cast<uintptr_t>(series->FrameAt(i))));
  }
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
  // IsLive has to come first, since IsSeries may only be called on a storage that still exists.
  if (manager && manager->IsLive(storage) && storage->IsSeries()) manager->Remove(storage);
  object.SetAssID(0);
}

// The Series field is not set here, unlike in CreateFromFile, so destroying the returned
// LMemCBlock removes the frame from the series.
void InsertBlock(VarRegister& result, VarRegister* args, int count, Processor* processor) {
  const ErrorMark mark;
  pwMemBlockSeries* series = ResolveSeries(MethodObject(args, count));
  pwMemFrame* frame = series->AddBlock(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
  processor->MakeInstance(result.GetVar(), "LMemCBlock", nullptr, 0);
  if (mark.Failed()) return;
  result.GetVar().FollowIndirect()->SetAssID(static_cast<int32_t>(reinterpret_cast<uintptr_t>(frame)));
}

void SetFileTmp(VarRegister&, VarRegister* args, int count, Processor*) {
  ResolveSeries(MethodObject(args, count))->Primary()->DeleteOnClose = args[0].GetVar().IsTrue() != 0;
}
void GetFileName(VarRegister& result, VarRegister* args, int count, Processor* processor) {
  AnswerText(result, ResolveSeries(MethodObject(args, count))->Primary()->Name().CStr(), processor);
}
void GetFileOffset(VarRegister& result, VarRegister* args, int count, Processor*) {
  result = static_cast<int>(ResolveSeries(MethodObject(args, count))->BaseOffset());
}
void PhysMemAlloc(VarRegister& result, VarRegister* args, int count, Processor*) {
  pwMemBlockSeries* series = ResolveSeries(MethodObject(args, count));
  MemLockGuard lock;  // the frame list must not change meanwhile
  result.GetVar().SetBool(series->CommitAll(args[0].GetVar().IsTrue() != 0));
}

}  // namespace

// The guard lives in a block around GuardHandler, so an error is reported while the lock is still
// held. __LINE__ becomes the line where the macro is used, which tells the handlers apart in
// reports.
#define SERIES_HANDLER(name, work, locked)                                                                   \
  void name(VarRegister& result, VarRegister* args, int count, void* processor) {                            \
    if (locked) {                                                                                            \
      MemLockGuard lock;                                                                                     \
      GuardHandler(kUnitSeries, __LINE__, work, result, args, count, static_cast<Processor*>(processor));    \
    } else {                                                                                                 \
      GuardHandler(kUnitSeries, __LINE__, work, result, args, count, static_cast<Processor*>(processor));    \
    }                                                                                                        \
  }

// Handlers marked true hold the lock from start to end. The others take it inside ResolveSeries
// for the check alone, and PhysMemAlloc takes it again for its walk over the frames.
SERIES_HANDLER(SeriesCreateEmpty, CreateEmpty, true)
SERIES_HANDLER(SeriesCreateFromFile, CreateFromFile, true)
SERIES_HANDLER(SeriesDestroy, Destroy, true)
SERIES_HANDLER(SeriesInsertBlock, InsertBlock, true)
SERIES_HANDLER(SeriesSetFileTmp, SetFileTmp, false)
SERIES_HANDLER(SeriesGetFileName, GetFileName, false)
SERIES_HANDLER(SeriesGetFileOffset, GetFileOffset, false)
SERIES_HANDLER(SeriesPhysMemAlloc, PhysMemAlloc, false)
