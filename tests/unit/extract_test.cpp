// The extraction loop behind a recording writer, and Lua_UnCompress7z's
// effects on disk (times, attributes).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "installtx.h"
#include "portable7z.h"
#include "zinscriptengine.h"

namespace {

using zin::sevenz::CreateErrorAction;

const char kFixtures[] = "D:\\tests\\extract\\";
// 2001-02-03 04:05:06 UTC and 2010-01-01 00:00:00 UTC as FILETIME.
constexpr uint64_t kT2001 = (981173106ull + 11644473600ull) * 10000000ull;
// Unix seconds plus the 11644473600 seconds from 1601 to 1970, times 10000000 for FILETIME's 100
// ns units.
constexpr uint64_t kT2010 = (1262304000ull + 11644473600ull) * 10000000ull;

// A file that cannot be opened gives an empty vector, which Extract reports as a test failure.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

// Cuts each UTF-16 unit to one byte, so only ASCII names come through unchanged; other names serve
// merely as failure labels.
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Records every call as one line of text.
class RecordingWriter : public zin::sevenz::IFileWriter {
 public:
  std::vector<std::string> log;
  std::vector<size_t> pieces;
  // Holds the current file only, since CreateOutput clears it, while pieces and log run on over
  // the whole archive. After an extraction it therefore contains the last file created.
  std::string data;
  std::string fail_create;  // path whose creation fails
  int create_failures = 1;  // how many times it fails
  CreateErrorAction action = CreateErrorAction::kFail;
  bool fail_write = false, fail_close = false;
  std::string link;  // path reported as a reparse point

  void CreateFolder(const std::u16string& p) override { log.push_back("mkdir " + N(p)); }
  bool CreateOutput(const std::u16string& p, uint32_t* error) override {
    // The counter drops only when the path matches. With create_failures at 1 the first attempt
    // fails and a retry succeeds; with 2 the retry fails as well.
    if (N(p) == fail_create && create_failures-- > 0) {
      *error = 32;
      log.push_back("create-failed " + N(p));
      return false;
    }
    log.push_back("create " + N(p));
    data.clear();
    return true;
  }
  bool Write(const uint8_t* d, size_t n, uint32_t* error) override {
    pieces.push_back(n);
    // The bytes are recorded even when the write is about to fail, which is why the write failure
    // test still sees "close 11".
    data.append(reinterpret_cast<const char*>(d), n);
    if (fail_write) *error = 112;
    return !fail_write;
  }
  void SetModifiedTime(uint64_t t) override { log.push_back("mtime " + std::to_string(t)); }
  bool Close(uint32_t* error) override {
    log.push_back("close " + std::to_string(data.size()));
    if (fail_close) *error = 5;
    return !fail_close;
  }
  // Only the exact path matches, so a link at D\a is noticed only if the loop asks about that
  // folder itself and not just about the file below it.
  bool IsReparsePoint(const std::u16string& p) override { return N(p) == link; }
  void RemovePartial(const std::u16string& p) override { log.push_back("remove " + N(p)); }
  void OnFailed(const std::u16string& p, zin::sevenz::FailedStep step, uint32_t e) override {
    log.push_back("failed " + N(p) + " " + std::to_string(int(step)) + " " + std::to_string(e));
  }
  void SetAttributes(const std::u16string& p, uint32_t a) override {
    char b[16];
    std::snprintf(b, sizeof b, "%#x", a);
    log.push_back("attrib " + N(p) + " " + b);
  }
  CreateErrorAction OnCreateError(const std::u16string& p, uint32_t e) override {
    log.push_back("error " + N(p) + " " + std::to_string(e));
    return action;
  }
  void OnFileDone(const std::u16string& p) override { log.push_back("done " + N(p)); }
  void OnRefusedEntry(const std::u16string& n) override { log.push_back("refused " + N(n)); }
};

// The destination is always "D", which therefore starts the output paths in the log. An unreadable
// fixture is reported, but the call still goes on with no bytes.
int Extract(const char* name, RecordingWriter& w,
            const zin::sevenz::ExtractOptions& options = zin::sevenz::ExtractOptions()) {
  std::vector<uint8_t> a = ReadAll(std::string(kFixtures) + name);
  EXPECT_FALSE(a.empty()) << name;
  return zin::sevenz::ExtractArchive(a.data(), a.size(), u"D", w, options);
}

// Worker threads, with room for every block or for none ahead, leave the
// writer's calls exactly as the calling thread alone makes them.
TEST(ExtractLoop, WorkersChangeNothingTheWriterSees) {
  struct {
    const char* archive;
    int result;
  } archives[] = {{"multi.7z", 0}, {"one.7z", 0}, {"dmgblock.7z", 1}, {"empty.7z", 0},
                  {"m_nonsolid.7z", 0}, {"m_bcj2.7z", 0}, {"m_ppmd.7z", 4}, {"big.7z", 0}};
  struct {
    unsigned workers;
    // The budgets run from 64 MiB down to a single byte, which has no room for any block ahead;
    // eight workers share 200 KiB.
    size_t budget;
  } setups[] = {{1, size_t(64) << 20}, {3, size_t(64) << 20}, {3, 1}, {8, size_t(200) << 10}};
  for (auto a : archives) {
    // The run with default options is the reference. Archives that fail are compared too, so an
    // error must surface after the same writer calls whatever the number of workers.
    RecordingWriter alone;
    EXPECT_EQ(Extract(a.archive, alone), a.result) << a.archive;
    for (auto s : setups) {
      zin::sevenz::ExtractOptions o;
      o.workers = s.workers;
      o.memory_budget = s.budget;
      RecordingWriter w;
      EXPECT_EQ(Extract(a.archive, w, o), a.result) << a.archive << " " << s.workers;
      EXPECT_EQ(w.log, alone.log) << a.archive << " " << s.workers << " " << s.budget;
      EXPECT_EQ(w.data, alone.data) << a.archive;
      EXPECT_EQ(w.pieces, alone.pieces) << a.archive;
    }
  }
}

// A writer that hands new files over to be finished elsewhere: each file
// keeps its own record of what it was given; the calls on the writer itself
// go to log as before.
class DetachingWriter : public RecordingWriter {
 public:
  struct Record {
    std::vector<std::string> log;  // mtime, attrib and close lines as RecordingWriter's
    std::vector<size_t> pieces;
    std::string data;
  };
  std::string keep;         // path of a file kept on the writer (not detached)
  std::string fail_detached_write, fail_detached_close;  // paths
  std::map<std::string, std::shared_ptr<Record>> files;

