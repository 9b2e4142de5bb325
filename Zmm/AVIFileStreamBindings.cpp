// The binding records of AVIReadFileStream and AVIWriteFileStream: 24-bit
// frames (bytes blue, green, red) read from the first video stream of an
// AVI file, or written as one video stream through a codec the script may
// choose from the platform's list.
//
// The writer's failures are module error AVIWRITEFILESTREAM_ERROR with the
// text of a local code, the reader's module error AVIREADFILESTREAM_ERROR
// (the table's record 11) with its own texts. Without a chosen codec the
// writer asks for "CVID"; where the platform has no such codec the frames
// go to the uncompressed stream.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "platform/winvfw.h"

int ConvertFileName(char* out, const Variable& name);

namespace {

const char kWriterClass[] = "AVIWriteFileStream";
const char kReaderClass[] = "AVIReadFileStream";

// Room for a converted file name (the run time's limit and its end).
constexpr int kPathRoom = 261;

// The writer's local codes.
enum WriterCode {
  kCantOpenOutput = 1,
  kCodecInitFailed = 2,
  kCodecDamaged = 3,
  kCantWrite = 4,
  kWrongFrameSize = 5,
  kNoCodecPage = 6,
};

// The reader's local codes.
enum ReaderCode { kCantOpenInput = 1, kWrongBufferSize = 2 };

void WriterError(int code, int32_t line) {
  const char* text = "Unexpected error state.";
  switch (code) {
    case kCantOpenOutput: text = "Can't open output file."; break;
    case kCodecInitFailed: text = "Windows codec initialization failed"; break;
    case kCodecDamaged: text = "Windows codec damaged."; break;
    case kCantWrite: text = "Can't write to output stream."; break;
    case kNoCodecPage: text = "No Codec page for codec"; break;
    case kWrongFrameSize:
      ZelkError(ERR_WRONG_PARAMETERS, line, __FILE__, kWriterClass);
      return;
  }
  MediaError(ZMM_AVIWRITEFILESTREAM_ERROR, line, __FILE__, text);
}

void ReaderError(int code, int32_t line) {
  const char* text = "Unexpected error state.";
  if (code == kCantOpenInput) text = "Can't open input file.";
  if (code == kWrongBufferSize) text = "Wrong buffer size - buffer size must be Width*Height*3";
  MediaError(ZMM_AVIREADFILESTREAM_ERROR, line, __FILE__, text);
}

// Rows of 24-bit pixels padded to 4 bytes, as bitmaps keep them.
int32_t PaddedRow(int32_t width) { return (width * 3 + 3) & ~3; }

BITMAPINFOHEADER FrameHeader(int32_t width, int32_t height) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = DWORD(width * height * 3);
  return header;
}

// A frame format and, once found by name, the codec kept open for it.
class CodecContext {
 public:
  CodecContext(int32_t width, int32_t height) : header_(FrameHeader(width, height)) {}
  ~CodecContext() { Close(); }
  CodecContext(const CodecContext&) = delete;
  CodecContext& operator=(const CodecContext&) = delete;

  // The short names of the codecs that take the frames as compression
  // input, in the platform's order; the first `limit` of them.
  std::vector<std::string> Names(size_t limit) {
    std::vector<std::string> names;
    Enumerate([&](HIC, const std::string& name) {
      names.push_back(name);
      return names.size() >= limit;
    });
    return names;
  }

  // Keeps the first codec whose name is exactly `wanted` open; false for none.
  bool Find(const std::string& wanted) {
    Close();
    Enumerate([&](HIC codec, const std::string& name) {
      if (name != wanted) return false;
      codec_ = codec;
      return true;
    });
    return codec_ != 0;
  }

  HIC Codec() const { return codec_; }
  DWORD Handler() const { return info_.fccHandler; }

