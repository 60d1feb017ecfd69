// The built-in texts (a program without tables shows them) are the zh-CN
// table's, key by key; and a program's tables are read and filled in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "basecontract.h"
#include "contract.h"
#include "portable/langtable.h"
#include "strconv.h"
#include "uitexts.h"

namespace {

// lang/zh-CN.txt as the build copies it beside the test program.
zin::TextTable ShippedChinese() {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir(self);
  dir = dir.substr(0, dir.find_last_of(L'\\'));
  std::string text;
  if (FILE* f = _wfopen((dir + L"\\lang\\zh-CN.txt").c_str(), L"rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  zin::TextTable t;
  std::string error;
  EXPECT_TRUE(zin::ParseTextTable(text, &t, &error)) << error;
  return t;
}

TEST(UiTexts, BuiltInTextsAreTheChineseTable) {
  const zin::TextTable zh = ShippedChinese();
  ASSERT_FALSE(zh.empty());
  const struct {
    const char* key;
    const wchar_t* builtin;
  } cases[] = {
      {"window.title", kWindowTitleText},
      {"box.quit.text", kQuitText},
      {"box.quit.title", kQuitTitle},
      {"box.path_invalid.text", kPathInvalidText},
      {"box.backup_invalid.text", kBackupInvalidText},
      {"box.error.title", kErrorTitle},
      {"box.notice.title", kNoticeTitle},
      {"free_space.text", kFreeSpaceText},
      {"progress.label", kProgressText},
      {"busy_delete.text", zin::kBusyDeleteText},
      {"box.notice.title", zin::kBusyDeleteTitle},
      {"script_error.text", zin::kScriptErrorText},
      {"script_error.title", zin::kScriptErrorTitle},
      {"installer.damaged.text", kDamagedText},
      {"box.error.title", kDamagedCaption},
      {"installer.need_admin.text", kNeedAdminText},
  };
  for (const auto& c : cases) {
    auto hit = zh.find(c.key);
    ASSERT_NE(hit, zh.end()) << c.key;
    EXPECT_EQ(hit->second, zin::WideToUtf8(c.builtin)) << c.key;
  }
}

TEST(UiTexts, WithoutTablesTheBuiltInTextIsFilledIn) {
  // The unit test program carries no tables: the fallback speaks.
  EXPECT_EQ(zin::UiText("window.title", kWindowTitleText, {{"product", L"Zelvo"}}), L"Zelvo安装");
  EXPECT_EQ(zin::UiText("no.such.key"), L"no.such.key");
  std::wstring out = L"kept";
  EXPECT_FALSE(zin::ResolveTextReference(L"快速安装", {}, &out));
  EXPECT_EQ(out, L"kept");
  EXPECT_TRUE(zin::ResolveTextReference(L"%{skin.autostart|product=P}", {{"product", L"Q"}}, &out));
  EXPECT_EQ(out, L"skin.autostart");  // no table: the key, its placeholders' values unused
}

}  // namespace
