// The 7z extraction loop over an in-memory archive with a recording writer:
// no path handed to the writer leaves the destination, every opened file is
// closed once, writes only go to an open file, and the result is one of the
// loop's codes. The first input byte picks the writer's failures and whether
// blocks are decoded on worker threads.
#include <set>
#include <vector>

#include "fuzzcommon.h"
#include "portable7z.h"

FUZZ_SANITIZER_DEFAULTS

namespace {

const std::u16string kDest = u"C:\\dest";

// The path as the platform would resolve it stays below the destination:
// "." and empty components stay, a component of dots and spaces only counts
// as a step up, anything else as a step down.
void CheckInside(const std::u16string& path, bool file) {
  std::u16string p = path.substr(0, path.find(u'\0'));  // the API stops at a zero unit
  FUZZ_CHECK(p.size() > kDest.size() + 1);
  FUZZ_CHECK(p.compare(0, kDest.size() + 1, kDest + u"\\") == 0);
  std::u16string rel = p.substr(kDest.size() + 1);
  FUZZ_CHECK(rel.find(u':') == std::u16string::npos);
  FUZZ_CHECK(rel[0] != u'\\' && rel[0] != u'/');
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i <= rel.size(); ++i) {
    if (i < rel.size() && rel[i] != u'\\' && rel[i] != u'/') continue;
    std::u16string c = rel.substr(start, i - start);
    start = i + 1;
    if (c.empty() || c == u".") continue;
    if (c.find_first_not_of(u". ") == std::u16string::npos && c.find(u'.') != std::u16string::npos)
      --depth;
    else
      ++depth;
    FUZZ_CHECK(depth >= 0);
  }
  (void)file;  // a file named "." resolves to the destination itself: refused by the platform
}

class Writer : public zin::sevenz::IFileWriter {
 public:
  explicit Writer(uint8_t flags) : flags_(flags) {}
  void CreateFolder(const std::u16string& path) override {
    FUZZ_CHECK(!open_);
    CheckInside(path, false);
  }
  bool CreateOutput(const std::u16string& path, uint32_t* error) override {
    FUZZ_CHECK(!open_);
    CheckInside(path, true);
    ++creates_;
    if ((flags_ & 1) && creates_ % 3 == 1) {
      *error = (flags_ & 8) ? 0 : 32;
      return false;
    }
    open_ = true;
    path_ = path;
    return true;
  }
  bool Write(const uint8_t* data, size_t size, uint32_t* error) override {
    FUZZ_CHECK(open_);
    FUZZ_CHECK(size > 0 && size <= zin::sevenz::kWritePiece && data != nullptr);
    volatile uint8_t sum = 0;
    sum ^= data[0];
    sum ^= data[size - 1];  // the piece is readable end to end
    (void)sum;
    if ((flags_ & 16) && ++writes_ % 4 == 0) {
      *error = 112;
      return false;
    }
    return true;
  }
  void SetModifiedTime(uint64_t) override { FUZZ_CHECK(open_); }
  void SetAttributes(const std::u16string& path, uint32_t) override {
    FUZZ_CHECK(open_ && path == path_);
  }
  bool Close(uint32_t* error) override {
    FUZZ_CHECK(open_);
    open_ = false;
    closed_ = path_;
    if ((flags_ & 32) && ++closes_ % 5 == 0) {
      *error = 5;
      return false;
    }
    return true;
  }
  bool IsReparsePoint(const std::u16string& path) override {
    FUZZ_CHECK(!open_);
    CheckInside(path, false);
    return (flags_ & 64) && ++links_ % 7 == 0;
  }
  void RemovePartial(const std::u16string& path) override {
    FUZZ_CHECK(!open_ && path == closed_);  // only the file just closed
    ++removed_;
  }
  void OnFailed(const std::u16string& path, zin::sevenz::FailedStep, uint32_t) override {
    FUZZ_CHECK(!open_);
    CheckInside(path, false);
    ++failed_;
  }
  zin::sevenz::CreateErrorAction OnCreateError(const std::u16string& path, uint32_t error) override {
    FUZZ_CHECK(!open_ && error != 0);
    CheckInside(path, false);
    return zin::sevenz::CreateErrorAction(((flags_ >> 1) & 3) % 3);
  }
  void OnFileDone(const std::u16string& path) override {
    FUZZ_CHECK(!open_ && path == path_);
    ++done_;
  }
  void OnRefusedEntry(const std::u16string& name) override {
    FUZZ_CHECK(!zin::sevenz::IsSafeEntryName(name));
    refused_ = true;
  }
  bool open() const { return open_; }
  int failed() const { return failed_; }
  bool refused() const { return refused_; }

 private:
  uint8_t flags_;
  bool open_ = false, refused_ = false;
  std::u16string path_, closed_;
  int creates_ = 0, writes_ = 0, closes_ = 0, done_ = 0, links_ = 0, removed_ = 0, failed_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Writer w(data[0]);
  std::vector<uint8_t> archive(data + 1, data + size);  // exact size: ASan sees overreads
  // Flag 128: three decoding threads within a small budget, so blocks are
  // decoded ahead and waited for.
  zin::sevenz::ExtractOptions options;
  if (data[0] & 128) {
    options.workers = 3;
    options.memory_budget = size_t(1) << 20;
  }
  int rc = zin::sevenz::ExtractArchive(archive.data(), archive.size(), kDest, w, options);
  FUZZ_CHECK(!w.open());
  if (w.refused()) FUZZ_CHECK(rc == zin::sevenz::kRefusedEntry);
  // Every failed file is reported once, and only a failure ends with that code.
  FUZZ_CHECK(w.failed() <= 1);
  FUZZ_CHECK((w.failed() == 1) == (rc == zin::sevenz::kWriteFailed));
  FUZZ_CHECK(rc >= 0 && rc <= 17);
  return 0;
}
