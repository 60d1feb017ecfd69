// The language of a run: from the command line's choice, the configuration's
// value and the user's interface language. Portable: no Win32 calls.
#pragma once
#include <string>
#include <vector>

namespace zin {

// The configuration value that names no language: the product's own default.
constexpr char kDefaultLanguage[] = "zh-CN";
constexpr char kAutoLanguage[] = "auto";

struct LanguageInputs {
  std::string forced;       // the command line's /Lang: value, "" when absent
  std::string setting;      // global_language: "" (the default), "auto" or a tag
  std::string user;         // the user's interface language ("en-GB"), "" when unknown
  std::vector<std::string> available;  // the carried tables, the publisher's first one first
};

struct LanguageChoice {
  std::string tag;   // one of available; "" only when nothing is available
  std::string note;  // why, for the log
};

// A forced language that is carried wins. Otherwise the setting: "" means
// zh-CN, a tag means that table, and "auto" the user's language (exact, then
// the first carried one with the same primary language), then the
// publisher's first table. Tags compare without regard to case. A named
// language that is not carried falls through to the publisher's first table.
LanguageChoice ChooseLanguage(const LanguageInputs& in);

// The primary language of a tag: "en" of "en-GB", lower case.
std::string PrimaryLanguage(const std::string& tag);

}  // namespace zin
