// The log retention rule: only today's dated log of a base name survives.
#pragma once
#include <cstdio>
#include <string>

namespace zin {

inline std::string TodayLogName(const std::string& base, int y, int m, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "_%d-%02d-%02d.log", y, m, d);
  return base + buf;
}

// name: an entry of the log folder other than the first one enumerated.
inline bool ShouldDeleteLogFile(const std::string& name, const std::string& base,
                                const std::string& today) {
  if (name == "." || name == ".." || name == today) return false;
  return name.substr(0, name.find('_')) == base;
}

}  // namespace zin
