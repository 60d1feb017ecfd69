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
                int = "integer", integer = "integer", number = "number", list = "list", table = "table" }

-- The values the shipped scripts need: { name, kind, required }.
local function needed()
  local list = {}
  local txt = read_file(values_path)
  if txt then
    for line in txt:gmatch("[^\r\n]+") do
      local name, kind, req = line:match("^%s*([%a_][%w_]*)[%s,;|:]+(%a+)[%s,;|:]+(%a+)")
      if name then
        local k = kinds[kind:lower()]
        if not k then fail("%s: unknown type %s of %s", values_path, kind, name) end
        list[#list + 1] = { name = name, kind = k, required = req:lower() == "required" }
      end
    end
    list.complete = true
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

-- Edit distance of two names, for the nearest known name of a misspelt one.
local function distance(a, b)
  local prev = {}
  for j = 0, #b do prev[j] = j end
  for i = 1, #a do
    local cur = { [0] = i }
    for j = 1, #b do
      local cost = a:sub(i, i) == b:sub(j, j) and 0 or 1
      cur[j] = math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost)
    end
    prev = cur
  end
  return prev[#b]
end

local list = needed()
if list.complete then
  -- Every global_ name the configuration sets must be one the list knows.
  local known = {}
  for _, v in ipairs(list) do known[v.name] = true end
  for name in pairs(by_packaging) do known[name] = true end
  local unknown = {}
  for name in pairs(env) do
    if type(name) == "string" and name:match("^global_") and not known[name] then unknown[#unknown + 1] = name end
  end
  table.sort(unknown)
  if unknown[1] then
    local name, best, best_d = unknown[1], nil, math.huge
    for k in pairs(known) do
      local d = distance(name:lower(), k:lower())
      if d < best_d or (d == best_d and k < best) then best, best_d = k, d end
    end
    fail("configuration sets %s, which no script reads%s", name,
         best and best_d <= math.max(2, math.floor(#name / 4)) and string.format(" (did you mean %s?)", best) or
         string.format(" (the known values are listed in %s)", values_path:match("[^/\\]+$") or values_path))
  end
end

-- Default-skin texts drawn into pictures may be given per language:
-- { ["zh-CN"] = ..., ["en-US"] = ... } (packaging checks the tags against the tables).
local by_language = { global_skin_tagline = true, global_skin_licence_note = true, global_skin_features = true,
                      global_skin_slide_titles = true, global_skin_slide_texts = true }
local function is_by_language(name, x)
  if not by_language[name] or type(x) ~= "table" then return false end
  local k = next(x)
  return type(k) == "string"
end

local function check_value(v, x, name)
  if v.kind == "list" then
    if type(x) ~= "table" then fail("configuration value %s must be a list of texts { \"…\", … }, not %s", name, type(x)) end
    for i = 1, #x do
      if type(x[i]) ~= "string" then fail("configuration value %s: entry %d must be a text, not %s", name, i, type(x[i])) end
    end
    for k in pairs(x) do
      if type(k) ~= "number" or k < 1 or k > #x or k ~= math.floor(k) then
        fail("configuration value %s must be a plain list of texts", name)
      end
    end
  elseif type(x) ~= v.kind then
    fail("configuration value %s must be %s, not %s", name,
         v.kind == "string" and "a text" or v.kind == "boolean" and "true or false" or v.kind == "table" and "a table"
         or "a number", type(x) == "string" and string.format("the text \"%s\"", x) or type(x))
  end
end

for _, v in ipairs(list) do
  local x = rawget(env, v.name)
  if x ~= nil and is_by_language(v.name, x) then
    for tag, y in pairs(x) do
      if type(tag) ~= "string" or not tag:match("^%l%l%l?%-?[%w%-]*$") then
        fail("configuration value %s: %s is not a language tag (\"en-US\")", v.name, tostring(tag))
      end
      check_value(v, y, string.format("%s[\"%s\"]", v.name, tag))
    end
  elseif x == nil then
    if v.required and not by_packaging[v.name] then
      fail("configuration lacks %s (%s), which the install and uninstall scripts need", v.name,
           v.kind == "string" and "text" or v.kind)
    end
  elseif v.kind == "integer" then
    if type(x) == "string" and x:match("^%s*%-?%d+%s*$") then
      fail("configuration value %s must be a whole number, not the text \"%s\" (write %s without quotes)",
           v.name, x, x:match("%-?%d+"))
    elseif type(x) ~= "number" or x ~= math.floor(x) then
      fail("configuration value %s must be a whole number, not %s", v.name,
           type(x) == "number" and tostring(x) or type(x) == "string" and string.format("the text \"%s\"", x) or type(x))
    end
  else
    check_value(v, x, v.name)
  end
end

-- Values packaging uses; texts must be plain one-line texts.
local out = { "global_version", "global_product_name", "global_product_name_inner", "global_company_name",
              "global_legalcopyright", "global_main_app_name", "global_reg_sub_key", "global_licence_url",
              -- and the winget manifest's (tools/mkmanifest.py)
              "global_uninst_sub_key", "global_install_basepath", "global_about_url", "global_help_url",
              "global_installer_url", "global_package_id",
              -- and the language tables' (global_language checked against them)
              "global_language", "global_languages" }
for _, name in ipairs(out) do
  local x = rawget(env, name)
  if x ~= nil then
    if type(x) ~= "string" then fail("configuration value %s must be a text, not %s", name, type(x)) end
    if x:find("[%z\1-\31\127]") then fail("configuration value %s holds a control character", name) end
    io.write(name, "\t", x, "\n")
  end
end

-- The skin's inputs, for the default skin: JSON written to $ZIN_SKIN_JSON.
local skin_json = os.getenv("ZIN_SKIN_JSON")
if skin_json and skin_json ~= "" then
  local function quote(t)
    if t:find("[%z\1-\31\127]") then fail("skin text holds a control character: %q", t) end
    return '"' .. t:gsub('[\\"]', "\\%0") .. '"'
  end
  local function json(x)
    if type(x) ~= "table" then return quote(tostring(x)) end
    if type(next(x)) == "string" then
      local tags = {}
      for tag in pairs(x) do tags[#tags + 1] = tag end
      table.sort(tags)
      local items = {}
      for i, tag in ipairs(tags) do items[i] = quote(tag) .. ": " .. json(x[tag]) end
      return "{" .. table.concat(items, ", ") .. "}"
    end
    local items = {}
    for i = 1, #x do items[i] = quote(tostring(x[i])) end
    return "[" .. table.concat(items, ", ") .. "]"
  end
  local names = {}
  for name, x in pairs(env) do
    if type(name) == "string" and name:match("^global_skin_") then names[#names + 1] = name end
  end
  table.sort(names)
  local parts = {}
  for _, name in ipairs(names) do
    local x = env[name]
    if name == "global_skin_complete_picture" and type(x) == "string" then
      -- A picture named relative to the configuration's folder.
      if not x:match("^/") then x = (config_path:match("^(.*)/[^/]*$") or ".") .. "/" .. x end
      local f = io.open(x, "rb")
      if not f then fail("global_skin_complete_picture: no such file: %s", x) end
      local magic = f:read(8) or ""
      f:close()
      if not (magic:sub(1, 4) == "\137PNG" or magic:sub(1, 2) == "\255\216") then
        fail("global_skin_complete_picture is not a PNG or JPEG picture: %s", x)
      end
    end
    parts[#parts + 1] = string.format("  %s: %s", quote(name), json(x))
  end
  local f = io.open(skin_json, "wb")
  if not f then fail("cannot write %s", skin_json) end
  f:write("{\n", table.concat(parts, ",\n"), "\n}\n")
  f:close()
end
