#include "portable/langchoice.h"

namespace zin {
namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The carried tag equal to tag (any case), "" when none.
std::string Carried(const std::vector<std::string>& available, const std::string& tag) {
  for (const std::string& a : available)
    if (!tag.empty() && Lower(a) == Lower(tag)) return a;
  return {};
}

}  // namespace

std::string PrimaryLanguage(const std::string& tag) { return Lower(tag.substr(0, tag.find('-'))); }

LanguageChoice ChooseLanguage(const LanguageInputs& in) {
  LanguageChoice c;
  if (in.available.empty()) {
    c.note = "no language table";
    return c;
  }
  const std::string& first = in.available.front();
  std::string skipped;
  if (!in.forced.empty()) {
    c.tag = Carried(in.available, in.forced);
    if (!c.tag.empty()) {
      c.note = "forced on the command line";
      return c;
    }
    skipped = "the command line's " + in.forced + " is not carried; ";
  }
  std::string setting = in.setting.empty() ? kDefaultLanguage : in.setting;
  if (Lower(setting) != kAutoLanguage) {
    c.tag = Carried(in.available, setting);
    if (!c.tag.empty()) {
      c.note = skipped + "configured";
      return c;
    }
    c.tag = first;
    c.note = skipped + "configured " + setting + " is not carried: the publisher's first";
    return c;
  }
  c.tag = Carried(in.available, in.user);
  if (!c.tag.empty()) {
    c.note = skipped + "the user's language";
    return c;
  }
  std::string primary = PrimaryLanguage(in.user);
  for (const std::string& a : in.available) {
    if (!primary.empty() && PrimaryLanguage(a) == primary) {
      c.tag = a;
      c.note = skipped + "the user's primary language (" + in.user + ")";
      return c;
    }
  }
  c.tag = first;
  c.note = skipped + "the user's " + (in.user.empty() ? std::string("unknown language") : in.user) +
           " is not carried: the publisher's first";
  return c;
}

}  // namespace zin
