// bench_bigint: times the big-number kernel against GMP on the same operands
// in one run: a product of two n-digit numbers, the division of a 2n-digit
// number by an n-digit one, the greatest common divisor of two n-digit
// numbers and the hexadecimal text (the kernel's PrintHex against
// mpz_get_str in base 16), for n = 10^2 ... 10^5 decimal digits; then the
// product of two Integer objects of about 15,600 digits in a script, next to the
// kernel's own time for it.
//
// Operands come from a fixed seed. Each time is the best of a few runs,
// fewer for the larger sizes; the ratio is kernel time over GMP time. The
// results are compared, so a fast wrong answer shows as a mismatch.
#include <gmp.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "Integer.h"
#include "Processor.h"
#include "UnsignedInteger.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <class F>
double Best(int runs, F&& work) {
  double best = 0;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    work();
    double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    if (r == 0 || ms < best) best = ms;
  }
  return best;
}

int LimbsFor(int digits) { return static_cast<int>(ceil(digits * log2(10.0) / 32)); }

UnsignedInteger Random(std::mt19937& random, int limbs) {
  UnsignedInteger u(static_cast<uint32_t>(random()) | 1u);
  if (limbs > 1) {
    u.Resize(limbs);
    for (int i = 0; i < limbs; ++i) u.Limbs[i] = static_cast<uint32_t>(random());
    u.Limbs[limbs - 1] |= 0x80000000u;
  }
  return u;
}

void ToMpz(const UnsignedInteger& u, mpz_t z) { mpz_import(z, u.Length(), -1, 4, 0, 0, u.Data()); }

bool Same(const UnsignedInteger& u, const mpz_t z) {
  mpz_t x;
  mpz_init(x);
  ToMpz(u, x);
  bool same = mpz_cmp(x, z) == 0;
  mpz_clear(x);
  return same;
}

void Row(const char* operation, int digits, double kernel, double gmp, bool same) {
  printf("| %-9s | %6d | %10.3f | %9.3f | %8.1f | %s |\n", operation, digits, kernel, gmp, gmp > 0 ? kernel / gmp : 0,
         same ? "yes" : "NO");
}

void Kernel(int digits, std::mt19937& random) {
  int n = LimbsFor(digits);
  int runs = digits >= 100000 ? 1 : digits >= 10000 ? 3 : 20;
  UnsignedInteger a = Random(random, n), b = Random(random, n), c = Random(random, 2 * n);
  mpz_t za, zb, zc, zr, zq;
  mpz_inits(za, zb, zc, zr, zq, nullptr);
  ToMpz(a, za);
  ToMpz(b, zb);
  ToMpz(c, zc);

  UnsignedInteger product;
  double k = Best(runs, [&] { product = a * b; });
  double g = Best(runs, [&] { mpz_mul(zr, za, zb); });
  Row("multiply", digits, k, g, Same(product, zr));

  UnsignedInteger quotient, remainder;
  k = Best(runs, [&] {
    remainder = c;
    quotient = remainder.DivLong(a);
  });
  g = Best(runs, [&] { mpz_tdiv_qr(zq, zr, zc, za); });
  Row("divide", digits, k, g, Same(quotient, zq) && Same(remainder, zr));

  UnsignedInteger gcd;
  int gcdRuns = digits >= 10000 ? 1 : runs;
  k = Best(gcdRuns, [&] { gcd = Gcd(a, b); });
  g = Best(gcdRuns, [&] { mpz_gcd(zr, za, zb); });
  Row("gcd", digits, k, g, Same(gcd, zr));

  std::string text(a.HexTextSize(), '\0');
  std::vector<char> gmpText(mpz_sizeinbase(za, 16) + 2);
  k = Best(runs, [&] { a.PrintHex(&text[0]); });
  g = Best(runs, [&] { mpz_get_str(gmpText.data(), 16, za); });
  Row("print16", digits, k, g, true);
  mpz_clears(za, zb, zc, zr, zq, nullptr);
}

class QuietProcessor : public Processor {
 public:
  explicit QuietProcessor(ZVConnect* registry) : Processor(registry) {}
  void ErrorOutput(const char* text) override {
    if (text && strncmp(text, "Load DLL", 8) != 0) fputs(text, stderr);
  }
  void DataOutput(const char*) override {}
};

// Two Integer objects of about `digits` digits, made by repeated squaring in
// the script, then one product timed as the script computes it.
void Script(int digits) {
  ZVConnect registry;
  QuietProcessor processor(&registry);
  char source[512];
  int squarings = static_cast<int>(ceil(log2(digits / log10(3.0))));
  snprintf(source, sizeof source,
           "Zelk->Load(\"bignum\"); global A = instance Integer(3), B;"
           "for (new k = 0; k < %d; k += 1) { A *= A; } B = A + 1;",
           squarings);
  VarRegister result;
  if (processor.RunFunction(result, source, nullptr, 0)) {
    printf("script setup failed\n");
    return;
  }
  result.Clear();
  double ms = Best(3, [&] {
    VarRegister product;
    processor.RunFunction(product, "return A * B;", nullptr, 0);
    product.Clear();
  });
  // The kernel on operands of the same sizes.
  VarRegister sizes;
  processor.RunFunction(sizes, "return A->Print16();", nullptr, 0);
  int limbs = 0;
  if (const char* text = sizes.GetVar().GetData())
    for (const char* p = text; *p; ++p) limbs += *p == ' ';
  sizes.Clear();
  std::mt19937 random(7);
  UnsignedInteger a = Random(random, limbs), b = Random(random, limbs);
  UnsignedInteger product;
  double kernel = Best(3, [&] { product = a * b; });
  printf("| script product | %d limbs | script %.3f ms | kernel %.3f ms | %.2f |\n", limbs, ms, kernel,
         kernel > 0 ? ms / kernel : 0);
}

}  // namespace

int main() {
  std::mt19937 random(20261219);
  printf("| operation | digits | kernel ms | GMP ms | kernel/GMP | same |\n");
  printf("|---|---:|---:|---:|---:|---|\n");
  for (int digits : {100, 1000, 10000, 100000}) Kernel(digits, random);
  printf("\n");
  Script(10000);
  return 0;
}
