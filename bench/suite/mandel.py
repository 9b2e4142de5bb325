# Floating-point arithmetic: points of a 600 x 600 grid inside the
# Mandelbrot set, at most 100 iterations each.
size = 600
inside = 0
total = 0
for y in range(size):
    ci = 2.0 * y / size - 1.0
    for x in range(size):
        cr = 2.5 * x / size - 2.0
        zr = zi = 0.0
        k = 0
        while k < 100 and zr * zr + zi * zi <= 4.0:
            t = zr * zr - zi * zi + cr
            zi = 2.0 * zr * zi + ci
            zr = t
            k += 1
        if k == 100:
            inside += 1
        total += k
print("mandel", inside, total)
