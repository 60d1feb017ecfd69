// Texts of the base helpers that users see and tests match. They are fixed as
// spelled here: never correct them.
#pragma once

namespace zin {

// The box of a delete the shell could not do: its text is the path between
// the two parts.
constexpr const wchar_t kBusyDeleteTextBefore[] = L"无法删除\"";
constexpr const wchar_t kBusyDeleteTextAfter[] =
    L"\"，可能是被占用，请关闭占用程序后点击重试或者点击忽略在卸载完成之后手动删除！";
constexpr const wchar_t kBusyDeleteTitle[] = L"提示";

}  // namespace zin
