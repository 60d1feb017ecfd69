-- Get's failure reports, read back from the debug output by get_records.sh.
local k = assert(GLibTab.kernel32)
assert(k:Get("NoSuchExportAnywhere") == nil)
assert(getmetatable(k).Get(5, "GetCurrentProcessId") == nil)
return 0
