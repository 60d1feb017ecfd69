#include "installjournal.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "wholelines.h"

namespace zin {
namespace installjournal {
namespace {

using installrec::Entry;

const char kHex[] = "0123456789abcdef";

std::string Hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out.empty() ? std::string("-") : out;
}

bool Unhex(std::string_view s, std::string* out) {
  out->clear();
  if (s == "-") return true;
  if (s.empty() || s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (size_t k = 0; k < 2; ++k) {
      char c = s[i + k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out->push_back(static_cast<char>(v));
  }
  return true;
}

std::string HexText(const std::u16string& s) { return Hex(installrec::ToUtf8(s)); }

bool UnhexText(std::string_view s, std::u16string* out) {
  std::string bytes;
  return Unhex(s, &bytes) && installrec::FromUtf8(bytes, out);
}

bool Number(std::string_view s, uint64_t limit, uint64_t* v) {
  if (s.empty() || s.size() > 19) return false;
  uint64_t r = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    r = r * 10 + static_cast<uint64_t>(c - '0');
  }
  if (r > limit) return false;
  *v = r;
  return true;
}

// The record fields of an entry line: the line without "<kind> " and CR LF.
std::string Fields(const Entry& e) {
  std::string line = installrec::EntryLine(e);
  if (line.size() < 2) return std::string();
  return line.substr(0, line.size() - 2);
}

std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  for (;;) {
    size_t end = line.find(' ', pos);
    parts.push_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return parts;
}

bool IsView(std::u16string_view v) { return v == u"32" || v == u"64" || v == u"-"; }
bool IsRoot(std::u16string_view r) {
  return r == u"HKLM" || r == u"HKCU" || r == u"HKCR" || r == u"HKU";
}

bool IsWord(const std::u16string& s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c <= u' ') return false;
  return true;
}

const char* ParseValue(const std::vector<std::string_view>& f, bool key_only, RegistryValue* v) {
  if (f.size() != (key_only ? 4u : 6u)) return "bad registry step";
  v->view.assign(f[1].begin(), f[1].end());
  v->root.assign(f[2].begin(), f[2].end());
  if (!IsView(v->view) || !IsRoot(v->root)) return "bad registry view or root";
  if (!UnhexText(f[3], &v->key)) return "bad registry key";
  if (key_only) return nullptr;
  if (!UnhexText(f[4], &v->name)) return "bad registry value name";
  if (f[5] == "-") {
    v->existed = false;
    return nullptr;
  }
  size_t colon = f[5].find(':');
  uint64_t type = 0;
  if (colon == std::string_view::npos || !Number(f[5].substr(0, colon), 0xFFFFFFFFu, &type) ||
      !Unhex(f[5].substr(colon + 1), &v->data))
    return "bad old registry value";
  v->existed = true;
  v->type = static_cast<uint32_t>(type);
  return nullptr;
}

const char* ParseStep(std::string_view line, Step* s) {
  if (line.size() < 1) return "empty step";
  const char k = line[0];
  if (line.size() > 1 && line[1] != ' ') return "unknown step";
  std::string_view rest = line.size() > 2 ? line.substr(2) : std::string_view();
  switch (k) {
    case 'I':
      s->kind = StepKind::kFolder;
      if (rest != "n" && rest != "e") return "bad install folder state";
      s->folder_existed = rest == "e";
      return nullptr;
    case 'P': {
      s->kind = StepKind::kParents;
      uint64_t v = 0;
      if (!Number(rest, 255, &v)) return "bad parent count";
      s->levels = static_cast<unsigned>(v);
      return nullptr;
    }
    case 'N':
    case 'K':
      s->kind = k == 'N' ? StepKind::kNew : StepKind::kKeep;
      return installrec::ParseEntry(rest, &s->entry);
    case 'R':
    case 'X': {
      s->kind = k == 'R' ? StepKind::kReplace : StepKind::kRemove;
      size_t sp = rest.find(' ');
      uint64_t v = 0;
      if (sp == std::string_view::npos || !Number(rest.substr(0, sp), 0xFFFFFFFFu, &v))
        return "bad step number";
      s->aside = static_cast<uint32_t>(v);
      if (const char* why = installrec::ParseEntry(rest.substr(sp + 1), &s->entry)) return why;
      return s->entry.folder ? "a folder is never replaced" : nullptr;
    }
    case 'G':
    case 'Y':
      s->kind = k == 'G' ? StepKind::kValue : StepKind::kKey;
      return ParseValue(Split(line), k == 'Y', &s->value);
    case 'U': {
      s->kind = StepKind::kUndo;
      std::vector<std::string_view> f = Split(line);
      if (f.size() < 2 || f[1].empty()) return "bad undo step";
      if (!installrec::FromUtf8(f[1], &s->undo_kind) || !IsWord(s->undo_kind))
        return "bad undo step";
      for (size_t i = 2; i < f.size(); ++i) {
        std::u16string a;
        if (!UnhexText(f[i], &a)) return "bad undo argument";
        s->undo_args.push_back(std::move(a));
      }
      return nullptr;
    }
    case 'C':
      s->kind = StepKind::kCommit;
      return line.size() == 1 ? nullptr : "bad commit step";
    default:
      return "unknown step";
  }
}

}  // namespace

std::string HeaderLine() { return std::string(kHeader) + "\r\n"; }
std::string FolderLine(bool existed) { return installrec::InstallFolderLine(existed); }
std::string ParentsLine(unsigned levels) { return installrec::ParentsLine(levels); }

std::string NewLine(const Entry& e) {
  std::string f = Fields(e);
  return f.empty() ? f : "N " + f + "\r\n";
}

std::string ReplaceLine(uint32_t aside, const Entry& e) {
  std::string f = Fields(e);
  return f.empty() || e.folder ? std::string() : "R " + std::to_string(aside) + " " + f + "\r\n";
}

std::string RemoveLine(uint32_t aside, const Entry& e) {
  std::string f = Fields(e);
  return f.empty() || e.folder ? std::string() : "X " + std::to_string(aside) + " " + f + "\r\n";
}

std::string KeepLine(const Entry& e) {
  std::string f = Fields(e);
  return f.empty() ? f : "K " + f + "\r\n";
}

std::string ValueLine(const RegistryValue& v) {
  std::string line = "G " + installrec::ToUtf8(v.view) + " " + installrec::ToUtf8(v.root) + " " +
                     HexText(v.key) + " " + HexText(v.name) + " ";
  if (!v.existed)
    line += "-";
  else
    line += std::to_string(v.type) + ":" + Hex(v.data);
  return line + "\r\n";
}

std::string KeyLine(const RegistryValue& v) {
  return "Y " + installrec::ToUtf8(v.view) + " " + installrec::ToUtf8(v.root) + " " +
         HexText(v.key) + "\r\n";
}

std::string UndoLine(const std::u16string& kind, const std::vector<std::u16string>& args) {
  if (!IsWord(kind)) return std::string();
  std::string line = "U " + installrec::ToUtf8(kind);
  for (const std::u16string& a : args) line += " " + HexText(a);
  return line + "\r\n";
}

std::string CommitLine() { return "C\r\n"; }

std::u16string TempName(uint32_t aside) {
  std::string n = "~zin" + std::to_string(aside) + ".tmp";
  return std::u16string(n.begin(), n.end());
}

std::u16string AsideName(uint32_t aside) {
  std::string n = std::to_string(aside);
  return std::u16string(n.begin(), n.end());
}

std::u16string SwapName(uint32_t aside) { return AsideName(aside) + u".new"; }

Parsed ParseJournal(std::string_view text) {
  Parsed r;
  WholeLines lines(text);
  std::string_view line;
  if (!lines.Next(&line) || line != kHeader) {
    r.bad_line = 1;
    r.error = lines.number() == 0 ? "no header line" : "not an install journal of this version";
    return r;
  }
  while (lines.Next(&line)) {
    Step s;
    const char* why = r.committed ? "step after the commit" : ParseStep(line, &s);
    if (why) {
      r.bad_line = lines.number();
      r.error = why;
      r.steps.clear();
      r.committed = false;
      return r;
    }
    if (s.kind == StepKind::kCommit)
      r.committed = true;
    else
      r.steps.push_back(std::move(s));
  }
  r.ok = true;
  return r;
}

std::string NewRecord(const Parsed& journal) {
  bool existed = true;
  unsigned levels = 0;
  std::vector<const Entry*> order;  // null: taken out
  std::unordered_map<std::u16string, size_t> at;
  for (const Step& s : journal.steps) {
    if (s.kind == StepKind::kFolder) existed = s.folder_existed;
    if (s.kind == StepKind::kParents) levels = s.levels;
    if (s.kind != StepKind::kNew && s.kind != StepKind::kReplace && s.kind != StepKind::kKeep &&
        s.kind != StepKind::kRemove)
      continue;
    const Entry* e = s.kind == StepKind::kRemove ? nullptr : &s.entry;
    std::u16string key = installrec::ComparableRelative(s.entry.path);
    auto it = at.find(key);
    if (it == at.end()) {
      at.emplace(std::move(key), order.size());
      order.push_back(e);
    } else {
      order[it->second] = e;
    }
  }
  std::string text = installrec::HeaderLine() + installrec::InstallFolderLine(existed) +
                     installrec::ParentsLine(levels);
  for (const Entry* e : order)
    if (e) text += installrec::EntryLine(*e);
  return text;
}

std::vector<Entry> Dropped(const std::vector<Entry>& old, const std::vector<Entry>& now) {
  std::unordered_set<std::u16string> kept;
  for (const Entry& e : now) kept.insert(installrec::ComparableRelative(e.path));
  std::vector<Entry> files, folders;
  for (const Entry& e : old) {
    if (kept.count(installrec::ComparableRelative(e.path))) continue;
    if (!e.folder)
      files.push_back(e);
    else if (!e.existed)
      folders.push_back(e);
  }
  // Folders precede their contents in a record: the reverse is deepest first.
  std::reverse(folders.begin(), folders.end());
  files.insert(files.end(), folders.begin(), folders.end());
  return files;
}

}  // namespace installjournal
}  // namespace zin
