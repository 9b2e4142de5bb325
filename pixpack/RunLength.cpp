/*
 * Packs and unpacks runs of equal bytes. EncodeRLE2 writes a header and a marker and then lets
 * PutRun choose the token form for each run; DecodeRLE2 reads the tokens through a CodecStream but
 * stores straight into a String of the stated size. DecodeDicomRLE instead writes through one
 * stream, pointing it at each segment in turn with Reread and at that segment's byte of the sample
 * with Restart, so the segments interleave as they are decoded.
 */
#include "RunLength.h"

#include <string.h>

#include "CodecFrame.h"
#include "CodecStream.h"

namespace pixpack {

const char kNotRLE2[] = "Source not in RLE2";
const char kWrongDicomData[] = "Wrong data format.";

namespace {

const uint8_t kRLE2Magic[4] = {'R', 'L', 'E', '2'};
const int32_t kRLE2Header = 8;
// The most bytes one input byte of RLE2 tokens can stand for: M c V is 256
// bytes from 3.
const int64_t kRLE2MostPerByte = 86;
const int32_t kDicomFirstRoom = 600000;
const int32_t kDicomMostSegments = 15;

int32_t ReadLittle32(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

bool PutLittle32(CodecStream& stream, int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    if (!stream.PutByte(static_cast<uint8_t>(u >> shift))) return false;
  return true;
}

// The rarest byte value of the input, the smallest on equal counts.
uint8_t RarestByte(const uint8_t* in, int32_t length) {
  uint32_t counts[256] = {};
  for (int32_t i = 0; i < length; ++i) ++counts[in[i]];
  // A value that does not occur counts 0 and wins, and then no literal needs an escape.
  int best = 0;
  for (int v = 1; v < 256; ++v)
    if (counts[v] < counts[best]) best = v;
  return static_cast<uint8_t>(best);
}

bool PutRun(CodecStream& stream, uint8_t marker, uint8_t value, int run) {
  // A count byte of 3 or more tells the decoder that a value follows. With marker 0, five 7s
  // become 0 4 7, two 7s stay 7 7 and two zeros become 0 1.
  if (run >= 4)
    return stream.PutByte(marker) && stream.PutByte(static_cast<uint8_t>(run - 1)) && stream.PutByte(value);
  if (value == marker) return stream.PutByte(marker) && stream.PutByte(static_cast<uint8_t>(run - 1));
  for (int i = 0; i < run; ++i)
    if (!stream.PutByte(value)) return false;
  return true;
}

}  // namespace

bool EncodeRLE2(const uint8_t* in, int32_t length, Variable& out) {
  if (!in) length = 0;
  out.Init(ZV_STRING, length);
  if (out.GetLen() != length) return false;
  CodecStream stream(in, length, out, 0, 1);
  bool ok = true;
  for (uint8_t b : kRLE2Magic) ok = ok && stream.PutByte(b);
  ok = ok && PutLittle32(stream, length);
  if (ok && length > 0) {
    const uint8_t marker = RarestByte(in, length);
    ok = stream.PutByte(marker);
    for (int32_t i = 0; ok && i < length;) {
      const uint8_t value = in[i];
      // A count byte holds the run less one, so 256 is the longest run it can state; 300 equal
      // bytes become runs of 256 and 44.
      int run = 1;
      while (run < 256 && i + run < length && in[i + run] == value) ++run;
      ok = PutRun(stream, marker, value, run);
      i += run;
    }
  }
  if (!ok) return false;
  stream.Trim();
  return true;
}

bool DecodeRLE2(const uint8_t* in, int32_t length, Variable& out) {
  if (!in || length < kRLE2Header || memcmp(in, kRLE2Magic, 4) != 0) {
    ReportCodecError(CODECS_MODULE_ERROR, kNotRLE2);
    return false;
  }
  const int32_t decoded = ReadLittle32(in + 4);
  const int32_t tokens = length - kRLE2Header - 1;  // behind the marker
  // The product is 64-bit and cannot overflow. With 3 token bytes a length up to 258 passes; the
  // exact test follows once the tokens are read.
  if (decoded <= 0 || tokens < 0 || decoded > kRLE2MostPerByte * tokens) {
    ReportCodecError(CODECS_MODULE_ERROR, kNotRLE2);
    return false;
  }
  out.Init(ZV_STRING, decoded);
  if (out.GetLen() != decoded) return false;
  uint8_t* at = reinterpret_cast<uint8_t*>(out.GetData());
  CodecStream stream(in + kRLE2Header, length - kRLE2Header, out, 0, 1);
  const uint8_t marker = static_cast<uint8_t>(stream.GetByte());
  int32_t written = 0;
  bool cut = false;
  for (int b; (b = stream.GetByte()) >= 0;) {
    int copies = 1;
    int value = b;
    if (b == marker) {
      const int c = stream.GetByte();
      // If the input ends right after the marker, c is -1 and no further read is tried; both kinds
      // of cut token meet in the next test.
      value = c >= 3 ? stream.GetByte() : marker;
      if (c < 0 || value < 0) {
        cut = true;
        break;
      }
      copies = c + 1;
    }
    // This must precede the memset, which would otherwise run past the String; subtracting keeps
    // the test free of overflow.
    if (copies > decoded - written) {
      written = -1;  // more than the field states
      break;
    }
    memset(at + written, value, static_cast<size_t>(copies));
    written += copies;
  }
  if (cut || written != decoded) {
    ReportCodecError(CODECS_MODULE_ERROR, kNotRLE2);
    return false;
  }
  return true;
}

namespace {

// Decodes one PackBits segment through the stream; false when a literal
// run is cut off by the segment's end.
bool DecodePackBits(CodecStream& stream, int32_t* decoded) {
  *decoded = 0;
  for (int c; (c = stream.GetByte()) >= 0;) {
    if (stream.Left() == 0) break;  // a last control byte stands for nothing
    const int8_t control = static_cast<int8_t>(c);
    if (control >= 0) {
      // Tested before copying, since the -1 from GetByte would otherwise be stored as the byte
      // 0xFF.
      if (stream.Left() < control + 1) return false;
      for (int i = 0; i <= control; ++i)
        if (!stream.PutByte(static_cast<uint8_t>(stream.GetByte()))) return false;
      *decoded += control + 1;
    } else if (control != -128) {
      // Control -3 stands for four copies of the next byte; -128 is skipped and takes no value.
      const uint8_t value = static_cast<uint8_t>(stream.GetByte());
      for (int i = 0; i < 1 - control; ++i)
        if (!stream.PutByte(value)) return false;
      *decoded += 1 - control;
    }
  }
  return true;
}

}  // namespace

bool DecodeDicomRLE(const uint8_t* in, int32_t length, bool reversed, Variable& out) {
  auto refuse = [&out]() {
    out.Init(ZV_STRING, 0);
    ReportCodecError(CODECS_MODULE_ERROR, kWrongDicomData);
    return false;
  };
  if (!in || length < 4) return refuse();
  const int32_t n = ReadLittle32(in);
  // n is bounded first, so that the offsets fit their array and the header size cannot overflow.
  if (n < 1 || n > kDicomMostSegments || length < 4 + 4 * n) return refuse();
  int32_t offsets[kDicomMostSegments + 1];
  for (int32_t k = 0; k < n; ++k) {
    offsets[k] = ReadLittle32(in + 4 + 4 * k);
    // Offsets that run backwards would make segments of negative length.
    if (offsets[k] < 0 || offsets[k] > length || (k > 0 && offsets[k] < offsets[k - 1])) return refuse();
  }
  offsets[n] = length;

  out.Init(ZV_STRING, kDicomFirstRoom);
  if (out.GetLen() != kDicomFirstRoom) return false;
  CodecStream stream(nullptr, 0, out, 0, n);
  int32_t last = 0;
  for (int32_t k = 0; k < n; ++k) {
    stream.Reread(in + offsets[k], offsets[k + 1] - offsets[k]);
    // With n = 2, segment 0 fills bytes 0, 2, 4 and segment 1 bytes 1, 3, 5; reversed swaps them,
    // which puts the low byte first.
    stream.Restart(reversed ? n - 1 - k : k);
    if (!DecodePackBits(stream, &last)) {
      // A destination that could not grow is not reported again as wrong data.
      if (stream.Failed()) return false;
      return refuse();
    }
  }
  // Bytes beyond a shorter segment's end stay 0 (String growth zero-fills).
  const int64_t total = static_cast<int64_t>(n) * last;
  if (total > INT32_MAX || !out.SetLen(static_cast<int32_t>(total)) || out.GetLen() != total) return false;
  return true;
}

}  // namespace pixpack
