/*
 * Turns the bytes of an AVI file into a list of streams with sample positions, and builds the
 * header block and index for a file being written. Parsing walks the nested chunks in file order:
 * each strl list starts a stream, its strh and strf fill it, and later sample chunks join the
 * stream numbered in their id. Positions come from the chunks themselves, and an idx1 chunk is
 * passed over. Both builders work only from the stream list, and rely on each sample offset
 * pointing just past an 8-byte chunk header.
 */
#include "media/avi/AviRiff.h"

#include <string.h>

#include <algorithm>

namespace zk {
namespace avi {
namespace {

// Put together byte by byte, so it works at odd addresses and in either host byte order. The
// caller must make sure that four bytes are there.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Lowest byte first, the order RIFF uses: 56 is stored as 38 00 00 00 in hex.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}
void PutTag(std::string& s, const char* tag) { s.append(tag, 4); }

bool IsTag(const uint8_t* p, const char* tag) { return memcmp(p, tag, 4) == 0; }

// The stream number of a sample chunk id ("00db", "01wb", ...), -1 for other
// chunks ("ix00", "JUNK").
int SampleStream(const uint8_t* id) {
  if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') return -1;
  return (id[0] - '0') * 10 + (id[1] - '0');
}

// 48 bytes of fixed fields and a frame rectangle of four 16-bit numbers.
constexpr size_t kStreamHeaderBytes = 56;

// A header under 48 bytes leaves everything zero, and one under 56 leaves just the rectangle zero,
// so fields are not read past the chunk's end.
void ReadStreamHeader(const uint8_t* p, size_t size, AVISTREAMINFOA* info) {
  memset(info, 0, sizeof *info);
  if (size < 48) return;
  info->fccType = Le32(p);
  info->fccHandler = Le32(p + 4);
  info->dwFlags = Le32(p + 8);
  info->wPriority = Le16(p + 12);
  info->wLanguage = Le16(p + 14);
  info->dwInitialFrames = Le32(p + 16);
  info->dwScale = Le32(p + 20);
  info->dwRate = Le32(p + 24);
  info->dwStart = Le32(p + 28);
  // Bytes 32 to 35, the stored length, are skipped; ParseAvi sets the length from the samples it
  // finds.
  info->dwSuggestedBufferSize = Le32(p + 36);
  info->dwQuality = Le32(p + 40);
  info->dwSampleSize = Le32(p + 44);
  if (size >= kStreamHeaderBytes) {
    // The cast through int16_t keeps the sign: FFFF hex becomes -1 and not 65535.
    info->rcFrame.left = int16_t(Le16(p + 48));
    info->rcFrame.top = int16_t(Le16(p + 50));
    info->rcFrame.right = int16_t(Le16(p + 52));
    info->rcFrame.bottom = int16_t(Le16(p + 54));
  }
}

// Walks the chunks and adds what it finds to the output. current_ is the stream whose strl list is
// being read, or -1 outside one. It is an index and not a pointer because the stream vector can
// move as it grows.
class Walker {
 public:
  Walker(const uint8_t* bytes, AviContents* out) : bytes_(bytes), out_(out) {}

