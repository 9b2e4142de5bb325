// The wave-format record and its exchange with AudioFormat objects: the
// room the converters ask for, extra bytes beyond that room, the fields
// written back, and equality over the record's words and extra bytes.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "ProcessorHarness.h"
#include "WaveFormatRecord.h"

namespace {

// Carries wave formats between script AudioFormat objects and WaveFormatRecord and checks what
// survives the trip. Format builds the script object, ReadFrom takes it into a record, and WriteTo
// makes a new script object that is read into a second record for comparison. The fixture loads
// the module first, because the AudioFormat class is needed by the script text that Format runs.
class WaveFormatRecords : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"soundcap\");"), 0);
  }

  // A global AudioFormat with the fields; extra bytes as ExData when given.
  Variable& Format(const std::string& extra, bool withExtra = true) {
    // Each call assigns the same global g, so a reference from an earlier call shows the newer
    // object; read it into a record before calling again.
    std::string text =
        "global g = instance AudioFormat(); g.Tag = 49; g.Channels = 1; g.SamplesPerSec = 8000; "
        "g.AvgBytesPerSec = 1625; g.BlockAlign = 65; g.BitsPerSample = 0;";
    if (withExtra) text += " g.ExData = instance String(" + std::to_string(extra.size()) + ");";
    EXPECT_EQ(Run(text.c_str()), 0);
    Variable* g = P->GetGlobalVar("g");
    if (withExtra) {
      Variable& data = *(*g)("AudioFormat", "ExData").FollowIndirect();
      // Copies the bytes if the String really has the asked length; otherwise they stay unset and
      // the comparisons in the test fail.
      if (data.GetData() && data.GetLen() == static_cast<int32_t>(extra.size()))
        memcpy(data.GetData(), extra.data(), extra.size());
    }
    return *g;
  }
};

TEST_F(WaveFormatRecords, RoomIsTheConvertersLargestFormat) {
  DWORD largest = 0;
  ASSERT_EQ(acmMetrics(0, ACM_METRIC_MAX_SIZE_FORMAT, &largest), MMSYSERR_NOERROR);
  EXPECT_EQ(WaveFormatRecord::Room(), largest);
  WaveFormatRecord empty;
  // A fresh record already has the full room, with a format tag of zero.
  EXPECT_EQ(empty.Size(), largest);
  EXPECT_EQ(empty.Format()->wFormatTag, 0);
}

TEST_F(WaveFormatRecords, FieldsAndExtraBytesGoBothWays) {
  const struct {
    std::string Extra;
    bool WithExtra;
  } cases[] = {
      {"", false},
      {std::string("\x40\x01", 2), true},
      // Longer than any format a converter knows: the record grows.
      {std::string(300, '\x5a'), true},
  };
  // The cases give cbSize 0, 2 and 300.
  for (const auto& c : cases) {
    WaveFormatRecord record;
    record.ReadFrom(Format(c.Extra, c.WithExtra));
    const WAVEFORMATEX* f = record.Format();
    EXPECT_EQ(f->wFormatTag, 49);
    EXPECT_EQ(f->nChannels, 1);
    EXPECT_EQ(f->nSamplesPerSec, 8000u);
    EXPECT_EQ(f->nAvgBytesPerSec, 1625u);
    EXPECT_EQ(f->nBlockAlign, 65);
    EXPECT_EQ(f->wBitsPerSample, 0);
    EXPECT_EQ(f->cbSize, c.Extra.size());
    EXPECT_GE(record.Size(), sizeof(WAVEFORMATEX) + c.Extra.size());
    // The extra bytes start right behind the structure, at f + 1, as the wave-format layout
    // requires.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f + 1), c.Extra.size()), c.Extra);

    Variable written;
    record.WriteTo(written, P);
    ASSERT_EQ(written.GetType(), ZV_OBJECT);
    EXPECT_EQ(written("AudioFormat", "Tag").GetLongNumb(), 49);
    EXPECT_EQ(written("AudioFormat", "BlockAlign").GetLongNumb(), 65);
    EXPECT_EQ(written("AudioFormat", "AvgBytesPerSec").GetLongNumb(), 1625);
    Variable& extra = *written("AudioFormat", "ExData").FollowIndirect();
    // No extra bytes come back as an EMPTY ExData, not as a String of length zero.
    if (c.Extra.empty()) {
      EXPECT_EQ(extra.GetType(), ZV_EMPTY);
    } else {
      ASSERT_EQ(extra.GetLen(), static_cast<int32_t>(c.Extra.size()));
      EXPECT_EQ(std::string(extra.GetData(), c.Extra.size()), c.Extra);
    }
    // Reading the written object again closes the circle: a field lost in either direction makes
    // the two records differ.
    WaveFormatRecord again;
    again.ReadFrom(written);
    EXPECT_TRUE(again == record);
    written.Clear();
  }
}

TEST_F(WaveFormatRecords, EqualityComparesTheWordsAndTheExtraBytes) {
  WaveFormatRecord a, b, c;
  a.ReadFrom(Format(std::string("\x40\x01", 2)));
  b.ReadFrom(Format(std::string("\x40\x01", 2)));
  // Differs from the other two in the last extra byte alone, so equality has to look beyond the
  // words and the length.
  c.ReadFrom(Format(std::string("\x40\x02", 2)));
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a != c);
  WaveFormatRecord copy = a;
  EXPECT_TRUE(copy == a);
  // The change must not reach a, which shows that a copied record has storage of its own.
  copy.Format()->nChannels = 2;
  EXPECT_TRUE(copy != a);
}

}  // namespace
