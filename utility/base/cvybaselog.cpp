#include "cvybaselog.h"

#include <cstdio>
#include <cstring>

#include <spdlog/pattern_formatter.h>
#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/daily_file_sink.h>

#include "portable/deleteguard.h"
#include "portable/logretention.h"
#include "strconv.h"
#include "winhandles.h"

namespace zin {

namespace {

void SendRecord(const char16_t* text) {
  // "xm " + at most kRecordTextMax units + terminator, on the caller's stack.
  wchar_t buf[3 + kRecordTextMax + 1];
  buf[0] = L'x'; buf[1] = L'm'; buf[2] = L' ';
  size_t n = 0;
  // Longer text is cut at 1020 units, which leaves room for the three prefix units and the
  // terminator.
  while (text[n] && n < kRecordTextMax) {
    buf[3 + n] = static_cast<wchar_t>(text[n]);
    ++n;
  }
  buf[3 + n] = 0;
  ::OutputDebugStringW(buf);
}

}  // namespace

void DebugRecordV(const wchar_t* fmt, std::initializer_list<RecordArg> args) {
  // Callers may log between a failed call and reading its error, so the value is saved before
  // formatting and put back after sending.
  DWORD err = ::GetLastError();
  char16_t text[kRecordTextMax + 1];
  // The cast holds because wchar_t is a 16-bit unit on Windows, like char16_t.
  FormatRecord(text, kRecordTextMax + 1, reinterpret_cast<const char16_t*>(fmt), args);
  SendRecord(text);
  ::SetLastError(err);
}

std::wstring RecordText(const wchar_t* fmt, std::initializer_list<RecordArg> args) {
  char16_t text[kRecordTextMax + 1];
  size_t n = FormatRecord(text, kRecordTextMax + 1, reinterpret_cast<const char16_t*>(fmt), args);
  return L"xm " + std::wstring(reinterpret_cast<wchar_t*>(text), n);
}

void DebugErrorTriplet(const wchar_t* message, const char* file, int line) {
  // Taken before the conversions and the first two records, since the third record prints it.
  DWORD err = ::GetLastError();
  std::wstring m = message ? message : L"";
  std::wstring wfile = AnsiToWide(file ? file : "");
  // The message becomes the front of each format: "Copy failed!" gives a record starting "xm Copy
  // failed!xm file:".
  std::wstring f1 = m + L"xm file:%s\r\n";
  std::wstring f2 = m + L"xm line:%d\r\n";
  std::wstring f3 = m + L"xm err:%d\r\n";
  DebugRecord(f1.c_str(), wfile);
  DebugRecord(f2.c_str(), line);
  DebugRecord(f3.c_str(), static_cast<int>(err));
  ::SetLastError(err);
}

CVYBaseLog& CVYBaseLog::Instance() {
  static CVYBaseLog instance;
  return instance;
}

CVYBaseLog::~CVYBaseLog() = default;

std::shared_ptr<spdlog::logger> CVYBaseLog::GetLogger() const {
  // Pairs with the atomic store in InitLogger, so a thread logging during start-up gets either
  // null or a finished logger.
  return std::atomic_load(&logger_);
}

std::string CVYBaseLog::Prefix(const char* file, const char* func, int line) {
  const char* base = file ? file : "";
  for (const char* p = base; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  std::string s = "[";
  s += base;
  s += " ";
  s += func ? func : "";
  s += ": ";
  s += std::to_string(line);
  s += "] ";
  return s;
}

void CVYBaseLog::DeleteOldLogFiles(const std::string& dir, const std::string& base) {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  std::string today = TodayLogName(base, st.wYear, st.wMonth, st.wDay);
  WIN32_FIND_DATAA fd;
  std::string pattern = dir + "\\*.*";
  UniqueFind h(::FindFirstFileA(pattern.c_str(), &fd));
  // A failed search is reported on stdout and is not fatal: InitLogger goes on to create the log.
  if (!h) {
    std::string msg = WideToMulti(L"搜索失败!", wcslen(L"搜索失败!"), CP_ACP);
    std::fputs(msg.c_str(), stdout);
    return;
  }
  // The first entry is not examined (in an ordinary folder it is ".").
  while (::FindNextFileA(h.get(), &fd)) {
    if (ShouldDeleteLogFile(fd.cFileName, base, today)) {
      std::string victim = dir + "\\" + fd.cFileName;
      ::DeleteFileA(victim.c_str());
    }
  }
}

void CVYBaseLog::InitLogger(const std::string& path) {
  // A cut path would name another folder; a missing or root folder would put
  // the log on a drive's root and sweep the base name's files there.
  if (path.size() >= MAX_PATH) {
    DebugRecord(L"log path too long: no log\r\n");
    return;
  }
  const std::string& p = path;
  // Base name and directory: drop the extension, then split off the file part.
  size_t slash = p.find_last_of("\\/");
  size_t dot = p.find_last_of('.');
  // A dot counts as the extension's only after the last separator. "C:\logs\app.log" gives base
  // "app" and folder "C:\logs"; "C:\v1.2\app" keeps its whole text as the stem.
  std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? p.substr(0, dot) : p;
  std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
  std::string dir = slash == std::string::npos ? std::string() : stem.substr(0, slash);
  std::wstring wdir = AnsiToWide(dir);
  if (IsRootPath(std::u16string(wdir.begin(), wdir.end()))) {
    DebugRecord(L"log folder \"%s\" is a root: no log\r\n", wdir);
    return;
  }
  DeleteOldLogFiles(dir, base);
  try {
    std::wstring wpath = AnsiToWide(p);
    // Starts a new file at 23:59 each day; false means an existing file is appended to, not
    // emptied.
    auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(wpath, 23, 59, false);
    auto lg = std::make_shared<spdlog::logger>("both", sink);
    // Throws when the name "both" is already registered, so a second InitLogger ends in the
    // handler below and the first logger stays in use.
    spdlog::register_logger(lg);
    lg->set_level(spdlog::level::info);
    lg->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] [%t] %v", spdlog::pattern_time_type::local, "\r\n"));
    // Each line is flushed as it is written, so the last lines before a crash reach the file.
    lg->flush_on(spdlog::level::info);
    std::atomic_store(&logger_, lg);
  } catch (const spdlog::spdlog_ex& e) {
    ::OutputDebugStringA(e.what());
  } catch (...) {
    ::OutputDebugStringA("Unknown exception in InitLogger");
  }
}

namespace {
const char kLogPattern[] = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] [%t] %v";

bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (n == 4 || i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

// The copy's lines in UTF-8: callers pass UTF-8 or the ANSI code page, and a
// line that is not UTF-8 is read as the latter.
class Utf8FileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit Utf8FileSink(const spdlog::filename_t& path) { file_.open(path, false); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::string line(formatted.data(), formatted.size());
    if (!IsUtf8(line)) line = WideToUtf8(AnsiToWide(line));
    spdlog::memory_buf_t out;
    out.append(line.data(), line.data() + line.size());
    file_.write(out);
  }
  void flush_() override { file_.flush(); }

 private:
  spdlog::details::file_helper file_;
};
}  // namespace

