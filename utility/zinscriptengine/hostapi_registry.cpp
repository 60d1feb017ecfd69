// Host API group: registry values and keys, shell folders as environment variables.
#include <windows.h>

#include <string>
#include <vector>

#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "installtx.h"
#include "portable/regdata.h"
#include "regvalue.h"
#include "strconv.h"
#include "systemnames.h"

namespace {

using zin::UniqueHKey;
using namespace zin::host;
using zin::U16;

int Lua_RegQuery(lua_State* L) {
  std::wstring root = TextArg(L, 1);
  std::wstring subkey = TextArg(L, 2);
  UniqueHKey key;
  // A key that cannot be opened gives nil, and so does a value that is neither text nor number, so
  // the script cannot tell the two apart.
  if (zin::OpenScriptKey(zin::RootKeyFromName(root), subkey.c_str(), key) != ERROR_SUCCESS) {
    return NilResult(L);
  }
  std::wstring name = TextArg(L, 3);
  zin::RegValue value = zin::ReadRegValue(key.get(), name);
  if (value.kind == zin::RegValue::kText) return TextResult(L, value.text);
  if (value.kind == zin::RegValue::kNumber) {
    return NumberResult(L, static_cast<lua_Number>(value.number));
  }
  return NilResult(L);
}

int Lua_RegAdd(lua_State* L) {
  std::wstring root = TextArg(L, 1);
  std::wstring subkey = TextArg(L, 2);
  UniqueHKey key;
  HKEY root_key = zin::RootKeyFromName(root);
  // Inside the install transaction the key's creation and the value's old
  // state are journaled first; a step that cannot be journaled is not made.
  using zin::tx::Transaction;
  if (Transaction::BeforeKeyCreate(root_key, subkey)) {
    // A failed create leaves no key; nothing is written then.
    zin::CreateScriptKey(root_key, subkey.c_str(), key);
  }
  bool overwrite = FlagArg(L, 6);
  std::wstring name = TextArg(L, 3);
  std::wstring type = TextArg(L, 4);
  if (zin::MayWriteRegValue(key.get(), name, overwrite) &&
      Transaction::BeforeValueChange(root_key, subkey, name)) {
    if (type == L"REG_SZ") {
      zin::WriteRegText(key.get(), name, PathArg(L, 5));
    } else if (type == L"REG_EXPAND_SZ") {
      // Stored as REG_SZ, unexpanded.
      zin::WriteRegText(key.get(), name, TextArg(L, 5));
    } else if (type == L"REG_DWORD") {
      zin::WriteRegDword(key.get(), name, UIntArg(L, 5));
    } else if (type == L"REG_BINARY") {
      zin::WriteRegBinary(key.get(), name, zin::DecodeRegBinary(U16(TextArg(L, 5))));
    }
  }
  return BoolResult(L, true);
}

int Lua_RegDel(lua_State* L) {
  std::wstring root = TextArg(L, 1);
  std::wstring subkey = TextArg(L, 2);
  if (lua_gettop(L) >= 3) {
    UniqueHKey key;
    if (zin::OpenScriptKey(zin::RootKeyFromName(root), subkey.c_str(), key) == ERROR_SUCCESS) {
      std::wstring name = TextArg(L, 3);
      if (zin::tx::Transaction::BeforeValueChange(zin::RootKeyFromName(root), subkey, name))
        ::RegDeleteValueW(key.get(), name.c_str());
      zin::DebugRecord(L"Delete Value %s, %s, %s", root, subkey, name);
    }
  } else {
    zin::KeyTreeDelete del = zin::DeleteScriptKeyTree(root, subkey);
    long r = static_cast<long>(del.result);
    if (del.stage == zin::KeyTreeDelete::kRootNotOpened) {
      zin::DebugRecord(L"OpenKey %s failed, errcode: %ld\r\n", root, r);
    } else {
      if (del.stage == zin::KeyTreeDelete::kProtected)
        zin::DebugRecord(L"DeleteSubKey %s is a well-known key, nothing deleted!\r\n", subkey);
      if (del.result != ERROR_SUCCESS)
        zin::DebugRecord(L"DeleteSubKey %s failed, errcode: %ld", subkey, r);
    }
  }
  return BoolResult(L, true);
}

// The variable name is argument 1 and the folder number argument 2. Only this process's
// environment changes, so a later path argument containing the variable expands to the folder, and
// child processes started with the inherited environment see it too. When the folder lookup fails,
// the variable keeps its old state.
int Lua_RegVarByCSIDL(lua_State* L) {
  int csidl = IntArg(L, 2);
  std::wstring folder;
  if (!zin::ExistingSpecialFolder(csidl, folder)) {
    zin::DebugRecord(L"SHGetSpecialFolderPathW csidl=%d failed!\r\n", csidl);
    ZIN_ERROR_TRIPLET(L"");
    return BoolResult(L, false);
  }
  std::wstring name = TextArg(L, 1);
  BOOL ok = ::SetEnvironmentVariableW(name.c_str(), folder.c_str());
  if (!ok) ZIN_ERROR_TRIPLET(L"SetEnvironmentVariableW failed!");
  return BoolResult(L, ok);
}

}  // namespace

const HostFunction kRegistryApi[] = {
    {"Lua_RegQuery", Lua_RegQuery},
    {"Lua_RegAdd", Lua_RegAdd},
    {"Lua_RegDel", Lua_RegDel},
    {"Lua_RegVarByCSIDL", Lua_RegVarByCSIDL},
    {nullptr, nullptr},
};
