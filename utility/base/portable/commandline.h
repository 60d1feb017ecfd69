// The installer's command line: arguments split by the Windows rules, then
// read as "/name value" options. Portable: no Win32 calls.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zin {

// One argument and the offset in the line where its text begins.
struct CommandArgument {
  std::u16string text;
  size_t begin = 0;
};

// Splits a whole command line (program path first) as CommandLineToArgvW
// does: arguments end at spaces and tabs outside quotes; 2n backslashes
// before a quote give n backslashes and the quote opens or closes a quoted
// part, 2n+1 give n backslashes and a literal quote; inside a quoted part
// two quotes give one literal quote and end that part. The program path ends
// at its closing quote (no backslash rules) or at the first space or tab.
std::vector<CommandArgument> SplitCommandLine(const std::u16string& line);

// The argument written so that SplitCommandLine gives it back unchanged
// (quoted when empty or when it holds a space, a tab or a quote).
std::u16string QuoteArgument(const std::u16string& arg);

// How an option takes its value, beside the default "/name value" (the next
// argument, unless it begins with a slash, and nothing for "/name" alone).
enum class OptionForm {
  kJoined,      // "/name=value" (the separator is part of the spelling), one argument
  kRestOfLine,  // "/name=rest": the raw rest of the line, quotes and spaces kept; ends the options
};

struct OptionSpelling {
  const char16_t* name;  // without the slash, case-sensitive
  char16_t separator;
  OptionForm form;
};

class CommandLineMap {
 public:
  CommandLineMap() = default;
  explicit CommandLineMap(const std::u16string& command_line) { Parse(command_line); }

  void Parse(const std::u16string& command_line);
  // Finds the exact key (case-sensitive); false when absent.
  bool Lookup(const std::u16string& key, std::u16string* value) const;
  bool Has(const std::u16string& key) const { return Lookup(key, nullptr); }
  // The option is present and its value is `want`, ignoring ASCII case.
  bool IsValue(const std::u16string& key, const std::u16string& want) const;
  const std::map<std::u16string, std::u16string>& entries() const { return map_; }

 private:
  std::map<std::u16string, std::u16string> map_;
};

// The spellings with a separator that the parser knows (the rest are
// "/name value"); add new ones here.
const std::vector<OptionSpelling>& KnownSpellings();

// Equal ignoring the case of ASCII letters.
bool EqualsAsciiNoCase(const std::u16string& a, const std::u16string& b);

// Unsigned decimal prefix of s: parsing stops at the first non-digit; none gives 0.
uint32_t ParseDecimalPrefix(const std::u16string& s);

}  // namespace zin
