-- AString and WString: creation and capacity, positions, writes, length,
-- conversions, concatenation and equality.
local T = require "testlib"

local kernel32 = assert(GLibTab.kernel32)
local acp = kernel32:Get("GetACP", "uint")()
local lstrlenA = kernel32:Get("lstrlenA", "int")
local lstrcpyW = kernel32:Get("lstrcpyW", "ptr")
local WMETA = getmetatable(WString.New(1))
local AMETA = getmetatable(AString.New(1))
local KINDS = { { name = "wide", S = WString, meta = WMETA }, { name = "narrow", S = AString, meta = AMETA } }

-- The capacity in units: the first position that reads as nil.
local function capacity(s)
  local n = 0
  while s[n] ~= nil do n = n + 1 end
  return n
end

local function kind(v)
  local m = getmetatable(v)
  return m == WMETA and "wide" or m == AMETA and "narrow" or type(v)
end

T.case("modules", function()
  T.eq(package.loaded.WString, WString, "WString loaded")
  T.eq(package.loaded.AString, AString, "AString loaded")
  T.eq(package.loaded.RawBuffer, RawBuffer, "RawBuffer loaded")
  T.eq(require("DllManager"), DllManager, "DllManager loaded")
end)

T.table("New", {
  { args = { 10 }, text = "", cap = 10 },
  { args = { 1 }, text = "", cap = 1 },
  { args = { 0 }, isnil = true },
  { args = { -3 }, isnil = true },
  { args = {}, isnil = true, name = "no arguments" },
  { args = { nil, "abc" }, n = 2, text = "abc", cap = 4, name = "scripts' form" },
  { args = { 2, "abcdef" }, n = 2, text = "abcdef", cap = 7, name = "text longer than capacity" },
  { args = { 3, "abc" }, n = 2, text = "abc", cap = 4, name = "capacity equal to length" },
  { args = { 10, "ab" }, n = 2, text = "ab", cap = 10 },
  { args = { nil, nil }, n = 2, text = "", cap = 1, name = "nil initial value" },
  { args = { 0, "" }, n = 2, text = "", cap = 1 },
  { args = { -5, "xy" }, n = 2, text = "xy", cap = 3 },
  { args = { nil, 123 }, n = 2, text = "123", cap = 4, name = "number" },
  { args = { nil, 1.5 }, n = 2, text = "1.5", cap = 4 },
  { args = { nil, true }, n = 2, text = "", cap = 1, name = "boolean" },
  { args = { nil, {} }, n = 2, text = "", cap = 1, name = "table" },
  { args = { nil, RawBuffer.New(8) }, n = 2, text = "", cap = 1, name = "raw buffer" },
  { args = { nil, WString.New(nil, "wi") }, n = 2, text = "wi", cap = 3, name = "wide object" },
  { args = { nil, AString.New(nil, "na") }, n = 2, text = "na", cap = 3, name = "narrow object" },
  { args = { "4", "a" }, n = 2, text = "a", cap = 4, name = "numeric string capacity" },
}, function(c)
  for _, k in ipairs(KINDS) do
    local s = k.S.New(table.unpack(c.args, 1, c.n or #c.args))
    if c.isnil then
      T.eq(s, nil, k.name)
    else
      T.eq(kind(s), k.name, k.name .. " kind")
      T.eq(tostring(s), c.text, k.name .. " text")
      T.eq(#s, #c.text, k.name .. " length")
      T.eq(capacity(s), c.cap, k.name .. " capacity")
    end
  end
end)

T.case("positions of abc", function()
  for _, k in ipairs(KINDS) do
    local s = k.S.New(nil, "abc")
    T.eq(#s, 3, k.name .. " length")
    T.eq(s[0], "a", k.name .. " [0]")
    T.eq(s[2], "c", k.name .. " [2]")
    T.eq(s[3], "", k.name .. " [3] terminator")
    T.eq(s[-1], nil, k.name .. " [-1]")
    T.eq(s[4], nil, k.name .. " [4] at capacity")
    T.eq(s[1.6], "c", k.name .. " [1.6] rounds")
    T.eq(s.New, "a", k.name .. " a name key reads position 0")
    T.eq(s["2"], "c", k.name .. " numeric string key")
  end
end)

T.table("__newindex on abc", {
  { pos = 1, v = "xyz", want = "axc" },
  { pos = 2, v = "Q", want = "abQ" },
  { pos = 0, v = "x", want = "abc", name = "position 0 is never written" },
  { pos = 3, v = "x", want = "abc", name = "at length: no append" },
  { pos = 7, v = "x", want = "abc", name = "past capacity" },
  { pos = -1, v = "x", want = "abc" },
  { pos = 1, v = "", want = "abc", name = "empty value" },
  { pos = 1, v = 5, want = "a5c", name = "number value" },
  { pos = 1, v = {}, want = "abc", name = "table value" },
  { pos = 1, v = true, want = "abc", name = "boolean value" },
  { pos = 1, v = WString.New(nil, "z"), want = "abc", name = "string object has no string form" },
  { pos = "1", v = "k", want = "akc", name = "numeric string position" },
}, function(c)
  for _, k in ipairs(KINDS) do
    local s = k.S.New(nil, "abc")
    s[c.pos] = c.v
    T.eq(tostring(s), c.want, k.name)
    T.eq(capacity(s), 4, k.name .. " never grows")
  end
end)

T.case("a shorter text in a larger block", function()
  for _, k in ipairs(KINDS) do
    local s = k.S.New(8, "abcdef")
    s[3] = "" -- no effect
    s[2] = "Z"
    T.eq(tostring(s), "abZdef", k.name)
    -- a NUL written natively shortens the text; the units after it stay
    getmetatable(RawBuffer.New(1)).OffsetSetAsUInt8(s, k.name == "wide" and 6 or 3, 0)
    T.eq(#s, 3, k.name .. " length up to the first NUL")
    T.eq(tostring(s), "abZ", k.name .. " text up to the first NUL")
    T.eq(s[4], "e", k.name .. " units behind the NUL")
    s[4] = "x"
    T.eq(s[4], "e", k.name .. " no write at or past the length")
  end
end)

T.case("a block with no NUL is read within its capacity", function()
  local rbm = getmetatable(RawBuffer.New(1))
  local w = WString.New(2)
  rbm.OffsetSetAsUInt32(w, 0, 0x00420041) -- "AB", no terminator
  T.eq(#w, 2, "wide length")
  T.eq(tostring(w), "AB", "wide text")
  T.eq(tostring(w .. ""), "AB", "wide concat")
  local a = AString.New(3)
  rbm.OffsetSetAsAString(a, 0, "xyz")
  T.eq(#a, 3, "narrow length")
  T.eq(tostring(a), "xyz", "narrow text")
  T.eq(WString.New(nil, a) == WString.New(nil, "xyz"), true, "as a source")
end)

T.case("encodings", function()
  local w = WString.New(nil, "汉字😀")
  T.eq(#w, 4, "UTF-16 units (a surrogate pair is two)")
  T.eq(tostring(w), "汉字😀", "round trip")
  T.eq(w[1], "字", "one unit")
  T.eq(tostring(WString.New(nil, AString.New(nil, "汉字"))), "汉字", "ANSI to UTF-16")
  T.eq(lstrlenA(AString.New(nil, "abc")), 3, "a narrow string passes as its block")
  local dst = WString.New(16)
  lstrcpyW(dst, WString.New(nil, "写入"))
  T.eq(tostring(dst), "写入", "native code writes into a wide string")
  if acp ~= 936 then
    io.stdout:write("ANSI code page ", acp, ": code page 936 cases skipped\n")
    return
  end
  local a = AString.New(nil, "汉字")
  T.eq(#a, 4, "two bytes each in 936")
  T.eq(tostring(a), "汉字", "narrow round trip")
  T.eq(tostring(AString.New(nil, WString.New(nil, "汉字"))), "汉字", "UTF-16 to ANSI")
  local e = AString.New(nil, "€a")
  T.eq(#e, 2, "euro sign is one byte in 936")
  T.eq(e[0], "€", "a byte of 0x80 goes through the code page")
  T.eq(e[1], "a", "ASCII")
  T.eq(tostring(AString.New(nil, "ŵ")), "?", "no ANSI form: the default character")
end)

T.table("__concat", {
  { f = function() return WString.New(nil, "abc") .. nil end, kind = "wide", text = "abc", name = "wide .. nil" },
  { f = function() return "x" .. WString.New(nil, "abc") end, kind = "wide", text = "xabc", name = "Lua string .. wide" },
  { f = function() return WString.New(nil, "ab") .. "cd" end, kind = "wide", text = "abcd" },
  { f = function() return AString.New(nil, "ab") .. WString.New(nil, "cd") end, kind = "narrow", text = "abcd", name = "narrow .. wide" },
  { f = function() return WString.New(nil, "ab") .. AString.New(nil, "cd") end, kind = "wide", text = "abcd", name = "wide .. narrow" },
  { f = function() return 5 .. AString.New(nil, "x") end, kind = "narrow", text = "5x", name = "number .. narrow" },
  { f = function() return WString.New(nil, "v") .. 1.25 end, kind = "wide", text = "v1.25" },
  { f = function() return AString.New(nil, "t") .. true end, kind = "narrow", text = "t", name = "boolean is empty" },
  { f = function() return WString.New(nil, "t") .. {} end, kind = "wide", text = "t", name = "table is empty" },
  { f = function() return WString.New(10, "ab") .. WString.New(10, "") end, kind = "wide", text = "ab", name = "exact size" },
  { f = function() return WString.New(nil, "汉") .. "字" end, kind = "wide", text = "汉字" },
  { f = function() return "a" .. WString.New(nil, "b") .. "c" end, kind = "wide", text = "abc", name = "chain" },
}, function(c)
  local r = c.f()
  T.eq(kind(r), c.kind, "kind")
  T.eq(tostring(r), c.text, "text")
  T.eq(capacity(r), #r + 1, "block of joined length + 1")
end)

T.case("concat makes a new object", function()
  local w = WString.New(nil, "abc")
  local r = w .. nil
  T.ok(not rawequal(r, w), "new object")
  r[1] = "z"
  T.eq(tostring(w), "abc", "the operand is unchanged")
end)

T.table("__eq", {
  { a = WString.New(nil, "abc"), b = WString.New(nil, "abc"), eq = true },
  { a = AString.New(nil, "abc"), b = AString.New(9, "abc"), eq = true, name = "capacity does not matter" },
  { a = WString.New(nil, "abc"), b = WString.New(nil, "abd"), eq = false },
  { a = WString.New(nil, "abc"), b = WString.New(nil, "ABC"), eq = false, name = "case-sensitive" },
  { a = AString.New(nil, "abc"), b = WString.New(nil, "abc"), eq = false, name = "narrow and wide" },
  { a = WString.New(nil, "abc"), b = "abc", eq = false, name = "object and Lua string" },
  { a = WString.New(1), b = WString.New(5), eq = true, name = "two empty strings" },
}, function(c)
  T.eq(c.a == c.b, c.eq, "==")
  T.eq(c.a ~= c.b, not c.eq, "~=")
end)

T.case("metamethods called with other values", function()
  T.eq(WMETA.__index(5, 0), nil, "__index")
  T.eq(WMETA.__len(AString.New(nil, "abc")), 0, "__len of the other kind")
  T.eq(WMETA.__newindex({}, 1, "x"), nil, "__newindex")
  T.eq(AMETA.__eq(AString.New(nil, "a"), WString.New(nil, "a")), false, "__eq of two kinds")
end)

return T.done()
