-- String building and searching: 200,000 numbers written as text and
-- appended, every "7," counted, then every "7" replaced by "seven" into a
-- new string built piece by piece.
local parts = {}
for i = 0, 200000 - 1 do parts[#parts + 1] = string.format("%d,", i) end
local s = table.concat(parts)
local count = 0
local at = string.find(s, "7,", 1, true)
while at do
  count = count + 1
  at = string.find(s, "7,", at + 1, true)
end
local out = {}
local from = 1
at = string.find(s, "7", 1, true)
while at do
  out[#out + 1] = string.sub(s, from, at - 1)
  out[#out + 1] = "seven"
  from = at + 1
  at = string.find(s, "7", from, true)
end
out[#out + 1] = string.sub(s, from)
local r = table.concat(out)
io.write("strings ", #s, " ", count, " ", #r, "\n")
