-- Lua_HttpPost against the local servers of tests/http/server.py.
--   http_post.lua main HTTP_PORT REFUSED_PORT | hang PORT | tls OTHER_PORT LOCAL_PORT SELF_PORT
local T = require "testlib"
local mode = arg[1]

local function url(scheme, port, path)
  return string.format("%s://127.0.0.1:%s%s", scheme, port, path)
end

-- Runs the cases in order; each call returns exactly one boolean.
local function posts(name, cases)
  T.table(name, cases, function(c)
    local r = table.pack(Lua_HttpPost(c.url, c.body))
    T.eq(r.n, 1, "number of results")
    T.eq(r[1], c.want, "result")
  end)
end

if mode == "main" then
  local http, refused = arg[2], arg[3]
  posts("post", {
    { name = "status 500", url = url("http", http, "/s500"), body = '{"secret":"body-7731"}', want = true },
    { name = "embedded NUL", url = url("http", http, "/nul"), body = "abc\0def", want = true },
    { name = "number body", url = url("http", http, "/num"), body = 12345, want = true },
    { name = "nil body", url = url("http", http, "/nilbody"), body = nil, want = true },
    { name = "empty url", url = "", body = "x", want = false },
    { name = "nil url", url = nil, body = "x", want = false },
    { name = "table url", url = {}, body = "x", want = false },
    { name = "refused port", url = url("http", refused, "/refused"), body = "x", want = false },
  })
  T.case("no arguments", function()
    local r = table.pack(Lua_HttpPost())
    T.eq(r.n, 1, "number of results")
    T.eq(r[1], false, "result")
  end)
elseif mode == "hang" then
  posts("hang", { { name = "never answers", url = url("http", arg[2], "/hang"), body = "x", want = false } })
elseif mode == "tls" then
  -- Certificates signed by a CA the test trusts, except "self".
  local other, loc, self = arg[2], arg[3], arg[4]
  posts("tls", {
    { name = "127.0.0.1, certificate for another host", url = url("https", other, "/other-ip"), body = "x", want = false },
    { name = "localhost, certificate for another host", url = "https://localhost:" .. other .. "/other", body = "x", want = false },
    { name = "localhost, unknown issuer", url = "https://localhost:" .. self .. "/self", body = "x", want = false },
    { name = "localhost, trusted certificate for localhost", url = "https://localhost:" .. loc .. "/local", body = "x", want = true },
  })
else
  error("unknown mode " .. tostring(mode))
end
return T.done()
