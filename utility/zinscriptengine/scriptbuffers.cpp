/*
 * Gives Lua scripts raw memory blocks and narrow or wide string objects, each a full userdata
 * whose memory Lua owns and collects. An opener registers the metatable for its type and returns a
 * table holding New, so it must run before objects of that type are made. Raw buffer calls read
 * their arguments from the end of the stack, pass through Reach for the bounds check, then copy
 * bytes. String calls find their object by metatable, take its text up to the first NUL and
 * convert through UTF-16 between ANSI, wide and the UTF-8 of Lua strings.
 */
#include "scriptbuffers.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "hostargs.h"
#include "strconv.h"

extern "C" {
#include <lauxlib.h>
}

namespace zin {
namespace buffers {

// Registry keys of the metatables. The openers create them under these names, and
// luaL_setmetatable and luaL_testudata look them up by the same names, so the two sides must
// agree.
const char kRawBufferMeta[] = "RawBufferMetaTable";
const char kAStringMeta[] = "AStringMetaTable";
const char kWStringMeta[] = "WStringMetaTable";

// A full userdata yields the address of its block, a light userdata the pointer it carries.
// Strings, numbers and nil yield null.
void* ValueAddress(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  if (t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA) return lua_touserdata(L, idx);
  return nullptr;
}

// Null gives an empty string. Otherwise the memory must end in a zero byte, since the length comes
// from strlen; the bytes are read in the calling thread's ANSI code page.
std::string AnsiAtToUtf8(const char* p) {
  if (!p) return {};
  return WideToUtf8(MultiToWide(p, std::strlen(p), CP_THREAD_ACP));
}

std::string WideAtToUtf8(const wchar_t* p) { return p ? WideToUtf8(p) : std::string(); }

namespace {

void PushBytes(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

// ---- raw buffers ------------------------------------------------------------

// The memory a buffer argument addresses. A full userdata has a known size; a
// non-null light userdata is native memory of unknown size, used as given.
struct Block {
  // The defaults describe an empty bounded block, so with a missing or unsuitable buffer argument
  // Reach refuses every access of one byte or more.
  unsigned char* p = nullptr;
  size_t size = 0;
  bool bounded = true;
};

Block BlockAt(lua_State* L, int idx) {
  Block b;
  // Callers compute idx from the stack top, so it can be 0 or -1 when arguments are missing. A
  // negative index would count from the top and pick the wrong value.
  if (idx < 1) return b;
  switch (lua_type(L, idx)) {
    case LUA_TUSERDATA:
      b.p = static_cast<unsigned char*>(lua_touserdata(L, idx));
      b.size = lua_rawlen(L, idx);
      break;
    case LUA_TLIGHTUSERDATA:
      b.p = static_cast<unsigned char*>(lua_touserdata(L, idx));
      b.bounded = b.p == nullptr;  // a null address holds nothing
      break;
    default:
      break;
  }
  return b;
}

// The address buffer + offset for an access of `width` bytes; raises a script
// error when the access does not lie wholly inside a bounded block.
unsigned char* Reach(lua_State* L, const char* method, const Block& b, int offset, size_t width) {
  // The offset is compared with the size first, so size - offset cannot wrap. In a block of 8
  // bytes, offset 6 with width 4 fails because 4 > 2, while offset 8 with width 0 passes and gives
  // the end address. Unbounded memory gets no check, and negative offsets work there.
  if (b.bounded) {
    if (offset < 0 || static_cast<size_t>(offset) > b.size || width > b.size - offset) {
      luaL_error(L, "RawBuffer.%s: offset %d is outside the block of %d bytes", method, offset,
                 static_cast<int>(b.size));
    }
  }
  return b.p + offset;
}

// Getters take (buffer, offset), setters (buffer, offset, value): the last two
// or three arguments given.
struct GetArgs {
  Block block;
  int offset;
};
// Counting from the top ignores extra leading arguments. A single argument is taken as the offset,
// which leaves the block empty.
GetArgs ReadGetArgs(lua_State* L) {
  int top = lua_gettop(L);
  return {BlockAt(L, top - 1), top >= 1 ? host::IntArg(L, top) : 0};
}
struct SetArgs {
  Block block;
  int offset;
  int value;  // stack index of the value, 0 when absent
};
// With three arguments the buffer is 1, the offset 2 and the value 3. When a script leaves out the
// value, everything shifts: the offset is taken as the value, the buffer as the offset, and the
// block is empty.
SetArgs ReadSetArgs(lua_State* L) {
  int top = lua_gettop(L);
  return {BlockAt(L, top - 2), top >= 2 ? host::IntArg(L, top - 1) : 0, top >= 1 ? top : 0};
}

// Copying with memcpy lets the offset be any byte position; a direct dereference would need p to
// be aligned for T.
template <class T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// T sets both the width that is checked and how the bits are read: a byte 0xFF comes back as -1
// through int8_t and as 255 through uint8_t.
template <class T>
int GetNumber(lua_State* L, const char* method) {
  GetArgs a = ReadGetArgs(L);
  lua_pushnumber(L, static_cast<lua_Number>(Load<T>(Reach(L, method, a.block, a.offset, sizeof(T)))));
  return 1;
}

int OffsetGetAsInt32(lua_State* L) { return GetNumber<int32_t>(L, "OffsetGetAsInt32"); }
int OffsetGetAsUInt32(lua_State* L) { return GetNumber<uint32_t>(L, "OffsetGetAsUInt32"); }
int OffsetGetAsInt16(lua_State* L) { return GetNumber<int16_t>(L, "OffsetGetAsInt16"); }
int OffsetGetAsUInt16(lua_State* L) { return GetNumber<uint16_t>(L, "OffsetGetAsUInt16"); }
int OffsetGetAsInt8(lua_State* L) { return GetNumber<int8_t>(L, "OffsetGetAsInt8"); }
int OffsetGetAsUInt8(lua_State* L) { return GetNumber<uint8_t>(L, "OffsetGetAsUInt8"); }

// A boolean takes four bytes, and one nonzero bit in them is enough for true, so the offset must
// leave four bytes in the block.
int OffsetGetAsBoolean(lua_State* L) {
  GetArgs a = ReadGetArgs(L);
  lua_pushboolean(L, Load<uint32_t>(Reach(L, "OffsetGetAsBoolean", a.block, a.offset, 4)) != 0);
  return 1;
}

// Returns the address of the position itself, not a pointer stored there. The light userdata
// carries no size, so later accesses through it are unbounded, and it does not keep the buffer
// from being collected: the script must hold on to the buffer meanwhile.
int OffsetGetAsPointer(lua_State* L) {
  GetArgs a = ReadGetArgs(L);
  lua_pushlightuserdata(L, Reach(L, "OffsetGetAsPointer", a.block, a.offset, 0));
  return 1;
}

int OffsetGetAsWString(lua_State* L) {
  GetArgs a = ReadGetArgs(L);
  const unsigned char* p = Reach(L, "OffsetGetAsWString", a.block, a.offset, 0);
  std::wstring w;
  // Native memory has no known end, so the text there must be terminated by a NUL.
  if (!a.block.bounded) {
    w = reinterpret_cast<const wchar_t*>(p);
  } else {
    // Up to the first NUL, and never past the block's end.
    size_t units = (a.block.size - a.offset) / 2;
    for (size_t i = 0; i < units; ++i) {
      wchar_t c = Load<wchar_t>(p + 2 * i);
      if (!c) break;
      w.push_back(c);
    }
  }
  PushBytes(L, WideToUtf8(w));
  return 1;
}

int OffsetGetAsAString(lua_State* L) {
  GetArgs a = ReadGetArgs(L);
  const char* p = reinterpret_cast<const char*>(Reach(L, "OffsetGetAsAString", a.block, a.offset, 0));
  size_t n = a.block.bounded ? strnlen(p, a.block.size - a.offset) : std::strlen(p);
  PushBytes(L, WideToUtf8(MultiToWide(p, n, CP_THREAD_ACP)));
  return 1;
}

// T is unsigned in each use, and kSigned only selects how the Lua value is converted to 32 bits.
// The cast then keeps the low bits: 300 stored in one byte becomes 44, and -1 stored in two bytes
// becomes 0xFFFF. Reach runs first, so a bad offset raises before the value is read.
template <class T, bool kSigned>
int SetNumber(lua_State* L, const char* method) {
  SetArgs a = ReadSetArgs(L);
  unsigned char* p = Reach(L, method, a.block, a.offset, sizeof(T));
  uint32_t v = kSigned ? static_cast<uint32_t>(host::IntArg(L, a.value)) : host::UIntArg(L, a.value);
  Store<T>(p, static_cast<T>(v));  // the low bits
  return 0;
}

int OffsetSetAsInt32(lua_State* L) { return SetNumber<uint32_t, true>(L, "OffsetSetAsInt32"); }
int OffsetSetAsUInt32(lua_State* L) { return SetNumber<uint32_t, false>(L, "OffsetSetAsUInt32"); }
int OffsetSetAsInt16(lua_State* L) { return SetNumber<uint16_t, true>(L, "OffsetSetAsInt16"); }
int OffsetSetAsUInt16(lua_State* L) { return SetNumber<uint16_t, false>(L, "OffsetSetAsUInt16"); }
int OffsetSetAsInt8(lua_State* L) { return SetNumber<uint8_t, true>(L, "OffsetSetAsInt8"); }
int OffsetSetAsUInt8(lua_State* L) { return SetNumber<uint8_t, false>(L, "OffsetSetAsUInt8"); }

// Writes 1 or 0 as four bytes by Lua's truth rule, where only nil and false are false; the number
// 0 therefore stores 1.
int OffsetSetAsBoolean(lua_State* L) {
  SetArgs a = ReadSetArgs(L);
  unsigned char* p = Reach(L, "OffsetSetAsBoolean", a.block, a.offset, 4);
  Store<uint32_t>(p, a.value && lua_toboolean(L, a.value) ? 1u : 0u);
  return 0;
}

// The slot is four bytes wide and receives the low 32 bits of the address. Values without an
// address, such as nil or a number, store 0.
int OffsetSetAsPointer(lua_State* L) {
  SetArgs a = ReadSetArgs(L);
  unsigned char* p = Reach(L, "OffsetSetAsPointer", a.block, a.offset, 4);
  void* v = a.value ? ValueAddress(L, a.value) : nullptr;
  Store<uint32_t>(p, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v)));
  return 0;
}

// Copies the value's memory block unchanged: a full userdata's whole block
// (which must fit), or a Lua string's bytes (cut at the block's end). Other
// values copy nothing.
int CopyBlock(lua_State* L, const char* method) {
  SetArgs a = ReadSetArgs(L);
  int t = a.value ? lua_type(L, a.value) : LUA_TNONE;
  if (t == LUA_TUSERDATA) {
    size_t n = lua_rawlen(L, a.value);
    unsigned char* p = Reach(L, method, a.block, a.offset, n);
    // The source may be the same buffer as the target, so the ranges can overlap and memmove is
    // required.
    if (n) std::memmove(p, lua_touserdata(L, a.value), n);
  } else if (t == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, a.value, &n);
    // Width 0 checks just the offset, which keeps the subtraction below from wrapping. With 8
    // bytes and offset 6, a string of 5 bytes is cut to 2. The bytes go in without conversion or
    // an added terminator.
    unsigned char* p = Reach(L, method, a.block, a.offset, 0);
    if (a.block.bounded && n > a.block.size - a.offset) n = a.block.size - a.offset;
    if (n) std::memmove(p, s, n);
  } else {
    // Nothing is copied, but a bad offset still raises the same script error.
    Reach(L, method, a.block, a.offset, 0);
  }
  return 0;
}

int OffsetSetAsWString(lua_State* L) { return CopyBlock(L, "OffsetSetAsWString"); }
int OffsetSetAsAString(lua_State* L) { return CopyBlock(L, "OffsetSetAsAString"); }

// Size 0 gives nil instead of an object. lua_newuserdata does not clear its memory, so the memset
// is what makes a new buffer read as zeros.
int RawBufferNew(lua_State* L) {
  uint32_t size = host::UIntArg(L, 1);
  if (size == 0) {
    lua_pushnil(L);
    return 1;
  }
  void* p = lua_newuserdata(L, size);
  std::memset(p, 0, size);
  luaL_setmetatable(L, kRawBufferMeta);
  return 1;
}

const luaL_Reg kRawBufferMethods[] = {
    {"OffsetGetAsInt32", OffsetGetAsInt32},     {"OffsetGetAsUInt32", OffsetGetAsUInt32},
    {"OffsetGetAsInt16", OffsetGetAsInt16},     {"OffsetGetAsUInt16", OffsetGetAsUInt16},
    {"OffsetGetAsInt8", OffsetGetAsInt8},       {"OffsetGetAsUInt8", OffsetGetAsUInt8},
    {"OffsetGetAsBoolean", OffsetGetAsBoolean}, {"OffsetGetAsPointer", OffsetGetAsPointer},
    {"OffsetGetAsWString", OffsetGetAsWString}, {"OffsetGetAsAString", OffsetGetAsAString},
    {"OffsetSetAsInt32", OffsetSetAsInt32},     {"OffsetSetAsUInt32", OffsetSetAsUInt32},
    {"OffsetSetAsInt16", OffsetSetAsInt16},     {"OffsetSetAsUInt16", OffsetSetAsUInt16},
    {"OffsetSetAsInt8", OffsetSetAsInt8},       {"OffsetSetAsUInt8", OffsetSetAsUInt8},
    {"OffsetSetAsBoolean", OffsetSetAsBoolean}, {"OffsetSetAsPointer", OffsetSetAsPointer},
    {"OffsetSetAsWString", OffsetSetAsWString}, {"OffsetSetAsAString", OffsetSetAsAString},
    {nullptr, nullptr}};

// ---- narrow and wide strings --------------------------------------------------

// Text of a string or number argument, UTF-8 to UTF-16 up to the first zero byte.
std::wstring LuaTextToWide(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  // lua_tostring returns null for other types, so they leave here as empty text.
  if (t != LUA_TSTRING && t != LUA_TNUMBER) return {};
  lua_pushvalue(L, idx);  // convert a copy, not the caller's slot
  std::wstring w = Utf8ToWide(lua_tostring(L, -1));
  lua_pop(L, 1);
  return w;
}

// Ties a character type to its metatable name. The general template has no body, so using another
// character type fails to compile.
template <class Ch>
struct Kind;
template <>
struct Kind<char> {
  static constexpr const char* meta = kAStringMeta;
};
template <>
struct Kind<wchar_t> {
  static constexpr const char* meta = kWStringMeta;
};

template <class Ch>
using Text = std::basic_string<Ch>;

// A string object at idx: its units and capacity, or null when it is not one.
template <class Ch>
Ch* Units(lua_State* L, int idx, size_t* capacity) {
  // The metatable must match, so raw buffers and string objects of the other kind give null.
  // Capacity counts units, not bytes: a wide object of 20 bytes has 10.
  void* p = idx >= 1 ? luaL_testudata(L, idx, Kind<Ch>::meta) : nullptr;
  *capacity = p ? lua_rawlen(L, idx) / sizeof(Ch) : 0;
  return static_cast<Ch*>(p);
}

// The content up to the first NUL, never past the capacity.
template <class Ch>
Text<Ch> Content(lua_State* L, int idx) {
  // The scan needs the capacity limit because the raw buffer setters accept any full userdata and
  // can fill a string object to its last unit, leaving no NUL.
  size_t cap = 0;
  const Ch* p = Units<Ch>(L, idx, &cap);
  if (!p) return {};
  size_t n = 0;
  while (n < cap && p[n]) ++n;
  return Text<Ch>(p, n);
}

// A string or number value converted to the encoding of Ch; others are empty.
template <class Ch>
Text<Ch> FromLuaText(lua_State* L, int idx);
template <>
std::wstring FromLuaText<wchar_t>(lua_State* L, int idx) { return LuaTextToWide(L, idx); }
template <>
std::string FromLuaText<char>(lua_State* L, int idx) { return WideToAnsi(LuaTextToWide(L, idx)); }

// Any value converted to the encoding of Ch.
template <class Ch>
Text<Ch> Source(lua_State* L, int idx);

template <>
std::wstring Source<wchar_t>(lua_State* L, int idx) {
  size_t cap;
  // An object of the same kind is taken unconverted, one of the other kind goes through the ANSI
  // conversion, and the rest is treated as Lua text. Nil, tables and other userdata end up as
  // empty text, not as an error.
  if (Units<wchar_t>(L, idx, &cap)) return Content<wchar_t>(L, idx);
  if (Units<char>(L, idx, &cap)) return AnsiToWide(Content<char>(L, idx));
  return FromLuaText<wchar_t>(L, idx);
}

template <>
std::string Source<char>(lua_State* L, int idx) {
  size_t cap;
  if (Units<char>(L, idx, &cap)) return Content<char>(L, idx);
  if (Units<wchar_t>(L, idx, &cap)) return WideToAnsi(Content<wchar_t>(L, idx));
  return FromLuaText<char>(L, idx);
}

std::string ToUtf8(const std::wstring& w) { return WideToUtf8(w); }
std::string ToUtf8(const std::string& a) { return WideToUtf8(AnsiToWide(a)); }

// A new string object of `units` zeroed units holding `text`.
template <class Ch>
void PushObject(lua_State* L, size_t units, const Text<Ch>& text) {
  // The caller must pass more units than the text has; the zeroed remainder then supplies the
  // terminating NUL.
  Ch* p = static_cast<Ch*>(lua_newuserdata(L, units * sizeof(Ch)));
  std::memset(p, 0, units * sizeof(Ch));
  std::memcpy(p, text.data(), text.size() * sizeof(Ch));
  luaL_setmetatable(L, Kind<Ch>::meta);
}

template <class Ch>
int StringNew(lua_State* L) {
  // A capacity alone makes an empty object, or nil when it is below 1. An explicit nil as second
  // argument still counts as a value and gives an empty text.
  int capacity = host::IntArg(L, 1);
  if (lua_gettop(L) <= 1) {
    if (capacity < 1) {
      lua_pushnil(L);
      return 1;
    }
    PushObject<Ch>(L, static_cast<size_t>(capacity), Text<Ch>());
    return 1;
  }
  Text<Ch> text = Source<Ch>(L, 2);
  // The text is never cut: for "abc", capacity 10 gives 10 units, while capacity 3 leaves no room
  // for the NUL and gives 4.
  size_t units = capacity > 0 && static_cast<size_t>(capacity) > text.size()
                     ? static_cast<size_t>(capacity)
                     : text.size() + 1;
  PushObject<Ch>(L, units, text);
  return 1;
}

// One unit as a one-character UTF-8 string. A narrow byte of 0x80 and above
// goes through the ANSI code page; should the code page give nothing for a lone
// DBCS lead byte, it is read with its trail byte.
std::string UnitToUtf8(const wchar_t* p, size_t /*avail*/) { return WideToUtf8(std::wstring(1, *p)); }
std::string UnitToUtf8(const char* p, size_t avail) {
  unsigned char b = static_cast<unsigned char>(*p);
  if (b < 0x80) return std::string(1, static_cast<char>(b));
  std::wstring w = MultiToWide(p, 1, CP_THREAD_ACP);
  // avail counts the units from p to the end of the object, so the trail byte is read only when it
  // lies inside it, and a NUL is not taken for one.
  if (w.empty() && avail >= 2 && p[1]) w = MultiToWide(p, 2, CP_THREAD_ACP);
  return WideToUtf8(w);
}

template <class Ch>
int StringIndex(lua_State* L) {
  size_t cap = 0;
  const Ch* p = Units<Ch>(L, 1, &cap);
  int pos = host::IntArg(L, 2);
  // Positions count from 0 up to the capacity, not the text length. In an object of 10 units
  // holding "abc", 2 gives "c", 3 gives an empty string and 10 gives nil.
  if (!p || pos < 0 || static_cast<size_t>(pos) >= cap) {
    lua_pushnil(L);
    return 1;
  }
  if (!p[pos]) {
    lua_pushliteral(L, "");
    return 1;
  }
  PushBytes(L, UnitToUtf8(p + pos, cap - pos));
  return 1;
}

template <class Ch>
int StringNewIndex(lua_State* L) {
  size_t cap = 0;
  Ch* p = Units<Ch>(L, 1, &cap);
  if (!p) return 0;
  int pos = host::IntArg(L, 2);
  // Only Lua strings and numbers count as values here; a string object converts to empty text and
  // changes nothing.
  Text<Ch> value = FromLuaText<Ch>(L, 3);
  size_t len = Content<Ch>(L, 1).size();
  // Keeping pos below the text length protects the terminating NUL, so an assignment cannot
  // lengthen the text. Just the first unit of the value is stored, and an empty value is ignored,
  // so it cannot shorten the text either.
  if (pos >= 1 && static_cast<size_t>(pos) < len && !value.empty()) p[pos] = value[0];
  return 0;
}

template <class Ch>
int StringLen(lua_State* L) {
  // Counts units before the first NUL, not the capacity or the characters: a surrogate pair in a
  // wide string counts as 2.
  lua_pushinteger(L, static_cast<lua_Integer>(Content<Ch>(L, 1).size()));
  return 1;
}

template <class Ch>
int StringToString(lua_State* L) {
  PushBytes(L, ToUtf8(Content<Ch>(L, 1)));
  return 1;
}

template <class Ch>
int StringConcat(lua_State* L) {
  // Either operand may be a plain Lua value, since Source converts both. Lua tries the left
  // operand's metamethod first, so a narrow object joined with a wide one gives a narrow result.
  // The new object has room for the joined text and its NUL only.
  Text<Ch> joined = Source<Ch>(L, 1) + Source<Ch>(L, 2);
  PushObject<Ch>(L, joined.size() + 1, joined);
  return 1;
}

// lstrcmp compares by the user's locale and respects case; it is not a byte comparison.
int Compare(const std::string& a, const std::string& b) { return ::lstrcmpA(a.c_str(), b.c_str()); }
int Compare(const std::wstring& a, const std::wstring& b) { return ::lstrcmpW(a.c_str(), b.c_str()); }

template <class Ch>
int StringEq(lua_State* L) {
  size_t cap;
  // Lua calls this only for two userdata, so comparing with a plain Lua string never gets here.
  // Objects of different kinds are unequal even when their text is the same.
  bool same_kind = Units<Ch>(L, 1, &cap) && Units<Ch>(L, 2, &cap);
  lua_pushboolean(L, same_kind && Compare(Content<Ch>(L, 1), Content<Ch>(L, 2)) == 0);
  return 1;
}

template <class Ch>
int OpenString(lua_State* L) {
  const luaL_Reg meta[] = {{"__index", StringIndex<Ch>},       {"__newindex", StringNewIndex<Ch>},
                           {"__len", StringLen<Ch>},           {"__tostring", StringToString<Ch>},
                           {"__concat", StringConcat<Ch>},     {"__eq", StringEq<Ch>},
                           {nullptr, nullptr}};
  // The registry keeps the metatable after the pop. On a second opening luaL_newmetatable returns
  // the existing one, so objects made earlier stay valid.
  luaL_newmetatable(L, Kind<Ch>::meta);
  luaL_setfuncs(L, meta, 0);
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, StringNew<Ch>);
  lua_setfield(L, -2, "New");
  return 1;
}

}  // namespace

int OpenAString(lua_State* L) { return OpenString<char>(L); }
int OpenWString(lua_State* L) { return OpenString<wchar_t>(L); }

int OpenRawBuffer(lua_State* L) {
  luaL_newmetatable(L, kRawBufferMeta);
  // The metatable serves as its own __index, which lets scripts call the accessors on the buffer,
  // as in buf:OffsetGetAsInt32(0).
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  luaL_setfuncs(L, kRawBufferMethods, 0);
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, RawBufferNew);
  lua_setfield(L, -2, "New");
  return 1;
}

}  // namespace buffers
}  // namespace zin
