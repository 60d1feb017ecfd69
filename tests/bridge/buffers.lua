-- RawBuffer: creation, typed reads and writes, block copies, the out-of-block
-- error, and a pointer into a buffer handed to native code.
local T = require "testlib"

local testdll = arg[0]:match("^(.*)\\lua\\[^\\]*$") .. "\\testnative.dll"
local tn = assert(DllManager.Load(testdll), "test DLL")
local fill = assert(tn:Get("tn_fill", "int"))
local identity_ptr = assert(tn:Get("tn_identity", "ptr"))
local identity_uint = assert(tn:Get("tn_identity", "uint"))
local M = getmetatable(RawBuffer.New(1))

local function bytes(rb, n, from)
  local t = {}
  for i = from or 0, (from or 0) + n - 1 do t[#t + 1] = rb:OffsetGetAsUInt8(i) end
  return table.concat(t, ",")
end

T.table("New", {
  { size = 0, isnil = true },
  { size = nil, isnil = true, name = "no size" },
  { size = 4294967296, isnil = true, name = "2^32 wraps to 0" },
  { size = 4 },
  { size = 1.4, len = 1, name = "rounded" },
  { size = "8", len = 8, name = "numeric string" },
}, function(c)
  local rb = RawBuffer.New(c.size)
  if c.isnil then return T.eq(rb, nil, "result") end
  T.eq(type(rb), "userdata", "type")
  local n = c.len or c.size
  T.eq(bytes(rb, n), string.rep("0", n, ","), "zero-filled")
  T.ok(not pcall(rb.OffsetGetAsUInt8, rb, n), "exactly " .. n .. " bytes")
end)

-- set(method, value) at offset, then get(method) at offset.
T.table("round trips", {
  { set = "OffsetSetAsUInt32", v = 4294967295, get = "OffsetGetAsInt32", want = -1 },
  { set = "OffsetSetAsUInt32", v = 4294967295, get = "OffsetGetAsUInt32", want = 4294967295 },
  { set = "OffsetSetAsInt32", v = -5, get = "OffsetGetAsUInt32", want = 4294967291 },
  { set = "OffsetSetAsInt32", v = -5, get = "OffsetGetAsInt32", want = -5 },
  { set = "OffsetSetAsInt32", v = 2.5, get = "OffsetGetAsInt32", want = 2, name = "half to even" },
  { set = "OffsetSetAsInt32", v = 3.5, get = "OffsetGetAsInt32", want = 4, name = "half to even" },
  { set = "OffsetSetAsInt32", v = "12", get = "OffsetGetAsInt32", want = 12, name = "numeric string" },
  { set = "OffsetSetAsInt32", v = {}, get = "OffsetGetAsInt32", want = 0, name = "table is 0" },
  { set = "OffsetSetAsUInt32", v = -1, get = "OffsetGetAsUInt32", want = 4294967295 },
  { set = "OffsetSetAsInt16", v = -2, get = "OffsetGetAsUInt16", want = 65534 },
  { set = "OffsetSetAsInt16", v = -2, get = "OffsetGetAsInt16", want = -2 },
  { set = "OffsetSetAsInt16", v = 40000, get = "OffsetGetAsInt16", want = 40000 - 65536 },
  { set = "OffsetSetAsUInt16", v = 65536 + 5, get = "OffsetGetAsUInt16", want = 5, name = "low bits" },
  { set = "OffsetSetAsUInt16", v = 65535, get = "OffsetGetAsInt16", want = -1 },
  { set = "OffsetSetAsInt8", v = 200, get = "OffsetGetAsInt8", want = -56 },
  { set = "OffsetSetAsInt8", v = -1, get = "OffsetGetAsUInt8", want = 255 },
  { set = "OffsetSetAsUInt8", v = 256 + 7, get = "OffsetGetAsUInt8", want = 7, name = "low bits" },
  { set = "OffsetSetAsUInt8", v = 128, get = "OffsetGetAsInt8", want = -128 },
  { set = "OffsetSetAsBoolean", v = 0, get = "OffsetGetAsUInt32", want = 1, name = "0 is true" },
  { set = "OffsetSetAsBoolean", v = "", get = "OffsetGetAsBoolean", want = true },
  { set = "OffsetSetAsBoolean", v = false, get = "OffsetGetAsUInt32", want = 0 },
  { set = "OffsetSetAsBoolean", v = nil, get = "OffsetGetAsBoolean", want = false },
  { set = "OffsetSetAsUInt32", v = 256, get = "OffsetGetAsBoolean", want = true, name = "any bit" },
}, function(c)
  for _, off in ipairs({ 0, 3 }) do -- aligned and unaligned
    local rb = RawBuffer.New(8)
    rb:OffsetSetAsUInt32(4, 0x11223344)
    if off == 0 then rb[c.set](rb, off, c.v) else M[c.set](rb, off, c.v) end
    T.eq(rb[c.get](rb, off), c.want, string.format("%s at %d", c.get, off))
  end
end)

T.case("32-bit write seen byte by byte, little-endian", function()
  local rb = RawBuffer.New(4)
  rb:OffsetSetAsUInt32(0, 4294967295)
  T.eq(rb:OffsetGetAsInt32(0), -1, "signed")
  T.eq(bytes(rb, 4), "255,255,255,255", "bytes")
  rb:OffsetSetAsUInt32(0, 0x04030201)
  T.eq(bytes(rb, 4), "1,2,3,4", "order")
  T.eq(rb:OffsetGetAsUInt16(1), 0x0302, "unaligned 16")
  T.eq(rb:OffsetSetAsUInt8(2, 9), nil, "setters return nothing")
  T.eq(bytes(rb, 4), "1,2,9,4", "only one byte written")
end)

T.case("pointers", function()
  local rb, other = RawBuffer.New(16), RawBuffer.New(4)
  local p0, p8 = rb:OffsetGetAsPointer(0), rb:OffsetGetAsPointer(8)
  T.eq(type(p8), "userdata", "light userdata")
  T.eq(identity_uint(p8) - identity_uint(p0), 8, "offset 8")
  T.eq(identity_ptr(rb), p0, "a buffer argument is its block address")
  -- a light userdata as buffer is used as the address it holds
  M.OffsetSetAsUInt16(p8, 2, 0xBEEF)
  T.eq(rb:OffsetGetAsUInt16(10), 0xBEEF, "written through the pointer")
  T.eq(M.OffsetGetAsUInt16(p8, 2), 0xBEEF, "read through the pointer")
  rb:OffsetSetAsPointer(0, other)
  T.eq(rb:OffsetGetAsUInt32(0), identity_uint(other), "full userdata: its block")
  rb:OffsetSetAsPointer(4, p8)
  T.eq(rb:OffsetGetAsUInt32(4), identity_uint(p8), "light userdata: its address")
  rb:OffsetSetAsPointer(0, 1234)
  T.eq(rb:OffsetGetAsUInt32(0), 0, "anything else is 0")
end)

T.case("native code writes at a pointer at offset 8", function()
  local rb = RawBuffer.New(16)
  local n, err = fill(rb:OffsetGetAsPointer(8), 8, 0xAB)
  T.eq(n, 8, "result")
  T.eq(type(err), "number", "last error")
  T.eq(bytes(rb, 16), "0,0,0,0,0,0,0,0,171,171,171,171,171,171,171,171", "bytes 8..15 written")
  T.eq(rb:OffsetGetAsUInt32(12), 0xABABABAB, "read back")
end)

T.case("string reads", function()
  local rb = RawBuffer.New(12)
  rb:OffsetSetAsUInt16(2, 0x6C49) -- 汉
  rb:OffsetSetAsUInt16(4, 0x0041)
  T.eq(rb:OffsetGetAsWString(2), "汉A", "wide up to NUL")
  T.eq(rb:OffsetGetAsWString(12), "", "at the end: empty")
  rb:OffsetSetAsAString(8, "abcd") -- fills to the end, no NUL
  T.eq(rb:OffsetGetAsAString(8), "abcd", "narrow read stops at the block end")
  local w = RawBuffer.New(4)
  w:OffsetSetAsUInt16(0, 0x78); w:OffsetSetAsUInt16(2, 0x79)
  T.eq(w:OffsetGetAsWString(0), "xy", "wide read stops at the block end")
  T.eq(w:OffsetGetAsWString(1), "\xE7\xA4\x80", "odd offset reads whole units only") -- U+7900
end)

T.case("block copies", function()
  local rb = RawBuffer.New(16)
  rb:OffsetSetAsWString(2, WString.New(nil, "ab"))
  T.eq(bytes(rb, 8), "0,0,97,0,98,0,0,0", "a wide string's whole block")
  T.eq(rb:OffsetGetAsWString(2), "ab", "read back")
  rb:OffsetSetAsUInt32(10, 0xFFFFFFFF)
  rb:OffsetSetAsAString(10, AString.New(4, "xy"))
  T.eq(bytes(rb, 4, 10), "120,121,0,0", "a narrow string's capacity")
  local src = RawBuffer.New(4)
  src:OffsetSetAsUInt32(0, 0x01020304)
  rb:OffsetSetAsWString(12, src)
  T.eq(rb:OffsetGetAsUInt32(12), 0x01020304, "a raw buffer's size")
  local s = RawBuffer.New(6)
  s:OffsetSetAsAString(1, "hello world")
  T.eq(bytes(s, 6), "0,104,101,108,108,111", "a Lua string's bytes, cut at the block end")
  s:OffsetSetAsAString(0, "Z")
  T.eq(bytes(s, 6), "90,104,101,108,108,111", "no terminator added")
  for _, v in ipairs({ {}, 5, true, false }) do
    s:OffsetSetAsWString(0, v)
  end
  s:OffsetSetAsWString(0, s:OffsetGetAsPointer(0))
  s:OffsetSetAsWString(0, nil)
  T.eq(bytes(s, 6), "90,104,101,108,108,111", "tables, numbers, booleans, pointers, nil copy nothing")
  T.ok(not pcall(s.OffsetSetAsWString, s, 3, WString.New(2)), "a block that does not fit is refused")
  T.eq(bytes(s, 6), "90,104,101,108,108,111", "and nothing is written")
end)

T.table("outside the block", {
  { m = "OffsetGetAsInt32", off = 13 },
  { m = "OffsetGetAsUInt32", off = -1 },
  { m = "OffsetGetAsInt16", off = 15 },
  { m = "OffsetGetAsUInt8", off = 16 },
  { m = "OffsetGetAsBoolean", off = 14 },
  { m = "OffsetGetAsPointer", off = 17 },
  { m = "OffsetGetAsWString", off = 17 },
  { m = "OffsetGetAsAString", off = -4 },
  { m = "OffsetSetAsInt32", off = 13, v = 1 },
  { m = "OffsetSetAsUInt16", off = 15, v = 1 },
  { m = "OffsetSetAsInt8", off = 16, v = 1 },
  { m = "OffsetSetAsBoolean", off = 100000, v = true },
  { m = "OffsetSetAsPointer", off = 13, v = nil },
  { m = "OffsetSetAsAString", off = 17, v = "x" },
  { m = "OffsetSetAsWString", off = 10, v = RawBuffer.New(8) },
  -- the last good offsets
  { m = "OffsetGetAsInt32", off = 12, ok = true },
  { m = "OffsetGetAsUInt8", off = 15, ok = true },
  { m = "OffsetGetAsPointer", off = 16, ok = true },
  { m = "OffsetSetAsWString", off = 8, v = RawBuffer.New(8), ok = true },
  { m = "OffsetSetAsAString", off = 16, v = "cut to nothing", ok = true },
}, function(c)
  local rb = RawBuffer.New(16)
  local setter = c.m:find("Set") ~= nil
  local ok, err = pcall(rb[c.m], rb, c.off, c.v)
  if not setter then ok, err = pcall(rb[c.m], rb, c.off) end
  if c.ok then return T.ok(ok, tostring(err)) end
  T.ok(not ok, "raises")
  T.eq(err, string.format("RawBuffer.%s: offset %d is outside the block of 16 bytes", c.m, c.off), "message")
end)

T.case("buffer argument that is not a block", function()
  for _, v in ipairs({ 5, "text", {}, true }) do
    local ok, err = pcall(M.OffsetGetAsUInt8, v, 0)
    T.ok(not ok and err:find("outside the block of 0 bytes", 1, true), "no memory: " .. tostring(err))
  end
  T.ok(not pcall(M.OffsetGetAsUInt32, identity_ptr(0), 0), "a null pointer holds nothing")
  T.ok(not pcall(M.OffsetGetAsInt32), "no arguments")
end)

T.case("other userdata are blocks too", function()
  local ws = WString.New(nil, "hi")
  T.eq(M.OffsetGetAsUInt16(ws, 2), 0x69, "a wide string's units")
  T.ok(not pcall(M.OffsetGetAsUInt16, ws, 6), "and its capacity bounds it")
end)

return T.done()
