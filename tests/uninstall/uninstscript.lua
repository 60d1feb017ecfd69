-- The shipped configuration and uninstall chunks in a fresh engine, with the
-- globals an uninstaller host provides stubbed: install folder resolution,
-- the statistics calls without "qmstat.dll", the feedback body.
-- Events that remove anything (OnUninstall, AfterUnintall) are not fired here.
local T = require "testlib"
local CFG = "D:\\luac\\zelvo_setup\\GLOBAL_VAR.LUAC"
local UNI = "D:\\luac\\zelvo_setup\\UNINSTSCRIPT.LUAC"
-- The uninstall key is moved below a test key of our own.
local KEY = "SOFTWARE\\ZinTest\\uninstscript_lua"

local dir = T.scratch("uninstscript")
local recorded = dir .. "\\recorded"
local other = dir .. "\\other"
for _, d in ipairs({ recorded, other }) do
  os.execute('mkdir "' .. d .. '" >nul 2>nul')
  T.write(d .. "\\Uninst.dar0", "-- data file\n")
end

-- Loads both chunks afresh (new chunk-level state) with the given install path.
local function Fresh(install_path)
  dofile(CFG)
  global_uninst_sub_key = KEY
  global_reg_sub_key = KEY .. "\\product"
  global_install_path = install_path
  _UninstallLib, _Uninstall_Path, ChkUserSetting, ClearUserData = nil, "", false, false
  ReasonID, tbSuggest, tbContact, uninstreason = nil, nil, nil, nil
  dofile(UNI)
end

T.case("chunks load", function()
  Fresh(nil)
  T.eq(type(ZINSE_BeforeInit), "function", "ZINSE_BeforeInit")
  T.eq(type(UninstallReason), "function", "UninstallReason")
end)

-- Where BeforeInit finds the install folder: the configuration sets none.
Lua_RegDel("HKLM", KEY)
Lua_RegAdd("HKLM", KEY, "InstallLocation", "REG_SZ", recorded, true)
T.table("install folder", {
  { name = "configuration sets none", path = nil, want = recorded },
  { name = "folder no longer exists", path = dir .. "\\gone\\Zelvo", want = recorded },
  { name = "empty path", path = "", want = recorded },
  { name = "existing folder kept", path = other, want = other },
}, function(c)
  Fresh(c.path)
  ZINSE_BeforeInit()
  T.eq(global_install_path, c.want, "global_install_path")
  T.eq(main_app_fullpath, c.want .. "\\Zelvo.exe", "main_app_fullpath")
  T.eq(global_union_id, 1, "union id without product keys")
end)
-- A folder recorded by an older installer, in the spellings it may have used:
-- the same folder as the installer writes it now.
T.table("recorded folder normalised", {
  { name = "forward slashes", rec = (string.gsub(recorded, "\\", "/")) },
  { name = "trailing separator", rec = recorded .. "\\" },
  { name = "trailing forward slashes", rec = recorded .. "//" },
  { name = "dot parts", rec = dir .. "\\.\\recorded\\." },
  { name = "dot-dot parts", rec = dir .. "\\other\\..\\recorded" },
  { name = "doubled separators", rec = (string.gsub(recorded, "\\", "\\\\")) },
}, function(c)
  Lua_RegAdd("HKLM", KEY, "InstallLocation", "REG_SZ", c.rec, true)
  Fresh(nil)
  ZINSE_BeforeInit()
  T.eq(global_install_path, recorded, "global_install_path")
end)
Lua_RegAdd("HKLM", KEY, "InstallLocation", "REG_SZ", recorded, true)

