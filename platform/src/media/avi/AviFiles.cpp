// AVIFile* and AVIStream*: files are read whole into memory when opened for
// reading; a file opened for writing gets its sample chunks as they are
// written and its headers and index when its last reference goes.
#include "media/avi/AviRiff.h"
#include "platform/winfile.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <mutex>

using zk::avi::AviContents;
using zk::avi::AviSample;
using zk::avi::AviStreamData;

// One open AVI file, shared by the caller's handle and by each stream opened on it; each holds one
// count in Refs, and FinishFile runs when the last goes. A file opened for reading has its whole
// content in Bytes and no File. One opened for writing has File and leaves Bytes empty.
struct ZkAviFile {
  int Refs = 1;
  bool Writing = false;
  FILE* File = nullptr;
  // Set when the front room could not be written at opening. Later writes are then refused and
  // FinishFile adds neither index nor headers.
  bool WriteFailed = false;
  uint32_t End = 0;  // where the next chunk of a written file goes
  std::string Bytes;  // a read file's bytes
  // Sample offsets in here point at the data, past the 8-byte chunk header. They are positions in
  // Bytes for a read file and positions on disk for a written one.
  AviContents Contents;
};

// A caller's handle on a stream, with its own count. A plain stream has File and Index set and
// holds a file reference. A compressed one has only Source and Handler set and holds a reference
// on Source, so File may be used only after following Source to its end.
struct ZkAviStream {
  int Refs = 1;
  ZkAviFile* File = nullptr;
  // Place in File->Contents.Streams, which is also the number in the stream's chunk ids.
  int Index = 0;
  // A compressed stream passes its samples to its source through the codec.
  ZkAviStream* Source = nullptr;
  // Codec found by FindCompressor. AVIStreamInfoA reports it in place of the source's handler.
  DWORD Handler = 0;
};

// State for reading frames as 24-bit bitmaps. It holds a reference on Stream, which in turn keeps
// the file's bytes in memory.
struct ZkAviGetFrame {
  PAVISTREAM Stream = nullptr;
  // Source format as it was at opening, already checked there, so AVIStreamGetFrame relies on its
  // size and depth without testing them again.
  BITMAPINFOHEADER From = {};
  std::string Dib;  // header and bits handed out by AVIStreamGetFrame
};

namespace zk {
namespace avi {
// The built-in codec of a four-character code (case ignored), false for none.
bool FindCompressor(DWORD handler, DWORD* code);
// AVIStreamSetFormat asks this before it accepts a format on a compressed stream.
bool CompressorTakes(DWORD code, const BITMAPINFOHEADER& in);
}  // namespace avi
}  // namespace zk

