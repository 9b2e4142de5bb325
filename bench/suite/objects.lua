-- Objects and methods: 1,000,000 instances created and read, then a method
-- with two overloads (one and two arguments) called 5,000,000 times. Lua
-- has no overloading: the method tells the two forms apart by their
-- arguments, as a script with overloads would have to.
local Point = {}
Point.__index = Point
function Point.new(a, b) return setmetatable({x = a, y = b}, Point) end
function Point:Move(d, e)
  if e == nil then
    self.x = self.x + d
    return self.x
  end
  self.x = self.x + d
  self.y = self.y + e
  return self.y
end
local sum = 0
for i = 0, 1000000 - 1 do
  local p = Point.new(i % 100, i % 7)
  sum = sum + p.x + p.y
end
local q = Point.new(0, 0)
local last = 0
for k = 1, 2500000 do
  q:Move(1)
  last = q:Move(1, 2)
end
io.write("objects ", sum, " ", q.x, " ", last, "\n")