  std::unique_ptr<zin::sevenz::IOutputFile> Detach(const std::u16string& p) override {
    if (N(p) == keep) return nullptr;
    auto r = std::make_shared<Record>();
    files[N(p)] = r;
    return std::unique_ptr<zin::sevenz::IOutputFile>(
        new File(r, N(p), N(p) == fail_detached_write, N(p) == fail_detached_close));
  }

 private:
  class File : public zin::sevenz::IOutputFile {
   public:
    File(std::shared_ptr<Record> r, std::string path, bool fail_write, bool fail_close)
        : r_(r), path_(path), fail_write_(fail_write), fail_close_(fail_close) {}
    bool Write(const uint8_t* d, size_t n, uint32_t* error) override {
      r_->pieces.push_back(n);
      r_->data.append(reinterpret_cast<const char*>(d), n);
      if (fail_write_) *error = 112;
      return !fail_write_;
    }
    void SetModifiedTime(uint64_t t) override { r_->log.push_back("mtime " + std::to_string(t)); }
    void SetAttributes(uint32_t a) override {
      char b[16];
      std::snprintf(b, sizeof b, "%#x", a);
      r_->log.push_back("attrib " + path_ + " " + b);
    }
    bool Close(uint32_t* error) override {
      r_->log.push_back("close " + std::to_string(r_->data.size()));
      if (fail_close_) *error = 5;
      return !fail_close_;
    }

