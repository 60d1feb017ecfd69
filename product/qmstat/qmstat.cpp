// qmstat.dll: the product's statistics library. Keeps the product's settings,
// sends its reports as small JSON datagrams (see PROTOCOL.md) through the
// companion transport udp_qm.dll, and posts HTTP reports with WinHTTP.
//
// Every export is stdcall and takes 32-bit words. No export blocks its caller
// for long: datagrams go out on the library's own sender thread, and an HTTP
// post is bounded by kPostCapMs.
#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <string>

#include "filehash.h"
#include "udp_qm_sha256.h"
#include "winhandles.h"

namespace {

constexpr int kProtocolVersion = 1;
constexpr size_t kHostMax = 253;
constexpr size_t kUrlMax = 2048;
constexpr size_t kBodyMax = 64 * 1024;
constexpr size_t kTextMax = 64;
constexpr uint32_t kEventsMax = 64;
constexpr size_t kQueueMax = 256;
constexpr int kCloseMaxMs = 10000;
constexpr DWORD kPostCapMs = 5000;

// ---- reading caller memory ---------------------------------------------------

bool Readable(const MEMORY_BASIC_INFORMATION& m) {
  constexpr DWORD kRead = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                          PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return m.State == MEM_COMMIT && (m.Protect & kRead) && !(m.Protect & (PAGE_GUARD | PAGE_NOACCESS));
}

// True when `len` bytes at `p` are committed readable memory.
bool ReadableRange(const void* p, size_t len) {
  if (!p) return false;
  const char* cur = static_cast<const char*>(p);
  const char* end = cur + len;
  if (end < cur) return false;
  while (cur < end) {
    MEMORY_BASIC_INFORMATION m;
    if (!::VirtualQuery(cur, &m, sizeof(m)) || !Readable(m)) return false;
    cur = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
  }
  return true;
}

// The NUL-terminated text at `p`, read only from readable memory; false when
// `p` is null or unreadable or no NUL comes within `max` bytes.
bool ReadText(const char* p, size_t max, std::string* out) {
  if (!p) return false;
  const char* cur = p;
  size_t n = 0;
  while (n <= max) {
    MEMORY_BASIC_INFORMATION m;
    if (!::VirtualQuery(cur, &m, sizeof(m)) || !Readable(m)) return false;
    const char* end = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
    for (; cur < end && n <= max; ++cur, ++n) {
      if (*cur == '\0') {
        out->assign(p, n);
        return true;
      }
    }
  }
  return false;
}

bool ValidHost(const std::string& h) {
  if (h.empty() || h.size() > kHostMax) return false;
  for (char c : h) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// ---- settings and the queue --------------------------------------------------

enum Channel { kDispatch, kOnline, kAction, kInstall, kLoginout, kChannels };

struct Address {
  std::string host;
  int port = 0;
  bool Set() const { return !host.empty(); }
};

struct Message {
  Channel channel;
  std::string text;
};

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_work = CONDITION_VARIABLE_INIT;  // new sendable work or a stop
CONDITION_VARIABLE g_idle = CONDITION_VARIABLE_INIT;  // a send finished

struct State {
  uint32_t union_id = 0;
  uint32_t app_id = 0;
  uint32_t level = 0;
  uint16_t version[4] = {0, 0, 0, 0};
  Address addr[kChannels];
  Address proxy;
  uint32_t seq = 0;
  std::deque<Message> queue;
  int in_flight = 0;
  uint32_t generation = 0;  // bumped by stat_close: the running sender ends
  bool ready = false;       // stat_init succeeded and no stat_close since
  zin::UniqueHandle sender;
  zin::UniqueLibrary udp;
  int(__stdcall* udp_send)(const char*, int, const void*, int) = nullptr;
};
State* g_state = new State;  // never destroyed: a sender may outlive detach

struct Lock {
  Lock() { ::AcquireSRWLockExclusive(&g_lock); }
  ~Lock() { ::ReleaseSRWLockExclusive(&g_lock); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

HMODULE SelfModule() {
  HMODULE self = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&SelfModule), &self);
  return self;
}

// A reference on this library held by a thread of its own, so that the code
// stays mapped while the thread runs even when the host frees the library.
HMODULE PinSelf() {
  HMODULE self = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&PinSelf), &self);
  return self;
}

