# Integer loops: a weighted sum, then the primes below 2,000,000 by the sieve.
s = 0
for i in range(15000000):
    s = (s + (i % 7) * 3 + (i % 5)) % 1000003
n = 2000000
sieve = [0] * (n + 1)
count = 0
for p in range(2, n + 1):
    if sieve[p] == 0:
        count += 1
        if p < 46341:
            for m in range(p * p, n + 1, p):
                sieve[m] = 1
print("loops", s, count)
