// The texts users see, in the run's language: the language tables that
// packaging writes into the program (resource "TABLES" of type "LANG").
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace zin {

// The configuration value and the command-line option that choose the language.
constexpr char kGlobalLanguage[] = "global_language";
// Set by the host for the scripts: the tag of the run's language.
constexpr char kGlobalLanguageUsed[] = "global_language_used";
constexpr char16_t kLanguageOptionPrefix[] = u"Lang:";

// Chooses the run's language from the program's tables: forced (the command
// line's value, or the language an install recorded) first, then setting
// (global_language), then the user's interface language as ChooseLanguage
// says. Called on the main thread before any text is read; returns the tag
// ("" when the program carries no tables).
std::string ChooseRunLanguage(const std::string& forced, const std::string& setting);
std::string RunLanguage();

// The user's interface language as a tag ("en-US"), "" when unknown.
std::string UserUiLanguage();

// The text of key (UTF-8) in the run's language with its placeholders filled
// in; fallback when the tables lack the key, the key itself when that is null.
std::string UiTextUtf8(const char* key, const char* fallback = nullptr,
                       std::initializer_list<std::pair<const char*, std::string>> values = {});
std::wstring UiText(const char* key, const wchar_t* fallback = nullptr,
                    std::initializer_list<std::pair<const char*, std::wstring>> values = {});

// A skin text: "%{key}" or "%{key|name=value}" (see ParseTextReference)
// gives the table's text, values of the reference before those given here.
// False, out untouched, for any other text.
bool ResolveTextReference(const std::wstring& text,
                          std::initializer_list<std::pair<const char*, std::wstring>> values, std::wstring* out);

}  // namespace zin
