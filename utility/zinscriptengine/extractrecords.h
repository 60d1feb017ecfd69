// Record texts of Lua_UnCompress7z and its disk writer. Tests and scripts
// match them as spelled here: they are fixed, never correct them.
#pragma once

namespace zin {
namespace extract {

constexpr const wchar_t kFun[] = L"Lua_UnCompress7z";
constexpr const wchar_t kArgCountRecord[] =
    L"Fun:%s, Description: expects 2 to 5 arguments, got %d!\r\n";
constexpr const wchar_t kStartRecord[] = L"UnCompress %s to %s .\r\n";
constexpr const wchar_t kFailedRecord[] = L"Fun:%s, Description: UnCompress failed.!\r\n";
constexpr const wchar_t kSuccessRecord[] = L"UnCompress successful.\r\n";
constexpr const wchar_t kLinkRecord[] =
    L"Fun:%s, Description: %s is a reparse point below the destination, refused!\r\n";
constexpr const wchar_t kFileFailedRecord[] =
    L"Fun:%s, Description: %s %s failed: %s (error %d)!\r\n";
constexpr const wchar_t kPartialLeftRecord[] =
    L"Fun:%s, Description: incomplete file %s could not be removed (error %d)!\r\n";
constexpr const wchar_t kRefusedRecord[] =
    L"Fun:%s, Description: entry %s leaves the destination folder, refused!\r\n";

}  // namespace extract
}  // namespace zin