 private:
  // Calls take(codec, name) for each accepting codec, opened for queries,
  // until it answers true; the codec it answered true for stays open.
  template <class Take>
  void Enumerate(Take take) {
    ICINFO listed;
    for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &listed); ++i) {
      HIC codec = ICOpen(listed.fccType, listed.fccHandler, ICMODE_QUERY);
      if (!codec) continue;
      bool kept = false;
      if (ICSendMessage(codec, ICM_COMPRESS_QUERY, DWORD_PTR(&header_), 0) == ICERR_OK) {
        ICINFO info;
        memset(&info, 0, sizeof info);
        ICGetInfo(codec, &info, sizeof info);
        char name[64];
        int n = WideCharToMultiByte(CP_ACP, 0, info.szName, -1, name, sizeof name, nullptr, nullptr);
        if (n <= 0) name[0] = 0;
        name[sizeof name - 1] = 0;
        if (take(codec, std::string(name))) {
          info_ = info;
          kept = true;
        }
      }
      if (kept) return;
      ICClose(codec);
    }
  }

  void Close() {
    if (codec_) ICClose(codec_);
    codec_ = 0;
  }

  BITMAPINFOHEADER header_;
  HIC codec_ = 0;
  ICINFO info_ = {};
};

class AVIWriteFileStreamObject : public ZelkAss {
 public:
  AVIWriteFileStreamObject(PAVIFILE file, int32_t width, int32_t height, int32_t rate)
      : file_(file), rate_(rate), header_(FrameHeader(width, height)) {
    memset(&options_, 0, sizeof options_);
  }
  ~AVIWriteFileStreamObject() override {
    if (compressed_) AVIStreamRelease(compressed_);
    if (stream_) AVIStreamRelease(stream_);
    if (file_) AVIFileRelease(file_);
    codec_.reset();
    AVIFileExit();
  }

  void SetCodec(std::shared_ptr<CodecContext> codec) { codec_ = std::move(codec); }
  bool HasCodec() const { return codec_ && codec_->Codec(); }
  int32_t Width() const { return header_.biWidth; }
  int32_t Height() const { return header_.biHeight; }

  // 0, or the local code of what failed.
  int WriteFrame(const char* bytes, int32_t length) {
    if (!stream_) {
      int failed = CreateStreams();
      if (failed) return failed;
    }
    const int32_t row = Width() * 3, padded = PaddedRow(Width());
    std::string frame;
    if (length == padded * Height()) {
      frame.assign(bytes, size_t(length));
    } else if (length == row * Height()) {
      frame.assign(size_t(padded * Height()), '\0');
      for (int32_t y = 0; y < Height(); ++y) memcpy(&frame[size_t(y * padded)], bytes + y * row, size_t(row));
    } else {
      return kWrongFrameSize;
    }
    PAVISTREAM target = compressed_ ? compressed_ : stream_;
    HRESULT written = AVIStreamWrite(target, frames_, 1, &frame[0], LONG(frame.size()), AVIIF_KEYFRAME, nullptr,
                                     nullptr);
    ++frames_;
    return written == AVIERR_OK ? 0 : kCantWrite;
  }

 private:
  int CreateStreams() {
    const DWORD image = header_.biSizeImage;
    AVISTREAMINFOA info;
    memset(&info, 0, sizeof info);
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = DWORD(rate_);
    info.dwSuggestedBufferSize = 5 * image;
    info.dwQuality = 10000;
    info.dwSampleSize = image;
    SetRect(&info.rcFrame, 0, 0, Width(), Height());
    if (AVIFileCreateStreamA(file_, &stream_, &info) != AVIERR_OK) {
      stream_ = nullptr;
      return kCodecInitFailed;
    }
    memset(&options_, 0, sizeof options_);
    options_.fccType = streamtypeVIDEO;
    options_.fccHandler = HasCodec() ? codec_->Handler() : mmioFOURCC('C', 'V', 'I', 'D');
    options_.dwKeyFrameEvery = 1;
    options_.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES;
    if (AVIMakeCompressedStream(&compressed_, stream_, &options_, nullptr) != AVIERR_OK) {
      compressed_ = nullptr;
      if (HasCodec()) return DropStreams(kCodecDamaged);
    }
    // Without the default codec the frames are stored uncompressed: the
    // format goes to the stream they are written to.
    PAVISTREAM target = compressed_ ? compressed_ : stream_;
    if (AVIStreamSetFormat(target, 0, &header_, sizeof header_) != AVIERR_OK) return DropStreams(kCodecDamaged);
    return 0;
  }

