// Record texts shared by several host functions; the first %s is the
// function's registered name. Tests and scripts match them as spelled here,
// misspellings included: they are fixed, never correct them.
#pragma once

namespace zin {
namespace rec {

constexpr const wchar_t kNotExists[] = L"Fun:%s, Description:%s it's not exists!\r\n";
constexpr const wchar_t kShFileOpError[] = L"SHFileOperation error code : %#x\r\n";
constexpr const wchar_t kLoadLibraryFailed[] = L"Fun:%s, Description: LoadLibrary %s Failed!\r\n";
constexpr const wchar_t kLoadResourceFailed[] = L"Fun:%s ,LoadResource failed!\r\n";
constexpr const wchar_t kCreateFileFailed[] = L"Fun:%s ,CreateFileW %s failed!\r\n";
constexpr const wchar_t kWriteFileFailed[] = L"Fun:%s ,WriteFile %s failed!\r\n";

// The engine's own: a chunk resource that cannot be loaded, a chunk that does not compile.
constexpr const wchar_t kChunkResourceFailed[] = L"LoadResource failed. Type : %s ID : %s\r\n";
constexpr const wchar_t kChunkLoadFailed[] = L"luaL_loadbuffer failed!\r\n";

}  // namespace rec
}  // namespace zin
