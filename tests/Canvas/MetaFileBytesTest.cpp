// Metafile bytes: the placeable header's checks, appending records with
// their objects renumbered, and patching one record, on small hand-made
// metafiles whose every word is known.
#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "MetaFileBytes.h"

namespace {

using Words = std::vector<uint16_t>;

std::vector<uint8_t> Bytes(const Words& words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) {
    out.push_back(uint8_t(w));
    out.push_back(uint8_t(w >> 8));
  }
  return out;
}

Words WordsOf(const std::vector<uint8_t>& bytes) {
  Words out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(uint16_t(bytes[i] | (bytes[i + 1] << 8)));
  return out;
}

// A metafile of the records (each given whole: size words, function,
// parameters) and an end record; the header counts them.
Words Metafile(const std::vector<Words>& records, uint16_t objects) {
  Words body;
  uint32_t largest = 3;
  for (const Words& r : records) {
    body.insert(body.end(), r.begin(), r.end());
    if (r.size() > largest) largest = uint32_t(r.size());
  }
  body.insert(body.end(), {3, 0, 0});
  uint32_t size = uint32_t(9 + body.size());
  Words out = {1, 9, 0x300, uint16_t(size), uint16_t(size >> 16), objects, uint16_t(largest), uint16_t(largest >> 16), 0};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

const Words kCreatePen = {8, 0, 0x02FA, 0, 1, 0, 0, 0};  // META_CREATEPENINDIRECT, 8 words
const Words kSelect0 = {4, 0, 0x012D, 0};
const Words kSelect1 = {4, 0, 0x012D, 1};
const Words kDelete0 = {4, 0, 0x01F0, 0};
const Words kSelectClip1 = {4, 0, 0x012C, 1};
const Words kSelectPalette0 = {4, 0, 0x0234, 0};
const Words kLineTo = {5, 0, 0x0213, 7, 9};
const Words kWindowOrg = {5, 0, 0x020B, 0, 0};

TEST(MetaFileBytes, ChecksumCoversOffsetsZeroToSeventeen) {
  uint8_t header[22];
  drawlib::BuildPlaceableHeader(300, 200, 2540, header);
  // key 0x9AC6CDD7 -> words CDD7, 9AC6; box 300 (0x012C), 200 (0x00C8); inch 2540 (0x09EC)
  const uint16_t expected = 0xCDD7 ^ 0x9AC6 ^ 0x012C ^ 0x00C8 ^ 0x09EC;
  EXPECT_EQ(drawlib::PlaceableChecksum(header), expected);
  EXPECT_EQ(header[20] | (header[21] << 8), expected);
  header[18] = 0x55;  // the upper half of the reserved field is outside the sum
  EXPECT_EQ(drawlib::PlaceableChecksum(header), expected);
}

TEST(MetaFileBytes, PlaceableChecks) {
  const std::vector<uint8_t> meta = Bytes(Metafile({kLineTo}, 0));
  auto file = [&](void (*change)(std::vector<uint8_t>&)) {
    std::vector<uint8_t> out(22);
    drawlib::BuildPlaceableHeader(100, 50, 1000, out.data());
    out.insert(out.end(), meta.begin(), meta.end());
    if (change) change(out);
    return out;
  };
  struct Case {
    const char* name;
    void (*change)(std::vector<uint8_t>&);
    drawlib::PlaceableResult result;
  } cases[] = {
      {"sound", nullptr, drawlib::PlaceableResult::kAccepted},
      {"checksum wrong", [](std::vector<uint8_t>& f) { f[20] ^= 1; }, drawlib::PlaceableResult::kRefused},
      {"word at 18 set", [](std::vector<uint8_t>& f) { f[18] = 0x34, f[19] = 0x12; },
       drawlib::PlaceableResult::kAccepted},
      {"no key", [](std::vector<uint8_t>& f) { f[0] = 0; }, drawlib::PlaceableResult::kNotPlaceable},
      {"size past the file",
       [](std::vector<uint8_t>& f) { f[22 + 6] = 0xFF, f[22 + 7] = 0xFF, f[22 + 8] = 0xFF, f[22 + 9] = 0x7F; },
       drawlib::PlaceableResult::kRefused},
      {"size under the header", [](std::vector<uint8_t>& f) { f[22 + 6] = 2, f[22 + 7] = 0, f[22 + 8] = 0, f[22 + 9] = 0; },
       drawlib::PlaceableResult::kRefused},
      {"header cut", [](std::vector<uint8_t>& f) { f.resize(30); }, drawlib::PlaceableResult::kRefused},
      {"under 22 bytes", [](std::vector<uint8_t>& f) { f.resize(21); }, drawlib::PlaceableResult::kNotPlaceable},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = file(c.change);
    drawlib::PlaceableHeader header;
    size_t length = 0;
    EXPECT_EQ(drawlib::CheckPlaceable(f.data(), f.size(), &header, &length), c.result) << c.name;
    if (c.result == drawlib::PlaceableResult::kAccepted) {
      EXPECT_EQ(length, meta.size()) << c.name;
      EXPECT_EQ(header.right, 100);
      EXPECT_EQ(header.bottom, 50);
      EXPECT_EQ(header.inch, 1000);
    }
  }
}

TEST(MetaFileBytes, AppendRenumbersTheObjectsOfTheSecond) {
  const Words first = Metafile({kCreatePen, kSelect0, kLineTo}, 1);
  const Words second = Metafile({kCreatePen, kSelect0, kSelectClip1, kSelectPalette0, kDelete0, kLineTo}, 2);
  Words merged = WordsOf(drawlib::AppendMetaRecords(Bytes(first), Bytes(second)));
  Words expected = Metafile({kCreatePen, kSelect0, kLineTo, kCreatePen, {4, 0, 0x012D, 1}, {4, 0, 0x012C, 2},
                             {4, 0, 0x0234, 1}, {4, 0, 0x01F0, 1}, kLineTo},
                            3);
  EXPECT_EQ(merged, expected);
  // size = first's size + the second's records without its end record
  const uint32_t size = merged[3] | (uint32_t(merged[4]) << 16);
  EXPECT_EQ(size, uint32_t(first.size() + second.size() - 9 - 3));
  EXPECT_EQ(merged[5], 3);
  EXPECT_EQ(merged[6], 8);  // the larger largest record
}

TEST(MetaFileBytes, AppendFillsTheSlotsTheFirstLeftFree) {
  // The first makes objects in slots 0, 1 and 2 and deletes 0 and 2: a
  // player would give the second's first object slot 0, not the slot 3 its
  // renumbered records name, unless slots 0 and 2 are taken again.
  const Words kDelete2 = {4, 0, 0x01F0, 2};
  const Words first = Metafile({kCreatePen, kCreatePen, kCreatePen, kDelete0, kDelete2}, 3);
  const Words second = Metafile({kCreatePen, kSelect0}, 1);
  const Words kNullPen = {8, 0, 0x02FA, 5, 0, 0, 0, 0};
  EXPECT_EQ(WordsOf(drawlib::AppendMetaRecords(Bytes(first), Bytes(second))),
            Metafile({kCreatePen, kCreatePen, kCreatePen, kDelete0, kDelete2, kNullPen, kNullPen, kCreatePen,
                      {4, 0, 0x012D, 3}},
                     4));
}

TEST(MetaFileBytes, AppendStopsAtDamagedRecords) {
  // The second metafile's records are taken up to the first one that is
  // shorter than its head or passes the end (a record of size 0 used to
  // keep the walk in place for ever); an end record closes the result.
  const Words first = Metafile({kLineTo}, 0);
  auto damaged = [](size_t word, uint16_t value) {
    Words w = Metafile({kSelect1, kLineTo}, 1);
    w[word] = value;
    return w;
  };
  struct Case {
    const char* name;
    Words second;
    std::vector<Words> taken;
  } cases[] = {
      {"record of size 0", damaged(9, 0), {}},
      {"record of size 2", damaged(9 + 4, 2), {kSelect1}},
      {"record past the end", damaged(9 + 4, 0x100), {kSelect1}},
      {"size with the top bit set", damaged(9 + 5, 0x8000), {kSelect1}},
      {"no end record", [] { Words w = Metafile({kSelect1, kLineTo}, 1); w.resize(w.size() - 3); return w; }(),
       {kSelect1, kLineTo}},
  };
  for (const Case& c : cases) {
    std::vector<Words> records = {kLineTo};
    records.insert(records.end(), c.taken.begin(), c.taken.end());
    EXPECT_EQ(WordsOf(drawlib::AppendMetaRecords(Bytes(first), Bytes(c.second))), Metafile(records, 1)) << c.name;
  }
}

TEST(MetaFileBytes, AppendRefusesWhatIsNoMetafile) {
  const std::vector<uint8_t> sound = Bytes(Metafile({kLineTo}, 0));
  const std::vector<uint8_t> cut(sound.begin(), sound.begin() + 10);
  std::vector<uint8_t> badHeader = sound;
  badHeader[2] = 2;  // header of 2 words
  EXPECT_TRUE(drawlib::AppendMetaRecords(sound, cut).empty());
  EXPECT_TRUE(drawlib::AppendMetaRecords(cut, sound).empty());
  EXPECT_TRUE(drawlib::AppendMetaRecords(sound, badHeader).empty());
}

TEST(MetaFileBytes, PatchWritesTheValuesLastFirst) {
  struct Case {
    const char* name;
    std::vector<Words> records;
    uint16_t function;
    std::vector<int32_t> values;
    bool found;
    std::vector<Words> after;
  } cases[] = {
      {"origin", {kLineTo, kWindowOrg}, 0x020B, {-5, 70000}, true, {kLineTo, {5, 0, 0x020B, 70000 & 0xFFFF, 0xFFFB}}},
      {"first of two", {kWindowOrg, kWindowOrg}, 0x020B, {1, 2}, true, {{5, 0, 0x020B, 2, 1}, kWindowOrg}},
      {"more values than words", {kWindowOrg}, 0x020B, {1, 2, 3, 4}, true, {{5, 0, 0x020B, 4, 3}}},
      {"fewer values", {kWindowOrg}, 0x020B, {9}, true, {{5, 0, 0x020B, 9, 0}}},
      {"absent", {kLineTo}, 0x020C, {1, 2}, false, {kLineTo}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Bytes(Metafile(c.records, 0));
    EXPECT_EQ(drawlib::PatchMetaRecordBytes(bytes, c.function, c.values.data(), int32_t(c.values.size())), c.found)
        << c.name;
    EXPECT_EQ(WordsOf(bytes), Metafile(c.after, 0)) << c.name;
  }
}

TEST(MetaFileBytes, PatchStopsAtDamagedRecords) {
  // A record of size 0 before the wanted one: the walk ends there, nothing
  // is written (the walk used to stay on it for ever).
  Words zero = Metafile({kLineTo, kWindowOrg}, 0);
  zero[9] = 0;
  zero[10] = 0;
  // The wanted record claims more words than there are: not written.
  Words past = Metafile({kWindowOrg}, 0);
  past[9] = 40;
  for (const Words& w : {zero, past}) {
    std::vector<uint8_t> bytes = Bytes(w);
    const int32_t values[2] = {1, 2};
    EXPECT_FALSE(drawlib::PatchMetaRecordBytes(bytes, 0x020B, values, 2));
    EXPECT_EQ(WordsOf(bytes), w);
  }
}

TEST(MetaFileBytes, EnhancedSignatureAtForty) {
  std::vector<uint8_t> data(100, 0);
  EXPECT_FALSE(drawlib::HasEnhancedSignature(data.data(), data.size()));
  data[40] = ' ', data[41] = 'E', data[42] = 'M', data[43] = 'F';
  EXPECT_TRUE(drawlib::HasEnhancedSignature(data.data(), data.size()));
  EXPECT_FALSE(drawlib::HasEnhancedSignature(data.data(), 43));
}

}  // namespace
