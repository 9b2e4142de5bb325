# Vectors: 1,000,000 elements filled and summed; 200,000 pseudo-random
# numbers sorted with the built-in sort; a 300 x 300 table read in two
# dimensions five times over.
n = 1000000
v = [None] * n
for i in range(n):
    v[i] = (i * 7) % 1000
total = 0
for j in range(n):
    total += v[j]
m = 200000
r = [0] * m
x = 12345
for k in range(m):
    x = (x * 75 + 74) % 65537
    r[k] = x
r.sort()
check = 0
for q in range(m):
    check = (check + r[q] * (q % 7)) % 1000003
size = 300
t = []
for a in range(size):
    t.append([(a * b) % 10 for b in range(size)])
cells = 0
for rnd in range(5):
    for c in range(size):
        for d in range(size):
            cells += t[c][d] * (c + d)
print("vectors", total, r[0], r[m - 1], check, cells)
