// LUT3 and LUTC3: constructors, the conversions between the two classes,
// element access, the single-value look-ups and the gray-scale test.
#include "LutColour.h"
#include "LutHandlers.h"

namespace {

// Vector i of a constructor's arguments and its dimension.
int32_t DimOf(VarRegister* args, int i) { return Arg(args, i).GetDim(); }

// The caller must already have matched n to the vector's dimension and to the room at `to`;
// neither is tested here.
void FillFrom(uint8_t* to, Variable& values, int32_t n) {
  for (int32_t i = 0; i < n; ++i) to[i] = values[i].GetCharNumb();
}

// The sum table a LUT3 gets when none is given: entry j = 256 j / 3n.
void FillDefaultSum(const Lut3View& t) {
  // With N = 256 there are 768 entries: j = 3 gives 1 and j = 767 gives 255, so the quotient stays
  // within a byte. The 64-bit product keeps 256 j from overflowing for large tables.
  for (int32_t j = 0; j < 3 * t.N; ++j) t.Sum[j] = static_cast<uint8_t>(256LL * j / (3LL * t.N));
}

// The size argument of "(int)" (256 without it); a negative one is refused.
bool LevelsArgument(VarRegister* args, int count, const char* signature, int32_t* n) {
  *n = count >= 2 ? Arg(args, 0).GetLongNumb() : 256;
  if (*n < 0) {
    ZelkError(ERR_WRONG_PARAMETERS, const_cast<char*>(signature));
    return false;
  }
  return true;
}

// A table index i + k * part inside an image of `length` bytes, or -1
// after VALUE_OUT_OF_RANGE without text.
int32_t ItemIndex(VarRegister* args, int32_t part, int32_t length) {
  // Argument 0 is the part k and argument 1 the position i. The sum is formed in 64 bits so that
  // large script values cannot wrap into the valid range. Only the sum is tested: with part = 256,
  // k = 0 and i = 300 address byte 300, which is entry 44 of part 1.
  int64_t index = static_cast<int64_t>(Arg(args, 1).GetLongNumb()) +
                  static_cast<int64_t>(Arg(args, 0).GetLongNumb()) * part;
  if (index < 0 || index >= length) {
    ReportLutError(VALUE_OUT_OF_RANGE, nullptr);
    return -1;
  }
  return static_cast<int32_t>(index);
}

// Shared by both GetTable handlers. A k outside 0..3 is refused before `from` is used, and a table
// without an image returns zero bytes rather than an offset from null.
void ReturnPart(VarRegister& result, const Image& image, int32_t k, int32_t from, int32_t n) {
  if (k < 0 || k > 3) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  ReturnBytes(result, image.At ? image.At + from : nullptr, image.At ? n : 0);
}

}  // namespace

// ---- LUT3

LUT_HANDLER(Lut3Sized) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  // BaseLine is reset before the size is examined, so a refused size still leaves it at 0, while
  // the image is not resized.
  SetBaseLine(object, 0);
  int32_t n;
  if (!LevelsArgument(args, count, "LUT3::LUT3(int): negative size", &n)) return;
  // A level takes six bytes: one each in red, green and blue, and three in the sum table. The test
  // keeps 6 * n inside an int32_t.
  if (n > INT32_MAX / 6) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  Lut3View t = Lut3Of(ResizeImage(object, 6 * n));
  // For n = 256 the ramp is the identity; for n = 4 it is 0, 64, 128, 192. Since i stays below n,
  // the value cannot exceed 255.
  for (int32_t i = 0; i < t.N; ++i) t.Red[i] = t.Green[i] = t.Blue[i] = static_cast<uint8_t>(256LL * i / n);
  FillDefaultSum(t);
}

// Three vectors (the colour tables) or four (and the sum table).
LUT_HANDLER(Lut3FromVectors) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  SetBaseLine(object, 0);
  // The count includes the object's own register, so four vectors arrive as five registers.
  bool withSum = count >= 5;
  int32_t n = DimOf(args, 0);
  // All dimensions are compared before the image is resized, so a mismatch leaves the old image in
  // place. The sum vector needs three entries per level, because it is indexed by a sum of three
  // channels.
  if (DimOf(args, 1) != n || DimOf(args, 2) != n || (withSum && DimOf(args, 3) != 3 * n) || n > INT32_MAX / 6) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  Lut3View t = Lut3Of(ResizeImage(object, 6 * n));
  if (!t.Red) return;
  FillFrom(t.Red, Arg(args, 0), n);
  FillFrom(t.Green, Arg(args, 1), n);
  FillFrom(t.Blue, Arg(args, 2), n);
  if (withSum)
    FillFrom(t.Sum, Arg(args, 3), 3 * n);
  else
    FillDefaultSum(t);
}