namespace {

// Guards the reference counts, the stream lists and the written files. It is not recursive, so
// code that already holds it must call the helpers ending in Locked and not the exported release
// functions.
std::mutex gAviLock;
int gInitCount = 0;

// Largest file read into memory, and largest frame decompressed.
constexpr size_t kMaxReadBytes = size_t(1) << 30;
constexpr uint64_t kMaxFrameBytes = uint64_t(1) << 26;

// Finds the data behind a handle through any chain of compressed streams. The pointer goes into a
// vector that AVIFileCreateStreamA can grow and move, so use it only while the lock is held.
AviStreamData* StreamData(PAVISTREAM s) {
  while (s->Source) s = s->Source;
  std::vector<AviStreamData>& streams = s->File->Contents.Streams;
  return size_t(s->Index) < streams.size() ? &streams[s->Index] : nullptr;
}

// Called with the lock held, when the count has dropped to zero.
void FinishFile(ZkAviFile* f) {
  // Only a written file needs completing. If any step fails, the later ones are skipped, but the
  // file is still closed and freed.
  if (f->Writing && f->File) {
    bool ok = !f->WriteFailed;
    std::string index = zk::avi::BuildAviIndex(f->Contents.Streams);
    // A list's size counts its kind tag and contents but not its own 8-byte head. With the list at
    // kAviHeaderRoom and one 14-byte chunk after the 12-byte list head, End is room + 26 and the
    // size is 18: 4 for the tag and 14 for the chunk.
    uint32_t moviSize = f->End - (zk::avi::kAviHeaderRoom + 8);
    std::string headers;
    uint32_t fileSize = f->End + uint32_t(index.size());
    // Built before anything is written, because the headers may not fit their room. The file size
    // includes the index, which follows the last chunk.
    ok = ok && zk::avi::BuildAviHeaders(f->Contents.Streams, fileSize, &headers);
    if (ok) {
      // The index goes in at End, over whatever a failed write left there. The front is filled
      // only after that has succeeded; until then it holds the zeros written at opening.
      ok = fseek(f->File, long(f->End), SEEK_SET) == 0 && fwrite(index.data(), 1, index.size(), f->File) == index.size();
      uint8_t movi[12] = {'L', 'I', 'S', 'T', uint8_t(moviSize), uint8_t(moviSize >> 8), uint8_t(moviSize >> 16),
                          uint8_t(moviSize >> 24), 'm', 'o', 'v', 'i'};
      // The headers fill exactly kAviHeaderRoom bytes, so the movi list head written straight
      // after them lands at the place the sizes and index offsets assume.
      ok = ok && fseek(f->File, 0, SEEK_SET) == 0 && fwrite(headers.data(), 1, headers.size(), f->File) == headers.size() &&
           fwrite(movi, 1, sizeof movi, f->File) == sizeof movi;
    }
    fclose(f->File);
  } else if (f->File) {
    fclose(f->File);
  }
  delete f;
}

// Needs the lock held. After a result of 0 the pointer is dead.
ULONG ReleaseFileLocked(ZkAviFile* f) {
  ULONG left = ULONG(--f->Refs);
  if (left == 0) FinishFile(f);
  return left;
}

ULONG ReleaseStreamLocked(ZkAviStream* s) {
  ULONG left = ULONG(--s->Refs);
  if (left == 0) {
    // A compressed stream lets go of its source, which may free that one too and so on down the
    // chain. The file reference is dropped by the plain stream at the end, perhaps finishing the
    // file.
    if (s->Source) ReleaseStreamLocked(s->Source);
    if (s->File) ReleaseFileLocked(s->File);
    delete s;
  }
  return left;
}

// Accepts only regular files up to kMaxReadBytes, checked on the open handle so that the size
// belongs to the file being read. A read shorter than that size counts as failure.
bool ReadWholeFile(const char* path, std::string* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  struct stat st;
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxReadBytes;
  if (ok) {
    out->resize(size_t(st.st_size));
    ok = fread(&(*out)[0], 1, out->size(), f) == out->size();
  }
  fclose(f);
  return ok;
}

// The header is copied out because the bytes of a string need not be aligned for the struct.
// Formats longer than the header, such as those with a palette, pass; shorter ones fail.
bool ReadBitmapHeader(const std::string& format, BITMAPINFOHEADER* header) {
  if (format.size() < sizeof(BITMAPINFOHEADER)) return false;
  memcpy(header, format.data(), sizeof *header);
  return true;
}

// Bytes in a bitmap row, rounded up to a multiple of 4: 3 pixels of 24 bits are 72 bits, (72 + 31)
// / 32 = 3 words, so 12 bytes. The width must not be negative, as it is widened to an unsigned
// value.
uint32_t RowBytes(LONG width, WORD bits) { return uint32_t((uint64_t(width) * bits + 31) / 32 * 4); }

}  // namespace

extern "C" void AVIFileInit(void) {
  std::lock_guard<std::mutex> hold(gAviLock);
  ++gInitCount;
}

extern "C" void AVIFileExit(void) {
  std::lock_guard<std::mutex> hold(gAviLock);
  // Stops at zero, so a surplus exit does not cancel a later init.
  if (gInitCount > 0) --gInitCount;
}

