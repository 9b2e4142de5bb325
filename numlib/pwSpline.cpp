// Polynomials, splines and spline curves.
#include "pwSpline.h"

#include <math.h>

#include "pwException.h"
#include "pwMatrix3Diag.h"
#include "pwNumerics.h"

// Evaluates polynomials in two coefficient forms, builds interpolating splines from them piece by
// piece, and pairs two splines over a common parameter into a plane curve. Nodes come first, from
// a constructor or Set, then a builder computes the polynomials; after that an evaluation finds
// the interval holding x and hands x to that interval's polynomial. The two cubic builders solve
// for second derivatives at the nodes and share one routine that turns them into pieces, while the
// general builder solves for the highest derivative on each interval. New pieces are assembled in
// local arrays and assigned to the spline at the end, so an exception during the solve leaves the
// old ones in place.
template class pwSimpleArray<pwPolynom<double> >;

namespace {

const char kOutOfRange[] = "pwSpline: Out of range.";
const char kConditions[] = "Invalid number of bound condition.";
const char kTooFew[] = "Spline: number of point must be >= 3";

// p (p - 1) ... (p - m + 1).
double Falling(int p, int m) {
  // This is the factor that m differentiations put in front of d^p: p = 4, m = 2 gives 4 * 3 = 12.
  // With m = 0 the product is empty and the result is 1.
  double r = 1;
  for (int i = 0; i < m; ++i) r *= p - i;
  return r;
}

double Factorial(int n) {
  double r = 1;
  for (int i = 2; i <= n; ++i) r *= i;
  return r;
}

}  // namespace

// ---- polynomials

pwPolynom<double>::pwPolynom(const pwColumnVector<double>& k, double x0, KoefType t)
    : pwColumnVector<double>(k), Type(t), X0(x0) {}

pwPolynom<double>::pwPolynom(const pwPolynom& p) : pwColumnVector<double>(p), Type(p.Type), X0(p.X0) {}

pwPolynom<double>::~pwPolynom() {}

pwPolynom<double>& pwPolynom<double>::operator=(const pwPolynom& p) {
  pwColumnVector<double>::operator=(p);
  Type = p.Type;
  X0 = p.X0;
  return *this;
}

void pwPolynom<double>::SetKoef(const pwColumnVector<double>& k, double x0, KoefType t) {
  pwColumnVector<double>::operator=(k);
  X0 = x0;
  Type = t;
}

// Horner's scheme from the highest power down. In the derivative form the factorials are built up
// by the divisions: with three coefficients r becomes c0 * d / 2 + c1, then (c0 * d / 2 + c1) * d
// / 1 + c2, which is the Taylor sum c0 * d^2 / 2 + c1 * d + c2.
double pwPolynom<double>::operator()(double x) const {
  if (Type != POWER_KOEF && Type != DERIV_KOEF) throw BadParameters("pwPolynom : wrong KoefType");
  int L = Len();
  if (L == 0) return 0;
  const pwColumnVector<double>& c = *this;
  double d = x - X0, r = c[0];
  for (int k = 1; k < L; ++k) r = Type == POWER_KOEF ? r * d + c[k] : r * d / (L - k) + c[k];
  return r;
}

double pwPolynom<double>::Derivative(double x, int m) const {
  if (m < 0) throw BadParameters("pwPolynom : negative order of derivative");
  int L = Len();
  // This also covers an empty vector, since m is at least 0 here, so c[0] below exists.
  if (m >= L) return 0;
  if (Type != POWER_KOEF && Type != DERIV_KOEF) throw BadParameters("pwPolynom : wrong KoefType");
  const pwColumnVector<double>& c = *this;
  double d = x - X0;
  if (Type == POWER_KOEF) {
    // Horner again, each coefficient scaled by its falling factor. For a cubic and m = 2 this
    // gives 6 * c0 * d + 2 * c1; the last m coefficients belong to powers that vanish, so the loop
    // stops before them.
    double r = c[0] * Falling(L - 1, m);
    for (int k = 1; k <= L - 1 - m; ++k) r = r * d + c[k] * Falling(L - 1 - k, m);
    return r;
  }
  // In the derivative form differentiating only drops the last m coefficients, so this is the
  // plain evaluation with length L - m. Four coefficients and m = 1 give c0 * d^2 / 2 + c1 * d +
  // c2.
  double r = c[0];
  for (int k = 1; k <= L - 1 - m; ++k) r = r * d / (L - m - k) + c[k];
  return r;
}

