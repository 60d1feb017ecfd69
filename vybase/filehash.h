// SHA-256 of a file through the system's CNG provider (bcrypt.dll, loaded
// from the system folder only). Header-only, so DLLs of the product can use it
// without the installer's libraries.
#pragma once
#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win32util.h"
#include "winhandles.h"

namespace zin {

namespace filehash_detail {

struct Cng {
  decltype(&::BCryptOpenAlgorithmProvider) open = nullptr;
  decltype(&::BCryptGetProperty) get_property = nullptr;
  decltype(&::BCryptCreateHash) create = nullptr;
  decltype(&::BCryptHashData) hash_data = nullptr;
  decltype(&::BCryptFinishHash) finish = nullptr;
  decltype(&::BCryptDestroyHash) destroy = nullptr;
  decltype(&::BCryptCloseAlgorithmProvider) close = nullptr;
  UniqueLibrary module;

  bool Load() {
    module.reset(LoadSystemLibrary(L"bcrypt.dll"));
    if (!module) return false;
    open = GetProc<decltype(open)>(module.get(), "BCryptOpenAlgorithmProvider");
    get_property = GetProc<decltype(get_property)>(module.get(), "BCryptGetProperty");
    create = GetProc<decltype(create)>(module.get(), "BCryptCreateHash");
    hash_data = GetProc<decltype(hash_data)>(module.get(), "BCryptHashData");
    finish = GetProc<decltype(finish)>(module.get(), "BCryptFinishHash");
    destroy = GetProc<decltype(destroy)>(module.get(), "BCryptDestroyHash");
    close = GetProc<decltype(close)>(module.get(), "BCryptCloseAlgorithmProvider");
    return open && get_property && create && hash_data && finish && destroy && close;
  }
};

}  // namespace filehash_detail

// Lower-case hex SHA-256 of the whole file behind `file` (read from offset 0).
// Empty on any failure.
inline std::string Sha256OfHandle(HANDLE file) {
  filehash_detail::Cng cng;
  if (!cng.Load()) return {};
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (cng.open(&alg, L"SHA256", nullptr, 0) < 0) return {};
  std::string hex;
  DWORD object_len = 0, got = 0;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> object;
  if (cng.get_property(alg, L"ObjectLength", reinterpret_cast<PUCHAR>(&object_len),
                       sizeof(object_len), &got, 0) >= 0 &&
      object_len > 0 && object_len < (1u << 20)) {
    object.resize(object_len);
    if (cng.create(alg, &hash, object.data(), object_len, nullptr, 0, 0) >= 0) {
      LARGE_INTEGER zero{};
      bool ok = ::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) != FALSE;
      std::vector<UCHAR> buf(64 * 1024);
      while (ok) {
        DWORD n = 0;
        if (!::ReadFile(file, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) ok = false;
        else if (n == 0) break;
        else if (cng.hash_data(hash, buf.data(), n, 0) < 0) ok = false;
      }
      UCHAR digest[32];
      if (ok && cng.finish(hash, digest, sizeof(digest), 0) >= 0) {
        static const char kHex[] = "0123456789abcdef";
        for (UCHAR b : digest) {
          hex += kHex[b >> 4];
          hex += kHex[b & 15];
        }
      }
      cng.destroy(hash);
    }
  }
  cng.close(alg, 0);
  return hex;
}

// True when `expected` holds 64 hex digits (either case, surrounding white
// space ignored) equal to `actual`.
inline bool Sha256Equal(const std::string& actual, const char* expected, size_t expected_len) {
  if (actual.size() != 64 || !expected) return false;
  size_t b = 0, e = expected_len;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  while (b < e && space(expected[b])) ++b;
  while (e > b && space(expected[e - 1])) --e;
  if (e - b != 64) return false;
  for (size_t i = 0; i < 64; ++i) {
    char c = expected[b + i];
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (c != actual[i]) return false;
  }
  return true;
}

// Opens `path` for reading and denies writers and deleters while the handle
// lives, so the file that was hashed is the file that gets loaded.
inline HANDLE OpenLocked(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace zin