// Opens for writing if either write flag is set, and then only together with OF_CREATE; otherwise
// the whole file is read and parsed here. On success the caller owns one reference; after the
// first check, each failure leaves *ppfile null.
extern "C" HRESULT AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, LPCLSID pclsidHandler) {
  if (!ppfile) return AVIERR_BADPARAM;
  *ppfile = nullptr;
  if (!szFile || pclsidHandler) return AVIERR_BADPARAM;
  const std::string path = ZkNativePath(szFile);
  ZkAviFile* f = new ZkAviFile;
  if (uMode & (OF_WRITE | OF_READWRITE)) {
    if (!(uMode & OF_CREATE)) {
      delete f;
      return AVIERR_READONLY;  // existing files are not edited
    }
    f->Writing = true;
    // This empties an existing file at once, before any stream has been created.
    f->File = fopen(path.c_str(), "wb");
    if (!f->File) {
      delete f;
      return AVIERR_FILEOPEN;
    }
    // The front room is written now so that the first chunk has its place
    // even when the file is never finished.
    std::string room(zk::avi::kAviFirstChunk, '\0');
    if (fwrite(room.data(), 1, room.size(), f->File) != room.size()) f->WriteFailed = true;
    f->End = zk::avi::kAviFirstChunk;
  } else {
    struct stat st;
    // Tested apart from the reading so that a missing file gives AVIERR_FILEOPEN, while one that
    // exists but cannot be read, is too large or is not a regular file gives AVIERR_FILEREAD.
    if (stat(path.c_str(), &st) != 0) {
      delete f;
      return AVIERR_FILEOPEN;
    }
    if (!ReadWholeFile(path.c_str(), &f->Bytes)) {
      delete f;
      return AVIERR_FILEREAD;
    }
    if (!zk::avi::ParseAvi((const uint8_t*)f->Bytes.data(), f->Bytes.size(), &f->Contents)) {
      delete f;
      return AVIERR_BADFORMAT;
    }
  }
  *ppfile = f;
  return AVIERR_OK;
}

extern "C" ULONG AVIFileAddRef(PAVIFILE pfile) {
  if (!pfile) return 0;
  std::lock_guard<std::mutex> hold(gAviLock);
  return ULONG(++pfile->Refs);
}

extern "C" ULONG AVIFileRelease(PAVIFILE pfile) {
  if (!pfile) return 0;
  std::lock_guard<std::mutex> hold(gAviLock);
  return ReleaseFileLocked(pfile);
}

// Size, rate and length describe the first video stream. Without one they stay zero and only the
// stream count, flags and type name are filled.
extern "C" HRESULT AVIFileInfoA(PAVIFILE pfile, LPAVIFILEINFOA pfi, LONG lSize) {
  if (!pfile || !pfi || lSize < LONG(sizeof(AVIFILEINFOA))) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  memset(pfi, 0, sizeof *pfi);
  pfi->dwStreams = DWORD(pfile->Contents.Streams.size());
  for (const AviStreamData& s : pfile->Contents.Streams) {
    if (s.Info.fccType != streamtypeVIDEO) continue;
    BITMAPINFOHEADER header;
    if (ReadBitmapHeader(s.Format, &header)) {
      pfi->dwWidth = DWORD(header.biWidth);
      pfi->dwHeight = DWORD(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    }
    pfi->dwScale = s.Info.dwScale;
    pfi->dwRate = s.Info.dwRate;
    pfi->dwLength = DWORD(s.Samples.size());
    pfi->dwSuggestedBufferSize = s.Info.dwSuggestedBufferSize;
    break;
  }
  pfi->dwFlags = AVIF_HASINDEX;
  strcpy(pfi->szFileType, "AVI");
  return AVIERR_OK;
}

// Adds a video stream to a file being written and returns a handle that holds its own file
// reference, so the caller may release the file first. Nothing reaches the disk until samples are
// written.
extern "C" HRESULT AVIFileCreateStreamA(PAVIFILE pfile, PAVISTREAM* ppavi, LPAVISTREAMINFOA psi) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  if (!pfile || !psi) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  if (!pfile->Writing) return AVIERR_READONLY;
  if (psi->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  if (pfile->Contents.Streams.size() >= 10) return AVIERR_BADPARAM;
  AviStreamData data;
  data.Info = *psi;
  // Lengths are taken from the number of samples written, so the caller's figure is dropped.
  data.Info.dwLength = 0;
  // A zero scale would make the frame time in the main header come out as zero.
  if (data.Info.dwScale == 0) data.Info.dwScale = 1;
  pfile->Contents.Streams.push_back(data);
  ZkAviStream* s = new ZkAviStream;
  s->File = pfile;
  s->Index = int(pfile->Contents.Streams.size()) - 1;
  ++pfile->Refs;
  *ppavi = s;
  return AVIERR_OK;
}

// lParam counts only streams of the wanted type, and type 0 matches all. With video, audio, video
// and a request for video number 1, the first match is passed over, the audio is not counted, and
// stream 2 is returned. Each call makes a new handle.
extern "C" HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  if (!pfile || lParam < 0) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  LONG seen = 0;
  std::vector<AviStreamData>& streams = pfile->Contents.Streams;
  for (size_t n = 0; n < streams.size(); ++n) {
    if (fccType && streams[n].Info.fccType != fccType) continue;
    if (seen++ != lParam) continue;
    ZkAviStream* s = new ZkAviStream;
    s->File = pfile;
    s->Index = int(n);
    ++pfile->Refs;
    *ppavi = s;
    return AVIERR_OK;
  }
  return AVIERR_NODATA;
}