// ---- splines

namespace {

// Copied vectors can share their blocks, so copying an array alone is not enough: each element has
// to be detached, or a write through one spline could show up in another.
void DeepCopy(pwSimpleArray<pwPolynom<double> >& polynoms, pwSimpleArray<pwColumnVector<double> >& points) {
  for (int k = 0; k < polynoms.Len(); ++k) polynoms[k].Copy();
  for (int k = 0; k < points.Len(); ++k) points[k].Copy();
}

}  // namespace

pwSpline<double>::pwSpline(const pwSimpleArray<pwColumnVector<double> >& nodes) : Polynoms(nodes.Len() - 1) {
  int n = nodes.Len();
  Points.Set(n);
  for (int k = 0; k < n; ++k) {
    Points[k].Set(nodes[k].Len());
    Points[k] = nodes[k];
  }
  if (n < 3) throw BadParameters(kTooFew);
}

pwSpline<double>::pwSpline(const pwSpline& s) : Polynoms(s.Polynoms), Points(s.Points) { DeepCopy(Polynoms, Points); }

pwSpline<double>& pwSpline<double>::operator=(const pwSpline& s) {
  if (this == &s) return *this;
  // The full copy is made before anything is cleared, so if it throws this spline still has its
  // old content.
  pwSpline copy(s);
  Polynoms.Clear();
  Points.Clear();
  Polynoms = copy.Polynoms;
  Points = copy.Points;
  DeepCopy(Polynoms, Points);
  return *this;
}

pwSpline<double>::~pwSpline() {}

void pwSpline<double>::Set(const pwCurve2D& c) {
  int n = c.Len();
  if (n < 3) throw BadParameters(kTooFew);
  // The old polynomials do not fit the new nodes, so they are replaced by empty ones and a builder
  // has to run again before the spline is evaluated.
  pwSimpleArray<Polynom> polynoms(n - 1);
  pwSimpleArray<pwColumnVector<double> > points(n);
  for (int k = 0; k < n; ++k) {
    points[k].Set(2);
    points[k][0] = c[k].x;
    points[k][1] = c[k].y;
  }
  Polynoms = polynoms;
  Points = points;
  DeepCopy(Polynoms, Points);
}

void pwSpline<double>::CheckAbscissae() const {
  // Strict increase keeps every interval length positive, and the builders divide by those
  // lengths. The negated comparison also refuses NaN.
  for (int k = 0; k + 1 < Points.Len(); ++k)
    if (!(NodeX(k + 1) > NodeX(k))) throw BadParameters("pwSpline: abscissae must increase.");
}

// M holds one second derivative per node, and on each piece the second derivative runs linearly
// from M[k] to M[k + 1]. The linear coefficient c[2] is chosen so that the piece reaches the next
// node's y. With h = 1, y going from 0 to 1 and M from 0 to 6, the coefficients are 1, 0, 0, 0,
// that is d^3.
void pwSpline<double>::CubicsFromMoments(const std::vector<double>& M, pwSimpleArray<Polynom>& out) const {
  int N = Points.Len() - 1;
  out.Set(N);
  for (int k = 0; k < N; ++k) {
    double h = NodeX(k + 1) - NodeX(k);
    pwColumnVector<double> c(4);
    c[0] = (M[k + 1] - M[k]) / (6 * h);
    c[1] = M[k] * 0.5;
    c[2] = (NodeY(k + 1) - NodeY(k)) / h - h * (M[k + 1] * 0.16666666666666666 + M[k] * 0.3333333333333333);
    c[3] = NodeY(k);
    out[k].SetKoef(c, NodeX(k), Polynom::POWER_KOEF);
  }
}

