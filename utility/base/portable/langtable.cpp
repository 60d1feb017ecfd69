#include "portable/langtable.h"

#include <cstddef>

namespace zin {
namespace {

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}
bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Well-formed UTF-8 with no overlong forms, surrogates or code points past U+10FFFF.
bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool Unescape(const std::string& raw, std::string* out, std::string* why) {
  std::string v;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') { v += raw[i]; continue; }
    char n = i + 1 < raw.size() ? raw[i + 1] : '\0';
    switch (n) {
      case 'n': v += '\n'; break;
      case 'r': v += '\r'; break;
      case 't': v += '\t'; break;
      case 's': v += ' '; break;
      case '\\': v += '\\'; break;
      default:
        *why = n ? std::string("unknown escape \\") + n + " (write \\\\ for a backslash)"
                 : "a backslash ends the value (write \\\\ for a backslash)";
        return false;
    }
    ++i;
  }
  *out = v;
  return true;
}

std::string Escape(const std::string& v) {
  std::string r;
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '\\') r += "\\\\";
    else if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else if (c == '\t') r += "\\t";
    else if (c == ' ' && (i == 0 || i + 1 == v.size())) r += "\\s";
    else r += c;
  }
  return r;
}

// Splits text into lines (a byte-order mark dropped, "\r\n" as "\n") and hands
// each with its number to f; stops at the first false.
template <typename F>
bool ForEachLine(const std::string& text, F f) {
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int number = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++number;
    if (!f(number, line)) return false;
    if (end == text.size()) break;
    pos = end + 1;
  }
  return true;
}

std::string At(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// One entry line into table; false with *error set.
bool ParseEntry(int number, const std::string& line, TextTable* table, std::map<std::string, int>* lines,
                std::string* error) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) {
    *error = At(number, "not \"key = text\" nor a comment");
    return false;
  }
  std::string key = Trim(line.substr(0, eq));
  if (key.empty()) {
    *error = At(number, "no key before '='");
    return false;
  }
  for (char c : key) {
    if (!IsKeyChar(c)) {
      *error = At(number, "key \"" + key + "\" may hold only a-z, 0-9, '_' and '.'");
      return false;
    }
  }
  std::string value, why;
  if (!Unescape(Trim(line.substr(eq + 1)), &value, &why)) {
    *error = At(number, key + ": " + why);
    return false;
  }
  auto seen = lines->find(key);
  if (seen != lines->end()) {
    *error = At(number, "key " + key + " again (first on line " + std::to_string(seen->second) + ")");
    return false;
  }
  (*lines)[key] = number;
  (*table)[key] = value;
  return true;
}

// Tabs aside, control characters have no place in a line: a stray carriage
// return or NUL would reach a user's box unseen.
bool HasControl(const std::string& line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
  return false;
}

bool IsCommentOrBlank(const std::string& line) {
  std::string t = Trim(line);
  return t.empty() || t[0] == '#';
}

}  // namespace

bool IsLanguageTag(const std::string& tag) {
  // language (2-3 lower-case letters), then subtags of 2-8 letters or digits.
  size_t i = 0;
  while (i < tag.size() && tag[i] >= 'a' && tag[i] <= 'z') ++i;
  if (i < 2 || i > 3) return false;
  while (i < tag.size()) {
    if (tag[i] != '-') return false;
    size_t b = ++i;
    while (i < tag.size() && ((tag[i] >= 'a' && tag[i] <= 'z') || (tag[i] >= 'A' && tag[i] <= 'Z') ||
                              (tag[i] >= '0' && tag[i] <= '9')))
      ++i;
    if (i - b < 2 || i - b > 8) return false;
  }
  return true;
}

bool ParseTextTable(const std::string& text, TextTable* out, std::string* error) {
  TextTable table;
  std::map<std::string, int> lines;
  bool ok = ForEachLine(text, [&](int number, const std::string& line) {
    if (!IsUtf8(line) || HasControl(line)) {
      *error = At(number, IsUtf8(line) ? "a control character in the line" : "not UTF-8 text");
      return false;
    }
    if (IsCommentOrBlank(line)) return true;
    if (Trim(line)[0] == '[') {
      *error = At(number, "a \"[...]\" line belongs to the compiled form, not to a table file");
      return false;
    }
    return ParseEntry(number, line, &table, &lines, error);
  });
  if (!ok) return false;
  *out = std::move(table);
  return true;
}

std::set<std::string> PlaceholdersOf(const std::string& text) {
  std::set<std::string> names;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    size_t j = i + 1;
    while (j < text.size() && IsNameChar(text[j])) ++j;
    if (j > i + 1 && j < text.size() && text[j] == '}') {
      names.insert(text.substr(i + 1, j - i - 1));
      i = j;
    }
  }
  return names;
}