   private:
    std::shared_ptr<Record> r_;
    std::string path_;
    bool fail_write_, fail_close_;
  };
};

bool FinishingLine(const std::string& l) {
  return l.rfind("mtime ", 0) == 0 || l.rfind("attrib ", 0) == 0 || l.rfind("close ", 0) == 0;
}

// The calls of a run, split three ways: the file system calls on the
// writer (folders, creation) in their order, the callbacks and reports
// (done, create errors, failures, removals) in theirs, and per created file
// its finishing calls. Detaching files may only move the first two against
// each other.
struct SplitLog {
  std::vector<std::string> made, reports;
  std::map<std::string, std::vector<std::string>> finishing;
  explicit SplitLog(const std::vector<std::string>& log) {
    std::string current;
    for (const std::string& l : log) {
      if (FinishingLine(l)) {
        finishing[current].push_back(l);
      } else if (l.rfind("mkdir ", 0) == 0 || l.rfind("create", 0) == 0) {
        if (l.rfind("create ", 0) == 0) current = l.substr(7);
        made.push_back(l);
      } else {
        reports.push_back(l);
      }
    }
  }
};

// Files finished on other threads: the writer sees the same calls in the
// same order as when the calling thread finishes every file (callbacks,
// create errors and their answers, link refusals, decoder errors, files kept
// on the writer among detached ones), and each file gets the same bytes,
// pieces, time and attributes.
TEST(ExtractLoop, FinishingThreadsChangeNothingButWhereFilesAreFinished) {
  const char* archives[] = {"basic.7z", "multi.7z", "one.7z", "dmgblock.7z", "damaged.7z",
                            "empty.7z", "m_nonsolid.7z", "m_bcj2.7z", "big.7z"};
  struct Setup {
    const char* what;
    std::string fail_create;
    CreateErrorAction action;
    std::string link, keep;
  } setups[] = {
      {"plain", "", CreateErrorAction::kFail, "", ""},
      {"create error skipped", "D\\plain.txt", CreateErrorAction::kSkip, "", ""},
      {"create error retried", "D\\plain.txt", CreateErrorAction::kRetry, "", ""},
      {"create error fails", "D\\plain.txt", CreateErrorAction::kFail, "", ""},
      {"create error on a block's second file", "D\\top\\f03.bin", CreateErrorAction::kSkip, "", ""},
      {"linked file", "", CreateErrorAction::kFail, "D\\ro.txt", ""},
      {"one file kept on the writer", "", CreateErrorAction::kFail, "", "D\\plain.txt"},
  };
  // The last keeps files over 1 MiB (big.7z's) on the calling thread.
  struct {
    unsigned finishers, workers;
    size_t budget, limit;
  } threads[] = {{1, 0, size_t(64) << 20, SIZE_MAX}, {3, 0, size_t(64) << 20, SIZE_MAX},
                 {4, 3, 1, size_t(1) << 20}};
  for (const char* a : archives) {
    for (const Setup& s : setups) {
      RecordingWriter alone;
      alone.fail_create = s.fail_create;
      alone.action = s.action;
      alone.link = s.link;
      int want = Extract(a, alone);
      const SplitLog seq(alone.log);
      for (auto t : threads) {
        zin::sevenz::ExtractOptions o;
        o.finishers = t.finishers;
        o.workers = t.workers;
        o.memory_budget = t.budget;
        o.finish_limit = t.limit;
        DetachingWriter w;
        w.fail_create = s.fail_create;
        w.action = s.action;
        w.link = s.link;
        w.keep = s.keep;
        const std::string where = std::string(a) + ", " + s.what + ", " +
                                  std::to_string(t.finishers) + " finishers";
        EXPECT_EQ(Extract(a, w, o), want) << where;
        SplitLog got(w.log);
        EXPECT_EQ(got.made, seq.made) << where;
        EXPECT_EQ(got.reports, seq.reports) << where;
        const bool big = std::string(a) == "big.7z";
        for (auto& f : seq.finishing) {
          auto d = w.files.find(f.first);
          if (f.first == s.keep || (big && t.limit < alone.data.size())) {
            EXPECT_EQ(d, w.files.end()) << where;
            EXPECT_EQ(got.finishing[f.first], f.second) << where;
            continue;
          }
          ASSERT_NE(d, w.files.end()) << where << " " << f.first;
          EXPECT_EQ(d->second->log, f.second) << where << " " << f.first;
        }
        if (big && t.limit >= alone.data.size()) {
          ASSERT_EQ(w.files.size(), 1u);
          EXPECT_EQ(w.files.begin()->second->data, alone.data) << where;
          EXPECT_EQ(w.files.begin()->second->pieces, alone.pieces) << where;
        }
      }
    }
  }
}

// A detached file that cannot be written or closed: removed and reported as
// on the calling thread, and every file made after it is removed again with
// no done callback, a file kept on the writer too; the files before it are
// done. Whatever the timing.
TEST(ExtractLoop, FinishingFailureRemovesWhatCameAfterIt) {
  struct {
    const char* archive;
    const char* path;
    bool close;
    const char* failed;
    const char* keep;  // a later file kept on the writer
  } cases[] = {
      {"basic.7z", "D\\a\\b\\c.txt", false, "failed D\\a\\b\\c.txt 1 112", ""},
      {"basic.7z", "D\\plain.txt", true, "failed D\\plain.txt 2 5", ""},
      {"multi.7z", "D\\deep\\er\\f04.bin", false, "failed D\\deep\\er\\f04.bin 1 112", ""},
      {"one.7z", "D\\top\\f06.bin", true, "failed D\\top\\f06.bin 2 5", ""},
      {"basic.7z", "D\\a\\b\\c.txt", false, "failed D\\a\\b\\c.txt 1 112", "D\\plain.txt"},
      {"one.7z", "D\\top\\f03.bin", true, "failed D\\top\\f03.bin 2 5", "D\\top\\f06.bin"},
  };
  for (auto c : cases) {
    for (unsigned finishers : {1u, 4u}) {
      zin::sevenz::ExtractOptions o;
      o.finishers = finishers;
      o.finish_limit = SIZE_MAX;  // every file of the fixtures is handed over
      o.workers = 2;
      DetachingWriter w;
      w.keep = c.keep;
      (c.close ? w.fail_detached_close : w.fail_detached_write) = c.path;
      const std::string where = std::string(c.archive) + " " + c.path;
      EXPECT_EQ(Extract(c.archive, w, o), 11) << where;
      auto failed = std::find(w.log.begin(), w.log.end(), c.failed);
      ASSERT_NE(failed, w.log.end()) << where;
      ASSERT_NE(failed, w.log.begin());
      EXPECT_EQ(*(failed - 1), std::string("remove ") + c.path) << where;
      EXPECT_EQ(std::count_if(w.log.begin(), w.log.end(),
                              [](const std::string& l) { return l.rfind("failed ", 0) == 0; }),
                1) << where;
      bool after = false;
      for (const std::string& l : w.log) {
        if (l == std::string("create ") + c.path) {
          after = true;
          continue;
        }
        if (l.rfind("create ", 0) == 0) {
          const std::string p = l.substr(7);
          bool removed = std::count(w.log.begin(), w.log.end(), "remove " + p) == 1;
          bool done = std::count(w.log.begin(), w.log.end(), "done " + p) == 1;
          EXPECT_EQ(removed, after) << where << " " << p;
          EXPECT_EQ(done, !after) << where << " " << p;
          if (p == c.keep) continue;
          ASSERT_TRUE(w.files.count(p)) << p;
          EXPECT_EQ(w.files[p]->log.back().rfind("close ", 0), 0u) << where << " " << p;
        }
      }
      EXPECT_EQ(w.log.back().rfind("done ", 0), std::string::npos) << where;
    }
  }
}

TEST(ExtractStream, SwappedHeadIsReadBackInArchiveOrder) {
  // The first two bytes are exchanged compared with the 7z signature, which starts '7', 'z'. The
  // third constructor argument asks for them to be swapped back on reading.
  const uint8_t stored[] = {'z', '7', 0xBC, 0xAF, 0x27, 0x1C};
  zin::sevenz::MemorySource s(stored, sizeof stored, true);
  // The read at offset 1 starts inside the exchanged pair and must give 'z', not the stored '7'.
  // Nine bytes asked for at offset 2 are cut to the four that remain, and reads at or past the end
  // succeed with nothing.
  struct {
    uint64_t offset;
    size_t size;
    std::vector<uint8_t> want;
  } reads[] = {{0, 6, {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}}, {1, 2, {'z', 0xBC}},
               {0, 1, {'7'}}, {2, 9, {0xBC, 0xAF, 0x27, 0x1C}}, {6, 4, {}}, {99, 1, {}}};
  for (auto& r : reads) {
    std::vector<uint8_t> buf(r.size + 1, 0xEE);
    // The odd start value shows that ReadAt must set the count even when it reads nothing; left at
    // 123, the comparison would fail.
    size_t got = 123;
    EXPECT_TRUE(s.ReadAt(r.offset, buf.data(), r.size, &got));
    buf.resize(got);
    EXPECT_EQ(buf, r.want) << r.offset << " " << r.size;
  }
  EXPECT_EQ(stored[0], 'z');  // the stored bytes stay as they are
  zin::sevenz::MemorySource plain(stored, 1, true);  // too short to hold an exchange
  uint8_t one = 0;
  size_t got = 0;
  EXPECT_TRUE(plain.ReadAt(0, &one, 1, &got));
  EXPECT_EQ(one, 'z');
}

TEST(ExtractLoop, FoldersFilesTimesAttributesInOrder) {
  RecordingWriter w;
  ASSERT_EQ(Extract("basic.7z", w), 0);
  const std::string t2001 = std::to_string(kT2001), t2010 = std::to_string(kT2010);
  // Writes leave no line of their own; their total appears in the close line. The folder D\a\d is
  // there because it has its own entry, whereas D\a\b is made when c.txt needs it.
  std::vector<std::string> want = {
      "mkdir D\\a", "mkdir D\\a\\d",
      "mkdir D\\a\\b", "create D\\a\\b\\c.txt", "mtime " + t2010,  // D\a made once
      "attrib D\\a\\b\\c.txt 0x20", "close 11", "done D\\a\\b\\c.txt",
      "create D\\plain.txt", "mtime " + t2001, "attrib D\\plain.txt 0x20", "close 7",
      "done D\\plain.txt",
      "create D\\ro.txt", "mtime " + t2001, "attrib D\\ro.txt 0x21", "close 26", "done D\\ro.txt"};
  EXPECT_EQ(w.log, want);
}

TEST(ExtractLoop, WritesInPiecesOfAtMost4MiB) {
  RecordingWriter w;
  ASSERT_EQ(Extract("big.7z", w), 0);
  // The file has 9 MiB + 120 bytes: two full pieces of 4 MiB, then the remaining 1 MiB + 120.
  std::vector<size_t> want = {4u << 20, 4u << 20, (1u << 20) + 120};
  EXPECT_EQ(w.pieces, want);
  ASSERT_EQ(w.data.size(), (9u << 20) + 120);
  // Samples every 4099th byte. As 4099 % 256 is 3, the expected values go 0, 3, 6 and so on, and
  // pass through all 256 byte values instead of repeating a few.
  for (size_t i = 0; i < (9u << 20); i += 4099) ASSERT_EQ(uint8_t(w.data[i]), i % 256) << i;
  EXPECT_EQ(w.data.substr(9u << 20, 4), "tail");
}

TEST(ExtractLoop, CreateErrorActions) {
  struct Case {
    CreateErrorAction action;
    int failures;
    int result;
    bool later_done;
  } cases[] = {
      {CreateErrorAction::kSkip, 1, 0, true},   // skipped entry, later entries go on
      {CreateErrorAction::kRetry, 1, 0, true},  // second attempt succeeds
      {CreateErrorAction::kRetry, 2, 11, false},
      {CreateErrorAction::kFail, 1, 11, false},
  };
  for (const Case& c : cases) {
    RecordingWriter w;
    w.fail_create = "D\\plain.txt";  // ro.txt comes after it
    w.create_failures = c.failures;
    w.action = c.action;
    EXPECT_EQ(Extract("basic.7z", w), c.result) << int(c.action) << c.failures;
    bool failed_done = false, later_done = false;
    for (const std::string& l : w.log) {
      if (l == "done D\\plain.txt") failed_done = true;
      if (l == "done D\\ro.txt") later_done = true;
    }
    // Only a retry that succeeded finishes the file. Skipping also gives result 0, but without a
    // done line for the skipped entry.
    EXPECT_EQ(failed_done, c.action == CreateErrorAction::kRetry && c.result == 0);
    EXPECT_EQ(later_done, c.later_done);
    // The question is asked once per entry: with two failures the retry also fails, and the loop
    // gives up with 11 without asking again.
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "error D\\plain.txt 32"), 1);
  }
}