-- The form the installer gives a folder path.
T.table("NormalizePath", {
  { name = "plain", path = "D:\\Apps\\Zelvo", want = "D:\\Apps\\Zelvo" },
  { name = "forward slashes", path = "D:/Apps/Zelvo", want = "D:\\Apps\\Zelvo" },
  { name = "mixed, trailing", path = "D:/Apps\\Zelvo/\\", want = "D:\\Apps\\Zelvo" },
  { name = "dot", path = "D:\\Apps\\.\\Zelvo\\.", want = "D:\\Apps\\Zelvo" },
  { name = "dot-dot", path = "D:\\Apps\\x\\..\\Zelvo", want = "D:\\Apps\\Zelvo" },
  { name = "dot-dot above the root", path = "D:\\..\\..\\Zelvo", want = "D:\\Zelvo" },
  { name = "root stays a root", path = "D:\\", want = "D:\\" },
  { name = "root by forward slash", path = "D:/", want = "D:\\" },
  { name = "root through dot-dot", path = "D:\\Apps\\..", want = "D:\\" },
  { name = "bare drive", path = "D:", want = "D:\\" },
  { name = "drive-relative left alone", path = "D:Apps", want = "D:Apps" },
  { name = "relative gets separators only", path = "Apps/../Zelvo", want = "Apps\\..\\Zelvo" },
  { name = "Chinese and spaces", path = "D:/软件 目录/Zelvo 看图/", want = "D:\\软件 目录\\Zelvo 看图" },
  { name = "not text", path = nil, want = nil },
}, function(c)
  Fresh(nil)
  T.eq(NormalizePath(c.path), c.want, "normalised")
end)

T.case("nothing recorded", function()
  Lua_RegDel("HKLM", KEY)
  Fresh(dir .. "\\gone")
  ZINSE_BeforeInit()
  T.eq(global_install_path, nil, "global_install_path")
  T.eq(UninstallReport(), false, "UninstallReport")
end)
Lua_RegAdd("HKLM", KEY, "InstallLocation", "REG_SZ", recorded, true)

-- Without "qmstat.dll" in the install folder there is no statistics module.
T.case("no qmstat.dll", function()
  Fresh(nil)
  ZINSE_BeforeInit()
  T.eq(global_install_path, recorded, "install folder")
  T.eq(UninstallReport(), false, "UninstallReport")
  T.eq(UninstallReason("{}"), false, "UninstallReason")
  ReasonID, tbSuggest, tbContact = "1", "x", "y"
  ZINSE_FeedBack()
  T.eq(uninstreason, '{"come_from":32772,"content_ids":"1","uninstsuggest":"x","contact":"y"}', "body built")
end)

-- The feedback body as UninstallReason receives it.
T.table("feedback body", {
  { name = "line break and spaces", reason = "1,3", suggest = "a b\r\nc", contact = "qq",
    want = '{"come_from":32772,"content_ids":"1,3","uninstsuggest":"abc","contact":"qq"}',
    suggest_after = "abc" },
  { name = "quotes and backslashes", reason = "2", suggest = "", contact = 'say "hi" C:\\x\\',
    want = '{"come_from":32772,"content_ids":"2","uninstsuggest":"","contact":"say\\"hi\\"C:\\\\x\\\\"}',
    contact_after = 'say"hi"C:\\x\\' },
  { name = "the four characters /r/n", reason = "4", suggest = "a/r/nb/r/n", contact = "/r/",
    want = '{"come_from":32772,"content_ids":"4","uninstsuggest":"ab","contact":"/r/"}' },
  { name = "tabs, Chinese text", reason = "1", suggest = "\t很 好\n\n", contact = " 邮箱：a@b.c ",
    want = '{"come_from":32772,"content_ids":"1","uninstsuggest":"很好","contact":"邮箱：a@b.c"}' },
  { name = "other control characters", reason = "1", suggest = "a\1b", contact = "\127",
    want = '{"come_from":32772,"content_ids":"1","uninstsuggest":"a\\u0001b","contact":"\\u007f"}' },
  { name = "contact only", reason = nil, suggest = "s", contact = "c",
    want = '{"come_from":32772,"content_ids":"nil","uninstsuggest":"s","contact":"c"}' },
  { name = "nothing chosen", reason = nil, suggest = "s", contact = nil, want = nil },
}, function(c)
  Fresh(nil)
  ZINSE_BeforeInit()
  local got, calls = nil, 0
  UninstallReason = function(text) got, calls = text, calls + 1; return false end
  ReasonID, tbSuggest, tbContact = c.reason, c.suggest, c.contact
  ZINSE_FeedBack()
  T.eq(got, c.want, "body")
  T.eq(calls, c.want and 1 or 0, "UninstallReason calls")
  if c.want then T.eq(uninstreason, c.want, "uninstreason") end
  if c.suggest_after then T.eq(tbSuggest, c.suggest_after, "tbSuggest stored back") end
  if c.contact_after then T.eq(tbContact, c.contact_after, "tbContact stored back") end
end)

Lua_RegDel("HKLM", KEY)
Lua_DelFileRecursive(dir)
return T.done()
