-- Integer loops: a weighted sum, then the primes below 2,000,000 by the sieve.
local s = 0
for i = 0, 15000000 - 1 do s = (s + (i % 7) * 3 + (i % 5)) % 1000003 end
local n = 2000000
local sieve = {}
for i = 0, n do sieve[i] = 0 end
local count = 0
for p = 2, n do
  if sieve[p] == 0 then
    count = count + 1
    if p < 46341 then
      for m = p * p, n, p do sieve[m] = 1 end
    end
  end
end
io.write("loops ", s, " ", count, "\n")
