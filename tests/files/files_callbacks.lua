-- Script callbacks run on the Lua thread that passed them: every host
-- function that takes one, called from the main state, from a coroutine and
-- from a coroutine started inside another callback.
local T = require "testlib"

local dir = T.scratch("files_cb")

-- The thread a callback runs on, as the script sees it.
local function here()
  local co, main = coroutine.running()
  return main and "main" or co
end

-- A read-only file given directly to the deleter cannot be deleted: one
-- callback (path, 5).
local function ro_file(name)
  local f = dir .. "\\" .. name
  T.write(f, "x")
  os.execute('attrib +r "' .. f .. '" >nul')
  return f
end

local function clear(f)
  os.execute('attrib -r "' .. f .. '" >nul')
  os.remove(f)
end

-- Each call returns a list of {thread, args...} seen by its callbacks and
-- the host function's results.
local calls = {
  {
    name = "Lua_DelFileRecursiveEx, a file",
    run = function(tag)
      local f = ro_file("ro_" .. tag .. ".txt")
      local seen = {}
      local r = table.pack(Lua_DelFileRecursiveEx(f, function(p, code)
        seen[#seen + 1] = { here(), p, code }
        return 3
      end))
      clear(f)
      return seen, r, { { f, 5 } }
    end,
  },
  {
    name = "Lua_DelFileRecursiveEx, a folder",
    run = function(tag)
      -- A file this process holds open cannot be deleted by the walk.
      local d = dir .. "\\tree_" .. tag
      Lua_CreateDirectory(d .. "\\sub")
      local f = d .. "\\sub\\held.txt"
      T.write(f, "x")
      local h = assert(io.open(f, "rb"))
      local seen = {}
      local r = table.pack(Lua_DelFileRecursiveEx(d, function(p, code)
        seen[#seen + 1] = { here(), p, code }
      end))
      h:close()
      Lua_DelFileRecursive(d)
      return seen, r, { { f, 32 } }
    end,
  },
  {
    name = "Lua_UnCompress7z, file done",
    run = function(tag)
      local d = dir .. "\\x7_" .. tag
      Lua_CreateDirectory(d)
      local seen = {}
      local r = table.pack(Lua_UnCompress7z("APP.7Z", d, false, function(p) seen[#seen + 1] = { here(), p } end))
      table.sort(seen, function(a, b) return a[2] < b[2] end)
      return seen, r, { { d .. "\\a\\b.txt" }, { d .. "\\readme.txt" }, { d .. "\\sub\\hello.bin" } }
    end,
  },
  {
    name = "Lua_UnCompress7z, create error",
    run = function(tag)
      -- A folder where a file is to go: the file cannot be created; the
      -- callback's 1 skips it.
      local d = dir .. "\\x7e_" .. tag
      Lua_CreateDirectory(d .. "\\readme.txt")
      local seen = {}
      local r = table.pack(Lua_UnCompress7z("APP.7Z", d, false, function() end, function(p, code)
        seen[#seen + 1] = { here(), p, code }
        return 1
      end))
      return seen, r, { { d .. "\\readme.txt", 5 } }
    end,
  },
}

local function check(c, where, seen, want, thread)
  T.eq(#seen, #want, where .. ": callbacks")
  for i, w in ipairs(want) do
    local s = seen[i] or {}
    T.eq(s[1], thread, where .. ": thread of callback " .. i)
    for j, v in ipairs(w) do T.eq(s[j + 1], v, where .. ": argument " .. j .. " of callback " .. i) end
  end
end

T.table("callback on the calling thread", calls, function(c)
  local tag = c.name:gsub("[^%w]", "")
  -- The main state.
  local seen, r, want = c.run(tag .. "_m")
  check(c, "main", seen, want, "main")

  -- A coroutine; the host function's results reach it, and it still yields.
  local co
  co = coroutine.create(function()
    local s, res, w = c.run(tag .. "_c")
    coroutine.yield("between")
    return s, res, w
  end)
  local ok, mid = coroutine.resume(co)
  T.eq(ok, true, "coroutine ran: " .. tostring(mid))
  T.eq(mid, "between", "coroutine yielded after the call")
  local ok2, s2, r2, w2 = coroutine.resume(co)
  T.eq(ok2, true, "coroutine finished: " .. tostring(s2))
  if ok2 then
    check(c, "coroutine", s2, w2, co)
    T.eq(r2.n, r.n, "same number of results in a coroutine")
    T.eq(r2[1], r[1], "same result in a coroutine")
  end

  -- A coroutine started inside another host function's callback.
  local inner, s3, w3
  local f = ro_file("outer_" .. tag .. ".txt")
  Lua_DelFileRecursiveEx(f, function()
    inner = coroutine.create(function() s3, _, w3 = c.run(tag .. "_n") end)
    local ok3, err = coroutine.resume(inner)
    T.eq(ok3, true, "nested coroutine ran: " .. tostring(err))
  end)
  clear(f)
  T.ok(s3, "nested call made")
  if s3 then check(c, "nested", s3, w3, inner) end
end)

Lua_DelFileRecursive(dir)
T.eq(Lua_PathFileExists(dir), false, "scratch folder removed")
return T.done()
