#pragma once

#include <cstddef>
#include <string_view>

namespace zin {

// The complete "\r\n"-ended lines of a file a killed run may have been
// writing: a torn last line is never read. Lines count from 1.
class WholeLines {
 public:
  explicit WholeLines(std::string_view text) : text_(text) {}

  bool Next(std::string_view* line) {
    size_t end = text_.find("\r\n", pos_);
    if (end == std::string_view::npos) return false;
    *line = text_.substr(pos_, end - pos_);
    pos_ = end + 2;
    ++number_;
    return true;
  }
  size_t number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t number_ = 0;
};

}  // namespace zin
