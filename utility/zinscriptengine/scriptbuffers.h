// Script buffers and strings: RawBuffer, AString (ANSI of the calling thread)
// and WString (UTF-16), full userdata whose block is the memory native code sees.
#pragma once
#include <string>

extern "C" {
#include <lua.h>
}

namespace zin {
namespace buffers {

extern const char kRawBufferMeta[];  // "RawBufferMetaTable"
extern const char kAStringMeta[];    // "AStringMetaTable"
extern const char kWStringMeta[];    // "WStringMetaTable"

// Module openers (each returns its module table holding New).
int OpenAString(lua_State* L);
int OpenWString(lua_State* L);
int OpenRawBuffer(lua_State* L);

// The address a value stands for in native memory: a full userdata's block, a
// light userdata's own address, null for anything else.
void* ValueAddress(lua_State* L, int idx);

// Text read at a native address (no bound: native memory the caller vouches for).
// ANSI goes through UTF-16 to UTF-8; null gives the empty text.
std::string AnsiAtToUtf8(const char* p);
std::string WideAtToUtf8(const wchar_t* p);

}  // namespace buffers
}  // namespace zin
