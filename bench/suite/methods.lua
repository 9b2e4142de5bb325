-- Method calls on two objects: an accumulator and a counter, each method
-- call reading and writing fields of its own object, 1,000,000 rounds.
local Acc = {}
Acc.__index = Acc
function Acc.new(start) return setmetatable({total = start, count = 0}, Acc) end
function Acc:Add(d)
  self.total = (self.total + d) % 1000003
  self.count = self.count + 1
  return self.total
end
local Step = {}
Step.__index = Step
function Step.new(m) return setmetatable({value = 0, limit = m}, Step) end
function Step:Next()
  self.value = self.value + 3
  if self.value >= self.limit then self.value = self.value - self.limit end
  return self.value
end
local a = Acc.new(0)
local s = Step.new(97)
local last = 0
for i = 0, 1000000 - 1 do last = a:Add(s:Next()) end
io.write("methods ", a.total, " ", a.count, " ", s.value, " ", last, "\n")