extern "C" ULONG AVIStreamAddRef(PAVISTREAM pavi) {
  if (!pavi) return 0;
  std::lock_guard<std::mutex> hold(gAviLock);
  return ULONG(++pavi->Refs);
}

extern "C" ULONG AVIStreamRelease(PAVISTREAM pavi) {
  if (!pavi) return 0;
  std::lock_guard<std::mutex> hold(gAviLock);
  return ReleaseStreamLocked(pavi);
}

extern "C" HRESULT AVIStreamInfoA(PAVISTREAM pavi, LPAVISTREAMINFOA psi, LONG lSize) {
  if (!pavi || !psi || lSize < LONG(sizeof(AVISTREAMINFOA))) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pavi);
  if (!data) return AVIERR_BADHANDLE;
  *psi = data->Info;
  // Counted from the samples, because the stored length stays 0 in a file being written.
  psi->dwLength = DWORD(data->Samples.size());
  if (pavi->Source) psi->fccHandler = pavi->Handler;
  return AVIERR_OK;
}

extern "C" LONG AVIStreamStart(PAVISTREAM pavi) {
  if (!pavi) return -1;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pavi);
  return data ? LONG(data->Info.dwStart) : -1;
}

extern "C" LONG AVIStreamLength(PAVISTREAM pavi) {
  if (!pavi) return -1;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pavi);
  return data ? LONG(data->Samples.size()) : -1;
}

// On a compressed stream the format is stored in the source stream at the end of the chain. It has
// to come before the first write, since AVIStreamWrite refuses a stream without a format and the
// chunk id is derived from it.
extern "C" HRESULT AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat) {
  if (!pavi || !lpFormat || cbFormat <= 0) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pavi);
  if (!data) return AVIERR_BADHANDLE;
  ZkAviStream* base = pavi;
  while (base->Source) base = base->Source;
  if (!base->File->Writing) return AVIERR_READONLY;
  // One format per stream, set before its first sample.
  if (lPos != 0 || !data->Samples.empty()) return AVIERR_UNSUPPORTED;
  if (cbFormat > 2048) return AVIERR_BADSIZE;
  std::string format((const char*)lpFormat, size_t(cbFormat));
  BITMAPINFOHEADER header;
  if (!ReadBitmapHeader(format, &header) || header.biWidth <= 0 || header.biHeight == 0) return AVIERR_BADFORMAT;
  if (pavi->Source && !zk::avi::CompressorTakes(pavi->Handler, header)) return AVIERR_BADFORMAT;
  // The new format is tried in place by building all headers, since every stream shares the one
  // fixed room at the front. If they do not fit, the old format is put back. File size 0 does no
  // harm here because the probe is thrown away.
  std::string keep = data->Format;
  data->Format = format;
  std::string probe;
  if (!zk::avi::BuildAviHeaders(base->File->Contents.Streams, 0, &probe)) {
    data->Format = keep;
    return AVIERR_BADSIZE;
  }
  return AVIERR_OK;
}