std::wstring OwnFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = ::GetModuleFileNameW(SelfModule(), buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::wstring p(buf, n);
  size_t slash = p.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

// Loads udp_qm.dll from this library's folder when it is the transport
// recorded at build time. Called with the lock held, never from DllMain.
bool LoadTransport(State& s) {
  if (s.udp_send) return true;
  std::wstring folder = OwnFolder();
  if (folder.empty()) return false;
  std::wstring path = folder + L"udp_qm.dll";
  zin::UniqueLibrary lib;
  {
    // Writers are kept out from the hash until the load.
    zin::UniqueFile file(zin::OpenLocked(path));
    if (!file) return false;
    std::string actual = zin::Sha256OfHandle(file.get());
    if (zin::Sha256Equal(actual, UDP_QM_SHA256, sizeof(UDP_QM_SHA256) - 1))
      lib.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  }
  if (!lib) return false;
  auto send = zin::GetProc<int(__stdcall*)(const char*, int, const void*, int)>(lib.get(), "udp_qm_send");
  if (!send) return false;
  s.udp = std::move(lib);
  s.udp_send = send;
  return true;
}

// ---- JSON --------------------------------------------------------------------

std::string VersionText(const State& s) {
  char b[32];
  std::snprintf(b, sizeof(b), "%u.%u.%u.%u", s.version[0], s.version[1], s.version[2], s.version[3]);
  return b;
}

// The common head of every report: {"v":1,"type":"...","seq":n,"ts":t,"app":..,...
std::string Head(State& s, const char* type) {
  char b[256];
  std::snprintf(b, sizeof(b), "{\"v\":%d,\"type\":\"%s\",\"seq\":%u,\"ts\":%lld,\"app\":%u,\"union\":%u,"
                "\"level\":%u,\"ver\":\"%s\"",
                kProtocolVersion, type, ++s.seq, static_cast<long long>(std::time(nullptr)), s.app_id,
                s.union_id, s.level, VersionText(s).c_str());
  return b;
}

void Enqueue(State& s, Channel ch, std::string text) {
  if (s.queue.size() >= kQueueMax) s.queue.pop_front();  // oldest report gives way
  s.queue.push_back(Message{ch, std::move(text)});
  ::WakeAllConditionVariable(&g_work);
}

// Index of the first queued report whose address is known, or -1.
int NextSendable(const State& s) {
  for (size_t i = 0; i < s.queue.size(); ++i)
    if (s.addr[s.queue[i].channel].Set()) return static_cast<int>(i);
  return -1;
}

// ---- the sender thread ---------------------------------------------------------

struct SenderArg {
  HMODULE pin;
  uint32_t generation;  // the run this sender serves
};

DWORD WINAPI SenderMain(void* param) {
  auto* arg = static_cast<SenderArg*>(param);
  HMODULE pin = arg->pin;
  const uint32_t my_generation = arg->generation;
  delete arg;
  for (;;) {
    std::string host, text;
    int port = 0;
    int(__stdcall * send)(const char*, int, const void*, int) = nullptr;
    {
      Lock lock;
      State& s = *g_state;
      int i;
      while (s.generation == my_generation && (i = NextSendable(s)) < 0)
        ::SleepConditionVariableSRW(&g_work, &g_lock, INFINITE, 0);
      if (s.generation != my_generation) break;
      Message m = std::move(s.queue[i]);
      s.queue.erase(s.queue.begin() + i);
      host = s.addr[m.channel].host;
      port = s.addr[m.channel].port;
      text = std::move(m.text);
      send = s.udp_send;
      ++s.in_flight;
    }
    if (send) send(host.c_str(), port, text.data(), static_cast<int>(text.size()));
    Lock lock;
    --g_state->in_flight;
    ::WakeAllConditionVariable(&g_idle);
  }
  ::FreeLibraryAndExitThread(pin, 0);
  return 0;
}

// ---- HTTP post -------------------------------------------------------------------

struct WinHttp {
  HMODULE module = nullptr;
  decltype(&::WinHttpOpen) open = nullptr;
  decltype(&::WinHttpCrackUrl) crack = nullptr;
  decltype(&::WinHttpConnect) connect = nullptr;
  decltype(&::WinHttpOpenRequest) request = nullptr;
  decltype(&::WinHttpSetTimeouts) timeouts = nullptr;
  decltype(&::WinHttpSendRequest) send = nullptr;
  decltype(&::WinHttpReceiveResponse) receive = nullptr;
  decltype(&::WinHttpQueryHeaders) query = nullptr;
  decltype(&::WinHttpCloseHandle) close = nullptr;

  // winhttp.dll is no KnownDLL: it comes from the system folder only.
  bool Load() {
    module = zin::LoadSystemLibrary(L"winhttp.dll");
    if (!module) return false;
    open = zin::GetProc<decltype(open)>(module, "WinHttpOpen");
    crack = zin::GetProc<decltype(crack)>(module, "WinHttpCrackUrl");
    connect = zin::GetProc<decltype(connect)>(module, "WinHttpConnect");
    request = zin::GetProc<decltype(request)>(module, "WinHttpOpenRequest");
    timeouts = zin::GetProc<decltype(timeouts)>(module, "WinHttpSetTimeouts");
    send = zin::GetProc<decltype(send)>(module, "WinHttpSendRequest");
    receive = zin::GetProc<decltype(receive)>(module, "WinHttpReceiveResponse");
    query = zin::GetProc<decltype(query)>(module, "WinHttpQueryHeaders");
    close = zin::GetProc<decltype(close)>(module, "WinHttpCloseHandle");
    return open && crack && connect && request && timeouts && send && receive && query && close;
  }
  // winhttp.dll stays loaded: its own worker threads may still be finishing a
  // closed request, and unloading it under them crashes the process.
};

struct HttpHandle {
  WinHttp& api;
  HINTERNET h;
  HttpHandle(WinHttp& a, HINTERNET v) : api(a), h(v) {}
  ~HttpHandle() {
    if (h) api.close(h);
  }
  HttpHandle(const HttpHandle&) = delete;
  HttpHandle& operator=(const HttpHandle&) = delete;
};

std::wstring ToWide(const std::string& s) {
  if (s.empty()) return {};
  // UTF-8 first (script text), then the ANSI code page.
  for (UINT cp : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    DWORD flags = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int n = ::MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) continue;
    std::wstring w(n, L'\0');
    ::MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
  }
  return {};
}

