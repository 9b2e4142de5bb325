# Three-argument recursion: the Takeuchi function tak(18, 12, 6), 60 times.
def tak(x, y, z):
    if y < x:
        return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
    return z


total = 0
for i in range(60):
    total += tak(18, 12, 6) + i
print("tak", total)