// With no buffer it reports the size needed. With one that is too short it copies what fits, sets
// the count to that and returns AVIERR_BUFFERTOOSMALL. The position is ignored, as a stream has a
// single format.
extern "C" HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG* lpcbFormat) {
  (void)lPos;
  if (!pavi || !lpcbFormat) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pavi);
  if (!data) return AVIERR_BADHANDLE;
  LONG size = LONG(data->Format.size());
  if (!lpFormat) {
    *lpcbFormat = size;
    return AVIERR_OK;
  }
  if (*lpcbFormat < 0) return AVIERR_BADPARAM;
  LONG n = *lpcbFormat < size ? *lpcbFormat : size;
  memcpy(lpFormat, data->Format.data(), size_t(n));
  *lpcbFormat = n;
  return n < size ? AVIERR_BUFFERTOOSMALL : AVIERR_OK;
}

// Appends one sample per call as a chunk of id, size, data and a pad byte if the size is odd. The
// sample is recorded and End moved only after the whole chunk has been written, so a failed call
// can be repeated at the same position.
extern "C" HRESULT AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                                  DWORD dwFlags, LONG* plSampWritten, LONG* plBytesWritten) {
  (void)dwFlags;
  // Cleared before the checks so that every failure reports nothing written.
  if (plSampWritten) *plSampWritten = 0;
  if (plBytesWritten) *plBytesWritten = 0;
  if (!pavi || lSamples != 1 || cbBuffer < 0 || (cbBuffer > 0 && !lpBuffer)) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pavi);
  if (!data) return AVIERR_BADHANDLE;
  ZkAviStream* base = pavi;
  while (base->Source) base = base->Source;
  ZkAviFile* f = base->File;
  if (!f->Writing) return AVIERR_READONLY;
  if (data->Format.empty()) return AVIERR_BADFORMAT;
  // Samples are appended; a position past the end (after writes that
  // failed) is reached through empty samples, as dropped frames are stored.
  if (lStart < LONG(data->Samples.size()) || lStart - LONG(data->Samples.size()) > 0x10000) return AVIERR_UNSUPPORTED;
  // RIFF sizes are 32-bit; a file stops growing well before them.
  if (uint64_t(f->End) + 8 + uint64_t(cbBuffer) + 1 + 16 * (data->Samples.size() + 1) > 0x7FFF0000u)
    return AVIERR_FILEWRITE;
  uint32_t id = zk::avi::ChunkId(base->Index, data->Info, data->Format);
  uint32_t size = uint32_t(cbBuffer);
  uint8_t head[8] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24),
                     uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  static const uint8_t kPad = 0;
  // With 3 samples stored and lStart 5, two empty chunks become samples 3 and 4 and the data
  // becomes sample 5. Each is recorded as soon as it is written, so a later failure keeps those
  // already made.
  while (LONG(data->Samples.size()) < lStart) {
    uint8_t empty[8] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24), 0, 0, 0, 0};
    if (f->WriteFailed || fseek(f->File, long(f->End), SEEK_SET) != 0 || fwrite(empty, 1, 8, f->File) != 8)
      return AVIERR_FILEWRITE;
    data->Samples.push_back({f->End + 8, 0, 0});
    f->End += 8;
  }
  // Seeks each time, because a failed write can leave the file position beyond End.
  bool ok = !f->WriteFailed && fseek(f->File, long(f->End), SEEK_SET) == 0 &&
            fwrite(head, 1, 8, f->File) == 8 && fwrite(lpBuffer, 1, size, f->File) == size &&
            (!(size & 1) || fwrite(&kPad, 1, 1, f->File) == 1);
  if (!ok) {
    // What was half written stays past the recorded end and is overwritten
    // by the index.
    return AVIERR_FILEWRITE;
  }
  data->Samples.push_back({f->End + 8, size, AVIIF_KEYFRAME});
  // Keeps the next chunk on an even position: 5 bytes of data move End by 8 + 5 + 1 = 14. The pad
  // is not part of the recorded size.
  f->End += 8 + size + (size & 1);
  if (plSampWritten) *plSampWritten = 1;
  if (plBytesWritten) *plBytesWritten = LONG(size);
  return AVIERR_OK;
}

