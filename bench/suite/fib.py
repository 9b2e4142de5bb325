# Recursive calls: the 27th Fibonacci number, computed thirty times.
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
total = 0
for i in range(30):
    total += fib(27)
print("fib", total)
