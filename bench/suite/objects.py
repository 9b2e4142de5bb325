# Objects and methods: 1,000,000 instances created and read, then a method
# with two overloads (one and two arguments) called 5,000,000 times. Python
# has no overloading: the method tells the two forms apart by their
# arguments, as a script with overloads would have to.
class Point:
    __slots__ = ("x", "y")

    def __init__(self, a, b):
        self.x = a
        self.y = b

    def Move(self, d, e=None):
        if e is None:
            self.x += d
            return self.x
        self.x += d
        self.y += e
        return self.y


total = 0
for i in range(1000000):
    p = Point(i % 100, i % 7)
    total += p.x + p.y
q = Point(0, 0)
last = 0
for k in range(2500000):
    q.Move(1)
    last = q.Move(1, 2)
print("objects", total, q.x, last)
