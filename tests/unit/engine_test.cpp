/*
 * Checks a Lua engine that is reached through a lock guard. The tests run short Lua chunks that
 * set or assert globals, and go through the guard's getters and setters from the C++ side. Globals
 * outlive the guard that set them, so one statement can store a value and a later one, under a new
 * lock, can read it. Other tests cover the Lua stack after failed loads, what the types permit at
 * compile time, and the try-lock seen from a second thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <type_traits>

#include "zinscriptengine.h"

namespace {

// The returned guard is a temporary, so a statement using E() holds the lock only until its end.
LockedEngine E() { return ZINScriptEngine::Lock(); }

// A failed ASSERT_TRUE leaves only this helper; the calling test carries on.
void RunLua(const char* src) {
  ASSERT_TRUE(E().DoBuffer(src, std::strlen(src), "test")) << src;
}

TEST(Engine, GlobalConversions) {
  RunLua("g_num = 163 g_tab = {} g_zero = 0 g_empty = '' g_half = 2.5 g_half2 = 3.5 "
      "g_neg = -2.5 g_str = '42' g_text = '中文' g_false = false");
  EXPECT_EQ(E().GetGlobalText("g_num"), L"163");
  EXPECT_EQ(E().GetGlobalText("g_tab"), L"");
  EXPECT_EQ(E().GetGlobalText("g_missing"), L"");
  EXPECT_EQ(E().GetGlobalText("g_text"), L"中文");
  // Lua's truth rule applies: 0 and the empty string are true, while false and nil, and so a
  // missing global, are false.
  EXPECT_TRUE(E().GetGlobalBool("g_zero"));
  EXPECT_TRUE(E().GetGlobalBool("g_empty"));
  EXPECT_FALSE(E().GetGlobalBool("g_false"));
  EXPECT_FALSE(E().GetGlobalBool("g_missing"));
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Truncation
  // would turn 3.5 into 3.
  EXPECT_EQ(E().GetGlobalInt("g_half"), 2);
  EXPECT_EQ(E().GetGlobalInt("g_half2"), 4);
  EXPECT_EQ(E().GetGlobalInt("g_neg"), -2);
  EXPECT_EQ(E().GetGlobalInt("g_str"), 42);
  EXPECT_EQ(E().GetGlobalInt("g_tab"), 0);
  EXPECT_EQ(E().GetGlobalInt("g_missing"), 0);
}

TEST(Engine, SettersRoundTrip) {
  E().SetGlobalText("s_text", L"路径\\x");
  E().SetGlobalBool("s_bool", true);
  E().SetGlobalNumber("s_num", 12.5);
  // Four backslashes here are two in the Lua source and one in the string, matching the single one
  // set above.
  RunLua("assert(s_text == '路径\\\\x') assert(s_bool == true) assert(s_num == 12.5)");
  EXPECT_EQ(lua_gettop(E().State()), 0);
}

TEST(Engine, FailedLoadLeavesStack) {
  LockedEngine e = E();
  lua_State* L = e.State();
  // The marker makes the height 1, so a failed load that pops too much shows up as well as one
  // that leaves its error message behind.
  lua_pushinteger(L, 7);
  int top = lua_gettop(L);
  const char bad[] = "this is not lua";
  EXPECT_FALSE(e.DoBuffer(bad, sizeof bad - 1, "bad"));
  // Begins like a precompiled chunk but ends after 8 bytes, so the binary loader has to fail too.
  const char trunc[] = "\x1bLua\x52\x00\x01\x04";
  EXPECT_FALSE(e.DoBuffer(trunc, sizeof trunc - 1, "trunc"));
  EXPECT_EQ(lua_gettop(L), top);
  lua_settop(L, 0);
}

// Whether T offers the state without a guard.
template <class T, class = void>
struct HasState : std::false_type {};
// Chosen only when the call in decltype compiles; otherwise the primary template answers false.
template <class T>
struct HasState<T, std::void_t<decltype(std::declval<T&>().State())>> : std::true_type {};
template <class T, class = void>
struct HasGlobals : std::false_type {};
template <class T>
struct HasGlobals<T, std::void_t<decltype(std::declval<T&>().GetGlobalText(""))>> : std::true_type {};

static_assert(!HasState<ZINScriptEngine>::value && !HasGlobals<ZINScriptEngine>::value,
              "the state and the globals are reached through LockedEngine only");
static_assert(HasState<LockedEngine>::value && HasGlobals<LockedEngine>::value, "");
static_assert(!std::is_copy_constructible<LockedEngine>::value && !std::is_default_constructible<LockedEngine>::value,
              "a guard cannot be copied or made without the lock");

// The progress tick's try-lock: refused while another thread holds the
// engine, granted once that guard has gone.
TEST(Engine, TryLockWhileHeld) {
  // The attempt runs on its own thread, and a guard it obtains is destroyed there before get()
  // returns, so the probe never keeps the lock.
  auto try_elsewhere = [] { return std::async(std::launch::async, [] { return ZINScriptEngine::TryLock().has_value(); }).get(); };
  {
    LockedEngine held = E();
    EXPECT_FALSE(try_elsewhere());
    LockedEngine moved = std::move(held);  // the lock goes with the guard
    EXPECT_FALSE(try_elsewhere());
  }
  EXPECT_TRUE(try_elsewhere());
  auto got = ZINScriptEngine::TryLock();
  ASSERT_TRUE(got.has_value());
  got->SetGlobalNumber("t_tick", 3);
  EXPECT_EQ(got->GetGlobalInt("t_tick"), 3);
}

TEST(Engine, LibrariesAndApiRegistered) {
  RunLua("for _, n in ipairs{'package','coroutine','table','io','os','string','bit32','math','debug'} do "
      "assert(type(_G[n]) == 'table', n) end "
      "assert(type(package.preload) == 'table' and next(package.preload) == nil) "
      "assert(type(GLibTab) == 'table') "
      "assert(type(Lua_Logout) == 'function')");
}

}  // namespace

namespace {

// The tests run with the Chinese locale of the product's users.
TEST(Platform, ChineseAnsiCodePage) { EXPECT_EQ(GetACP(), 936u); }

}  // namespace
