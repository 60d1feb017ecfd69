-- Fixture install script that defines only OnInstall; a non-function event global is ignored.
ZINSE_BeforeInstall = "not a function"
ZINSE_BeforeComplete = {}
function ZINSE_OnInstall()
  local f = io.open(os.getenv("ZIN_FX_OUT"), "ab")
  f:write("OnInstall\n")
  f:close()
end