  // The chunks between begin and end; nested lists are entered.
  void Walk(size_t begin, size_t end, int depth) {
    // Limits the recursion, so that deeply nested lists cannot use up the stack; what lies deeper
    // is ignored.
    if (depth > 8) return;
    size_t at = begin;
    // The subtraction is unsigned and depends on at never passing end, which the check before each
    // step forward ensures.
    while (end - at >= 8) {
      const uint8_t* chunk = bytes_ + at;
      uint32_t length = Le32(chunk + 4);
      size_t room = end - at - 8;
      if (length > room) length = uint32_t(room);  // a truncated last chunk keeps what is there
      size_t body = at + 8;
      // The 4 bytes of the kind tag must lie inside the list before they are read.
      if ((IsTag(chunk, "LIST") || IsTag(chunk, "RIFF")) && length >= 4) {
        const uint8_t* kind = bytes_ + body;
        if (IsTag(chunk, "LIST") && IsTag(kind, "strl")) {
          out_->Streams.emplace_back();
          current_ = int(out_->Streams.size()) - 1;
        }
        Walk(body + 4, body + length, depth + 1);
        // After its list, a stray strh or strf no longer changes this stream.
        if (IsTag(kind, "strl")) current_ = -1;
      } else if (IsTag(chunk, "strh")) {
        if (current_ >= 0) ReadStreamHeader(bytes_ + body, length, &out_->Streams[current_].Info);
      } else if (IsTag(chunk, "strf")) {
        if (current_ >= 0) out_->Streams[current_].Format.assign((const char*)bytes_ + body, length);
      } else {
        // A sample counts only if its stream is already known, so the stream lists must come
        // before the sample data. Ids with other endings are skipped.
        int stream = SampleStream(chunk);
        if (stream >= 0 && size_t(stream) < out_->Streams.size() &&
            (memcmp(chunk + 2, "db", 2) == 0 || memcmp(chunk + 2, "dc", 2) == 0 || memcmp(chunk + 2, "wb", 2) == 0))
          out_->Streams[stream].Samples.push_back({uint32_t(body), length, AVIIF_KEYFRAME});
      }
      // Chunks start on even positions but the pad is not in the length: a chunk at 100 with 5
      // bytes has its body at 108 and the next chunk at 114.
      size_t next = body + length + (length & 1);
      // The first test ends the walk when the pad byte is cut off, the second when the sum wraps
      // around.
      if (next > end || next <= at) break;
      at = next;
    }
  }