TEST(ExtractLoop, WriteAndCloseFailuresGive11) {
  // The open file is closed, the partial file removed, the failure reported
  // with the step (1 write, 2 close) and the platform's code; nothing more.
  RecordingWriter a;
  a.fail_write = true;
  EXPECT_EQ(Extract("basic.7z", a), 11);
  // c.txt is the first file in the archive and has 11 bytes. Closing comes before removal because
  // Windows normally refuses to delete a file that is still open for writing.
  std::vector<std::string> tail_a = {"close 11", "remove D\\a\\b\\c.txt", "failed D\\a\\b\\c.txt 1 112"};
  ASSERT_GE(a.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(a.log.end() - 3, a.log.end()), tail_a);
  RecordingWriter b;
  b.fail_close = true;
  EXPECT_EQ(Extract("basic.7z", b), 11);
  std::vector<std::string> tail_b = {"close 11", "remove D\\a\\b\\c.txt", "failed D\\a\\b\\c.txt 2 5"};
  ASSERT_GE(b.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(b.log.end() - 3, b.log.end()), tail_b);
  // A create failure without a retry is reported too (step 0), with nothing to remove.
  RecordingWriter c;
  c.fail_create = "D\\plain.txt";
  EXPECT_EQ(Extract("basic.7z", c), 11);
  EXPECT_EQ(c.log.back(), "failed D\\plain.txt 0 32");
  // Searching backwards from position 0 can match only at the start, so this counts the lines that
  // begin with "remove".
  EXPECT_EQ(std::count_if(c.log.begin(), c.log.end(),
                          [](const std::string& l) { return l.rfind("remove", 0) == 0; }), 0);
}

