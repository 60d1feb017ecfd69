// The worker pool: order, start and stop, cancel, COM on the worker; the
// library hash check.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "filehash.h"
#include "threadpool.h"

namespace {

using zin::EasyTask0;
using zin::IThreadPool;
using zin::IThreadTask;
using zin::ThreadPoolImpl;

constexpr auto kBound = std::chrono::seconds(20);  // generous: never reached unless broken

// Wraps a callable in the shared form AddTask takes, so the pool and a test can hold the same
// task.
std::shared_ptr<IThreadTask> Task(std::function<void()> fn) {
  return std::make_shared<EasyTask0>(std::move(fn));
}

// Waits for a task posted after everything else.
bool Drain(ThreadPoolImpl& pool) {
  // The task owns a share of the promise, so it can still set it after a timed-out Drain has
  // returned. The shared pointer also keeps the lambda copyable, as std::function demands.
  // Draining proves the earlier tasks are done only because one worker runs them in order.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  pool.AddTask(Task([done] { done->set_value(); }));
  return f.wait_for(kBound) == std::future_status::ready;
}

// A one-shot gate a task can wait on.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void Open() {
    std::lock_guard<std::mutex> l(m);
    open = true;
    cv.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> l(m);
    // The condition is tested before sleeping, so an Open that came first is not missed, and again
    // after each wake-up. The result is false only if the gate is still shut after kBound.
    return cv.wait_for(l, kBound, [this] { return open; });
  }
};

// A task that blocks until cancelled and records what happened to it.
class BlockingTask : public IThreadTask {
 public:
  // Keeps a plain pointer, so the pool must outlive any Run of this task.
  void SetPool(IThreadPool* pool) override { pool_ = pool; }
  // Called from the thread that stops the pool while Run waits on the worker, which is why the
  // flags are atomic.
  void Cancel() override {
    cancelled = true;
    release.Open();
  }
  void Run() override {
    started.Open();
    // Reads IsStopped only after Cancel has opened the gate, so it is true only if the pool marks
    // itself stopped before it cancels the task. A timeout leaves it false.
    stopping_seen = release.Wait() && pool_ && pool_->IsStopped();
    finished = true;
  }
  IThreadPool* pool_ = nullptr;
  Gate started, release;
  std::atomic<bool> cancelled{false}, finished{false}, stopping_seen{false};
};

TEST(ThreadPool, TasksPostedBeforeStartRunInOrderAfterIt) {
  ThreadPoolImpl pool;
  std::vector<int> seen;
  std::mutex m;
  for (int i = 0; i < 6; ++i)
    pool.AddTask(Task([&, i] {
      std::lock_guard<std::mutex> l(m);
      seen.push_back(i);
    }));
  // Gives a worker that should not exist yet the time to show itself.
  Sleep(100);
  {
    std::lock_guard<std::mutex> l(m);
    EXPECT_TRUE(seen.empty()) << "ran before Start";
  }
  pool.Start();
  ASSERT_TRUE(Drain(pool));
  pool.Stop();
  // Read without the lock: after Stop no worker can still be writing.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ThreadPool, StopCancelsTheRunningTaskWaitsForItAndDiscardsQueued) {
  ThreadPoolImpl pool;
  pool.Start();
  auto blocking = std::make_shared<BlockingTask>();
  std::atomic<bool> later_ran{false};
  pool.AddTask(blocking);
  // Makes sure the task is running. Otherwise Stop could find it still queued and discard it
  // instead of cancelling it.
  ASSERT_TRUE(blocking->started.Wait());
  pool.AddTask(Task([&] { later_ran = true; }));
  pool.Stop();  // Cancel opens the gate; Stop returns once Run has returned
  EXPECT_TRUE(blocking->cancelled);
  EXPECT_TRUE(blocking->finished);
  EXPECT_TRUE(blocking->stopping_seen);
  EXPECT_FALSE(later_ran);
  // Discarded for good: a new start does not run it either.
  pool.Start();
  // The new task would come after any survivor in the queue, so once it has run, the discarded one
  // would have run too.
  ASSERT_TRUE(Drain(pool));
  pool.Stop();
  EXPECT_FALSE(later_ran);
}

TEST(ThreadPool, StopWaitsForATaskThatIgnoresCancel) {
  ThreadPoolImpl pool;
  pool.Start();
  Gate started;
  std::atomic<bool> finished{false};
  pool.AddTask(Task([&] {
    started.Open();
    Sleep(300);
    // Set only after the delay, so a Stop that did not wait would find it false. The task also
    // refers to locals of this test, which must stay alive until it ends.
    finished = true;
  }));
  ASSERT_TRUE(started.Wait());
  pool.Stop();
  EXPECT_TRUE(finished);
}

