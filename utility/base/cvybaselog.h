// The daily log file and the debug-output records.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

#include "portable/recordformat.h"

namespace zin {

// Units of text a debug-output record carries after "xm " (plus the terminator).
constexpr size_t kRecordTextMax = 1020;

// One record: "xm " + the formatted text, sent with OutputDebugStringW.
void DebugRecordV(const wchar_t* fmt, std::initializer_list<RecordArg> args);
template <class... A>
void DebugRecord(const wchar_t* fmt, A&&... a) {
  DebugRecordV(fmt, {RecordArg(std::forward<A>(a))...});
}

// The three records for a failed operation: file, line and last error, each
// behind the message text (which may be empty).
void DebugErrorTriplet(const wchar_t* message, const char* file, int line);

// The plain record text as it would be sent, for tests.
std::wstring RecordText(const wchar_t* fmt, std::initializer_list<RecordArg> args);

class CVYBaseLog {
 public:
  static CVYBaseLog& Instance();
  virtual ~CVYBaseLog();

  // path: 8-bit text in the thread's ANSI code page.
  void InitLogger(const std::string& path);
  std::shared_ptr<spdlog::logger> GetLogger() const;
  // Every later line also goes to this file (created or appended to; its
  // folder must exist). Call before other threads run. False with the reason
  // in *why when the file cannot be opened.
  bool AddCopyFile(const std::wstring& path, std::string* why);

  template <class... A>
  void LogInfo(const char* file, const char* func, int line, const char* fmt, A&&... a) {
    std::shared_ptr<spdlog::logger> lg = GetLogger();
    if (!lg) return;
    try {
      std::string msg = Prefix(file, func, line);
      msg += fmt::vformat(fmt, fmt::make_format_args(a...));
      lg->info(msg);
    } catch (...) {
      // Formatting and sink errors never leave the logger.
    }
  }

  // Deletes every file D\B_* except today's "B_%d-%02d-%02d.log".
  static void DeleteOldLogFiles(const std::string& dir, const std::string& base);

 private:
  CVYBaseLog() = default;
  static std::string Prefix(const char* file, const char* func, int line);
  std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace zin

#define ZIN_LOG(fmt, ...) \
  ::zin::CVYBaseLog::Instance().LogInfo(__FILE__, __func__, __LINE__, fmt, ##__VA_ARGS__)
#define ZIN_ERROR_TRIPLET(msg) ::zin::DebugErrorTriplet(msg, __FILE__, __LINE__)
