-- Double-precision series: the sum of 1/k^2 and the alternating series of
-- 4/(2k+1) over 4,000,000 terms, mixing doubles with ints; the checksum
-- is the sums scaled and cut to ints.
local n = 4000000
local squares, leibniz, sign, d = 0.0, 0.0, 1.0, 1.0
for k = 1, n do
  squares = squares + 1.0 / (d * d)
  leibniz = leibniz + sign * 4.0 / (2 * d - 1)
  sign = -sign
  d = d + 1.0
end
local scale = 100000000.0
io.write("series ", math.floor(squares * scale), " ", math.floor(leibniz * scale), "\n")
