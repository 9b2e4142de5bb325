// The three file forms byte by byte: the binary image the writer makes, the
// binary, float and text readers on hand-made files, the damaged files they
// refuse, and the companion header.
#include <string.h>

#include <string>
#include <vector>

#include "GimFiles.h"
#include "GimTestFiles.h"

namespace {

using gimtest::F32;
using gimtest::I16;
using gimtest::Record;
using gimtest::ScratchFolder;

// The identification line is 16 bytes with its line end; the damaged-file cases rely on that
// length when they cut a file at offset 18, just behind the two version bytes.
const std::string kBinary = "GIM Binary Data\n";
const std::string kFloat = "GIM float Data\n";

// The binary file of n points: the head up to the comment line, the flag,
// then the x rows and the y rows as given.
std::string BinaryFile(int n, const std::string& comment, char flag, const std::string& xRows, const std::string& yRows) {
  // The lengths given to std::string matter: the version bytes and the filler contain zeros, which
  // a plain C string would end at. For a one-letter comment the flag lands at offset 24: 16 + 2 +
  // 2 + 2 bytes of head, then the letter and its line end.
  return kBinary + std::string("\x04\x00", 2) + I16(n) + std::string(2, '\0') + comment + "\n" + std::string(1, flag) +
         xRows + yRows;
}

// y rows of n points that all equal v: the range v..v and codes 0.
std::string FlatY(int n, float v) { return F32(v) + F32(v) + std::string(2 * n, '\0'); }

// Start 0.9 and step 0.1 put the points at 1.0 to 1.4. The sweep count of 4 is enough for five
// points, because x[0] already lies one step past the start.
std::string FiveUniformPoints(char flag) {
  return BinaryFile(5, "c", flag, F32(0.9f) + I16(1) + I16(4) + F32(0.1f), FlatY(5, 2));
}

// Gives each test its own folder and one record. Several reads in a test go into the same record,
// so later expectations also show that a new read replaces the former curve.
class GimFiles : public ::testing::Test {
 protected:
  // Writes the bytes as a real file first, so tests can open it again by path. The name counts
  // too: the companion header is looked up from it, with the extension replaced by HDR. The date
  // rule is the default one.
  bool Read(const std::string& bytes, const char* name = "curve.gim") {
    return GimReadCurve(Folder.Write(name, bytes).c_str(), R.R, GimDateRule());
  }
  // Copies exactly Count values, so comparing with a vector checks the number of points together
  // with their values.
  std::vector<float> Xs() const { return std::vector<float>(R.R.X, R.R.X + R.R.Count); }
  std::vector<float> Ys() const { return std::vector<float>(R.R.Y, R.R.Y + R.R.Count); }

