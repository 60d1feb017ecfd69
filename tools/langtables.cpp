// Checks a folder of language tables and compiles them into the bundle that
// packaging writes into the installer and the uninstaller. Built for the
// build machine from the same parser the programs use.
//
//   langtables --base en-US.txt [--order zh-CN,en-US] [--out bundle.txt] [--text KEY] DIR
//
// DIR holds one "<tag>.txt" per language; its en-US.txt must have every key
// of --base (the shipped en-US table) and every other table exactly the keys
// of DIR's en-US.txt. --order lists the tables to carry, the publisher's
// first one first (default: zh-CN, en-US, then the others by name). --text
// prints KEY's text in the first carried table (for the version resources).
// Each problem is one line on stderr; any problem ends with exit code 2 and
// no output file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "portable/langtable.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& p, std::string* out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  return !f.bad();
}

std::vector<std::string> SplitOrder(const std::string& s) {
  std::vector<std::string> r;
  std::string cur;
  for (char c : s + ",") {
    if (c == ',' || c == ' ') {
      if (!cur.empty()) r.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return r;
}

int Usage() {
  std::cerr << "usage: langtables --base en-US.txt [--order tags] [--out bundle] [--text KEY] DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base_path, order_text, out_path, text_key, dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--base" || a == "--order" || a == "--out" || a == "--text") && i + 1 < argc) {
      std::string v = argv[++i];
      (a == "--base" ? base_path : a == "--order" ? order_text : a == "--out" ? out_path : text_key) = v;
    } else if (a.rfind("--", 0) == 0 || !dir.empty()) {
      return Usage();
    } else {
      dir = a;
    }
  }
  if (base_path.empty() || dir.empty()) return Usage();

  std::vector<std::string> problems;
  auto problem = [&](const std::string& where, const std::string& what) { problems.push_back(where + ": " + what); };

  std::string text, error;
  zin::TextTable base;
  if (!ReadFile(base_path, &text)) {
    std::cerr << base_path << ": cannot be read\n";
    return 2;
  }
  if (!zin::ParseTextTable(text, &base, &error)) {
    std::cerr << base_path << ": " << error << "\n";
    return 2;
  }

  zin::TextBundle bundle;
  std::vector<std::string> names;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::cerr << dir << ": not a folder of language tables\n";
    return 2;
  }
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
    std::string tag = name.substr(0, name.size() - 4);
    std::string where = (fs::path(dir) / name).string();
    if (!zin::IsLanguageTag(tag)) {
      problem(where, "the file name is not a language tag such as en-US.txt");
      continue;
    }
    if (!e.is_regular_file() || !ReadFile(e.path(), &text)) {
      problem(where, "cannot be read");
      continue;
    }
    zin::TextTable t;
    if (!zin::ParseTextTable(text, &t, &error)) {
      problem(where, error);
      continue;
    }
    bundle.tables[tag] = std::move(t);
    names.push_back(tag);
  }
  if (ec) problem(dir, ec.message());
  std::sort(names.begin(), names.end());

  auto en = bundle.tables.find("en-US");
  if (en == bundle.tables.end()) {
    if (problems.empty()) problem(dir, "has no en-US.txt, the table every other one is checked against");
  } else {
    // The shipped keys are what the programs and the shipped scripts read; a
    // publisher's en-US may add keys of its own scripts.
    for (const auto& kv : base)
      if (!en->second.count(kv.first)) problem((fs::path(dir) / "en-US.txt").string(), "lacks key " + kv.first + " (the shipped en-US has it)");
    for (const std::string& tag : names) {
      if (tag == "en-US") continue;
      for (const std::string& p : zin::CheckTextTable(bundle.tables[tag], en->second, "en-US"))
        problem((fs::path(dir) / (tag + ".txt")).string(), p);
    }
  }

  if (!order_text.empty()) {
    bundle.order = SplitOrder(order_text);
    for (size_t i = 0; i < bundle.order.size(); ++i) {
      const std::string& tag = bundle.order[i];
      if (!bundle.tables.count(tag)) problem(dir, "the language list names " + tag + ", which has no table here");
      if (std::find(bundle.order.begin(), bundle.order.begin() + i, tag) != bundle.order.begin() + i)
        problem(dir, "the language list names " + tag + " twice");
    }
  } else {
    for (const char* first : {"zh-CN", "en-US"})
      if (bundle.tables.count(first)) bundle.order.push_back(first);
    for (const std::string& tag : names)
      if (tag != "zh-CN" && tag != "en-US") bundle.order.push_back(tag);
  }

  if (!problems.empty()) {
    for (const std::string& p : problems) std::cerr << p << "\n";
    return 2;
  }
  if (!text_key.empty() && !bundle.order.empty()) {
    const zin::TextTable& first = bundle.tables[bundle.order.front()];
    auto t = first.find(text_key);
    if (t == first.end()) {
      std::cerr << bundle.order.front() << ".txt: no key " << text_key << "\n";
      return 2;
    }
    std::cout << t->second << "\n";
  }
  if (out_path.empty()) return 0;
  std::string part = out_path + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f << zin::WriteBundle(bundle);
    f.close();
    if (!f) {
      std::cerr << out_path << ": cannot be written\n";
      std::remove(part.c_str());
      return 1;
    }
  }
  fs::rename(part, out_path, ec);
  if (ec) {
    std::cerr << out_path << ": " << ec.message() << "\n";
    std::remove(part.c_str());
    return 1;
  }
  return 0;
}