LUT_HANDLER(Lut3FromLutC3) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  Variable& source = Arg(args, 0);
  // Converting an object from itself is skipped, because resizing the target would destroy the
  // source's image before it is read.
  if (!ImageOf(source).At || &object == &source) return;
  CopyBaseLine(object, source);
  // Four parts of equal length, then three entries per level: an image of 3072 bytes has 768
  // entries and gives 256 levels. Entries left over after the division are dropped.
  int32_t n = ImageOf(source).Len / 4 / 3;
  Lut3View t = Lut3Of(ResizeImage(object, 6 * n));
  LutC3View s = LutC3Of(ImageOf(source));
  if (!t.Red || !s.Red) return;
  for (int32_t j = 0; j < n; ++j) {
    // Level j is read from entry 3j, the one LutC3VoxelNumber uses for the value j when BaseLine
    // is 0. A nonzero gray goes to all three channels; otherwise the entry's colour is taken.
    int32_t k = 3 * j;
    if (s.Gray[k]) {
      t.Red[j] = t.Green[j] = t.Blue[j] = s.Gray[k];
    } else {
      t.Red[j] = s.Red[k];
      t.Green[j] = s.Green[k];
      t.Blue[j] = s.Blue[k];
    }
  }
  // Both tables have one entry per channel sum here, so the sum table is filled one for one,
  // without the step of 3 used above.
  for (int32_t k = 0; k < 3 * n; ++k) t.Sum[k] = s.EffectiveGray(k);
}

LUT_HANDLER(Lut3GetTable) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  int32_t k = Arg(args, 0).GetLongNumb();
  int32_t n = image.Len / 6;
  // Part 3 is the sum table, three times as long as a colour part, so it gets its own offset and
  // length. In an image of 1536 bytes the colour parts start at 0, 256 and 512, and the sum table
  // covers 768 to 1535.
  if (k == 3)
    ReturnPart(result, image, k, image.Len / 2, image.Len - image.Len / 2);
  else
    ReturnPart(result, image, k, k * n, n);
}

LUT_HANDLER(Lut3SetItem) {
  (void)result;
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  // The stride is one colour part for every k. The sum table begins at k = 3, and its i may run on
  // to three times the stride: with 256 levels, k = 3 and i = 767 reach byte 1535.
  int32_t index = ItemIndex(args, image.Len / 6, image.Len);
  if (index >= 0) image.At[index] = Arg(args, 2).GetCharNumb();
}

LUT_HANDLER(Lut3GetItem) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  int32_t index = ItemIndex(args, image.Len / 6, image.Len);
  if (index >= 0) ReturnChar(result, image.At[index]);
}

// The index is tested like every other look-up's: outside the n levels it
// is reported with the number, and nothing is read.
LUT_HANDLER(Lut3VoxelNumber) {
  Variable& object = TableObject(args, count);
  int32_t number = Arg(args, 0).GetLongNumb();
  // Added in 64 bits, so a large number plus BaseLine is reported as out of range instead of
  // overflowing.
  int64_t index = static_cast<int64_t>(number) + BaseLineOf(object);
  Lut3View t = Lut3Of(ImageOf(object));
  if (!t.Red) return;
  if (index < 0 || index >= t.N) {
    char text[256];
    snprintf(text, sizeof text, kPixelText, static_cast<int>(index), static_cast<unsigned>(number));
    ReportLutError(VALUE_OUT_OF_RANGE, text);
    return;
  }
  ReturnColour(result, context, t.Red[index], t.Green[index], t.Blue[index]);
}

