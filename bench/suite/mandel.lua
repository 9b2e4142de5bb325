-- Floating-point arithmetic: points of a 600 x 600 grid inside the
-- Mandelbrot set, at most 100 iterations each.
local size = 600
local inside, total = 0, 0
for y = 0, size - 1 do
  local ci = 2.0 * y / size - 1.0
  for x = 0, size - 1 do
    local cr = 2.5 * x / size - 2.0
    local zr, zi, k = 0.0, 0.0, 0
    while k < 100 and zr * zr + zi * zi <= 4.0 do
      local t = zr * zr - zi * zi + cr
      zi = 2.0 * zr * zi + ci
      zr = t
      k = k + 1
    end
    if k == 100 then inside = inside + 1 end
    total = total + k
  end
end
io.write("mandel ", inside, " ", total, "\n")