TEST(ExtractLoop, ReparsePointBelowDestinationStopsBeforeTouchingIt) {
  // A linked folder (D\a, D\a\b), a linked folder entry (D\a\d) and a linked
  // file (D\plain.txt): code 11, the link named, nothing made or written
  // through it and no create-error question.
  const char* links[] = {"D\\a", "D\\a\\b", "D\\a\\d", "D\\plain.txt"};
  for (const char* link : links) {
    RecordingWriter w;
    w.link = link;
    // Skip is the most lenient answer: if the link were treated as a create error, extraction
    // would carry on and return 0 instead of 11.
    w.action = CreateErrorAction::kSkip;
    EXPECT_EQ(Extract("basic.7z", w), 11) << link;
    ASSERT_FALSE(w.log.empty());
    // Step 3 stands for the link check, and the code is 0 because no platform call failed.
    EXPECT_EQ(w.log.back(), std::string("failed ") + link + " 3 0");
    for (const std::string& l : w.log) {
      // The added backslash limits the search to paths below the link; the link's own path must
      // still appear in the failed line.
      EXPECT_EQ(l.find(std::string(link) + "\\"), std::string::npos) << l;  // nothing below it
      EXPECT_NE(l, std::string("mkdir ") + link);
      EXPECT_NE(l, std::string("create ") + link);
      EXPECT_NE(l.rfind("error ", 0), 0u) << l;
    }
  }
}