struct PostJob {
  std::string url, body, proxy;
  bool json = true;
  volatile LONG result = 0;
};

// One POST; 1 on a 2xx answer, otherwise 0.
int DoPost(const PostJob& job) {
  WinHttp api;
  if (!api.Load()) return 0;
  std::wstring url = ToWide(job.url);
  if (url.empty()) return 0;
  URL_COMPONENTS uc{};
  uc.dwStructSize = sizeof(uc);
  uc.dwHostNameLength = static_cast<DWORD>(-1);
  uc.dwUrlPathLength = static_cast<DWORD>(-1);
  uc.dwExtraInfoLength = static_cast<DWORD>(-1);
  uc.dwSchemeLength = static_cast<DWORD>(-1);
  if (!api.crack(url.c_str(), static_cast<DWORD>(url.size()), 0, &uc)) return 0;
  if (uc.nScheme != INTERNET_SCHEME_HTTP && uc.nScheme != INTERNET_SCHEME_HTTPS) return 0;
  std::wstring host(uc.lpszHostName, uc.dwHostNameLength);
  std::wstring path(uc.lpszUrlPath ? uc.lpszUrlPath : L"", uc.dwUrlPathLength);
  if (uc.lpszExtraInfo) path.append(uc.lpszExtraInfo, uc.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  std::wstring proxy = ToWide(job.proxy);
  HttpHandle session(api, api.open(L"qmstat/1", proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY
                                                              : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                   proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(),
                                   WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.h) return 0;
  api.timeouts(session.h, 2000, 2000, 2000, 3000);
  HttpHandle conn(api, api.connect(session.h, host.c_str(), uc.nPort, 0));
  if (!conn.h) return 0;
  DWORD flags = uc.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  HttpHandle req(api, api.request(conn.h, L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!req.h) return 0;
  const wchar_t* type = job.json ? L"Content-Type: application/json; charset=utf-8\r\n"
                                 : L"Content-Type: text/plain; charset=utf-8\r\n";
  if (!api.send(req.h, type, static_cast<DWORD>(-1), const_cast<char*>(job.body.data()),
                static_cast<DWORD>(job.body.size()), static_cast<DWORD>(job.body.size()), 0))
    return 0;
  if (!api.receive(req.h, nullptr)) return 0;
  DWORD status = 0, size = sizeof(status);
  if (!api.query(req.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                 &status, &size, WINHTTP_NO_HEADER_INDEX))
    return 0;
  return status >= 200 && status < 300 ? 1 : 0;
}

struct PostThreadArg {
  std::shared_ptr<PostJob> job;
  HMODULE pin;
};

DWORD WINAPI PostMain(void* param) {
  auto* arg = static_cast<PostThreadArg*>(param);
  HMODULE pin = arg->pin;
  ::InterlockedExchange(&arg->job->result, DoPost(*arg->job));
  delete arg;
  ::FreeLibraryAndExitThread(pin, 0);
  return 0;
}

void SetAddress(Channel ch, const char* host, int port) {
  std::string h;
  if (!ReadText(host, kHostMax, &h) || !ValidHost(h) || port <= 0 || port > 65535) return;
  Lock lock;
  g_state->addr[ch].host = h;
  g_state->addr[ch].port = port;
  ::WakeAllConditionVariable(&g_work);
}

}  // namespace

extern "C" {

// True once the library is ready to send: the transport is loaded and the
// sender runs. Addresses may still follow; reports wait for them.
__declspec(dllexport) int __stdcall stat_init() {
  Lock lock;
  State& s = *g_state;
  if (s.ready) return 1;
  if (!LoadTransport(s)) return 0;
  s.sender.reset();  // the sender of an earlier run is gone or leaving
  zin::UniqueLibrary pin(PinSelf());
  if (!pin) return 0;
  auto* arg = new SenderArg{pin.get(), s.generation};
  zin::UniqueHandle t(::CreateThread(nullptr, 0, SenderMain, arg, 0, nullptr));
  if (!t) {
    delete arg;
    return 0;
  }
  pin.release();  // the sender's now: it lets go of it as it ends
  s.sender = std::move(t);
  s.ready = true;
  return 1;
}

// Proxy for stat_http_post ("host", port); without one, posts go direct.
__declspec(dllexport) void __stdcall stat_proxy(const char* host, int port) {
  std::string h;
  if (!ReadText(host, kHostMax, &h) || !ValidHost(h) || port <= 0 || port > 65535) return;
  Lock lock;
  g_state->proxy.host = h;
  g_state->proxy.port = port;
}

__declspec(dllexport) void __stdcall stat_dispatch_addr(const char* host, int port) { SetAddress(kDispatch, host, port); }
__declspec(dllexport) void __stdcall stat_online_addr(const char* host, int port) { SetAddress(kOnline, host, port); }
__declspec(dllexport) void __stdcall stat_action_addr(const char* host, int port) { SetAddress(kAction, host, port); }
__declspec(dllexport) void __stdcall stat_install_addr(const char* host, int port) { SetAddress(kInstall, host, port); }
__declspec(dllexport) void __stdcall stat_loginout_addr(const char* host, int port) { SetAddress(kLoginout, host, port); }

__declspec(dllexport) void __stdcall stat_unionid(uint32_t id) {
  Lock lock;
  g_state->union_id = id;
}

__declspec(dllexport) void __stdcall stat_appid(uint32_t id) {
  Lock lock;
  g_state->app_id = id;
}

__declspec(dllexport) void __stdcall stat_level(uint32_t level) {
  Lock lock;
  g_state->level = level;
}

// Version as text "a.b.c.d" (missing parts are 0).
__declspec(dllexport) void __stdcall stat_version(const char* text) {
  std::string t;
  if (!ReadText(text, kTextMax, &t)) return;
  unsigned v[4] = {0, 0, 0, 0};
  int n = std::sscanf(t.c_str(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]);
  if (n < 1) return;
  Lock lock;
  for (int i = 0; i < 4; ++i) g_state->version[i] = static_cast<uint16_t>(v[i] > 0xFFFF ? 0xFFFF : v[i]);
}

__declspec(dllexport) void __stdcall stat_version_ex(uint32_t major, uint32_t minor, uint32_t build,
                                                     uint32_t revision) {
  Lock lock;
  uint16_t* v = g_state->version;
  v[0] = static_cast<uint16_t>(major), v[1] = static_cast<uint16_t>(minor);
  v[2] = static_cast<uint16_t>(build), v[3] = static_cast<uint16_t>(revision);
}

__declspec(dllexport) void __stdcall stat_online() {
  Lock lock;
  Enqueue(*g_state, kOnline, Head(*g_state, "online") + "}");
}

__declspec(dllexport) void __stdcall stat_offline() {
  Lock lock;
  Enqueue(*g_state, kLoginout, Head(*g_state, "offline") + "}");
}

__declspec(dllexport) void __stdcall stat_action(uint32_t event_id) {
  Lock lock;
  Enqueue(*g_state, kAction, Head(*g_state, "action") + ",\"event\":" + std::to_string(event_id) + "}");
}

// Several events in one report; `ids` is read during the call only.
__declspec(dllexport) void __stdcall stat_mutilaction(const uint32_t* ids, uint32_t count, uint32_t flags) {
  if (count == 0 || count > kEventsMax || !ReadableRange(ids, count * sizeof(uint32_t))) return;
  std::string list;
  for (uint32_t i = 0; i < count; ++i) {
    if (i) list += ',';
    list += std::to_string(ids[i]);
  }
  Lock lock;
  Enqueue(*g_state, kDispatch,
          Head(*g_state, "actions") + ",\"events\":[" + list + "],\"flags\":" + std::to_string(flags) + "}");
}

// Installation report: 1 install, 2 uninstall, 3 reinstall over an installed copy.
__declspec(dllexport) int __stdcall stat_install(uint32_t kind) {
  Lock lock;
  Enqueue(*g_state, kInstall, Head(*g_state, "install") + ",\"kind\":" + std::to_string(kind) + "}");
  return 1;
}

// Installation report for another application id of the product family.
__declspec(dllexport) int __stdcall stat_app_install(uint32_t app_id, uint32_t kind) {
  Lock lock;
  Enqueue(*g_state, kInstall,
          Head(*g_state, "app_install") + ",\"target\":" + std::to_string(app_id) + ",\"kind\":" +
              std::to_string(kind) + "}");
  return 1;
}

// Waits at most `ms` for the reports whose address is known to go out, then
// drops the rest and ends the sender. A later stat_init starts afresh.
__declspec(dllexport) void __stdcall stat_close(int ms) {
  if (ms < 0) ms = 0;
  if (ms > kCloseMaxMs) ms = kCloseMaxMs;
  ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
  zin::UniqueHandle sender;
  {
    Lock lock;
    State& s = *g_state;
    while (s.ready && (NextSendable(s) >= 0 || s.in_flight > 0)) {
      ULONGLONG now = ::GetTickCount64();
      if (now >= deadline) break;
      ::SleepConditionVariableSRW(&g_idle, &g_lock, static_cast<DWORD>(deadline - now), 0);
    }
    s.queue.clear();
    ++s.generation;
    ::WakeAllConditionVariable(&g_work);
    s.ready = false;
    if (s.in_flight == 0) sender = std::move(s.sender);
  }
  if (!sender) return;  // none, or still inside a send: it ends on its own
  // The idle sender only has to wake up and leave; then the transport can go.
  DWORD wait = ::WaitForSingleObject(sender.get(), 500);
  if (wait != WAIT_OBJECT_0) return;
  Lock lock;
  State& s = *g_state;
  if (!s.ready && !s.sender && s.udp) {
    s.udp.reset();
    s.udp_send = nullptr;
  }
}

// POSTs `body` (`len` bytes; the settings as JSON when body is null) to `url`.
// `json`: nonzero sends it as application/json, zero as text/plain.
// Returns 1 on a 2xx answer, otherwise 0, within kPostCapMs.
__declspec(dllexport) int __stdcall stat_http_post(const char* url, const char* body, int len, int json) {
  auto job = std::make_shared<PostJob>();
  if (!ReadText(url, kUrlMax, &job->url) || job->url.empty()) return 0;
  if (body) {
    if (len < 0 || static_cast<size_t>(len) > kBodyMax) return 0;
    if (len == 0) {
      if (!ReadText(body, kBodyMax, &job->body)) return 0;
    } else {
      if (!ReadableRange(body, static_cast<size_t>(len))) return 0;
      job->body.assign(body, static_cast<size_t>(len));
    }
  }
  job->json = json != 0;
  {
    Lock lock;
    State& s = *g_state;
    if (!body) job->body = Head(s, "settings") + "}";
    if (s.proxy.Set()) job->proxy = s.proxy.host + ":" + std::to_string(s.proxy.port);
  }
  zin::UniqueLibrary pin(PinSelf());
  if (!pin) return 0;
  auto* arg = new PostThreadArg{job, pin.get()};
  zin::UniqueHandle t(::CreateThread(nullptr, 0, PostMain, arg, 0, nullptr));
  if (!t) {
    delete arg;
    return 0;
  }
  pin.release();  // the post thread's now: it lets go of it as it ends
  DWORD wait = ::WaitForSingleObject(t.get(), kPostCapMs);
  if (wait != WAIT_OBJECT_0) return 0;  // the post finishes (or fails) on its own
  return static_cast<int>(job->result);
}

}  // extern "C"
