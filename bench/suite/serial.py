# Serialization and packing: a vector of 100,000 mixed values (numbers,
# texts, doubles) serialized and packed, unpacked and read back, three
# times over. Both are written here, as in the Lua program: a tagged binary
# serializer and LZW with 16-bit codes and a 65,536-entry dictionary.
import struct


def serialize(v):
    out = [struct.pack("<I", len(v))]
    for e in v:
        if isinstance(e, int):
            out.append(struct.pack("<Bi", 1, e))
        elif isinstance(e, str):
            b = e.encode("latin-1")
            out.append(struct.pack("<BI", 2, len(b)) + b)
        else:
            out.append(struct.pack("<Bd", 3, e))
    return b"".join(out)


def unserialize(s):
    (n,) = struct.unpack_from("<I", s, 0)
    pos = 4
    v = []
    for _ in range(n):
        tag = s[pos]
        pos += 1
        if tag == 1:
            v.append(struct.unpack_from("<i", s, pos)[0])
            pos += 4
        elif tag == 2:
            (length,) = struct.unpack_from("<I", s, pos)
            pos += 4
            v.append(s[pos:pos + length].decode("latin-1"))
            pos += length
        else:
            v.append(struct.unpack_from("<d", s, pos)[0])
            pos += 8
    return v


def pack(s):
    table = {bytes([c]): c for c in range(256)}
    size = 256
    out = []
    w = b""
    for c in s:
        wc = w + bytes([c])
        if wc in table:
            w = wc
        else:
            out.append(table[w])
            if size < 65536:
                table[wc] = size
                size += 1
            w = bytes([c])
    if w:
        out.append(table[w])
    return struct.pack("<%dH" % len(out), *out)


def unpack(s):
    table = {c: bytes([c]) for c in range(256)}
    size = 256
    out = []
    prev = None
    for code in struct.unpack("<%dH" % (len(s) // 2), s):
        entry = table.get(code)
        if entry is None:
            entry = prev + prev[:1]
        out.append(entry)
        if prev is not None and size < 65536:
            table[size] = prev + entry[:1]
            size += 1
        prev = entry
    return b"".join(out)


n = 100000
v = []
for i in range(n):
    if i % 3 == 0:
        v.append(i)
    elif i % 3 == 1:
        v.append("item %d" % i)
    else:
        v.append(0.5 * i)
check = 0
packed = 0
for rnd in range(3):
    blob = pack(serialize(v))
    packed = len(blob)
    back = unserialize(unpack(blob))
    for k in range(n):
        e = back[k]
        if k % 3 == 0:
            check = (check + e) % 1000003
        elif k % 3 == 1:
            check = (check + len(e)) % 1000003
        else:
            check = (check + int(e * 2)) % 1000003
print("serial", check)
print("packed bytes", packed)
