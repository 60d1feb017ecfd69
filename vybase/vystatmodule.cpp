/*
 * Loads a statistics library from the executable's folder once its SHA-256 matches the hash stored
 * in a resource, passes it the product's settings and sends it events from the pool's worker
 * thread. Init fills a table of export addresses that later calls index by StatExport; a null slot
 * means that call is skipped. ReportEvent only queues a closure, and the worker then runs
 * SendEvent. Uninit stops the worker before it closes and unloads the library, because SendEvent
 * calls through the same table without a lock.
 */
#include "vystatmodule.h"

#include <vector>

#include "filehash.h"
#include "strconv.h"
#include "win32util.h"
#include "winhandles.h"

namespace zin {

// The order must match StatExport, since Init stores the address found for name i in exports_[i]:
// "stat_mutilaction" is entry 15, as is kStatMutilAction. The spelling is what GetProcAddress
// looks up.
const char* const kStatExportNames[kStatExportCount] = {
    "stat_init",        "stat_proxy",       "stat_dispatch_addr", "stat_online_addr",
    "stat_action_addr", "stat_install_addr", "stat_loginout_addr", "stat_unionid",
    "stat_appid",       "stat_level",       "stat_version",       "stat_version_ex",
    "stat_online",      "stat_offline",     "stat_action",        "stat_mutilaction",
    "stat_install",     "stat_close",       "stat_app_install",   "stat_http_post",
};

namespace {

// Every export takes 32-bit words and removes them itself.
using FnVoid = int(__stdcall*)();
using FnWord = void(__stdcall*)(uint32_t);
using FnAddr = void(__stdcall*)(const char*, uint32_t);
using FnVersion = void(__stdcall*)(uint32_t, uint32_t, uint32_t, uint32_t);
using FnMulti = void(__stdcall*)(const uint32_t*, uint32_t, uint32_t);

std::wstring ExecutablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A truncated path fills the whole buffer, so only a count below the buffer size proves that
    // the path fits. The buffer doubles from 260 up to 33280 units, after which the result is
    // empty.
    if (n < buf.size()) return std::wstring(buf.data(), n);
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

// The library hash recorded in the executable at build time, or empty.
std::string RecordedLibraryHash() {
  ResourceBytes res = LoadResourceBytes(nullptr, kStatLibHashResource, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!res.data || res.size == 0 || res.size > 256) return {};
  // The string is built from the resource's size, as resource data need not end in a zero.
  return std::string(static_cast<const char*>(res.data), res.size);
}

// Loads the library at `path` only when it is the one recorded at build time.
// The file stays open without write or delete sharing until it is mapped, so
// it cannot be exchanged between the check and the load.
HMODULE LoadVerifiedLibrary(const std::wstring& path) {
  std::string expected = RecordedLibraryHash();
  if (expected.empty()) return nullptr;
  UniqueFile file(OpenLocked(path));
  if (!file) return nullptr;
  // The hash is read through the open handle, not by path, so it covers the very file that is
  // being held.
  std::string actual = Sha256OfHandle(file.get());
  if (!Sha256Equal(actual, expected.data(), expected.size())) return nullptr;
  // The result is computed before `file` is destroyed, so the handle is still open while the
  // library is mapped.
  return ::LoadLibraryW(path.c_str());
}

}  // namespace

VYStatModule::VYStatModule() = default;
VYStatModule::~VYStatModule() = default;

uint32_t VYStatModule::ReadUnionId(const std::wstring& product_key) {
  UniqueHKey key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, product_key.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return kDefaultUnionId;
  DWORD value = 0, size = sizeof(value);
  if (::RegQueryValueExW(key.get(), L"UnionId", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS)
    return kDefaultUnionId;
  // The comparison is signed: 99 and 0xFFFFFFFF (-1) both give the default 4003, while 100 is
  // kept.
  if (static_cast<int32_t>(value) < 100) return kDefaultUnionId;
  return value;
}

void VYStatModule::ReadProductVersion(uint16_t v[4]) {
  // The fallback is set first, so every early return below leaves a complete version.
  v[0] = 1, v[1] = 0, v[2] = 0, v[3] = 1;
  std::wstring exe = ExecutablePath();
  if (exe.empty()) return;
  // version.dll is no KnownDLL: take it from the system folder only.
  UniqueLibrary ver(LoadSystemLibrary(L"version.dll"));
  if (!ver) return;
  auto size_fn = GetProc<DWORD(WINAPI*)(LPCWSTR, LPDWORD)>(ver.get(), "GetFileVersionInfoSizeW");
  auto info_fn = GetProc<BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID)>(ver.get(), "GetFileVersionInfoW");
  auto query_fn = GetProc<BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT)>(ver.get(), "VerQueryValueW");
  if (!size_fn || !info_fn || !query_fn) return;
  DWORD handle = 0;
  DWORD size = size_fn(exe.c_str(), &handle);
  if (size == 0) return;
  std::vector<BYTE> block(size);
  if (!info_fn(exe.c_str(), 0, size, block.data())) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  if (!query_fn(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &len) || !fixed ||
      len < sizeof(VS_FIXEDFILEINFO))
    return;
  // Each 32-bit half holds two parts, high word first: an MS value of 0x00020005 gives v[0] = 2
  // and v[1] = 5. `fixed` points into `block`, so it must be read before that goes away.
  v[0] = HIWORD(fixed->dwProductVersionMS);
  v[1] = LOWORD(fixed->dwProductVersionMS);
  v[2] = HIWORD(fixed->dwProductVersionLS);
  v[3] = LOWORD(fixed->dwProductVersionLS);
}

