-- Three-argument recursion: the Takeuchi function tak(18, 12, 6), 60 times.
local function tak(x, y, z)
  if y < x then return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) end
  return z
end
local sum = 0
for i = 0, 59 do sum = sum + tak(18, 12, 6) + i end
io.write("tak ", sum, "\n")