int pwSpline<double>::CheckPieces(const pwSimpleArray<Polynom>& p, const pwSpline& s) {
  int N = p.Len();
  for (int k = 0; k < N; ++k) {
    // The tolerance is absolute, whatever the scale of the data. Writing the test as a negated <=
    // makes a NaN fail it.
    if (!(fabs(p[k](s.NodeX(k)) - s.NodeY(k)) <= 0.01)) return 0;
    if (!(fabs(p[k](s.NodeX(k + 1)) - s.NodeY(k + 1)) <= 0.01)) return 0;
  }
  // At inner nodes derivatives are compared up to the degree minus one, so orders 1 and 2 for
  // cubics; the highest derivative may jump from piece to piece.
  for (int k = 1; k < N; ++k)
    for (int j = 1; j <= p[k - 1].Len() - 2; ++j)
      if (!(fabs(p[k - 1].Derivative(s.NodeX(k), j) - p[k].Derivative(s.NodeX(k), j)) <= 0.01)) return 0;
  return 1;
}

void pwSpline<double>::MkSpline3(const pwSimpleArray<int>& cond, const pwMatrix<double>& values) {
  int n = Points.Len();
  if (n < 3) throw BadParameters("pwNewWithRef : n <= 0 ");
  if (cond.Len() < 2 || values.ColumnLen() < 2 || values.LineLen() < 2) throw BadParameters(kConditions);
  // Rows of cond are derivative orders and bits are ends. So {3, 0} gives both slopes, {0, 3} both
  // second derivatives, and {1, 2} the slope on the left with the second derivative on the right.
  bool firstLeft = cond[0] & 1, firstRight = cond[0] & 2, secondLeft = cond[1] & 1, secondRight = cond[1] & 2;
  // One condition at each end: two at one end would leave the other end's
  // equation unset.
  if (firstLeft + firstRight + secondLeft + secondRight != 2 || firstLeft == secondLeft)
    throw BadParameters(kConditions);
  CheckAbscissae();
  int N = n - 1;
  pwMatrix3Diag<double> a(n);
  pwColumnVector<double> r(n), m;
  // Each inner row makes the first derivative continuous at node i: (1 - lambda) * M[i-1] + 2 *
  // M[i] + lambda * M[i+1] = r[i]. Down is indexed one below its row. For nodes (0,0), (1,1),
  // (2,0) with zero second derivatives at the ends, r[1] = 3 * (-1 - 1) = -6, so M[1] = -3.
  for (int i = 1; i < N; ++i) {
    double h0 = NodeX(i) - NodeX(i - 1), h1 = NodeX(i + 1) - NodeX(i);
    double lambda = h1 / (h0 + h1);
    a.Down()[i - 1] = 1 - lambda;
    a.Diag()[i] = 2;
    a.Up()[i] = lambda;
    r[i] = 6 / (h0 + h1) * ((NodeY(i + 1) - NodeY(i)) / h1 - (NodeY(i) - NodeY(i - 1)) / h0);
  }
  double h0 = NodeX(1) - NodeX(0), hN = NodeX(N) - NodeX(N - 1);
  // A given slope is the first piece's linear coefficient set equal to the value, which rearranges
  // to 2 * M[0] + M[1] = r[0]. A given second derivative is M[0] itself, so its row has no
  // neighbour term. The right end mirrors this.
  if (firstLeft) {
    a.Diag()[0] = 2;
    a.Up()[0] = 1;
    r[0] = 6 / h0 * ((NodeY(1) - NodeY(0)) / h0 - values(0, 0));
  } else {
    a.Diag()[0] = 1;
    a.Up()[0] = 0;
    r[0] = values(1, 0);
  }
  if (firstRight) {
    a.Down()[N - 1] = 1;
    a.Diag()[N] = 2;
    r[N] = 6 / hN * (values(0, 1) - (NodeY(N) - NodeY(N - 1)) / hN);
  } else {
    a.Down()[N - 1] = 0;
    a.Diag()[N] = 1;
    r[N] = values(1, 1);
  }
  a.SolveEquationChaserMethod(m, r);
  std::vector<double> M(n);
  for (int i = 0; i < n; ++i) M[i] = m[i];
  pwSimpleArray<Polynom> pieces;
  CubicsFromMoments(M, pieces);
  // The pieces replace the spline's only when they pass the check.
  if (!CheckPieces(pieces, *this)) throw BadParameters("error in spline");
  Polynoms = pieces;
  DeepCopy(Polynoms, Points);
}