  ScratchFolder Folder;
  Record R;
};

// The x range is 1..3, so the minimum codes 0 and the maximum 65534. Both y values are 5, an empty
// range, and therefore code 0.
TEST_F(GimFiles, PointByPointImageByteByByte) {
  ASSERT_TRUE(GimAllocate(R.R, 2));
  R.R.X[0] = 1;
  R.R.X[1] = 3;
  R.R.Y[0] = R.R.Y[1] = 5;
  strcpy(R.R.Comment, "ab");
  const std::string expected = BinaryFile(2, "ab", 0, F32(1) + F32(3) + I16(0) + I16(65534), FlatY(2, 5));
  EXPECT_EQ(GimBinaryImage(R.R), expected);
}

// The stored start is x[0] less one step, here 0.5 - 0.5 = 0, since readers add a step before the
// first point. The y values are left at the zeros of the allocation, which gives the flat rows.
TEST_F(GimFiles, UniformImagesCarryStartAndSteps) {
  ASSERT_TRUE(GimAllocate(R.R, 3));
  const float xs[] = {0.5f, 1, 1.5f};
  for (int i = 0; i < 3; ++i) R.R.X[i] = xs[i];
  R.R.Uniform = 1;
  R.R.FirstCount = 3;
  R.R.Step = 0.5f;
  EXPECT_EQ(GimBinaryImage(R.R), BinaryFile(3, "", 1, F32(0) + I16(1) + I16(3) + F32(0.5f), FlatY(3, 0)));
  // With two sweeps the second count and step follow the first pair; a one-sweep image ends its x
  // rows after the first step. The counts 2 + 1 just cover the three points.
  R.R.Sweeps = 2;
  R.R.FirstCount = 2;
  R.R.SecondCount = 1;
  R.R.Step2 = 0.25f;
  EXPECT_EQ(GimBinaryImage(R.R),
            BinaryFile(3, "", 1, F32(0) + I16(2) + I16(2) + F32(0.5f) + I16(1) + F32(0.25f), FlatY(3, 0)));
}

// Any non-zero flag byte is uniform: x[0] = start + step, then one step per
// first-sweep value.
TEST_F(GimFiles, UniformFiveFromStartAndStep) {
  // The value 0xff is tried as well because it is negative where char is signed, so a test for a
  // flag above zero would miss it.
  for (char flag : {'\x01', '\x02', '\xff'}) {
    ASSERT_TRUE(Read(FiveUniformPoints(flag))) << int(flag);
    EXPECT_NE(R.R.Uniform, 0);
    EXPECT_EQ(R.R.Count, 5);
    const float expected[] = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(R.R.X[i], expected[i], 1e-6) << i;
    EXPECT_EQ(Ys(), std::vector<float>(5, 2.0f));
    EXPECT_STREQ(R.R.Comment, "c");
  }
}

// Steps of the second sweep continue after the first; x that no step
// reaches stays 0.
TEST_F(GimFiles, SecondSweepContinuesTheFirst) {
  // Start -1 plus step 1 gives x[0] = 0, two steps of 1 give 1 and 2, and two steps of 10 give 12
  // and 22.
  ASSERT_TRUE(Read(BinaryFile(5, "", 1, F32(-1) + I16(2) + I16(2) + F32(1) + I16(2) + F32(10), FlatY(5, 0))));
  EXPECT_EQ(Xs(), (std::vector<float>{0, 1, 2, 12, 22}));
  // One step after x[0] = 1 reaches 2, and the sweep ends there; the counts may cover fewer points
  // than the file has.
  ASSERT_TRUE(Read(BinaryFile(4, "", 1, F32(0) + I16(1) + I16(1) + F32(1), FlatY(4, 0))));
  EXPECT_EQ(Xs(), (std::vector<float>{1, 2, 0, 0}));
}

// Code 32767 is half of 65534 and so decodes to the middle of the range: about 1 in 0..2 and about
// 0 in -1..1. Code 0 gives the minimum exactly, hence the exact comparisons for it. The carriage
// return ahead of the comment's line end is dropped.
TEST_F(GimFiles, PointByPointCodesDecodeOverTheirRanges) {
  const std::string x = F32(0) + F32(2) + I16(0) + I16(32767) + I16(65534);
  const std::string y = F32(-1) + F32(1) + I16(65534) + I16(0) + I16(32767);
  ASSERT_TRUE(Read(BinaryFile(3, "pts\r", 0, x, y)));
  EXPECT_EQ(R.R.Uniform, 0);
  const std::vector<float> xs = Xs(), ys = Ys();
  EXPECT_EQ(xs[0], 0.0f);
  EXPECT_NEAR(xs[1], 1.0f, 1e-4);
  EXPECT_NEAR(xs[2], 2.0f, 1e-4);
  EXPECT_NEAR(ys[0], 1.0f, 1e-4);
  EXPECT_EQ(ys[1], -1.0f);
  EXPECT_STREQ(R.R.Comment, "pts");
}

// A curve written and read again keeps y within one quantum and its
// uniform x.
TEST_F(GimFiles, WrittenCurvesReadBack) {
  // The x values can be compared exactly because start -2 and step 2 are whole numbers that a
  // float holds without rounding. The y values go through 16-bit codes over -2..7, where one
  // quantum is about 0.00014.
  ASSERT_TRUE(GimAllocate(R.R, 4));
  const float ys[] = {7, -2, 0.5f, 3};
  for (int i = 0; i < 4; ++i) {
    R.R.X[i] = 2.0f * i;
    R.R.Y[i] = ys[i];
  }
  R.R.Uniform = 1;
  R.R.FirstCount = 4;
  R.R.Step = 2;
  strcpy(R.R.Comment, "kept");
  const std::string path = Folder.Path("out.gim");
  ASSERT_TRUE(GimWriteBinary(R.R, path.c_str()));
  Record back;
  ASSERT_TRUE(GimReadCurve(path.c_str(), back.R, GimDateRule()));
  EXPECT_STREQ(back.R.Comment, "kept");
  const float q = GimQuantum(-2, 7);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(back.R.X[i], 2.0f * i);
    EXPECT_NEAR(back.R.Y[i], ys[i], q) << i;
  }
}