// Each channel level indexes its own table; a table of fewer than 256
// levels reports a level beyond it with the colour word.
LUT_HANDLER(Lut3VoxelColour) {
  Variable& object = TableObject(args, count);
  uint32_t word = static_cast<uint32_t>(Arg(args, 0)("clrf").GetLongNumb());
  // Red is the low byte: the word 0x00C08040 gives r = 64, g = 128, b = 192. BaseLine is not added
  // here, unlike in Lut3VoxelNumber.
  int32_t r = word & 0xff, g = (word >> 8) & 0xff, b = (word >> 16) & 0xff;
  Lut3View t = Lut3Of(ImageOf(object));
  if (!t.Red) return;
  if (r >= t.N || g >= t.N || b >= t.N) {
    char text[256];
    snprintf(text, sizeof text, kWordText, static_cast<int>(r + g + b), word, static_cast<int>(r),
             static_cast<int>(g), static_cast<int>(b));
    ReportLutError(VALUE_OUT_OF_RANGE, text);
    return;
  }
  ReturnColour(result, context, t.Red[r], t.Green[g], t.Blue[b]);
}

// Only the three colour tables are compared; the sum table has no say. The scan ends at the first
// coloured level, a table with no levels counts as gray, and without an image the result is not
// set.
LUT_HANDLER(Lut3IsGrayScale) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  if (!image.At) return;
  Lut3View t = Lut3Of(image);
  bool gray = true;
  for (int32_t i = 0; i < t.N && gray; ++i) gray = t.Red[i] == t.Green[i] && t.Green[i] == t.Blue[i];
  Variable& target = ResultTarget(result);
  target.Clear();
  target.SetBool(gray ? 1 : 0);
}

// ---- LUTC3

LUT_HANDLER(LutC3Sized) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  SetBaseLine(object, 0);
  int32_t n;
  if (!LevelsArgument(args, count, "LUTC3::LUTC3(int): negative size", &n)) return;
  // Twelve bytes per level: three entries in each of four parts.
  if (n > INT32_MAX / 12) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  int32_t m = 3 * n;
  LutC3View t = LutC3Of(ResizeImage(object, 4 * m));
  for (int32_t k = 0; k < t.M; ++k) {
    t.Red[k] = t.Green[k] = t.Blue[k] = 0;
    // The ramp runs over all m entries, ending exactly at 255. With n = 256, entry 767 holds 255,
    // but the value 255 looked up through LutC3VoxelNumber reads entry 765 and gets 254.
    t.Gray[k] = static_cast<uint8_t>(m > 1 ? 255LL * k / (m - 1) : 0);
  }
}

LUT_HANDLER(LutC3FromVectors) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  SetBaseLine(object, 0);
  bool withGray = count >= 5;
  int32_t m = DimOf(args, 0);
  // Here every vector, gray included, has one element per entry, and m need not be a multiple of
  // 3.
  if (DimOf(args, 1) != m || DimOf(args, 2) != m || (withGray && DimOf(args, 3) != m) || m > INT32_MAX / 4) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  LutC3View t = LutC3Of(ResizeImage(object, 4 * m));
  if (!t.Red) return;
  FillFrom(t.Red, Arg(args, 0), m);
  FillFrom(t.Green, Arg(args, 1), m);
  FillFrom(t.Blue, Arg(args, 2), m);
  // Without a gray vector each gray is set to 0, the value LutC3FromLut3 also stores for a
  // coloured level.
  if (withGray)
    FillFrom(t.Gray, Arg(args, 3), m);
  else
    for (int32_t k = 0; k < m; ++k) t.Gray[k] = 0;
}

LUT_HANDLER(LutC3FromLut3) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  Variable& source = Arg(args, 0);
  if (!ImageOf(source).At || &object == &source) return;
  CopyBaseLine(object, source);
  int32_t n = ImageOf(source).Len / 6;
  int32_t m = 3 * n;
  LutC3View t = LutC3Of(ResizeImage(object, 4 * m));
  Lut3View s = Lut3Of(ImageOf(source));
  if (!t.Red || !s.Red) return;
  for (int32_t k = 0; k < m; ++k) {
    // Each level fills three consecutive entries: level 5 goes to entries 15, 16 and 17.
    // Lut3FromLutC3 reads entry 3j, so it finds level j again. The source's sum table is not
    // consulted.
    int32_t j = k / 3;
    // Equal channels become a gray entry with its colours zeroed; anything else keeps its colour
    // and gets gray 0. The two forms must stay exclusive, since readers choose between them by the
    // gray part.
    if (s.Red[j] == s.Green[j] && s.Green[j] == s.Blue[j]) {
      t.Red[k] = t.Green[k] = t.Blue[k] = 0;
      t.Gray[k] = s.Red[j];
    } else {
      t.Red[k] = s.Red[j];
      t.Green[k] = s.Green[j];
      t.Blue[k] = s.Blue[j];
      t.Gray[k] = 0;
    }
  }
}

