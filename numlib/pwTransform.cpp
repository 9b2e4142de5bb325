// Coordinate transforms: composition, inversion, the rigid fit and the byte
// images.
#include "pwTransform.h"

#include <math.h>
#include <string.h>

#include "pwException.h"

namespace {

// memcpy lets p have any alignment; the bytes are in the machine's own order.
void PutDouble(unsigned char* p, double v) { memcpy(p, &v, 8); }
double GetDouble(const unsigned char* p) {
  double v;
  memcpy(&v, p, 8);
  return v;
}

}  // namespace

// ---- plane

pwTransformCoord2D::pwTransformCoord2D() : Shift(0, 0) { Matrix.MakeE(); }

// A shift applied last leaves the matrix alone: (M p + s) + v = M p + (s + v).
void pwTransformCoord2D::AddShift(const pwVec2& v) { Shift += v; }

// Multiplies row i of the matrix and component i of the shift by the same factor, since scaling
// acts on the finished image point. A shift of (1, 2) scaled by (3, 4) becomes (3, 8).
void pwTransformCoord2D::AddScale(const pwVec2& k) {
  Shift.x *= k.x;
  Shift.y *= k.y;
  Matrix(0, 0) *= k.x;
  Matrix(0, 1) *= k.x;
  Matrix(1, 0) *= k.y;
  Matrix(1, 1) *= k.y;
}

void pwTransformCoord2D::AddScale(const pwVec2& k, const pwVec2& centre) {
  // Copied because centre may be the reference that GetShift returns, which the first AddShift
  // changes. The three steps keep the centre fixed: c goes to 0, stays 0 under the scaling, and
  // returns to c.
  pwVec2 c = centre;
  AddShift(-c);
  AddScale(k);
  AddShift(c);
}

void pwTransformCoord2D::AddMatrix(const pwMatrix2x2& a) {
  // Copied because a may be this transform's own matrix; the assignment to Matrix would then
  // change the factor that the shift still needs.
  pwMatrix2x2 step = a;
  Matrix = step * Matrix;
  Shift = step * Shift;
}

void pwTransformCoord2D::AddTurn(double a) {
  pwMatrix2x2 turn;
  turn.SetTurn(a);
  AddMatrix(turn);
}

void pwTransformCoord2D::AddTurn(double a, const pwVec2& centre) {
  pwVec2 c = centre;
  AddShift(-c);
  AddTurn(a);
  AddShift(c);
}

pwVec2 pwTransformCoord2D::GetOldScale(pwVec2 k) const {
  // Column j of the matrix is the image of old axis j, and k weights its rows. For a matrix
  // diag(2, 3) and k = (10, 1) the result is (20, 3).
  double a = k.x * Matrix(0, 0), b = k.y * Matrix(1, 0);
  double c = k.x * Matrix(0, 1), d = k.y * Matrix(1, 1);
  return pwVec2(sqrt(a * a + b * b), sqrt(c * c + d * d));
}

pwVec2 pwTransformCoord2D::GetNewScale(const pwVec2& k) const { return Inverse().GetOldScale(k); }

pwTransformCoord2D pwTransformCoord2D::Inverse() const {
  // Taken first, so a singular matrix throws before the result is built. The steps then follow p
  // -> M^-1 (p - s): with M = 2E and s = (4, 0) the shift becomes (-4, 0), then (-2, 0), and the
  // image (6, 0) of (1, 0) returns to (1, 0).
  pwMatrix2x2 inverse = Matrix.Inverse();
  pwTransformCoord2D r;
  r.AddShift(-Shift);
  r.AddMatrix(inverse);
  return r;
}

pwTransformCoord2D pwTransformCoord2D::operator*(const pwTransformCoord2D& b) const {
  // Starts from b and applies this transform's matrix, then its shift, giving M (Mb p + sb) + s.
  // The product works on a copy, so neither operand changes.
  pwTransformCoord2D r = b;
  r.AddMatrix(Matrix);
  r.AddShift(Shift);
  return r;
}

void pwTransformCoord2D::MakeRotateShiftFromEquations(const pwSimpleArray<pwVec2>& from,
                                                       const pwSimpleArray<pwVec2>& to) {
  int n = from.size();
  if (n != to.size()) throw BadParameters("pwTransformCoord2D::MakeFromEquations: different number");
  // Sums for the means and for the mean cross and dot products of the pairs. One pass is enough,
  // because the means can be taken out of the products afterwards.
  double px = 0, py = 0, qx = 0, qy = 0, cross = 0, dot = 0;
  for (int i = 0; i < n; ++i) {
    const pwVec2 &p = from[i], &q = to[i];
    px += p.x;
    py += p.y;
    qx += q.x;
    qy += q.y;
    cross += p.y * q.x - p.x * q.y;
    dot += p.x * q.x + p.y * q.y;
  }
  px /= n;
  py /= n;
  qx /= n;
  qy /= n;
  cross /= n;
  dot /= n;
  // L and F are the centred cross and dot products with reversed sign. For (0,0), (2,0) onto
  // (0,0), (0,2) the means are (1, 0) and (0, 1), cross is -2 and dot is 0, so L = -1 and F = 0.
  double L = qy * px - py * qx + cross;
  double F = qy * py + px * qx - dot;
  double m = sqrt(L * L + F * F);
  pwVec2 pMean(px, py), qMean(qx, qy);
  pwTransformCoord2D candidate[2];
  pwMatrix2x2 turn;
  // Dividing by m makes this a pure turn, with cosine F / m and sine L / m. In the example above
  // it is the quarter turn clockwise.
  turn(0, 0) = F / m;
  turn(0, 1) = -L / m;
  turn(1, 0) = L / m;
  turn(1, 1) = F / m;
  for (int c = 0; c < 2; ++c) {
    // The error is stationary at two turns half a revolution apart, so the second candidate is the
    // first with its sign reversed. In the example that is the counter-clockwise quarter turn, the
    // wanted one.
    if (c == 1)
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) turn(i, j) = -turn(i, j);
    candidate[c].Matrix = turn;
    // For a given turn the best shift carries the mean of `from` onto the mean of `to`.
    candidate[c].Shift = qMean - turn * pMean;
  }
  // The summed squared distances tell the better fit from the worse one: 8 against 0 in the
  // example. A tie keeps the first candidate.
  double error[2] = {0, 0};
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < n; ++i) {
      pwVec2 d = candidate[c].Transform(from[i]) - to[i];
      error[c] += d.ScalarMul();
    }
  *this = error[1] < error[0] ? candidate[1] : candidate[0];
}

pwRect<pwVec2> pwTransformCoord2D::TransformRect(const pwRect<pwVec2>& r) const {
  // All four corners are needed, since under a turn any of them can become an extreme. The unit
  // square turned by 45 degrees has the box from about (-0.707, 0) to (0.707, 1.414), and each
  // corner touches one side.
  pwVec2 corners[4] = {Transform(pwVec2(r.minCorner.x, r.minCorner.y)),
                       Transform(pwVec2(r.minCorner.x, r.maxCorner.y)),
                       Transform(pwVec2(r.maxCorner.x, r.minCorner.y)),
                       Transform(pwVec2(r.maxCorner.x, r.maxCorner.y))};
  pwRect<pwVec2> box(corners[0], corners[0]);
  for (int i = 1; i < 4; ++i) {
    box.minCorner = box.minCorner.Min(corners[i]);
    box.maxCorner = box.maxCorner.Max(corners[i]);
  }
  return box;
}

// The matrix fills bytes 0 to 31 and the shift 32 to 47; the caller provides room for all 48.
int pwTransformCoord2D::ToMem(unsigned char* p) const {
  pwToMem(p, Matrix);
  pwToMem(p + 32, Shift);
  return 48;
}

// Takes no byte count, so the caller must guarantee 48 readable bytes.
int pwTransformCoord2D::FromMem(unsigned char* p) { return FromMem(p, 48); }

int pwTransformCoord2D::FromMem(const unsigned char* p, int available) {
  // Checked before the first member is written, which is what leaves the transform as it was on a
  // throw.
  if (available < 48) throw BadParameters("pwTransformCoord2D::FromMem : image exceeds the buffer");
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) Matrix(i, j) = GetDouble(p + 16 * i + 8 * j);
  Shift = pwVec2(GetDouble(p + 32), GetDouble(p + 40));
  return 48;
}

int pwMemSize(const pwTransformCoord2D& t) { return t.MemSize(); }
int pwToMem(unsigned char* p, const pwTransformCoord2D& t) { return t.ToMem(p); }
int pwFromMem(unsigned char* p, pwTransformCoord2D& t) { return t.FromMem(p); }

// ---- space

pwTransformCoord3D::pwTransformCoord3D() : Shift(0, 0, 0) { Matrix.MakeE(); }

void pwTransformCoord3D::AddShift(const Vec3& v) { Shift += v; }

// Row i and Shift[i] share the factor k[i], as in the plane.
void pwTransformCoord3D::AddScale(const Vec3& k) {
  for (int i = 0; i < 3; ++i) {
    Shift[i] *= k[i];
    for (int j = 0; j < 3; ++j) Matrix(i, j) *= k[i];
  }
}

void pwTransformCoord3D::AddScale(const Vec3& k, const Vec3& centre) {
  // The copy guards against centre being this transform's own shift, as in the plane.
  Vec3 c = centre;
  AddShift(-c);
  AddScale(k);
  AddShift(c);
}

void pwTransformCoord3D::AddMatrix(const Mat3& a) {
  // The copy keeps the factor intact if a is this transform's own matrix.
  Mat3 step = a;
  Matrix = step * Matrix;
  Shift = step * Shift;
}

void pwTransformCoord3D::AddTurn(double a, double b, double c) {
  Mat3 turn;
  turn.SetTurn(a, b, c);
  AddMatrix(turn);
}

void pwTransformCoord3D::AddTurn(double a, double b, double c, const Vec3& centre) {
  // Named k because c is already the angle about z.
  Vec3 k = centre;
  AddShift(-k);
  AddTurn(a, b, c);
  AddShift(k);
}

void pwTransformCoord3D::AddTurn(double angle, const Vec3& axis) {
  Mat3 turn;
  turn.SetTurn(angle, axis);
  AddMatrix(turn);
}

void pwTransformCoord3D::AddTurn(const Vec3& from, const Vec3& to) {
  Mat3 turn;
  turn.SetTurn(from, to);
  AddMatrix(turn);
}

pwTransformCoord3D::Vec3 pwTransformCoord3D::GetOldScale(const Vec3& k) const {
  Vec3 r;
  for (int j = 0; j < 3; ++j) {
    // Column j is the image of old axis j, each component weighted by k; its length is the scale
    // along that axis.
    Vec3 column(k.x * Matrix(0, j), k.y * Matrix(1, j), k.z * Matrix(2, j));
    r[j] = column.Norm();
  }
  return r;
}

pwTransformCoord3D::Vec3 pwTransformCoord3D::GetNewScale(const Vec3& k) const { return Inverse().GetOldScale(k); }

pwTransformCoord3D pwTransformCoord3D::Inverse() const {
  Mat3 inverse = Matrix.Inverse();
  pwTransformCoord3D r;
  r.AddShift(-Shift);
  r.AddMatrix(inverse);
  return r;
}

pwTransformCoord3D pwTransformCoord3D::operator*(const pwTransformCoord3D& b) const {
  pwTransformCoord3D r = b;
  r.AddMatrix(Matrix);
  r.AddShift(Shift);
  return r;
}

int pwTransformCoord3D::ToMem(unsigned char* p) const {
  // Element (i, j) lies at byte 24 * i + 8 * j, so (1, 2) is at 40; the shift follows the nine
  // elements at byte 72.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) PutDouble(p + 24 * i + 8 * j, Matrix(i, j));
  for (int i = 0; i < 3; ++i) PutDouble(p + 72 + 8 * i, Shift[i]);
  return 96;
}

int pwTransformCoord3D::FromMem(unsigned char* p) { return FromMem(p, 96); }

int pwTransformCoord3D::FromMem(const unsigned char* p, int available) {
  if (available < 96) throw BadParameters("pwTransformCoord3D::FromMem : image exceeds the buffer");
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Matrix(i, j) = GetDouble(p + 24 * i + 8 * j);
  for (int i = 0; i < 3; ++i) Shift[i] = GetDouble(p + 72 + 8 * i);
  return 96;
}

int pwMemSize(const pwTransformCoord3D& t) { return t.MemSize(); }
int pwToMem(unsigned char* p, const pwTransformCoord3D& t) { return t.ToMem(p); }
int pwFromMem(unsigned char* p, pwTransformCoord3D& t) { return t.FromMem(p); }

// ---- N dimensions

pwTransformCoord::pwTransformCoord(const pwColumnVector<double>& shift, const pwColumnVector<double>& dir, int axis)
    : Shift(shift), Matrix(shift.Len(), shift.Len()) {
  // The members are already built here: Shift holds the argument's storage and Matrix has its n x
  // n size. Only n = 2 goes on, because the turn below is a plane one.
  if (shift.Len() != 2) throw BadParameters("pwTransformCoord : must be dimention equal two.");
  pwVec2 d(dir);
  pwMatrix2x2 turn;
  turn.SetTurn(d, axis);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) Matrix(i, j) = turn(i, j);
}

pwTransformCoord& pwTransformCoord::operator=(const pwTransformCoord& t) {
  Shift = t.Shift;
  Matrix = t.Matrix;
  return *this;
}

pwTransformCoord::~pwTransformCoord() {}

pwColumnVector<double> pwTransformCoord::GetCoord(const pwColumnVector<double>& x) const {
  return Matrix * x + Shift;
}

pwColumnVector<double> pwTransformCoord::GetScale(const pwVector<double>& k) const {
  int n = Shift.Len();
  pwColumnVector<double> r;
  // An empty transform returns an empty result without looking at k, as the length check sits
  // inside the loop.
  if (n == 0) return r;
  r.Set(n);
  for (int i = 0; i < n; ++i) {
    if (k.Len() != Matrix.ColumnLen()) throw BadParameters("different length.");
    double sum = 0;
    for (int j = 0; j < Matrix.ColumnLen(); ++j) {
      // Column i of the matrix weighted by k, the N-dimensional counterpart of GetOldScale.
      double w = Matrix(j, i) * k[j];
      sum += w * w;
    }
    r[i] = sqrt(sum);
  }
  return r;
}
