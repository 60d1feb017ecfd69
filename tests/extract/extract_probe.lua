-- One Lua_UnCompress7z call whose every observable effect is written to a
-- listing, for comparing two runs:
--   extract_probe.lua ARCHIVE DEST LISTING [skip|retry ENTRY]
-- ARCHIVE is a file path, or "res:NAME" for the program's resource NAME.
-- With skip or retry, DEST\ENTRY is made a folder first, so creating that
-- file fails; onCreateError then skips it (1) or moves the folder aside and
-- retries (0). The listing holds the result, every callback in order (with
-- whether it ran on the calling thread) and then attrib's view of DEST.
local archive, dest, listing, mode, entry = arg[1], arg[2], arg[3], arg[4], arg[5]
local tid = GLibTab["kernel32.dll"]:Get("GetCurrentThreadId", "int")
local me = tid()
local lines = {}
local function note(s) lines[#lines + 1] = s end
if mode then os.execute('mkdir "' .. dest .. '\\' .. entry .. '"') end
local function on_done(p)
  note("done " .. p .. (tid() == me and "" or " ON ANOTHER THREAD"))
end
local function on_error(p, code)
  note("error " .. p .. " " .. code .. (tid() == me and "" or " ON ANOTHER THREAD"))
  if mode == "retry" then
    os.rename(p, p .. ".aside")
    return 0
  end
  return 1
end
local r
if archive:sub(1, 4) == "res:" then
  r = Lua_UnCompress7z(archive:sub(5), dest, false, on_done, on_error)
else
  r = Lua_UnCompress7z(archive, dest, true, on_done, on_error)
end
note("result " .. tostring(r))
local h = io.popen('attrib /s "' .. dest .. '\\*"')
for l in h:lines() do note("attrib " .. l) end
h:close()
local f = assert(io.open(listing, "wb"))
f:write(table.concat(lines, "\n"), "\n")
f:close()
return 0
