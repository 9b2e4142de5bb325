# Method calls on two objects: an accumulator and a counter, each method
# call reading and writing fields of its own object, 1,000,000 rounds.
class Acc:
    __slots__ = ("total", "count")

    def __init__(self, start):
        self.total = start
        self.count = 0

    def Add(self, d):
        self.total = (self.total + d) % 1000003
        self.count += 1
        return self.total


class Step:
    __slots__ = ("value", "limit")

    def __init__(self, m):
        self.value = 0
        self.limit = m

    def Next(self):
        self.value += 3
        if self.value >= self.limit:
            self.value -= self.limit
        return self.value


a = Acc(0)
s = Step(97)
last = 0
for i in range(1000000):
    last = a.Add(s.Next())
print("methods", a.total, a.count, s.value, last)
