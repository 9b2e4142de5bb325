-- Serialization and packing: a vector of 100,000 mixed values (numbers,
-- texts, doubles) serialized and packed, unpacked and read back, three
-- times over. Lua has neither: both are written here, a tagged binary
-- serializer and LZW with 16-bit codes and a 65,536-entry dictionary.
local function serialize(v)
  local out = {string.pack("<I4", #v)}
  for i = 1, #v do
    local e = v[i]
    if math.type(e) == "integer" then out[#out + 1] = string.pack("<Bi4", 1, e)
    elseif type(e) == "string" then out[#out + 1] = string.pack("<Bs4", 2, e)
    else out[#out + 1] = string.pack("<Bd", 3, e) end
  end
  return table.concat(out)
end

local function unserialize(s)
  local n, pos = string.unpack("<I4", s)
  local v = {}
  for i = 1, n do
    local tag
    tag, pos = string.unpack("<B", s, pos)
    if tag == 1 then v[i], pos = string.unpack("<i4", s, pos)
    elseif tag == 2 then v[i], pos = string.unpack("<s4", s, pos)
    else v[i], pos = string.unpack("<d", s, pos) end
  end
  return v
end

local function pack(s)
  local dict, size = {}, 256
  for c = 0, 255 do dict[string.char(c)] = c end
  local out, w = {}, ""
  for i = 1, #s do
    local c = string.sub(s, i, i)
    local wc = w .. c
    if dict[wc] then w = wc
    else
      out[#out + 1] = string.pack("<I2", dict[w])
      if size < 65536 then dict[wc] = size; size = size + 1 end
      w = c
    end
  end
  if w ~= "" then out[#out + 1] = string.pack("<I2", dict[w]) end
  return table.concat(out)
end

local function unpack(s)
  local dict, size = {}, 256
  for c = 0, 255 do dict[c] = string.char(c) end
  local out = {}
  local prev = nil
  for i = 1, #s, 2 do
    local code = string.unpack("<I2", s, i)
    local entry = dict[code]
    if not entry then entry = prev .. string.sub(prev, 1, 1) end
    out[#out + 1] = entry
    if prev and size < 65536 then dict[size] = prev .. string.sub(entry, 1, 1); size = size + 1 end
    prev = entry
  end
  return table.concat(out)
end

local n = 100000
local v = {}
for i = 0, n - 1 do
  if i % 3 == 0 then v[i + 1] = i
  elseif i % 3 == 1 then v[i + 1] = string.format("item %d", i)
  else v[i + 1] = 0.5 * i end
end
local check, packed = 0, 0
for round = 1, 3 do
  local blob = pack(serialize(v))
  packed = #blob
  local back = unserialize(unpack(blob))
  for k = 0, n - 1 do
    local e = back[k + 1]
    if k % 3 == 0 then check = (check + e) % 1000003
    elseif k % 3 == 1 then check = (check + #e) % 1000003
    else check = (check + math.floor(e * 2)) % 1000003 end
  end
end
io.write("serial ", math.floor(check), "\n")
io.write("packed bytes ", packed, "\n")