TEST(ThreadPool, IsStoppedAndRepeatedStop) {
  ThreadPoolImpl pool;
  EXPECT_TRUE(pool.IsStopped());
  pool.Stop();  // without Start: nothing
  EXPECT_TRUE(pool.IsStopped());
  std::atomic<int> runs{0};
  pool.AddTask(Task([&] { ++runs; }));
  pool.Start();
  pool.Start();  // already running: nothing
  EXPECT_FALSE(pool.IsStopped());
  std::atomic<bool> inside_running{false};
  // Asks from the worker itself; IsStopped must be callable inside a task without blocking.
  pool.AddTask(Task([&] { inside_running = !pool.IsStopped(); }));
  ASSERT_TRUE(Drain(pool));
  EXPECT_TRUE(inside_running);
  EXPECT_EQ(runs.load(), 1);  // one worker: the task ran once
  pool.Stop();
  EXPECT_TRUE(pool.IsStopped());
  pool.Stop();
  EXPECT_TRUE(pool.IsStopped());
  // Restart after Stop works.
  pool.Start();
  EXPECT_FALSE(pool.IsStopped());
  // The pool is left running here, so its destructor meets a started worker.
  ASSERT_TRUE(Drain(pool));
}

TEST(ThreadPool, TasksRunOnOneWorkerWithComInitialised) {
  ThreadPoolImpl pool;
  pool.Start();
  // Start values that fail the checks below if the task never runs.
  HRESULT create = E_FAIL, again = E_FAIL;
  DWORD first = 0, second = 0;
  pool.AddTask(Task([&] {
    first = GetCurrentThreadId();
    IShellLinkW* link = nullptr;
    // On a thread without COM this call fails, so S_OK shows that the worker prepared it before
    // running tasks.
    create = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link));
    if (link) link->Release();
    // S_FALSE means COM was already initialised in the same mode; a multithreaded apartment would
    // answer RPC_E_CHANGED_MODE.
    again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE counts as success as well and needs its own CoUninitialize, or the worker's count
    // would be off.
    if (SUCCEEDED(again)) CoUninitialize();
  }));
  pool.AddTask(Task([&] { second = GetCurrentThreadId(); }));
  ASSERT_TRUE(Drain(pool));
  pool.Stop();
  EXPECT_EQ(create, S_OK);
  EXPECT_EQ(again, S_FALSE) << "the worker has a single-threaded apartment";
  EXPECT_NE(first, GetCurrentThreadId());
  EXPECT_EQ(first, second);
}

TEST(ThreadPool, TasksQueuedOnADestroyedPoolAreReleasedUnrun) {
  auto flag = std::make_shared<int>(0);
  std::weak_ptr<int> watch = flag;
  {
    ThreadPoolImpl pool;
    pool.AddTask(Task([flag] { *flag = 1; }));
    // Leaves the queued task as the only owner, so watch expires exactly when the pool lets go of
    // it.
    flag.reset();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

TEST(ThreadPool, EasyTaskWithoutCallableThrows) {
  EasyTask0 empty;
  // Comes from calling an empty std::function.
  EXPECT_THROW(empty.Run(), std::bad_function_call);
  ThreadPoolImpl pool;
  auto t = std::make_shared<EasyTask0>([] {});
  pool.AddTask(t);
  // AddTask passes the pool to the task at once, even though the pool was never started.
  EXPECT_EQ(t->Pool(), &pool);
}

TEST(FileHash, Sha256OfFileAndComparison) {
  wchar_t dir[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
  std::wstring path = std::wstring(dir) + L"zin_stats_hash.bin";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n;
  // Three bytes without the terminating zero; a fourth byte would give another hash.
  WriteFile(f, "abc", 3, &n, nullptr);
  CloseHandle(f);
  const char* abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  HANDLE h = zin::OpenLocked(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Locked against writers while open.
  HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  // This open allows all sharing with readers and writers, so it can fail only because the handle
  // h does not share write access.
  EXPECT_EQ(w, INVALID_HANDLE_VALUE);
  if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
  std::string got = zin::Sha256OfHandle(h);
  CloseHandle(h);
  DeleteFileW(path.c_str());
  EXPECT_EQ(got, abc);
  // Upper case, a leading blank and a trailing line end must not affect the comparison.
  std::string upper = " BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\r\n";
  EXPECT_TRUE(zin::Sha256Equal(got, upper.data(), upper.size()));
  // One digit short: a matching beginning is not enough.
  EXPECT_FALSE(zin::Sha256Equal(got, abc, 63));
  std::string other = std::string(abc, 63) + "e";
  EXPECT_FALSE(zin::Sha256Equal(got, other.data(), other.size()));
  // An empty computed hash must never count as equal.
  EXPECT_FALSE(zin::Sha256Equal("", abc, 64));
}

}  // namespace
