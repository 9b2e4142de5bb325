// The media control interface: command strings and command records over
// "waveaudio", and command records over the dictation microphone's
// "DictCtrl" (DictationDriver.h), whose devices share the id sequence.
//
// An open device holds the samples of its PCM WAV file. Playing opens the
// wave mapper's output the first time and writes the range as blocks of a
// tenth of a second, so that the position (the blocks done) moves while it
// plays and "stop" can tell how far it got. The devices are kept in one
// table under one lock; "play ... wait" waits outside the lock, so other
// threads can stop the device meanwhile.
#include <windows.h>
#include <mmsystem.h>

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/DictationDriver.h"
#include "media/WavFile.h"

namespace zk {
namespace media {
namespace {

// Files larger than this are refused rather than read into memory.
constexpr size_t kLargestFile = 256u << 20;

// One open file with its format, samples and play state. The queued headers point straight into
// samples, so that string must not change or move while blocks is not empty.
struct MciDevice {
  MCIDEVICEID id = 0;
  std::string alias;
  WAVEFORMATEX format{};
  std::string samples;
  DWORD timeFormat = MCI_FORMAT_MILLISECONDS;
  HWAVEOUT out = 0;
  // Each header is allocated on its own, because the wave output keeps its address from prepare to
  // unprepare and a growing vector would otherwise move it.
  std::vector<std::unique_ptr<WAVEHDR>> blocks;  // of the current play, in order
  size_t playFrom = 0;                           // bytes
  size_t position = 0;                           // bytes, when not playing
  bool paused = false;

  // The bytes of the blocks done, from the first on.
  size_t Played() const {
    // Counting stops at the first block not yet done, so the sum is an unbroken stretch from
    // playFrom. With blocks of 17640 bytes and the first two done it gives 35280.
    size_t done = 0;
    for (const auto& block : blocks) {
      if (!(block->dwFlags & WHDR_DONE)) break;
      done += block->dwBufferLength;
    }
    return done;
  }
  bool Playing() const {
    // An empty list gives false, so a device that has not played yet and one whose blocks were
    // released both count as not playing.
    for (const auto& block : blocks)
      if (!(block->dwFlags & WHDR_DONE)) return true;
    return false;
  }
  // While blocks exist the position is derived from their flags. The position field counts only
  // after Release, so whoever releases the blocks has to store it.
  size_t Position() const { return blocks.empty() ? position : playFrom + Played(); }

  void Release() {
    // Unpreparing comes before the headers are freed. For a header that was never prepared the
    // call has no effect, which lets Play clean up after failing halfway through its list.
    for (auto& block : blocks) waveOutUnprepareHeader(out, block.get(), sizeof(WAVEHDR));
    blocks.clear();
  }
  void Halt() {
    if (blocks.empty()) return;
    // The position is read before the reset, since waveOutReset marks all pending blocks as done
    // and Position would then answer the end of the range.
    const size_t reached = Position();
    waveOutReset(out);
    Release();
    position = reached;
    // Ends the paused state along with the play, so that blocks written later are not held back by
    // a pause that belonged to the old ones.
    if (paused) waveOutRestart(out);
    paused = false;
  }