// Node N is the same point as node 0, so the unknowns are M[1] ... M[N] and the cyclic system has
// two corner entries that a tridiagonal solver cannot hold. M[N] is therefore split off: the other
// N - 1 equations are solved twice, and the last equation then yields M[N].
void pwSpline<double>::MkPeriodSpline3() {
  int n = Points.Len();
  if (n < 3) throw BadParameters("pwNewWithRef : n <= 0 ");
  int N = n - 1;
  // With two intervals the reduced system would have one row, and the two assignments to g below
  // would hit the same entry, the second erasing the first.
  if (N == 2) throw BadParameters("different size.");
  CheckAbscissae();
  // Interval N wraps round to the first one, which gives the equation at the closing node its
  // right-hand neighbour.
  auto h = [&](int i) { return i == N ? NodeX(1) - NodeX(0) : NodeX(i + 1) - NodeX(i); };
  auto y = [&](int i) { return NodeY(i); };
  std::vector<double> lambda(N + 1), mu(N + 1), d(N + 1);
  for (int i = 1; i <= N; ++i) {
    lambda[i] = h(i) / (h(i - 1) + h(i));
    mu[i] = 1 - lambda[i];
  }
  for (int i = 1; i < N; ++i) d[i] = 6 / (h(i - 1) + h(i)) * ((y(i + 1) - y(i)) / h(i) - (y(i) - y(i - 1)) / h(i - 1));
  d[N] = 6 / (h(N - 1) + h(0)) * ((y(1) - y(N)) / h(0) - (y(N) - y(N - 1)) / h(N - 1));
  int size = N - 1;
  pwMatrix3Diag<double> a(size);
  pwColumnVector<double> rhs(size), g(size), X, Y;
  for (int i = 0; i < size; ++i) {
    a.Diag()[i] = 2;
    rhs[i] = d[i + 1];
    g[i] = 0;
  }
  // Row i of the reduced system belongs to node i + 1, hence the shifted indices; Down()[i] sits
  // in row i + 1 and so takes the value of node i + 2.
  for (int i = 0; i < size - 1; ++i) {
    a.Up()[i] = lambda[i + 1];
    a.Down()[i] = mu[i + 2];
  }
  // g collects the coefficients of M[N] in the reduced equations: node 1 sees it as its left
  // neighbour, node N - 1 as its right one.
  g[0] = mu[1];
  g[size - 1] = lambda[N - 1];
  a.SolveEquationChaserMethod(X, rhs);
  a.SolveEquationChaserMethod(Y, g);
  std::vector<double> M(n);
  // X solves the system for the data and Y for g, so M[i] = X[i-1] - Y[i-1] * M[N]. Putting that
  // into the equation of node N, with neighbours N - 1 and 1, leaves M[N] as the only unknown.
  M[N] = (d[N] - lambda[N] * X[0] - mu[N] * X[size - 1]) / (2 - lambda[N] * Y[0] - mu[N] * Y[size - 1]);
  for (int i = 1; i < N; ++i) M[i] = X[i - 1] - Y[i - 1] * M[N];
  M[0] = M[N];
  pwSimpleArray<Polynom> pieces;
  CubicsFromMoments(M, pieces);
  Polynoms = pieces;
  DeepCopy(Polynoms, Points);
}

