// Host API group: the install record as the scripts see it.
#include <windows.h>

#include <string>

#include "hostapi.h"
#include "hostargs.h"
#include "installtx.h"
#include "portable/installrecord.h"
#include "strconv.h"

namespace {

// Lua_ReadInstallRecord(folder) -> entries | nil, why
// The record of the install in folder, as an array of tables
// {path = "a\\b.txt", folder = false, existed = false, size = 12, crc = "89abcdef"}
// in record order (crc is nil when the archive had none; size is 0 for
// folders), with folder_existed and created_parents of the record's I and P
// lines on the array itself. Without a record: nil, "none"; an unreadable one: nil and the
// line and reason.
int Lua_ReadInstallRecord(lua_State* L) {
  std::wstring folder = zin::host::PathArg(L, 1);
  zin::installrec::Parsed parsed;
  std::wstring why;
  if (!zin::tx::ReadRecord(folder, &parsed, &why)) {
    lua_pushnil(L);
    zin::host::PushText(L, why);
    return 2;
  }
  lua_createtable(L, static_cast<int>(parsed.entries.size()), 0);
  int n = 0;
  for (const zin::installrec::Entry& e : parsed.entries) {
    lua_createtable(L, 0, 5);
    zin::host::PushText(L, zin::W(e.path));
    lua_setfield(L, -2, "path");
    lua_pushboolean(L, e.folder);
    lua_setfield(L, -2, "folder");
    lua_pushboolean(L, e.existed);
    lua_setfield(L, -2, "existed");
    lua_pushnumber(L, static_cast<lua_Number>(e.size));
    lua_setfield(L, -2, "size");
    if (e.has_crc) {
      char hex[9];
      static const char kDigits[] = "0123456789abcdef";
      for (int k = 0; k < 8; ++k) hex[k] = kDigits[(e.crc >> (28 - 4 * k)) & 0xF];
      hex[8] = 0;
      lua_pushstring(L, hex);
      lua_setfield(L, -2, "crc");
    }
    lua_rawseti(L, -2, ++n);
  }
  lua_pushboolean(L, parsed.folder_existed);
  lua_setfield(L, -2, "folder_existed");
  lua_pushnumber(L, parsed.created_parents);
  lua_setfield(L, -2, "created_parents");
  return 1;
}

}  // namespace

const HostFunction kInstallApi[] = {{"Lua_ReadInstallRecord", Lua_ReadInstallRecord},
                                    {nullptr, nullptr}};