  // Releases what a failed stream creation made, so that the next frame
  // tries again; the code given.
  int DropStreams(int code) {
    if (compressed_) AVIStreamRelease(compressed_);
    if (stream_) AVIStreamRelease(stream_);
    compressed_ = stream_ = nullptr;
    return code;
  }

  PAVIFILE file_;
  PAVISTREAM stream_ = nullptr;
  PAVISTREAM compressed_ = nullptr;
  LONG frames_ = 0;
  int32_t rate_;
  std::shared_ptr<CodecContext> codec_;
  AVICOMPRESSOPTIONS options_;
  BITMAPINFOHEADER header_;
};

// The file, its first video stream and the frame decompressor of a reader.
struct ReaderContext {
  ~ReaderContext() {
    if (frames) AVIStreamGetFrameClose(frames);
    if (stream) AVIStreamRelease(stream);
    if (file) AVIFileRelease(file);
  }
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  std::string format;
  PGETFRAME frames = nullptr;
  LONG next = 0;
};

class AVIReadFileStreamObject : public ZelkAss {
 public:
  AVIReadFileStreamObject() { AVIFileInit(); }
  ~AVIReadFileStreamObject() override {
    context.reset();
    AVIFileExit();
  }
  std::unique_ptr<ReaderContext> context;
  int32_t width = 0, height = 0;
};

// The text of an argument that is a String or a BaseString, else null.
const char* TextOf(VarRegister& reg, int32_t& length) {
  Variable& value = Designated(reg);
  if (value.GetType() != ZV_STRING) return nullptr;
  length = value.GetLen();
  const char* data = value.GetData();
  return data ? data : "";
}

std::string NameArgument(VarRegister& reg) {
  int32_t length = 0;
  const char* text = TextOf(reg, length);
  return text ? std::string(text, size_t(length)) : std::string();
}

AVIWriteFileStreamObject* WriterOf(VarRegister* args, int count) {
  return ZkPartnerOf<AVIWriteFileStreamObject>(Self(args, count), kWriterClass);
}

AVIReadFileStreamObject* ReaderOf(VarRegister* args, int count) {
  return ZkPartnerOf<AVIReadFileStreamObject>(Self(args, count), kReaderClass);
}

void NewWriter(VarRegister&, VarRegister* args, int count, void* context) {
  const int32_t width = args[1].GetVar().GetLongNumb(), height = args[2].GetVar().GetLongNumb(),
                rate = args[3].GetVar().GetLongNumb();
  if (width <= 0 || height <= 0 || rate <= 0) return ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, kWriterClass);
  // A frame's size must stay an int32_t.
  if (((int64_t(width) * 3 + 3) & ~int64_t(3)) * height > 0x7FFFFFFF / 5)
    return ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, kWriterClass);
  char path[kPathRoom];
  if (!ConvertFileName(path, Designated(args[0]))) return WriterError(kCantOpenOutput, __LINE__);
  AVIFileInit();
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, path, OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
    AVIFileExit();
    return WriterError(kCantOpenOutput, __LINE__);
  }
  JoinMediaObject(Self(args, count), new AVIWriteFileStreamObject(file, width, height, rate), context);
}

// Breaks the join and deletes the native object, which closes what it holds.
template <class T>
void Destroy(VarRegister* args, int count, const char* className) {
  T* native = ZkPartnerOf<T>(Self(args, count), className);
  if (!native) return;
  native->BreakJoint();
  delete native;
}

void DestroyWriter(VarRegister&, VarRegister* args, int count, void*) {
  Destroy<AVIWriteFileStreamObject>(args, count, kWriterClass);
}

