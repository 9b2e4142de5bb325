# Double-precision series: the sum of 1/k^2 and the alternating series of
# 4/(2k+1) over 4,000,000 terms, mixing doubles with ints; the checksum
# is the sums scaled and cut to ints.
n = 4000000
squares, leibniz, sign, d = 0.0, 0.0, 1.0, 1.0
for k in range(1, n + 1):
    squares += 1.0 / (d * d)
    leibniz += sign * 4.0 / (2 * d - 1)
    sign = -sign
    d += 1.0
scale = 100000000.0
print("series", int(squares * scale), int(leibniz * scale))