// Damaged files fail instead of reading as curves: wrong version bytes,
// counts that do not fit, and every file cut short of its last byte.
TEST_F(GimFiles, DamagedBinaryFilesFail) {
  // The head stops after the version bytes so that a case can supply its own count.
  const std::string head = kBinary + std::string("\x04\x00", 2);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"version 04 01", kBinary + std::string("\x04\x01", 2) + FiveUniformPoints(1).substr(18)},
      {"version 05 00", kBinary + std::string("\x05\x00", 2) + FiveUniformPoints(1).substr(18)},
      {"negative count", head + I16(-3) + std::string(2, '\0') + "\n" + std::string(1, 0) + F32(0) + F32(0)},
      {"first sweep beyond n", BinaryFile(3, "", 1, F32(0) + I16(1) + I16(4) + F32(1), FlatY(3, 0))},
      {"sweeps beyond n", BinaryFile(3, "", 1, F32(0) + I16(2) + I16(2) + F32(1) + I16(2) + F32(1), FlatY(3, 0))},
  };
  // The sweep cases fail on counts of 4 against 3 points, once in a single sweep and once as 2 +
  // 2. A count equal to the number of points is accepted, as the written curves show.
  for (const auto& c : cases) EXPECT_FALSE(Read(c.bytes)) << c.what;
  const std::string whole[] = {FiveUniformPoints(1),
                               BinaryFile(2, "ab", 0, F32(1) + F32(3) + I16(0) + I16(65534), FlatY(2, 5))};
  // One file of each x form, 55 and 50 bytes long, so the cuts fall inside every kind of field.
  // Each is first read whole, which proves that a later failure comes from the missing bytes.
  for (const std::string& file : whole) {
    ASSERT_TRUE(Read(file));
    for (size_t length = 0; length < file.size(); ++length)
      EXPECT_FALSE(Read(file.substr(0, length))) << "cut at " << length;
  }
}

// After the version come the point count 2 and the entry count m, then the entries, the comment
// line and a zero byte. Each row of plain floats has two floats ahead of it; they are zero here,
// yet the values are expected back unscaled.
std::string FloatFile(char second, const std::string& entries, int m) {
  return kFloat + std::string(1, '\x04') + std::string(1, second) + I16(2) + I16(m) + entries + "fc\n" +
         std::string(1, '\0') + F32(0) + F32(0) + F32(1.25f) + F32(-3) + F32(0) + F32(0) + F32(8) + F32(9.5f);
}