void DestroyReader(VarRegister&, VarRegister* args, int count, void*) {
  Destroy<AVIReadFileStreamObject>(args, count, kReaderClass);
}

void GetCodecList(VarRegister& result, VarRegister* args, int count, void*) {
  AVIWriteFileStreamObject* writer = WriterOf(args, count);
  if (!writer) return;
  CodecContext codecs(writer->Width(), writer->Height());
  Variable& target = result.GetVar();
  target.Clear();
  target.Init(ZV_VECTOR, 0);
  for (const std::string& name : codecs.Names(255)) {
    Variable item;
    item = name.c_str();
    target.vAppend(item);
  }
}

void SetCodec(VarRegister&, VarRegister* args, int count, void*) {
  AVIWriteFileStreamObject* writer = WriterOf(args, count);
  if (!writer) return;
  auto codec = std::make_shared<CodecContext>(writer->Width(), writer->Height());
  writer->SetCodec(codec->Find(NameArgument(args[0])) ? codec : nullptr);
}

void CodecPropWnd(VarRegister&, VarRegister* args, int count, void* context) {
  AVIWriteFileStreamObject* writer = WriterOf(args, count);
  if (!writer) return;
  HWND owner = 0;
  if (count > 2) {
    owner = OpenWindowOf(args[1], context, __LINE__, __FILE__);
    if (!owner) return;
  }
  CodecContext codec(writer->Width(), writer->Height());
  codec.Find(NameArgument(args[0]));
  // A name the list does not have has no dialog to show either.
  if (!writer->HasCodec() || !codec.Codec()) return WriterError(kCodecDamaged, __LINE__);
  if (ICSendMessage(codec.Codec(), ICM_CONFIGURE, DWORD_PTR(-1), ICMF_CONFIGURE_QUERY) != ICERR_OK)
    return WriterError(kNoCodecPage, __LINE__);
  ICSendMessage(codec.Codec(), ICM_CONFIGURE, DWORD_PTR(owner), 0);
}

void WriteFrame(VarRegister&, VarRegister* args, int count, void*) {
  AVIWriteFileStreamObject* writer = WriterOf(args, count);
  if (!writer) return;
  int32_t length = 0;
  const char* bytes = TextOf(args[0], length);
  if (!bytes) return WriterError(kWrongFrameSize, __LINE__);
  if (int failed = writer->WriteFrame(bytes, length)) WriterError(failed, __LINE__);
}

void NewReader(VarRegister&, VarRegister* args, int count, void* context) {
  char path[kPathRoom];
  const bool named = ConvertFileName(path, Designated(args[0])) != 0;
  auto* reader = new AVIReadFileStreamObject;
  if (!JoinMediaObject(Self(args, count), reader, context)) return;
  auto opened = std::make_unique<ReaderContext>();
  LONG size = 0;
  bool ok = named && AVIFileOpenA(&opened->file, path, OF_READ, nullptr) == AVIERR_OK &&
            AVIFileGetStream(opened->file, &opened->stream, streamtypeVIDEO, 0) == AVIERR_OK &&
            AVIStreamReadFormat(opened->stream, 0, nullptr, &size) == AVIERR_OK && size >= LONG(sizeof(BITMAPINFOHEADER));
  if (ok) {
    opened->format.resize(size_t(size));
    ok = AVIStreamReadFormat(opened->stream, 0, &opened->format[0], &size) == AVIERR_OK;
  }
  BITMAPINFOHEADER header = {};
  if (ok) memcpy(&header, opened->format.data(), sizeof header);
  if (!ok || header.biWidth == 0 || header.biHeight == 0 || header.biWidth == INT32_MIN || header.biHeight == INT32_MIN)
    return ReaderError(kCantOpenInput, __LINE__);
  reader->width = header.biWidth < 0 ? -header.biWidth : header.biWidth;
  reader->height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  reader->context = std::move(opened);
}

