#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
}

#include "hostapi.h"

namespace {

// Scripts call these 42 names; a name in the order without an implementation
// would be left unregistered and reach the script as a nil call.
TEST(HostApi, OrderNamesResolveAndCount) {
  EXPECT_EQ(kHostApiCount, 42);
  std::set<std::string> seen;
  for (int i = 0; i < kHostApiCount; ++i) {
    EXPECT_NE(FindHostFunction(kHostApiOrder[i]), nullptr) << kHostApiOrder[i];
    EXPECT_TRUE(seen.insert(kHostApiOrder[i]).second) << "twice: " << kHostApiOrder[i];
  }
}

// Every function a group implements is in the order (else it is never
// registered) and no name is implemented by two groups.
TEST(HostApi, GroupEntriesAreInTheOrderOnce) {
  std::set<std::string> order(kHostApiOrder, kHostApiOrder + kHostApiCount);
  std::set<std::string> implemented;
  int entries = 0;
  for (int g = 0; g < kHostGroupCount; ++g)
    for (const HostFunction* f = kHostGroups[g]; f->name; ++f) {
      ++entries;
      EXPECT_NE(f->fn, nullptr) << f->name;
      EXPECT_EQ(order.count(f->name), 1u) << "not in the order: " << f->name;
      EXPECT_TRUE(implemented.insert(f->name).second) << "in two groups: " << f->name;
    }
  EXPECT_EQ(entries, kHostApiCount);
}

// Functions beyond the fixed set stay out of the order and the groups, and
// registration makes each of them a global.
TEST(HostApi, ExtensionsBesideTheOrder) {
  std::set<std::string> order(kHostApiOrder, kHostApiOrder + kHostApiCount);
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  RegisterExtensions(L);
  int n = 0;
  for (int g = 0; g < kExtensionGroupCount; ++g)
    for (const HostFunction* f = kExtensionGroups[g]; f->name; ++f, ++n) {
      EXPECT_EQ(order.count(f->name), 0u) << f->name;
      EXPECT_EQ(FindHostFunction(f->name), nullptr) << f->name;
      lua_getglobal(L, f->name);
      EXPECT_EQ(lua_tocfunction(L, -1), f->fn) << f->name;
      lua_pop(L, 1);
    }
  EXPECT_GT(n, 0);
  lua_close(L);
}

// Registration gives back the names it could not register, and registers the
// rest; the full order registers completely.
TEST(HostApi, RegistrationReportsMissingNames) {
  struct Case {
    std::vector<const char*> order;
    std::vector<std::string> missing;
  } cases[] = {
      {{"Lua_Logout", "Lua_NoSuchFunction", "Lua_ExpandEnv"}, {"Lua_NoSuchFunction"}},
      {{"lua_logout"}, {"lua_logout"}},  // names compare exactly
      {{}, {}},
      {std::vector<const char*>(kHostApiOrder, kHostApiOrder + kHostApiCount), {}},
  };
  for (const Case& k : cases) {
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(RegisterHostApi(L, k.order.data(), static_cast<int>(k.order.size())), k.missing);
    for (const char* name : k.order) {
      lua_getglobal(L, name);
      bool is_missing = false;
      for (const std::string& m : k.missing) is_missing = is_missing || m == name;
      EXPECT_EQ(lua_type(L, -1), is_missing ? LUA_TNIL : LUA_TFUNCTION) << name;
      lua_pop(L, 1);
    }
    lua_close(L);
  }
}

}  // namespace
