/*
 * Converts between the script's AudioFormat object and one contiguous block, the fixed
 * WAVEFORMATEX followed by cbSize extra bytes. ReadFrom rebuilds the block from the object's
 * fields, and WriteTo makes a new object from the block. The block is never smaller than a
 * WAVEFORMATEX, which the casts in Format and the size subtractions rely on.
 */
#include "WaveFormatRecord.h"

#include <string.h>

#include "Processor.h"
#include "Variable.h"

namespace {

const char kClass[] = "AudioFormat";

// Keeps the low 16 bits of the number, so 65537 is read as 1.
uint16_t Word(Variable& object, const char* field) {
  return static_cast<uint16_t>(object(kClass, field).GetLongNumb());
}

uint32_t Long(Variable& object, const char* field) {
  return static_cast<uint32_t>(object(kClass, field).GetLongNumb());
}

}  // namespace

uint32_t WaveFormatRecord::Room() {
  static const uint32_t room = [] {
    DWORD largest = 0;
    // A failed query counts as 0, which the next line raises to the size of a WAVEFORMATEX.
    if (acmMetrics(0, ACM_METRIC_MAX_SIZE_FORMAT, &largest) != MMSYSERR_NOERROR) largest = 0;
    return largest < sizeof(WAVEFORMATEX) ? static_cast<uint32_t>(sizeof(WAVEFORMATEX)) : largest;
  }();
  return room;
}

WaveFormatRecord::WaveFormatRecord() : Block(Room(), 0) {}

void WaveFormatRecord::ReadFrom(Variable& audioFormat) {
  Variable& object = *audioFormat.FollowIndirect();
  Variable* extra = object(kClass, "ExData").FollowIndirect();
  const bool hasExtra = extra->GetType() != ZV_EMPTY;
  const char* bytes = hasExtra ? extra->GetData() : nullptr;
  uint32_t count = bytes ? static_cast<uint32_t>(extra->GetLen()) : 0;
  if (count > 0xFFFF) count = 0xFFFF;  // the record counts its extra bytes in 16 bits
  const size_t needed = sizeof(WAVEFORMATEX) + count;
  // Refilling with zeros leaves nothing of the previous format behind. With a room of 50 and 40
  // extra bytes the block becomes 18 + 40 = 58 bytes; with 10 extra bytes it stays at 50.
  Block.assign(needed > Room() ? needed : Room(), 0);
  // Taken only after the assign, which may move the block and would leave an earlier pointer
  // dangling.
  WAVEFORMATEX* format = Format();
  format->wFormatTag = Word(object, "Tag");
  format->nChannels = Word(object, "Channels");
  format->nSamplesPerSec = Long(object, "SamplesPerSec");
  format->wBitsPerSample = Word(object, "BitsPerSample");
  format->nBlockAlign = Word(object, "BlockAlign");
  format->nAvgBytesPerSec = Long(object, "AvgBytesPerSec");
  format->cbSize = static_cast<uint16_t>(count);
  if (count) memcpy(Block.data() + sizeof(WAVEFORMATEX), bytes, count);
}

void WaveFormatRecord::WriteTo(Variable& target, Processor* processor) const {
  if (!processor) return;
  Variable made;
  processor->MakeInstance(made, kClass, nullptr, 0);
  if (made.GetType() != ZV_OBJECT) return;
  const WAVEFORMATEX* format = Format();
  made(kClass, "Tag") = static_cast<unsigned short>(format->wFormatTag);
  made(kClass, "Channels") = static_cast<unsigned short>(format->nChannels);
  made(kClass, "SamplesPerSec") = static_cast<unsigned int>(format->nSamplesPerSec);
  made(kClass, "AvgBytesPerSec") = static_cast<unsigned int>(format->nAvgBytesPerSec);
  made(kClass, "BlockAlign") = static_cast<unsigned short>(format->nBlockAlign);
  made(kClass, "BitsPerSample") = static_cast<unsigned short>(format->wBitsPerSample);
  // A dialog may have written more extra bytes than the record counts room
  // for; only what lies inside the block is handed out.
  uint32_t count = format->cbSize;
  // In a block of 50 bytes a cbSize of 40 is cut to 50 - 18 = 32. The subtraction cannot wrap,
  // because the block holds at least the 18 bytes.
  if (count > Size() - sizeof(WAVEFORMATEX)) count = Size() - static_cast<uint32_t>(sizeof(WAVEFORMATEX));
  if (count) {
    Variable& extra = made(kClass, "ExData");
    extra.Init(ZV_STRING, static_cast<int32_t>(count));
    if (char* data = extra.GetData()) memcpy(data, Block.data() + sizeof(WAVEFORMATEX), count);
  }
  // The target changes only here, once the instance is complete; the early returns leave it alone.
  target.Move(made);
}

bool WaveFormatRecord::operator==(const WaveFormatRecord& other) const {
  // These 18 bytes include cbSize, so past this point both records have the same count and one
  // value serves for both.
  if (memcmp(Block.data(), other.Block.data(), sizeof(WAVEFORMATEX)) != 0) return false;
  const uint32_t count = Format()->cbSize;
  // Checked before the second memcmp, which would otherwise read past a block whose count claims
  // more bytes than it holds.
  if (Size() < sizeof(WAVEFORMATEX) + count || other.Size() < sizeof(WAVEFORMATEX) + count) return false;
  return memcmp(Block.data() + sizeof(WAVEFORMATEX), other.Block.data() + sizeof(WAVEFORMATEX), count) == 0;
}