void ReadNextFrame(VarRegister& result, VarRegister* args, int count, void*) {
  AVIReadFileStreamObject* reader = ReaderOf(args, count);
  if (!reader) return;
  SetBoolean(result, false);
  // A reader whose file could not be opened has no frames.
  ReaderContext* context = reader->context.get();
  if (!context) return;
  const int32_t width = reader->width, height = reader->height;
  Variable& out = Designated(args[0]);
  char* bytes = out.GetType() == ZV_STRING ? out.GetData() : nullptr;
  if (!bytes || int64_t(out.GetLen()) < int64_t(width) * 3 * height) return ReaderError(kWrongBufferSize, __LINE__);
  if (!context->frames) {
    BITMAPINFOHEADER wanted = FrameHeader(width, height);
    wanted.biXPelsPerMeter = 50;
    wanted.biYPelsPerMeter = 50;
    context->frames = AVIStreamGetFrameOpen(context->stream, &wanted);
    if (!context->frames) return;
  }
  const BITMAPINFOHEADER* dib = (const BITMAPINFOHEADER*)AVIStreamGetFrame(context->frames, context->next);
  ++context->next;
  if (!dib) return;
  const bool bitmapOrder = args[1].GetVar().IsTrue() != 0;
  // The decompressor takes frames of at most a few dozen megabytes, so the
  // sizes below fit.
  const int32_t row = width * 3;
  const char* bits = (const char*)dib + dib->biSize;
  const int32_t padded = PaddedRow(width);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t from = bitmapOrder ? y : height - 1 - y;
    memcpy(bytes + y * row, bits + from * padded, size_t(row));
  }
  SetBoolean(result, true);
}

void GetDimensions(VarRegister& result, VarRegister* args, int count, void*) {
  AVIReadFileStreamObject* reader = ReaderOf(args, count);
  if (!reader) return;
  Variable& target = result.GetVar();
  target.Clear();
  target.Init(ZV_VECTOR, 0);
  for (int32_t value : {reader->width, reader->height}) {
    Variable item;
    item = int(value);
    target.vAppend(item);
  }
}

void GetDepth(VarRegister& result, VarRegister* args, int count, void*) {
  if (ReaderOf(args, count)) SetInt(result, 3);
}

void GetFrameCount(VarRegister& result, VarRegister* args, int count, void*) {
  AVIReadFileStreamObject* reader = ReaderOf(args, count);
  if (!reader) return;
  AVISTREAMINFOA info;
  bool known = reader->context && AVIStreamInfoA(reader->context->stream, &info, sizeof info) == AVIERR_OK;
  SetInt(result, known ? int32_t(info.dwLength) : 0);
}

const CFuncDef kRecords[] = {
    {NewReader, "AVIReadFileStream::AVIReadFileStream( refer object BaseString )"},
    {DestroyReader, "AVIReadFileStream::~AVIReadFileStream( void )"},
    {ReadNextFrame, "AVIReadFileStream::ReadNextFrame( refer object String , boolean )"},
    {GetDimensions, "AVIReadFileStream::GetDimensions( void )"},
    {GetDepth, "AVIReadFileStream::GetDepth( void )"},
    {GetFrameCount, "AVIReadFileStream::GetFrameCount( void )"},
    {NewWriter, "AVIWriteFileStream::AVIWriteFileStream( refer object BaseString, int, int, int )"},
    {DestroyWriter, "AVIWriteFileStream::~AVIWriteFileStream( void )"},
    {GetCodecList, "AVIWriteFileStream::GetCodecList( void )"},
    {SetCodec, "AVIWriteFileStream::SetCodec( object String )"},
    {CodecPropWnd, "AVIWriteFileStream::CodecPropWnd( object String )"},
    {CodecPropWnd, "AVIWriteFileStream::CodecPropWnd( object String , refer object GWnd )"},
    {WriteFrame, "AVIWriteFileStream::WriteFrame( refer object String )"},
};

}  // namespace

ZkBindingGroup AVIFileStreamBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
