# Vector index loops: a 300,000-element vector filled once, then read by
# index five times in order and five times with a stride.
n = 300000
v = [0] * n
for i in range(n):
    v[i] = (i * 7) % 1000
total = 0
for r in range(5):
    for j in range(n):
        total += v[j]
mixed = 0
for r in range(5):
    at = r
    for j in range(n):
        mixed = (mixed + v[at] * (j % 3)) % 1000003
        at += 7919
        if at >= n:
            at -= n
print("indexing", total, mixed)