// Reads one sample whatever positive or negative count is asked for; only zero is refused. Without
// a buffer it just reports the size. A buffer that is too small gets nothing, and the counts stay
// 0.
extern "C" HRESULT AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                                 LONG* plBytes, LONG* plSamples) {
  if (plBytes) *plBytes = 0;
  if (plSamples) *plSamples = 0;
  if (!pavi || lSamples == 0 || cbBuffer < 0) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pavi);
  if (!data) return AVIERR_BADHANDLE;
  ZkAviStream* base = pavi;
  while (base->Source) base = base->Source;
  // The samples of a written file are on disk and not in Bytes, so there is nothing to copy from.
  if (base->File->Writing) return AVIERR_UNSUPPORTED;
  if (lStart < 0 || size_t(lStart) >= data->Samples.size()) return AVIERR_NODATA;
  const AviSample& sample = data->Samples[size_t(lStart)];
  if (lpBuffer) {
    if (LONG(sample.Size) > cbBuffer) return AVIERR_BUFFERTOOSMALL;
    memcpy(lpBuffer, base->File->Bytes.data() + sample.Offset, sample.Size);
  }
  if (plBytes) *plBytes = LONG(sample.Size);
  if (plSamples) *plSamples = 1;
  return AVIERR_OK;
}

extern "C" HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource,
                                           AVICOMPRESSOPTIONS* lpOptions, LPCLSID pclsidHandler) {
  if (!ppsCompressed) return AVIERR_BADPARAM;
  *ppsCompressed = nullptr;
  if (!psSource || !lpOptions || pclsidHandler) return AVIERR_BADPARAM;
  DWORD code = 0;
  if (!zk::avi::FindCompressor(lpOptions->fccHandler, &code)) return AVIERR_NOCOMPRESSOR;
  std::lock_guard<std::mutex> hold(gAviLock);
  // File stays null and Index unused: the data is found through Source, whose extra reference
  // keeps it alive after the caller releases it.
  ZkAviStream* s = new ZkAviStream;
  s->Source = psSource;
  s->Handler = code;
  ++psSource->Refs;
  *ppsCompressed = s;
  return AVIERR_OK;
}

// Checks everything about the source format once and prepares the output buffer. Sources must be
// uncompressed with 16, 24 or 32 bits; output is 24-bit, bottom row first and of the same size.
// Anything else gives null.
extern "C" PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted) {
  if (!pavi) return nullptr;
  if (lpbiWanted && (lpbiWanted->biCompression != BI_RGB || lpbiWanted->biBitCount != 24)) return nullptr;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pavi);
  if (!data || data->Info.fccType != streamtypeVIDEO) return nullptr;
  ZkAviStream* base = pavi;
  while (base->Source) base = base->Source;
  if (base->File->Writing) return nullptr;  // frames are read from files opened for reading
  BITMAPINFOHEADER from;
  if (!ReadBitmapHeader(data->Format, &from)) return nullptr;
  if (from.biCompression != BI_RGB || (from.biBitCount != 16 && from.biBitCount != 24 && from.biBitCount != 32))
    return nullptr;
  // The lowest LONG has no positive counterpart, so it must be refused before the height is
  // negated below.
  if (from.biWidth <= 0 || from.biHeight == 0 || from.biHeight == LONG(0x80000000)) return nullptr;
  LONG height = from.biHeight < 0 ? -from.biHeight : from.biHeight;
  // Measured at 32 bits per pixel whatever the source depth, which also keeps the 32-bit image
  // size below from overflowing. 4096 by 4096 gives exactly 1 << 26 and is still accepted.
  if (uint64_t(RowBytes(from.biWidth, 32)) * uint64_t(height) > kMaxFrameBytes) return nullptr;
  if (lpbiWanted && (lpbiWanted->biWidth != from.biWidth || lpbiWanted->biHeight != height)) return nullptr;
  ZkAviGetFrame* g = new ZkAviGetFrame;
  g->Stream = pavi;
  ++pavi->Refs;
  g->From = from;
  BITMAPINFOHEADER out = {};
  out.biSize = sizeof out;
  out.biWidth = from.biWidth;
  out.biHeight = height;
  out.biPlanes = 1;
  out.biBitCount = 24;
  out.biCompression = BI_RGB;
  out.biSizeImage = RowBytes(from.biWidth, 24) * uint32_t(height);
  if (lpbiWanted) {
    out.biXPelsPerMeter = lpbiWanted->biXPelsPerMeter;
    out.biYPelsPerMeter = lpbiWanted->biYPelsPerMeter;
  }
  g->Dib.assign((const char*)&out, sizeof out);
  // The buffer gets its full size here and is not resized afterwards, so each frame is returned at
  // the same address.
  g->Dib.resize(sizeof out + out.biSizeImage);
  return g;
}