// On each interval the derivative of order a is a constant u_k, and the lower derivatives follow
// from it by Taylor steps from node to node. They are carried as linear forms in the unknowns,
// then the node values and remaining end conditions give a dense system.
void pwSpline<double>::Make(int a, const pwSimpleArray<int>& cond, const pwMatrix<double>& values) {
  int n = Points.Len();
  if (a < 2 || n < 2) throw BadParameters("pwNewWithRef : n <= 0 ");
  if (cond.Len() < a - 1 || values.ColumnLen() < a - 1 || values.LineLen() < 2) throw BadParameters(kConditions);
  int counted = 0, free = 0, extra = 0;
  for (int r = 1; r < a; ++r) {
    int code = cond[r - 1];
    if (code < 0 || code > 4) throw BadParameters(kConditions);
    counted += code == 0 ? 0 : code == 3 ? 2 : 1;
    free += code == 0 || code == 4;
    extra += code == 3 || code == 4;
  }
  // The count makes the system square: codes 0 and 3 must occur equally often, so free equals
  // extra. For a = 3 and cond {3, 0}, counted is 2 and there is one free start value and one extra
  // equation.
  if (counted != a - 1) throw BadParameters(kConditions);
  CheckAbscissae();
  int N = n - 1, variables = N + free, equations = N + extra;
  // A linear form in the variables (u_0 ... u_{N-1}, then the free
  // derivatives at x_0), its constant last.
  typedef std::vector<double> Form;
  auto zero = [&] { return Form(variables + 1, 0.0); };
  // E[r][k]: the derivative of order r at node k, k = 0 ... N.
  std::vector<std::vector<Form> > E(a, std::vector<Form>(n, zero()));
  auto h = [&](int k) { return NodeX(k + 1) - NodeX(k); };
  int nextFree = N;
  // Orders go downwards because a Taylor step for order r uses the forms of every higher order,
  // which must be finished by then.
  for (int r = a - 1; r >= 1; --r) {
    int code = cond[r - 1];
    if (code == 2) {
      E[r][N][variables] = values(r - 1, 1);
      // The value is known at the last node, so the Taylor step is solved for its left end and the
      // walk runs from right to left.
      for (int k = N - 1; k >= 0; --k) {
        Form f = E[r][k + 1];
        for (int s = r + 1; s < a; ++s) {
          double w = pow(h(k), s - r) / Factorial(s - r);
          for (int v = 0; v <= variables; ++v) f[v] -= E[s][k][v] * w;
        }
        f[k] -= pow(h(k), a - r) / Factorial(a - r);
        E[r][k] = f;
      }
    } else {
      E[r][0][variables] = code == 1 || code == 3 ? values(r - 1, 0) : 0.0;
      for (int k = 1; k <= N; ++k) {
        Form f = E[r][k - 1];
        for (int s = r + 1; s < a; ++s) {
          double w = pow(h(k - 1), s - r) / Factorial(s - r);
          for (int v = 0; v <= variables; ++v) f[v] += E[s][k - 1][v] * w;
        }
        // This is the share of the interval's own unknown: with a = 3 the second derivative gains
        // u * h and the first u * h^2 / 2.
        f[k - 1] += pow(h(k - 1), a - r) / Factorial(a - r);
        E[r][k] = f;
      }
      if (code == 0 || code == 4) {
        // An unknown start value shifts this derivative equally at all nodes, so it can be added
        // after the walk. Lower orders are built later and pick it up through their Taylor steps.
        for (int k = 0; k <= N; ++k) E[r][k][nextFree] += 1;
        ++nextFree;
      }
    }
  }
  pwMatrix<double> A(equations, variables);
  pwColumnVector<double> rhs(equations), solution;
  A.Fill(0.0);
  // Row e: sum of coefficients times the variables = the right side; a form
  // with constant c moves c to the right.
  auto put = [&](int e, const Form& f, double right) {
    for (int v = 0; v < variables; ++v) A(e, v) += f[v];
    rhs[e] = right - f[variables];
  };
  // One equation per interval: the Taylor sum without its constant term must equal the rise from
  // y_k to y_(k+1).
  for (int k = 0; k < N; ++k) {
    Form f = zero();
    for (int r = 1; r < a; ++r) {
      double w = pow(h(k), r) / Factorial(r);
      for (int v = 0; v <= variables; ++v) f[v] += E[r][k][v] * w;
    }
    f[k] += pow(h(k), a) / Factorial(a);
    put(k, f, NodeY(k + 1) - NodeY(k));
  }
  int row = N;
  for (int r = a - 1; r >= 1; --r) {
    int code = cond[r - 1];
    // For code 3 the left value is already the constant of the form, so only the right end needs a
    // row. Code 4 asks that the forms at both ends be equal.
    if (code == 3) {
      put(row++, E[r][N], values(r - 1, 1));
    } else if (code == 4) {
      Form f = E[r][N];
      for (int v = 0; v <= variables; ++v) f[v] -= E[r][0][v];
      put(row++, f, 0.0);
    }
  }
  A.SolveEquationGaussMethod(solution, rhs);
  auto value = [&](const Form& f) {
    double s = f[variables];
    for (int v = 0; v < variables; ++v) s += f[v] * solution[v];
    return s;
  };
  pwSimpleArray<Polynom> pieces(N);
  for (int k = 0; k < N; ++k) {
    pwColumnVector<double> c(a + 1);
    // Coefficients run from order a down to the value: for a = 3 they are the third, second and
    // first derivative, then y_k.
    c[0] = solution[k];
    for (int r = a - 1; r >= 1; --r) c[a - r] = value(E[r][k]);
    c[a] = NodeY(k);
    pieces[k].SetKoef(c, NodeX(k), Polynom::DERIV_KOEF);
  }
  Polynoms = pieces;
  DeepCopy(Polynoms, Points);
}