// A stored "\" separates folders as "/" does: the folder is made, and asked
// whether it is a link, before the file below it.
TEST(ExtractLoop, BackslashSeparatesFolders) {
  RecordingWriter w;
  ASSERT_EQ(Extract("bslash.7z", w), 0);
  auto mkdir = std::find(w.log.begin(), w.log.end(), "mkdir D\\sub");
  auto create = std::find(w.log.begin(), w.log.end(), "create D\\sub\\in.txt");
  ASSERT_NE(mkdir, w.log.end());
  ASSERT_NE(create, w.log.end());
  EXPECT_LT(mkdir, create);

  RecordingWriter linked;
  linked.link = "D\\sub";
  EXPECT_EQ(Extract("bslash.7z", linked), 11);
  ASSERT_FALSE(linked.log.empty());
  EXPECT_EQ(linked.log.back(), "failed D\\sub 3 0");
  for (const std::string& l : linked.log) EXPECT_EQ(l.find("create"), std::string::npos) << l;
}

TEST(ExtractLoop, DecoderErrors) {
  RecordingWriter w;
  EXPECT_EQ(Extract("damaged.7z", w), 3);  // SZ_ERROR_CRC
  // Files completed before the checksum error stay done, and the decoder's error adds no failed
  // line.
  EXPECT_EQ(w.log.back(), "done D\\1.txt");
  RecordingWriter p;
  EXPECT_EQ(Extract("m_ppmd.7z", p), 4);  // SZ_ERROR_UNSUPPORTED
  // The unsupported method is found before any writer call, so not even a folder is made.
  EXPECT_TRUE(p.log.empty());
  RecordingWriter e;
  const uint8_t junk[] = "not an archive at all, long enough for a signature";
  EXPECT_EQ(zin::sevenz::ExtractArchive(junk, sizeof junk, u"D", e), 17);  // SZ_ERROR_NO_ARCHIVE
  EXPECT_EQ(zin::sevenz::ExtractArchive(junk, 0, u"D", e), 17);
  EXPECT_TRUE(e.log.empty());
}