std::string FillText(const std::string& text, const std::map<std::string, std::string>& values) {
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      size_t j = i + 1;
      while (j < text.size() && IsNameChar(text[j])) ++j;
      if (j > i + 1 && j < text.size() && text[j] == '}') {
        auto v = values.find(text.substr(i + 1, j - i - 1));
        if (v != values.end()) {
          r += v->second;
          i = j;
          continue;
        }
      }
    }
    r += text[i];
  }
  return r;
}

std::vector<std::string> CheckTextTable(const TextTable& table, const TextTable& reference,
                                        const std::string& reference_name) {
  std::vector<std::string> problems;
  for (const auto& [key, text] : reference) {
    auto own = table.find(key);
    if (own == table.end()) {
      problems.push_back("lacks key " + key + " (" + reference_name + " has it)");
      continue;
    }
    std::set<std::string> want = PlaceholdersOf(text), have = PlaceholdersOf(own->second);
    for (const std::string& n : want)
      if (!have.count(n)) problems.push_back("key " + key + ": lacks placeholder {" + n + "}");
    for (const std::string& n : have)
      if (!want.count(n)) problems.push_back("key " + key + ": unknown placeholder {" + n + "}");
  }
  for (const auto& entry : table) {
    if (!reference.count(entry.first))
      problems.push_back("unknown key " + entry.first + " (" + reference_name + " does not have it)");
  }
  return problems;
}

bool ParseTextReference(const std::string& text, std::string* key, std::map<std::string, std::string>* values) {
  if (text.size() < 4 || text.compare(0, 2, "%{") != 0) return false;
  // Split at the '|' that are not escaped; the one '}' that is not escaped ends the text.
  std::vector<std::string> parts(1);
  bool closed = false;
  for (size_t i = 2; i < text.size(); ++i) {
    char c = text[i];
    if (closed) return false;
    if (c == '\\' && i + 1 < text.size() && parts.size() > 1) {
      char n = text[i + 1];
      if (n == '|' || n == '}' || n == '\\') {
        parts.back() += n;
        ++i;
        continue;
      }
    }
    if (c == '|') parts.emplace_back();
    else if (c == '}') closed = true;
    else parts.back() += c;
  }
  if (!closed || parts[0].empty()) return false;
  for (char c : parts[0])
    if (!IsKeyChar(c)) return false;
  std::map<std::string, std::string> v;
  for (size_t i = 1; i < parts.size(); ++i) {
    size_t eq = parts[i].find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string name = parts[i].substr(0, eq);
    for (char c : name)
      if (!IsNameChar(c)) return false;
    v[name] = parts[i].substr(eq + 1);
  }
  *key = parts[0];
  *values = std::move(v);
  return true;
}

std::string EscapeReferenceValue(const std::string& value) {
  std::string r;
  for (char c : value) {
    if (c == '\\' || c == '|' || c == '}') r += '\\';
    r += c;
  }
  return r;
}

std::string WriteBundle(const TextBundle& bundle) {
  std::string r;
  for (const std::string& tag : bundle.order) {
    auto t = bundle.tables.find(tag);
    if (t == bundle.tables.end()) continue;
    r += "[" + tag + "]\n";
    for (const auto& [key, value] : t->second) r += key + " = " + Escape(value) + "\n";
  }
  return r;
}

bool ReadBundle(const std::string& data, TextBundle* out, std::string* error) {
  TextBundle b;
  TextTable* current = nullptr;
  std::map<std::string, int> lines;
  bool ok = ForEachLine(data, [&](int number, const std::string& line) {
    if (!IsUtf8(line) || HasControl(line)) {
      *error = At(number, IsUtf8(line) ? "a control character in the line" : "not UTF-8 text");
      return false;
    }
    if (IsCommentOrBlank(line)) return true;
    std::string t = Trim(line);
    if (t[0] == '[') {
      std::string tag = t.size() > 2 && t.back() == ']' ? t.substr(1, t.size() - 2) : std::string();
      if (!IsLanguageTag(tag)) {
        *error = At(number, "\"" + t + "\" is not \"[language tag]\"");
        return false;
      }
      if (b.tables.count(tag)) {
        *error = At(number, "language " + tag + " twice");
        return false;
      }
      b.order.push_back(tag);
      current = &b.tables[tag];
      lines.clear();
      return true;
    }
    if (!current) {
      *error = At(number, "an entry before the first \"[language tag]\" line");
      return false;
    }
    return ParseEntry(number, line, current, &lines, error);
  });
  if (!ok) return false;
  if (b.order.empty()) {
    *error = "no language in the bundle";
    return false;
  }
  *out = std::move(b);
  return true;
}

}  // namespace zin
