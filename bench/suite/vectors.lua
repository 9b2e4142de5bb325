-- Vectors: 1,000,000 elements filled and summed; 200,000 pseudo-random
-- numbers sorted with the built-in sort; a 300 x 300 table read in two
-- dimensions five times over.
local n = 1000000
local v = {}
for i = 0, n - 1 do v[i + 1] = (i * 7) % 1000 end
local sum = 0
for j = 1, n do sum = sum + v[j] end
local m = 200000
local r = {}
local x = 12345
for k = 1, m do
  x = (x * 75 + 74) % 65537
  r[k] = x
end
table.sort(r)
local check = 0
for q = 0, m - 1 do check = (check + r[q + 1] * (q % 7)) % 1000003 end
local size = 300
local t = {}
for a = 0, size - 1 do
  local row = {}
  for b = 0, size - 1 do row[b + 1] = (a * b) % 10 end
  t[a + 1] = row
end
local cells = 0
for round = 1, 5 do
  for c = 0, size - 1 do
    for d = 0, size - 1 do cells = cells + t[c + 1][d + 1] * (c + d) end
  end
end
io.write("vectors ", sum, " ", r[1], " ", r[m], " ", check, " ", cells, "\n")