TEST(ExtractLoop, RefusedEntryStopsBeforeWriting) {
  RecordingWriter w;
  EXPECT_EQ(Extract("evil_0.7z", w), 16);
  ASSERT_FALSE(w.log.empty());
  EXPECT_EQ(w.log.back(), "refused ../escape.txt");
  int mentions = 0;
  // The comparison adds 0 or 1 per line, so the sum is the number of lines that name the entry.
  for (const std::string& l : w.log) mentions += l.find("escape") != std::string::npos;
  EXPECT_EQ(mentions, 1);  // nothing but the refusal touches the entry
}

TEST(ExtractNames, SafeAndRefused) {
  // Dots are harmless when other characters stand beside them in the same part, as in "a.." or
  // "...a", and a lone "." is accepted as the current folder.
  const char16_t* safe[] = {u"a", u"a/b/c.txt", u"./a", u"a/./b", u"...a", u"a..", u"a/..b",
                            u"a b/c", u" .x", u"中文/文件.txt", u"a\\b"};
  for (const char16_t* n : safe) EXPECT_TRUE(zin::sevenz::IsSafeEntryName(n)) << N(n);
  // Windows drops trailing dots and spaces from a name, so ".. " could end up as "..". Parts made
  // only of dots and spaces are therefore refused, apart from the plain ".". A colon is refused
  // anywhere, since it can name a drive or a stream.
  const char16_t* refused[] = {u"", u"..", u"../a", u"a/..", u"a/../b", u"a/../../b", u"..\\a",
                               u"a\\..\\b", u"/a", u"\\a", u"//server/share/a", u"\\\\?\\C:\\a",
                               u"C:a", u"C:/a", u"a/b:c", u"a:stream", u"...", u"../", u".. /a",
                               u"a/. ./b", u"a/.. "};
  for (const char16_t* n : refused) EXPECT_FALSE(zin::sevenz::IsSafeEntryName(n)) << N(n);
}

TEST(ExtractNames, WindowsAttributes) {
  struct {
    // With bit 0x8000 set, the upper half is a Unix mode: 0x81A48020 holds 0x81A4, a regular file
    // with mode 0644, and only 0x20 is kept. Without that bit the value passes unchanged, as
    // 0x00012020 does.
    uint32_t stored, want;
  } cases[] = {{0x20, 0x20}, {0x21, 0x21}, {0x0, 0x0}, {0x10, 0x10},
               {0x81A48020, 0x20}, {0x81248021, 0x21}, {0x41ED8010, 0x10}, {0x00012020, 0x12020}};
  for (auto c : cases) EXPECT_EQ(zin::sevenz::WindowsAttributes(c.stored), c.want) << c.stored;
}

