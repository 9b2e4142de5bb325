// A longer program of the C-like language: every statement and expression
// form of its grammar at least once.
int count;
int table[16], size = 16, cursor;

int square(int x) {
  return x * x;
}

void fill(int start, int step) {
  int i;
  for (i = 0; i < size; i++)
    table[i] = start + i * step;
  cursor = &table[0];
}

int sum() {
  int total = 0, i = 0;
  while (i < size) {
    total += table[i];
    ++i;
  }
  return total;
}

int classify(int n) {
  if (n < 0)
    return -1;
  else if (n == 0)
    return 0;
  // From here n is positive: 1 to 100 gives 1, 101 to 999 gives 2, 1000 and above 3.
  if (n > 100) {
    if (n >= 1000) return 3; else return 2;
  }
  return 1;
}

int bits(int a, int b) {
  int c;
  // Shifts bind tighter than | and run left to right: for 1 and 2, 0 | 3 << 2 >> 1 is 6.
  c = (a & b) | (a ^ b) << 2 >> 1;
  c = ~c && !a || b != 0;
  c = a % 3 ? b / 2 : -b;
  c -= 1; c *= 2; c /= 3;
  // The comma drops its left value, and c-- yields c before the decrement.
  return c, c--;
}

int main() {
  int done = 0;
  fill(1, 2);
  do {
    count = count + 1;
    if (count == 3) continue;
    if (sum() > 1000) break;
  } while (!done);
  for (;;) { ; }
  for (count = 0; count < 10; )
    count++;
  print("done", square(classify(count)), bits(1, 2));
  return 0;
}
