// Host API group: payload extraction (Lua_UnCompress7z).
#include <windows.h>
#include <shlwapi.h>

#include <memory>
#include <optional>
#include <string>

#include <7zTypes.h>

#include "archivesources.h"
#include "cvybaselog.h"
#include "decodingthreads.h"
#include "diskwriter.h"
#include "extractrecords.h"
#include "hostapi.h"
#include "hostargs.h"
#include "hostrecords.h"
#include "portable7z.h"
#include "strconv.h"
#include "win32util.h"

namespace {

using zin::U16;
using zin::W;
using zin::extract::DecodingOptions;
using zin::extract::DiskWriter;
using zin::extract::FileSource;
using zin::extract::ImageFileSource;
using zin::extract::kArgCountRecord;
using zin::extract::kFailedRecord;
using zin::extract::kFun;
using zin::extract::kStartRecord;
using zin::extract::kSuccessRecord;

// Resource mode: the "_7Z" resource read in place, from the program's file
// or else through its image; its first two bytes are stored exchanged and
// are exchanged back as they are read.
// Returns false (with its record) when it cannot be loaded.
bool ExtractResource(lua_State* L, const std::wstring& dest, zin::sevenz::IFileWriter& out,
                     int* code) {
  std::wstring name;
  const wchar_t* id;
  if (zin::host::IsNumberArg(L, 1)) {
    id = MAKEINTRESOURCEW(static_cast<WORD>(zin::host::IntArg(L, 1) & 0xFFFF));
  } else {
    name = zin::host::TextArg(L, 1);
    id = name.c_str();
  }
  HMODULE self = ::GetModuleHandleW(nullptr);
  zin::ResourceBytes bytes = zin::LoadResourceBytes(self, id, L"_7Z");
  if (!bytes.data) {
    zin::DebugRecord(zin::rec::kLoadResourceFailed, kFun);
    return false;
  }
  if (!IS_INTRESOURCE(id)) zin::DebugRecord(kStartRecord, name, dest);
  size_t size = bytes.size;
  const uint8_t* stored = static_cast<const uint8_t*>(bytes.data);
  std::unique_ptr<ImageFileSource> from_file = ImageFileSource::Open(self, stored, size);
  zin::sevenz::MemorySource in_memory(stored, size, true);
  zin::sevenz::IArchiveSource& source =
      from_file ? static_cast<zin::sevenz::IArchiveSource&>(*from_file) : in_memory;
  *code = zin::sevenz::ExtractArchive(source, U16(dest), out, DecodingOptions());
  return true;
}

// File mode: the archive file opened for reading.
bool ExtractFile(lua_State* L, const std::wstring& dest, zin::sevenz::IFileWriter& out,
                 int* code) {
  std::wstring path = zin::host::PathArg(L, 1);
  if (!::PathFileExistsW(path.c_str())) {
    zin::DebugRecord(zin::rec::kNotExists, kFun, path);
    return false;
  }
  zin::DebugRecord(kStartRecord, path, dest);
  zin::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !::GetFileSizeEx(file.get(), &size)) {
    *code = SZ_ERROR_READ;
    return true;
  }
  FileSource source(file.get(), static_cast<uint64_t>(size.QuadPart));
  *code = zin::sevenz::ExtractArchive(source, U16(dest), out, DecodingOptions());
  return true;
}

// Lua_UnCompress7z(archive, destination [, fromFile [, onFileDone [, onCreateError]]])
int Lua_UnCompress7z(lua_State* L) {
  int n = lua_gettop(L);
  if (n < 2 || n > 5) return zin::host::FailResult(L, kArgCountRecord, kFun, n);
  // Callbacks come from the top: a function in the fifth place, then one in
  // the fourth; with four arguments a function in the fourth place.
  std::optional<zin::host::Callback> on_create_error, on_done;
  if (n == 5 && lua_type(L, 5) == LUA_TFUNCTION) {
    on_create_error.emplace(L);
    if (lua_type(L, 4) == LUA_TFUNCTION) on_done.emplace(L);
  } else if (n == 4 && lua_type(L, 4) == LUA_TFUNCTION) {
    on_done.emplace(L);
  }

  std::wstring dest = zin::host::PathArg(L, 2);
  if (!::PathFileExistsW(dest.c_str())) {
    lua_settop(L, n);
    return zin::host::FailResult(L, zin::rec::kNotExists, kFun, dest);
  }
  DiskWriter out(on_done ? &*on_done : nullptr, on_create_error ? &*on_create_error : nullptr);
  const bool from_file = n >= 3 && lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3);
  int code = 0;
  bool started = from_file ? ExtractFile(L, dest, out, &code) : ExtractResource(L, dest, out, &code);
  lua_settop(L, n);
  if (!started) return zin::host::BoolResult(L, false);
  if (code == zin::sevenz::kOk) {
    zin::DebugRecord(kSuccessRecord);
  } else {
    zin::DebugRecord(kFailedRecord, kFun);
  }
  return zin::host::BoolResult(L, code == zin::sevenz::kOk);
}

}  // namespace

const HostFunction kExtractApi[] = {{"Lua_UnCompress7z", Lua_UnCompress7z}, {nullptr, nullptr}};
