#include "installrecord.h"

#include <cstdio>

#include "wholelines.h"

namespace zin {
namespace installrec {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// A component the platform would read as a parent reference ("." is itself).
bool IsDotsAndSpaces(std::u16string_view c) {
  if (c == u".") return false;
  bool dot = false;
  for (char16_t ch : c) {
    if (ch == u'.')
      dot = true;
    else if (ch != u' ')
      return false;
  }
  return dot;
}

bool ParseDecimal(std::string_view s, uint64_t* v) {
  if (s.empty() || s.size() > 20) return false;
  uint64_t r = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    if (r > (UINT64_MAX - d) / 10) return false;
    r = r * 10 + d;
  }
  *v = r;
  return true;
}

bool ParseCrc(std::string_view s, bool* has, uint32_t* v) {
  if (s == "-") {
    *has = false;
    *v = 0;
    return true;
  }
  if (s.size() != 8) return false;
  uint32_t r = 0;
  for (char c : s) {
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else
      return false;
    r = (r << 4) | d;
  }
  *has = true;
  *v = r;
  return true;
}

// The next space-ended field of line from *pos.
bool Field(std::string_view line, size_t* pos, std::string_view* field) {
  size_t end = line.find(' ', *pos);
  if (end == std::string_view::npos || end == *pos) return false;
  *field = line.substr(*pos, end - *pos);
  *pos = end + 1;
  return true;
}

}  // namespace

const char* ParseEntry(std::string_view line, Entry* e) {
  size_t pos = 0;
  std::string_view kind, state;
  if (!Field(line, &pos, &kind) || (kind != "D" && kind != "F")) return "unknown entry kind";
  if (!Field(line, &pos, &state) || (state != "n" && state != "e")) return "bad state";
  e->folder = kind == "D";
  e->existed = state == "e";
  if (!e->folder) {
    std::string_view size, crc;
    if (!Field(line, &pos, &size) || !ParseDecimal(size, &e->size)) return "bad size";
    if (!Field(line, &pos, &crc) || !ParseCrc(crc, &e->has_crc, &e->crc)) return "bad checksum";
  }
  if (!FromUtf8(line.substr(pos), &e->path)) return "path is not UTF-8";
  if (!IsSafeRelativePath(e->path)) return "path leaves the install folder";
  return nullptr;
}

namespace {

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

bool FromUtf8(std::string_view s, std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t c;
    size_t n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      n = 4;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
    i += n;
  }
  return true;
}

bool IsSafeRelativePath(std::u16string_view path) {
  if (path.empty() || IsSeparator(path.front()) || IsSeparator(path.back())) return false;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size()) {
      char16_t c = path[i];
      if (c == u':' || c < 0x20) return false;
      if (!IsSeparator(c)) continue;
    }
    std::u16string_view part = path.substr(start, i - start);
    if (part.empty() || IsDotsAndSpaces(part)) return false;
    start = i + 1;
  }
  return true;
}

std::string HeaderLine() { return std::string(kHeader) + "\r\n"; }

std::string InstallFolderLine(bool existed) { return existed ? "I e\r\n" : "I n\r\n"; }

std::string ParentsLine(unsigned levels) { return "P " + std::to_string(levels) + "\r\n"; }

std::string EntryLine(const Entry& e) {
  if (!IsSafeRelativePath(e.path)) return std::string();
  std::string line = e.folder ? "D " : "F ";
  line += e.existed ? "e " : "n ";
  if (!e.folder) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%llu ", static_cast<unsigned long long>(e.size));
    line += buf;
    if (e.has_crc) {
      std::snprintf(buf, sizeof buf, "%08x ", static_cast<unsigned>(e.crc));
      line += buf;
    } else {
      line += "- ";
    }
  }
  std::u16string path(e.path);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  line += ToUtf8(path);
  line += "\r\n";
  return line;
}

Parsed ParseRecord(std::string_view text) {
  Parsed r;
  bool parents_known = false;
  WholeLines lines(text);
  std::string_view line;
  if (!lines.Next(&line) || line != kHeader) {
    r.bad_line = 1;
    r.error = lines.number() == 0 ? "no header line" : "not an install record of this version";
    return r;
  }
  while (lines.Next(&line)) {
    if (line.size() >= 2 && (line[0] == 'I' || line[0] == 'P') && line[1] == ' ') {
      const char* why = nullptr;
      uint64_t levels = 0;
      if (!r.entries.empty() || (line[0] == 'I' ? r.folder_known : parents_known))
        why = "install folder line out of place";
      else if (line[0] == 'I' && (line == "I n" || line == "I e"))
        r.folder_known = true, r.folder_existed = line == "I e";
      else if (line[0] == 'P' && ParseDecimal(line.substr(2), &levels) && levels < 256)
        r.created_parents = static_cast<unsigned>(levels), parents_known = true;
      else
        why = line[0] == 'I' ? "bad install folder state" : "bad parent count";
      if (why) {
        r.bad_line = lines.number();
        r.error = why;
        r.entries.clear();
        return r;
      }
      continue;
    }
    Entry e;
    if (const char* why = ParseEntry(line, &e)) {
      r.bad_line = lines.number();
      r.error = why;
      r.entries.clear();
      return r;
    }
    r.entries.push_back(std::move(e));
  }
  r.ok = true;
  return r;
}

std::u16string ComparableRelative(std::u16string_view path) {
  std::u16string s(path);
  for (char16_t& c : s) {
    if (c == u'/')
      c = u'\\';
    else if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

}  // namespace installrec
}  // namespace zin
