// Texts of the base helpers that users see and tests match, as the default
// language (zh-CN) has them. They are fixed as spelled here: never correct
// them. The language tables carry them by the keys named beside them; a
// program without tables shows these.
#pragma once

namespace zin {

// The box of a delete the shell could not do, the path in quotes
// (busy_delete.text, the path as {path}; box.notice.title).
constexpr const wchar_t kBusyDeleteText[] =
    L"无法删除\"{path}\"，可能是被占用，请关闭占用程序后点击重试或者点击忽略在卸载完成之后手动删除！";
constexpr const wchar_t kBusyDeleteTitle[] = L"提示";

// The box of a script error: the error's lines, then this text
// (script_error.text; script_error.title).
constexpr const wchar_t kScriptErrorText[] = L"请向我们反馈以上错误信息，以便我们改善产品质量！";
constexpr const wchar_t kScriptErrorTitle[] = L":-( 杯具，脚本执行时发生错误";

}  // namespace zin
