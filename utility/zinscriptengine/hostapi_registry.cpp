// Host API group: registry values and keys, shell folders as environment variables.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "portable/regdata.h"
#include "regtree.h"
#include "strconv.h"
#include "winhandles.h"

namespace {

using zin::UniqueHKey;
using namespace zin::host;
using zin::U16;

constexpr REGSAM kAccess = zin::kScriptKeyAccess;  // the tree delete opens keys so too

HKEY RootKeyFromName(const std::wstring& root) {
  uint32_t v = zin::RootKeyValueFromName(U16(root));
  return v ? reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(v))) : nullptr;
}

int Lua_RegQuery(lua_State* L) {
  std::wstring root = TextArg(L, 1);
  std::wstring subkey = TextArg(L, 2);
  UniqueHKey key;
  if (::RegOpenKeyExW(RootKeyFromName(root), subkey.c_str(), 0, kAccess, key.put()) != ERROR_SUCCESS) {
    return NilResult(L);
  }
  std::wstring name = TextArg(L, 3);
  DWORD type = 0, size = 0;
  ::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // Room for every byte (an odd last byte is the low half of a unit) and a
    // terminator the value may lack; a value that grew in between is read again.
    LONG r = ERROR_MORE_DATA;
    std::vector<wchar_t> buf;
    for (int tries = 0; tries < 3 && r == ERROR_MORE_DATA; ++tries) {
      buf.assign(size / 2 + 2, L'\0');
      DWORD got = size;
      r = ::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buf.data()), &got);
      if (r == ERROR_MORE_DATA) size = got;
    }
    if (r != ERROR_SUCCESS) return NilResult(L);
    // Up to the first zero unit, or the whole buffer when there is none.
    return TextResult(L, std::wstring(buf.data()));
  }
  if (type == REG_DWORD) {
    DWORD value = 0, got = sizeof value;
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr,
                           reinterpret_cast<BYTE*>(&value), &got) != ERROR_SUCCESS) {
      return NilResult(L);
    }
    return NumberResult(L, static_cast<lua_Number>(value));
  }
  return NilResult(L);
}

LONG SetText(HKEY key, const std::wstring& name, const std::wstring& text) {
  return ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

int Lua_RegAdd(lua_State* L) {
  std::wstring root = TextArg(L, 1);
  std::wstring subkey = TextArg(L, 2);
  UniqueHKey key;
  // A failed create leaves no key; every call below then fails on it.
  ::RegCreateKeyExW(RootKeyFromName(root), subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                    kAccess, nullptr, key.put(), nullptr);
  bool overwrite = FlagArg(L, 6);
  std::wstring name = TextArg(L, 3);
  std::wstring type = TextArg(L, 4);
  bool write = overwrite || ::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr,
                                               nullptr) == ERROR_FILE_NOT_FOUND;
  if (write && key) {
    if (type == L"REG_SZ") {
      SetText(key.get(), name, PathArg(L, 5));
    } else if (type == L"REG_EXPAND_SZ") {
      // Stored as REG_SZ, unexpanded.
      SetText(key.get(), name, TextArg(L, 5));
    } else if (type == L"REG_DWORD") {
      DWORD v = UIntArg(L, 5);
      ::RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                       sizeof v);
    } else if (type == L"REG_BINARY") {
      std::vector<uint8_t> bytes = zin::DecodeRegBinary(U16(TextArg(L, 5)));
      BYTE none = 0;
      ::RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, bytes.empty() ? &none : bytes.data(),
                       static_cast<DWORD>(bytes.size()));
    }
  }
  return BoolResult(L, true);
}

int Lua_RegDel(lua_State* L) {
  std::wstring root = TextArg(L, 1);
  std::wstring subkey = TextArg(L, 2);
  HKEY root_key = RootKeyFromName(root);
  if (lua_gettop(L) >= 3) {
    UniqueHKey key;
    if (::RegOpenKeyExW(root_key, subkey.c_str(), 0, kAccess, key.put()) == ERROR_SUCCESS) {
      std::wstring name = TextArg(L, 3);
      ::RegDeleteValueW(key.get(), name.c_str());
      zin::DebugRecord(L"Delete Value %s, %s, %s", root, subkey, name);
    }
  } else {
    UniqueHKey key;
    LONG r = ::RegOpenKeyExW(root_key, nullptr, 0, kAccess, key.put());
    if (r != ERROR_SUCCESS) {
      zin::DebugRecord(L"OpenKey %s failed, errcode: %ld\r\n", root, static_cast<long>(r));
    } else {
      // The root itself and the keys the system and other programs rely on
      // are never deleted as a tree, however an empty inner name spells them.
      if (zin::IsProtectedRegistryKey(zin::RootKeyValueFromName(U16(root)), U16(subkey))) {
        zin::DebugRecord(L"DeleteSubKey %s is a well-known key, nothing deleted!\r\n", subkey);
        r = ERROR_INVALID_PARAMETER;
      } else {
        r = zin::DeleteKeyTree(key.get(), subkey.c_str());
      }
      if (r != ERROR_SUCCESS)
        zin::DebugRecord(L"DeleteSubKey %s failed, errcode: %ld", subkey, static_cast<long>(r));
    }
  }
  return BoolResult(L, true);
}

int Lua_RegVarByCSIDL(lua_State* L) {
  int csidl = IntArg(L, 2);
  wchar_t folder[MAX_PATH] = {};
  // A query never creates the folder, whatever flag bits the number carries.
  if (!::SHGetSpecialFolderPathW(nullptr, folder, csidl & ~CSIDL_FLAG_CREATE, FALSE)) {
    zin::DebugRecord(L"SHGetSpecialFolderPathW csidl=%d failed!\r\n", csidl);
    ZIN_ERROR_TRIPLET(L"");
    return BoolResult(L, false);
  }
  std::wstring name = TextArg(L, 1);
  BOOL ok = ::SetEnvironmentVariableW(name.c_str(), folder);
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
