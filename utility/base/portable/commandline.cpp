#include "commandline.h"

namespace zin {
namespace {

bool IsTrimmed(char16_t c) { return c == u' ' || c <= 29; }

}  // namespace

void CommandLineMap::Parse(const std::u16string& command_line) {
  map_.clear();
  size_t pos = 0;
  const size_t n = command_line.size();
  while (pos < n) {
    size_t slash = command_line.find(u'/', pos);
    size_t end = slash == std::u16string::npos ? n : slash;
    if (end > pos) {
      std::u16string token = command_line.substr(pos, end - pos);
      size_t space = token.find(u' ');
      std::u16string key = space == std::u16string::npos ? token : token.substr(0, space);
      std::u16string value;
      if (space != std::u16string::npos) {
        size_t a = space, b = token.size();
        while (a < b && IsTrimmed(token[a])) ++a;
        while (b > a && IsTrimmed(token[b - 1])) --b;
        value = token.substr(a, b - a);
        if (value.size() > 1 && value.front() == u'"' && value.back() == u'"')
          value = value.substr(1, value.size() - 2);
      }
      map_[key] = value;
    }
    if (slash == std::u16string::npos) break;
    pos = slash + 1;
  }
}

bool CommandLineMap::Lookup(const std::u16string& key, std::u16string* value) const {
  if (map_.empty()) return false;
  auto it = map_.find(key);
  if (it == map_.end()) return false;
  if (value) *value = it->second;
  return true;
}

uint32_t ParseDecimalPrefix(const std::u16string& s) {
  uint32_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') break;
    v = v * 10u + static_cast<uint32_t>(c - u'0');
  }
  return v;
}

}  // namespace zin

namespace zin {

std::u16string LanguageOption(const CommandLineMap& map) {
  static const std::u16string kPrefix = u"lang:";
  for (const auto& [raw, value] : map.entries()) {
    std::u16string key = !raw.empty() && raw[0] == u'/' ? raw.substr(1) : raw;
    if (key.size() < kPrefix.size()) continue;
    bool match = true;
    for (size_t i = 0; i < kPrefix.size() && match; ++i) {
      char16_t c = key[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      match = c == kPrefix[i];
    }
    if (!match) continue;
    std::u16string tag = key.substr(kPrefix.size());
    if (tag.empty()) tag = value;  // "/Lang: en-US"
    if (tag.size() > 1 && tag.front() == u'"' && tag.back() == u'"') tag = tag.substr(1, tag.size() - 2);
    return tag;
  }
  return {};
}

}  // namespace zin
