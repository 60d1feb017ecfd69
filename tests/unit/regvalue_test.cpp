// Registry values read and written the way the script's registry functions do.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "regvalue.h"

namespace {

// One key per test: CTest runs the cases of this file at the same time, and
// one case's TearDown would delete the key under another.
std::wstring TestKey() {
  // Gives the name of the running test, so this works only from SetUp, the test body or TearDown.
  // The name is widened char by char, which is enough for ASCII test names: ReadsByTypeTable gives
  // Software\ZinUnit\RegValue_ReadsByTypeTable.
  const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return L"Software\\ZinUnit\\RegValue_" + std::wstring(name, name + std::char_traits<char>::length(name));
}

class RegValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(zin::CreateScriptKey(zin::RootKeyFromName(L"HKCU"), TestKey().c_str(), key_), ERROR_SUCCESS);
  }
  void TearDown() override {
    // The handle goes first, because Windows removes a deleted key only once its last open handle
    // is closed. RegDeleteKeyW also refuses a key that has subkeys, so a test that adds some must
    // remove them itself.
    key_.reset();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, TestKey().c_str());
  }
  // The size is in bytes and is stored as given, so a caller can leave out the terminator or end
  // in the middle of a character.
  void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(::RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  zin::UniqueHKey key_;
};

TEST_F(RegValueTest, ReadsByTypeTable) {
  const wchar_t plain[] = L"abc";
  // Ten bytes with a zero in third place; the text must stop there and give "ab", not run on to
  // the c.
  const wchar_t inner_zero[] = {L'a', L'b', 0, L'c', 0};
  // Six bytes without a terminator: the reader has to end at the stored size and supply the end
  // itself.
  const wchar_t no_end[] = {L'x', L'y', L'z'};
  // Five bytes make two and a half units. The expected "hij" means the missing high byte of the
  // last unit counts as zero.
  const BYTE odd[] = {'h', 0, 'i', 0, 'j'};  // last byte is the low half of a unit
  // Above the signed 32-bit range, so a detour through a signed type that changed the value would
  // show.
  const DWORD number = 0xFFFFFFFEu;
  const BYTE binary[] = {1, 2, 3, 4};
  struct Case {
    const wchar_t* name;
    DWORD type;
    const void* data;
    DWORD size;
    zin::RegValue::Kind kind;
    std::wstring text;
    DWORD number;
  } cases[] = {
      {L"sz", REG_SZ, plain, sizeof plain, zin::RegValue::kText, L"abc", 0},
      {L"expand", REG_EXPAND_SZ, L"%TEMP%\\a", 18, zin::RegValue::kText, L"%TEMP%\\a", 0},
      {L"inner", REG_SZ, inner_zero, sizeof inner_zero, zin::RegValue::kText, L"ab", 0},
      {L"noend", REG_SZ, no_end, sizeof no_end, zin::RegValue::kText, L"xyz", 0},
      {L"odd", REG_SZ, odd, sizeof odd, zin::RegValue::kText, L"hij", 0},
      {L"empty", REG_SZ, L"", 0, zin::RegValue::kText, L"", 0},
      {L"dword", REG_DWORD, &number, sizeof number, zin::RegValue::kNumber, L"", 0xFFFFFFFEu},
      {L"binary", REG_BINARY, binary, sizeof binary, zin::RegValue::kNothing, L"", 0},
  };
  for (const Case& c : cases) SetRaw(c.name, c.type, c.data, c.size);
  for (const Case& c : cases) {
    zin::RegValue v = zin::ReadRegValue(key_.get(), c.name);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.text, c.text) << c.name;
    EXPECT_EQ(v.number, c.number) << c.name;
  }
  EXPECT_EQ(zin::ReadRegValue(key_.get(), L"missing").kind, zin::RegValue::kNothing);
}

TEST_F(RegValueTest, WritesAndOverwriteRule) {
  EXPECT_TRUE(zin::MayWriteRegValue(key_.get(), L"v", false));
  zin::WriteRegText(key_.get(), L"v", L"first");
  // An existing value is kept unless overwriting is asked for.
  EXPECT_FALSE(zin::MayWriteRegValue(key_.get(), L"v", false));
  EXPECT_TRUE(zin::MayWriteRegValue(key_.get(), L"v", true));
  // Without a key the answer is no, even when overwriting is asked for.
  EXPECT_FALSE(zin::MayWriteRegValue(nullptr, L"v", true));

  zin::WriteRegDword(key_.get(), L"d", 7);
  zin::WriteRegBinary(key_.get(), L"b0", {});
  zin::WriteRegBinary(key_.get(), L"b2", {0xAB, 0x01});
  EXPECT_EQ(zin::ReadRegValue(key_.get(), L"v").text, L"first");
  EXPECT_EQ(zin::ReadRegValue(key_.get(), L"d").number, 7u);
  struct Case {
    const wchar_t* name;
    std::vector<BYTE> want;
  } binaries[] = {{L"b0", {}}, {L"b2", {0xAB, 0x01}}};
  for (const Case& c : binaries) {
    // On input size is the room in got, on return the bytes stored. For b0 it comes back as 0, so
    // the range below is empty and equals {}.
    DWORD type = 0, size = 8;
    BYTE got[8] = {};
    // Read through the API because ReadRegValue reports binary data as kNothing.
    ASSERT_EQ(::RegQueryValueExW(key_.get(), c.name, nullptr, &type, got, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY)) << c.name;
    EXPECT_EQ(std::vector<BYTE>(got, got + size), c.want) << c.name;
  }
}

TEST_F(RegValueTest, TreeDeleteStages) {
  zin::UniqueHKey sub;
  std::wstring below = TestKey() + L"\\Tree\\Inner";
  // Creates Tree and Inner in one call, so the delete has to cope with a key that still has a
  // subkey.
  ASSERT_EQ(zin::CreateScriptKey(HKEY_CURRENT_USER, below.c_str(), sub), ERROR_SUCCESS);
  sub.reset();
  std::wstring tree = TestKey() + L"\\Tree";
  zin::KeyTreeDelete del = zin::DeleteScriptKeyTree(L"HKCU", tree);
  EXPECT_EQ(del.stage, zin::KeyTreeDelete::kDeleted);
  EXPECT_EQ(del.result, ERROR_SUCCESS);
  EXPECT_NE(zin::OpenScriptKey(HKEY_CURRENT_USER, tree.c_str(), sub), ERROR_SUCCESS);

  // This names the user's real Software branch, so the refusal must come before anything is
  // deleted; the open below confirms that the branch is still there.
  del = zin::DeleteScriptKeyTree(L"HKCU", L"Software");
  EXPECT_EQ(del.stage, zin::KeyTreeDelete::kProtected);
  EXPECT_EQ(del.result, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(zin::OpenScriptKey(HKEY_CURRENT_USER, L"Software", sub), ERROR_SUCCESS);

  // Root names are matched by case: "hkcu" is not taken for HKCU, and the call ends at the root
  // stage.
  del = zin::DeleteScriptKeyTree(L"hkcu", L"Anything");
  EXPECT_EQ(del.stage, zin::KeyTreeDelete::kRootNotOpened);
  EXPECT_NE(del.result, ERROR_SUCCESS);
}

}  // namespace