  // Turns a value in the device's time format into a byte offset at the start of a sample frame.
  // The result is 64 bits wide, so that a large value fails the range check in Play instead of
  // wrapping into the file.
  uint64_t ToBytes(DWORD value) const {
    switch (timeFormat) {
      case MCI_FORMAT_BYTES:
        // Rounds down to a whole frame: with a block align of 4, byte 1001 becomes 1000.
        return value - value % format.nBlockAlign;
      case MCI_FORMAT_SAMPLES:
        return uint64_t(value) * format.nBlockAlign;
      default:
        // The division by the block align and the multiplication after it drop a partial frame. At
        // 176400 bytes a second and an align of 4, 3 ms gives 529 bytes and then 528. In 32 bits
        // the first product would overflow after about 24 seconds.
        return uint64_t(value) * format.nAvgBytesPerSec / 1000 / format.nBlockAlign * format.nBlockAlign;
    }
  }
  // The way back from bytes to the device's time format, used for the answers of StatusOf. Each
  // division rounds down.
  DWORD FromBytes(size_t bytes) const {
    switch (timeFormat) {
      case MCI_FORMAT_BYTES:
        return DWORD(bytes);
      case MCI_FORMAT_SAMPLES:
        return DWORD(bytes / format.nBlockAlign);
      default:
        // Multiplied in 64 bits before dividing: 352800 bytes at 176400 bytes a second are 2000
        // ms.
        return DWORD(uint64_t(bytes) * 1000 / format.nAvgBytesPerSec);
    }
  }
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}
std::map<MCIDEVICEID, std::unique_ptr<MciDevice>>& Table() {
  static std::map<MCIDEVICEID, std::unique_ptr<MciDevice>> table;
  return table;
}
// Ids start at 1, which leaves 0 free to mean "no device to wait for" in waitFor. The counter has
// no lock of its own and is advanced by callers that hold TableLock.
MCIDEVICEID& NextId() {
  static MCIDEVICEID next = 1;
  return next;
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The pointer is good only while TableLock is held, because another thread may close the device as
// soon as the lock is free.
MciDevice* ById(MCIDEVICEID id) {
  auto found = Table().find(id);
  return found == Table().end() ? nullptr : found->second.get();
}

// Compares without regard to case. OpenDevice refuses an alias that is already found here, so at
// most one device can match.
MciDevice* ByName(const std::string& name) {
  for (auto& entry : Table())
    if (Same(entry.second->alias, name.c_str())) return entry.second.get();
  return nullptr;
}

MCIERROR OpenDevice(std::string type, std::string element, std::string alias, MCIDEVICEID* id) {
  // Without a type the element may carry it in front: "waveaudio!a.wav" becomes type "waveaudio"
  // and element "a.wav". When a type is given, the mark stays part of the file name.
  const size_t bang = element.find('!');
  if (type.empty() && bang != std::string::npos) {
    type = element.substr(0, bang);
    element = element.substr(bang + 1);
  }
  if (type.empty()) {
    if (Same(element, "waveaudio")) return MCIERR_FILENAME_REQUIRED;
    // With no type at all the extension decides, and ".wav" in either case is the one accepted.
    // The last dot counts, so "a.b.wav" passes.
    const size_t dot = element.rfind('.');
    if (dot == std::string::npos || !Same(element.substr(dot), ".wav")) return MCIERR_EXTENSION_NOT_FOUND;
    type = "waveaudio";
  }
  if (!Same(type, "waveaudio")) return MCIERR_INVALID_DEVICE_NAME;
  if (element.empty()) return MCIERR_FILENAME_REQUIRED;
  // A device opened without an alias is addressed by its file name, after any type in front of it
  // was cut off.
  if (alias.empty()) alias = element;
  // "all" is reserved because "close all" means every device. Checking before the file is read
  // keeps a refused name cheap.
  if (Same(alias, "all") || ByName(alias)) return MCIERR_DUPLICATE_ALIAS;

  FILE* f = ZkFopen(element.c_str(), "rb");
  if (!f) return MCIERR_FILE_NOT_FOUND;
  std::string bytes;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    bytes.append(chunk, n);
    // Leaves the loop as soon as the limit is passed, so at most one chunk more than the limit is
    // held. The same test after fclose then tells a file that is too large from one that simply
    // ended.
    if (bytes.size() > kLargestFile) break;
  }
  std::fclose(f);
  if (bytes.size() > kLargestFile) return MCIERR_OUT_OF_MEMORY;
  WavContents wav;
  if (!ReadWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &wav))
    return MCIERR_INVALID_FILE;

