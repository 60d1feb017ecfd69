-- Reads a publisher's configuration script for tools/package.sh.
--
--   lua pkgconfig.lua CONFIG.lua VALUES.txt [SHIPPED.lua SCRIPT.lua...]
--
-- Runs the configuration in an environment of its own (no os, io or loading
-- functions: it only sets values), checks every value the shipped scripts
-- need against VALUES.txt (lines "name type required|optional meaning") and
-- prints the values packaging uses as "name<TAB>value" lines. Without a
-- VALUES.txt file, the needed values are those of SHIPPED.lua that the
-- SCRIPT.lua files read, typed by their shipped values.
-- On a fault: one line on stderr and exit code 1.

local function fail(fmt, ...)
  io.stderr:write(string.format(fmt, ...), "\n")
  os.exit(1)
end

local config_path, values_path = arg[1], arg[2]
if not config_path or not values_path then fail("usage: pkgconfig.lua CONFIG VALUES [SHIPPED SCRIPT...]") end

-- What a configuration may call while it sets its values.
local function sandbox()
  local env = {}
  for _, k in ipairs({ "assert", "error", "ipairs", "next", "pairs", "pcall", "select",
                       "tonumber", "tostring", "type", "unpack" }) do
    env[k] = _G[k]
  end
  for _, lib in ipairs({ "string", "math", "table", "bit32" }) do
    local t = {}
    for k, f in pairs(_G[lib] or {}) do t[k] = f end
    env[lib] = t
  end
  return env
end

local function run(path)
  local f = io.open(path, "rb")
  if not f then fail("configuration %s cannot be read", path) end
  local src = f:read("*a")
  f:close()
  if src:sub(1, 1) == "\27" then fail("configuration %s is compiled; give its source", path) end
  local env = sandbox()
  local chunk, err = load(src, "=" .. (path:match("[^/\\]+$") or path), "t", env)
  if not chunk then fail("configuration does not run: %s", err) end
  local ok, rerr = pcall(chunk)
  if not ok then fail("configuration does not run: %s", tostring(rerr)) end
  return env
end

local function read_file(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local s = f:read("*a")
  f:close()
  return s
end

local kinds = { text = "string", string = "string", bool = "boolean", boolean = "boolean",
                int = "integer", integer = "integer", number = "number" }

-- The values the shipped scripts need: { name, kind, required }.
local function needed()
  local list = {}
  local txt = read_file(values_path)
  if txt then
    for line in txt:gmatch("[^\r\n]+") do
      local name, kind, req = line:match("^%s*(global_[%w_]+)[%s,;|:]+(%a+)[%s,;|:]+(%a+)")
      if name then
        local k = kinds[kind:lower()]
        if not k then fail("%s: unknown type %s of %s", values_path, kind, name) end
        list[#list + 1] = { name = name, kind = k, required = req:lower() == "required" }
      end
    end
    return list
  end
  local shipped = arg[3] and read_file(arg[3])
  if not shipped then fail("%s is missing", values_path) end
  local used = {}
  for i = 4, #arg do
    for n in (read_file(arg[i]) or ""):gmatch("global_[%w_]+") do used[n] = true end
  end
  for name, value in shipped:gmatch("\n%s*(global_[%w_]+)%s*=%s*([^\n]*)") do
    if used[name] then
      local k = value:match('^"') and "string" or (value:match("^true") or value:match("^false")) and "boolean"
                or "number"
      list[#list + 1] = { name = name, kind = k, required = true }
    end
  end
  return list
end

local env = run(config_path)
-- Set by packaging itself from the payload.
local by_packaging = { global_need_disk_space = true }

for _, v in ipairs(needed()) do
  local x = rawget(env, v.name)
  if x == nil then
    if v.required and not by_packaging[v.name] then
      fail("configuration lacks %s (%s), which the install and uninstall scripts need", v.name,
           v.kind == "string" and "text" or v.kind)
    end
  elseif v.kind == "integer" then
    if type(x) ~= "number" or x ~= math.floor(x) then
      fail("configuration value %s must be a whole number, not %s", v.name, tostring(x))
    end
  elseif type(x) ~= v.kind then
    fail("configuration value %s must be %s, not %s", v.name,
         v.kind == "string" and "a text" or v.kind == "boolean" and "true or false" or "a number", type(x))
  end
end

-- Values packaging uses; texts must be plain one-line texts.
local out = { "global_version", "global_product_name", "global_product_name_inner", "global_company_name",
              "global_legalcopyright", "global_main_app_name", "global_reg_sub_key", "global_licence_url",
              -- and the winget manifest's (tools/mkmanifest.py)
              "global_uninst_sub_key", "global_install_basepath", "global_about_url", "global_help_url",
              "global_installer_url", "global_package_id" }
for _, name in ipairs(out) do
  local x = rawget(env, name)
  if x ~= nil then
    if type(x) ~= "string" then fail("configuration value %s must be a text, not %s", name, type(x)) end
    if x:find("[%z\1-\31\127]") then fail("configuration value %s holds a control character", name) end
    io.write(name, "\t", x, "\n")
  end
end