bool VYStatModule::Init(int32_t app_id, const std::wstring& product_key,
                        const std::wstring& dispatch_host, const std::wstring& data_file) {
  app_id_ = app_id;
  product_key_ = product_key;
  dispatch_host_ = dispatch_host;
  data_file_ = data_file;
  Start();
  if (module_) return false;  // initialised once; a second Init changes nothing

  std::wstring path = ExecutablePath();
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return false;
  // Keeps the separator: "C:\App\setup.exe" becomes "C:\App\", to which the library's name is
  // added.
  path.resize(slash + 1);
  path += L"qmstat.dll";
  module_.reset(LoadVerifiedLibrary(path));
  if (!module_) return false;
  for (int i = 0; i < kStatExportCount; ++i)
    exports_[i] = reinterpret_cast<void*>(::GetProcAddress(module_.get(), kStatExportNames[i]));

  uint32_t union_id = ReadUnionId(product_key_);
  // Only the low byte of the id is passed on: 163 stays 163, but 300 would arrive as 44.
  if (auto f = reinterpret_cast<FnWord>(exports_[kStatAppId]))
    f(static_cast<uint32_t>(app_id_) & 0xFF);
  if (auto f = reinterpret_cast<FnWord>(exports_[kStatUnionId])) f(union_id);
  uint16_t v[4];
  ReadProductVersion(v);
  if (auto f = reinterpret_cast<FnVersion>(exports_[kStatVersionEx])) f(v[0], v[1], v[2], v[3]);
  // A named local keeps the text alive until Init returns, so the pointer handed over here is
  // still valid during the stat_init call.
  std::string host = WideToAnsi(dispatch_host_);
  if (auto f = reinterpret_cast<FnAddr>(exports_[kStatDispatchAddr])) f(host.c_str(), kDispatchPort);
  auto init = reinterpret_cast<FnVoid>(exports_[kStatInit]);
  if (!init) return false;
  // Only the low byte of the result counts: 1 is success, 0x100 is failure.
  return (init() & 0xFF) != 0;
}

bool VYStatModule::ReportEvent(uint32_t event_id) {
  // The closure shares ownership, so the module outlives each queued report. The object must
  // therefore already be held by a shared_ptr.
  std::shared_ptr<VYStatModule> self = shared_from_this();
  AddTask(std::make_shared<EasyTask0>([self, event_id] { self->SendEvent(event_id); }));
  return true;
}

void VYStatModule::SendEvent(uint32_t event_id) {
  std::unique_ptr<uint32_t[]> ids(new uint32_t[1]{event_id});
  if (auto f = reinterpret_cast<FnMulti>(exports_[kStatMutilAction])) f(ids.get(), 1, 256);
}

void VYStatModule::Uninit() {
  Stop();
  if (auto f = reinterpret_cast<FnVoid>(exports_[kStatOffline])) f();
  if (auto f = reinterpret_cast<FnWord>(exports_[kStatClose])) f(200);
  module_.reset();
  // The addresses are dangling once the library is freed; cleared slots make a second Uninit skip
  // both calls.
  for (void*& e : exports_) e = nullptr;
}

}  // namespace zin