const pwPolynom<double>& pwSpline<double>::GetPolynom(int k) const {
  CheckPolynom(k);
  return Polynoms[k];
}

void pwSpline<double>::CheckPolynom(int k) const {
  if (k < 0 || k >= Polynoms.Len()) throw BadParameters(kOutOfRange);
}

int pwSpline<double>::GetSegmentNum(const double& x) const {
  int n = Points.Len();
  // Written so that a NaN x is refused as well.
  if (n < 2 || !(x >= NodeX(0) && x <= NodeX(n - 1))) throw BadParameters(kOutOfRange);
  int low = 0, high = n - 2;  // the answer lies in [low, high]
  while (low < high) {
    // Rounding up is what ends the loop: with low = 0 and high = 1 mid is 1, so either branch
    // shrinks the range. An inner node goes to the interval on its right, the last node to the
    // last interval.
    int mid = (low + high + 1) / 2;
    if (NodeX(mid) <= x)
      low = mid;
    else
      high = mid - 1;
  }
  CheckPolynom(low);
  return low;
}

double pwSpline<double>::operator()(const double& x) const { return Polynoms[GetSegmentNum(x)](x); }

double pwSpline<double>::operator()(const double& x, int k) const {
  // Only k is checked, so x may lie outside interval k and the polynomial is then extended beyond
  // it.
  CheckPolynom(k);
  return Polynoms[k](x);
}

double pwSpline<double>::Derivative(const double& x, int m) const {
  return Polynoms[GetSegmentNum(x)].Derivative(x, m);
}

