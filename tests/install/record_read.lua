-- Lua_ReadInstallRecord: the record of an install folder as the uninstall
-- script reads it; a missing or damaged record is told apart, never read in
-- part.
local T = require "testlib"

local H = "ZINSTALL-RECORD 1\r\n"
T.table("read", {
  { name = "no record", text = nil, why = "none" },
  { name = "entries", text = H .. "I n\r\nP 2\r\nD n shell\r\nF e 12 89abcdef shell\\看图 a.dll\r\nF n 0 - Uninst.dar0\r\n",
    entries = {
      { path = "shell", folder = true, existed = false, size = 0 },
      { path = "shell\\看图 a.dll", folder = false, existed = true, size = 12, crc = "89abcdef" },
      { path = "Uninst.dar0", folder = false, existed = false, size = 0 },
    }, folder_existed = false, created_parents = 2 },
  { name = "a killed write's last line left out", text = H .. "D n a\r\nF n 3 0000",
    entries = { { path = "a", folder = true, existed = false, size = 0 } },
    folder_existed = true, created_parents = 0 },
  { name = "a damaged line", text = H .. "D n a\r\nF n x - b\r\n", why = "line 3: bad size" },
  { name = "a path outside", text = H .. "F n 1 - ..\\..\\boot.ini\r\n", why = "line 2: path leaves the install folder" },
  { name = "another format", text = "a.txt\r\n", why = "line 1:" },
}, function(c)
  local dir = T.scratch("rec")
  if c.text then T.write(dir .. "\\Uninst.rec", c.text) end
  local got, why = Lua_ReadInstallRecord(dir)
  if c.why then
    T.eq(got, nil, "no entries")
    T.ok(type(why) == "string" and why:find(c.why, 1, true) ~= nil, "why: " .. tostring(why))
    return
  end
  T.eq(type(got), "table", "entries")
  T.eq(#got, #c.entries, "count")
  for i, want in ipairs(c.entries) do
    for _, k in ipairs({ "path", "folder", "existed", "size", "crc" }) do
      T.eq(got[i] and got[i][k], want[k], string.format("entry %d %s", i, k))
    end
  end
  T.eq(got.folder_existed, c.folder_existed, "folder_existed")
  T.eq(got.created_parents, c.created_parents, "created_parents")
end)
return T.done()
