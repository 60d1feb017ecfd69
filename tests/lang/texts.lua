-- T(): the scripts' texts from the language tables the host carries (the
-- shipped tables; no language chosen, so the default zh-CN speaks).
local Test = require "testlib"
local T = _G.T

Test.table("T", {
  { name = "a plain text", args = { "box.error.title" }, want = "错误" },
  { name = "a placeholder filled", args = { "shortcut.uninstall", { product = "Zelvo 测试" } }, want = "卸载Zelvo 测试" },
  { name = "line break and two placeholders kept apart",
    args = { "install.running.text", { product = "P" } },
    want = "检测到 P 正在运行\r\n选择[确定]强制关闭，[取消]取消安装" },
  { name = "a number fills in as text", args = { "free_space.text", { mb = 12.5 } },
    want = "磁盘剩余可用空间不足,安装程序需要12.5MB的空间来完成安装！" },
  { name = "no values: placeholders stay", args = { "shortcut.uninstall" }, want = "卸载{product}" },
  { name = "a filled value is not searched again", args = { "shortcut.uninstall", { product = "{product}" } },
    want = "卸载{product}" },
  { name = "values of other names are ignored", args = { "box.error.title", { product = "x", [1] = "y" } },
    want = "错误" },
  { name = "an unknown key gives the key", args = { "no.such.key" }, want = "no.such.key" },
  { name = "a key that is not text gives an empty text", args = { 42 }, want = "" },
  { name = "no argument gives an empty text", args = {}, want = "" },
  { name = "values that are not a table are ignored", args = { "shortcut.uninstall", "x" }, want = "卸载{product}" },
}, function(c)
  Test.eq(T(table.unpack(c.args, 1, #c.args)), c.want, "text")
end)

return Test.done()