// An entry is a text line followed by four raw bytes, "abcd" for the first and a float for the
// second. If the reader skipped a wrong length, the comment and both rows would shift. The second
// version byte may differ from 0 here, while the binary form refuses 04 01.
TEST_F(GimFiles, FloatFormSkipsItsEntries) {
  const std::string entries = std::string("first entry\n") + "abcd" + "second\n" + F32(1);
  for (char second : {'\x00', '\x07'}) {
    ASSERT_TRUE(Read(FloatFile(second, entries, 2))) << int(second);
    EXPECT_EQ(Xs(), (std::vector<float>{1.25f, -3}));
    EXPECT_EQ(Ys(), (std::vector<float>{8, 9.5f}));
    EXPECT_STREQ(R.R.Comment, "fc");
    // A fresh record, so the comment cannot be the one left by the full read above.
    Record comment;
    ASSERT_TRUE(GimReadComment(Folder.Path("curve.gim").c_str(), comment.R));
    EXPECT_STREQ(comment.R.Comment, "fc");
  }
  const std::string file = FloatFile(0, entries, 2);
  // Cuts begin right after the identification line, so each shortened file is still recognised as
  // the float form.
  for (size_t length = kFloat.size(); length < file.size(); ++length)
    EXPECT_FALSE(Read(file.substr(0, length))) << "cut at " << length;
}

TEST_F(GimFiles, BinaryCommentAlone) {
  // Called for the curve.gim it leaves in the folder, which the comment reader then opens by path.
  Read(FiveUniformPoints(1));
  ASSERT_TRUE(GimReadComment(Folder.Path("curve.gim").c_str(), R.R));
  EXPECT_STREQ(R.R.Comment, "c");
  EXPECT_FALSE(GimReadComment(Folder.Write("v.gim", kBinary + std::string("\x04\x01", 2)).c_str(), R.R));
  EXPECT_FALSE(GimReadComment(Folder.Path("missing.gim").c_str(), R.R));
}

// The five lines of the format's own example, with either line end.
TEST_F(GimFiles, TextFormStopsAtItsComment) {
  // The line "3 30" stands after the comment and must not become a third point. The step of 1 is
  // the gap between x = 1 and x = 2, and Sweeps stays 0 because no sweep values were given.
  for (const char* eol : {"\n", "\r\n"}) {
    const std::string e(eol);
    ASSERT_TRUE(Read("1 10" + e + "2 20" + e + "COMMENT" + e + "hello" + e + "3 30" + e, "five.txt"));
    EXPECT_EQ(Xs(), (std::vector<float>{1, 2}));
    EXPECT_EQ(Ys(), (std::vector<float>{10, 20}));
    EXPECT_STREQ(R.R.Comment, "hello");
    EXPECT_EQ(R.R.Uniform, 0);
    EXPECT_EQ(R.R.Sweeps, 0);
    EXPECT_EQ(R.R.FirstCount, 2);
    EXPECT_EQ(R.R.Step, 1.0f);
    EXPECT_EQ(R.R.SecondCount, 0);
  }
}

// Without sweep values the step is the gap between neighbours, so that the
// first sweep (count x step) spans the points as the binary form's does;
// a single point has no step.
TEST_F(GimFiles, TextStepIsTheGapBetweenNeighbours) {
  // For uneven points the step is the mean gap: 0, 1, 2, 4 gives (4 - 0) / 3. The cases also cover
  // space, tab, semicolon and comma as separators.
  const struct {
    const char* text;
    int n;
    float step;
  } cases[] = {{"0 1\n1 1\n2 1\n4 1\n", 4, 4.0f / 3}, {"-1\t4\n", 1, 0}, {"5;6\n7,8\n", 2, 2}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Read(c.text, "t.txt")) << c.text;
    EXPECT_EQ(R.R.Count, c.n) << c.text;
    EXPECT_FLOAT_EQ(R.R.Step, c.step) << c.text;
    EXPECT_EQ(R.R.FirstCount, c.n) << c.text;
  }
}

