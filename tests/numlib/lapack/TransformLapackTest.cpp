// The rigid fit of pwTransformCoord2D on noisy point pairs against the
// least-squares rotation from LAPACK's SVD (dgesvd) of the 2 x 2
// cross-covariance H = sum (p_i - p_mean)(q_i - q_mean)^T: with H = U S V^T
// the best rotation is R = V diag(1, det(V U^T)) U^T and the shift
// q_mean - R p_mean. Both must agree within 1e-10.
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "pwTransform.h"

extern "C" void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda,
                        double* s, double* u, const int* ldu, double* vt, const int* ldvt, double* work,
                        const int* lwork, int* info, size_t jobuLength, size_t jobvtLength);

namespace {

TEST(TransformLapackTest, NoisyRigidFitMatchesTheSvdRotation) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-10, 10), noise(-0.3, 0.3), angle(-M_PI, M_PI);
    pwTransformCoord2D truth;
    truth.AddTurn(angle(g));
    truth.AddShift(pwVec2(u(g), u(g)));
    int n = 5 + seed * 3;
    pwSimpleArray<pwVec2> from(n), to(n);
    for (int i = 0; i < n; ++i) {
      from[i] = pwVec2(u(g), u(g));
      to[i] = truth.Transform(from[i]) + pwVec2(noise(g), noise(g));
    }
    pwTransformCoord2D fit;
    fit.MakeRotateShiftFromEquations(from, to);

    pwVec2 pm(0, 0), qm(0, 0);
    for (int i = 0; i < n; ++i) {
      pm += from[i];
      qm += to[i];
    }
    pm /= n;
    qm /= n;
    double h[4] = {0, 0, 0, 0};  // column-major
    for (int i = 0; i < n; ++i) {
      pwVec2 p = from[i] - pm, q = to[i] - qm;
      h[0] += p.x * q.x;
      h[1] += p.y * q.x;
      h[2] += p.x * q.y;
      h[3] += p.y * q.y;
    }
    int two = 2, lwork = 64, info = 0;
    double s[2], uu[4], vt[4], work[64];
    dgesvd_("A", "A", &two, &two, h, &two, s, uu, &two, vt, &two, work, &lwork, &info, 1, 1);
    ASSERT_EQ(info, 0);
    // U(i, k) = uu[k * 2 + i], V(i, k) = vt[i * 2 + k].
    auto U = [&](int i, int k) { return uu[k * 2 + i]; };
    auto V = [&](int i, int k) { return vt[i * 2 + k]; };
    double vu[2][2];
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) vu[i][j] = V(i, 0) * U(j, 0) + V(i, 1) * U(j, 1);
    double d = vu[0][0] * vu[1][1] - vu[0][1] * vu[1][0] < 0 ? -1 : 1;
    double r[2][2];
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) r[i][j] = V(i, 0) * U(j, 0) + d * V(i, 1) * U(j, 1);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(fit.GetMatrix()(i, j), r[i][j], 1e-10) << seed;
    EXPECT_NEAR(fit.GetShift().x, qm.x - (r[0][0] * pm.x + r[0][1] * pm.y), 1e-10) << seed;
    EXPECT_NEAR(fit.GetShift().y, qm.y - (r[1][0] * pm.x + r[1][1] * pm.y), 1e-10) << seed;
  }
}

}  // namespace