TEST(ExtractStream, ReadAndSeek) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  zin::sevenz::MemorySource source(bytes, sizeof bytes);
  zin::sevenz::SourceStream s;
  zin::sevenz::SourceStreamInit(&s, &source);
  uint8_t buf[8] = {};
  size_t n = 3;
  EXPECT_EQ(s.vt.Read(&s.vt, buf, &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(buf[2], 3);
  // The cases build on each other. The read above leaves position 3, so +1 from there gives 4, and
  // -2 from the end of five bytes gives 3. A negative target and an unknown origin are refused
  // with 87, while 10, past the end, is accepted.
  struct {
    int64_t offset;
    ESzSeek origin;
    int res;
    int64_t pos;
  } seeks[] = {{1, SZ_SEEK_CUR, 0, 4}, {-2, SZ_SEEK_END, 0, 3}, {0, SZ_SEEK_SET, 0, 0},
               {-1, SZ_SEEK_SET, 87, 0}, {2, ESzSeek(3), 87, 0}, {10, SZ_SEEK_SET, 0, 10}};
  for (auto c : seeks) {
    Int64 p = c.offset;
    int64_t before = int64_t(s.position);
    EXPECT_EQ(s.vt.Seek(&s.vt, &p, c.origin), c.res) << c.offset;
    // A refused seek must leave the position where it was.
    EXPECT_EQ(int64_t(s.position), c.res ? before : c.pos) << c.offset;
  }
  n = 4;
  EXPECT_EQ(s.vt.Read(&s.vt, buf, &n), 0);
  EXPECT_EQ(n, 0u);  // past the end: nothing
  // One before the end is position 4, so the request for four bytes returns just the last one, 5.
  Int64 p = -1;
  s.vt.Seek(&s.vt, &p, SZ_SEEK_END);
  n = 4;
  s.vt.Read(&s.vt, buf, &n);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(buf[0], 5);
}

// Lua_UnCompress7z in file mode, checked on disk with the platform: into a
// new folder (files finished on other threads) and again over what the
// first run left (files replaced on the calling thread).
TEST(ExtractDisk, StoredTimesAndAttributes) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring dest = std::wstring(tmp) + L"zt_x7unit_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dest.c_str(), nullptr);
  std::string d8(dest.begin(), dest.end());
  std::string src = "assert(Lua_UnCompress7z([[" + std::string(kFixtures) + "basic.7z]], [[" + d8 +
                    "]], true) == true)";
  struct {
    const wchar_t* rel;
    DWORD attrs;
    uint64_t mtime;
  } files[] = {{L"\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, kT2001},
               {L"\\plain.txt", FILE_ATTRIBUTE_ARCHIVE, kT2001},
               {L"\\a\\b\\c.txt", FILE_ATTRIBUTE_ARCHIVE, kT2010}};
  for (int run = 1; run <= 2; ++run) {
    ASSERT_TRUE(ZINScriptEngine::Lock().DoBuffer(src.data(), src.size(), "x7")) << run;
    for (auto f : files) {
      std::wstring p = dest + f.rel;
      EXPECT_EQ(GetFileAttributesW(p.c_str()), f.attrs)
          << N(std::u16string(p.begin(), p.end())) << " run " << run;
      HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      FILETIME c, a, m;
      ASSERT_TRUE(GetFileTime(h, &c, &a, &m));
      CloseHandle(h);
      EXPECT_EQ((uint64_t(m.dwHighDateTime) << 32) | m.dwLowDateTime, f.mtime) << run;
    }
  }
  EXPECT_TRUE(GetFileAttributesW((dest + L"\\a\\d").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}


// Inside an install transaction a file that is replaced is at its path whole
// at every moment, the old one or the new one (a run killed meanwhile leaves
// a program that starts): a watcher on another thread never sees it missing
// or partly written. The rollback puts the old one back and leaves nothing
// of the transaction.
TEST(ExtractDisk, ReplacedFileIsWholeAtItsPathThroughout) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring id = std::to_wstring(GetCurrentProcessId());
  std::wstring dest = std::wstring(tmp) + L"zt_x7swap_" + id;
  std::wstring file = dest + L"\\big.bin";
  const std::wstring key = L"Software\\zt_x7swap_" + id;
  CreateDirectoryW(dest.c_str(), nullptr);
  const std::string old_text(1000, 'o');
  {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, old_text.data(), static_cast<DWORD>(old_text.size()), &n, nullptr);
    CloseHandle(h);
  }
  const uint64_t new_size = 9ull * 1024 * 1024 + 120;
  auto size_at_path = [&]() -> int64_t {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &d)) return -1;
    return static_cast<int64_t>((uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
  };
  std::wstring why;
  ASSERT_TRUE(zin::tx::Transaction::Begin(dest, key, &why)) << N(std::u16string(why.begin(), why.end()));
  std::atomic<bool> stop{false};
  std::atomic<long> samples{0}, bad{0};
  std::atomic<int64_t> bad_size{0};
  std::thread watcher([&] {
    while (!stop) {
      int64_t n = size_at_path();
      ++samples;
      if (n != int64_t(old_text.size()) && n != int64_t(new_size)) {
        ++bad;
        bad_size = n;
      }
    }
  });
  std::string d8(dest.begin(), dest.end());
  std::string src = "assert(Lua_UnCompress7z([[" + std::string(kFixtures) + "big.7z]], [[" + d8 + "]], true) == true)";
  bool extracted = ZINScriptEngine::Lock().DoBuffer(src.data(), src.size(), "x7swap");
  stop = true;
  watcher.join();
  EXPECT_TRUE(extracted);
  EXPECT_GT(samples.load(), 0);
  EXPECT_EQ(bad.load(), 0) << "the path held " << bad_size.load() << " bytes (-1: nothing)";
  EXPECT_EQ(size_at_path(), int64_t(new_size));
  EXPECT_TRUE(zin::tx::Transaction::RollbackCurrent("test"));
  EXPECT_EQ(size_at_path(), int64_t(old_text.size()));
  EXPECT_EQ(GetFileAttributesW((dest + L"\\Uninst.tx").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(file.c_str());
  RemoveDirectoryW(dest.c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace
