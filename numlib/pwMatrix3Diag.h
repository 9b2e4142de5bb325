// pwMatrix3Diag<double>: a square tridiagonal matrix kept as its three bands,
// and the solvers of tridiagonal, five-band and cyclic systems.
//
// The matrix of size n is three pwVector<double> windows: the upper band
// (element i at line i, column i + 1; n - 1 elements), the main diagonal (n)
// and the lower band (element i at line i + 1, column i; n - 1). Everything
// else is zero and not stored. Each band follows the vector storage rules, so
// a band may be a view of another band, of a vector or of the diagonals of a
// pwMatrix (stride TabInLine + TabInColumn); copying shares the bands and
// assignment copies values. A tridiagonal system costs O(n) this way, which
// is what the cubic splines need.
//
// The solvers eliminate without exchanging lines and without testing a
// denominator: a zero one gives infinities or NaN in x, no exception. They
// never change the matrix or the right-hand side; the sweep reads all of f
// before it writes x, so x may be f. The cyclic five-band solver settles its
// last two unknowns with the Gauss solver of pwMatrix and reports a singular
// 2 x 2 system with that solver's text.
//
// Byte image: the three vector images (upper, main, lower) one after the
// other, 24n - 4 bytes. The reader that is told how many bytes it has refuses
// a cut-short image and band lengths that do not make a tridiagonal matrix
// before anything changes.
#pragma once

#include "pwExport.h"
#include "pwMatrix.h"
#include "pwVector.h"

template <class TT>
class pwMatrix3Diag;

template <>
class PW_EXPORT pwMatrix3Diag<double> {
 public:
  typedef pwVector<double> Band;
  typedef pwColumnVector<double> Column;

  // Empty: n = 0.
  pwMatrix3Diag();
  // Fresh bands of n - 1, n and n - 1 elements, values unset; n < 2 throws
  // "pwNewWithRef : n <= 0 ".
  explicit pwMatrix3Diag(int n);
  // The bands share the storage of the vectors given; lengths not tested.
  pwMatrix3Diag(const Band& up, const Band& diag, const Band& down);
  // Shares t's bands.
  pwMatrix3Diag(const pwMatrix3Diag& t);
  // Views of m's three central diagonals, n = min(lines, columns); writing
  // into the bands writes into m. A matrix without elements gives n = 0.
  explicit pwMatrix3Diag(const pwMatrix<double>& m);
  ~pwMatrix3Diag();

  // ---- storage
  pwMatrix3Diag& operator=(const pwMatrix3Diag& t);
  // Nothing when the size is n already; otherwise Set(n).
  void Init(int n);
  // Fresh bands of n - 1, n, n - 1 elements (an outer band of 0 elements is
  // empty); n <= 0 throws "pwNewWithRef : n <= 0 " before anything changes.
  void Set(int n);
  // Views of the n x n block of t whose upper left element is (first,
  // first). The block must lie within t's bands, else BadParameters and the
  // bands are left as they were.
  void Set(const pwMatrix3Diag& t, int first, int n);
  // Takes over t's bands; t is left empty.
  void Move(pwMatrix3Diag& t);
  // Each band becomes the only holder of its elements.
  void Copy();
  void Fill(const double& x);

  // ---- access
  Band& Up() { return UpBand; }
  Band& Diag() { return DiagBand; }
  Band& Down() { return DownBand; }
  const Band& Up() const { return UpBand; }
  const Band& Diag() const { return DiagBand; }
  const Band& Down() const { return DownBand; }
  int LineLen() const { return DiagBand.Len(); }
  int ColumnLen() const { return DiagBand.Len(); }
  // A stored element; pairs more than one apart throw
  // "pwMatrix3Diag: out of range". Indices are not tested otherwise.
  double& operator()(int i, int j) const;
  // The transpose as views of these bands.
  pwMatrix3Diag T() const;
  // A fresh n x n matrix, zero outside the bands.
  pwMatrix<double> GetMatrix() const;

  // ---- arithmetic; an in-place operation with a matrix whose band lengths
  // differ throws "different length." before any band changes
  pwMatrix3Diag& operator+=(const double& x);
  pwMatrix3Diag& operator-=(const double& x);
  pwMatrix3Diag& operator*=(const double& x);
  pwMatrix3Diag& operator/=(const double& x);
  pwMatrix3Diag& operator+=(const pwMatrix3Diag& t);
  pwMatrix3Diag& operator-=(const pwMatrix3Diag& t);
  pwMatrix3Diag operator+(const double& x) const;
  pwMatrix3Diag operator-(const double& x) const;
  pwMatrix3Diag operator*(const double& x) const;
  pwMatrix3Diag operator/(const double& x) const;
  pwMatrix3Diag operator-() const;
  pwMatrix3Diag operator+(const pwMatrix3Diag& t) const;
  pwMatrix3Diag operator-(const pwMatrix3Diag& t) const;
  // m + A and A - m for an n x n m ("different size." otherwise).
  pwMatrix<double> operator+(const pwMatrix<double>& m) const;
  pwMatrix<double> operator-(const pwMatrix<double>& m) const;
  // A m for m of n lines; A t for t of size n ("different size.").
  pwMatrix<double> operator*(const pwMatrix<double>& m) const;
  pwMatrix<double> operator*(const pwMatrix3Diag& t) const;
  // A v for v of n elements ("different length.").
  Column operator*(const Column& v) const;

  // ---- solvers; x gets fresh storage of n elements when its length is not n
  // A x = f by the sweep; n >= 2.
  void SolveEquationChaserMethod(Column& x, const Column& f) const;
  // A X = F column by column; X takes F's shape first.
  void SolveEquationChaserMethod(pwMatrix<double>& X, const pwMatrix<double>& F) const;
  // The five-band system with the outer bands up2 (line i, column i + 2) and
  // down2 (line i + 2, column i), n - 2 elements each; n >= 3.
  void SolveEquationFactorizeMethod(const Band& up2, const Band& down2, Column& x, const Column& f) const;
  // The cyclic tridiagonal system with A(0, n - 1) = a, A(n - 1, 0) = b; n >= 3.
  void SolveEquationCycleChaserMethod(Column& x, const Column& f, const double& a, const double& b) const;
  // The cyclic five-band system with the corners A(0, n-1) = c1,
  // A(n-1, 0) = c2, A(0, n-2) = c3, A(1, n-1) = c4, A(n-2, 0) = c5,
  // A(n-1, 1) = c6; n >= 5.
  void SolveEquationCycleFactorizeMethod(const Band& up2, const Band& down2, const double& c1, const double& c2,
                                         const double& c3, const double& c4, const double& c5, const double& c6,
                                         Column& x, const Column& f) const;

  // ---- byte image
  int MemSize() const;
  int ToMem(unsigned char* p) const;
  // Reads an image whose band lengths are trusted to be right.
  int FromMem(unsigned char* p);
  // Reads an image from the `available` bytes at p; a cut-short image, a
  // negative band length or lengths other than (n - 1, n, n - 1) throw
  // BadParameters before the matrix changes.
  int FromMem(const unsigned char* p, int available);

 private:
  // Every band's length equals t's band's, else "different length.".
  void CheckBands(const pwMatrix3Diag& t) const;

  Band UpBand;
  Band DiagBand;
  Band DownBand;
};
