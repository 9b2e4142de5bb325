/*
 * Encodes bytes with a Huffman code made from their own counts, and decodes them by walking a tree
 * rebuilt from the stored codes. EncodeHuff gets its codes from BuildCodes, then writes the symbol
 * set, the codes and the data through a CodecStream. ReadCodes takes the same fields in the same
 * order, so a layout change on one side needs its match on the other. BuildTree turns the codes
 * into nodes linked by index, with the root at 0, and DecodeHuff follows them bit by bit up to the
 * end symbol.
 */
#include "Huffman.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "CodecFrame.h"
#include "CodecStream.h"

namespace pixpack {

const char kNotHuffman[] = "Sorce not in Huffman coding.";

namespace {

const uint8_t kMagic[4] = {'H', 'U', 'F', 'F'};
const int32_t kHeader = 8;
const int kListFormLimit = 32;  // fewer byte values than this are listed

int32_t ReadLittle32(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// Appends one step to a code: the code so far moves up by a bit.
void AppendStep(HuffCode& code, int bit) {
  // Bytes run from low to high, so the top bit of one carries into the next: byte 0 at 0x80 with a
  // new step 1 becomes 0x01, and an empty byte 1 becomes 0x01.
  int carry = bit;
  for (int i = 0; i < 32; ++i) {
    const int top = code.Bits[i] >> 7;
    code.Bits[i] = static_cast<uint8_t>(code.Bits[i] << 1 | carry);
    carry = top;
  }
  ++code.Length;
}

// Gives every leaf under `node` its code (the path from the root, a left
// step 1), without recursion: trees of 257 leaves are up to 256 deep.
void AssignCodes(const std::vector<HuffNode>& nodes, int32_t root, HuffCode* codes) {
  struct Visit {
    int32_t Node;
    HuffCode Path;
  };
  std::vector<Visit> pending;
  pending.push_back({root, HuffCode{}});
  while (!pending.empty()) {
    Visit v = pending.back();
    pending.pop_back();
    const HuffNode& node = nodes[v.Node];
    if (node.Symbol != kHuffInner) {
      codes[node.Symbol] = v.Path;
      continue;
    }
    for (int step = 0; step < 2; ++step) {
      const int32_t child = step ? node.Left : node.Right;
      if (child < 0) continue;
      Visit next{child, v.Path};
      AppendStep(next.Path, step);
      pending.push_back(next);
    }
  }
}

bool PutCode(CodecStream& stream, const HuffCode& code) {
  for (uint32_t step = 0; step < code.Length; ++step)
    if (!stream.PutBits(static_cast<uint32_t>(code.Bit(step)), 1)) return false;
  return true;
}

// The codes of up to 24 bits as one number each, for the data, where a
// bit at a time would dominate the run.
struct ShortCode {
  uint32_t Value;
  int Length;  // 0: write the long way
};

ShortCode Shorten(const HuffCode& code) {
  // PutBits takes at most 24 bits at once, so a longer code is marked with length 0 and goes
  // through PutCode.
  if (code.Length > 24) return {0, 0};
  uint32_t value = 0;
  for (uint32_t step = 0; step < code.Length; ++step) value = value << 1 | static_cast<uint32_t>(code.Bit(step));
  return {value, static_cast<int>(code.Length)};
}

bool BuildCodes(const uint8_t* in, int32_t length, HuffCode* codes) {
  uint32_t counts[kHuffSymbols] = {};
  for (int32_t i = 0; i < length; ++i) ++counts[in[i]];
  // With the end symbol counted, a non-empty input gives at least two leaves, so the root is an
  // inner node and no used symbol gets an empty code.
  counts[kHuffEnd] = 1;
  std::vector<HuffNode> nodes;
  std::vector<int32_t> list;
  try {
    // 257 leaves and at most 256 inner nodes make 513, so the merging below, which runs outside
    // the try block, never has to enlarge the pool.
    nodes.reserve(2 * kHuffSymbols);
    for (int32_t s = 0; s < kHuffSymbols; ++s)
      if (counts[s]) {
        nodes.push_back({s, counts[s], -1, -1});
        list.push_back(static_cast<int32_t>(nodes.size()) - 1);
      }
  } catch (const std::bad_alloc&) {
    ReportCodecError(CODECS_MODULE_ERROR, "Mamory allocation failed.");
    return false;
  }
  // The list falls by count, so the two rarest nodes stand at its end. For "aab" the end symbol
  // and b merge first, then that node and a, which gives a the code 0, b 10 and the end symbol 11.
  auto larger = [&nodes](int32_t a, int32_t b) { return nodes[a].Count > nodes[b].Count; };
  std::stable_sort(list.begin(), list.end(), larger);
  while (list.size() > 1) {
    const int32_t left = list.back();
    const int32_t right = list[list.size() - 2];
    nodes.push_back({kHuffInner, nodes[left].Count + nodes[right].Count, left, right});
    list.pop_back();
    list.back() = static_cast<int32_t>(nodes.size()) - 1;
    std::stable_sort(list.begin(), list.end(), larger);
  }
  memset(codes, 0, sizeof(HuffCode) * kHuffSymbols);
  AssignCodes(nodes, list.front(), codes);
  return true;
}

}  // namespace

int HuffCode::Bit(uint32_t step) const {
  // With Length 10, step 0 is bit 9, found in byte 1 at bit 1.
  const uint32_t bit = Length - 1 - step;
  return Bits[bit / 8] >> (bit % 8) & 1;
}

bool EncodeHuff(const uint8_t* in, int32_t length, Variable& out) {
  if (!in) length = 0;
  out.Init(ZV_STRING, length);
  if (out.GetLen() != length) return false;
  CodecStream stream(in, length, out, 0, 1);
  bool ok = true;
  for (uint8_t b : kMagic) ok = ok && stream.PutByte(b);
  for (int shift = 0; shift < 32; shift += 8)
    ok = ok && stream.PutByte(static_cast<uint8_t>(static_cast<uint32_t>(length) >> shift));
  if (ok && length > 0) {
    HuffCode codes[kHuffSymbols];
    if (!BuildCodes(in, length, codes)) return false;
    int n = 0;
    // Only byte values are counted, as the decoder takes the end symbol for granted. The input is
    // not empty here, so n is at least 1 and n - 1 cannot fall below 0.
    for (int s = 0; s < 256; ++s) n += codes[s].Length != 0;
    if (n < kListFormLimit) {
      ok = stream.PutBits(0, 1) && stream.PutBits(static_cast<uint32_t>(n - 1), 5);
      for (int s = 0; ok && s < 256; ++s)
        if (codes[s].Length) ok = stream.PutBits(static_cast<uint32_t>(s), 8);
    } else {
      ok = stream.PutBits(1, 1);
      for (int s = 0; ok && s < 256; ++s) ok = stream.PutBits(codes[s].Length != 0, 1);
    }
    for (int s = 0; ok && s < kHuffSymbols; ++s) {
      const HuffCode& code = codes[s];
      if (!code.Length) continue;
      // Lengths 1 to 32 are stored as 0 to 31 in 5 bits, longer ones up to 256 as at most 255 in 8
      // bits.
      const bool wide = code.Length > 32;
      ok = stream.PutBits(wide, 1) && stream.PutBits(code.Length - 1, wide ? 8 : 5) && PutCode(stream, code);
    }
    ShortCode fast[256];
    for (int s = 0; s < 256; ++s) fast[s] = Shorten(codes[s]);
    for (int32_t i = 0; ok && i < length; ++i) {
      const ShortCode& f = fast[in[i]];
      ok = f.Length ? stream.PutBits(f.Value, f.Length) : PutCode(stream, codes[in[i]]);
    }
    ok = ok && PutCode(stream, codes[kHuffEnd]) && stream.FlushBits();
  }
  if (!ok) return false;
  stream.Trim();
  return true;
}

namespace {

// Reads the symbol set and the codes into `codes`; false when the stream
// ends early.
bool ReadCodes(CodecStream& stream, HuffCode* codes) {
  // AppendStep shifts into what is there, so the codes must start out as zero with length 0.
  memset(codes, 0, sizeof(HuffCode) * kHuffSymbols);
  const int form = stream.GetBit();
  if (form < 0) return false;
  if (form == 0) {
    const int n = stream.GetBits(5);
    if (n < 0) return false;
    // The stored count is one less than the number of values, hence the inclusive bound; 0 means
    // one value.
    for (int i = 0; i <= n; ++i) {
      const int value = stream.GetBits(8);
      if (value < 0) return false;
      codes[value].Present = 1;
    }
  } else {
    for (int s = 0; s < 256; ++s) {
      const int bit = stream.GetBit();
      if (bit < 0) return false;
      codes[s].Present = static_cast<uint8_t>(bit);
    }
  }
  codes[kHuffEnd].Present = 1;
  for (int s = 0; s < kHuffSymbols; ++s) {
    HuffCode& code = codes[s];
    if (!code.Present) continue;
    const int wide = stream.GetBit();
    const int length = wide < 0 ? -1 : stream.GetBits(wide ? 8 : 5);
    if (length < 0) return false;
    // This field is less one too: its largest value, 255, gives 256 steps, just what Bits can
    // hold.
    for (int step = 0; step <= length; ++step) {
      const int bit = stream.GetBit();
      if (bit < 0) return false;
      AppendStep(code, bit);
    }
  }
  return true;
}

// The decoding tree of the codes; false when two codes collide (one ends on
// or passes through the other's node).
bool BuildTree(const HuffCode* codes, std::vector<HuffNode>& nodes) {
  nodes.clear();
  nodes.push_back({kHuffInner, 0, -1, -1});
  for (int s = 0; s < kHuffSymbols; ++s) {
    const HuffCode& code = codes[s];
    if (!code.Present) continue;
    int32_t at = 0;
    for (uint32_t step = 0; step < code.Length; ++step) {
      // A leaf on the way means that a shorter code is a prefix of this one.
      if (nodes[at].Symbol != kHuffInner) return false;
      const bool left = code.Bit(step);
      int32_t child = left ? nodes[at].Left : nodes[at].Right;
      const bool last = step + 1 == code.Length;
      // A node already standing at the last step means that this code equals an earlier one or is
      // a prefix of it.
      if (last && child >= 0) return false;
      if (child < 0) {
        // Adding a node can move the pool, so nodes are named by index and the parent is looked up
        // again afterwards.
        nodes.push_back({last ? s : kHuffInner, 0, -1, -1});
        child = static_cast<int32_t>(nodes.size()) - 1;
        (left ? nodes[at].Left : nodes[at].Right) = child;
      }
      at = child;
    }
  }
  return true;
}

}  // namespace

bool DecodeHuff(const uint8_t* in, int32_t length, Variable& out) {
  const int32_t decoded = in && length >= kHeader && memcmp(in, kMagic, 4) == 0 ? ReadLittle32(in + 4) : 0;
  // Every decoded byte takes at least one bit of the stream.
  if (decoded <= 0 || decoded / 8 > length - kHeader) {
    ReportCodecError(CODECS_MODULE_ERROR, kNotHuffman);
    return false;
  }
  CodecStream stream(in + kHeader, length - kHeader, out, 0, 1);
  HuffCode codes[kHuffSymbols];
  std::vector<HuffNode> nodes;
  bool built = ReadCodes(stream, codes);
  try {
    built = built && BuildTree(codes, nodes);
  } catch (const std::bad_alloc&) {
    ReportCodecError(CODECS_MODULE_ERROR, "Memory allocation failed.");
    return false;
  }
  if (!built) {
    ReportCodecError(CODECS_MODULE_ERROR, kNotHuffman);
    return false;
  }
  out.Init(ZV_STRING, decoded);
  if (out.GetLen() != decoded) return false;
  uint8_t* at = reinterpret_cast<uint8_t*>(out.GetData());
  int32_t written = 0;
  bool ended = false;
  // The walk returns to the root after each decoded byte. The breaks leave ended false, so a short
  // stream, a missing branch and a surplus byte share the one refusal below the loop.
  for (int32_t node = 0; !ended;) {
    const int bit = stream.GetBit();
    if (bit < 0) break;
    node = bit ? nodes[node].Left : nodes[node].Right;
    if (node < 0) break;
    const int32_t symbol = nodes[node].Symbol;
    if (symbol == kHuffInner) continue;
    if (symbol == kHuffEnd) {
      ended = true;
    } else {
      // Tested before the store, so a surplus byte never lands beyond the String.
      if (written == decoded) break;
      at[written++] = static_cast<uint8_t>(symbol);
    }
    node = 0;
  }
  if (!ended || written != decoded) {
    out.Clear();
    ReportCodecError(CODECS_MODULE_ERROR, kNotHuffman);
    return false;
  }
  return true;
}

}  // namespace pixpack
