/*
 * Converts script vectors into flat float lists. Each list reader resolves its argument through
 * FollowedValue, takes the element count, lets element 0 choose the form, and sizes the result
 * before writing into it. Records go through ReadRecord, plain numbers through the element's own
 * conversion.
 */
#include "VectorReaders.h"

#include "PrimitiveGeometry.h"
#include "Token.h"

namespace render3d {

namespace {

// Element 0 having one of these four types selects a flat or packed form; with other types the
// readers go on to ReadRecord.
bool IsPlainNumber(const Variable& v) {
  const uint16_t t = v.GetType();
  return t == ZV_CHAR || t == ZV_INT || t == ZV_FLOAT || t == ZV_DOUBLE;
}

// Three values of one record element: elements 0 to 2 of a Vector value,
// otherwise the members named by the three IDs.
void ReadRecord(Variable& element, const uint16_t ids[3], float* out) {
  // Tested for each element, so one list may mix Vector values with instances.
  if (element.GetType() == ZV_VECTOR) {
    for (int k = 0; k < 3; ++k) out[k] = element[k].GetFloatNumb();
  } else {
    for (int k = 0; k < 3; ++k) out[k] = element(ids[k]).GetFloatNumb();
  }
}

}  // namespace

Variable& FollowedValue(Variable& value) {
  Variable* followed = value.FollowIndirect();
  return followed ? *followed : value;
}

int32_t VectorCount(Variable& value) {
  Variable& v = FollowedValue(value);
  if (!v.IsVector()) return 0;
  const int32_t n = v.GetDim();
  return n > 0 ? n : 0;
}

FloatTriples ReadPoints(Variable& vector) {
  FloatTriples list;
  Variable& v = FollowedValue(vector);
  const int32_t count = VectorCount(v);
  const bool flat = IsPlainNumber(v[0]);
  if (flat) {
    // Integer division drops an incomplete last point: 7 numbers give Count 2 and 6 floats.
    list.Count = count / 3;
    list.Values.resize(static_cast<size_t>(list.Count) * 3);
    for (int32_t i = 0; i < list.Count * 3; ++i) list.Values[i] = v[i].GetFloatNumb();
    return list;
  }
  const uint16_t ids[3] = {Token::GetNameID("x"), Token::GetNameID("y"), Token::GetNameID("z")};
  list.Count = count;
  list.Values.resize(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) ReadRecord(v[i], ids, &list.Values[static_cast<size_t>(i) * 3]);
  return list;
}

FloatTriples ReadColours(Variable& vector, int32_t pointsToMatch) {
  FloatTriples list;
  Variable& v = FollowedValue(vector);
  const int32_t count = VectorCount(v);
  const bool numbers = IsPlainNumber(v[0]);
  // This test has to come before the triples: 3 numbers for 3 points are three packed colours,
  // while 3 numbers for 1 point are a single triple.
  if (numbers && count == pointsToMatch) {
    list.Count = count;
    list.Values.resize(static_cast<size_t>(count) * 3);
    for (int32_t i = 0; i < count; ++i) {
      UnpackColor(static_cast<uint32_t>(v[i].GetLongNumb()), &list.Values[static_cast<size_t>(i) * 3]);
    }
    return list;
  }
  if (numbers) {
    list.Count = count / 3;
    list.Values.resize(static_cast<size_t>(list.Count) * 3);
    for (int32_t i = 0; i < list.Count * 3; ++i) list.Values[i] = v[i].GetFloatNumb();
    return list;
  }
  const uint16_t ids[3] = {Token::GetNameID("Red"), Token::GetNameID("Green"), Token::GetNameID("Blue")};
  list.Count = count;
  list.Values.resize(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) ReadRecord(v[i], ids, &list.Values[static_cast<size_t>(i) * 3]);
  return list;
}

std::vector<float> ReadNumbers(Variable& vector, int32_t count) {
  Variable& v = FollowedValue(vector);
  // A zero or negative count gives an empty list and no element is read.
  std::vector<float> numbers(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) numbers[i] = v[i].GetFloatNumb();
  return numbers;
}

}  // namespace render3d
