#include "uitexts.h"

#include <map>
#include <mutex>

#include "cvybaselog.h"
#include "portable/langchoice.h"
#include "portable/langtable.h"
#include "strconv.h"
#include "win32util.h"

namespace zin {
namespace {

struct State {
  std::mutex lock;
  bool loaded = false;
  TextBundle bundle;
  const TextTable* table = nullptr;  // the run's language, null until chosen
  std::string tag;
};

State& S() {
  static State s;
  return s;
}

// Reads the program's tables once; a damaged bundle counts as none.
void LoadLocked(State& s) {
  if (s.loaded) return;
  s.loaded = true;
  ResourceBytes r = LoadResourceBytes(nullptr, L"TABLES", L"LANG");
  if (!r.found || !r.data) return;  // a program without tables: the built-in texts
  std::string error;
  if (!ReadBundle(std::string(static_cast<const char*>(r.data), r.size), &s.bundle, &error)) {
    DebugRecord(L"language tables unreadable (%s): the built-in texts are used\r\n", Utf8ToWide(error));
    s.bundle = TextBundle();
  }
}

}  // namespace

std::string UserUiLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  LCID lcid = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (::LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) <= 0) return {};
  return WideToUtf8(name);
}

std::string ChooseRunLanguage(const std::string& forced, const std::string& setting) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  LanguageInputs in;
  in.forced = forced;
  in.setting = setting;
  in.available = s.bundle.order;
  in.user = UserUiLanguage();
  LanguageChoice c = ChooseLanguage(in);
  s.tag = c.tag;
  auto t = s.bundle.tables.find(c.tag);
  s.table = t == s.bundle.tables.end() ? nullptr : &t->second;
  if (!c.tag.empty())
    ZIN_LOG("language {} ({}; forced \"{}\", configured \"{}\", user \"{}\")", c.tag, c.note, forced, setting, in.user);
  return c.tag;
}

std::string RunLanguage() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  return s.tag;
}

std::string UiTextUtf8(const char* key, const char* fallback,
                       std::initializer_list<std::pair<const char*, std::string>> values) {
  std::string text;
  {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    LoadLocked(s);
    // Before a choice the default language speaks, as it always has.
    const TextTable* t = s.table;
    if (!t) {
      auto d = s.bundle.tables.find(kDefaultLanguage);
      if (d != s.bundle.tables.end()) t = &d->second;
    }
    auto hit = t ? t->find(key) : TextTable::const_iterator();
    if (t && hit != t->end())
      text = hit->second;
    else
      text = fallback ? fallback : key;
  }
  std::map<std::string, std::string> v;
  for (const auto& p : values) v[p.first] = p.second;
  return FillText(text, v);
}

std::wstring UiText(const char* key, const wchar_t* fallback,
                    std::initializer_list<std::pair<const char*, std::wstring>> values) {
  std::string fb = fallback ? WideToUtf8(fallback) : std::string();
  std::map<std::string, std::string> v;
  for (const auto& p : values) v[p.first] = WideToUtf8(p.second);
  std::string text = UiTextUtf8(key, fallback ? fb.c_str() : nullptr);
  return Utf8ToWide(FillText(text, v));
}

bool ResolveTextReference(const std::wstring& text,
                          std::initializer_list<std::pair<const char*, std::wstring>> values, std::wstring* out) {
  std::string key;
  std::map<std::string, std::string> given;
  if (!ParseTextReference(WideToUtf8(text), &key, &given)) return false;
  for (const auto& p : values) given.emplace(p.first, WideToUtf8(p.second));  // the reference's own first
  *out = Utf8ToWide(FillText(UiTextUtf8(key.c_str()), given));
  return true;
}

}  // namespace zin
