-- Recursive calls: the 27th Fibonacci number, computed thirty times.
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local sum = 0
for i = 1, 30 do sum = sum + fib(27) end
io.write("fib ", sum, "\n")