  auto device = std::make_unique<MciDevice>();
  // The number is taken after everything that can refuse the file, so a failed open here uses up
  // no id.
  device->id = NextId()++;
  device->alias = alias;
  device->format = wav.format;
  // Keeps the sound data alone, so that offset 0 of samples is the start of the sound and all
  // positions count from there.
  device->samples = bytes.substr(wav.dataOffset, wav.dataSize);
  *id = device->id;
  Table()[device->id] = std::move(device);
  return 0;
}

// Checks the range and opens the output before it halts the current play, so a request refused for
// either reason leaves the running play alone.
MCIERROR Play(MciDevice& d, bool hasFrom, DWORD from, bool hasTo, DWORD to) {
  const uint64_t start = hasFrom ? d.ToBytes(from) : (d.Playing() ? d.Position() : d.position);
  const uint64_t end = hasTo ? d.ToBytes(to) : d.samples.size();
  // The end of the samples is itself a valid start and end. An empty range passes and is dealt
  // with at the end of this method.
  if (start > d.samples.size() || end > d.samples.size() || start > end) return MCIERR_OUTOFRANGE;
  if (!d.out) {
    MMRESULT opened = waveOutOpen(&d.out, WAVE_MAPPER, &d.format, 0, 0, CALLBACK_NULL);
    if (opened != MMSYSERR_NOERROR) {
      // A null handle is how the other methods know that there is no output, so it is set back for
      // the next play to try again.
      d.out = 0;
      return opened == WAVERR_BADFORMAT ? MCIERR_WAVE_OUTPUTSUNSUITABLE : MCIERR_WAVE_OUTPUTSINUSE;
    }
  }
  d.Halt();
  d.playFrom = size_t(start);
  d.position = size_t(start);
  size_t step = d.format.nAvgBytesPerSec / 10;
  // A block has to hold whole frames. At 22050 bytes a second with an align of 2, a tenth is 2205
  // bytes and becomes 2204.
  step -= step % d.format.nBlockAlign;
  // A very low byte rate can round down to nothing, and a step of 0 would keep the loop below from
  // ever ending.
  if (step == 0) step = d.format.nBlockAlign;
  for (size_t at = size_t(start); at < end; at += step) {
    auto block = std::make_unique<WAVEHDR>();
    std::memset(block.get(), 0, sizeof(WAVEHDR));
    block->lpData = &d.samples[at];
    // The last block takes what is left: bytes 0 to 40000 in steps of 17640 give blocks of 17640,
    // 17640 and 4720 bytes.
    block->dwBufferLength = DWORD(std::min<uint64_t>(step, end - at));
    d.blocks.push_back(std::move(block));
  }
  // Writing starts once the whole list is built, so the list no longer changes while the output
  // works on its headers.
  for (auto& block : d.blocks) {
    if (waveOutPrepareHeader(d.out, block.get(), sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
        waveOutWrite(d.out, block.get(), sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
      // Halt takes back the blocks already written and unprepares the list, so a failed play
      // leaves nothing queued.
      d.Halt();
      return MCIERR_HARDWARE;
    }
  }
  // Halt returns early when there are no blocks and then leaves the paused flag as it was, so it
  // is cleared here as well.
  if (d.paused) waveOutRestart(d.out);
  d.paused = false;
  // With an empty range there are no blocks and nothing plays. The position is set to the end of
  // the range and the list is emptied at once.
  if (!d.Playing()) {
    d.position = size_t(end);
    d.Release();
  }
  return 0;
}

// Polls until the play is over. Each round takes the lock anew and looks the device up again by
// id, since another thread may have closed it during the sleep.
void WaitForPlay(MCIDEVICEID id) {
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(TableLock());
      MciDevice* d = ById(id);
      // A pause ends the wait too, because paused blocks do not finish until someone resumes them.
      if (!d || !d->Playing() || d->paused) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void CloseDevice(MciDevice& d) {
  // Halt has to come first: waveOutClose refuses while blocks are queued, and the blocks point
  // into the samples that erase frees. After the erase the reference d is dead, so callers must
  // not touch the device again.
  d.Halt();
  if (d.out) waveOutClose(d.out);
  Table().erase(d.id);
}

// The numeric answer of a status item, with whether it is a mode, a truth
// or a time format for the string form.
enum class Shown { Number, Mode, Truth, TimeFormat, FormatTag };

MCIERROR StatusOf(MciDevice& d, DWORD item, DWORD* value, Shown* shown) {
  *shown = Shown::Number;
  // A play that ran to its end is noticed here, as no callback reports it. The position is stored
  // before Release, because it is computed from the blocks that Release clears.
  if (!d.blocks.empty() && !d.Playing()) {
    d.position = d.Position();
    d.Release();
  }
  switch (item) {
    case MCI_STATUS_MODE:
      *shown = Shown::Mode;
      *value = d.paused && d.Playing() ? MCI_MODE_PAUSE : d.Playing() ? MCI_MODE_PLAY : MCI_MODE_STOP;
      return 0;
    // Opening reads the whole file into memory, so a device in the table has nothing left to load
    // and is ready.
    case MCI_STATUS_READY:
      *shown = Shown::Truth;
      *value = TRUE;
      return 0;
    case MCI_STATUS_LENGTH:
      *value = d.FromBytes(d.samples.size());
      return 0;
    case MCI_STATUS_POSITION:
      *value = d.FromBytes(d.Position());
      return 0;
    case MCI_STATUS_TIME_FORMAT:
      *shown = Shown::TimeFormat;
      *value = d.timeFormat;
      return 0;
    case MCI_WAVE_STATUS_FORMATTAG:
      *shown = Shown::FormatTag;
      *value = d.format.wFormatTag;
      return 0;
    case MCI_WAVE_STATUS_CHANNELS:
      *value = d.format.nChannels;
      return 0;
    case MCI_WAVE_STATUS_SAMPLESPERSEC:
      *value = d.format.nSamplesPerSec;
      return 0;
    case MCI_WAVE_STATUS_AVGBYTESPERSEC:
      *value = d.format.nAvgBytesPerSec;
      return 0;
    case MCI_WAVE_STATUS_BLOCKALIGN:
      *value = d.format.nBlockAlign;
      return 0;
    case MCI_WAVE_STATUS_BITSPERSAMPLE:
      *value = d.format.wBitsPerSample;
      return 0;
    // The value is left unset here, so callers must look at the error before they use it.
    default:
      return MCIERR_UNSUPPORTED_FUNCTION;
  }
}

std::string ShowStatus(DWORD value, Shown shown) {
  switch (shown) {
    case Shown::Mode:
      return value == MCI_MODE_PLAY ? "playing" : value == MCI_MODE_PAUSE ? "paused" : "stopped";
    case Shown::Truth:
      return value ? "true" : "false";
    case Shown::TimeFormat:
      return value == MCI_FORMAT_BYTES ? "bytes" : value == MCI_FORMAT_SAMPLES ? "samples" : "milliseconds";
    case Shown::FormatTag:
      // PCM is shown by name and another tag as its number.
      return value == WAVE_FORMAT_PCM ? "pcm" : std::to_string(value);
    default:
      return std::to_string(value);
  }
}

// An unknown name leaves *format untouched. RunString relies on this, as it passes the device's
// own field and a bad name must not change it.
bool TimeFormatNamed(const std::string& name, DWORD* format) {
  if (Same(name, "milliseconds") || Same(name, "ms"))
    *format = MCI_FORMAT_MILLISECONDS;
  else if (Same(name, "bytes"))
    *format = MCI_FORMAT_BYTES;
  else if (Same(name, "samples"))
    *format = MCI_FORMAT_SAMPLES;
  else
    return false;
  return true;
}

// Words of a command string; a quoted word may hold blanks.
MCIERROR Split(const char* text, std::vector<std::string>* words) {
  const char* p = text;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) return 0;
    std::string word;
    // A quote counts only at the start of a word. The text a"b c" is therefore split into a"b and
    // c", while "a b" in quotes is one word without them. An empty pair of quotes gives an empty
    // word.
    if (*p == '"') {
      const char* close = std::strchr(p + 1, '"');
      if (!close) return MCIERR_NO_CLOSING_QUOTE;
      word.assign(p + 1, close);
      p = close + 1;
    } else {
      while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') word.push_back(*p++);
    }
    words->push_back(word);
  }
}

bool ReadNumber(const std::string& text, DWORD* value) {
  // Ten digits are enough for the largest 32-bit number, and the limit keeps v far from
  // overflowing its 64 bits.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + unsigned(c - '0');
  }
  // Accepts 4294967295 and refuses 4294967296. Signs and blanks were already refused by the digit
  // test.
  if (v > 0xFFFFFFFFu) return false;
  *value = DWORD(v);
  return true;
}

struct StatusName {
  const char* name;
  DWORD item;
};
// Names of two words, such as "time format", are written with one blank, which is how RunString
// joins the words it compares with them.
const StatusName kStatusNames[] = {
    {"mode", MCI_STATUS_MODE},
    {"ready", MCI_STATUS_READY},
    {"length", MCI_STATUS_LENGTH},
    {"position", MCI_STATUS_POSITION},
    {"time format", MCI_STATUS_TIME_FORMAT},
    {"format tag", MCI_WAVE_STATUS_FORMATTAG},
    {"channels", MCI_WAVE_STATUS_CHANNELS},
    {"samplespersec", MCI_WAVE_STATUS_SAMPLESPERSEC},
    {"bytespersec", MCI_WAVE_STATUS_AVGBYTESPERSEC},
    {"alignment", MCI_WAVE_STATUS_BLOCKALIGN},
    {"bitspersample", MCI_WAVE_STATUS_BITSPERSAMPLE},
};

// Runs one command string; *answer is its answer text. *waitFor names a
// device whose play the caller waits for outside the lock.
MCIERROR RunString(const std::vector<std::string>& w, std::string* answer, MCIDEVICEID* waitFor) {
  if (w.empty()) return MCIERR_MISSING_COMMAND_STRING;
  const std::string& command = w[0];
  // A known command without a device gets a different error from an unknown word. A new command
  // has to be added to this list and to the one after the ByName lookup below.
  if (w.size() < 2) {
    if (Same(command, "open") || Same(command, "play") || Same(command, "stop") ||
        Same(command, "pause") || Same(command, "resume") || Same(command, "status") ||
        Same(command, "set") || Same(command, "close"))
      return MCIERR_MISSING_DEVICE_NAME;
    return MCIERR_UNRECOGNIZED_COMMAND;
  }
  // "wait" and "notify" may end any command; without a window there is no
  // one to notify.
  std::vector<std::string> rest(w.begin() + 2, w.end());
  bool wait = false;
  // Takes the two words out wherever they stand after the device name, so the parsers below do not
  // see them. The index stays put after an erase, because the next word has moved into its place.
  for (size_t i = 0; i < rest.size();) {
    if (Same(rest[i], "wait") || Same(rest[i], "notify")) {
      wait = wait || Same(rest[i], "wait");
      rest.erase(rest.begin() + long(i));
    } else {
      ++i;
    }
  }

  if (Same(command, "open")) {
    std::string type, alias;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (Same(rest[i], "shareable")) continue;
      // The words "type" and "alias" need a value after them, so either one in last place lacks
      // its text, and another word there is simply unknown. Past this test rest[i + 1] exists.
      if (i + 1 >= rest.size()) return Same(rest[i], "type") || Same(rest[i], "alias")
                                          ? MCIERR_MISSING_STRING_ARGUMENT
                                          : MCIERR_UNRECOGNIZED_KEYWORD;
      if (Same(rest[i], "type"))
        type = rest[++i];
      else if (Same(rest[i], "alias"))
        alias = rest[++i];
      else
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    MCIDEVICEID id;
    if (MCIERROR failed = OpenDevice(type, w[1], alias, &id)) return failed;
    *answer = std::to_string(id);
    return 0;
  }

  // Handled before the lookup by name, since no device can be called "all".
  if (Same(command, "close") && Same(w[1], "all")) {
    if (!rest.empty()) return MCIERR_UNRECOGNIZED_KEYWORD;
    while (!Table().empty()) CloseDevice(*Table().begin()->second);
    // Dictation devices are not in Table, so the loop above does not reach them.
    CloseAllDictation();
    return 0;
  }

  MciDevice* d = ByName(w[1]);
  if (!d) return Same(command, "play") || Same(command, "stop") || Same(command, "pause") ||
                         Same(command, "resume") || Same(command, "status") || Same(command, "set") ||
                         Same(command, "close")
                     ? MCIERR_INVALID_DEVICE_NAME
                     : MCIERR_UNRECOGNIZED_COMMAND;

  if (Same(command, "play")) {
    bool hasFrom = false, hasTo = false;
    DWORD from = 0, to = 0;
    // Reads pairs of a keyword and a number in either order. A keyword given twice takes its last
    // number.
    for (size_t i = 0; i < rest.size(); i += 2) {
      const bool isFrom = Same(rest[i], "from");
      if (!isFrom && !Same(rest[i], "to")) return MCIERR_UNRECOGNIZED_KEYWORD;
      if (i + 1 >= rest.size()) return MCIERR_MISSING_PARAMETER;
      if (!ReadNumber(rest[i + 1], isFrom ? &from : &to)) return MCIERR_BAD_INTEGER;
      (isFrom ? hasFrom : hasTo) = true;
    }
    if (MCIERROR failed = Play(*d, hasFrom, from, hasTo, to)) return failed;
    // Set once the play has started, so a failed play is not waited for. The caller does the
    // waiting after it has let go of the lock.
    if (wait) *waitFor = d->id;
    return 0;
  }
  if (Same(command, "stop") || Same(command, "pause") || Same(command, "resume") ||
      Same(command, "close")) {
    if (!rest.empty()) return MCIERR_UNRECOGNIZED_KEYWORD;
    if (Same(command, "stop")) {
      d->Halt();
    } else if (Same(command, "pause")) {
      // Pausing without a running play does nothing and still succeeds, so the output is not left
      // held with no blocks to resume.
      if (d->out && d->Playing()) {
        waveOutPause(d->out);
        d->paused = true;
      }
    } else if (Same(command, "resume")) {
      if (d->out && d->paused) waveOutRestart(d->out);
      d->paused = false;
    } else {
      // The device is destroyed here, so d must not be used afterwards.
      CloseDevice(*d);
    }
    return 0;
  }
  if (Same(command, "status")) {
    if (rest.empty()) return MCIERR_MISSING_PARAMETER;
    // Joins the remaining words with single blanks, so "status x time format" finds the entry
    // "time format" however many blanks were typed.
    std::string name = rest[0];
    for (size_t i = 1; i < rest.size(); ++i) name += " " + rest[i];
    for (const StatusName& entry : kStatusNames) {
      if (!Same(name, entry.name)) continue;
      DWORD value;
      Shown shown;
      if (MCIERROR failed = StatusOf(*d, entry.item, &value, &shown)) return failed;
      *answer = ShowStatus(value, shown);
      return 0;
    }
    return MCIERR_UNRECOGNIZED_KEYWORD;
  }
  if (Same(command, "set")) {
    if (rest.size() != 3 || !Same(rest[0], "time") || !Same(rest[1], "format"))
      return rest.empty() ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
    if (!TimeFormatNamed(rest[2], &d->timeFormat)) return MCIERR_BAD_TIME_FORMAT;
    return 0;
  }
  return MCIERR_UNRECOGNIZED_COMMAND;
}

MCIERROR RunCommand(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters,
                    MCIDEVICEID* waitFor) {
  if (message == MCI_OPEN) {
    auto* p = reinterpret_cast<MCI_OPEN_PARMSA*>(parameters);
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    // The dictation microphone's driver takes no element.
    if ((flags & MCI_OPEN_TYPE) && IsDictationType(p->lpstrDeviceType)) {
      // The number is drawn before the driver is asked, so a failed open uses it up and the ids
      // may have gaps.
      const MCIDEVICEID opened = NextId()++;
      if (MCIERROR failed = OpenDictation(opened)) return failed;
      p->wDeviceID = opened;
      return 0;
    }
    // A string of the block is read only when its flag is set, because the caller need not have
    // filled the other fields.
    const std::string type = (flags & MCI_OPEN_TYPE) && p->lpstrDeviceType ? p->lpstrDeviceType : "";
    const std::string element =
        (flags & MCI_OPEN_ELEMENT) && p->lpstrElementName ? p->lpstrElementName : "";
    const std::string alias = (flags & MCI_OPEN_ALIAS) && p->lpstrAlias ? p->lpstrAlias : "";
    if (!(flags & MCI_OPEN_ELEMENT)) return type.empty() ? MCIERR_MISSING_PARAMETER : MCIERR_FILENAME_REQUIRED;
    MCIDEVICEID opened;
    if (MCIERROR failed = OpenDevice(type, element, alias, &opened)) return failed;
    p->wDeviceID = opened;
    return 0;
  }
  // Comes before the lookup, since this id stands for all devices and is not a key of the table.
  if (message == MCI_CLOSE && id == MCI_ALL_DEVICE_ID) {
    while (!Table().empty()) CloseDevice(*Table().begin()->second);
    CloseAllDictation();
    return 0;
  }
  // Both kinds of device draw from one id sequence, so an id belongs to one kind only, and asking
  // the dictation driver first cannot hide a wave device.
  if (IsDictationDevice(id)) return DictationCommand(id, message, flags, parameters);
  MciDevice* d = ById(id);
  if (!d) return MCIERR_INVALID_DEVICE_ID;
  switch (message) {
    case MCI_PLAY: {
      auto* p = reinterpret_cast<MCI_PLAY_PARMS*>(parameters);
      if ((flags & (MCI_FROM | MCI_TO)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
      // Without the from and to flags the block may be null. The zeros passed in its place are
      // ignored, because hasFrom and hasTo are then false.
      MCIERROR failed = Play(*d, flags & MCI_FROM, p ? p->dwFrom : 0, flags & MCI_TO, p ? p->dwTo : 0);
      if (!failed && (flags & MCI_WAIT)) *waitFor = id;
      return failed;
    }
    case MCI_STOP:
      d->Halt();
      return 0;
    case MCI_PAUSE:
      if (d->out && d->Playing()) {
        waveOutPause(d->out);
        d->paused = true;
      }
      return 0;
    case MCI_RESUME:
      if (d->out && d->paused) waveOutRestart(d->out);
      d->paused = false;
      return 0;
    case MCI_CLOSE:
      CloseDevice(*d);
      return 0;
    case MCI_STATUS: {
      auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(parameters);
      if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
      if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
      DWORD value;
      Shown shown;
      if (MCIERROR failed = StatusOf(*d, p->dwItem, &value, &shown)) return failed;
      p->dwReturn = value;
      return 0;
    }
    case MCI_SET: {
      auto* p = reinterpret_cast<MCI_SET_PARMS*>(parameters);
      if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
      // Without this flag the command changes nothing and succeeds.
      if (flags & MCI_SET_TIME_FORMAT) {
        if (p->dwTimeFormat != MCI_FORMAT_MILLISECONDS && p->dwTimeFormat != MCI_FORMAT_BYTES &&
            p->dwTimeFormat != MCI_FORMAT_SAMPLES)
          return MCIERR_BAD_TIME_FORMAT;
        d->timeFormat = p->dwTimeFormat;
      }
      return 0;
    }
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}

struct ErrorText {
  MCIERROR code;
  const char* text;
};
// Searched from the top by mciGetErrorStringA. A code that has no entry here gets an empty text
// and FALSE.
const ErrorText kErrorTexts[] = {
    {MCIERR_INVALID_DEVICE_ID, "The media device id is not that of an open device."},
    {MCIERR_UNRECOGNIZED_KEYWORD, "The media command holds a word it does not know."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The media command is not known."},
    {MCIERR_HARDWARE, "The sound device failed."},
    {MCIERR_INVALID_DEVICE_NAME, "No media device of that name is open or known."},
    {MCIERR_OUT_OF_MEMORY, "There is not enough memory for the media command."},
    {MCIERR_DEVICE_OPEN, "The media device is open already."},
    {MCIERR_CANNOT_LOAD_DRIVER, "The media driver cannot be loaded."},
    {MCIERR_MISSING_COMMAND_STRING, "The media command is empty."},
    {MCIERR_PARAM_OVERFLOW, "The answer of the media command does not fit its buffer."},
    {MCIERR_MISSING_STRING_ARGUMENT, "A word of the media command needs a text after it."},
    {MCIERR_BAD_INTEGER, "A number of the media command is not a whole number."},
    {MCIERR_MISSING_PARAMETER, "The media command lacks a parameter."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The media device cannot do this."},
    {MCIERR_FILE_NOT_FOUND, "The media file was not found."},
    {MCIERR_DEVICE_NOT_READY, "The media device is not ready."},
    {MCIERR_INTERNAL, "The media interface failed."},
    {MCIERR_EXTENSION_NOT_FOUND, "No media device type is known for the file's extension."},
    {MCIERR_OUTOFRANGE, "The position is outside the media file."},
    {MCIERR_FLAGS_NOT_COMPATIBLE, "The flags of the media command do not go together."},
    {MCIERR_DEVICE_TYPE_REQUIRED, "The media command needs a device type."},
    {MCIERR_DUPLICATE_ALIAS, "A media device of that name is open already."},
    {MCIERR_BAD_CONSTANT, "A value of the media command is not known."},
    {MCIERR_MISSING_DEVICE_NAME, "The media command names no device."},
    {MCIERR_BAD_TIME_FORMAT, "The time format is not known."},
    {MCIERR_NO_CLOSING_QUOTE, "A quoted text of the media command is not closed."},
    {MCIERR_INVALID_FILE, "The file is not a PCM wave file."},
    {MCIERR_NULL_PARAMETER_BLOCK, "The media command was given no parameters."},
    {MCIERR_FILENAME_REQUIRED, "The media device needs a file name."},
    {MCIERR_DEVICE_NOT_INSTALLED, "The media device is not installed."},
    {MCIERR_WAVE_OUTPUTSINUSE, "No sound output device is free."},
    {MCIERR_WAVE_OUTPUTSUNSUITABLE, "No sound output device plays this format."},
};

}  // namespace
}  // namespace media
}  // namespace zk

using namespace zk::media;

extern "C" {

MCIERROR mciSendStringA(LPCSTR command, LPSTR answer, UINT length, HWND) {
  if (!command) return MCIERR_MISSING_COMMAND_STRING;
  std::vector<std::string> words;
  if (MCIERROR failed = Split(command, &words)) return failed;
  std::string text;
  MCIDEVICEID waitFor = 0;
  {
    // The inner scope lets go of the lock before WaitForPlay, which takes it itself. The mutex is
    // not recursive, so waiting inside would lock up this thread.
    std::lock_guard<std::mutex> hold(TableLock());
    if (MCIERROR failed = RunString(words, &text, &waitFor)) return failed;
  }
  if (waitFor) WaitForPlay(waitFor);
  if (answer && length) {
    // The closing zero needs room too: the answer "12" fits a length of 3 but not of 2. The
    // command has already taken effect when this error is returned.
    if (text.size() >= length) {
      answer[0] = 0;
      return MCIERR_PARAM_OVERFLOW;
    }
    std::memcpy(answer, text.c_str(), text.size() + 1);
  }
  return 0;
}

MCIERROR mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
  MCIDEVICEID waitFor = 0;
  {
    std::lock_guard<std::mutex> hold(TableLock());
    if (MCIERROR failed = RunCommand(id, message, flags, parameters, &waitFor)) return failed;
  }
  if (waitFor) WaitForPlay(waitFor);
  return 0;
}

BOOL mciGetErrorStringA(MCIERROR code, LPSTR text, UINT length) {
  if (!text || !length) return FALSE;
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code != code) continue;
    // A text too long for the buffer is cut, not refused. The next line writes the closing zero,
    // which strncpy leaves out in that case.
    std::strncpy(text, entry.text, length - 1);
    text[length - 1] = 0;
    return TRUE;
  }
  text[0] = 0;
  return FALSE;
}
}
