#include "commandline.h"

namespace zin {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsTrimmed(char16_t c) { return c == u' ' || c <= 29; }

std::u16string Trim(const std::u16string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsTrimmed(s[a])) ++a;
  while (b > a && IsTrimmed(s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool StartsWith(const std::u16string& s, size_t at, const std::u16string& prefix) {
  return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

}  // namespace

std::vector<CommandArgument> SplitCommandLine(const std::u16string& line) {
  std::vector<CommandArgument> args;
  const size_t n = line.size();
  size_t i = 0;
  if (n == 0) return args;

  // The program path: no backslash rules.
  CommandArgument program;
  if (line[0] == u'"') {
    program.begin = 1;
    i = 1;
    while (i < n && line[i] != u'"') program.text += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !IsBlank(line[i])) program.text += line[i++];
  }
  args.push_back(program);

  while (true) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    CommandArgument arg;
    arg.begin = i;
    bool quoted = false;
    while (i < n) {
      char16_t c = line[i];
      if (IsBlank(c) && !quoted) break;
      if (c == u'\\') {
        size_t slashes = 0;
        while (i < n && line[i] == u'\\') ++slashes, ++i;
        if (i < n && line[i] == u'"') {
          arg.text.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg.text += u'"';
            ++i;
          }
          // An even count leaves the quote to the next round.
        } else {
          arg.text.append(slashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        ++i;
        if (quoted && i < n && line[i] == u'"') {
          arg.text += u'"';
          ++i;
          quoted = false;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      arg.text += c;
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

std::u16string QuoteArgument(const std::u16string& arg) {
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string::npos) return arg;
  std::u16string out = u"\"";
  size_t slashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == u'"' ? 2 * slashes + 1 : slashes, u'\\');
    out += c;
    slashes = 0;
  }
  // Before the closing quote, backslashes are doubled.
  out.append(2 * slashes, u'\\');
  out += u'"';
  return out;
}

const std::vector<OptionSpelling>& KnownSpellings() {
  static const std::vector<OptionSpelling> spellings = {
      {u"D", u'=', OptionForm::kRestOfLine},
      {u"LOG", u'=', OptionForm::kJoined},
  };
  return spellings;
}

void CommandLineMap::Parse(const std::u16string& command_line) {
  map_.clear();
  const std::vector<CommandArgument> args = SplitCommandLine(command_line);
  for (size_t k = 1; k < args.size(); ++k) {
    const std::u16string& text = args[k].text;
    size_t start = 0;
    while (start < text.size() && text[start] == u'/') ++start;
    if (start == 0 || start == text.size()) continue;

    bool matched = false, last = false;
    for (const OptionSpelling& s : KnownSpellings()) {
      std::u16string key = std::u16string(s.name) + s.separator;
      if (!StartsWith(text, start, key)) continue;
      matched = true;
      if (s.form == OptionForm::kRestOfLine) {
        // The raw line after the separator: the argument's own text may have
        // lost quotes and been cut at a space. One pair of quotes around it goes.
        size_t sep = command_line.find(key, args[k].begin);
        std::u16string rest = Trim(sep == std::u16string::npos ? text.substr(start + key.size())
                                                               : command_line.substr(sep + key.size()));
        if (rest.size() > 1 && rest.front() == u'"' && rest.back() == u'"') rest = rest.substr(1, rest.size() - 2);
        map_[key] = rest;
        last = true;
      } else {
        map_[key] = Trim(text.substr(start + key.size()));
      }
      break;
    }
    if (last) break;
    if (matched) continue;

    std::u16string value;
    if (k + 1 < args.size() && (args[k + 1].text.empty() || args[k + 1].text[0] != u'/')) {
      value = Trim(args[k + 1].text);
      ++k;
    }
    map_[text.substr(start)] = value;
  }
}

bool CommandLineMap::Lookup(const std::u16string& key, std::u16string* value) const {
  if (map_.empty()) return false;
  auto it = map_.find(key);
  if (it == map_.end()) return false;
  if (value) *value = it->second;
  return true;
}

bool CommandLineMap::IsValue(const std::u16string& key, const std::u16string& want) const {
  std::u16string v;
  return Lookup(key, &v) && EqualsAsciiNoCase(v, want);
}

bool EqualsAsciiNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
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
