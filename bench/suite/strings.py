# String building and searching: 200,000 numbers written as text and
# appended, every "7," counted, then every "7" replaced by "seven" into a
# new string built piece by piece.
parts = []
for i in range(200000):
    parts.append("%d," % i)
s = "".join(parts)
count = 0
at = s.find("7,")
while at >= 0:
    count += 1
    at = s.find("7,", at + 1)
out = []
start = 0
at = s.find("7")
while at >= 0:
    out.append(s[start:at])
    out.append("seven")
    start = at + 1
    at = s.find("7", start)
out.append(s[start:])
r = "".join(out)
print("strings", len(s), count, len(r))