LUT_HANDLER(LutC3GetTable) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  int32_t k = Arg(args, 0).GetLongNumb();
  int32_t m = image.Len / 4;
  // All four parts have the same length, so the gray part needs no special case as the sum table
  // does in Lut3GetTable.
  ReturnPart(result, image, k, k * m, m);
}

LUT_HANDLER(LutC3SetItem) {
  (void)result;
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  int32_t index = ItemIndex(args, image.Len / 4, image.Len);
  if (index >= 0) image.At[index] = Arg(args, 2).GetCharNumb();
}

LUT_HANDLER(LutC3GetItem) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  int32_t index = ItemIndex(args, image.Len / 4, image.Len);
  if (index >= 0) ReturnChar(result, image.At[index]);
}

LUT_HANDLER(LutC3VoxelNumber) {
  Variable& object = TableObject(args, count);
  int32_t number = Arg(args, 0).GetLongNumb();
  // The position is a channel sum, so BaseLine is tripled along with the number: 100 with a
  // BaseLine of 24 gives 372. An error reports this tripled position beside the original number.
  int64_t s = 3 * (static_cast<int64_t>(number) + BaseLineOf(object));
  LutC3View t = LutC3Of(ImageOf(object));
  if (!t.Red) return;
  if (s < 0 || s >= t.M) {
    char text[256];
    snprintf(text, sizeof text, kPixelText, static_cast<int>(s), static_cast<unsigned>(number));
    ReportLutError(VALUE_OUT_OF_RANGE, text);
    return;
  }
  if (t.IsGray(s))
    ReturnColour(result, context, t.Gray[s], t.Gray[s], t.Gray[s]);
  else
    ReturnColour(result, context, t.Red[s], t.Green[s], t.Blue[s]);
}

LUT_HANDLER(LutC3VoxelColour) {
  Variable& object = TableObject(args, count);
  uint32_t word = static_cast<uint32_t>(Arg(args, 0)("clrf").GetLongNumb());
  int32_t base = BaseLineOf(object);
  // BaseLine is added to each channel and so enters the sum three times. The word 0x102030 with a
  // BaseLine of 10 gives 58, 42 and 26, hence s = 126. The order is red, green, blue, and `out` is
  // read back in the same order below.
  int32_t in[3] = {static_cast<int32_t>(word & 0xff) + base, static_cast<int32_t>((word >> 8) & 0xff) + base,
                   static_cast<int32_t>((word >> 16) & 0xff) + base};
  int64_t s = static_cast<int64_t>(in[0]) + in[1] + in[2];
  LutC3View t = LutC3Of(ImageOf(object));
  if (!t.Red) return;
  if (s < 0 || s >= t.M) {
    char text[256];
    snprintf(text, sizeof text, kWordText, static_cast<int>(s), word, static_cast<int>(in[0]),
             static_cast<int>(in[1]), static_cast<int>(in[2]));
    ReportLutError(VALUE_OUT_OF_RANGE, text);
    return;
  }
  // A colour entry replaces the input colour outright; only a gray entry needs the shifted
  // channels, which are brought to its level.
  if (!t.IsGray(s)) {
    ReturnColour(result, context, t.Red[s], t.Green[s], t.Blue[s]);
    return;
  }
  uint8_t out[3];
  ToGrayLevel(t.M, t.Gray[s], static_cast<int32_t>(s), in, out);
  ReturnColour(result, context, out[0], out[1], out[2]);
}

LUT_HANDLER(LutC3IsGrayScale) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  if (!image.At) return;
  LutC3View t = LutC3Of(image);
  bool gray = true;
  // An entry passes if it is marked gray or if its three colours are equal, so a colour entry such
  // as 7, 7, 7 does not spoil the answer.
  for (int32_t k = 0; k < t.M && gray; ++k) gray = t.IsGray(k) || (t.Red[k] == t.Green[k] && t.Green[k] == t.Blue[k]);
  Variable& target = ResultTarget(result);
  target.Clear();
  target.SetBool(gray ? 1 : 0);
}
