-- Vector index loops: a 300,000-element vector filled once, then read by
-- index five times in order and five times with a stride. (Lua tables start
-- at 1: element i of the Zelk vector is v[i + 1] here.)
local n = 300000
local v = {}
for i = 0, n - 1 do v[i + 1] = (i * 7) % 1000 end
local sum = 0
for r = 0, 4 do
  for j = 0, n - 1 do sum = sum + v[j + 1] end
end
local mixed = 0
for r = 0, 4 do
  local at = r
  for j = 0, n - 1 do
    mixed = (mixed + v[at + 1] * (j % 3)) % 1000003
    at = at + 7919
    if at >= n then at = at - n end
  end
end
io.write("indexing ", sum, " ", mixed, "\n")