double pwSpline<double>::Derivative(const double& x, int m, int k) const {
  CheckPolynom(k);
  return Polynoms[k].Derivative(x, m);
}

// The order comes first here, and two int arguments select this overload: Derivative(2, 1) is the
// second derivative at node 1, while Derivative(2.0, 1) is the first derivative at x = 2.
double pwSpline<double>::Derivative(int m, int i) const {
  int n = Points.Len();
  if (i < 0 || i >= n) throw BadParameters(kOutOfRange);
  int k = i == n - 1 ? n - 2 : i;
  CheckPolynom(k);
  return Polynoms[k].Derivative(NodeX(i), m);
}

int pwSpline<double>::Check() const { return CheckPieces(Polynoms, *this); }

// ---- spline curves

void pwSplineCurve2D::SetNodes(const pwCurve2D& c) {
  int n = c.Len();
  pwCurve2D xs, ys;
  xs.Set(n);
  ys.Set(n);
  for (int i = 0; i < n; ++i) {
    // The parameter is spaced evenly by index, not by distance, and is the same for both axes;
    // five points give 0, 0.25, 0.5, 0.75 and 1. Callers ensure at least three points, so the
    // divisor is not zero.
    double t = static_cast<double>(i) / (n - 1);
    xs[i] = pwVec2(t, c[i].x);
    ys[i] = pwVec2(t, c[i].y);
  }
  XSpline.Set(xs);
  YSpline.Set(ys);
}

pwSplineCurve2D::pwSplineCurve2D(const pwCurve2D& c) {
  // Four points make three intervals, the fewest that MkPeriodSpline3 accepts.
  if (c.Len() < 4) throw BadParameters("Spline must have 4 points at least");
  SetNodes(c);
  XSpline.MkPeriodSpline3();
  YSpline.MkPeriodSpline3();
}

pwSplineCurve2D::pwSplineCurve2D(const pwCurve2D& c, int type) {
  int n = c.Len();
  if (n < 3) throw BadParameters("Spline must have 3 points at least");
  if (type != 1 && type != 2) throw BadParameters("pwSplineCurve2D: Wrong type");
  SetNodes(c);
  pwSimpleArray<int> cond(2);
  // Type 1 sets the first derivative at both ends, type 2 the second, which stays at the zeros
  // filled in below.
  cond[0] = type == 1 ? 3 : 0;
  cond[1] = type == 1 ? 0 : 3;
  for (int axis = 0; axis < 2; ++axis) {
    pwMatrix<double> values(2, 2);
    values.Fill(0.0);
    if (type == 1) {
      // The slopes are per unit of t, so each chord is divided by its parameter step: with five
      // points a rise of 1 over the first chord gives a slope of 4.
      double dt0 = 1.0 / (n - 1), dt1 = 1.0 - static_cast<double>(n - 2) / (n - 1);
      values(0, 0) = (c[1][axis] - c[0][axis]) / dt0;
      values(0, 1) = (c[n - 1][axis] - c[n - 2][axis]) / dt1;
    }
    (axis == 0 ? XSpline : YSpline).MkSpline3(cond, values);
  }
}

namespace {

double Speed(double t, void* user) {
  const pwSplineCurve2D* c = static_cast<const pwSplineCurve2D*>(user);
  double dx = c->X().Derivative(t, 1), dy = c->Y().Derivative(t, 1);
  return sqrt(dx * dx + dy * dy);
}

}  // namespace

double pwSplineCurve2D::GetLengthOfCurve() const {
  if (XSpline.GetNumberOfPoint() < 2) return 0;
  // The integrator passes the curve through as an untyped pointer, which is why const is cast
  // away; Speed restores it and only reads. The limits match the first and last node, outside
  // which Derivative would throw.
  return pwIntegrateSimpson(0, 1, Speed, 0.001, const_cast<pwSplineCurve2D*>(this));
}
