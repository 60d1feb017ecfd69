-- Lua_UnCompress7z: onCreateError with a file another process holds open
-- (read and delete shared, so creating it fails while moving it works).
local T = require "testlib"
local FX = "D:\\tests\\extract\\"

local function held(p)
  local f = io.open(p, "r+b")
  if f then f:close() return false end
  return true
end

local function spin(seconds)
  local t = os.clock()
  while os.clock() - t < seconds do end
end

-- A folder with locked.txt ("old content") held by dummy.exe for a while.
-- Probing the lock opens the file for writing, which makes dummy.exe's own
-- open fail when both meet: wait for its mark first, and start it again if
-- the lock does not show up.
local function locked_folder(tag)
  local d = T.scratch(tag)
  local f = d .. "\\locked.txt"
  T.write(f, "old content")
  for attempt = 1, 5 do
    local mark = string.format("%s\\mark%d.txt", d, attempt)
    os.execute(string.format('start "" D:\\tests\\dummy.exe --mark "%s" --hold "%s" --share rd --sleep 6000 <nul >nul 2>nul',
                             mark, f))
    local t0 = os.time()
    while not T.read(mark) and os.time() - t0 < 10 do spin(0.05) end
    spin(0.3)
    for _ = 1, 20 do
      if held(f) then return d, f end
      spin(0.1)
    end
  end
  T.ok(false, "locked.txt held by dummy.exe")
  return d, f
end

local ERROR_SHARING_VIOLATION = 32

T.case("onCreateError result 1: entry skipped, old content kept, call succeeds", function()
  local d, f = locked_folder("x7skip")
  local errors, done = {}, {}
  local r = Lua_UnCompress7z(FX .. "lock.7z", d, true,
    function(p) done[#done + 1] = p end,
    function(p, code) errors[#errors + 1] = { p, code } return 1 end)
  T.eq(r, true, "result")
  T.eq(#errors, 1, "one create error")
  T.eq(errors[1] and errors[1][1], f, "path")
  T.eq(errors[1] and errors[1][2], ERROR_SHARING_VIOLATION, "code")
  T.eq(T.read(f), "old content", "old content kept")
  T.eq(T.read(d .. "\\after.txt"), "after\r\n", "other entry written")
  T.same(done, { d .. "\\after.txt" }, 2, "onFileDone only for the written file")
end)

T.case("onCreateError result 0 after moving the file aside: written in its place", function()
  local d, f = locked_folder("x7retry")
  local calls = 0
  local r = Lua_UnCompress7z(FX .. "lock.7z", d, true, nil, function(p, code)
    calls = calls + 1
    T.ok(os.rename(p, p .. ".old"), "moved aside")
    return 0
  end)
  T.eq(r, true, "result")
  T.eq(calls, 1, "called once")
  T.eq(T.read(f), "new content\r\n", "new file written")
  T.eq(T.read(f .. ".old"), "old content", "moved file kept")
end)

local fail_d, fail_f = locked_folder("x7fail")
T.table("other outcomes fail", {
  { name = "no callback" },
  { name = "result 2", cb = function() return 2 end },
  { name = "result -1", cb = function() return -1 end },
  { name = "nil retries and fails again", cb = function() end },
  { name = "0 without moving", cb = function() return 0 end },
  { name = "non-number retries", cb = function() return "x" end },
}, function(c)
  local d, f = fail_d, fail_f
  local r
  if c.cb then r = Lua_UnCompress7z(FX .. "lock.7z", d, true, nil, c.cb)
  else r = Lua_UnCompress7z(FX .. "lock.7z", d, true) end
  T.eq(r, false, "result")
  T.eq(T.read(f), "old content", "locked file unchanged")
end)

return T.done()
