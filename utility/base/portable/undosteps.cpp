#include "undosteps.h"

namespace zin {

namespace {

bool HasControl(const std::u16string& s) {
  for (char16_t c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

bool FullPath(const std::u16string& p) {
  auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  if (p.size() >= 3 && letter(p[0]) && p[1] == u':' && p[2] == u'\\') return true;
  return p.size() > 2 && p[0] == u'\\' && p[1] == u'\\' && p[2] != u'\\' && p[2] != u'?' && p[2] != u'.';
}

}  // namespace

bool UndoStepLine(const UndoStep& step, std::u16string* line, std::string* why) {
  if (!FullPath(step.program)) {
    *why = "the program is not a full path";
    return false;
  }
  if (HasControl(step.program) || HasControl(step.params)) {
    *why = "a control character in the program or its parameters";
    return false;
  }
  *line = step.program + u"\t" + step.params + u"\r\n";
  return true;
}

std::vector<UndoStep> ParseUndoSteps(const std::u16string& text, size_t* skipped) {
  std::vector<UndoStep> out;
  if (skipped) *skipped = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find(u"\r\n", at);
    if (end == std::u16string::npos) break;  // torn
    const std::u16string line = text.substr(at, end - at);
    at = end + 2;
    const size_t tab = line.find(u'\t');
    UndoStep s;
    if (tab != std::u16string::npos) {
      s.program = line.substr(0, tab);
      s.params = line.substr(tab + 1);
    }
    std::u16string again;
    std::string why;
    if (tab == std::u16string::npos || !UndoStepLine(s, &again, &why)) {
      if (skipped) ++*skipped;
      continue;
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace zin