// Converts one sample into the buffer owned by pg and returns its header, with the bits right
// behind. The next call on the same pg overwrites it and AVIStreamGetFrameClose frees it, so a
// caller that needs the frame longer must copy it.
extern "C" LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos) {
  if (!pg) return nullptr;
  std::lock_guard<std::mutex> hold(gAviLock);
  AviStreamData* data = StreamData(pg->Stream);
  if (!data || lPos < 0 || size_t(lPos) >= data->Samples.size()) return nullptr;
  ZkAviStream* base = pg->Stream;
  while (base->Source) base = base->Source;
  const std::string& bytes = base->File->Bytes;
  const AviSample& sample = data->Samples[size_t(lPos)];
  const uint8_t* in = (const uint8_t*)bytes.data() + sample.Offset;
  const BITMAPINFOHEADER& from = pg->From;
  LONG height = from.biHeight < 0 ? -from.biHeight : from.biHeight;
  unsigned step = from.biBitCount / 8;
  // Rows are padded to 4 bytes, but some writers store them packed: a sample
  // of exactly the packed size is read so.
  uint32_t inRow = RowBytes(from.biWidth, from.biBitCount);
  uint64_t packed = uint64_t(from.biWidth) * step;
  // For 3 pixels of 24 bits and 2 rows, a padded row is 12 bytes and a packed one 9. A sample of
  // 18 bytes is read with rows of 9; one of 24 keeps rows of 12.
  if (sample.Size == packed * uint64_t(height) && packed != inRow) inRow = uint32_t(packed);
  uint32_t outRow = RowBytes(from.biWidth, 24);
  uint8_t* out = (uint8_t*)&pg->Dib[sizeof(BITMAPINFOHEADER)];
  // The buffer still holds the frame before, which would show through wherever this sample has no
  // rows.
  memset(out, 0, size_t(outRow) * uint32_t(height));
  // A short sample leaves its missing rows black.
  for (LONG row = 0; row < height; ++row) {
    uint64_t at = uint64_t(row) * inRow;
    // Only the pixels of a row must be present, so a last row that lacks its padding is still
    // used.
    if (at + uint64_t(from.biWidth) * step > sample.Size) break;
    // Rows of a top-down source (negative height) are turned bottom first.
    LONG outIndex = from.biHeight < 0 ? height - 1 - row : row;
    uint8_t* to = out + size_t(outIndex) * outRow;
    const uint8_t* src = in + at;
    if (step == 3) {
      memcpy(to, src, size_t(from.biWidth) * 3);
    } else if (step == 2) {
      // 5 bits each of blue, green and red from the low bits up.
      for (LONG x = 0; x < from.biWidth; ++x) {
        unsigned pixel = unsigned(src[2 * x]) | unsigned(src[2 * x + 1]) << 8;
        // Each 5-bit value moves to the top of its byte, so 31 becomes 248 and not 255.
        to[3 * x] = uint8_t((pixel & 31) << 3);
        to[3 * x + 1] = uint8_t(((pixel >> 5) & 31) << 3);
        to[3 * x + 2] = uint8_t(((pixel >> 10) & 31) << 3);
      }
    } else {
      // Blue, green and red come first in each 4-byte pixel; the fourth byte is dropped.
      for (LONG x = 0; x < from.biWidth; ++x) memcpy(to + 3 * x, src + 4 * x, 3);
    }
  }
  return &pg->Dib[0];
}

extern "C" HRESULT AVIStreamGetFrameClose(PGETFRAME pg) {
  if (!pg) return AVIERR_BADPARAM;
  std::lock_guard<std::mutex> hold(gAviLock);
  // This may be the last reference, in which case the stream and its file go too. It comes before
  // the delete because the pointer is read from pg.
  ReleaseStreamLocked(pg->Stream);
  delete pg;
  return AVIERR_OK;
}