 private:
  const uint8_t* bytes_;
  AviContents* out_;
  int current_ = -1;
};

}  // namespace

// Fails without the RIFF and AVI tags or when no stream is found. A stream without samples is
// accepted, with length 0.
bool ParseAvi(const uint8_t* bytes, size_t size, AviContents* out) {
  out->Streams.clear();
  if (size < 12 || !IsTag(bytes, "RIFF") || !IsTag(bytes + 8, "AVI ")) return false;
  // The first part and any "AVIX" parts that follow it are walked alike.
  Walker walker(bytes, out);
  walker.Walk(0, size, 0);
  if (out->Streams.empty()) return false;
  for (AviStreamData& stream : out->Streams) stream.Info.dwLength = DWORD(stream.Samples.size());
  return true;
}

// Stream 3 gives 03wb for audio, 03dc for compressed video and 03db for other video or a format
// too short to tell. The index calls this again for samples already written, so the result must
// not change after a stream's first sample.
uint32_t ChunkId(int stream, const AVISTREAMINFOA& info, const std::string& format) {
  char id[4] = {char('0' + stream / 10 % 10), char('0' + stream % 10), 'd', 'b'};
  if (info.fccType == streamtypeAUDIO) {
    id[2] = 'w';
  } else if (format.size() >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER header;
    memcpy(&header, format.data(), sizeof header);
    if (header.biCompression != BI_RGB) id[3] = 'c';
  }
  return mmioFOURCC(id[0], id[1], id[2], id[3]);
}

// On success the result is exactly kAviHeaderRoom bytes long, whatever the streams need. If they
// need more, it returns false and leaves out untouched.
bool BuildAviHeaders(const std::vector<AviStreamData>& streams, uint32_t fileSize, std::string* out) {
  std::string hdrl;
  PutTag(hdrl, "hdrl");
  // The main header takes its frame size, rate and length from the first video stream.
  const AviStreamData* video = nullptr;
  DWORD maxBuffer = 0;
  for (const AviStreamData& s : streams) {
    if (!video && s.Info.fccType == streamtypeVIDEO) video = &s;
    if (s.Info.dwSuggestedBufferSize > maxBuffer) maxBuffer = s.Info.dwSuggestedBufferSize;
  }
  DWORD width = 0, height = 0, frames = 0, microSeconds = 0;
  if (video) {
    frames = DWORD(video->Samples.size());
    // Rate 30000 and scale 1001 give 33366 microseconds per frame. The product needs 64 bits, and
    // a zero rate leaves 0 instead of dividing by it.
    if (video->Info.dwRate) microSeconds = DWORD(uint64_t(1000000) * video->Info.dwScale / video->Info.dwRate);
    if (video->Format.size() >= sizeof(BITMAPINFOHEADER)) {
      BITMAPINFOHEADER header;
      memcpy(&header, video->Format.data(), sizeof header);
      width = DWORD(header.biWidth);
      height = DWORD(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    }
  }
  PutTag(hdrl, "avih");
  // Fourteen 32-bit fields follow, the last four of them zero.
  Put32(hdrl, 56);
  Put32(hdrl, microSeconds);
  Put32(hdrl, 0);  // max bytes per second: not tracked
  Put32(hdrl, 0);
  Put32(hdrl, AVIF_HASINDEX);
  Put32(hdrl, frames);
  Put32(hdrl, 0);
  Put32(hdrl, DWORD(streams.size()));
  Put32(hdrl, maxBuffer);
  Put32(hdrl, width);
  Put32(hdrl, height);
  for (int i = 0; i < 4; ++i) Put32(hdrl, 0);
  for (const AviStreamData& s : streams) {
    std::string strl;
    PutTag(strl, "strl");
    PutTag(strl, "strh");
    // The fields written below must add up to these 56 bytes, or a reader would look for strf in
    // the wrong place.
    Put32(strl, kStreamHeaderBytes);
    const AVISTREAMINFOA& info = s.Info;
    Put32(strl, info.fccType);
    Put32(strl, info.fccHandler);
    Put32(strl, info.dwFlags);
    Put16(strl, info.wPriority);
    Put16(strl, info.wLanguage);
    Put32(strl, info.dwInitialFrames);
    Put32(strl, info.dwScale);
    Put32(strl, info.dwRate);
    Put32(strl, info.dwStart);
    Put32(strl, DWORD(s.Samples.size()));
    Put32(strl, info.dwSuggestedBufferSize);
    Put32(strl, info.dwQuality);
    Put32(strl, info.dwSampleSize);
    Put16(strl, uint16_t(info.rcFrame.left));
    Put16(strl, uint16_t(info.rcFrame.top));
    Put16(strl, uint16_t(info.rcFrame.right));
    Put16(strl, uint16_t(info.rcFrame.bottom));
    PutTag(strl, "strf");
    Put32(strl, uint32_t(s.Format.size()));
    strl += s.Format;
    // The pad keeps the next chunk even. It counts in the size of the list around it but not in
    // the size of strf.
    if (s.Format.size() & 1) strl.push_back(0);
    PutTag(hdrl, "LIST");
    Put32(hdrl, uint32_t(strl.size()));
    hdrl += strl;
  }
  // RIFF (12) + LIST hdrl (8 + its size) + JUNK (8 + filler) = the room.
  if (12 + 8 + hdrl.size() + 8 > kAviHeaderRoom) return false;
  out->clear();
  PutTag(*out, "RIFF");
  // A RIFF size leaves out the tag and the size field itself.
  Put32(*out, fileSize - 8);
  PutTag(*out, "AVI ");
  PutTag(*out, "LIST");
  Put32(*out, uint32_t(hdrl.size()));
  *out += hdrl;
  uint32_t filler = kAviHeaderRoom - uint32_t(out->size()) - 8;
  PutTag(*out, "JUNK");
  Put32(*out, filler);
  out->append(filler, '\0');
  return true;
}

// Builds the idx1 chunk. Offsets count from the movi tag to each chunk's header, hence the
// subtraction of that header and of the tag's position; a chunk right after the tag gets 4.
std::string BuildAviIndex(const std::vector<AviStreamData>& streams) {
  // Samples in file order, whichever stream they belong to.
  struct Entry {
    uint32_t Id, Flags, Offset, Size;
  };
  std::vector<Entry> entries;
  for (size_t n = 0; n < streams.size(); ++n) {
    uint32_t id = ChunkId(int(n), streams[n].Info, streams[n].Format);
    for (const AviSample& sample : streams[n].Samples)
      entries.push_back({id, sample.Flags, sample.Offset - 8 - (kAviHeaderRoom + 8), sample.Size});
  }
  // The entries were gathered stream by stream. Every chunk takes at least 8 bytes, so no two
  // written samples share an offset and the order is definite.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Offset < b.Offset; });
  std::string index;
  PutTag(index, "idx1");
  // Each entry is written as four 32-bit values, 16 bytes, so 3 samples give a size of 48.
  Put32(index, uint32_t(entries.size() * 16));
  for (const Entry& e : entries) {
    Put32(index, e.Id);
    Put32(index, e.Flags);
    Put32(index, e.Offset);
    Put32(index, e.Size);
  }
  return index;
}

}  // namespace avi
}  // namespace zk
