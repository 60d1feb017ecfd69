// The installer's command-line map: "/key value" tokens split at every slash.
// Portable: no Win32 calls.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace zin {

class CommandLineMap {
 public:
  CommandLineMap() = default;
  explicit CommandLineMap(const std::u16string& command_line) { Parse(command_line); }

  void Parse(const std::u16string& command_line);
  // Finds the exact key (case-sensitive); false when absent.
  bool Lookup(const std::u16string& key, std::u16string* value) const;
  bool Has(const std::u16string& key) const { return Lookup(key, nullptr); }
  const std::map<std::u16string, std::u16string>& entries() const { return map_; }

 private:
  std::map<std::u16string, std::u16string> map_;
};

// The language the command line forces: "en-US" of "/Lang:en-US" (the name
// in any case, the value as given); empty when there is none.
std::u16string LanguageOption(const CommandLineMap& map);

// Unsigned decimal prefix of s: parsing stops at the first non-digit; none gives 0.
uint32_t ParseDecimalPrefix(const std::u16string& s);

}  // namespace zin
