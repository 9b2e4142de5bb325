/*
 * Carries out the plane vector's and matrix's out-of-line work: signs, memory images, turns,
 * arithmetic and inversion. The turns by angle and by direction both come down to a cosine and a
 * sine that SetCosSin lays out. The value-returning sum and difference run the compound operators
 * on a copy, so their operands stay unchanged.
 */
#include "pwFixed2.h"

#include <string.h>

#include "pwException.h"

// Negative zero gives 0; a NaN fails both comparisons and gives 1.
static double Sign(double d) { return d < 0.0 ? -1.0 : (d == 0.0 ? 0.0 : 1.0); }

pwVec2 pwSgn(const pwVec2& v) { return pwVec2(Sign(v.x), Sign(v.y)); }

// The machine is little-endian, so a double's memory is its image.
int pwToMem(unsigned char* buffer, const pwVec2& v) {
  memcpy(buffer, &v.x, 8);
  memcpy(buffer + 8, &v.y, 8);
  return 16;
}

int pwFromMem(unsigned char* buffer, pwVec2& v) {
  memcpy(&v.x, buffer, 8);
  memcpy(&v.y, buffer + 8, 8);
  return 16;
}

int pwToMem(unsigned char* buffer, const pwMatrix2x2& m) {
  for (int k = 0; k < 4; ++k) memcpy(buffer + 8 * k, &m(k / 2, k % 2), 8);
  return 32;
}

int pwFromMem(unsigned char* buffer, pwMatrix2x2& m) {
  for (int k = 0; k < 4; ++k) memcpy(&m(k / 2, k % 2), buffer + 8 * k, 8);
  return 32;
}

// The turn with the given cosine and sine.
static void SetCosSin(pwMatrix2x2& m, double c, double s) {
  m(0, 0) = c;
  m(0, 1) = -s;
  m(1, 0) = s;
  m(1, 1) = c;
}

void pwMatrix2x2::SetTurn(double angle) { SetCosSin(*this, cos(angle), sin(angle)); }

// Dot and cross product over the product of the lengths give cosine and sine, so no angle is
// computed. For u = (1, 0) and v = (0, 2), d = 2, the cosine is 0 and the sine 1: a quarter turn
// counter-clockwise.
void pwMatrix2x2::SetTurn(const pwVec2& u, const pwVec2& v) {
  double d = u.Norm() * v.Norm();
  SetCosSin(*this, (u.x * v.x + u.y * v.y) / d, (u.x * v.y - u.y * v.x) / d);
}

void pwMatrix2x2::SetTurn(const pwVec2& v, int axis) { SetTurn(axis == 0 ? pwVec2(1.0, 0.0) : pwVec2(0.0, 1.0), v); }

pwMatrix2x2& pwMatrix2x2::operator+=(const pwMatrix2x2& b) {
  for (int k = 0; k < 4; ++k) e[k] += b.e[k];
  return *this;
}

pwMatrix2x2& pwMatrix2x2::operator-=(const pwMatrix2x2& b) {
  for (int k = 0; k < 4; ++k) e[k] -= b.e[k];
  return *this;
}

pwMatrix2x2 pwMatrix2x2::operator+(const pwMatrix2x2& b) const {
  pwMatrix2x2 r(*this);
  return r += b;
}

pwMatrix2x2 pwMatrix2x2::operator-(const pwMatrix2x2& b) const {
  pwMatrix2x2 r(*this);
  return r -= b;
}

pwMatrix2x2 pwMatrix2x2::operator*(const pwMatrix2x2& b) const {
  pwMatrix2x2 r;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) r(i, j) = (*this)(i, 0) * b(0, j) + (*this)(i, 1) * b(1, j);
  return r;
}

pwMatrix2x2 pwMatrix2x2::Inverse() const {
  double det = Det();
  // Written so that a determinant that is not a number is refused too.
  if (!(fabs(det) >= 1e-60)) throw BadParameters("pwMatrix2x2::Inverse : det = 0 ");
  // Swapped diagonal and negated off-diagonal, over det: rows (2, 1), (1, 1) have det 1 and give
  // (1, -1), (-1, 2).
  pwMatrix2x2 r;
  r(0, 0) = e[3] / det;
  r(0, 1) = -e[1] / det;
  r(1, 0) = -e[2] / det;
  r(1, 1) = e[0] / det;
  return r;
}

void pwMatrix2x2::MakeE() {
  e[0] = e[3] = 1.0;
  e[1] = e[2] = 0.0;
}

void pwMatrix2x2::MakeNull() {
  for (double& d : e) d = 0.0;
}