// The CURVE line is no point although numbers follow the word, and the "7 7" after SWEEPS is not
// read as one either. The two sweep values become the steps, with a count of 1 for each sweep of
// these three points.
TEST_F(GimFiles, TextSweepsAndKeywords) {
  ASSERT_TRUE(Read("CURVE 9 9\n0 1\n1;2\n2,3\nSWEEPS 1.5 0.5\n7 7\n", "s.txt"));
  EXPECT_EQ(Xs(), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(Ys(), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(R.R.Sweeps, 2);
  EXPECT_EQ(R.R.Step, 1.5f);
  EXPECT_EQ(R.R.FirstCount, 1);
  EXPECT_EQ(R.R.Step2, 0.5f);
  EXPECT_EQ(R.R.SecondCount, 1);
  // A line with a single number is a point with y = 0, and a single sweep value leaves the second
  // step at 0.
  ASSERT_TRUE(Read("3\nSWEEPS 2\n", "s.txt"));
  EXPECT_EQ(Ys(), std::vector<float>{0});
  EXPECT_EQ(R.R.Step2, 0.0f);
}

// In the last case "x y" holds no numbers and "1 2" comes after COMMENT, so no point is found.
// Bytes from 0x80 up are not control bytes, and a line holding them does not spoil the file.
TEST_F(GimFiles, TextThatIsNotACurveFails) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"control byte", "1 2\n\x01\n"},
      {"delete byte", "1 2\x7f\n"},
      {"no data line", "CURVE\nx y\nCOMMENT\n1 2\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(Read(c.bytes, "bad.txt")) << c.what;
  EXPECT_TRUE(Read("1 2\n\xe4\xb5\t3\n", "high.txt"));
}

// More data lines than the 16-bit count holds are refused, not cut.
TEST_F(GimFiles, TextBeyondSixteenBitCountsFails) {
  std::string lines;
  for (int i = 0; i < 32768; ++i) lines += "1 2\n";
  EXPECT_FALSE(Read(lines, "long.txt"));
  // Takes off the four characters of one "1 2" line, leaving 32767 points, the largest count a
  // signed 16-bit field holds.
  lines.resize(lines.size() - 4);
  ASSERT_TRUE(Read(lines, "long.txt"));
  EXPECT_EQ(R.R.Count, 32767);
}

// Keeps what the date callback was given, and holds the answer it is to return; the test changes
// Answer between reads.
struct DateSeen {
  int Day = 0, Month = 0, Year = 0;
  bool Answer = true;
};

// Stands in for a date conversion: any date becomes x = 1000, a value that cannot be mistaken for
// part of the token.
bool SeeDate(int day, int month, int year, float* x, void* context) {
  DateSeen* seen = static_cast<DateSeen*>(context);
  seen->Day = day;
  seen->Month = month;
  seen->Year = year;
  *x = 1000;
  return seen->Answer;
}

TEST_F(GimFiles, DateTokensGoThroughTheRule) {
  DateSeen seen;
  GimDateRule rule;
  rule.Convert = SeeDate;
  rule.Context = &seen;
  // The first number is the day and the second the month, so 12/05 arrives as 12 and 5.
  const std::string path = Folder.Write("d.txt", "12/05/2003 7.5\n");
  ASSERT_TRUE(GimReadCurve(path.c_str(), R.R, rule));
  EXPECT_EQ(seen.Day, 12);
  EXPECT_EQ(seen.Month, 5);
  EXPECT_EQ(seen.Year, 2003);
  EXPECT_EQ(Xs(), std::vector<float>{1000});
  EXPECT_EQ(Ys(), std::vector<float>{7.5f});
  // Overwrites d.txt, the file that path names, so the two failing reads below see this token. A
  // date without a year reaches the callback with year 0, replacing the 2003 recorded before.
  GimReadCurve(Folder.Write("d.txt", "3/4 1\n").c_str(), R.R, rule);
  EXPECT_EQ(seen.Year, 0);
  // A callback that answers false fails the read, and so does a date token under the default rule.
  seen.Answer = false;
  EXPECT_FALSE(GimReadCurve(path.c_str(), R.R, rule));
  EXPECT_FALSE(GimReadCurve(path.c_str(), R.R, GimDateRule()));
}

// A dot counts as the start of an extension only behind the last separator of either kind. So
// run.1/curve gets .HDR appended, while a.b.gim loses just its last part.
TEST(GimHeader, PathReplacesTheExtensionAfterEitherSeparator) {
  const struct {
    const char* data;
    const char* header;
  } cases[] = {
      {"data.txt", "data.HDR"},         {"/m/run.1/curve", "/m/run.1/curve.HDR"},
      {"c:\\m\\run.1\\curve", "c:\\m\\run.1\\curve.HDR"},
      {"/m/a.b.gim", "/m/a.b.HDR"},     {"curve", "curve.HDR"},
      {"C:\\x.d/y", "C:\\x.d/y.HDR"},   {"", ".HDR"},
  };
  for (const auto& c : cases) EXPECT_EQ(GimHeaderPath(c.data), c.header) << c.data;
}

// The line after "Comments:" wins over the file's own COMMENT, and the lines behind it are
// ignored. Where nothing follows "Comments:", the file's own comment stays.
TEST_F(GimFiles, HeaderSuppliesTheComment) {
  Folder.Write("data.HDR", "Title: run 4\r\nComments:\r\nmeasured\r\nmore\r\n");
  EXPECT_FALSE(Read("COMMENT\nfrom the file\n", "data.txt"));  // a header makes no curve of a file without points
  ASSERT_TRUE(Read("1 2\nCOMMENT\nfrom the file\n", "data.txt"));
  EXPECT_STREQ(R.R.Comment, "measured");
  Folder.Write("bare.HDR", "Comments:\nbare header\n");
  ASSERT_TRUE(Read("1 2\n", "bare"));
  EXPECT_STREQ(R.R.Comment, "bare header");
  Folder.Write("last.HDR", "Comments:\n");
  ASSERT_TRUE(Read("1 2\nCOMMENT\nown\n", "last.txt"));
  EXPECT_STREQ(R.R.Comment, "own");
}

// The comment alone of a text file keeps its line end, and a header still
// takes its place.
TEST_F(GimFiles, TextCommentAloneKeepsItsLineEnd) {
  // Both line ends come back as a single newline. A file without any comment still succeeds with
  // an empty one, and d.txt succeeds without points, which reading it as a curve would not; its
  // header text carries no line end.
  const struct {
    const char* name;
    const char* text;
    const char* comment;
  } cases[] = {
      {"a.txt", "1 2\nCOMMENT\nhello\n", "hello\n"},
      {"b.txt", "1 2\r\nCOMMENT\r\nhello\r\n", "hello\n"},
      {"c.txt", "1 2\n", ""},
      {"d.txt", "COMMENT\nhello\n", "from header"},
  };
  Folder.Write("d.HDR", "Comments:\nfrom header\n");
  for (const auto& c : cases) {
    Record r;
    ASSERT_TRUE(GimReadComment(Folder.Write(c.name, c.text).c_str(), r.R)) << c.name;
    EXPECT_STREQ(r.R.Comment, c.comment) << c.name;
  }
  Record r;
  // A control byte is refused here as it is by the curve reader.
  EXPECT_FALSE(GimReadComment(Folder.Write("e.txt", "\x02").c_str(), r.R));
}

TEST_F(GimFiles, WriteIntoAMissingFolderLeavesNoFile) {
  // A valid one-point curve, so that the failure can only come from the path.
  ASSERT_TRUE(GimAllocate(R.R, 1));
  const std::string path = Folder.Path("missing/out.gim");
  EXPECT_FALSE(GimWriteBinary(R.R, path.c_str()));
  EXPECT_FALSE(ScratchFolder::Exists(path));
}

}  // namespace