bool CVYBaseLog::AddCopyFile(const std::wstring& path, std::string* why) {
  wchar_t full[MAX_PATH];
  DWORD n = path.empty() ? 0 : ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) {
    *why = path.empty() ? "no file name given" : "the path is too long or not valid";
    return false;
  }
  std::wstring p = full;
  size_t slash = p.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == p.size()) {
    *why = "the path names a folder, not a file";
    return false;
  }
  DWORD attr = ::GetFileAttributesW(p.substr(0, slash + 1).c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    *why = "its folder does not exist";
    return false;
  }
  attr = ::GetFileAttributesW(p.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
    *why = "a folder of that name exists";
    return false;
  }
  try {
    auto sink = std::make_shared<Utf8FileSink>(p);
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        kLogPattern, spdlog::pattern_time_type::local, "\r\n"));
    std::shared_ptr<spdlog::logger> lg = GetLogger();
    if (lg) {
      lg->sinks().push_back(sink);
    } else {
      lg = std::make_shared<spdlog::logger>("copy", sink);
      lg->set_level(spdlog::level::info);
      lg->flush_on(spdlog::level::info);
      std::atomic_store(&logger_, lg);
    }
    return true;
  } catch (const std::exception& e) {
    *why = e.what();
  } catch (...) {
    *why = "the file cannot be opened";
  }
  return false;
}

}  // namespace zin
